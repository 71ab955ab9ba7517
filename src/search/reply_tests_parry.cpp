// White in check after a black reply: can White parry it, step between king
// and checker, and which white officer stands skewered behind the king.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/reply_tests_b.h"

// Decides by elimination whether White can answer the check held in m_nWhiteChecker: a king move
// first, then taking the checker, then a block, then en passant. A value of 64 stands for a double
// check, which only a king move meets, while higher values mean no check at all. Interposing is
// solved one square at a time and shared by the full test and the block-only test; it reads the
// piece-square table while m_bPieceSquaresValid holds and scans rays otherwise. The skewer search
// follows the checker's line past the king, and the flight count takes the king off the board
// while it works.
bool TChessboard::CanWhiteParryCheck() {
    if (HasWhiteKingFlightSquare()) return true;
    const uint8_t checker = m_nWhiteChecker;
    if (checker == 64) return false;
    if (checker >= 64) return true; // no check to parry
    const int cf = FileOf(checker), cr = RankOf(checker);

    uint8_t pairs[40];
    uint64_t n = 0;
    ComputeWhiteCheckerCode(int8_t(cf), int8_t(cr), pairs, &n);
    for (uint64_t i = 0; i < n; ++i)
        if (reply_tests::MayWhitePieceGoTo(*this, SquareOf(pairs[2 * i], pairs[2 * i + 1]), checker)) return true;

    const int king = WhiteKingSquare();
    // Only a line checker at least two squares away leaves a square to fill. With the king on 4
    // and the checker on 28 the step is 8, so 12 and 20 are tried; a checking knight never lines
    // up with the king.
    if (AreAligned(king, checker) && KingDistance(king, checker) >= 2) {
        const int step = LineStep(king, checker);
        for (int s = king + step; s != checker; s += step)
            if (CanWhitePieceInterpose(int8_t(FileOf(s)), int8_t(RankOf(s)), nullptr)) return true;
    }

    // A pawn that has just made a double step with check may be taken en passant.
    if (cr == 4 && m_move.m_nFrom == SquareOf(cf, 6) && m_move.m_nTo == checker &&
        m_aSquares[checker] == BP) {
        const int kf = m_nWhiteKingFile, kr = m_nWhiteKingRank;
        // Stepping by 2 visits just the two neighbouring files. For a pawn that went from 51 to 35
        // these give squares 34 and 36, the only places from which a white pawn could take it en
        // passant.
        for (int pf = cf - 1; pf <= cf + 1; pf += 2) {
            if (pf < 0 || pf > 7 || m_aSquares[SquareOf(pf, 4)] != WP) continue;
            const int p = SquareOf(pf, 4);
            if (!AreAligned(p, king)) return true;
            const bool edgeFile = IsEdgeCoordinate(pf);
            const bool kingOnEdge = IsEdgeCoordinate(kf) || IsEdgeCoordinate(kr);
            // A pinner would have to stand beyond the pawn as seen from the king. Past an edge
            // file there is no square, so such a pawn can be held only along its own file, by a
            // king on that file.
            if (edgeFile && (!kingOnEdge || pf != kf)) return true;
            if (kr == 4) return true;
            if (!IsPinLineToWhiteKing(int8_t(pf), 4)) return true;
        }
    }
    return false;
}

// Tries pawns, then knights, then sliders, and stops at the first that may go there, writing its
// file and rank to pOutPair if that is given; on 0 the pair stays untouched. Pawns are tried by
// pushes alone, so the square is taken to be empty.
uint8_t TChessboard::CanWhitePieceInterpose(int8_t file, int8_t rank, uint8_t* pOutPair) const {
    const int t = SquareOf(file, rank);
    auto accept = [&](int p) -> bool {
        if (!reply_tests::MayWhitePieceGoTo(*this, p, t)) return false;
        if (pOutPair) {
            pOutPair[0] = uint8_t(FileOf(p));
            pOutPair[1] = uint8_t(RankOf(p));
        }
        return true;
    };

    if (rank >= 2 && m_aSquares[t - 8] == WP && accept(t - 8)) return 1;
    // A double step ends on rank 3 and must cross an empty square: for target 27, square 19 has to
    // be clear and the pawn on 11.
    if (rank == 3 && m_aSquares[t - 8] == 0 && m_aSquares[t - 16] == WP && accept(t - 16)) return 1;

    if (m_aPieceCounts[PC_WN]) {
        if (m_bPieceSquaresValid) {
            const int listed = m_aPieceCounts[PC_WN] >= 2 ? 2 : 1;
            for (int i = 0; i < listed; ++i) {
                const int s = m_aWhitePieceSquares[WPS_KNIGHT1 + i];
                if (s < 64 && m_aSquares[s] == WN && IsKnightJump(s, t) && accept(s)) return 1;
            }
        } else {
            const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[t]];
            for (int i = 0; i < 8; ++i) {
                if (i > 0 && jumps[i] == jumps[i - 1]) break; // the row's padding
                const int s = t + jumps[i];
                if (m_aSquares[s] == WN && accept(s)) return 1;
            }
        }
    }

    if (m_bPieceSquaresValid) {
        // Queen, rooks (straight), bishops (diagonal), as the table lists them.
        auto slider = [&](int entry, uint8_t code, int count) -> bool {
            if (count == 0) return false;
            const int s = m_aWhitePieceSquares[entry];
            if (s >= 64 || m_aSquares[s] != code) return false;
            const bool line = code == WQ ? AreAligned(s, t) : code == WR ? AreOnFileOrRank(s, t) : AreOnDiagonal(s, t);
            return line && s != t && IsBetweenEmpty(m_aSquares, s, t) && accept(s);
        };
        if (slider(WPS_QUEEN, WQ, m_aPieceCounts[PC_WQ])) return 1;
        if (slider(WPS_ROOK1, WR, m_aPieceCounts[PC_WR])) return 1;
        if (slider(WPS_ROOK2, WR, m_aPieceCounts[PC_WR] >= 2)) return 1;
        if (slider(WPS_BISHOP1, WB, m_aPieceCounts[PC_WB])) return 1;
        if (slider(WPS_BISHOP2, WB, m_aPieceCounts[PC_WB] >= 2)) return 1;
        return 0;
    }

    static constexpr int8_t diagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int8_t straight[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WQ]) {
        for (const auto& d : diagonal) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, d[0], d[1]);
            if (s < 64 && IsWhiteDiagonalSlider(m_aSquares[s]) && accept(s)) return 1;
        }
    }
    if (m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ]) {
        for (const auto& d : straight) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, d[0], d[1]);
            if (s < 64 && IsWhiteStraightSlider(m_aSquares[s]) && accept(s)) return 1;
        }
    }
    return 0;
}

