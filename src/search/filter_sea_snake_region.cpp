// The root filter's refresh of the sea-snake region: with the user's own
// sea-snake squares the pendulum and the white pieces' guard duties are
// looked at again in the root position, and the white king's region for the
// pendulum squares is stored once per position in the problem's cache.
#include <cstdint>
#include <vector>

#include "board/chessboard.h"
#include "board/king_region.h"
#include "heuristics/king_placement.h"
#include "heuristics/sea_snake_steps.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

void TChessboard::AnalyseSeaSnakeRegion(TSeaSnakeParameters& block, TSeaSnakeWork& work) {
    RunSeaSnakePendulumSearch(*this, block, work);
}

// The guard duties and idle pawns are collected also when the pendulum
// squares were given up: the block then names no pinned rook, so no piece
// can be the tempo bishop, but the duties against the loose pieces stand.
void TChessboard::BuildSeaSnakePieceMap(const TSeaSnakeParameters& block, TSeaSnakeWork& work,
                                        TSeaSnakePieceMap& map, TSquareList& squares) {
    TSeaSnakeParameters record = block;
    std::vector<TSeaSnakeRouteStep> route;
    CollectSeaSnakeTempoPieces(block, work.m_keyWhite, work.m_guards, work.m_pawns, work.m_loose, work.m_pieceMap,
                               route, record);
    map = work.m_pieceMap;
    squares = work.m_pawns;
}

void TChessboard::RefreshSeaSnakeRegion() {
    // A position outside a search or a problem has no block or cache to read.
    if (!m_pContext || !m_pProblem) return;
    TSearchContext& c = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const TSeaSnakeParameters& sp = c.m_seaSnakeParams;
    const uint8_t a = sp.m_nPendulumSquare2, b = sp.m_nPendulumSquare1;
    if (a == kNoSquare || b == kNoSquare) return;
    if (TChessProblem::FindKingRegion(problem.m_kingRegionCache, *this, a, b)) return;

    TSeaSnakePieceMap pieces;
    if (c.m_bSeaSnakeParamsGiven) {
        // The detection's own steps, from the given squares: the white king's
        // triangle move, the pendulum search and the checks of its squares,
        // then the white pieces' guard duties. The record they build stays
        // local; the guard map and the idle-pawn list are kept.
        TSeaSnakeParameters block;
        TSeaSnakeWork work;
        TSquareList idle{};
        AnalyseSeaSnakeRegion(block, work);
        BuildSeaSnakePieceMap(block, work, pieces, idle);
        // Both readers of the idle pawns see the same list, as after the
        // detection.
        c.m_aSeaSnakePawnSquares = idle;
        c.m_aSeaSnakeSquares = idle;
    }

    const TTrackedPieceRecord record = sp.AsTrackedPiece();
    int8_t region[64];
    for (int s = 0; s < 64; ++s) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        TSquareList scratch{};
        region[s] = !IsSquareAttackedByBlack(f, r) &&
                            IsKingRegionSquare(*this, f, r, record, &scratch, nullptr) != 0
                        ? 1
                        : 0;
    }
    const std::map<uint8_t, TSquareList> noSteps;
    TChessProblem::CacheKingRegionAfterMove(problem.m_kingRegionCache, *this, region, a, b, sp.m_nApproachSquare,
                                            noSteps);
    problem.m_seaSnakePieces = pieces;
}
