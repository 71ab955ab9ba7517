// Shortest king route over a map of allowed squares: a depth-first search
// that tries the steps towards the target first and keeps the best route
// found, bounded by the plies left.
#include <chrono>
#include <cstring>
#include <thread>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/king_placement.h"
#include "heuristics/king_routes.h"
#include "heuristics/tracked_piece.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// Passed as a bound, the same value means that there is no limit yet.
constexpr uint8_t kNoRoute = 255;
// This is the grade -1 of TKingRegionTable read as an unsigned byte.
constexpr uint8_t kPawnRule = 255; // allowed once the black pawns above are taken

// Never 0: the callers build the directions d, 0, -d from it, and a 0 would leave just one of the
// three.
int StepSign(int d) {
    return d >= 0 ? 1 : -1;
}

bool IsOnRoute(const uint8_t* route, int length, uint8_t square) {
    for (int i = 0; i < length; ++i)
        if (route[i] == square) return true;
    return false;
}

// A long route that passes next to an earlier square of itself has a shortcut.
bool HasShortcut(const uint8_t* route, int length, const TLockedSquareListMap* pSteps) {
    // A square two or more places later that touches route[i] could have been entered straight
    // from it. Squares with a step list are passed over, since the list may forbid that direct
    // step.
    for (int i = 0; i + 2 < length; ++i) {
        TSquareList unused;
        if (LookUpKingSteps(pSteps, route[i], unused)) continue;
        for (int j = i + 2; j < length; ++j)
            if (KingDistance(route[i], route[j]) <= 1) return true;
    }
    return false;
}

