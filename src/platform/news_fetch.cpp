/*
 * Downloads one small page on a background thread and hands its body to the GUI thread. NewsTarget
 * builds an HTTPS URL from a host setting; TNewsFetch::Start runs FetchNewsPage on a thread of its
 * own and posts the body through the window host. The owner, the thread and the posted call share
 * one state object by shared pointer, so the stop flag can still be read after the TNewsFetch is
 * gone. That flag is tested during the transfer, before posting and once more on delivery.
 */
#include "platform/news_fetch.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// The host goes into the URL unescaped, so characters that would end or split the host part, such
// as '/', '@', '?' and '#', are left out. Colons and brackets serve ports and IPv6 addresses.
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}

// The URL's scheme is one of the comma-separated allowed ones.
bool SchemeAllowed(std::string_view url, std::string_view protocols) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string scheme = LowerAscii(url.substr(0, colon));
    const std::string allowed = LowerAscii(protocols);
    size_t start = 0;
    // Whole entries are compared, so "http" does not match the entry "https". Blanks around a
    // comma are not removed and would keep an entry from matching.
    while (start <= allowed.size()) {
        size_t end = allowed.find(',', start);
        if (end == std::string::npos) end = allowed.size();
        if (allowed.compare(start, end - start, scheme) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Shared by the curl callbacks and FetchNewsPage. The flags record why WriteBody refused data,
// since curl itself reports only a failed write; a null m_pStop means that the transfer cannot be
// stopped from outside.
struct TSink {
    std::string m_body;
    size_t m_nMaxBytes = 0;
    bool m_bTooLarge = false;
    bool m_bOutOfMemory = false;
    const std::atomic<bool>* m_pStop = nullptr;
};

// Called by curl from C code: nothing may be thrown through it. Returning
// less than offered aborts the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<TSink*>(user);
    const size_t bytes = size * count;
    // The body never exceeds the cap, so this subtraction cannot wrap, while adding the sizes
    // could. With 262144 allowed and 262000 stored, a block of 144 bytes fits and one of 145 ends
    // the transfer.
    if (bytes > sink.m_nMaxBytes - sink.m_body.size()) {
        sink.m_bTooLarge = true;
        return 0;
    }
    try {
        sink.m_body.append(data, bytes);
    } catch (...) {
        sink.m_bOutOfMemory = true;
        return 0;
    }
    return bytes;
}

// A nonzero result makes curl abort. Curl calls this also while no data arrives, so a stop does
// not have to wait for the next block.
int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& sink = *static_cast<const TSink*>(user);
    return sink.m_pStop && sink.m_pStop->load() ? 1 : 0;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

} // namespace

void InitHttpLibrary() { InitCurlOnce(); }

std::optional<THostOrigin> HostSettingOrigin(std::string_view hostSetting, bool bAllowHttp) {
    while (!hostSetting.empty() && (hostSetting.front() == ' ' || hostSetting.front() == '\t'))
        hostSetting.remove_prefix(1);
    while (!hostSetting.empty() && (hostSetting.back() == ' ' || hostSetting.back() == '\t'))
        hostSetting.remove_suffix(1);
    THostOrigin origin;
    origin.m_scheme = "https";
    if (const size_t colon = hostSetting.find("://"); colon != std::string_view::npos) {
        const std::string scheme = LowerAscii(hostSetting.substr(0, colon));
        if (scheme != "https" && !(bAllowHttp && scheme == "http")) return std::nullopt;
        origin.m_scheme = scheme;
        hostSetting.remove_prefix(colon + 3);
    }
    // Only one slash is dropped; a second one, or a path, fails the character check below.
    if (!hostSetting.empty() && hostSetting.back() == '/') hostSetting.remove_suffix(1);
    if (hostSetting.empty() || hostSetting.front() == ':' || hostSetting.front() == '.' ||
        hostSetting.front() == '-')
        return std::nullopt;
    for (char c : hostSetting)
        if (!IsHostCharacter(c)) return std::nullopt;
    origin.m_host = std::string(hostSetting);
    return origin;
}

std::optional<TNewsTarget> NewsTarget(std::string_view hostSetting) {
    const std::optional<THostOrigin> origin = HostSettingOrigin(hostSetting, false);
    if (!origin) return std::nullopt;
    TNewsTarget target;
    target.m_host = origin->m_host;
    target.m_url = "https://" + target.m_host + "/" + std::string(kNewsFilePath);
    return target;
}

