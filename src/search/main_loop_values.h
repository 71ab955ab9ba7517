// Node features of the main scoring loop and the values one move's stages share.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// The loop's move lists hold at most one node's candidates.
inline constexpr int kMainLoopMoveListSize = 256;

// Values of the pre-loop analysis the loop reads (computed by the stages
// before it).
struct TMainLoopNodeValuesBorrowed {
};

struct TMainLoopNodeValues : TMainLoopNodeValuesBorrowed {
    // Black pawn targets (only in a black pawn race).
    uint8_t nBlackPawnAttackSum = 0;
    uint8_t nAttackedBlackPawns = 0;
    uint8_t nWinnableBlackPawns = 0;
    uint8_t nUndefendedPawnKingDistance = 8;
    uint8_t nUnprotectedPawnKingDistance = 8;
    uint8_t nAttackedLowBlackPawns = 0;
    uint8_t nWinnableLowBlackPawns = 0;
    uint8_t nStuckLowBlackPawns = 0;
    // Ratings of the white knights by square (read only on knight squares).
    uint8_t knightRatings[64] = {};
    // White's winning first moves of the node's small material searches.
    TChessMove materialWinMoves[kMainLoopMoveListSize] = {};
    uint8_t nMaterialWinMoves = 0;
    TChessMove largeGainMoves[kMainLoopMoveListSize] = {};
    uint8_t nLargeGainMoves = 0;
    TChessMove smallGainMoves[kMainLoopMoveListSize] = {};
    uint8_t nSmallGainMoves = 0;
    uint8_t nQueenPromotionFollowUp = 3;
    uint8_t nPromotionDefenderSquare = 255;
    TSquareList blockingBlackPawns = {};
    uint8_t nTrappedWhitePieces = 0;
    uint8_t nBishopZoneDistanceBefore = 255;
    uint8_t nKingWalkBefore = 255;
    uint8_t nRegionWidthBefore = 0;
    bool bQueenApproachMode = false;
    bool bKingWalkMode = false;
    bool bBlockingPawnCapture = false;
    bool bWhiteCheckCapture = false;
    uint8_t nMainPromotingPawnSquare = 0;
    bool bOneColourTarget = false;
    // Loop state.
    uint8_t nKeptMoves = 0;
};

struct TMainLoopMoveValues {
    uint8_t nKingWalkAfter = 255;
    uint8_t nBishopZoneDistanceAfter = 255;
    uint8_t nCaptureValue = 0;          // V
    uint8_t nBlackImmediateCapture = 0; // L
    bool bCaptureRisk = false;
    int8_t nQueenPromotionFlag = 0;     // -1 for a promotion to a queen
    uint8_t nCapturedPiece = 0;         // the black piece taken, 0 none
    int8_t nCaptureBalance = 0;         // L - V
    bool bLeaderPushBonus = false;
};
