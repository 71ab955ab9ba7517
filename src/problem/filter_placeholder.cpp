// Empty forms of the problem services the root-move filter calls until they
// are built: the zugzwang move map and the expected-order check.
#include "problem/chess_problem.h"

// Empty form: nothing is recorded.
void TChessProblem::RecordRootMoveAnalysis(TChessboard&, const TChessMove&, const void*) {}

// Empty form: the order is not checked.
void TChessProblem::CheckExpectedMoveOrder(const TChessMove*, uint8_t, TChessboard*) {}
