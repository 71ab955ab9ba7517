// Node values of the main pass's pre-loop analysis.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TPreLoopValues {
    // Lone-queen targets: the runaway black pawn and a black minor piece.
    uint8_t nRunawayPawnStopSquare = 255;
    bool bRunawayPawnUndefended = false;
    bool bRunawayPawnWinnable = false;
    uint8_t nBlackMinorSquare = 255;
    bool bBlackMinorUndefended = false;
    // The black king and White's leading pawn.
    bool bBlackKingInCorner = false;
    uint8_t nBlackKingEdgeState = 0;
    uint8_t nLeadingWhitePawn = 255;
    bool bTwoKnightsEnding = false;
    // The classified black pawns.
    TSquareList winnableBlackPawns = {};
    uint8_t blackPawnMarks[64] = {};
    TSquareList otherBlackPawns = {};
    // The black passed pawn and whether it can be stopped.
    uint8_t nBlackPassedPawn = 255;
    bool bBlackPawnRacesKnights = false;
    bool bBlackPawnUnstoppable = false;
    uint8_t nBlackPassedPawnFile = 7;
    uint8_t nBlackPassedPawnRank = 255;
    bool bPassedPawnAdvanceBlocked = false;
    bool bPassedPawnAttacked = false;

    // Immediate or forced white promotion.
    bool bPromotionNow = false;
    bool bPromotionDecisive = false;
    bool bPromotionAtStake = false;

    // Pawn endings.
    bool bPawnEnding = false;
    bool bPawnEndingPromotion = false;
    TSquareList looseBlackPawns = {};
    TSquareList looseWhitePawns = {};
    uint8_t nLooseBlackPawnKey = 127;
    uint8_t nLooseBlackPawnKingKey = 127;
    uint8_t nLooseWhitePawnKey = 255;
    // White's leading pawn.
    int8_t nLeadingPawnRank = -1;
    uint8_t nLeadingPawnFile = 255;
    bool bLeadingPawnRivalMove = false;
    bool bPromotionSquareGuarded = false;
    uint8_t nPromotionSquareAttacker = 255; // the first black piece that guards it
    bool bPromotionSquareCovered = false;
    bool bLeadingPawnProtected = false;
    bool bLeadingPawnAttacked = false;
    bool bLeadingPawnBlockedByOwn = false;
    // The black king's surroundings and the rook-against-pawns patterns.
    bool bBlackKingFewNeighbours = false;
    bool bRookPawnPattern = false;
    uint8_t rookPawnFiles[2] = {0, 0};
    // Black pawns White's pieces can go after.
    TSquareList classifiedBlackPawns = {};
    TSquareList blackPawnTargets = {};
    bool bTwoBlackPawnsWinnable = false;
    uint8_t blackPawnHuntResult[64] = {};
    bool bBlackPawnsFarFromKing = false;
    uint8_t nRookCutFile = 0;
    // The black officer a lone white piece should attack.
    bool bOfficerTargetValid = false;
    uint8_t nOfficerTargetSquare = 255;
    uint8_t nOfficerTargetFile = 0;
    uint8_t nOfficerTargetRank = 0;
    uint8_t nOfficerTargetKingDistance = 0;
    bool bOfficerTargetCovered = false;
    uint8_t nOfficerTargetPiece = 0;
    // White king routes to loose black pawns of a locked position (255 none).
    TSquareList looseBlackPawnsBlocked = {};
    TSquareList looseBlackPawnsFree = {};
    TSquareList kingRouteTargets = {};
    uint8_t kingRouteFirstStep[64] = {255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255}; // 255: no route
    uint8_t kingRouteDetourStep[64] = {255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255}; // 255: no route

    // The black knight White's rook goes after, and the root proof.
    uint8_t nKnightSquare = 255;
    uint8_t nKnightFile = 0;
    uint8_t nKnightRank = 0;
    bool bKnightDefended = false;
    uint8_t nRookTargetSquare = 255;
    bool bProofFound = false;
    TChessMove provenMove = {0, 0, 0, 0};

    // Check, a white piece en prise and the kings' distances.
    uint8_t nWhiteCheckerPiece = 0;
    int8_t nWhiteCheckerFile = 0;
    int8_t nWhiteCheckerRank = 0;
    // 255 until the main loop computes a square.
    uint8_t nodeSquareCache[64] = {255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255,
                                   255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t nHeavyPieceEnPriseSquare = 255;
    uint8_t nHeavyPieceEnPriseValue = 0;
    bool bRescored = false;
    uint8_t nBlackPiecesNearWhiteKing = 0;
    uint8_t nKingsDistance = 0;
    uint8_t nKingsManhattan = 0;
    int8_t nKingsNearValue = -1;
};
