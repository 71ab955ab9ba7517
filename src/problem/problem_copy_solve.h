// A private solve of a copy of a problem, for callers that must not disturb
// the problem's own start position, register or solving state.
#pragma once

#include <cstdint>

class TChessProblem;
struct TSearchContext;

// Prepares a solve of a copy of the problem at its start position (the
// start-position analysis included) and answers the special heuristics it
// ended with; 0 when anything throws. When the solve chose SH_KEYWHITEFIGURE
// and the given context has no key white figure yet, the context takes over
// the copy's key white figure, its blocker and its line kind.
uint32_t SolveProblemCopy(const TChessProblem& problem, TSearchContext* pDefence);
inline uint32_t DeriveSpecialHeuristics(const TChessProblem& problem, TSearchContext* pContext) {
    return SolveProblemCopy(problem, pContext);
}
