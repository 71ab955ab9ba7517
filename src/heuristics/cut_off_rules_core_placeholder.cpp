// Empty forms of cut-off rules not built yet: they never fire.
#include "heuristics/cut_off_rules.h"

namespace cut_off_rule {
// Each function here leaves the position and the call record unread and returns Pass at once, so a
// test consulting it simply goes on to its next rule. The reply gets no mark, the doubtful flag
// stays as it was, and the number to be logged is unchanged.
ECutOffVerdict ThreeMovesToMate(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict SaveQueenOrRook(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict DontLetPromotedQueenMove(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict DontLetPromotedFigureMove(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict KeyLine(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict KeyDiagonal(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict DontLetBlackQueenCheckTwice(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict DontLoseAnyFigures(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict AreKingsNear(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
} // namespace cut_off_rule
