// Empty forms of the search-cost lookups until the Black-defence analysis is
// built: no cost is recorded, so the callers search instead of taking the
// register's answer.
#include "problem/chess_problem.h"

bool TChessProblem::LookupPositionCost(uint16_t, const TChessboard&, uint32_t, uint32_t) {
    return false;
}

bool TChessProblem::LookupPositionCostForNodes(uint16_t, const TChessboard&, uint32_t, uint32_t) {
    return false;
}
