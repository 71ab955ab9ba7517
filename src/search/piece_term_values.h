// Values of the bishop, queen, knight, pawn, rook and king move terms.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// Node values the piece terms read that the pre-loop analysis and the main
// loop's node features compute.
struct TPieceTermNodeValuesBorrowed {
    // Node features of the main loop.
    uint8_t knightRatings[64] = {};
    uint8_t nKingWalkBefore = 255;
    bool bKingWalkMode = false;
    bool bWhiteCheckCapture = false;
    bool bOneColourTarget = false;
};

struct TPieceTermNodeValues : TPieceTermNodeValuesBorrowed {
};

// Move values of the capture and common terms that run before the piece terms.
struct TPieceTermMoveValuesBorrowed {
    uint8_t nCaptureValue = 0;
    bool bCaptureRisk = false;
    uint8_t nBlackImmediateCapture = 0;
    uint8_t nKingWalkAfter = 255;
    bool bLeaderPushBonus = false;
    int8_t nCaptureBalance = 0;
};

struct TPieceTermMoveValues : TPieceTermMoveValuesBorrowed {
};
