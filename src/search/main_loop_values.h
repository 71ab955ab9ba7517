// Node features of the main scoring loop and the values one move's stages share.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// The loop's move lists hold at most one node's candidates.
inline constexpr int kMainLoopMoveListSize = 256;

// Values of the pre-loop analysis the loop reads (computed by the stages
// before it).
struct TMainLoopNodeValuesBorrowed {
    TSquareList winnableBlackPawns = {};
    TSquareList otherBlackPawns = {};
    TSquareList classifiedBlackPawns = {};
    uint8_t nBlackPassedPawn = 255;
    bool bBlackPawnRacesKnights = false;
    uint8_t nBlackMinorSquare = 255;
    uint8_t nBlackKingEdgeState = 0;
    uint8_t nLeadingWhitePawn = 255;
    bool bTwoKnightsEnding = false;
    uint8_t nRunawayPawnStopSquare = 255;
    bool bPromotionNow = false;
    bool bPromotionDecisive = false;
    bool bPromotionAtStake = false;
    bool bPawnEndingPromotion = false;
    bool bLeadingPawnRivalMove = false;
    bool bOfficerTargetValid = false;
    uint8_t nOfficerTargetSquare = 255;
    uint8_t nOfficerTargetKingDistance = 0;
    bool bOfficerTargetCovered = false;
    uint8_t nKnightSquare = 255;
    bool bKnightDefended = false;
    uint8_t nRookTargetSquare = 255;
    bool bProofFound = false;
    TChessMove provenMove = {0, 0, 0, 0};
    uint8_t nWhiteCheckerPiece = 0;
    uint8_t nWhiteCheckerFile = 0;
    uint8_t nWhiteCheckerRank = 0;
    uint8_t nHeavyPieceEnPriseSquare = 255;
    uint8_t nHeavyPieceEnPriseValue = 0;
    int8_t nKingsNearValue = -1;
    bool bRescored = false;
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
