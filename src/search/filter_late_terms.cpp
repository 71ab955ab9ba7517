// Late terms of the main scoring loop: lone queen, rook pair, passed pawns,
// pawn races and the custom probe.
#include "search/node_filter_frame.h"

// Empty form until the terms are built: no term.
EMainLoopStage ScoreLateMainLoopTerms(TChessboard&, TNodeFilterFrame&, TMainLoopMove&) { return MLS_GO_ON; }
