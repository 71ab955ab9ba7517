// Small helpers of the FindForcedMate candidate lists: the listed-move rule
// and the pin test of a white move.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "problem/move_notation.h"

namespace ffm_generators {

// A move with the same from and to squares and promotion kind is among the
// first `count`.
inline bool IsListed(const TChessMove* moves, uint8_t count, const TChessMove& move) {
    for (uint8_t i = 0; i < count; ++i)
        if (IsSameMove(moves[i], move)) return true;
    return false;
}

// The white piece on `from` is pinned to its king and the move to `to`
// leaves the pin line.
inline bool LeavesWhitePinLine(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t wk = b.WhiteKingSquare();
    if (from == wk || !AreAligned(from, wk)) return false;
    const int fdf = FileOf(from) - FileOf(wk), fdr = RankOf(from) - RankOf(wk);
    const int tdf = FileOf(to) - FileOf(wk), tdr = RankOf(to) - RankOf(wk);
    if (fdf * tdr == fdr * tdf) return false; // stays on the line
    return b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

} // namespace ffm_generators
