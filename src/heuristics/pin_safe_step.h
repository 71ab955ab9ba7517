// The pin-safe step rule shared by the piece-step and reach predicates: does
// a one-square step of a piece keep its own king out of a pin line?
#pragma once

#include <cstdlib>

#include "board/chessboard.h"

namespace pin_safe {

// The piece of the given colour on `square` steps by (df, dr), each -1, 0
// or +1. A piece on an edge file or rank can only be pinned along that edge
// line, so only with its king on it; a step along the king's line never
// breaks a pin.
inline bool IsStepSafe(const TChessboard& b, int square, int df, int dr, bool white) {
    const int fs = FileOf(square), rs = RankOf(square);
    const int fk = white ? b.m_nWhiteKingFile : b.m_nBlackKingFile;
    const int rk = white ? b.m_nWhiteKingRank : b.m_nBlackKingRank;
    if (fs != fk && rs != rk && std::abs(fs - fk) != std::abs(rs - rk)) return true;
    const bool edgeFile = fs == 0 || fs == 7, edgeRank = rs == 0 || rs == 7;
    if (edgeFile || edgeRank) {
        const bool kingOffEdge = white ? (fk != 0 && fk != 7 && rk != 0 && rk != 7) : b.BlackKingEdgeDistance() != 0;
        if (kingOffEdge) return true;
        if (!((edgeFile && fs == fk) || (edgeRank && rs == rk))) return true;
    }
    if (df * (rs - rk) == dr * (fs - fk)) return true;
    return white ? !b.IsPinLineToWhiteKing(int8_t(fs), int8_t(rs)) : !b.IsPinLineToBlackKing(int8_t(fs), int8_t(rs));
}

} // namespace pin_safe
