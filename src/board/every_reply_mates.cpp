// Whether every black reply leaves White a mate in one: the second half of
// the two-move mate tests. Replies are played in the children's slot.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

bool TChessboard::DoesEveryBlackReplyAllowMateInOne() {
    // Without room on the stack (or a ply for White) no mate is claimed.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    bool played = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255 || !child.HasMateInOne()) return false;
        played = true;
    }
    return played || m_nBlackChecker != kNoSquare;
}

bool TChessboard::DoesEveryBlackReplyAllowShortMate() {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    bool played = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        played = true;
        bool mated = false;
        if (child.m_shPliesLeft <= 1) {
            mated = child.HasMateInOne();
        } else if (child.m_shPliesLeft <= 3) {
            mated = child.IsMateInTwo();
        } else if (child.m_shPliesLeft > 3) {
            // Cut to a mate in two; the copy keeps this position as parent.
            TChessboard& cut = m_pContext->m_aBoardStack[child.m_shPliesLeft];
            cut = child;
            cut.m_pParent = this;
            cut.m_shPliesLeft = 3;
            mated = cut.IsMateInTwo();
        }
        if (!mated) return false;
    }
    return played || m_nBlackChecker != kNoSquare;
}
