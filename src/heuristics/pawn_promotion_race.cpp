// Whether a white pawn gets through: at once from the 7th rank, by
// outrunning the black king within White's moves left, or because Black has
// nothing left that could stop or blockade it.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

// Estimates from piece counts, distances and attack maps, without making a move, whether a white
// pawn gets through. HasPromotableWhitePawn runs CanWhitePawnPromoteInTime over the white pawns
// and can also report whether the black king is near. CanPassedWhitePawnPromoteInTime takes a
// separate path: IsRunningWhitePawn rules out any black defence first, and only then is the
// distance compared with the moves left. Ranks and files run from 0 to 7, so rank 6 is the 7th
// rank and 7 - rank is the number of single steps to go.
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
            // Rounds the plies up to an even number before taking a third: 5 plies give 6 / 3 = 2,
            // so the white king must stand next to the pawn. With the black king in front, White's
            // 3 moves then shrink to (5 + 1) / 4 = 1.
            const int limit = ((plies + 1) & ~1) / 3;
            if (d < limit) {
                const int moves = kingInFront ? (plies + 1) / 4 : (plies + 1) / 2;
                if (7 - pr <= moves) return true;
            }
        }
    }

    // At most one black knight and nothing else.
    if (c[PC_BQ] || c[PC_BR] || c[PC_BB] || c[PC_BN] >= 2) return false;
    // Only half of White's moves count as pawn steps here. With 7 plies left White has 4 moves, o
    // is 2 and r is 5, so the pawn must have reached rank 5, or rank 6 when the king is in front.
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

    uint8_t bishop = m_bPieceSquaresValid ? m_aWhitePieceSquares[WPS_BISHOP1] : kNoSquare;
    // An unused table entry names no square: look on the board then.
    if (bishop > 63)
        for (int s = 0; s < 64 && bishop > 63; ++s)
            if (m_aSquares[s] == WB) bishop = uint8_t(s);
    if (bishop > 63) return false;
    // White has no bishops on both colours at this point, so whichever bishop was found gives the
    // colour for all of them.
    const int bishopColour = (FileOf(bishop) + RankOf(bishop)) & 1;
    // Starts on the pawn's own rank. A black pawn on the same or a neighbouring file that the
    // bishop's colour cannot reach spoils the plan.
    for (int s = pr * 8; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s]) || std::abs(FileOf(s) - pf) > 1) continue;
        if (((FileOf(s) + RankOf(s)) & 1) != bishopColour) return false;
    }
    return true;
}

namespace {

// A lone black bishop stops the pawn when a square ahead of it on its file
// has the bishop's colour: sooner or later it gets onto the pawn's path.
bool CanLoneBishopStopPawn(const TChessboard& b, int pf, int pr) {
    for (int s = 0; s < 64; ++s) {
        if (b.m_aSquares[s] != BB) continue;
        const int colour = (FileOf(s) + RankOf(s)) & 1;
        // Two or more squares ahead always include both colours, so the bishop can fail only
        // against a pawn on rank 6 whose promotion square has the other colour.
        for (int r = pr + 1; r <= 7; ++r)
            if (((pf + r) & 1) == colour) return true;
        return false;
    }
    return false;
}

// The black king walks over squares without black pieces that White does
// not attack onto the pawn's file.
bool CanBlackKingWalkOntoFile(const TChessboard& b, int pf) {
    uint64_t seen = 0;
    uint8_t queue[64];
    int head = 0, tail = 0;
    const uint8_t king = b.BlackKingSquare();
    queue[tail++] = king;
    seen |= uint64_t(1) << king;
    while (head < tail) {
        const uint8_t s = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t to = SquareOf(f, r);
                if ((seen >> to) & 1) continue;
                // Marked before the tests, so a refused square is not tried again and no square
                // enters the 64-entry queue twice.
                seen |= uint64_t(1) << to;
                if (IsBlackPiece(b.m_aSquares[to]) || b.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
                if (f == pf) return true;
                queue[tail++] = to;
            }
    }
    return false;
}

} // namespace

bool TChessboard::IsRunningWhitePawn(int8_t file, int8_t rank) const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BQ] || c[PC_BR] || c[PC_BN] || c[PC_BB] > 1) return false;
    if (c[PC_BB] == 1 && CanLoneBishopStopPawn(*this, file, rank)) return false;

    // Rule of the square; from its first rank the pawn steps two at once.
    const int pawnDistance = 7 - std::max<int>(rank, 2);
    const int kingDistance = KingDistance(BlackKingSquare(), SquareOf(file, 7));
    // A king inside the square still has to get there: it must be at most one file away or find a
    // walk. A pawn on rank 3 has distance 4, so a king 4 steps from the promotion square is inside
    // and one 5 steps away is not.
    if (kingDistance <= pawnDistance &&
        (std::abs(m_nBlackKingFile - file) <= 1 || CanBlackKingWalkOntoFile(*this, file)))
        return false;

    // White officers ahead are ignored, but a white pawn blocks. Black pawns on the neighbouring
    // files count only from the next rank on, since those level with the pawn can no longer stop
    // it.
    for (int r = rank + 1; r <= 7; ++r) {
        const uint8_t ahead = m_aSquares[SquareOf(file, r)];
        if (IsBlackPiece(ahead) || ahead == WP) return false;
        for (int f : {file - 1, file + 1})
            if (f >= 0 && f <= 7 && IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) return false;
    }
    return true;
}

bool TChessboard::CanPassedWhitePawnPromoteInTime() const {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    const int movesLeft = m_shPliesLeft / 2 + 1;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == WP && IsRunningWhitePawn(int8_t(FileOf(s)), int8_t(RankOf(s))) &&
            movesLeft >= 7 - RankOf(s))
            return true;
    return false;
}

// With a null pFlag the first promotable pawn settles the answer. Otherwise the flag becomes 0 as
// soon as one such pawn is far from the black king, and stays 1 if none is. Without white pawns it
// is not written at all.
bool TChessboard::HasPromotableWhitePawn(uint8_t* pFlag) {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    if (pFlag) *pFlag = 1;
    bool result = false;
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP || !CanWhitePawnPromoteInTime(uint8_t(s))) continue;
        if (!pFlag) return true;
        const int pf = FileOf(s), pr = RankOf(s);
        const int d = std::abs(pf - m_nBlackKingFile);
        const bool far = [&] {
            if (d > 2 || m_nBlackKingRank < pr) return true;
            if (m_nBlackKingRank > pr || d == 1) return false;
            if (pr == 6) return true;
            uint8_t attackers[40];
            // King and pawn share a rank two files apart here. The pawn itself guards the square
            // diagonally between them, so more than one attacker means that White has further
            // support there.
            const int8_t between = int8_t((pf + m_nBlackKingFile) / 2);
            return ListWhiteAttackersWithXRays(between, int8_t(pr + 1), attackers) > 1;
        }();
        if (far) {
            *pFlag = 0;
            return true;
        }
        result = true;
    }
    return result;
}
