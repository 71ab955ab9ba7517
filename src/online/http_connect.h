// The minimal HTTP client of the online tablebase: one server, one GET of a
// relative path at a time, through the program's one libcurl layer. HTTPS;
// plain http only when the server setting names it and AllowPlainHttp is
// set (both logged); no redirects, bounded time and size, the proxy from the
// environment, no credentials.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/news_fetch.h"

class HTTPConnect {
public:
    static constexpr long kConnectTimeoutMs = 5000;
    static constexpr long kTotalTimeoutMs = 10000;
    static constexpr size_t kMaxBodyBytes = 1024 * 1024;

    // `serverName` is a host setting ("host", "host:port",
    // "https://host[:port]" or "http://host[:port]", the latter only with
    // AllowPlainHttp); an empty or refused one leaves the object without a
    // connection.
    explicit HTTPConnect(std::string_view serverName);
    virtual ~HTTPConnect() = default;
    HTTPConnect(const HTTPConnect&) = delete;
    HTTPConnect& operator=(const HTTPConnect&) = delete;

    // Points the object at another server; false (and no connection) for
    // an empty or refused name. Not while a request of this object runs.
    bool Connect(std::string_view serverName);
    bool IsConnected() const;
    // "scheme://host[:port]", empty without a connection.
    std::string ServerOrigin() const;
    void SetTimeouts(long connectMs, long totalMs);

    // The body the server sent to GET of the relative path, whatever its
    // status; empty (or cut short) on any other failure (no connection,
    // refused path, timeout, body over the cap, stop request).
    std::string GetHTMLPage(const std::string& relativePath);
    // The same with the failure's reason in m_error.
    TNewsFetchResult Fetch(const std::string& relativePath);

    // True once per outage: the last request got no answer from the server
    // (no connection, timeout) and the outage before it was not taken yet;
    // a request that reaches the server ends the outage. `error` gets the
    // failure's reason.
    bool TakeUnreachableNote(std::string* error = nullptr);

    // Ends a request that runs soon and refuses new ones until ClearStop.
    void RequestStop() { m_bStop = true; }
    void ClearStop() { m_bStop = false; }

private:
    mutable std::mutex m_mutex; // guards the target and the options
    std::string m_origin;
    std::string m_loggedSetting; // the setting whose verdict the log last got
    bool m_bUnreachable = false;      // the last request got no answer
    bool m_bUnreachableTaken = false; // that outage was taken by TakeUnreachableNote
    std::string m_unreachableError;
    TNewsFetchOptions m_options;
    std::atomic<bool> m_bStop{false};
};

// The tablebase's connection; adds nothing.
class CLiChessHTTP : public HTTPConnect {
public:
    using HTTPConnect::HTTPConnect;
};
