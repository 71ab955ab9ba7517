// Empty forms of cut-off rules not built yet: they never fire.
#include "heuristics/cut_off_rules.h"

namespace cut_off_rule {
ECutOffVerdict CaptureKnight(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict KeyWhiteFigure(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict ReductionOrTriangles(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict DontLeaveMainDiagonal(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict SeaSnake(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict SweepingWhiteRook(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict OneColorPlay(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
ECutOffVerdict ClosingRules(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
} // namespace cut_off_rule
