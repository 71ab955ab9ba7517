// Fetching the maker's news file over HTTPS, off the GUI thread. The host
// is a setting with an empty default: then nothing is fetched. Only HTTPS is
// spoken (certificates verified, no credentials, the proxy from the
// environment), with short timeouts and a size cap; a failure of any kind
// hands nothing over.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/window_host.h"

// The news file's path on the maker's host.
inline constexpr std::string_view kNewsFilePath = "cfg/config.cfg";
// The settings key of the maker's host (section "chess").
inline constexpr std::string_view kNewsHostKey = "NewsHost";

// Sets the HTTP library up once. Call it on a thread that lives as long as
// the program: the TLS library keeps part of its set-up state with the thread
// that runs it, and a short-lived thread takes that state away with it.
void InitHttpLibrary();

struct TNewsFetchOptions {
    long m_nConnectTimeoutMs = 5000;
    long m_nTotalTimeoutMs = 15000;
    // A longer body is treated as a failure.
    size_t m_nMaxBytes = 256 * 1024;
    // The schemes curl may use, including on redirects; never widened in
    // the program.
    std::string m_protocols = "https";
    // 0: a redirect is not followed (its body is the answer).
    long m_nMaxRedirects = 3;
};

// A host setting ("host", "host:port" or "scheme://host[:port][/]") as its
// scheme and host. HTTPS unless the setting names http and bAllowHttp is
// set; empty for an empty setting, another scheme, or characters that do
// not belong in a host name (user names, paths, queries, blanks).
struct THostOrigin {
    std::string m_scheme; // "https" or "http"
    std::string m_host;   // with its port
};
std::optional<THostOrigin> HostSettingOrigin(std::string_view hostSetting, bool bAllowHttp);

struct TNewsTarget {
    std::string m_host; // as shown in the message caption
    std::string m_url;
};

// The host setting (HTTPS only) turned into the news file's URL. Empty when
// there is nothing to fetch.
std::optional<TNewsTarget> NewsTarget(std::string_view hostSetting);

struct TNewsFetchResult {
    bool m_bOk = false;
    long m_nHttpStatus = 0; // 0 when no HTTP answer came
    std::string m_body;
    std::string m_error;
};

// One synchronous GET of `url`; the body whatever the HTTP status, as the
// news reader expects. Never throws. `stop`, when given, aborts the
// transfer as soon as it becomes true.
TNewsFetchResult FetchNewsPage(const std::string& url, const TNewsFetchOptions& options = {},
                               const std::atomic<bool>* stop = nullptr);

// The fetch thread of one program run. The page reaches `onPage` on the GUI
// thread through the window host's Post, unless a stop was requested first.
// The destructor stops and joins the thread; the host must outlive it.
class TNewsFetch {
public:
    using TPageHandler = std::function<void(const std::string& body)>;

    TNewsFetch() = default;
    ~TNewsFetch();
    TNewsFetch(const TNewsFetch&) = delete;
    TNewsFetch& operator=(const TNewsFetch&) = delete;

    // False (and no thread) when the URL is not one of the allowed schemes
    // or a fetch already runs.
    bool Start(const std::string& url, TWindowHost& host, TPageHandler onPage,
               TNewsFetchOptions options = {});
    // The transfer ends soon; a page not yet handed over is dropped.
    void RequestStop();
    void Join();
    bool Finished() const { return !m_pState || m_pState->m_bFinished.load(); }

private:
    struct TState {
        std::atomic<bool> m_bStop{false};
        std::atomic<bool> m_bFinished{false};
    };
    std::shared_ptr<TState> m_pState;
    std::thread m_thread;
};
