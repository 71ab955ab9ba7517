// Depth-first king routes over the squares the other side does not attack:
// two searches for the white king, one for the black king. Candidates are
// tried nearest to the target first; a memo keeps the squares already tried.
#include <algorithm>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/king_routes.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace {

// One mark for two cases: a cache or memo entry not yet filled, and the black search's answer for
// no route.
constexpr uint8_t kUnknown = 255;
// Reaching the target writes route[depth + 1], so depth 62 fills index 63, the last one.
constexpr int kMaxDepth = 62; // the route array holds 64 squares

// A stop aimed at every thread or at this one.
bool IsStopped(const TChessboard& b) {
    TChessProblem* problem = b.m_pProblem;
    // The unlocked read lets a running search go on at once. Only a stop seen here takes the lock,
    // under which state and target are read again so that the two belong together.
    if (!problem || problem->m_nRunState.load(std::memory_order_acquire) != RS_STOP) return false;
    problem->LockRunState();
    const uint8_t state = problem->m_nRunState.load();
    const int16_t target = problem->m_nStopTargetId.load();
    problem->UnlockRunState();
    return state >= RS_STOP && (target == -1 || (b.m_pContext && target == int16_t(b.m_pContext->m_nThreadId)));
}

bool IsOnRoute(const uint8_t* route, int count, uint8_t square) {
    for (int i = 0; i < count; ++i)
        if (route[i] == square) return true;
    return false;
}

// Attack cache entry of a square for the white king (king lifted).
bool IsAttackedForWhiteKing(TChessboard& b, uint8_t square, uint8_t* cache) {
    if (cache[square] == kUnknown) {
        // The king is lifted so that it does not shield squares behind it: with a black rook on a1
        // and the king on d1, e1 must count as attacked. Nothing else on the board changes along
        // the route, so one answer per square serves the whole search.
        const uint8_t king = b.WhiteKingSquare();
        b.m_aSquares[king] = 0;
        cache[square] = b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square))) ? 1 : 0;
        b.m_aSquares[king] = WK;
    }
    return cache[square] != 0;
}

// Both variants share one cache that does not tell which of them filled it: the first to ask about
// a square settles the answer for the other.
template <bool Scanning>
bool IsAttackedForBlackKing(TChessboard& b, uint8_t square, uint8_t* cache) {
    if (cache[square] == kUnknown) {
        const uint8_t king = b.BlackKingSquare();
        b.m_aSquares[king] = 0;
        const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
        const bool attacked = Scanning ? b.IsSquareAttackedByWhiteScanning(f, r) : b.IsSquareAttackedByWhite(f, r);
        b.m_aSquares[king] = BK;
        cache[square] = attacked ? 1 : 0;
    }
    return cache[square] != 0;
}

// Needs depth >= 1, with the start in route[0]: depth - 1 would otherwise wrap to 255. Squares
// with black pieces stay in as captures.
void CollectWhiteCandidates(TChessboard& b, uint8_t depth, const uint8_t* route, uint8_t from, uint8_t* cache,
                            TSquareList& out) {
    out.m_nCount = 0;
    const int ff = FileOf(from), fr = RankOf(from);
    for (int f = ff - 1; f <= ff + 1; ++f)
        for (int r = fr - 1; r <= fr + 1; ++r) {
            if ((f == ff && r == fr) || !IsOnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (IsWhitePiece(b.m_aSquares[n])) continue;
            if (IsAttackedForWhiteKing(b, n, cache) || IsOnRoute(route, depth, n)) continue;
            if (CanWhiteKingReachListedSquare(b, route, uint8_t(depth - 1), n)) continue;
            out.Insert(n);
        }
}

// depth counts the squares already in route, so the new step goes to route[depth]. A square that
// led nowhere gets 0 in memo and is not entered again. A stop and the depth limit return false
// just as a missing route does.
template <bool StopAtKnownRoute>
bool SearchWhiteKingRoute(TChessboard& b, uint8_t depth, uint8_t* route, uint8_t from, uint8_t target,
                          uint8_t* cache, uint8_t* memo) {
    if (IsStopped(b) || depth > kMaxDepth) return false;
    TSquareList candidates;
    CollectWhiteCandidates(b, depth, route, from, cache, candidates);
    SortSquaresByDistance(candidates, target);
    for (int i = 0; i < candidates.m_nCount; ++i) {
        const uint8_t h = candidates.m_aSquares[i];
        route[depth] = h;
        // Standing next to the target is enough: the target is added without a test for attack or
        // occupation.
        if (KingDistance(h, target) <= 1) {
            route[depth + 1] = target;
            return true;
        }
        // A 1 is stored only while a success unwinds, so it is met only in a memo kept from an
        // earlier call. The route then ends at h; the variant without this test searches on and
        // fills it up to the target.
        if (StopAtKnownRoute && memo[h] == 1) return true;
        if (memo[h] == 0) continue;
        if (SearchWhiteKingRoute<StopAtKnownRoute>(b, uint8_t(depth + 1), route, h, target, cache, memo)) {
            memo[h] = 1;
            return true;
        }
        memo[h] = 0;
    }
    return false;
}

} // namespace

