// Empty forms: they name no move, claim no unique line and choose no
// heuristics, so the analysis searches instead of trusting them.
#include "problem/defence_services.h"

bool FindOnlyReplyAvoidingShortMate(TChessboard&, TChessMove&) { return false; }
bool HasUniqueMateLine(TChessboard&, const TChessMove&) { return false; }
uint32_t DeriveSpecialHeuristics(TChessProblem&, TSearchContext&) { return 0; }
