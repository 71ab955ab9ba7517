// Cautious forms of the analysis stages and predicates that are built
// elsewhere: each switches no heuristic on and proves nothing.
#include "heuristics/heuristic_analysis.h"
#include "heuristics/tracked_piece.h"

void TChessboard::ApplyBlockadeAndTriangleRules(uint8_t, TProbeCache*) {}

int8_t TChessboard::ShouldLimitBlackQueenChecks() { return 0; }

void TChessboard::AnalyseSeaSnakeLine(TTrackedPieceRecord& out, std::vector<TChessMove>&) { out.m_nFirstSquare = -1; }
