// The root-move filter of long problems: analyses, orders and thins out
// White's first moves before the root drivers search them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristic_names.h"
#include "online/lichess_client.h"
#include "problem/chess_problem.h"

// One-shot request to ask for the heuristics at the next root-move filter.
// The solve driver saves it before a root-driver call and puts it back after
// a thread-count request, so the repeated filter asks again.
extern std::atomic<uint8_t> g_nRootFilterState;

// Ordering key or answer count -> the moves that have it, in analysis order.
using TAnswerCountMap = std::map<int, std::vector<TChessMove>>;

// Mate key -> moves (1..32766 mate in that many plies, 32767 a win of unknown
// length, -32768 unknown, 0 no mate).
struct TKnownResultMap : std::map<int16_t, TMoveSet> {};
// The tablebase stage's name for the same map.
using TLiChessMoveMap = TKnownResultMap;

// Fills the map from an online-tablebase answer: false for no answer or one
// that carries no moves.
bool BuildLiChessMoveMap(const struct TLiChessAnswer* pAnswer, TKnownResultMap& map, const TChessboard& position);
inline bool FillAnswerMapFromTablebase(const struct TLiChessAnswer* pAnswer, TKnownResultMap& map,
                                       const TChessboard& position) {
    return BuildLiChessMoveMap(pAnswer, map, position);
}
bool HasLiChessMateDepth(const TKnownResultMap& map);
inline bool AnswerMapHasDecisiveEntry(const TKnownResultMap& map) {
    return HasLiChessMateDepth(map);
}

// Longest run of consecutive equal score bytes (1 below two moves).
int LongestEqualScoreRun(const TChessMove* moves, int count);
// Moves from the first that share its score byte (1 below two moves).
int LeadingEqualScoreRun(const TChessMove* moves, int count);
inline int CountLeadingEqualScores(const TChessMove* moves, int count) {
    return LeadingEqualScoreRun(moves, count);
}
// Key of the first entry that holds the move; throws
// std::runtime_error("Error in GetAnswerCountFromMap!") when none does.
int GetAnswerCountFromMap(const TChessMove& move, const TAnswerCountMap& map);

// Each source move replaces the entry of its kind among the first count
// moves of the list or is appended; with a key map its score byte becomes
// its key. The list holds room for 2 * kMaxMoves; returns the new count
// (at most kMaxMoves).
uint8_t MergeMovesWithAnswerCounts(TChessboard& position, TChessMove* list, uint8_t count, const TChessMove* source,
                                   uint8_t sourceCount, const TAnswerCountMap* pKeyMap);
// Inserts the move unless one of its kind is in the set; the element of
// that kind and whether it was inserted now.
TMoveSetResult& MoveMapFind(TMoveSet& set, TMoveSetResult& result, const TChessMove& move);
// The root-move filter's name for the merge of its sea-snake candidates.
inline uint8_t MergeSeaSnakeCandidates(TChessboard& position, TChessMove* list, uint8_t count,
                                       const TChessMove* source, uint8_t sourceCount,
                                       const TAnswerCountMap* pKeyMap) {
    return MergeMovesWithAnswerCounts(position, list, count, source, sourceCount, pKeyMap);
}

// Parts of the filter, exposed for its tests.
namespace root_filter {
// A bare black king that White cannot mate.
bool IsBareKingUnmateable(const TChessboard& root);
// Some White pawn on the 7th rank has a usable promotion.
bool HasUsablePromotion(TChessboard& root);
// One of the gates sends the list to the node filter.
bool AnyGateFires(TChessboard& root, uint8_t count, const TChessMove* moves, bool promotingPawn,
                  bool seaSnakeFound);
// The king-room rules of the gates (one white queen or rook, at most one minor piece).
bool KingRoomRuleFires(TChessboard& root);
} // namespace root_filter
