// The sea-snake pattern: a black piece swinging between two squares while
// the white king walks round to lose a tempo. The record the analysis
// leaves for the candidate generator, the king's route and the guard map.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "board/chess_types.h"
#include "heuristics/tracked_piece.h"

struct TSeaSnakeParameters {
    // 255: no pattern; also m_nSeaSnakeFirstSquare, m_nSeaSnakePendulum2. With
    // m_nPendulumSquare1 also the light reply scoring's two m_aSeaSnakeSquares
    // (not the context's list of that name).
    uint8_t m_nPendulumSquare2;
    // the square the white king approaches; also m_nSeaSnakeSecondSquare, m_nSeaSnakePendulum1
    uint8_t m_nPendulumSquare1;
    uint8_t m_nApproachSquare;    // also m_nSeaSnakeKingSquare, m_nSeaSnakeApproach
    uint8_t m_nTurnBackSquare;    // also m_nSeaSnakeTurnBack
    uint8_t m_nPendulumPieceCode; // 255 none; also m_nTrackedPieceCode
    uint8_t m_bProbeSurroundedKingMate;
    uint8_t m_bWideBishopRegion;
    uint8_t m_aRegion[23];
    uint8_t m_nRegionCount;
    uint8_t m_nBlackRookSquare; // 255: no tempo piece
    uint8_t m_nTempoPieceSquare;
    uint8_t m_bCheckRepliesOfCaptures;
    uint8_t m_nExtraFinalMoves; // also m_bSeaSnakeDeepReplyTest
    uint8_t m_nRookTargetSquare;
    uint8_t m_nRookTargetPieceCode;

    static TSeaSnakeParameters Fresh() {
        TSeaSnakeParameters r;
        std::memset(&r, 0, sizeof(r));
        r.m_nPendulumSquare2 = r.m_nPendulumSquare1 = r.m_nApproachSquare = r.m_nTurnBackSquare = kNoSquare;
        r.m_nPendulumPieceCode = kNoSquare;
        r.m_nBlackRookSquare = r.m_nTempoPieceSquare = kNoSquare;
        r.m_nRookTargetSquare = kNoSquare;
        return r;
    }
    bool IsValid() const { return m_nPendulumSquare2 != kNoSquare; }
    // The same bytes as the king-region heuristics read them: the pendulum
    // squares are the tracked squares, the approach square the king's target.
    TTrackedPieceRecord AsTrackedPiece() const {
        TTrackedPieceRecord r;
        std::memcpy(&r, this, sizeof(r));
        return r;
    }
};
static_assert(sizeof(TSeaSnakeParameters) == 37);
static_assert(sizeof(TTrackedPieceRecord) <= sizeof(TSeaSnakeParameters));

// One square of the white king's route and where the tempo bishop must stand
// for it (an empty list: anywhere).
struct TSeaSnakeRouteStep {
    uint8_t m_nSquare;
    TSquareList m_bishopSquares;
};
static_assert(sizeof(TSeaSnakeRouteStep) == 25);

// White piece square -> loose black piece square -> squares only that white
// piece guards against it.
using TSeaSnakePieceMap = std::map<uint8_t, std::map<uint8_t, TSquareList>>;

inline constexpr int kSeaSnakeAuxBlockSize = 138;
