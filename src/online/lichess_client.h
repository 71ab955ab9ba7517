// The online tablebase client: one query in flight at a time on a detached
// thread, the process-wide answer map keyed by the position's FEN (blanks as
// underscores), and the per-problem cache files of the answers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "board/chessboard.h"
#include "online/http_connect.h"
#include "online/lichess_answer.h"

class TChessboard::CLiChess : public CLiChessHTTP {
public:
    using CLiChessHTTP::CLiChessHTTP;
    // One request for the key and the reading of its answer; without a
    // connection the answer is the unknown one.
    TLiChessAnswer Query(const std::string& key);
};

// Entries are shared: a reader keeps its answer alive across a reload or a
// clear of the map.
using TLiChessAnswerMap = std::map<std::string, std::shared_ptr<const TLiChessAnswer>>;

extern std::mutex& g_liChessAnswersLock;
extern TLiChessAnswerMap& g_liChessAnswers;
// Raised by a starter before its query thread exists, lowered when the query
// ends; 0 or 1.
extern std::atomic<int32_t> g_nLiChessQueriesInFlight;

// The process's client, pointed at the "LichessHost" setting whenever a query
// starts. Never destroyed: a detached query may still use it at exit.
TChessboard::CLiChess& LiChessClient(); // also g_liChessClient

// Called on the query thread, once per outage, when a query got no answer
// from the service (the log has its line already); the window shows it.
using TLiChessUnreachableHandler = void (*)(const std::string& origin);
extern std::atomic<TLiChessUnreachableHandler> g_pfnLiChessUnreachable;

// Called on the query thread with the key and the query's result (0, 1, 2).
using TLiChessCompletion = void (*)(const char* key, uint8_t result);

// The FEN of the position with blanks as underscores; a move number of 0 is
// taken from the plies.
std::string LiChessKey(const TChessboard& board, uint16_t moveNumber);

// The gate of every start: the service is on for the board's problem and at
// most seven men stand on the board.
bool IsLiChessQueryAllowed(const TChessboard& board);
// Takes the single query slot (the in-flight count from 0 to 1), waiting at
// most about waitLimitMs for a running query; false when it still runs.
bool AcquireLiChessQuerySlot(int waitLimitMs = 1500);
// Points the client at the LichessHost setting; once the connection is no
// longer plain HTTP, the answers that came over plain HTTP leave the map.
// Only while holding the query slot.
void ConnectLiChessClient(TChessboard::CLiChess& client);

// 0 when not allowed, 255 when an earlier query is still in flight after the
// wait, 1 when a query thread was started. Throws std::system_error when no
// thread can be made (the in-flight count is then as it was).
uint8_t StartLiChessQueryThread(const TChessboard* pPosition, TLiChessCompletion completion,
                                int waitLimitMs = 1500);

// The query itself; the caller holds the query slot, which this releases.
// 2 when the position was asked already, 1 when a valid answer was stored
// (and appended to `cacheFile` unless that is empty, another instance runs
// or the answer came over plain HTTP), 0 otherwise.
uint8_t QueryLiChessAnswer(TChessboard::CLiChess& client, const std::string& fen,
                           const std::filesystem::path& cacheFile, std::mutex& lock, TLiChessAnswerMap& map,
                           TLiChessCompletion completion);

// The first entry whose key starts with the key's text up to and including
// its last underscore (any move number); end() when none or no underscore.
TLiChessAnswerMap::const_iterator FindLiChessAnswerByPrefix(const std::string& key, const TLiChessAnswerMap& map);

// The answer held for the position, a placeholder (count -1) while its query
// runs or after it failed, or null.
std::shared_ptr<const TLiChessAnswer> FindLiChessAnswer(const TChessboard* pPosition);
void ClearLiChessAnswerMap();

// The cache file of the problem whose start position this is; empty when
// the position has no name.
std::filesystem::path LiChessCacheFileOf(const TChessboard* pStartPosition);
// Appends one record to the cache file of the problem's start position
// (LiChessCacheFileOf), under the file lock and never in a second instance;
// a file that cannot be opened is reported once per name. The file, not the
// start position: the query's starter names it, as the problem may be
// closed before the answer arrives.
bool SaveLiChessCacheFile(const std::string& key, const TLiChessAnswer& answer, const std::filesystem::path& file);
// Reads the start position's cache file into the answer map; true when it
// was read to its end, false when it is missing (silently) or holds a bad
// record (reported; the records before it are kept). `hOwner` non-null:
// the message boxes are owned by the main window.
bool LoadLiChessCacheFile(void* hOwner, const TChessboard* pStartPosition);
