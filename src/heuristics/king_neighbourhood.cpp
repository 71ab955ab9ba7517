// Quick looks at the black king's surroundings for the set-up analysis and
// the rejection stage of the mate-in-one tests.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"

namespace {

// The 3 x 3 block around the black king as the set of its open neighbour
// squares; cell 3 * (file offset + 1) + (rank offset + 1) in the answer, the
// king's own cell being 4. The mate-in-one test asks this at its leaves.
class TKingBlock {
public:
    explicit TKingBlock(const TChessboard& b)
        : m_board(b), m_kf(b.m_nBlackKingFile), m_kr(b.m_nBlackKingRank),
          m_nOpen(IsOnBoard(m_kf, m_kr) ? attack_tables::kKingZone[SquareOf(m_kf, m_kr)] : 0) {}

    static int Index(int fo, int ro) { return 3 * (fo + 1) + ro + 1; }

    // Clears the cell of (f, r) when it is a neighbour of the king.
    void Clear(int f, int r) {
        if (IsOnBoard(f, r)) m_nOpen &= ~attack_tables::Bit(SquareOf(f, r));
    }
    void ClearSet(uint64_t squares) { m_nOpen &= ~squares; }

    bool IsEmpty(int f, int r) const { return m_board.m_aSquares[SquareOf(f, r)] == 0; }

    // Clears every cell passed from the square after (f, r) on, the first
    // occupied square's cell included.
    void Walk(int f, int r, int df, int dr) {
        for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
            Clear(f, r);
            if (!IsEmpty(f, r)) return;
        }
    }

    const TChessboard& m_board;
    int m_kf, m_kr;
    uint64_t m_nOpen;
};

void ClearRookCells(TKingBlock& block, const TChessboard& b, int s) {
    const int kf = block.m_kf, kr = block.m_kr;
    const int f = FileOf(s), r = RankOf(s), df = f - kf, dr = r - kr;
    const int adf = std::abs(df), adr = std::abs(dr);
    if (adf == 1 && adr == 1) {
        block.Clear(kf, r);
        if (block.IsEmpty(kf, r)) block.Clear(kf - df, r);
        block.Clear(f, kr);
        if (block.IsEmpty(f, kr)) block.Clear(f, kr - dr);
    } else if (adf == 1 && adr >= 2) {
        block.Walk(f, r, 0, -Sign(dr));
    } else if (adr == 1 && adf >= 2) {
        block.Walk(f, r, -Sign(df), 0);
    } else if ((df == 0 && adr >= 2) || (dr == 0 && adf >= 2)) {
        // A white piece next to the king on the rook's line is protected.
        const int nf = kf + Sign(df), nr = kr + Sign(dr);
        if (IsWhitePiece(b.m_aSquares[SquareOf(nf, nr)]) && b.IsLineBetweenEmpty(SquareOf(nf, nr), uint8_t(s)))
            block.Clear(nf, nr);
    }
}

void ClearBishopCells(TKingBlock& block, int s) {
    const int kf = block.m_kf, kr = block.m_kr;
    const int f = FileOf(s), r = RankOf(s), df = f - kf, dr = r - kr;
    if (std::abs(std::abs(df) - std::abs(dr)) > 2) return;
    if (df == 0) {
        if (std::abs(dr) == 1) {
            block.Clear(kf - 1, kr);
            block.Clear(kf + 1, kr);
        } else {
            block.Clear(kf - 1, kr + Sign(dr));
            block.Clear(kf + 1, kr + Sign(dr));
        }
    } else if (dr == 0) {
        if (std::abs(df) == 1) {
            block.Clear(kf, kr - 1);
            block.Clear(kf, kr + 1);
        } else {
            block.Clear(kf + Sign(df), kr - 1);
            block.Clear(kf + Sign(df), kr + 1);
        }
    } else {
        block.Walk(f, r, -Sign(df), -Sign(dr));
    }
}

} // namespace

uint8_t TChessboard::AnalyseBlackKingNeighbourhood(uint8_t& outDiagonal, uint8_t& outRank) const {
    TKingBlock block(*this);
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t* table = m_aWhitePieceSquares;

    block.ClearSet(SquaresOfColour(*this, BLACK));

    for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
        if (table[WPS_ROOK1 + i] < 64) ClearRookCells(block, *this, table[WPS_ROOK1 + i]);

    if (IsOnBoard(m_nWhiteKingFile, m_nWhiteKingRank) &&
        KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 2)
        block.ClearSet(attack_tables::kKingZone[WhiteKingSquare()]);

    for (int i = 0; i < m_aPieceCounts[PC_WN] && i < 2; ++i) {
        const int s = table[WPS_KNIGHT1 + i];
        if (s >= 64) continue;
        const int nf = FileOf(s), nr = RankOf(s);
        if (std::abs(nf - kf) > 3 || std::abs(nr - kr) > 3) continue;
        block.ClearSet(attack_tables::kKnightZone[s]);
    }

    for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
        if (table[WPS_BISHOP1 + i] < 64) ClearBishopCells(block, table[WPS_BISHOP1 + i]);

    if (m_aPieceCounts[PC_WP]) {
        // The squares the white pawns take.
        block.ClearSet(
            attack_tables::WhitePawnTakes(attack_tables::ReadSquareSets(m_aSquares).whitePawns));
    }

    // The free neighbours in the cells' order.
    int free[8];
    uint8_t count = 0;
    for (int fo = -1; fo <= 1; ++fo)
        for (int ro = -1; ro <= 1; ++ro) {
            const int f = kf + fo, r = kr + ro;
            if (IsOnBoard(f, r) && (block.m_nOpen & attack_tables::Bit(SquareOf(f, r))))
                free[count++] = TKingBlock::Index(fo, ro);
        }

    if (count == 2) {
        const int d = free[1] - free[0];
        outDiagonal = (d == 4 || d == 8 || (d == 2 && free[0] / 3 != free[1] / 3)) ? 1 : 0;
    } else if (count == 3) {
        outRank = (free[0] % 3 == free[1] % 3 && free[1] % 3 == free[2] % 3) ? 1 : 0;
    }
    return count;
}

bool TChessboard::HasBlackKingFewOwnNeighbours() const {
    if (m_aPieceCounts[PC_WQ] || m_aPieceCounts[PC_WR]) return false;
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] > 1 || m_aPieceCounts[PC_WP] == 0) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    int neighbours = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && IsOnBoard(f, r) && IsBlackPiece(m_aSquares[SquareOf(f, r)])) ++neighbours;
    const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
    return corner ? neighbours == 0 : neighbours <= 1;
}

uint8_t TChessboard::CountBlackPawnsAroundBlackKing() const {
    if (m_aPieceCounts[PC_BP] == 0) return 0;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    uint8_t count = 0;
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r)
            if (IsOnBoard(f, r) && IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) ++count;
    return count;
}