// King distance times 16 outweighs the file and rank differences, whose sum is at most 14. For
// target e4, e3 has key 16 + 1 = 17 and comes before d3 with 16 + 2 = 18.
void SortSquaresByDistance(TSquareList& list, uint8_t target) {
    const int count = std::min<int>(list.m_nCount, 23);
    auto key = [target](uint8_t s) {
        return KingDistance(s, target) * 16 + std::abs(FileOf(s) - FileOf(target)) +
               std::abs(RankOf(s) - RankOf(target));
    };
    // Insertion sort: stable, and no heap buffer as std::stable_sort takes.
    for (int i = 1; i < int(count); ++i) {
        const uint8_t s = list.m_aSquares[i];
        int j = i;
        for (; j > 0 && key(s) < key(list.m_aSquares[j - 1]); --j) list.m_aSquares[j] = list.m_aSquares[j - 1];
        list.m_aSquares[j] = s;
    }
}

bool TChessboard::FindWhiteKingRoute(TChessboard& position, uint8_t depth, uint8_t* route, uint8_t from,
                                     uint8_t target, uint8_t* attackCache, uint8_t* memo) {
    return SearchWhiteKingRoute<false>(position, depth, route, from, target, attackCache, memo);
}

uint8_t TChessboard::HasWhiteKingRoute(TChessboard& position, uint8_t depth, uint8_t* route, uint8_t from,
                                       uint8_t target, uint8_t* attackCache, uint8_t* memo) {
    return SearchWhiteKingRoute<true>(position, depth, route, from, target, attackCache, memo) ? 1 : 0;
}

// Returns the number of steps up to a square on or next to the target, or 255. memo holds that
// count from a given square, with 0 for a dead end; each level adds 1 to the count from below.
uint8_t TChessboard::FindBlackKingRouteStep(uint8_t depth, uint8_t* route, uint8_t from, uint8_t target,
                                            uint8_t* attackCache, uint8_t* memo) {
    if (IsStopped(*this) || depth > kMaxDepth) return kUnknown;
    TSquareList candidates;
    candidates.m_nCount = 0;
    const int ff = FileOf(from), fr = RankOf(from);
    for (int f = ff - 1; f <= ff + 1; ++f)
        for (int r = fr - 1; r <= fr + 1; ++r) {
            if ((f == ff && r == fr) || !IsOnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (IsBlackPiece(m_aSquares[n])) continue;
            if (IsAttackedForBlackKing<true>(*this, n, attackCache) || IsOnRoute(route, depth, n)) continue;
            // A route that comes back next to an earlier square had a shortcut.
            bool dropped = false;
            // The square just left, route[depth - 1], is not compared because it always touches n.
            for (int j = 0; j + 2 <= depth && !dropped; ++j) {
                const uint8_t c = route[j];
                const int distance = KingDistance(n, c);
                if (distance <= 1) {
                    dropped = true;
                } else if (j < depth - 2 && distance == 2) {
                    // A free, unattacked square touching both would do in two steps what took
                    // three or more. For the square two steps back, distance 2 is normal progress,
                    // hence j < depth - 2.
                    TSquareList common;
                    ListCommonNeighbourSquares(n, c, common);
                    for (int k = 0; k < common.m_nCount && !dropped; ++k) {
                        const uint8_t q = common.m_aSquares[k];
                        if (!IsBlackPiece(m_aSquares[q]) && !IsAttackedForBlackKing<false>(*this, q, attackCache))
                            dropped = true;
                    }
                }
            }
            if (!dropped) candidates.Insert(n);
        }
    SortSquaresByDistance(candidates, target);
    for (int i = 0; i < candidates.m_nCount; ++i) {
        const uint8_t m = candidates.m_aSquares[i];
        route[depth] = m;
        if (KingDistance(m, target) <= 1) {
            route[depth + 1] = target;
            return 1;
        }
        const uint8_t known = memo[m];
        if (known == 0) continue;
        // A count kept from an earlier call answers without writing the route beyond m.
        if (known != kUnknown) return uint8_t(known + 1);
        const uint8_t steps = FindBlackKingRouteStep(uint8_t(depth + 1), route, m, target, attackCache, memo);
        if (steps != kUnknown) {
            memo[m] = steps;
            return uint8_t(steps + 1);
        }
        memo[m] = 0;
    }
    return kUnknown;
}

uint8_t TChessboard::FindBlackKingRoute(uint8_t from, uint8_t target, uint8_t* pRoute) {
    uint8_t route[64];
    uint8_t cache[64], memo[64];
    std::memset(cache, kUnknown, sizeof(cache));
    std::memset(memo, kUnknown, sizeof(memo));
    route[0] = from;
    const uint8_t steps = FindBlackKingRouteStep(1, route, from, target, cache, memo);
    if (steps == kUnknown) return kUnknown;
    // The copy holds the start and the counted steps: from a8 to d8 over b8 and c8 the count is 2,
    // and a8, b8, c8 are copied.
    if (pRoute) std::memcpy(pRoute, route, std::min<int>(steps + 1, 64));
    return steps;
}
