// White's passes, the trace of a piece back through Black's moves, the
// watched-figure addition and the relaxation counts of the root drivers.
#include <cstring>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

bool TChessboard::MakeWhiteNullMove() {
    // Below the last ply there is no slot to record the pass in.
    if (m_shPliesLeft == 0) return false;
    const uint8_t king = WhiteKingSquare();
    m_move.m_nFrom = king;
    m_move.m_nTo = king;
    m_move.m_nPromotion = 0;
    --m_shPliesLeft;
    m_pContext->m_aStopPly[m_shPliesLeft] = 0;
    m_nBlackChecker = m_pParent->m_nBlackChecker;
    return true;
}

bool TChessboard::MakeWhiteNullMoveIfNotInCheck() {
    if (m_pParent->m_nWhiteChecker != kNoSquare) return false;
    return MakeWhiteNullMove();
}

bool TChessboard::HasPieceMovedAsBlackPawnSinceRoot(uint8_t square) const {
    if (m_shPliesLeft == m_shPliesAtRoot && (!m_pParent || !m_pProblem || !m_pProblem->m_bReachedPositionSearch))
        return false;
    if (m_move.m_nTo == square) {
        square = m_move.m_nFrom;
        // exact code 0x82
        if (m_pParent && m_pParent->m_aSquares[square] == BP) return true;
    }
    // Only Black's moves carry a black piece: two plies up at a time.
    for (const TChessboard* r = m_pParent; r && r->m_pParent;) {
        const TChessboard* d = r->m_pParent;
        if (d->m_move.m_nTo == square) {
            square = d->m_move.m_nFrom;
            if (d->m_pParent && IsBlackPawnKind(d->m_pParent->m_aSquares[square])) return true;
        }
        r = d->m_pParent;
    }
    return false;
}

uint8_t TChessboard::AddWatchedFigure(uint8_t square) {
    TSearchContext& ctx = *m_pContext;
    const bool atRoot = m_shPliesLeft == m_shPliesAtRoot;
    if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        for (uint8_t entry : m_aWatchedFigures)
            if (entry == square) return kNoSquare;
    }
    int pawnLike = -1; // evaluated once, when first needed
    auto isPawnLike = [&] {
        // By kind: a blocked-marked pawn (0xA2) is a pawn figure too.
        if (pawnLike < 0)
            pawnLike =
                (IsBlackPawnKind(m_aSquares[square]) || HasPieceMovedAsBlackPawnSinceRoot(square)) ? 1 : 0;
        return pawnLike == 1;
    };
    if (!(m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
        m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        if (!atRoot) {
            ctx.m_shWatchedListPlies = m_shPliesLeft;
            ctx.m_bWatchedListSetAtRoot = 0;
            if (isPawnLike()) ctx.m_bWatchedPawnAtRoot = 1;
        }
    }
    if (atRoot && !ctx.m_bWatchedPawnAtRoot && isPawnLike()) ctx.m_bWatchedPawnAtRoot = 1;
    if (!ctx.m_bWatchedPawnAtRoot && isPawnLike()) return kNoSquare;
    if (ctx.m_nWatchedFigureCount >= 8) return kNoSquare;

    const uint8_t i = ctx.m_nWatchedFigureCount++;
    ctx.m_aWatchedFigureSquares[i] = square;
    uint8_t traced = square;
    for (const TChessboard* p = this; p && p->m_shPliesLeft != m_shPliesAtRoot; p = p->m_pParent)
        if (p->m_move.m_nTo == traced) traced = p->m_move.m_nFrom;
    ctx.m_aWatchedFigureRootSquares[i] = traced;
    m_aWatchedFigures[i] = square;
    // The watched list enters the state word, and with it the register keys.
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    return i;
}

bool TChessboard::RelaxKeepKingOnTheEdgeForFindForcedMate() {
    TSearchContext& ctx = *m_pContext;
    if (!ctx.m_bEdgeRelaxForFFMAllowed || !(m_nSpecialHeuristics & SH_FINDFORCEDMATE)) return false;
    ctx.m_nSavedSpecialHeuristics = m_nSpecialHeuristics;
    m_nSpecialHeuristics = (m_nSpecialHeuristics & ~(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)) |
                           SH_KEEPKINGWITHINEXTEDGE;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    return true;
}

TChessboard::TRelaxationCount TChessboard::CountPossibleHeuristicRelaxations(bool bStopWhenEdgeRulesGone) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem* const problem = m_pProblem;
    // Saved as raw bytes so that even the padding comes back unchanged.
    alignas(TChessboard) unsigned char savedPosition[sizeof(TChessboard)];
    std::memcpy(savedPosition, static_cast<const void*>(this), sizeof(TChessboard));
    uint8_t savedSeaSnake = 0;
    uint64_t savedStepTimes[64];
    if (problem) {
        savedSeaSnake = problem->m_bSeaSnakeRelaxed;
        CopyRelaxationStepTimes(savedStepTimes, problem->m_aRelaxationStepTimes);
    }
    TSearchThreadPart savedThreadData = ctx.CopyConstructThreadData();

    RelaxKeepKingOnTheEdgeForFindForcedMate();
    TRelaxationCount result{0, 0};
    for (;;) {
        const uint8_t step = TryRelaxSpecialHeuristics(this);
        if (step == 0) break;
        ++result.m_nSteps;
        if (step & 0x80) ++result.m_nMarkedSteps;
        if (bStopWhenEdgeRulesGone && !(m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
            break;
    }

    std::memcpy(static_cast<void*>(this), savedPosition, sizeof(TChessboard));
    // The problem is shared by the solving threads: write back only what a
    // relaxation step changed, so that a count that changed nothing writes nothing.
    if (problem) {
        if (problem->m_bSeaSnakeRelaxed != savedSeaSnake) problem->m_bSeaSnakeRelaxed = savedSeaSnake;
        uint64_t stepTimes[64];
        CopyRelaxationStepTimes(stepTimes, problem->m_aRelaxationStepTimes);
        if (std::memcmp(stepTimes, savedStepTimes, sizeof(stepTimes)) != 0)
            CopyRelaxationStepTimes(problem->m_aRelaxationStepTimes, savedStepTimes);
    }
    ctx.AssignThreadData(savedThreadData);
    TSearchContext::DestroyThreadData(savedThreadData);
    return result;
}
