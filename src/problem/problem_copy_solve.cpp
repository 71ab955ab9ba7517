/*
 * Copies the problem, solves the copy from its start position and hands back only the heuristic
 * bits and, where wanted, the key figure data.
 */
#include "problem/problem_copy_solve.h"

#include <memory>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

uint32_t SolveProblemCopy(const TChessProblem& problem, TSearchContext* pDefence) {
    try {
        const auto copy = std::make_unique<TChessProblem>(problem);
        TChessboard& start = *copy->m_pStartPosition;
        const uint16_t plies = start.m_shPliesAtRoot;
        start.PrepareSolvingStart(plies, true);
        std::vector<TChessMove> found;
        SolveRoot<0>(&start, plies, &found, false, false, false, true, true, 1);
        const uint32_t set = start.m_nSpecialHeuristics;
        // An already known key figure is never overwritten. The fields are copied by value while
        // the copy still exists, as it is destroyed on return; a throw during the solve leaves the
        // caller's context unchanged.
        if (pDefence && pDefence->m_nKeyWhiteFigureSquare == kNoSquare && (set & SH_KEYWHITEFIGURE)) {
            const TSearchContext& solved = *start.m_pContext;
            pDefence->m_nKeyWhiteFigureSquare = solved.m_nKeyWhiteFigureSquare;
            pDefence->m_nKeyFigureBlockerSquare = solved.m_nKeyFigureBlockerSquare;
            pDefence->m_bKeyWhiteFigureIsRook = solved.m_bKeyWhiteFigureIsRook;
        }
        return set;
    } catch (...) {
        return 0;
    }
}
