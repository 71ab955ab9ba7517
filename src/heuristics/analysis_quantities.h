// The measurements of the start position that every rule group of the
// start-position analysis reads. "Adjusted" counts leave a trapped white
// queen out.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

struct TAnalysisQuantities {
    bool bCanPromote = false;   // White can force a promotion
    bool bQueenTrapped = false; // the white queen is trapped
    int nWQ = 0;                // white queens, adjusted
    int nWQR = 0;               // white queens and rooks, adjusted
    int nWOff = 0;              // white officers, adjusted
    int nPieces = 0, nPawns = 0, nWPieces = 0, nWPawns = 0; // kings count as pieces
    int nBPieces = 0;           // black men other than pawns, king included
    int nBMen = 0;
    int nMen = 0;
    uint8_t nBKFlights = 0;     // black king's flights, the king lifted
    int nWMat = 0, nBMat = 0;   // unadjusted material (9, 5, 3, 3, 1)
    int nKingDist = 0;
    bool bBKCorner = false;
    int nBKEdgeDist = 0;
    bool bFewNeighbours = false; // set by the endgame stage when it ran
    bool bStage2Ran = false;
};

// Measures the position (White to move, search context set); the endgame
// stage's two flags are left false.
TAnalysisQuantities MeasureAnalysisQuantities(TChessboard& position);
