// Node values of the filter's first pass.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// Bit of m_shStateFlags: the rook-and-minor-piece analysis is on.
inline constexpr uint16_t kRookMinorStateFlag = 0x200;

struct TFirstPassValues {
    // Unpinned white rooks, bishops and knights; the lowest black pawn; the
    // recapture of White's last arrival; the first safely promoting pawn.
    TSquareList unpinnedWhitePieces = {{}, 0};
    uint8_t nUnpinnedWhitePieces = 0;
    int8_t nLowestBlackPawnSquare = -1;
    uint8_t nLowestBlackPawnRank = 8;
    bool bBlackRecapturedLastWhiteMove = false;
    uint8_t nPromotingPawnSquare = 255;

    // Special patterns read by the move scoring.
    bool bSafeCheckExists = false;
    bool bUndefendedBlackArrival = false;
    bool bLoneWhiteBishop = false;
    uint8_t nUnpinnedAttacksAroundBlackKing = 0;
    int8_t nDiagonalPieceSquare = -1;
    uint8_t nDiagonalFreeSquares = 0;
    uint16_t nRookShuffle = 0;
    int8_t nRookSweepValue = 0;
    bool bWinnableBlackOfficer = false;
    bool bCaptureEvasionExists = false;
    uint8_t nKingRouteLength = 255;
    bool bRookMinorAnalysis = false;
    uint8_t nRookMinorA = 0;
    uint8_t nRookMinorB = 0;
    uint8_t nRookMinorValue = 0;

    // Pressure, flights, material and the key-square searches.
    uint8_t nKingZonePressure = 0;
    uint8_t nLiftedKingFlights = 0;
    uint16_t nWhiteMaterial = 0;
    uint16_t nBlackMaterial = 0;
    int16_t nKingControlScore = 0;
    uint8_t bKingZoneOpen = 0;
    uint8_t bKeySquareRookPlay = 0;
    uint16_t nKeySquareMoveDepth = 0;
    TChessMove keySquareMove = {0, 0, 0, 0};
    uint16_t nKeySquareWinDepth = 0;
    TChessMove keySquareWinMove = {0, 0, 0, 0};

    // The pass itself. A refused move is known by its flag (indexed by list
    // position until the sort), never by its score byte: a legal move whose
    // score happens to end as 255 stays searchable.
    uint8_t nRefusedMoves = 0;
    bool aRefusedMove[256] = {};
    bool bRememberedMove = false;
    TChessMove rememberedMove = {0, 0, 0, 0};
};