// Waits while the problem is paused; true when a stop aimed at this thread
// (or at every thread) ends the search, or a hand-over unwinds the nodes
// below the one it is meant for.
bool ShouldStop(const TChessboard& b) {
    TChessProblem* problem = b.m_pProblem;
    if (!problem || !b.m_pContext) return false;
    for (;;) {
        const uint8_t state = problem->m_nRunState.load(std::memory_order_acquire);
        if (state == RS_RUN) return false;
        const int16_t target = problem->m_nStopTargetId.load(std::memory_order_relaxed);
        // A pause or hand-over aimed at another thread does not hold this one.
        if (target != -1 && target != int16_t(b.m_pContext->m_nThreadId)) return false;
        if (state == RS_STOP) {
            // State and target are read again under the lock; if the stop no longer holds, the
            // loop starts over with the new state.
            problem->LockRunState();
            const uint8_t confirmed = problem->m_nRunState.load();
            const int16_t aimed = problem->m_nStopTargetId.load();
            problem->UnlockRunState();
            if (confirmed >= RS_STOP && (aimed == -1 || aimed == int16_t(b.m_pContext->m_nThreadId))) return true;
        } else if (state == RS_HAND_OVER) {
            // With hand-over number 5, boards with 4 plies left stop and the board with 5 goes on.
            return b.m_shPliesLeft < problem->m_shHandOverMoveNumber;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

} // namespace

// False means the square is unrestricted, also for a null map; a stored empty list returns true
// and so forbids every step. The list is copied under the shared lock, so the caller reads its own
// copy.
bool LookUpKingSteps(const TLockedSquareListMap* pSteps, uint8_t square, TSquareList& out) {
    if (!pSteps) return false;
    TSharedLockGuard guard;
    pSteps->m_stepListsLock.LockShared(guard);
    const auto it = pSteps->m_stepLists.find(square);
    if (it == pSteps->m_stepLists.end()) return false;
    out = it->second;
    return true;
}

// Returns the number of squares in the route, start and target included. When nothing beats
// `bound`, bound itself may come back, so callers must compare: route holds a usable result only
// if the return value is below the bound passed in.
uint8_t TChessboard::FindKingRoute(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                   const uint8_t* allowed, uint8_t* route, uint8_t depth,
                                   const TLockedSquareListMap* pSteps, uint8_t bound) const {
    // The route buffer holds 64 squares: a deeper call would write past it.
    if (depth >= 64) return kNoRoute;
    const uint8_t current = SquareOf(fromFile, fromRank), target = SquareOf(toFile, toRank);
    route[depth] = current;
    const int length = depth + 1;
    if (current == target) return uint8_t(length);
    const bool deepening = m_pContext && m_pContext->m_nDeepeningNesting != 0;
    // A king step and its reply cost two plies. With 6 plies left, a square short of the target
    // may be at most the 4th of the route; the target, tested above, may still be the 5th.
    // Deepening lifts the limit.
    if (!deepening && length > m_shPliesLeft / 2 + 1) return kNoRoute;
    if (length >= 12 && HasShortcut(route, length, pSteps)) return kNoRoute;
    TSquareList steps;
    const bool restricted = LookUpKingSteps(pSteps, current, steps);
    if (ShouldStop(*this)) return kNoRoute;

    const int df = StepSign(toFile - fromFile), dr = StepSign(toRank - fromRank);
    const bool fileOuter = fromFile != toFile;
    // Steps towards the target come first, since a short route found early tightens the bound. The
    // file is the outer loop unless the files are equal: from a1 to c4, b2 is tried first; from e4
    // to e7 the order starts f5, e5, d5, as a zero difference counts as +1.
    const int outer[3] = {fileOuter ? df : dr, 0, fileOuter ? -df : -dr};
    const int inner[3] = {fileOuter ? dr : df, 0, fileOuter ? -dr : -df};
    uint8_t best[64];
    bool found = false;
    for (int a : outer) {
        for (int c : inner) {
            if (a == 0 && c == 0) continue;
            const int nf = fileOuter ? fromFile + a : fromFile + c;
            const int nr = fileOuter ? fromRank + c : fromRank + a;
            if (!IsOnBoard(nf, nr)) continue;
            const uint8_t next = SquareOf(nf, nr);
            // The distance is the least number of steps still needed after next. With bound 5 and
            // length 2, a square 4 away is dropped here; one 3 away passes, but needs 6 squares
            // and fails the n < bound test below.
            if (bound != kNoRoute && KingDistance(next, target) + length > bound) continue;
            if (restricted && !steps.Contains(next)) continue;
            const uint8_t value = allowed[next];
            if (value == 0) continue;
            if (value == kPawnRule) {
                // For d4 the pawns in question stand on c5 and e5. Each must already lie on the
                // route, which counts as taken, because the board itself is not changed along the
                // route.
                bool blocked = false;
                for (int side : {-1, 1}) {
                    const int pf = nf + side, pr = nr + 1;
                    if (IsOnBoard(pf, pr) && IsBlackPawnKind(m_aSquares[SquareOf(pf, pr)]) &&
                        !IsOnRoute(route, length, SquareOf(pf, pr)))
                        blocked = true;
                }
                if (blocked) continue;
            }
            if (IsOnRoute(route, length, next)) continue;
            // Deeper calls overwrite route from index `length` on, so a better route is saved in
            // best before the next try.
            const uint8_t n = FindKingRoute(int8_t(nf), int8_t(nr), toFile, toRank, allowed, route,
                                            uint8_t(length), pSteps, bound);
            if (n >= 128) continue;
            if (bound == kNoRoute || n < bound) {
                for (int i = 0; i < n; ++i) best[i] = route[i];
                bound = n;
                found = true;
            }
        }
    }
    if (!found) return bound;
    // Later tries may have overwritten the shared buffer, so the best route is put back for the
    // caller.
    for (int i = 0; i < bound; ++i) route[i] = best[i];
    return bound;
}

namespace {

// A square the route may enter from `length` route squares: allowed, not on
// the route, and for a pawn-rule square every black pawn above it taken.
bool MayEnter(const TChessboard& b, const uint8_t* allowed, const uint8_t* route, int length, int nf, int nr) {
    const uint8_t next = SquareOf(nf, nr);
    const uint8_t value = allowed[next];
    if (value == 0) return false;
    if (value == kPawnRule)
        for (int side : {-1, 1}) {
            const int pf = nf + side, pr = nr + 1;
            if (IsOnBoard(pf, pr) && IsBlackPawnKind(b.m_aSquares[SquareOf(pf, pr)]) &&
                !IsOnRoute(route, length, SquareOf(pf, pr)))
                return false;
        }
    return !IsOnRoute(route, length, next);
}

} // namespace

// Takes the first step itself, leaves the rest to FindKingRoute from depth 1, then looks for a
// better first step. The depth and bound arguments are ignored: the route starts at index 0 and
// the search begins without a limit.
uint8_t TChessboard::FindWhiteKingRoute(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                        const uint8_t* allowed, uint8_t* route, uint8_t,
                                        const TLockedSquareListMap* pSteps, uint8_t) {
    const uint8_t start = SquareOf(fromFile, fromRank), target = SquareOf(toFile, toRank);
    route[0] = start;
    if (start == target) return 1;
    TSquareList steps;
    const bool restricted = LookUpKingSteps(pSteps, start, steps);
    if (ShouldStop(*this)) return kNoRoute;

    const int df = StepSign(toFile - fromFile), dr = StepSign(toRank - fromRank);
    const bool fileOuter = fromFile != toFile;
    const int outer[3] = {fileOuter ? df : dr, 0, fileOuter ? -df : -dr};
    const int inner[3] = {fileOuter ? dr : df, 0, fileOuter ? -dr : -df};
    uint8_t best[64];
    uint8_t length = kNoRoute;
    for (int a : outer)
        for (int c : inner) {
            if (a == 0 && c == 0) continue;
            const int nf = fileOuter ? fromFile + a : fromFile + c;
            const int nr = fileOuter ? fromRank + c : fromRank + a;
            if (!IsOnBoard(nf, nr)) continue;
            const uint8_t next = SquareOf(nf, nr);
            if (length != kNoRoute && KingDistance(next, target) + 1 > length) continue;
            if (restricted && !steps.Contains(next)) continue;
            if (!MayEnter(*this, allowed, route, 1, nf, nr)) continue;
            const uint8_t n = FindKingRoute(int8_t(nf), int8_t(nr), toFile, toRank, allowed, route, 1, pSteps, length);
            if (n >= 128 || (length != kNoRoute && n >= length)) continue;
            std::memcpy(best, route, n);
            length = n;
        }
    if (length == kNoRoute) return kNoRoute;
    std::memcpy(route, best, length);
    if (length <= 2) return length;

    // A first step that leaves Black without a move is preferred.
    const uint8_t startCode = m_aSquares[start];
    // The refinement needs the king on the start square, either there already or placed on it when
    // empty. With another piece there the route stays as found.
    if (startCode != 0 && startCode != WK) return length;
    const uint8_t kingHome = WhiteKingSquare();
    const bool moved = startCode == 0;
    // The king is moved on this very board, so no return may come before it is put back below.
    if (moved) {
        m_aSquares[kingHome] = 0;
        PutPiece(start, WK);
    }
    uint8_t alternatives[8];
    int count = 0;
    for (int f = fromFile - 1; f <= fromFile + 1; ++f)
        for (int r = fromRank - 1; r <= fromRank + 1; ++r) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t q = SquareOf(f, r);
            // A replacement must touch route[2], so that the route stays connected at the same
            // length; distance 0 would be route[2] itself. Pawn-rule squares (255) are refused.
            // The start has at most 8 neighbours, which fits the array.
            if (q == start || allowed[q] < 1 || allowed[q] > 127 || KingDistance(q, route[2]) != 1) continue;
            alternatives[count++] = q;
        }
    // The refinement plays the king step on the stack, after a black pass
    // when Black is to move: a ply for each. Black in check cannot pass, and
    // a white step played with Black still to move would be a second white
    // move in a row (a position that cannot arise, whose "Black has no move"
    // would choose a wrong first step): the found route stands then.
    if (count >= 2 && m_pContext && m_shPliesLeft >= (IsWhiteToMove() ? 1 : 2)) {
        for (int i = 0; i < count; ++i) {
            const TChessboard* from = this;
            if (!IsWhiteToMove()) {
                // A check on Black rules out the pass for every alternative, so the loop ends
                // instead of trying the next.
                if (m_nBlackChecker != kNoSquare) break;
                TChessboard& passed = m_pContext->m_aBoardStack[m_shPliesLeft];
                passed = *this;
                passed.m_pParent = this;
                if (!passed.MakeBlackNullMoveIfNotInCheck()) break;
                from = &passed;
            }
            if (from->m_shPliesLeft == 0) break;
            TChessboard& child = m_pContext->m_aBoardStack[from->m_shPliesLeft];
            child = *from;
            child.m_pParent = from;
            TChessMove step{start, alternatives[i], 0, 0};
            // The first alternative in file, then rank order wins; if none qualifies, the found
            // step stays.
            if (child.MakeWhiteMove(step) && !child.CanBlackMove()) {
                route[1] = alternatives[i];
                break;
            }
        }
    }
    if (moved) {
        m_aSquares[start] = 0;
        PutPiece(kingHome, WK);
    }
    return length;
}

// out is not cleared: pawns already in it are kept, are not added twice, and make the result true.
bool TChessboard::ListAdvancingBlackPawnsNearRoute(uint8_t length, const uint8_t* route, const uint8_t* allowed,
                                                   TSquareList& out) const {
    for (int i = 0; i < length && i < 64; ++i) {
        const int rf = FileOf(route[i]), rr = RankOf(route[i]);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = rf + df, r = rr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t q = SquareOf(f, r);
                // Any black pawn, marked (0xA2) or not: the file below decides.
                if (!IsBlackPawnKind(m_aSquares[q]) || allowed[q] == 0 || out.Contains(q)) continue;
                // Black pawns stacked below are skipped, so the square under the lowest one
                // decides for the whole stack: with black pawns on d5 and d4 and d3 empty, both
                // qualify.
                int below = r - 1;
                while (below >= 0 && IsBlackPawnKind(m_aSquares[SquareOf(f, below)])) --below;
                if (below < 0) continue;
                const uint8_t code = m_aSquares[SquareOf(f, below)];
                // The out list holds 23 squares: no write past it.
                if ((code == 0 || code == WK) && out.m_nCount < 23) out.Insert(q);
            }
    }
    return out.m_nCount != 0;
}

