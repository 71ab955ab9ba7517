// A white check right after a black move that leaves Black no real choice:
// every answer either takes the last move back into a repetition, or brings
// another piece to the square the last move left and then has no defence;
// and a check after which every answer repeats the line.
#include <cstring>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace {

// The two stack slots the trials use; the caller may still hold positions
// there, so they are written back on every return.
class TSavedSlots {
public:
    TSavedSlots(TChessboard* stack, int first) : m_pStack(stack), m_nFirst(first) {
        m_aSaved[0] = stack[first];
        m_aSaved[1] = stack[first - 1];
    }
    ~TSavedSlots() {
        m_pStack[m_nFirst] = m_aSaved[0];
        m_pStack[m_nFirst - 1] = m_aSaved[1];
    }
    TSavedSlots(const TSavedSlots&) = delete;
    TSavedSlots& operator=(const TSavedSlots&) = delete;

private:
    TChessboard* m_pStack;
    int m_nFirst;
    TChessboard m_aSaved[2];
};

bool BlackCastlingMatters(const TChessboard& a, const TChessboard& b) {
    return a.m_aSquares[60] == BK && b.m_aSquares[60] == BK && (a.m_aSquares[56] == BR || a.m_aSquares[63] == BR);
}

// After the takeback K: whether it repeats the line four, six, ... plies up
// inside the problem's own plies (which makes the check fail).
bool TakebackRepeatsInsideProblem(const TChessboard& k, uint16_t plyLimit) {
    const TChessboard* q = k.m_pParent;
    const TChessboard* p = q ? q->m_pParent : nullptr;
    if (!p || !p->m_pParent || !p->m_pParent->m_pParent) return false;
    using line_repetition::IsIrreversible;
    if (IsIrreversible(k) || IsIrreversible(*q) || IsIrreversible(*p) || IsIrreversible(*p->m_pParent)) return false;
    const TChessboard* older = p->m_pParent->m_pParent;
    for (;;) {
        if (std::memcmp(older->m_aSquares, k.m_aSquares, 64) == 0 &&
            (!BlackCastlingMatters(k, *older) ||
             line_repetition::BlackCastlingRights(k) == line_repetition::BlackCastlingRights(*older))) {
            const uint16_t e = older->m_shPliesLeft;
            return ((e ^ k.m_shPliesLeft) & 1) == 0 && e <= plyLimit && e != 0;
        }
        const TChessboard* a = older->m_pParent;
        if (!a || IsIrreversible(*older)) return false;
        const TChessboard* b = a->m_pParent;
        if (!b || IsIrreversible(*a)) return false;
        older = b;
    }
}

} // namespace

// A check and its reply need two plies on the stack; with fewer the reply
// would be played below slot 0.
uint8_t TChessboard::FindWhiteMoveWithRepetitionReplies(TChessMove* moves) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return 0;
    const TSavedSlots saved(m_pContext->m_aBoardStack, m_shPliesLeft);
    const uint16_t plyLimit = m_pProblem ? m_pProblem->m_shSearchPlies : 32767;
    const TChessMove last = m_move;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& q = trial_moves::ChildSlot(*this);
        TChessMove check = checks[i];
        if (!q.MakeWhiteMove(check)) continue;
        TChessMove replies[kMaxMoves];
        const int count = trial_moves::GenerateBlackMoves(q, replies);
        bool fails = count < 0;
        for (int j = 0; j < count && !fails; ++j) {
            TChessboard& k = trial_moves::ChildSlot(q);
            const TChessMove reply = replies[j];
            const uint8_t made = k.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            if (made == 255) {
                fails = true;
            } else if (reply.m_nFrom == last.m_nTo && reply.m_nTo == last.m_nFrom) {
                fails = TakebackRepeatsInsideProblem(k, plyLimit);
            } else if (reply.m_nTo == last.m_nFrom) {
                // Another piece fills the vacated square: Black must be lost there.
                fails = k.m_shPliesLeft <= 1 || (k.HasSpecialHeuristic(SH_SEASNAKE) ? k.HasBlackMoveAvoidingQuickMate()
                                                                                     : k.HasBlackMoveAvoidingMateInOne());
            } else {
                fails = true;
            }
        }
        if (!fails) {
            moves[0] = checks[i];
            return 1;
        }
    }
    return 0;
}

uint8_t TChessboard::FindRepetitionForcingCheck(TChessMove* pMove) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return 0;
    const TSavedSlots saved(m_pContext->m_aBoardStack, m_shPliesLeft);
    const uint16_t plyLimit = m_pProblem ? m_pProblem->m_shSearchPlies : 32767;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& q = trial_moves::ChildSlot(*this);
        if (!q.MakeWhiteMove(checks[i])) continue;
        TChessMove replies[kMaxMoves];
        const int count = trial_moves::GenerateBlackMoves(q, replies);
        bool repeats = count >= 0;
        for (int j = 0; j < count && repeats; ++j) {
            TChessboard& k = trial_moves::ChildSlot(q);
            const uint8_t made = k.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            repeats = made != 255 && line_repetition::IsCountedRepetition(k, plyLimit);
        }
        // A mating check holds too: it leaves Black nothing either.
        if (repeats) {
            if (pMove) *pMove = checks[i];
            return 1;
        }
    }
    return 0;
}
