// Small measures the piece terms of the main scoring loop share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "search/node_filter_frame.h"

namespace piece_terms {

inline int ManhattanDistance(int a, int b) {
    return std::abs(FileOf(a) - FileOf(b)) + std::abs(RankOf(a) - RankOf(b));
}
// 0 in the four centre files or ranks, 3 on the edge.
inline int CentreDistance(int coordinate) { return 3 - g_aEdgeDistance[coordinate]; }
inline int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// The fine accumulator is a byte that wraps; the final assembly reads it so.
inline void AddFine(TMainLoopMove& m, int v) { m.nFineScore = uint8_t(m.nFineScore + v); }
inline void AddWeighted(TMainLoopMove& m, int v) { m.nWeightedScore = int8_t(m.nWeightedScore + v); }

inline uint8_t FromSquare(const TMainLoopMove& m) { return SquareOf(m.nFromFile, m.nFromRank); }
inline uint8_t ToSquare(const TMainLoopMove& m) { return SquareOf(m.nToFile, m.nToRank); }

inline bool HasWhiteRookOrQueen(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WR] != 0 || b.m_aPieceCounts[PC_WQ] != 0;
}

// The king-walk term shared by king moves and the one-colour walk: the
// weighted part is left out when Black's passed pawn is the point and the
// king does not go for one of the other black pawns.
inline void AddKingWalkChange(const TNodeFilterFrame& f, TMainLoopMove& m, int d) {
    const bool pawnElsewhere = f.bBlackPawnRace && f.nBlackPassedPawn != 255 && f.otherBlackPawns.m_nCount >= 2 &&
                               !f.otherBlackPawns.Contains(ToSquare(m));
    if (!pawnElsewhere) AddWeighted(m, d);
    AddFine(m, 2 * d);
}

} // namespace piece_terms
