// Whether the piece placement and the side to move describe the position
// fully: no castling right left and no en passant capture open. Every lookup
// in the precalculated data asks this first.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Castling rights of one side survive: the king stands at home as at the
// root and has not come back there, and a rook at home was never touched.
bool CastlingSurvives(const TChessboard& b, const TChessboard* root, uint8_t kingHome, uint8_t king,
                      uint8_t rook) {
    const uint8_t queenCorner = uint8_t(kingHome - 4), kingCorner = uint8_t(kingHome + 3);
    const uint8_t* sq = b.m_aSquares;
    if (sq[kingHome] != king || (sq[queenCorner] != rook && sq[kingCorner] != rook)) return false;
    // Without a root the history is unknown: keep the data out of it.
    if (!root) return true;
    if (root->m_aSquares[kingHome] != king) return false;
    bool queenSide = sq[queenCorner] == rook && root->m_aSquares[queenCorner] == rook;
    bool kingSide = sq[kingCorner] == rook && root->m_aSquares[kingCorner] == rook;
    for (const TChessboard* p = &b; p->m_pParent; p = p->m_pParent) {
        const uint8_t to = p->m_move.m_nTo;
        if (to == kingHome) return false;
        if (to == queenCorner) queenSide = false;
        if (to == kingCorner) kingSide = false;
    }
    return queenSide || kingSide;
}

} // namespace

bool TChessboard::IsFreeOfCastlingAndEnPassant() const {
    if (m_nMoveRestriction & MR_MODE) return false;

    const TChessboard* root = m_pContext ? m_pContext->m_pRootBoard : nullptr;
    if (CastlingSurvives(*this, root, 4, WK, WR)) return false;
    if (CastlingSurvives(*this, root, 60, BK, BR)) return false;
    if (!m_pParent) return true;

    // A capture that is merely geometrically possible is enough to keep the
    // data out; pins are not looked at.
    const int from = m_move.m_nFrom, to = m_move.m_nTo;
    const int file = FileOf(to);
    if (IsWhiteToMove()) {
        if (to < 32 || to > 39 || from != to + 16 || !IsBlackPawnKind(m_aSquares[to])) return true;
        if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != to) return true;
        if (file > 0 && m_aSquares[to - 1] == WP) return false;
        return file == 7 || m_aSquares[to + 1] != WP;
    }
    if (to < 24 || to > 31 || from != to - 16 || m_aSquares[to] != WP) return true;
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != to) return true;
    if (file > 0 && IsBlackPawnKind(m_aSquares[to - 1])) return false;
    return file == 7 || !IsBlackPawnKind(m_aSquares[to + 1]);
}
