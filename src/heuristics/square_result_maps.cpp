// Square result maps of the white king: every square graded by the king's
// square test, with the squares whose test needed a king move allowed once
// that move leads on to the target.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/king_region.h"
#include "heuristics/king_placement.h"
#include "problem/chess_problem.h"

namespace {

bool IsBoardSquare(int square) {
    return square >= 0 && square < 64;
}

// A pending square is allowed when some square of its list reaches the
// target over the squares allowed so far (every square without a target).
bool ReachesTarget(const TChessboard& b, const TSquareList& list, uint8_t target,
                   const TKingRegionTable& table) {
    if (target == kNoSquare) return list.m_nCount > 0;
    uint8_t route[64];
    const auto* allowed = reinterpret_cast<const uint8_t*>(table.m_aSquareTable);
    for (int i = 0; i < list.m_nCount; ++i) {
        const uint8_t q = list.m_aSquares[i];
        if (!IsBoardSquare(q)) continue;
        if (b.FindKingRoute(int8_t(FileOf(q)), int8_t(RankOf(q)), int8_t(FileOf(target)),
                            int8_t(RankOf(target)), allowed, route, 0, nullptr, 255) < 128)
            return true;
    }
    return false;
}

// One body for both builds: the second one (WithSeaSnake) also allows the
// squares of the followed sea-snake pieces, stores its table as it stands and
// never starts a further build.
template <int K, bool WithSeaSnake>
TKingRegionTable BuildMap(TChessboard& b, TTrackedPieceRecord& record, TKingMoveListMap& moves) {
    static_assert(K >= 1 && K <= 3);
    TKingRegionTable table;
    std::memset(&table, 0, sizeof(table));
    std::memset(table.m_aSquareTable, 0xFF, sizeof(table.m_aSquareTable));
    const int target = record.m_nKingTarget, first = record.m_nFirstSquare,
              second = record.m_nSecondSquare;
    // In this order: a target on a tracked square ends refused.
    if (IsBoardSquare(target)) table.m_aSquareTable[target] = 1;
    if (IsBoardSquare(first)) table.m_aSquareTable[first] = 0;
    if (IsBoardSquare(second)) table.m_aSquareTable[second] = 0;

    TSquareList seaSnakeSquares{};
    if constexpr (WithSeaSnake)
        if (b.m_pProblem && !b.m_pProblem->m_seaSnakePieces.empty()) b.CollectSeaSnakePieceSquares(seaSnakeSquares);

    TKingMoveListMap pending;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const int s = i + 8 * j;
            if (seaSnakeSquares.Contains(uint8_t(s))) {
                table.m_aSquareTable[s] = 1;
                continue;
            }
            if (s == target || s == first || s == second) continue;
            TSquareList list{};
            uint8_t out = 0;
            const uint8_t v = TestWhiteKingSquare<K>(b, int8_t(i), int8_t(j), record, &list, &out);
            table.m_aSquareTable[s] = int8_t(v);
            if (v == 1 && list.m_nCount != 0) {
                pending[uint8_t(s)] = list;
                table.m_aSquareTable[s] = 0;
            } else if (v != 1 && out != 0) {
                table.m_aSquareTable[s] = -1;
            }
        }

    // Each new allowed square may open routes for the others: walk again from
    // the smallest square after every promotion.
    for (bool promoted = true; promoted;) {
        promoted = false;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (!ReachesTarget(b, it->second, uint8_t(target), table)) continue;
            table.m_aSquareTable[it->first] = 1;
            moves[it->first] = it->second;
            pending.erase(it);
            promoted = true;
            break;
        }
    }

    // Stored for the position, then the first step of the king's route is
    // looked up on the stored region, deepened step by step.
    TChessProblem* const problem = b.m_pProblem;
    if (!problem) {
        record.m_nRouteStep = kNoSquare;
        return table;
    }
    if constexpr (WithSeaSnake) {
        TLockedSquareListMap stored;
        stored.m_stepLists = moves;
        TChessProblem::StoreKingRegion(problem->m_kingRegionCache, b, table.m_aSquareTable, uint8_t(first),
                                       uint8_t(second), uint8_t(target), stored);
    } else {
        TChessProblem::CacheKingRegionAfterMove(problem->m_kingRegionCache, b, table.m_aSquareTable,
                                                uint8_t(first), uint8_t(second), uint8_t(target), moves);
    }
    const TKingRegion* entry = TChessProblem::FindKingRegion(problem->m_kingRegionCache, b, uint8_t(first),
                                                             uint8_t(second));
    if (!entry) {
        record.m_nRouteStep = kNoSquare;
        return table;
    }
    const int limit = std::min(b.m_shPliesLeft / 2 + 1, 32);
    for (int d = 1; d < limit; ++d) {
        const auto t0 = std::chrono::steady_clock::now();
        const TSquareList64 scratch{};
        const uint8_t step = b.FindRouteStepOnDistanceMap(uint16_t(d), uint8_t(target), entry, &scratch,
                                                          uint8_t(target), nullptr);
        record.m_nRouteStep = step;
        if (step != kNoSquare) break;
        if (d >= 16 && std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(500)) break;
    }
    // No route step: try again with the followed sea-snake pieces' squares allowed.
    if constexpr (!WithSeaSnake)
        if (record.m_nRouteStep == kNoSquare && !problem->m_seaSnakePieces.empty())
            return BuildMap<K, true>(b, record, moves);
    return table;
}

} // namespace

template <int K>
TKingRegionTable BuildSquareResultMap(TChessboard& b, TTrackedPieceRecord& record,
                                      TKingMoveListMap& moves) {
    return BuildMap<K, false>(b, record, moves);
}

template <int K>
TKingRegionTable BuildSquareResultMapWithSeaSnake(TChessboard& b, TTrackedPieceRecord& record,
                                                  TKingMoveListMap& moves) {
    return BuildMap<K, true>(b, record, moves);
}

template TKingRegionTable BuildSquareResultMap<1>(TChessboard&, TTrackedPieceRecord&,
                                                  TKingMoveListMap&);
template TKingRegionTable BuildSquareResultMap<2>(TChessboard&, TTrackedPieceRecord&,
                                                  TKingMoveListMap&);
template TKingRegionTable BuildSquareResultMap<3>(TChessboard&, TTrackedPieceRecord&,
                                                  TKingMoveListMap&);
template TKingRegionTable BuildSquareResultMapWithSeaSnake<1>(TChessboard&, TTrackedPieceRecord&,
                                                              TKingMoveListMap&);
template TKingRegionTable BuildSquareResultMapWithSeaSnake<2>(TChessboard&, TTrackedPieceRecord&,
                                                              TKingMoveListMap&);
template TKingRegionTable BuildSquareResultMapWithSeaSnake<3>(TChessboard&, TTrackedPieceRecord&,
                                                              TKingMoveListMap&);