bool TChessboard::CanBlockCheckOnWhiteKing() const {
    const uint8_t checker = m_nWhiteChecker;
    if (checker >= 64) return false; // no single checker (none, or a double check)
    const int king = WhiteKingSquare();
    if (KingDistance(king, checker) <= 1 || !AreAligned(king, checker)) return false;
    const int step = LineStep(king, checker);
    for (int s = king + step; s != checker; s += step)
        if (CanWhitePieceInterpose(int8_t(FileOf(s)), int8_t(RankOf(s)), nullptr)) return true;
    return false;
}

uint8_t TChessboard::FindSkeweredWhitePiece() const {
    const uint8_t checker = m_nWhiteChecker == 64 ? m_move.m_nTo : m_nWhiteChecker;
    if (checker >= 64) return kNoSquare; // no single checker (none, or a double check)
    const uint8_t checking = m_aSquares[checker];
    if (!IsBlackPiece(checking) || (checking & 0x0C) == 0) return kNoSquare;
    const int king = WhiteKingSquare();
    if (!AreAligned(checker, king) || checker == king) return kNoSquare;
    // The line from the checker continued beyond the king.
    const uint8_t p = FirstOccupiedSquare(m_aSquares, FileOf(king), RankOf(king), Sign(FileOf(king) - FileOf(checker)),
                                          Sign(RankOf(king) - RankOf(checker)));
    if (p >= 64) return kNoSquare;
    const uint8_t code = m_aSquares[p];
    if ((code & 0x5C) <= 0x40 || !IsWhitePiece(code)) return kNoSquare;

    const uint8_t checkerValue = g_aPieceValue[checking & 0x1F], value = g_aPieceValue[code & 0x1F];
    if (checkerValue < value) return p;
    // At equal value a protected piece is still reported when White has no other of its weight or
    // above: a lone rook without a queen qualifies even beside two bishops, while a bishop with a
    // knight does not.
    if (checkerValue == value) {
        const uint8_t* n = m_aPieceCounts;
        bool only = false;
        switch (code) {
        case WB:
        case WN: only = n[PC_WQ] == 0 && n[PC_WR] == 0 && n[PC_WB] + n[PC_WN] == 1; break;
        case WR: only = n[PC_WQ] == 0 && n[PC_WR] == 1; break;
        case WQ: only = n[PC_WQ] == 1; break;
        default: break;
        }
        if (only) return p;
    }
    return IsSquareAttackedByWhite(int8_t(FileOf(p)), int8_t(RankOf(p))) ? kNoSquare : p;
}

uint8_t TChessboard::CountWhiteKingFlightSquaresKingLifted() {
    const int f = m_nWhiteKingFile, r = m_nWhiteKingRank;
    const uint8_t king = SquareOf(f, r);
    // Left in place, the king would shield the squares behind it: with a black rook on 0 and the
    // king on 4, square 5 looks free until 4 is emptied. Nothing may return before WK is written
    // back.
    m_aSquares[king] = 0;
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int nf = f + df, nr = r + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(nf, nr)) continue;
            if (!IsWhitePiece(m_aSquares[SquareOf(nf, nr)]) && !IsSquareAttackedByBlack(int8_t(nf), int8_t(nr))) ++n;
        }
    m_aSquares[king] = WK;
    return n;
}
