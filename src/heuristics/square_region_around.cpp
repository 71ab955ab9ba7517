// The start of the square-region test around one square: the square joins
// the set, and each orthogonal neighbour a black piece does not hold asks the
// region walk whether the piece stays confined there.
#include "board/board_geometry.h"
#include "board/chessboard.h"

uint8_t TChessboard::TestSquareRegionAround(int8_t file, int8_t rank, TSquareList& set, TSquareList& used,
                                            TSquareList& cover, const TSquareList64& extra) {
    const uint8_t square = uint8_t(SquareOf(file, rank));
    if (!set.Contains(square) && set.m_nCount < sizeof(set.m_aSquares)) set.Insert(square);
    uint8_t result = 1;
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : kSteps) {
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
        // The walk starts from the square itself for every open neighbour.
        if (ExtendSquareRegion(file, rank, set, used, cover, extra)) continue;
        if (!IsSquareRegionCoverable(file, rank, set, used)) return 0;
        result = 2;
    }
    return result;
}
