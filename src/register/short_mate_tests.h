// The short fixed mate tests that read their verdicts from the problem's
// temporary register and store what they had to compute, so that a position
// is searched at most once per problem. The tests themselves are members of
// TChessboard (IsMateInTwo and its relatives); this is their shared machinery.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "problem/move_notation.h"

namespace short_mate_tests {

// May the position be looked up: long problem, more than 2 plies left (or
// inside quicker-mate deepening with extra moves), eligible key.
bool ProbeConditionsHold(const TChessboard& position);
// The same conditions without the key test, for callers that key the
// position by a test of their own.
bool ProbeGateHolds(const TChessboard& position);
// May a verdict be stored: long problem, more than 2 plies left, no stop or
// hand-over aimed at this thread, no pause to leave the move, no cancel by
// the scheduler (unless `refuseWhenCancelled` is false), stores allowed,
// eligible key.
bool StoreConditionsHold(const TChessboard& position, bool refuseWhenCancelled = true);

// The exact table's verdict for a test of the given depth: 1 mate, 0 no mate,
// 254 unknown. The caller has checked the probe conditions.
uint8_t ProbeExactTable(TChessboard& position, uint16_t testDepth);
// Stores an exact verdict when the store conditions hold and there is room.
void StoreVerdict(TChessboard& position, uint16_t plies, bool bMate, bool refuseWhenCancelled = true);
// Stores a failed test: exact without special heuristics; under a heuristic
// set only as doubtful under that set's key, since the set may have refused
// the moves that mate and a plain search must not read it as exact.
void StoreNoMateVerdict(TChessboard& position, uint16_t plies);

// Move lists of the tests, room for 2 * kMaxMoves entries: every white
// move (the check evasions in check) in square order; Black's replies (the
// check evasions, or every piece's moves plus a pass under a move
// restriction), -1 when they would not fit.
int GenerateAllWhiteMoves(TChessboard& position, TChessMove* moves);
int GenerateBlackReplies(TChessboard& position, TChessMove* moves);
// The only legal reply to a check (`child`, Black to move) is worth
// following to a mate at once: no capture, and a king reply goes to a
// corner, where the king has the fewest flights left.
bool IsSingleCheckReplyWorthFollowing(const TChessboard& child, const TChessMove& reply);
// After a reply that was not mated at once (White to move): a check that
// leaves Black at most two evasions, each mated at once (none also counts).
bool IsMatedAfterSecondCheck(TChessboard& position);

// The nine- and five-ply forcing searches of the cut-off test: the bodies of
// FindForcingMateInFiveAndStore and FindMateInThreeByForcingMovesAndStore,
// which ask their gate's slider test and the fast mate in two under the
// names the cut-off test's rules give them. The stores follow the caller's
// store rule (StoreShortMateVerdict).
bool CutOffForcingMateInNine(TChessboard& position);
bool CutOffForcingMateInFive(TChessboard& position);

// White's first moves of a test.
enum class TCandidateSource : uint8_t {
    AllMoves,     // every move, or the check evasions under check
    CheckingMoves,
    NearBlackKing, // checks, king moves to distance two, pieces near the black king
};

struct TShortMateTest {
    uint16_t m_shDepth;            // plies of the probe
    TCandidateSource m_source;
    bool m_bSecondCheck;           // a reply may be answered by a check that leaves at most two evasions
    bool m_bStoreNoMate;           // a failed test stores no mate within 3 plies
    bool m_bRegister = true;       // probe and store the temporary register
};

inline constexpr TShortMateTest kMateInTwo{3, TCandidateSource::AllMoves, false, true};
inline constexpr TShortMateTest kMateInTwoByCheck{3, TCandidateSource::CheckingMoves, false, false};
inline constexpr TShortMateTest kMateInThreeByChecks{5, TCandidateSource::AllMoves, true, true};
inline constexpr TShortMateTest kMateInThreeByChecksNearKing{5, TCandidateSource::NearBlackKing, true, false};
// The same search as kMateInTwo by trial alone, for the evaluation by material.
inline constexpr TShortMateTest kMateInTwoByTrial{3, TCandidateSource::AllMoves, false, false, false};

// The reply that refuted a search's previous candidate, tried first with the
// next one; kNoRefuter before any (squares no move has).
inline constexpr TChessMove kNoRefuter{255, 255, 0, 0};
// Swaps the entry with the squares and promotion kind of `move` to the front.
inline void PutFirst(TChessMove* moves, int count, const TChessMove& move) {
    if (move.m_nFrom == kNoRefuter.m_nFrom) return;
    for (int i = 1; i < count; ++i) {
        if (!IsSameMove(moves[i], move)) continue;
        const TChessMove first = moves[0];
        moves[0] = moves[i];
        moves[i] = first;
        return;
    }
}

// A generated candidate as a search's answer: the generators leave the score
// byte unwritten, so the answer holds the squares and promotion byte alone.
inline TChessMove AnswerMove(const TChessMove& candidate) {
    return MakeMove(candidate.m_nFrom, candidate.m_nTo, candidate.m_nPromotion);
}

// White to move: probe, then search the candidates. With fewer than 3 plies
// left only a move that mates at once counts.
bool RunShortMateTest(TChessboard& position, const TShortMateTest& test);

// How a black reply that the temporary register leaves open may still be
// settled before the precalculated data are asked.
enum class TReplyShortTest : uint8_t {
    MateInOne,     // the mate-in-one test only
    UpToMateInTwo, // above a bound of 2 plies: mate in one, or the two-move test
};

// Black to move: 1 every legal reply is proven mated within the bound (0 or
// -1: the plies left after the reply), 0 a reply is shown to escape (or
// Black is stalemated), 255 a reply stays undecided. Replies are played in
// the stack slot of the position's plies left. `keyTest` decides whether a
// reply's position may be looked up (after the probe gate).
uint8_t JudgeBlackRepliesByRegisters(TChessboard& position, uint16_t plyBound, TReplyShortTest shortTest,
                                     bool (TChessboard::*keyTest)() const = &TChessboard::IsRegisterKeyEligible);

} // namespace short_mate_tests
