// Values of the lone-queen, passed-pawn, pawn-race and probe terms.
#pragma once

#include <array>
#include <cstdint>

#include "board/chess_types.h"

constexpr std::array<uint8_t, 64> NoRouteSteps() {
    std::array<uint8_t, 64> steps{};
    for (uint8_t& s : steps) s = 255;
    return steps;
}

// Node values the late terms read but other stages compute.
struct TLateTermNodeValuesBorrowed {
    // Lone queen against a runaway pawn and a minor piece.
    uint8_t nBishopZoneDistanceBefore = 255;
    uint8_t nRegionWidthBefore = 0;
    bool bQueenApproachMode = false;
    // King walk.
    // Black pawn facts.
    // Locked minor-piece pattern: loose pawns and the white king's routes
    // (per pawn square the route's first step, 255 none).
    // Material-winning first moves found before the loop.
    TChessMove materialWinMoves[kMaxMoves] = {};
    uint8_t nMaterialWinMoves = 0;
    TChessMove largeGainMoves[kMaxMoves] = {};
    uint8_t nLargeGainMoves = 0;
    TChessMove smallGainMoves[kMaxMoves] = {};
    uint8_t nSmallGainMoves = 0;
    uint8_t nQueenPromotionFollowUp = 3;
    // Black pawn targets of the pawn race at the node.
    uint8_t nAttackedBlackPawns = 0;
    uint8_t nWinnableBlackPawns = 0;
    uint8_t nUndefendedPawnKingDistance = 8;
    uint8_t nUnprotectedPawnKingDistance = 8;
    uint8_t nAttackedLowBlackPawns = 0;
    uint8_t nWinnableLowBlackPawns = 0;
    uint8_t nStuckLowBlackPawns = 0;
    uint8_t nBlackPawnAttackSum = 0;
    // The scoring loop has been restarted once.
};

struct TLateTermNodeValues : TLateTermNodeValuesBorrowed {
};

// Move values the late terms read but earlier stages of the move compute.
struct TLateTermMoveValuesBorrowed {
    uint8_t nBishopZoneDistanceAfter = 255;
    uint8_t nCapturedPiece = 0;
};

struct TLateTermMoveValues : TLateTermMoveValuesBorrowed {
};
