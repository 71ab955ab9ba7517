#include "online/http_connect.h"

#include <optional>

#include "platform/gui_log.h"
#include "platform/settings.h"

namespace {

// Characters a request path may hold as they are; anything else (blanks,
// line breaks, quotes, fragments, non-ASCII) refuses the path rather than
// changing the request.
bool IsPathCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view kOthers = "-._~/?=&%:+,;@!$'()*";
    return kOthers.find(c) != std::string_view::npos;
}

} // namespace

HTTPConnect::HTTPConnect(std::string_view serverName) {
    m_options.m_nConnectTimeoutMs = kConnectTimeoutMs;
    m_options.m_nTotalTimeoutMs = kTotalTimeoutMs;
    m_options.m_nMaxBytes = kMaxBodyBytes;
    m_options.m_nMaxRedirects = 0;
    Connect(serverName);
}

bool HTTPConnect::Connect(std::string_view serverName) {
    const bool plainAllowed = AllowPlainHttp.load() != 0;
    const std::optional<THostOrigin> origin = HostSettingOrigin(serverName, plainAllowed);
    std::lock_guard hold(m_mutex);
    m_origin.clear();
    // Connect runs before every query: one log line per setting, not per query.
    const std::string setting = std::string(serverName) + (plainAllowed ? "\n1" : "\n0");
    const bool logIt = setting != m_loggedSetting;
    m_loggedSetting = setting;
    if (!origin) {
        // A setting the client cannot use (another scheme, no host name) is
        // said once, as a refused plain-HTTP one is; no setting says nothing.
        if (logIt && !plainAllowed && HostSettingOrigin(serverName, true))
            WriteGuiLog("Plain HTTP refused for the server \"%s\" (AllowPlainHttp=1 in options.ini allows it)",
                        std::string(serverName).c_str());
        else if (logIt && serverName.find_first_not_of(" \t") != std::string_view::npos)
            WriteGuiLog("The server \"%s\" is refused: not an https (or http) host name", std::string(serverName).c_str());
        return false;
    }
    if (logIt && origin->m_scheme == "http")
        WriteGuiLog("Queries to %s go over plain HTTP, unencrypted (AllowPlainHttp=1)", origin->m_host.c_str());
    m_origin = origin->m_scheme + "://" + origin->m_host;
    m_options.m_protocols = origin->m_scheme;
    return true;
}

bool HTTPConnect::IsConnected() const {
    std::lock_guard hold(m_mutex);
    return !m_origin.empty();
}

std::string HTTPConnect::ServerOrigin() const {
    std::lock_guard hold(m_mutex);
    return m_origin;
}

void HTTPConnect::SetTimeouts(long connectMs, long totalMs) {
    std::lock_guard hold(m_mutex);
    m_options.m_nConnectTimeoutMs = connectMs;
    m_options.m_nTotalTimeoutMs = totalMs;
}

TNewsFetchResult HTTPConnect::Fetch(const std::string& relativePath) {
    TNewsFetchResult result;
    std::string url;
    TNewsFetchOptions options;
    {
        std::lock_guard hold(m_mutex);
        if (m_origin.empty()) {
            result.m_error = "no connection";
            return result;
        }
        url = m_origin;
        options = m_options;
    }
    for (char c : relativePath) {
        if (!IsPathCharacter(c)) {
            result.m_error = "request path refused";
            return result;
        }
    }
    if (m_bStop.load()) {
        result.m_error = "stopped";
        return result;
    }
    url += '/';
    url += relativePath;
    result = FetchNewsPage(url, options, &m_bStop);
    if (result.m_bOk && (result.m_nHttpStatus < 200 || result.m_nHttpStatus > 299)) {
        result.m_bOk = false;
        result.m_error = "HTTP status " + std::to_string(result.m_nHttpStatus);
    }
    if (!result.m_bOk && m_bStop.load()) result.m_error = "stopped";
    {
        // A stop is ours, not the server's; any HTTP status means it answered.
        const bool unreachable = !result.m_bOk && result.m_nHttpStatus == 0 && result.m_error != "stopped";
        std::lock_guard hold(m_mutex);
        if (!unreachable) {
            m_bUnreachable = m_bUnreachableTaken = false;
        } else if (!m_bUnreachable) {
            m_bUnreachable = true;
            m_unreachableError = result.m_error;
        }
    }
    return result;
}

bool HTTPConnect::TakeUnreachableNote(std::string* error) {
    std::lock_guard hold(m_mutex);
    if (!m_bUnreachable || m_bUnreachableTaken) return false;
    m_bUnreachableTaken = true;
    if (error) *error = m_unreachableError;
    return true;
}

std::string HTTPConnect::GetHTMLPage(const std::string& relativePath) {
    try {
        TNewsFetchResult result = Fetch(relativePath);
        if (result.m_error == "out of memory") return "Exception occurred in GetHTMLPage()";
        // An error status still comes with the body the server sent; the reader decides what it says.
        return std::move(result.m_body);
    } catch (...) {
        return "Exception occurred in GetHTMLPage()";
    }
}
