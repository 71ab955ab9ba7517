// Node values both passes of the filter order the moves by: the key white
// figure, the repetition test, the move number, the sort indications and the
// officer counts.
#include "problem/chess_problem.h"
#include "problem/sort_indications.h"
#include "search/filter_opening_stages.h"
#include "search/search_context.h"

namespace {

// Bit of m_shSearchFlags that gives the node a non-zero indication offset when the sort
// indications are not in use.
constexpr uint16_t kKnownKeyMove = 0x8000;

} // namespace

// Needs a node with a context, while the problem may be null. ScoreDecisiveVerdicts later reads
// the repetition flag, move number and indication fields written here.
void ComputeMoveOrderingValues(TChessboard& node, TNodeFilterFrame& f) {
    // 255 stands for no key figure; it fails the check below 64 that guards the file and rank
    // arithmetic.
    f.nKeyFigureSquare = 255;
    f.bKeyFigureAttacked = false;
    if (node.HasSpecialHeuristic(SH_KEYWHITEFIGURE)) {
        f.nKeyFigureSquare = node.FindKeyWhiteFigureSquare().m_nSquare;
        if (f.nKeyFigureSquare < 64)
            f.bKeyFigureAttacked = node.IsSquareAttackedByBlack(int8_t(FileOf(f.nKeyFigureSquare)),
                                                                int8_t(RankOf(f.nKeyFigureSquare)));
    }
    const TChessProblem* problem = node.m_pProblem;
    f.bTestRepetitions = node.m_nRootKind >= 2 ? 1 : (problem ? problem->m_bTestRepetitions.load() : 0);
    // Two plies make one move: with 5 plies at the root and 3 left, the number is (5 - 3) / 2 + 1
    // = 2. It is stored unsigned, so readers cast it back to int16_t before comparing.
    f.nMoveNumber = uint16_t(int16_t((int(node.m_shPliesAtRoot) - int(node.m_shPliesLeft)) / 2 + 1));

    const bool deepening = node.m_pContext->m_nDeepeningNesting != 0;
    f.bUseSortIndications = false;
    if (problem && !deepening) {
        const TSortIndications& indications = problem->m_activeSortIndications;
        const auto& byNumber = indications.m_mapByMove;
        // The last key is the highest numbered move. Beyond it no numbered entry can apply, so the
        // indications stay on only if unnumbered ones exist.
        f.bUseSortIndications =
            !byNumber.empty() && (indications.HasUnnumberedIndications() ||
                                  int16_t(f.nMoveNumber) <= byNumber.rbegin()->first);
        if (f.bUseSortIndications) {
            // A longest pattern of 3 letters gives offset 4. The offset must not be 0 here,
            // because ScoreDecisiveVerdicts then skips the hints altogether.
            f.nIndicationOffset = uint8_t(indications.GetMostPositionLetters() + 1);
        }
    }
    // Offset 1 still lets ScoreDecisiveVerdicts reach its known-key-move test; during deepening it
    // stays 0 and that test is skipped too.
    if (!f.bUseSortIndications)
        f.nIndicationOffset = ((node.m_shSearchFlags & kKnownKeyMove) && !deepening) ? 1 : 0;
    f.bIndicationDecided = false;
}

void ComputeOfficerCounts(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t* c = node.m_aPieceCounts;
    f.nWhiteQueens = c[PC_WQ];
    f.nWhiteOfficers = uint8_t(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN]);
    f.nBlackOfficers = uint8_t(c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]);
    // A trapped queen does not count while White is in check in a thin ending.
    if (node.m_nWhiteChecker != kNoSquare && f.nWhiteQueens != 0 && (node.m_shSearchFlags & 0x6) == 0x6) {
        uint8_t lostToChecker = 0;
        if (node.IsWhiteQueenTrapped(&lostToChecker)) --f.nWhiteQueens;
    }
}
