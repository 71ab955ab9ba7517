// The pre-loop analysis of the filter's main pass.
#include "search/node_filter_frame.h"

// Empty form until the analysis is built: the values keep their defaults.
void ComputeMainPassPreLoopValues(TChessboard&, TNodeFilterFrame&) {}
