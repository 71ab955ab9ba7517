// Small helpers shared by the quicker-mate deepening and its probes.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "search/search_results.h"

// The deepening routine run once at its cap (the smaller of Cap and the plies
// left) instead of from one ply up; the position, its plies and the node
// counter are as before the call. True when White mates.
template <int Cap> bool FindMateSingleDepth(TChessboard& position);

namespace quicker_mate {

// Bits of m_shSearchFlags read or set here.
constexpr uint16_t kSearchFlagLongProbeBound = 0x0002; // the null-move probe needs more than 13 plies
constexpr uint16_t kSearchFlagHalfCap = 0x0080;
constexpr uint16_t kSearchFlagPinnedRookProbe = 0x0200;
// Bit of m_shStateFlags that caps the automatic deepening at 11 plies.
constexpr uint16_t kStateFlagCapEleven = 0x0200;

// A stop or hand-over aimed at this thread (or at every thread).
inline bool IsLeaveRequested(const TChessboard& b) {
    const TChessProblem* problem = b.m_pProblem;
    if (!problem || problem->m_nRunState.load(std::memory_order_relaxed) < RS_HAND_OVER) return false;
    const int16_t target = problem->m_nStopTargetId.load(std::memory_order_relaxed);
    return target == -1 || target == int16_t(b.m_pContext->m_nThreadId);
}

// Black's replies, not filtered for legality: the evasions in check, else the
// moves of every black piece from a1 to h8 and, under a one-colour move
// restriction, the pass.
inline uint8_t GenerateBlackReplies(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != kNoSquare) return b.GenerateBlackCheckEvasions(moves);
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s)
        if (IsBlackPiece(b.m_aSquares[s])) n = uint8_t(n + b.GenerateBlackPieceMoves(uint8_t(s), moves + n));
    if (b.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = b.BlackKingSquare();
        moves[n++] = MakeMove(king, king);
    }
    return n;
}

// The child slot of `from` with a copy of it, parent set.
inline TChessboard& ChildSlot(const TChessboard& from) {
    TChessboard& child = from.m_pContext->m_aBoardStack[from.m_shPliesLeft];
    child = from;
    child.m_pParent = &from;
    return child;
}

// A deepening's nodes never count: the nodes this thread added to the problem's node
// counter within the scope are taken off again when it ends (other threads
// count into the same counter meanwhile); for the searches of the
// Black-defence analysis the proof counter goes back to its value at
// construction.
class TNodeCountScope {
public:
    explicit TNodeCountScope(const TChessboard& b, bool bProofCount = false)
        : m_pProblem(b.m_pProblem), m_pContext(b.m_pContext), m_bProofCount(bProofCount) {
        if (m_pContext) m_nSaved = m_pContext->m_nCountedNodes;
        if (m_pProblem && m_bProofCount) m_nSavedProof = m_pProblem->m_nProofNodeCount.load();
    }
    ~TNodeCountScope() {
        if (!m_pProblem || m_bKeep) return;
        if (m_pContext) m_pContext->TakeBackCountedNodes(m_pProblem->m_nNodeCount, m_nSaved);
        if (m_bProofCount) m_pProblem->m_nProofNodeCount.exchange(m_nSavedProof);
    }
    void LeaveUntouched() { m_bKeep = true; }
    TNodeCountScope(const TNodeCountScope&) = delete;
    TNodeCountScope& operator=(const TNodeCountScope&) = delete;

private:
    TChessProblem* m_pProblem;
    TSearchContext* m_pContext;
    bool m_bProofCount;
    uint64_t m_nSaved = 0;
    uint64_t m_nSavedProof = 0;
    bool m_bKeep = false;
};

} // namespace quicker_mate