TNewsFetchResult FetchNewsPage(const std::string& url, const TNewsFetchOptions& options,
                               const std::atomic<bool>* stop) {
    TNewsFetchResult result;
    try {
        // Checked before curl sees the URL, because curl guesses a scheme when none is given; here
        // such a URL is refused.
        if (!SchemeAllowed(url, options.m_protocols)) {
            result.m_error = "scheme not allowed";
            return result;
        }
        InitCurlOnce();
        std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
        if (!curl) {
            result.m_error = "curl_easy_init failed";
            return result;
        }
        TSink sink;
        sink.m_nMaxBytes = options.m_nMaxBytes;
        sink.m_pStop = stop;
        char errorText[CURL_ERROR_SIZE] = {};
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options.m_protocols.c_str());
        // The option above covers only the first request; this one holds redirects to the same
        // schemes.
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, options.m_protocols.c_str());
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.m_nMaxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.m_nMaxRedirects);
        // Threads must never get signals from curl's resolver timeouts.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.m_nConnectTimeoutMs);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.m_nTotalTimeoutMs);
        // This catches a length announced by the server; a body of unannounced length is stopped
        // by WriteBody.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.m_nMaxBytes));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
        curl_easy_setopt(c, CURLOPT_USERAGENT, "InetURL:/1.0");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        // Progress calls are off by default; without this line TransferProgress would not run and
        // a stop request would have no effect on a running transfer.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TransferProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);

        const CURLcode code = curl_easy_perform(c);
        // The sink's flags come before the general code check, which would report these aborts as
        // a mere write error.
        if (sink.m_bTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.m_error = "body larger than the cap";
            return result;
        }
        if (sink.m_bOutOfMemory) {
            result.m_error = "out of memory";
            return result;
        }
        if (code != CURLE_OK) {
            // Curl does not fill the buffer for every failure, so the code's standard text stands
            // in when it is empty.
            result.m_error = errorText[0] ? errorText : curl_easy_strerror(code);
            return result;
        }
        long status = 0;
        if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) result.m_nHttpStatus = status;
        result.m_body = std::move(sink.m_body);
        // Set for any complete answer: a 404 page counts as well, with 404 in m_nHttpStatus.
        result.m_bOk = true;
    } catch (const std::exception& e) {
        result = TNewsFetchResult();
        result.m_error = e.what();
    } catch (...) {
        result = TNewsFetchResult();
        result.m_error = "unknown exception";
    }
    return result;
}

// The stop must come first, or the join could wait until the transfer's total timeout.
TNewsFetch::~TNewsFetch() {
    RequestStop();
    Join();
}

bool TNewsFetch::Start(const std::string& url, TWindowHost& host, TPageHandler onPage,
                       TNewsFetchOptions options) {
    // A thread that has ended stays joinable until Join, so a second fetch needs a Join first,
    // even when Finished is already true.
    if (m_thread.joinable() || !SchemeAllowed(url, options.m_protocols)) return false;
    InitCurlOnce();
    // Each start gets a fresh state; a page still queued from an earlier fetch keeps the old one
    // with its own stop flag.
    auto state = std::make_shared<TState>();
    m_pState = state;
    try {
        m_thread = std::thread(
            [state, url, &host, onPage = std::move(onPage), options = std::move(options)] {
                // Nothing may leave the thread: a fault here only loses the news.
                try {
                    TNewsFetchResult result = FetchNewsPage(url, options, &state->m_bStop);
                    if (result.m_bOk && !state->m_bStop.load() && onPage) {
                        // The posted call owns the body and copies of the state and handler, and
                        // does not touch the TNewsFetch, which may be destroyed before it runs.
                        host.Post([state, onPage, body = std::move(result.m_body)] {
                            // The stop may have come while the call was waiting in the queue.
                            if (state->m_bStop.load()) return;
                            try {
                                onPage(body);
                            } catch (...) {
                            }
                        });
                    }
                } catch (...) {
                }
                // Reached after a failure too. It tells that the thread's work is over, not that
                // the page was delivered: the posted call may still be waiting.
                state->m_bFinished = true;
            });
    } catch (...) {
        // No thread could be made: no news this run.
        state->m_bFinished = true;
        return false;
    }
    return true;
}

void TNewsFetch::RequestStop() {
    if (m_pState) m_pState->m_bStop = true;
}

void TNewsFetch::Join() {
    if (m_thread.joinable()) m_thread.join();
}
