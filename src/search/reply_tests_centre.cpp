// How many king steps the black king needs to reach c3-f6 over squares White
// does not attack. A memoised depth-first walk: a square's distance is settled
// with the squares of the current path excluded, so the neighbour order below
// decides some results.
#include <cstring>

#include "board/chessboard.h"

namespace {

constexpr uint8_t kUntested = 0xFF;
constexpr uint8_t kOnPath = 0xFE;
constexpr uint8_t kUnreachable = 64;

bool IsCentralSquare(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f >= 2 && f <= 5 && r >= 2 && r <= 5;
}

template <bool Capture>
uint8_t Step(const TChessboard& b, int square, uint8_t* attacked, uint8_t* distance, int depth) {
    if (distance[square] < 128) return distance[square];
    const int f = FileOf(square), r = RankOf(square);
    if (attacked[square] == kUntested) attacked[square] = b.IsSquareAttackedByWhite(int8_t(f), int8_t(r)) ? 1 : 0;
    if (depth > 0 && attacked[square]) return kUnreachable;
    if (IsCentralSquare(square) && b.m_aSquares[square] == 0) return 0;
    distance[square] = kOnPath;
    int8_t best = int8_t(kUnreachable);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const int nf = f + df, nr = r + dr;
            if (!IsOnBoard(nf, nr)) continue;
            const int n = SquareOf(nf, nr);
            if (distance[n] == kOnPath) continue;
            const uint8_t code = b.m_aSquares[n];
            // A white piece may be taken at the second step only.
            if (code != 0 && !(Capture && depth == 1 && IsWhitePiece(code))) continue;
            const int8_t k = int8_t(Step<Capture>(b, n, attacked, distance, depth + 1) + 1);
            if (k < best) best = k;
        }
    distance[square] = uint8_t(best);
    return uint8_t(best);
}

template <bool Capture>
uint8_t Measure(TChessboard& b) {
    uint8_t attacked[64], distance[64];
    std::memset(attacked, kUntested, sizeof(attacked));
    std::memset(distance, kUntested, sizeof(distance));
    const uint8_t king = b.BlackKingSquare();
    // The king is lifted so that White's lines through its square count.
    b.m_aSquares[king] = 0;
    const uint8_t d = Capture ? b.BlackKingCentreDistanceStep(king, attacked, distance, 0)
                              : b.BlackKingCentreDistanceStepNoCapture(king, attacked, distance, 0);
    b.m_aSquares[king] = BK;
    return d > 6 ? 6 : d;
}

} // namespace

uint8_t TChessboard::BlackKingDistanceToCentre() { return Measure<true>(*this); }

uint8_t TChessboard::BlackKingDistanceToCentreNoCapture() { return Measure<false>(*this); }

uint8_t TChessboard::BlackKingCentreDistanceStep(uint8_t square, uint8_t* attacked, uint8_t* distance,
                                                 uint8_t depth) const {
    return Step<true>(*this, square, attacked, distance, depth);
}

uint8_t TChessboard::BlackKingCentreDistanceStepNoCapture(uint8_t square, uint8_t* attacked, uint8_t* distance,
                                                          uint8_t depth) const {
    return Step<false>(*this, square, attacked, distance, depth);
}
