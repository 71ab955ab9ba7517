#include "solver/console_observer.h"

#include <cstdio>
#include <exception>

#include "board/chessboard.h"
#include "search/search_context.h"

void PrintSolveSecondsLine(int problemNumber, bool bMirrored, int seconds) {
    std::fprintf(stderr, "%d%s... %d sec(s)...     \r", problemNumber, bMirrored ? "(m)" : "", seconds);
    std::fflush(stderr);
}

void PrintSearchedPositionToConsole(TChessboard* pPosition, std::string*) {
    if (!pPosition) return;
    try {
        // The chain ends at the search's root (or the first position without a
        // parent); at most one stack's worth of positions.
        const TChessboard* root =
            pPosition->m_pContext ? pPosition->m_pContext->m_pRootBoard : nullptr;
        const TChessboard* chain[kBoardStackSize];
        size_t n = 0;
        for (const TChessboard* p = pPosition;
             p && p != root && p->m_pParent && n < kBoardStackSize; p = p->m_pParent)
            chain[n++] = p;
        std::string line;
        std::string text;
        while (n > 0) {
            chain[--n]->LastMoveToText(text);
            if (text.empty()) continue;
            if (!line.empty()) line += ' ';
            line += text;
        }
        if (line.empty()) return; // the root itself: no line of moves
        line += '\n';
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    } catch (const std::exception&) {
        // An observer never disturbs the search.
    }
}
