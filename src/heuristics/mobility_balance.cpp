// Line-of-sight scope of both sides weighted toward the black king's
// neighbourhood, the balance the start analysis draws from it, and the
// census of men on the board.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"

namespace {

// Rays from the square: each square reached counts 1 when it holds no man of
// the counted side and 1 more when it touches the black king; the ray stops
// on the first occupied square, which is counted.
uint16_t SumRays(const TChessboard& b, int file, int rank, bool white, const int (*dirs)[2]) {
    const uint8_t own = white ? WHITE : BLACK;
    const int king = b.BlackKingSquare();
    uint16_t sum = 0;
    for (int d = 0; d < 4; ++d) {
        int f = file + dirs[d][0], r = rank + dirs[d][1];
        for (; IsOnBoard(f, r); f += dirs[d][0], r += dirs[d][1]) {
            const int s = SquareOf(f, r);
            const uint8_t code = b.m_aSquares[s];
            if (!(code & own)) ++sum;
            if (KingDistance(s, king) == 1) ++sum;
            if (code) break;
        }
    }
    return sum;
}

constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

uint16_t KnightScope(const TChessboard& b, int square, bool white) {
    const uint8_t own = white ? WHITE : BLACK;
    const int king = b.BlackKingSquare();
    uint16_t sum = 0;
    for (const auto& j : kKnightJumpsAscending) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (!IsOnBoard(f, r)) continue;
        const int s = SquareOf(f, r);
        if (!(b.m_aSquares[s] & own)) ++sum;
        if (KingDistance(s, king) == 1) ++sum;
    }
    return sum;
}

uint16_t PieceScope(const TChessboard& b, int s, bool white) {
    const int f = FileOf(s), r = RankOf(s);
    switch (b.m_aSquares[s] & 0x1F) {
    case PK_BISHOP: return white ? b.SumWhiteDiagonalScope(int8_t(f), int8_t(r)) : b.SumBlackDiagonalScope(int8_t(f), int8_t(r));
    case PK_ROOK: return white ? b.SumWhiteStraightScope(int8_t(f), int8_t(r)) : b.SumBlackStraightScope(int8_t(f), int8_t(r));
    case PK_QUEEN:
        return white ? uint16_t(b.SumWhiteDiagonalScope(int8_t(f), int8_t(r)) + b.SumWhiteStraightScope(int8_t(f), int8_t(r)))
                     : uint16_t(b.SumBlackDiagonalScope(int8_t(f), int8_t(r)) + b.SumBlackStraightScope(int8_t(f), int8_t(r)));
    case PK_KNIGHT: return KnightScope(b, s, white);
    default: return 0;
    }
}

} // namespace

uint16_t TChessboard::SumWhiteStraightScope(int8_t file, int8_t rank) const {
    return SumRays(*this, file, rank, true, kStraight);
}
uint16_t TChessboard::SumBlackStraightScope(int8_t file, int8_t rank) const {
    return SumRays(*this, file, rank, false, kStraight);
}
uint16_t TChessboard::SumWhiteDiagonalScope(int8_t file, int8_t rank) const {
    return SumRays(*this, file, rank, true, kDiagonal);
}
uint16_t TChessboard::SumBlackDiagonalScope(int8_t file, int8_t rank) const {
    return SumRays(*this, file, rank, false, kDiagonal);
}

uint16_t TChessboard::WhiteMobilityScore() const {
    const int king = BlackKingSquare();
    uint16_t sum = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!(code & WHITE)) continue;
        if ((code & 0x1F) == PK_KING) sum = uint16_t(sum + 7 - KingDistance(s, king));
        else sum = uint16_t(sum + PieceScope(*this, s, true));
    }
    return uint16_t(sum + CountWhitePawnsInBlackKingZone());
}

uint16_t TChessboard::BlackMobilityScore() {
    uint16_t sum = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!(code & BLACK)) continue;
        if ((code & 0x1F) != PK_KING) {
            sum = uint16_t(sum + PieceScope(*this, s, false));
            continue;
        }
        // A king on the back rank held by a pawn in front of it gets nothing.
        if (RankOf(s) == 7 && m_aSquares[s - 8] == WP) continue;
        // Flights are counted with the king lifted, so lines through it count.
        m_aSquares[s] = 0;
        sum = uint16_t(sum + CountBlackKingFlightSquares());
        m_aSquares[s] = code;
    }
    return sum;
}

bool TChessboard::IsWhiteMobilityDominant() {
    const uint8_t* c = m_aPieceCounts;
    const int whiteHeavy = c[PC_WQ] + c[PC_WR];
    const int blackHeavy = c[PC_BQ] + c[PC_BR];
    if (whiteHeavy >= 3 && blackHeavy == 0) return true;
    const int w = WhiteMobilityScore();
    const int b = BlackMobilityScore();
    const bool crushing = w >= 4 * b && whiteHeavy >= 2 && blackHeavy == 0 && BlackKingEdgeDistance() == 0;
    if (!crushing && w < 5 * b) return false;
    return w > 20 && WhiteOfficers(*this) > 2;
}

void TChessboard::CountPiecesAndPawns(uint8_t& pieces, uint8_t& pawns, uint8_t& whitePieces,
                                      uint8_t& whitePawns) const {
    pieces = pawns = whitePieces = whitePawns = 0;
    for (uint8_t code : m_aSquares) {
        if (!code) continue;
        const bool white = (code & WHITE) != 0;
        if ((code & 0x1F) == PK_PAWN) {
            ++pawns;
            if (white) ++whitePawns;
        } else {
            ++pieces;
            if (white) ++whitePieces;
        }
    }
}
