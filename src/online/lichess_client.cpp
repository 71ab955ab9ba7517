#include "online/lichess_client.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "board/piece_counts.h"
#include "online/lichess_cache.h"
#include "platform/gui_log.h"
#include "platform/news_fetch.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"

// Never destroyed: a query thread still running at exit may use them.
std::mutex& g_liChessAnswersLock = *new std::mutex;
TLiChessAnswerMap& g_liChessAnswers = *new TLiChessAnswerMap;
std::atomic<int32_t> g_nLiChessQueriesInFlight{0};

namespace {

// Keys answered over plain HTTP: such an answer may be forged on the way, so
// it serves only until the connection is no longer plain, and never goes to
// the cache file.
std::mutex& g_plainHttpKeysLock = *new std::mutex;
std::set<std::string>& g_plainHttpKeys = *new std::set<std::string>;

bool IsPlainHttpOrigin(const std::string& origin) { return origin.rfind("http://", 0) == 0; }

void ForgetPlainHttpAnswers() {
    std::set<std::string> keys;
    {
        std::lock_guard hold(g_plainHttpKeysLock);
        keys.swap(g_plainHttpKeys);
    }
    if (keys.empty()) return;
    std::lock_guard hold(g_liChessAnswersLock);
    for (const std::string& key : keys) g_liChessAnswers.erase(key);
}

// Never below 0: a stray release must not make every later start wait.
void ReleaseQuerySlot() {
    int32_t count = g_nLiChessQueriesInFlight.load();
    while (count > 0 && !g_nLiChessQueriesInFlight.compare_exchange_weak(count, count - 1)) {
    }
}

// FEN characters only: the key becomes part of the request path.
bool IsKeyText(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void Complete(TLiChessCompletion completion, const std::string& key, uint8_t result) {
    if (!completion) return;
    try {
        completion(key.c_str(), result);
    } catch (...) {
    }
}

} // namespace

std::atomic<TLiChessUnreachableHandler> g_pfnLiChessUnreachable{nullptr};

TLiChessAnswer TChessboard::CLiChess::Query(const std::string& key) {
    std::string body = "No internet connection";
    if (IsConnected() && IsKeyText(key)) {
        body = GetHTMLPage("standard?fen=" + key);
        std::string error;
        // Said once per outage, not at every position asked.
        if (TakeUnreachableNote(&error)) {
            const std::string origin = ServerOrigin();
            WriteGuiLog("The online tablebase cannot be reached: %s", (origin + " (" + error + ")").c_str());
            if (TLiChessUnreachableHandler handler = g_pfnLiChessUnreachable.load()) handler(origin);
        }
    }
    return ReadLiChessAnswer(body);
}

TChessboard::CLiChess& LiChessClient() {
    static TChessboard::CLiChess* const client = new TChessboard::CLiChess(kDefaultLichessHost);
    return *client;
}

std::string LiChessKey(const TChessboard& board, uint16_t moveNumber) {
    char buffer[kFenBufferSize];
    std::string key = ToFEN(board, buffer, false, moveNumber);
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

bool IsLiChessQueryAllowed(const TChessboard& board) {
    const TChessProblem* problem = board.m_pProblem;
    if (LichessLevels.load() < 0 && !(problem && problem->m_shLichessLevels > 0)) return false;
    return CountMen(board) <= 7;
}

void ConnectLiChessClient(TChessboard::CLiChess& client) {
    client.Connect(LichessHost);
    if (!IsPlainHttpOrigin(client.ServerOrigin())) ForgetPlainHttpAnswers();
}

bool AcquireLiChessQuerySlot(int waitLimitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto limit = std::chrono::milliseconds(std::max(0, waitLimitMs));
    int yields = 0;
    int waited = 0;
    for (;;) {
        int32_t expected = 0;
        if (g_nLiChessQueriesInFlight.compare_exchange_strong(expected, 1)) return true;
        // On a loaded machine each yield can give the processor away for a
        // whole time slice, and 4,097 of them would hold the window for
        // seconds instead of about 1.5 s: the yields count against the limit too.
        if (yields < 4097 && Clock::now() - start < limit) {
            ++yields;
            std::this_thread::yield();
            continue;
        }
        if (yields < 4097) {
            yields = 4097;
            waited = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        }
        if (waited >= waitLimitMs) return false;
        const int step = std::min(50, waitLimitMs - waited);
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        waited += step;
    }
}

uint8_t StartLiChessQueryThread(const TChessboard* pPosition, TLiChessCompletion completion, int waitLimitMs) {
    if (!pPosition || !IsLiChessQueryAllowed(*pPosition)) return 0;
    if (!AcquireLiChessQuerySlot(waitLimitMs)) return 255;
    try {
        char buffer[kFenBufferSize];
        std::string fen = ToFEN(*pPosition, buffer, false, 64);
        const TChessProblem* problem = pPosition->m_pProblem;
        const TChessboard* start = problem && problem->m_pStartPosition ? problem->m_pStartPosition : pPosition;
        // The thread gets the file name, not the start position: the problem
        // may be closed before the answer arrives.
        std::filesystem::path cacheFile = LiChessCacheFileOf(start);
        TChessboard::CLiChess& client = LiChessClient();
        // No query runs while this starter holds the slot.
        ConnectLiChessClient(client);
        // On this thread, which outlives the query thread.
        InitHttpLibrary();
        std::thread([&client, fen = std::move(fen), cacheFile = std::move(cacheFile), completion] {
            try {
                QueryLiChessAnswer(client, fen, cacheFile, g_liChessAnswersLock, g_liChessAnswers, completion);
            } catch (...) {
            }
        }).detach();
    } catch (...) {
        // A slot left taken would make every later start refuse at once.
        ReleaseQuerySlot();
        throw;
    }
    return 1;
}

uint8_t QueryLiChessAnswer(TChessboard::CLiChess& client, const std::string& fen,
                           const std::filesystem::path& cacheFile, std::mutex& lock, TLiChessAnswerMap& map,
                           TLiChessCompletion completion) {
    struct TSlotRelease {
        ~TSlotRelease() { ReleaseQuerySlot(); }
    } release;
    if (LichessLevels.load() < 0) return 0;
    std::string key;
    uint8_t result = 0;
    try {
        key = fen;
        std::replace(key.begin(), key.end(), ' ', '_');
        bool asked = false;
        {
            std::lock_guard hold(lock);
            asked = FindLiChessAnswerByPrefix(key, map) != map.end();
            // The placeholder keeps later requests for the position from
            // asking again while this one runs (and after it failed).
            if (!asked) map[key] = std::make_shared<const TLiChessAnswer>(LiChessPlaceholderAnswer());
        }
        if (asked) {
            Complete(completion, key, 2);
            return 2;
        }
        TLiChessAnswer answer = client.Query(key);
        if (IsValidLiChessAnswer(answer, true)) {
            auto stored = std::make_shared<const TLiChessAnswer>(answer);
            {
                std::lock_guard hold(lock);
                map[key] = std::move(stored);
            }
            if (IsPlainHttpOrigin(client.ServerOrigin())) {
                std::lock_guard plain(g_plainHttpKeysLock);
                g_plainHttpKeys.insert(key);
            } else if (!cacheFile.empty()) {
                SaveLiChessCacheFile(key, answer, cacheFile);
            }
            result = 1;
        } else {
            std::this_thread::yield();
        }
    } catch (...) {
        result = 0;
    }
    Complete(completion, key, result);
    return result;
}

TLiChessAnswerMap::const_iterator FindLiChessAnswerByPrefix(const std::string& key, const TLiChessAnswerMap& map) {
    const size_t underscore = key.rfind('_');
    if (underscore == std::string::npos) return map.end();
    // The underscore stays in the prefix: "..._1" must not find "..._10_64".
    const std::string_view prefix(key.data(), underscore + 1);
    const auto it = map.lower_bound(std::string(prefix));
    if (it == map.end() || std::string_view(it->first).substr(0, prefix.size()) != prefix) return map.end();
    return it;
}

std::shared_ptr<const TLiChessAnswer> FindLiChessAnswer(const TChessboard* pPosition) {
    if (!pPosition) return nullptr;
    const std::string key = LiChessKey(*pPosition, 0);
    std::lock_guard hold(g_liChessAnswersLock);
    const auto it = FindLiChessAnswerByPrefix(key, g_liChessAnswers);
    return it == g_liChessAnswers.end() ? nullptr : it->second;
}

void ClearLiChessAnswerMap() {
    TLiChessAnswerMap old;
    {
        std::lock_guard hold(g_liChessAnswersLock);
        old.swap(g_liChessAnswers);
    }
    // The entries are freed outside the lock (a reader may still share one).
}
