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

// The white king's triangle move, the pendulum search and the checks of the
// pendulum squares; the work lists keep what the search found. The position
// is left as it was.
void RunSeaSnakePendulumSearch(TChessboard& b, TSeaSnakeParameters& out, TSeaSnakeWork& work);

// The search above, then the tempo pieces while the pendulum stands; true
// when the last succeeded.
bool RunSeaSnakePendulumSteps(TChessboard& b, TSeaSnakeParameters& out, TSeaSnakeWork& work,
                              std::vector<TSeaSnakeRouteStep>& route);
