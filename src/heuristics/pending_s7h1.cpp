// Cautious forms of services the sea-snake analysis asks that other parts of
// the heuristics build: each answers so that no pattern is found and nothing
// is switched on or proven.
#include <cstring>
#include <map>

#include "board/chessboard.h"
#include "heuristics/sea_snake.h"
#include "problem/chess_problem.h"

// No approach square: the record becomes invalid.
void TChessboard::BuildSeaSnakeAuxBlock(uint8_t* block, TSeaSnakeParameters& record, TSquareList&, uint8_t,
                                        TSquareList&, TSquareList&, std::map<uint8_t, TSquareList>&) {
    std::memset(block, 0xFE, 64);
    std::memset(block + 64, 0, kSeaSnakeAuxBlockSize - 64);
    record.m_nPendulumSquare2 = kNoSquare;
}

