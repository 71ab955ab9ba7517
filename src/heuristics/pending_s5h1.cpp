// Cautious forms of the analysis stages and predicates that are built
// elsewhere: each switches no heuristic on and proves nothing.
#include "heuristics/heuristic_analysis.h"
#include "heuristics/tracked_piece.h"

void TChessboard::ApplyMaterialRules(THeuristicAnalysisRun&) {}
void TChessboard::ApplyBlackKingRules(THeuristicAnalysisRun&) {}
void TChessboard::ApplyLateRules(THeuristicAnalysisRun&) {}
void TChessboard::ApplyClosingRules(THeuristicAnalysisRun&) {}

// The endgame stage's word always has the few-men class; the precalculated-
// data bit is carried over as found.
uint16_t TChessboard::AnalyseEndgameHeuristics(uint8_t, bool keep800, TProbeCache*) {
    return uint16_t(AC_FEW_MEN | (keep800 ? AC_PRECALCULATED_DATA : 0));
}

void TChessboard::ApplyBlockadeAndTriangleRules(uint8_t, TProbeCache*) {}

int8_t TChessboard::ShouldLimitBlackQueenChecks() { return 0; }

int8_t TChessboard::IsQueenAgainstRookPawnsPosition() { return 0; }

bool TChessboard::IsSweepingRookPosition() { return false; }

void TChessboard::UpdateWrongBishopFlag() {}

void TChessboard::AnalyseSeaSnakeLine(TTrackedPieceRecord& out, std::vector<TChessMove>&) { out.m_nFirstSquare = -1; }
