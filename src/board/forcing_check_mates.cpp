// The forms in which a caller hands one white move to the forcing-check test
// of the mate-by-checks search (TryWhiteCheckForMate): does it mate at once,
// or check so that every black reply allows a mate in one?
#include "board/chessboard.h"
#include "search/search_context.h"

bool TChessboard::DoesCheckForceMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return TryWhiteCheckForMate(TChessMove{SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), 0, 0});
}

bool TChessboard::DoesCheckForceMate(uint8_t from, uint8_t to) { return TryWhiteCheckForMate(TChessMove{from, to, 0, 0}); }

bool TChessboard::DoesCheckForceMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion) {
    return TryWhiteCheckForMate(TChessMove{from, to, promotion, 0});
}

bool TChessboard::DoesCastlingForceMate(uint8_t kingTo) { return TryWhiteCheckForMate(TChessMove{4, kingTo, 0, 0}); }

bool TChessboard::FindCheckForcingMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    if (!DoesCheckForceMateAt(fromFile, fromRank, toFile, toRank)) return false;
    // The move as the make-move left it in the child, en-passant byte included.
    m_pContext->m_foundMateMove = m_pContext->m_aBoardStack[m_shPliesLeft].m_move;
    return true;
}
