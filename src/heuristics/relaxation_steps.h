// Pieces shared by the relaxation step and its king-edge rules.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "board/piece_counts.h"

namespace relaxation {

inline bool IsBlackKingInCorner(const TChessboard& b) {
    return (b.m_nBlackKingFile == 0 || b.m_nBlackKingFile == 7) && (b.m_nBlackKingRank == 0 || b.m_nBlackKingRank == 7);
}

// Recomputes the state word; 1 while heuristics remain, else 0.
uint8_t UsualEnd(TChessboard& b);
// Recomputes the state word; 1.
uint8_t EndWithOne(TChessboard& b);

// The king-edge rules. E1 and E4 always apply; E2/E3 report whether they
// changed anything (else the cascade goes on); E5 always applies.
uint8_t RelaxEdgeToSurrounded(TChessboard& b);                                  // E1
bool RelaxStrictEdge(TChessboard& b, bool bFigureUnblockRestored, uint8_t& result); // E2, E3
uint8_t RelaxEdge(TChessboard& b);                                              // E4
uint8_t RelaxExtEdge(TChessboard& b);                                           // E5

} // namespace relaxation
