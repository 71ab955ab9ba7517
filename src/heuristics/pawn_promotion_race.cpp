// Whether a white pawn gets through: at once from the 7th rank, by
// outrunning the black king within White's moves left, or because Black has
// nothing left that could stop or blockade it.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::CanWhitePawnPromoteInTime(uint8_t square) {
    const int pf = FileOf(square), pr = RankOf(square);
    const int plies = m_shPliesLeft;
    const uint8_t* c = m_aPieceCounts;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;

    if (pr == 6) {
        if (m_aSquares[SquareOf(pf, 7)] == 0 && !IsSquareAttackedByBlack(int8_t(pf), 7)) return true;
        for (int f : {pf - 1, pf + 1})
            if (f >= 0 && f <= 7 && IsBlackPiece(m_aSquares[SquareOf(f, 7)]) && !IsSquareAttackedByBlack(int8_t(f), 7))
                return true;
    }

    const bool obstructed = IsWhitePawnObstructedByBlackPawns(int8_t(pf), int8_t(pr));
    const int whiteOfficers = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const bool kingInFront = kr > pr && std::abs(kf - pf) <= 1;
    const int8_t freeOfficers = int8_t((c[PC_BQ] - CountBlockedBlackQueens()) + (c[PC_BR] - CountBlockedBlackRooks()) +
                                       (c[PC_BB] - CountBlockedBlackBishops()) + (c[PC_BN] - CountBlockedBlackKnights()));
    if (freeOfficers <= 0 && !obstructed) {
        if (kr < pr) {
            if (7 - pr <= (plies + 1) / 2) return true;
        } else if (whiteOfficers > 0) {
            const int d = KingDistance(WhiteKingSquare(), square);
            const int limit = ((plies + 1) & ~1) / 3;
            if (d < limit) {
                const int moves = kingInFront ? (plies + 1) / 4 : (plies + 1) / 2;
                if (7 - pr <= moves) return true;
            }
        }
    }

    // At most one black knight and nothing else.
    if (c[PC_BQ] || c[PC_BR] || c[PC_BB] || c[PC_BN] >= 2) return false;
    const int o = std::min((plies + 1) / 2, 127) / 2;
    const int r = std::max(7 - o, 0);
    const int t = kingInFront ? r + 1 : r;
    if (pr < t) return false;
    if (!obstructed) return true;
    if (whiteOfficers <= 1 || c[PC_BN] != 0 || pr < r + 2) return false;
    if (pf >= 2 && pf <= 5 && CountBlackPawnsAhead(int8_t(pf), int8_t(pr)) <= 1) return true;

    const int q = c[PC_WQ] + c[PC_WR] + c[PC_WN];
    if (q >= 2) return true;
    if (q == 0 || c[PC_WB] == 0) return false;
    if (HasWhiteBishopsOnBothColours()) return true;

    uint8_t bishop = kNoSquare;
    if (m_bPieceSquaresValid) bishop = m_aWhitePieceSquares[WPS_BISHOP1];
    if (bishop > 63 || m_aSquares[bishop] != WB) {
        bishop = kNoSquare;
        for (int s = 0; s < 64 && bishop == kNoSquare; ++s)
            if (m_aSquares[s] == WB) bishop = uint8_t(s);
    }
    if (bishop == kNoSquare) return false;
    const int bishopColour = (FileOf(bishop) + RankOf(bishop)) & 1;
    for (int s = pr * 8; s < 64; ++s) {
        if (m_aSquares[s] != BP || std::abs(FileOf(s) - pf) > 1) continue;
        if (((FileOf(s) + RankOf(s)) & 1) != bishopColour) return false;
    }
    return true;
}