void InitSquareListTable(std::vector<TSquareList>& table) {
    table.assign(64, TSquareList{});
    for (TSquareList& list : table) list.m_nCount = 0;
}

// The last fallback target has no rule to build from: no target, so the
// record is left without a route.
uint8_t TChessboard::FindRouteTargetSquareFallback(const TSeaSnakeKingRouteRecord&) { return 255; }

// Settles the second square and the king target, builds the square map, then searches the route.
// `squares` is updated on the way, and a first square of -1 tells that no route could be prepared.
// Early returns leave the route length 0 and the table filled with 254.
TSeaSnakeKingRouteRecord& TChessboard::BuildSeaSnakeKingRouteRecord(TSeaSnakeKingRouteRecord& out,
                                                                     TTrackedPieceRecord& squares,
                                                                     const TSquareList& list, uint8_t,
                                                                     const TSquareList& copy,
                                                                     const TSquareList& further,
                                                                     const TLockedSquareListMap* pSteps) {
    auto copyList = [&] {
        out.m_nListCount = copy.m_nCount > 23 ? 23 : copy.m_nCount;
        std::memcpy(out.m_aListed, copy.m_aSquares, out.m_nListCount);
    };
    std::memset(out.m_aSquareTable, 254, sizeof(out.m_aSquareTable));
    out.m_nRouteLength = 0;
    out.m_nListCount = 0;
    copyList();
    uint8_t a = uint8_t(squares.m_nFirstSquare), b = squares.m_nSecondSquare;
    // No first square: no route to record (its 255 would index the square
    // maps past the board).
    if (a >= 64) return out;
    if (b == kNoSquare) b = FindSafeRookLineSquare(a, list, further);
    squares.m_nSecondSquare = b;
    uint8_t c = FindRouteTargetSquare(a, b, squares);
    if (c == kNoSquare) c = FindBlackKingGuardSquare();
    if (c == kNoSquare) c = FindRouteTargetSquareFallback(out);
    squares.m_nKingTarget = c;
    if (c >= 64) {
        squares.m_nFirstSquare = -1;
        return out;
    }
    const uint8_t entryA = a;
    if (KingDistance(c, a) <= 1) std::swap(a, b);
    // Here b is the square that may touch the target c, and it must not be attacked by black
    // pieces other than one on c or on the original first square. Take a = a1, b = h8, c = g8 and
    // a black bishop on d4 attacking h8: the squares are swapped, a1 is 7 from g8, and the loop
    // ends with h8 first. If both squares fail, the record is given up.
    for (int pass = 0; pass < 2 && b < 64; ++pass) {
        if (KingDistance(b, c) != 1) break;
        uint8_t attackers[32];
        const uint8_t n = ListBlackAttackersWithXRays(int8_t(FileOf(b)), int8_t(RankOf(b)), attackers);
        int left = 0;
        uint8_t only = kNoSquare;
        for (int i = 0; i < n; ++i)
            if ((attackers[i] & 63) != c) {
                ++left;
                only = attackers[i] & 63;
            }
        if (left == 0 || (left == 1 && only == entryA)) break;
        if (pass == 1) {
            squares.m_nFirstSquare = -1;
            squares.m_nSecondSquare = b;
            return out;
        }
        std::swap(a, b);
    }
    squares.m_nFirstSquare = int8_t(a);
    squares.m_nSecondSquare = b;
    TKingMoveListMap moves;
    // Both squares must be stored before this call, which takes them from the record and writes
    // the route step read below.
    const TKingRegionTable map = BuildSquareResultMap<1>(*this, squares, moves);
    std::memcpy(out.m_aSquareTable, map.m_aSquareTable, 64);
    std::memcpy(out.m_aRoute, map.m_aRoute, 64);
    out.m_nRouteLength = uint8_t(map.m_shRouteLength);
    copyList();
    const uint8_t d = squares.m_nRouteStep;
    if (d < 64) {
        // The route starts at the route step, not at the king's present square. A stored length of
        // 255 means that the search found no route, while 0 means that it was not run.
        out.m_nRouteLength = FindKingRoute(int8_t(FileOf(d)), int8_t(RankOf(d)), int8_t(FileOf(c)),
                                           int8_t(RankOf(c)), out.m_aSquareTable, out.m_aRoute, 0, pSteps, 255);
    }
    return out;
}
