// Services of the problem model that the analysis of Black's defence asks
// for (some are empty forms until their subsystem is built).
#pragma once

#include <cstdint>

#include "board/chess_types.h"

class TChessboard;
class TChessProblem;
struct TSearchContext;

// Black to move: the one reply that avoids a short mate (within the depths
// the plies left allow), when exactly one does. False when none is named.
bool FindOnlyReplyAvoidingShortMate(TChessboard& position, TChessMove& outMove);
// White to move with the mating move `move`: White's mate stays unique at
// every step of the line.
bool HasUniqueMateLine(TChessboard& position, const TChessMove& move);
// The special heuristics the start-position analysis chooses; 0 when none.
uint32_t DeriveSpecialHeuristics(TChessProblem& problem, TSearchContext& context);
