// The values one call of the node move filter shares between its stages, and
// the stage entry points. Each group of values lives in the header of the
// stages that compute it; a stage reads any of them through the frame.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "search/filter_frame_values.h"
#include "search/first_pass_values.h"
#include "search/late_term_values.h"
#include "search/main_loop_values.h"
#include "search/piece_term_values.h"
#include "search/pre_loop_values.h"

// One call's values: the common node values, then those of the first pass,
// of the pre-loop analysis and of the main loop's node features.
struct TNodeFilterFrame : TFilterCommonValues,
                          TFirstPassValues,
                          TPreLoopValues,
                          TMainLoopNodeValues,
                          TPieceTermNodeValues,
                          TLateTermNodeValues {
    uint8_t nMoves = 0;              // candidate count at entry
    TChessMove* pMoves = nullptr;    // the candidate list, reordered in place
    bool bShortWindow = false;       // the mode-0 white nodes below their usual bound
    uint8_t* pMarkedCount = nullptr; // moves the first pass marks
    uint8_t* pDecided = nullptr;     // moves the tablebase proves to mate in time
};

// One move of the main scoring loop.
struct TMainLoopMove : TMainLoopMoveValues, TPieceTermMoveValues, TLateTermMoveValues {
    TChessMove* pMove = nullptr;     // the list entry (byte 3 is its score)
    TChessboard* pChild = nullptr;   // the position after the move (the node's ply-stack slot)
    uint8_t nIndex = 0;              // position in the list
    uint8_t nPiece = 0;              // piece code on the from square of the node
    uint8_t nFromFile = 0, nFromRank = 0, nToFile = 0, nToRank = 0;
    int8_t nWeightedScore = 0;       // counts four times in the final score
    uint8_t nFineScore = 0;
};

// What a per-move stage of the main loop tells the loop.
enum EMainLoopStage : uint8_t {
    MLS_GO_ON = 0,     // run the next stage
    MLS_ASSEMBLE = 1,  // skip to the score assembly
    MLS_DONE = 2,      // the score byte is final: next move
    MLS_RESTART = 3,   // score every move again from the first
};

// First pass (node values, the pass and its end). Returns the count to
// search; sets toMainPass when the root goes on to the main pass instead.
int RunFilterFirstPass(TChessboard& node, TNodeFilterFrame& f, bool& toMainPass);

// Pre-loop analysis of the main pass.
void ComputeMainPassPreLoopValues(TChessboard& node, TNodeFilterFrame& f);

// Node features of the main loop, the loop and its exit; returns the count.
int RunFilterMainLoop(TChessboard& node, TNodeFilterFrame& f);

// Per-move stages of the main loop, in the loop's order after the capture,
// material and common terms.
EMainLoopStage ScoreBishopQueenKnightTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
EMainLoopStage ScorePawnRookKingTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
EMainLoopStage ScoreCommonTermsAfterPieceTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
EMainLoopStage ScoreLateMainLoopTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m);
