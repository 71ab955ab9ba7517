// The pendulum and tempo-piece steps of the sea-snake analysis, shared with
// the safe-mode detection of the start position.
#pragma once

#include <vector>

#include "board/chessboard.h"
#include "heuristics/sea_snake.h"

struct TSeaSnakeWork {
    TSquareList m_keyWhite{}, m_guards{}, m_mateSquares{}, m_loose{}, m_pawnChain{}, m_pawnMates{}, m_pawns{};
    TSquareList64 m_frozen{};
    int8_t m_nLevel = 0;
    TSeaSnakePieceMap m_pieceMap;
};

// The white king's triangle move, the pendulum search, the checks of the
// pendulum squares and the tempo pieces; true when the last succeeded. The
// position is left as it was.
bool RunSeaSnakePendulumSteps(TChessboard& b, TSeaSnakeParameters& out, TSeaSnakeWork& work,
                              std::vector<TSeaSnakeRouteStep>& route);
