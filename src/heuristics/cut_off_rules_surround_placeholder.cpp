// Empty forms of cut-off rules not built yet: they never fire.
#include "heuristics/cut_off_rules.h"

namespace cut_off_rule {
ECutOffVerdict AssertBlackKingSurrounded(TChessboard&, TCutOffCall&) { return ECutOffVerdict::Pass; }
} // namespace cut_off_rule
