// Read-only tests that look at a few squares around one square: white pieces
// that can step onto an empty square, black knight checks, blockades of black
// pieces, first-step counts and black pawns near promotion.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

// Writes a file and rank byte for each white piece found into `pairs` and returns the number of
// pieces, so the buffer needs two bytes per piece. The square is taken to be empty: pawns are
// looked up only straight behind it, never as capturers. The king is not listed as an interposer.
uint8_t TChessboard::ListWhiteInterposersForSquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    const int s = SquareOf(file, rank);
    const int king = WhiteKingSquare();
    uint8_t n = 0;
    // A piece on a line through the white king that leaves the line may be pinned.
    auto passesPinTest = [&](int p) {
        if (p == king || !AreAligned(p, king)) return true;
        // A piece that stays on its line through the king keeps that line closed, so it passes
        // without the pin test. With the king on e1 and a rook on e4, the target e6 lies in the
        // same direction from the king, while h4 goes on to the pin test.
        if (AreAligned(s, king) && AreAligned(p, s) && LineStep(king, p) == LineStep(king, s)) return true;
        return !IsPinLineToWhiteKing(int8_t(FileOf(p)), int8_t(RankOf(p)));
    };
    auto add = [&](int p) {
        if (!passesPinTest(p)) return;
        pairs[2 * n] = uint8_t(FileOf(p));
        pairs[2 * n + 1] = uint8_t(RankOf(p));
        ++n;
    };
    // Ranks count from 0, so below rank 2 no white pawn can stand behind the square, and on rank 0
    // the index s - 8 would be negative. The double step ends on rank 3 only: for e4 (28), e3 (20)
    // must be empty and the pawn on e2 (12).
    if (rank >= 2) {
        if (m_aSquares[s - 8] == WP)
            add(s - 8);
        else if (rank == 3 && !m_aSquares[s - 8] && m_aSquares[s - 16] == WP)
            add(s - 16);
    }
    const bool table = m_bPieceSquaresValid != 0;
    if (m_aPieceCounts[PC_WN]) {
        if (table) {
            for (int i = 0; i < m_aPieceCounts[PC_WN] && i < 2; ++i) {
                const int p = m_aWhitePieceSquares[WPS_KNIGHT1 + i];
                if (p < 64 && IsKnightJump(p, s)) add(p);
            }
        } else {
            for (const auto& j : kKnightJumpsAscending) {
                const int f = file + j[0], r = rank + j[1];
                if (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WN) add(SquareOf(f, r));
            }
        }
    }
    if (table) {
        auto reaches = [&](int p, bool straight, bool diagonal) {
            // Table entries of 64 and above name no square and must be dropped before the board is
            // indexed with them.
            if (p >= 64 || p == s) return false;
            const bool line = (straight && AreOnFileOrRank(p, s)) || (diagonal && AreOnDiagonal(p, s));
            return line && IsBetweenEmpty(m_aSquares, p, s);
        };
        if (m_aPieceCounts[PC_WQ] && reaches(m_aWhitePieceSquares[WPS_QUEEN], true, true))
            add(m_aWhitePieceSquares[WPS_QUEEN]);
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (reaches(m_aWhitePieceSquares[WPS_ROOK1 + i], true, false)) add(m_aWhitePieceSquares[WPS_ROOK1 + i]);
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (reaches(m_aWhitePieceSquares[WPS_BISHOP1 + i], false, true))
                add(m_aWhitePieceSquares[WPS_BISHOP1 + i]);
        return n;
    }
    // Without the table: the first piece along each line from the square.
    for (const auto& l : kKingStepsStraightFirst) {
        // Only the nearest piece on each line matters, since it shuts off whatever stands behind
        // it.
        const uint8_t p = FirstOccupiedSquare(m_aSquares, file, rank, l[0], l[1]);
        if (p == kNoSquare) continue;
        const uint8_t code = m_aSquares[p];
        const bool straight = l[0] == 0 || l[1] == 0;
        if (straight ? IsWhiteStraightSlider(code) : IsWhiteDiagonalSlider(code)) add(p);
    }
    return n;
}

