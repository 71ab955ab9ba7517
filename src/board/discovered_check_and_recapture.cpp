// Can White uncover a check on the black king, and can White answer Black's
// last capture by taking back with a piece of the kind Black took?
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// A white piece of this code on the square could uncover a check: knights
// anywhere, bishops on the king's file or rank, rooks on its diagonals (a
// piece moving along the line it masks keeps the line shut).
bool CanMaskedLineOpen(const TChessboard& b, uint8_t square, uint8_t code) {
    const uint8_t king = b.BlackKingSquare();
    switch (code) {
    case WN: break;
    case WB:
        if (FileOf(square) != FileOf(king) && RankOf(square) != RankOf(king)) return false;
        break;
    case WR:
        if (!AreOnDiagonal(square, king)) return false;
        break;
    default: return false;
    }
    return b.IsAlignedPinLineToBlackKing(square);
}

} // namespace

bool TChessboard::CanWhiteGiveDiscoveredCheck() {
    if (m_bPieceSquaresValid) {
        static constexpr struct {
            uint8_t code, count, slot;
        } kKinds[] = {{WN, PC_WN, WPS_KNIGHT1}, {WB, PC_WB, WPS_BISHOP1}, {WR, PC_WR, WPS_ROOK1}};
        for (const auto& kind : kKinds) {
            const int n = m_aPieceCounts[kind.count] < 2 ? m_aPieceCounts[kind.count] : 2;
            for (int i = 0; i < n; ++i) {
                const uint8_t s = m_aWhitePieceSquares[kind.slot + i];
                // Beside a third piece of a kind (a promotion) a slot can name
                // a square its piece has left: such a slot is skipped.
                if (s < 64 && m_aSquares[s] == kind.code && CanMaskedLineOpen(*this, s, kind.code)) return true;
            }
        }
        return false;
    }
    for (uint8_t code : {WN, WB, WR})
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == code && CanMaskedLineOpen(*this, s, code)) return true;
    return false;
}

bool TChessboard::CanWhiteRecaptureLikeForLike() {
    if (m_nWhiteChecker != kNoSquare || !m_pParent) return false;
    const uint8_t a = m_move.m_nTo;
    if (a >= 64) return false;
    const int8_t file = int8_t(FileOf(a)), rank = int8_t(RankOf(a));
    if (!m_pParent->DoesWhitePieceBearOnBlackKing(file, rank)) return false;
    const uint8_t taken = m_pParent->m_aSquares[a] & 0x1F;
    uint8_t capturers[40];
    const uint8_t n = ListLegalWhiteCapturers<2>(file, rank, capturers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = capturers[i];
        const uint8_t kind = m_aSquares[s] & 0x1F;
        // A pawn taking from the 7th rank promotes: always good enough.
        if (kind == PK_PAWN && RankOf(s) == 6) return true;
        switch (taken) {
        case PK_PAWN:
            if (kind == PK_PAWN || kind == PK_BISHOP || kind == PK_QUEEN) return true;
            break;
        case PK_BISHOP:
            if (kind == PK_BISHOP || kind == PK_QUEEN) return true;
            break;
        case PK_ROOK:
            if (kind == PK_ROOK || kind == PK_QUEEN) return true;
            break;
        case PK_QUEEN:
            if (kind == PK_QUEEN) return true;
            break;
        case PK_KNIGHT:
            if (kind == PK_KNIGHT) return true;
            break;
        default: break;
        }
    }
    return false;
}
