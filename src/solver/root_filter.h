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

bool AnswerMapHasDecisiveEntry(const TKnownResultMap& map);

// What the per-move analysis tells about one root move.
struct TMoveAnswerRecord {
    TChessMove m_move{0, 0, 0, 0};    // in
    TChessboard* m_pChild = nullptr; // the position after the move (a stack slot)
    uint8_t m_bGivesCheck = 0;
    uint8_t m_bDoubleOrDiscoveredCheck = 0;
    uint8_t m_bHeavyPieceEnPrise = 0; // White's lone queen or rook can be won
    uint8_t m_nAnswersTried = 0;
    uint8_t m_nPromotingAnswers = 0;
    uint8_t m_nPawnAnswers = 0;
    uint8_t m_nEdgeKingAnswers = 0;       // king onto the edge from a non-corner square
    uint8_t m_nDistantCapturesOfMoved = 0; // take the moved piece, black king not next to it
    uint8_t m_bRegisteredMate = 0;         // an answer reaches a mate the register knows
    uint8_t m_bRecordRequest = 0;          // hand the move to RecordZugzwangMovePosition
    std::vector<TSquareBytes> m_answerEntries;
};

// Longest run of consecutive equal score bytes (1 below two moves).
int LongestEqualScoreRun(const TChessMove* moves, int count);
// Moves from the first that share its score byte (1 below two moves).
int LeadingEqualScoreRun(const TChessMove* moves, int count);
// Key of the first entry that holds the move; throws
// std::runtime_error("Error in GetAnswerCountFromMap!") when none does.
int GetAnswerCountFromMap(const TChessMove& move, const TAnswerCountMap& map);

// Each given move replaces its candidate entry or is appended after the
// candidates; with a key map its score byte becomes its key. Returns the count.
uint8_t MergeSeaSnakeCandidates(TChessboard& position, TChessMove* candidates, uint8_t candidateCount,
                                const TChessMove* given, uint8_t givenCount, const TAnswerCountMap* pKeyMap);


// Parts of the filter, exposed for its tests.
namespace root_filter {
// Stage 2: a bare black king that White cannot mate.
bool IsBareKingUnmateable(const TChessboard& root);
// Stage 5: some White pawn on the 7th rank has a usable promotion.
bool HasUsablePromotion(TChessboard& root);
// Stage 14: one of the gates sends the list to the node filter.
bool AnyGateFires(TChessboard& root, uint8_t count, const TChessMove* moves, bool promotingPawn,
                  bool seaSnakeFound);
// The 6th-rank pawn test of the gates: true when some pawn lets the list through.
bool SixthRankPawnPasses(TChessboard& root);
// The king-room rules of the gates (one white queen or rook, at most one minor piece).
bool KingRoomRuleFires(TChessboard& root);
} // namespace root_filter