uint8_t TChessboard::GenerateBlackKnightCheckingMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    // A checking square lies 3 away from the king in file plus rank, and the jump itself covers 3,
    // so a sum above 6 is out of reach. A knight on e5 against a king on e1 has sum 4 and checks
    // from d3 and f3.
    const int d = std::abs(file - m_nWhiteKingFile) + std::abs(rank - m_nWhiteKingRank);
    // A knight changes file plus rank by 1 or 3: from an odd sum no jump lands a check.
    if ((d & 1) != 0 || d > 6) return 0;
    const int from = SquareOf(file, rank), king = WhiteKingSquare();
    uint8_t n = 0;
    for (const auto& j : kKnightJumpsAscending) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const int to = SquareOf(f, r);
        // Landing on a white piece is kept as a capture. Whether the jump exposes Black's own king
        // is not tested here.
        if (IsBlackPiece(m_aSquares[to]) || !IsKnightJump(to, king)) continue;
        PutMove(&moves[n++], from, to);
    }
    return n;
}

// Squares off the board are skipped, so for a1 only b3 and c2 have to be held. An empty or white
// square fails the test at once, and the black king counts as a holder only when `allowKing` is
// exactly 1.
bool TChessboard::AreKnightSquaresHeldByBlack(int8_t file, int8_t rank, uint8_t allowKing) const {
    for (const auto& j : kKnightJumpsAscending) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t code = m_aSquares[SquareOf(f, r)];
        if (!IsBlackPiece(code) || (code == BK && allowKing != 1)) return false;
    }
    return true;
}

namespace {

// Counts neighbouring squares that are empty or hold the other colour, ignoring pins and checks.
// On an empty square the colour mask is 0, so every step that stays on the board counts.
uint8_t CountStepsOfPiece(const uint8_t* squares, uint8_t square, bool diagonal) {
    const uint8_t colour = squares[square] & 0xC0;
    const int f = FileOf(square), r = RankOf(square);
    uint8_t n = 0;
    // The step table holds the four straight steps first and the four diagonal ones after them.
    for (int i = diagonal ? 4 : 0; i < (diagonal ? 8 : 4); ++i) {
        const int nf = f + kKingStepsStraightFirst[i][0], nr = r + kKingStepsStraightFirst[i][1];
        if (IsOnBoard(nf, nr) && (squares[SquareOf(nf, nr)] & colour) == 0) ++n;
    }
    return n;
}

} // namespace

uint8_t TChessboard::CountOrthogonalStepsOfPiece(uint8_t square) const {
    return CountStepsOfPiece(m_aSquares, square, false);
}

uint8_t TChessboard::CountDiagonalStepsOfPiece(uint8_t square) const {
    return CountStepsOfPiece(m_aSquares, square, true);
}

uint8_t TChessboard::CountBlackPawnsOnLowRanks(uint8_t highestRank) const {
    uint8_t n = 0;
    // Squares run rank by rank, so the loop can stop at the first rank above the limit:
    // `highestRank` 2 covers squares 8 to 23, and 0 gives no pawns.
    for (int s = 8; s < 64 && RankOf(s) <= highestRank; ++s)
        if (m_aSquares[s] == BP) ++n;
    return n;
}

// Entry 0 is read before the count is looked at, so the caller must make sure the list is not
// empty. On equal distances the earlier entry wins, which makes the result depend on list order.
uint8_t TSquareList64::FindNearestSquare(uint8_t square) const {
    uint8_t best = m_aSquares[0];
    int bestDistance = KingDistance(best, square);
    for (int i = 1; i < m_nCount && i < 64; ++i) {
        const int d = KingDistance(m_aSquares[i], square);
        if (d < bestDistance) {
            best = m_aSquares[i];
            bestDistance = d;
        }
    }
    return best;
}
