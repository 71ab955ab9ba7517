// Helpers the black nodes share: the run-state and pause polls between
// replies, the king's flights with the king lifted, and the pinned-rook
// record after White's queen move.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace black_node {

// The state (a stop: any state from RS_STOP on) aimed at this thread,
// confirmed under the run-state lock.
inline bool IsStateConfirmed(TChessProblem& problem, const TSearchContext& context, uint8_t state) {
    problem.LockRunState();
    const uint8_t now = problem.m_nRunState.load();
    const bool confirmed = (state >= RS_STOP ? now >= RS_STOP : now == state) && IsAimedAt(problem, context);
    problem.UnlockRunState();
    return confirmed;
}

// Entry: false when the node must leave at once.
inline bool WaitWhilePaused(TChessProblem& problem, TSearchContext& context) {
    for (;;) {
        const uint8_t pause = LoadPauseRequest(context);
        if (pause == 0) return true;
        if (pause >= 2) return false;
        if (problem.m_nRunState.load(std::memory_order_relaxed) == RS_STOP &&
            IsStateConfirmed(problem, context, RS_STOP))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

enum class TPoll { Go, Stop, Leave, HandOver };

// The run-state poll between replies: Stop a stop for this thread, Leave a
// hand-over below this level, HandOver one to be served here (the caller may
// re-queue and then calls TakeHandOver).
inline TPoll PollRunState(TChessProblem& problem, TSearchContext& context, uint16_t pliesLeft) {
    for (;;) {
        const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
        if (state == RS_RUN || !IsAimedAt(problem, context)) return TPoll::Go;
        if (state >= RS_STOP) {
            if (IsStateConfirmed(problem, context, RS_STOP)) return TPoll::Stop;
        } else if (state == RS_HAND_OVER && IsStateConfirmed(problem, context, RS_HAND_OVER)) {
            if (int(pliesLeft) < int(problem.m_shHandOverMoveNumber)) return TPoll::Leave;
            return TPoll::HandOver;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Restores the run state saved with the hand-over request once no stop is
// pending; false when a stop for this thread or a leave request comes first.
// (Waiting until the saved state reaches the current one would never end:
// the window saves only run or pause, 0 or 1, while the hand-over is 2.)
inline bool TakeHandOver(TChessProblem& problem, TSearchContext& context) {
    problem.LockRunState();
    while (problem.m_nRunState.load() >= RS_STOP) {
        problem.UnlockRunState();
        if (IsAimedAt(problem, context) || LoadPauseRequest(context) >= 2) return false;
        std::this_thread::yield();
        problem.LockRunState();
    }
    problem.m_nRunState = problem.m_nSavedRunState;
    problem.m_nStopTargetId = problem.m_nSavedStopTargetId;
    problem.UnlockRunState();
    return true;
}

// A hand-over served before reply i: the reply searched last goes after the
// next one (mode 1) or to the end of the list (other modes), and the loop
// steps back so that it continues with the reply that followed it.
inline void RequeueLastReply(const TChessProblem& problem, TSearchContext& context, TChessMove* replies, int count,
                             int& i, uint16_t ply) {
    if (problem.m_nHandOverMode == 0 || i == 0) return;
    if (problem.m_nHandOverMode == 1) {
        std::swap(replies[i - 1], replies[i]);
    } else {
        const TChessMove again = replies[i - 1];
        std::copy(replies + i, replies + count, replies + i - 1);
        replies[count - 1] = again;
    }
    context.m_aMoveCountByPly[ply] = uint8_t(count);
    context.m_apMoveListByPly[ply] = replies;
    --i;
}

inline bool IsSameFromTo(const TChessMove& a, const TChessMove& b) {
    return a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo;
}

// A mate that took a promoted piece also answers the other promotions of
// the same pawn move: the ones right after reply i are skipped, later ones
// dropped from the list. The ordinary node does it only when some other
// reply follows the run.
inline void SkipSiblingPromotions(TSearchContext& context, TChessMove* replies, int& count, int& i, uint16_t ply,
                                  bool onlyWhenFollowed) {
    int runEnd = i + 1;
    while (runEnd < count && IsSameFromTo(replies[runEnd], replies[i])) ++runEnd;
    if (onlyWhenFollowed && runEnd >= count) return;
    const TChessMove promotion = replies[i];
    const TChessMove* kept = std::remove_if(replies + runEnd, replies + count,
                                            [&](const TChessMove& m) { return IsSameFromTo(m, promotion); });
    count = int(kept - replies);
    context.m_aMoveCountByPly[ply] = uint8_t(count);
    i = runEnd - 1;
}

// Flight squares of the black king with the king itself lifted, so that
// lines through its square count as covered.
inline uint8_t CountFlightsKingLifted(TChessboard& position) {
    const uint8_t king = position.BlackKingSquare();
    position.m_aSquares[king] = 0;
    const uint8_t count = position.CountBlackKingFlightSquares();
    position.m_aSquares[king] = BK;
    return count;
}

// The automatic deepening and the dispatch of the node's mode.
template <int Mode> uint8_t QuickerMateAuto(TChessboard& child) {
    if constexpr (Mode == 0)
        return child.FindQuickerMateAuto();
    else
        return child.FindQuickerMateAuto<Mode>();
}
template <int Mode> uint8_t QuickerMateDispatch(TChessboard& child, uint16_t depth) {
    if constexpr (Mode == 0)
        return child.FindMateIterativeMemberByBound(depth);
    else
        return child.FindMateIterativeByBound<Mode>(depth);
}

// The quicker-mate step for one reply (White to move on the child): the
// automatic deepening near the root kinds below 2, else a cap from the
// problem's look-for-quicker-mate depth and the black king's room.
template <int Mode> bool IsQuickerMate(const TChessboard& node, TChessboard& child) {
    if (child.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) return false;
    if ((child.m_shSearchFlags & SF_PRECALCULATED_DATA) && child.IsFreeOfCastlingAndEnPassant()) {
        // Precalculated data will answer for the child: no deepening needed.
        TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &child);
        if (reg) {
            g_globalRegisterSet.ReleaseRegister(reg, false);
            return false;
        }
    }
    if (node.m_nRootKind < 2) return IsMateResult(QuickerMateAuto<Mode>(child));

    const int16_t lfqm = child.m_pProblem->m_shLFQMDepth;
    int u;
    if (uint16_t(lfqm) >= 4) {
        u = lfqm; // -1 (every negative) asks for the automatic deepening
    } else if (child.m_shPliesLeft <= 13) {
        u = 0;
    } else if (child.m_shPliesLeft <= 22) {
        u = lfqm;
    } else {
        const uint8_t flights = CountFlightsKingLifted(child);
        u = (flights <= 1 && child.ListWhiteGuardsOfBlackKingZone(nullptr) >= flights + 5) ? 7 : lfqm;
    }
    return IsMateResult(QuickerMateDispatch<Mode>(child, uint16_t(u)));
}

// The white queen just moved three squares diagonally from the black king,
// pinning Black's lone rook next to the king: record the queen's square
// when it has a safe check after a black pass.
inline void ProbePinnedRook(TChessboard& node) {
    TSearchContext& ctx = *node.m_pContext;
    const uint8_t king = node.BlackKingSquare();
    const uint8_t arrival = node.m_move.m_nTo;
    if (KingDistance(node.WhiteKingSquare(), king) != 2 || node.m_nBlackChecker != kNoSquare) return;
    if (node.HasSpecialHeuristic(SH_USEBLOCKBLACKPAWNSLEVEL) || ctx.m_nPinningQueenSquare >= 0) return;
    if (arrival >= 64 || node.m_aSquares[arrival] != WQ) return;
    if (!AreOnDiagonal(arrival, king) || KingDistance(arrival, king) != 3) return;
    const uint8_t* c = node.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return;
    if (c[PC_BR] != 1 || c[PC_BQ] != 0 || c[PC_BB] != 0 || c[PC_BN] != 0) return;
    const uint8_t queen = arrival;
    const int df = Sign(FileOf(queen) - FileOf(king)), dr = Sign(RankOf(queen) - RankOf(king));
    const int f1 = FileOf(king) + df, r1 = RankOf(king) + dr, f2 = f1 + df, r2 = r1 + dr;
    if (!IsOnBoard(f2, r2)) return;
    if (node.m_aSquares[SquareOf(f1, r1)] != BR || node.m_aSquares[SquareOf(f2, r2)] != 0) return;
    uint8_t attacker = 0;
    if (node.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(queen)), int8_t(RankOf(queen)), &attacker)) return;

    TChessboard& passed = ctx.m_aBoardStack[node.m_shPliesLeft];
    passed = node;
    passed.m_pParent = &node;
    if (!passed.MakeBlackNullMoveIfNotInCheck()) return;
    if (passed.HasWhitePieceSafeCheckEx(queen)) ctx.m_nPinningQueenSquare = int8_t(queen);
}

} // namespace black_node
