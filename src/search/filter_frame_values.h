// Node values of the filter's opening stages: the tablebase ranks, the move
// ordering values, the king route and the material patterns.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TFilterCommonValues {
    // Tablebase stage.
    bool bTablebaseRanks = false;
    uint8_t aTablebaseRanks[256] = {};
    // Move ordering values.
    uint8_t nKeyFigureSquare = 255;
    bool bKeyFigureAttacked = false;
    uint8_t bTestRepetitions = 0;
    uint16_t nMoveNumber = 1;
    bool bUseSortIndications = false;
    uint8_t nIndicationOffset = 0;
    bool bIndicationDecided = false;
    uint8_t nWhiteOfficers = 0;
    uint8_t nBlackOfficers = 0;
    uint8_t nWhiteQueens = 0;
    // White king route and the figure watch.
    bool bKingMarch = false;
    int8_t nKingRouteStep = -1;
    TChessMove kingRouteMove = {0, 0, 0, 0};
    bool bFigureWatchStarted = false;
    // Material patterns.
    int8_t nLoneQueenMode = 0;
    bool bBlackPawnRace = false;
    bool bPawnRaceWithWhitePromotion = false;
    bool bCaptureLeadsToPawnRace = false;
    bool bPinnedBishopPattern = false;
    bool bRookAgainstPawnsPattern = false;
    // Choice of the pass: 255 not computed yet.
    uint8_t bLockedPosition = 255;
};
