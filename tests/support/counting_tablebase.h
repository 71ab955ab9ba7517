// A local online tablebase that answers every question with nothing and
// counts the questions; while it lives the client asks it, one level deep.
#pragma once

#include <atomic>
#include <string>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "support/local_http_server.h"

namespace testing_support {

class TCountingTablebase {
public:
    TCountingTablebase()
        : m_server([this](const std::string&) {
              ++m_nRequests;
              return JsonOk("{}");
          }) {
        ClearLiChessAnswerMap();
        // A window closed by an earlier test stopped the client.
        LiChessClient().ClearStop();
        m_savedHost = LichessHost;
        m_nSavedLevels = LichessLevels.exchange(1);
        LichessHost = m_server.Origin();
    }
    ~TCountingTablebase() {
        ClearLiChessAnswerMap();
        LichessHost = m_savedHost;
        LichessLevels = m_nSavedLevels;
    }
    TCountingTablebase(const TCountingTablebase&) = delete;
    TCountingTablebase& operator=(const TCountingTablebase&) = delete;

    int Requests() const { return m_nRequests.load(); }
    void ResetCount() { m_nRequests = 0; }

private:
    std::atomic<int> m_nRequests{0};
    TLocalHttpServer m_server;
    std::string m_savedHost;
    int16_t m_nSavedLevels = 1;
};

} // namespace testing_support
