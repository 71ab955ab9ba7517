// Late terms of the main scoring loop: lone queen, rook pair, passed pawns,
// pawn races and the custom probe.
#include "search/filter_late_terms.h"

EMainLoopStage ScoreLateMainLoopTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    if (f.nLoneQueenMode != 0) ScoreLoneQueenTerms(node, f, m);
    ScoreRookPairTerm(node, f, m);
    if (ScorePassedPawnTerms(node, f, m) == MLS_RESTART) return MLS_RESTART;
    ScoreRunawayAndRaceTerms(node, f, m);
    ScoreCustomPrecalcProbe(node, f, m);
    return MLS_GO_ON;
}
