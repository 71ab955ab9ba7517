// Values of the bishop, queen, knight, pawn, rook and king move terms.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// Node values the piece terms read that the pre-loop analysis and the main
// loop's node features compute.
struct TPieceTermNodeValuesBorrowed {
    // King and pawn facts.
    bool bBlackKingInCorner = false;
    uint8_t nBlackKingEdgeState = 0;
    uint8_t nLeadingWhitePawn = 255;
    TSquareList winnableBlackPawns = {{}, 0};
    TSquareList otherBlackPawns = {{}, 0};
    uint8_t nBlackPassedPawn = 255;
    bool bBlackPawnRacesKnights = false;
    bool bBlackPawnUnstoppable = false;
    // Immediate promotion.
    bool bPromotionDecisive = false;
    // Pawn endings, leading pawn, black pawn targets.
    bool bPawnEnding = false;
    TSquareList64 looseBlackPawns = {{}, 0};
    TSquareList64 looseWhitePawns = {{}, 0};
    uint8_t nLooseBlackPawnKey = 127;
    uint8_t nLooseBlackPawnKingKey = 127;
    uint8_t nLooseWhitePawnKey = 255;
    int8_t nLeadingPawnRank = -1;
    uint8_t nLeadingPawnFile = 255;
    bool bPromotionSquareGuarded = false;
    uint8_t nPromotionSquareAttacker = 255;
    bool bPromotionSquareCovered = false;
    bool bLeadingPawnProtected = false;
    bool bLeadingPawnAttacked = false;
    bool bLeadingPawnBlockedByOwn = false;
    bool bBlackKingFewNeighbours = false;
    bool bRookPawnPattern = false;
    uint8_t rookPawnFiles[2] = {0, 0};
    TSquareList classifiedBlackPawns = {{}, 0};
    uint8_t blackPawnHuntResult[64] = {};
    // Capture-the-knight values.
    uint8_t nKnightSquare = 255;
    // Check, kings and the per-square cache.
    uint8_t nWhiteCheckerPiece = 0;
    uint8_t nodeSquareCache[64] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t nBlackPiecesNearWhiteKing = 0;
    uint8_t nKingsDistance = 0;
    uint8_t nKingsManhattan = 0;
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
