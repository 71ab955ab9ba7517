// Free services of the special-heuristic set-up.
#pragma once

#include <cstdint>
#include <vector>

#include "board/chessboard.h"

// Removes from the list every move that occurs in the vector (same from, to
// and promotion kind), keeping the order; returns the new count.
uint8_t RemoveMovesInVector(TChessboard* pPosition, uint8_t count, TChessMove* moves,
                            const std::vector<TChessMove>& vector);
