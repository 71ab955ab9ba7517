// A small HTTP server on 127.0.0.1 for the tablebase client's tests: one
// connection at a time, each answered by the test's handler. It stops by
// itself after its lifetime, so a failing test cannot leave it running.
// Every test binary points the proxies at a closed local port
// (support/no_network.cpp): local addresses only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings.h"

namespace testing_support {

struct THttpReply {
    std::string m_raw;          // sent as it is; then the connection is closed
    bool m_bNeverAnswer = false; // holds the connection silently until the server stops
};

inline THttpReply HttpReply(int status, const std::string& body, const std::string& extraHeaders = {},
                            size_t announcedLength = std::string::npos) {
    const size_t length = announcedLength == std::string::npos ? body.size() : announcedLength;
    THttpReply reply;
    reply.m_raw = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(length) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    return reply;
}
inline THttpReply JsonOk(const std::string& body) { return HttpReply(200, body); }
inline THttpReply NeverAnswer() {
    THttpReply reply;
    reply.m_bNeverAnswer = true;
    return reply;
}

class TLocalHttpServer {
public:
    using THandler = std::function<THttpReply(const std::string& request)>;

    explicit TLocalHttpServer(THandler handler, std::chrono::milliseconds lifetime = std::chrono::seconds(10))
        : m_handler(std::move(handler)), m_deadline(std::chrono::steady_clock::now() + lifetime) {
        // This server speaks plain HTTP: the test opts in while it runs.
        m_nSavedAllowPlainHttp = AllowPlainHttp.exchange(1);
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~TLocalHttpServer() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
        AllowPlainHttp = m_nSavedAllowPlainHttp;
    }
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

    bool IsRunning() const { return m_nPort != 0; }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    std::vector<std::string> Requests() const {
        std::lock_guard hold(m_mutex);
        return m_requests;
    }
    size_t RequestCount() const { return Requests().size(); }

private:
    bool Running() const { return !m_bStop.load() && std::chrono::steady_clock::now() < m_deadline; }

    // Waits for the socket to become readable while the server runs.
    bool WaitReadable(int fd) const {
        while (Running()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void Serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && WaitReadable(client)) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) return;
            request.append(buffer, size_t(got));
        }
        {
            std::lock_guard hold(m_mutex);
            m_requests.push_back(request);
        }
        const THttpReply reply = m_handler(request);
        if (reply.m_bNeverAnswer) {
            // Until the client gives up (its close reads as 0 bytes) or the server stops.
            while (WaitReadable(client))
                if (::recv(client, buffer, sizeof(buffer), 0) <= 0) return;
            return;
        }
        size_t sent = 0;
        while (sent < reply.m_raw.size()) {
            const ssize_t n = ::send(client, reply.m_raw.data() + sent, reply.m_raw.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    void Run() {
        while (WaitReadable(m_listen)) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) continue;
            Serve(client);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    THandler m_handler;
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_bStop{false};
    int m_listen = -1;
    uint16_t m_nPort = 0;
    uint8_t m_nSavedAllowPlainHttp = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace testing_support
