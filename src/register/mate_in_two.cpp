// Short fixed search: does White, to move, mate within two moves?
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Every legal black reply in `pos` (White has just moved) is met by a mate
// in one; without a legal reply only checkmate counts.
bool AreAllRepliesMatedInOne(TChessboard& pos) {
    TChessMove replies[kMaxMoves];
    const int count = pos.GenerateLegalBlackMoves(replies);
    TChessboard* child = &pos.m_pContext->m_aBoardStack[pos.m_shPliesLeft];
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        *child = pos;
        child->m_pParent = &pos;
        const uint8_t result = child->MakeBlackMove(replies[i], false);
        if (result == 0) continue;
        if (result == 255) return false;
        anyReply = true;
        if (!child->HasMateInOne()) return false;
    }
    return anyReply || pos.m_nBlackChecker != kNoSquare;
}

} // namespace

bool TChessboard::IsMateInTwo() {
    // The temporary-register probe and store are not there yet.
    const int plies = m_shPliesLeft < 3 ? m_shPliesLeft : 3;
    if (plies < 1) return false;

    TChessMove moves[kMaxMoves];
    int count = 0;
    if (m_nWhiteChecker != kNoSquare) {
        count = GenerateWhiteCheckEvasions(moves);
    } else {
        for (int s = 0; s < 64; ++s)
            if (IsWhitePiece(m_aSquares[s])) count += GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }

    TChessboard* child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    for (int i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        if (!child->MakeWhiteMove(moves[i])) continue;
        if (child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck()) return true;
        if (plies >= 3 && AreAllRepliesMatedInOne(*child)) return true;
    }
    return false;
}
