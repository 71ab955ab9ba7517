// The short mate tests of SH_DONTLETFIGUREUNBLOCK: can White still mate
// quickly after a black reply, apart from replies that neither capture nor
// let the examined watched figure get away? 1 mate, 2 mate except against
// such tolerated replies, 0 neither. A known mate in the temporary register
// answers at once; a proven absence of a mate in two is stored.

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "register/short_mate_tests.h"
#include "search/search_context.h"

namespace {

using namespace short_mate_tests;

constexpr int kListSize = 2 * kMaxMoves;

enum class TFirstMoves : uint8_t { All, ChecksWithOneReply };

// What a first white move achieved.
enum TVerdict : uint8_t {
    V_FAILS = 0,
    V_MATES = 1,
    V_TOLERATED = 2,    // mates except against tolerated replies
    V_HEURISTIC = 3,    // failed on a reply the heuristics refuted at once
};

bool IsCapture(const TChessboard& before, const TChessMove& reply) {
    return !reply.IsNull() && before.m_aSquares[reply.m_nTo] != 0;
}

// Judges the first move after it was made (`child`, Black to move) over the
// given replies. A reply White does not mate at once (nor, with the second
// check, by a check and a mate) fails the first move when it captures or
// frees the examined watched figure; any other such reply is tolerated.
TVerdict JudgeReplies(TChessboard& child, TChessMove* replies, int count, bool bSecondCheck) {
    bool anyMade = false, tolerated = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        TChessMove move = replies[i];
        const uint8_t made = reply.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made & 0x80) return V_HEURISTIC;
        anyMade = true;
        if (reply.HasMateInOne()) continue;
        if (bSecondCheck && reply.m_shPliesLeft > 1 && IsMatedAfterSecondCheck(reply)) continue;
        if (IsCapture(child, replies[i])) return V_FAILS;
        if (reply.HasWatchedFigureBrokenFree(reply.m_pContext->m_nWatchedFigureUnderTest)) return V_FAILS;
        tolerated = true;
    }
    if (!anyMade) return child.m_nBlackChecker != kNoSquare ? V_MATES : V_FAILS; // mate or stalemate
    return tolerated ? V_TOLERATED : V_MATES;
}

uint8_t RunUnblockingTest(TChessboard& position, TFirstMoves firstMoves, uint16_t depth, bool bSecondCheck,
                          bool bStoreNoMate) {
    const uint16_t plies = position.m_shPliesLeft;
    if (!position.m_pContext || plies == 0 || plies >= kBoardStackSize) return 0;

    // Only a known mate answers: a known absence cannot tell 0 from 2.
    if (ProbeConditionsHold(position) && ProbeExactTable(position, depth) == 1) return 1;

    TChessMove candidates[kListSize];
    const int count = firstMoves == TFirstMoves::All ? GenerateAllWhiteMoves(position, candidates)
                                                     : position.GenerateWhiteCheckingMoves(candidates);
    bool marked = false, heuristicDefeat = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(position);
        TChessMove move = candidates[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (firstMoves == TFirstMoves::ChecksWithOneReply && child.m_nBlackChecker == kNoSquare) continue;
        if (plies < 3) {
            // No room for a reply and a second move: only a mate at once.
            if (child.m_nBlackChecker != kNoSquare && !child.CanBlackEscapeCheck()) return 1;
            continue;
        }
        TChessMove replies[kListSize];
        int replyCount;
        if (firstMoves == TFirstMoves::ChecksWithOneReply) {
            replyCount = child.RemoveIllegalBlackMoves(replies, child.GenerateBlackCheckEvasions(replies));
            if (replyCount == 0) return 1; // the check mates
            if (replyCount > 1 || !IsSingleCheckReplyWorthFollowing(child, replies[0])) continue;
        } else {
            replyCount = GenerateBlackReplies(child, replies);
            if (replyCount < 0) continue;
        }
        const TVerdict verdict = JudgeReplies(child, replies, replyCount, bSecondCheck);
        if (verdict == V_MATES) return 1;
        if (verdict == V_TOLERATED) marked = true;
        if (verdict == V_HEURISTIC) heuristicDefeat = true;
    }
    if (marked) return 2;
    // The first level was complete: no mate in two, unless a heuristic
    // refuted a reply that a plain search would have had to answer.
    if (bStoreNoMate && !heuristicDefeat) StoreVerdict(position, 3, false);
    return 0;
}

} // namespace

uint8_t TChessboard::TestMateInTwoAgainstUnblocking() {
    return RunUnblockingTest(*this, TFirstMoves::All, 3, false, true);
}

uint8_t TChessboard::TestMateInTwoByCheckAgainstUnblocking() {
    return RunUnblockingTest(*this, TFirstMoves::ChecksWithOneReply, 3, false, false);
}

uint8_t TChessboard::TestMateInThreeAgainstUnblocking() {
    return RunUnblockingTest(*this, TFirstMoves::All, 3, true, true);
}

bool TChessboard::HasWatchedFigureBrokenFree(uint8_t index) {
    if (index >= 8) return false;
    const uint8_t s = m_aWatchedFigures[index];
    if (s & 0x80) return IsWatchedFigureOutvaluedNearby(index);
    const uint8_t start = m_pContext ? m_pContext->m_aWatchedFigureSquares[index] : kNoSquare;
    const bool lastCaptured = m_pParent && !m_move.IsNull() && m_pParent->m_aSquares[m_move.m_nTo] != 0;
    if (start < 64 && KingDistance(s, start) <= 1 && !lastCaptured &&
        (m_nWhiteChecker == kNoSquare || !IsWatchedFigureMatchedNearby(index)))
        return false;
    if (!CanWhiteReachSquareLegally(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    return IsWatchedFigureMatchedNearby(index);
}
