// Per-piece terms of the main scoring loop.
#include "search/node_filter_frame.h"

// Empty forms until the terms are built: no term.
EMainLoopStage ScoreBishopQueenKnightTerms(TChessboard&, TNodeFilterFrame&, TMainLoopMove&) { return MLS_GO_ON; }
EMainLoopStage ScorePawnRookKingTerms(TChessboard&, TNodeFilterFrame&, TMainLoopMove&) { return MLS_GO_ON; }
EMainLoopStage ScoreCommonTermsAfterPieceTerms(TChessboard&, TNodeFilterFrame&, TMainLoopMove&) { return MLS_GO_ON; }
