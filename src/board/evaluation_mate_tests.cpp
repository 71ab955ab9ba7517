// Mate and pin tests that the position evaluation of the window asks outside
// the mate search.
#include <cstdlib>

#include "board/chessboard.h"
#include "register/short_mate_tests.h"

bool TChessboard::HasMateInTwoByTrial() {
    return short_mate_tests::RunShortMateTest(*this, short_mate_tests::kMateInTwoByTrial);
}

uint8_t TChessboard::FindBlackPiecePinnedBy(uint8_t square) const {
    const uint8_t code = m_aSquares[square];
    const int king = BlackKingSquare();
    if (!(code & WHITE) || square == king || !AreAligned(square, king)) return 0;
    const bool straight = AreOnFileOrRank(square, king);
    // A rook or queen pins along a line, a bishop or queen along a diagonal.
    const uint8_t lineKind = straight ? PK_ROOK : PK_BISHOP;
    if (!(code & lineKind)) return 0;
    const int df = Sign(FileOf(king) - FileOf(square)), dr = Sign(RankOf(king) - RankOf(square));
    const uint8_t first = FirstPieceOnRay(int8_t(FileOf(square)), int8_t(RankOf(square)), int8_t(df), int8_t(dr));
    if (first == kNoSquare || first == king) return 0;
    // A piece that moves along the same line is not held by the pin.
    const uint8_t pinned = m_aSquares[first];
    if (!(pinned & BLACK) || (pinned & lineKind)) return 0;
    return IsLineBetweenEmpty(first, uint8_t(king)) ? first : 0;
}
