// The white king's walk of the sea snake: its next step with the right
// tempo, routes that end on a colour-changing step, the present squares of
// the sea-snake pieces, and the square finders of the capture analysis.
#include <algorithm>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/king_region.h"
#include "heuristics/king_routes.h"
#include "heuristics/tracked_piece.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// With a1 as file 0 and rank 0, an even sum is a dark square. A king's diagonal step keeps the
// colour and a straight step changes it, which is what the tempo search below relies on.
bool IsLightSquare(uint8_t square) {
    return ((FileOf(square) + RankOf(square)) & 1) != 0;
}

bool IsAimedAtThread(const TChessProblem& problem, const TSearchContext& context) {
    // A target of -1 addresses all threads, any other value just the thread with that number.
    const int16_t target = problem.m_nStopTargetId.load(std::memory_order_acquire);
    return target == -1 || target == int16_t(context.m_nThreadId);
}

// A stop of the problem aimed at this thread. The route recursion asks it at
// every step, so it reads the two atomics without the run-state lock.
bool IsStopAimedAtThread(const TChessboard& b) {
    const TChessProblem* problem = b.m_pProblem;
    if (!problem || !b.m_pContext) return false;
    return problem->m_nRunState.load(std::memory_order_acquire) == RS_STOP && IsAimedAtThread(*problem, *b.m_pContext);
}

// A stop or hand-over aimed at this thread, read under the run-state lock.
bool IsStopOrHandOverAimedAtThread(const TChessboard& b) {
    TChessProblem* problem = b.m_pProblem;
    if (!problem || !b.m_pContext) return false;
    problem->LockRunState();
    const uint8_t state = problem->m_nRunState.load();
    const bool stop = (state == RS_STOP || state == RS_HAND_OVER) && IsAimedAtThread(*problem, *b.m_pContext);
    problem->UnlockRunState();
    return stop;
}

// The route's second square; the start itself for a route of one square.
uint8_t SecondSquare(const uint8_t* route, int length) {
    if (length >= 2) return route[1];
    return length == 1 ? route[0] : kNoSquare;
}

// Takes the white king off the board (its attacks too) and puts it back.
class TLiftedWhiteKing {
public:
    explicit TLiftedWhiteKing(TChessboard& b)
        : m_b(b), m_nSquare(b.WhiteKingSquare()), m_nFile(b.m_nWhiteKingFile), m_nRank(b.m_nWhiteKingRank) {
        b.m_aSquares[m_nSquare] = 0;
        // Coordinate 100 is off the board, so tests that go by the king's file and rank do not
        // find him. WhiteKingSquare() is no use in the meantime, which is why Square() keeps the
        // old value.
        b.m_nWhiteKingFile = 100;
        b.m_nWhiteKingRank = 100;
    }
    // The king goes back to his old square whatever was written there in between, so trial pieces
    // must be cleared from it before the scope ends.
    ~TLiftedWhiteKing() {
        m_b.m_aSquares[m_nSquare] = WK;
        m_b.m_nWhiteKingFile = m_nFile;
        m_b.m_nWhiteKingRank = m_nRank;
    }
    // A copy would put the king back a second time when it is destroyed, so copying is disabled.
    TLiftedWhiteKing(const TLiftedWhiteKing&) = delete;
    TLiftedWhiteKing& operator=(const TLiftedWhiteKing&) = delete;
    uint8_t Square() const { return m_nSquare; }

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    int8_t m_nFile, m_nRank;
};

} // namespace

// This searches depth first for a king route of exactly the given number of steps whose last step
// changes square colour beside a third usable square. It returns the last square and writes the
// first step through pOut. On failure it returns kNoSquare and leaves pOut alone, so a caller must
// set that beforehand. A stop also ends it as a failure.
uint8_t TChessboard::FindRouteStepOnDistanceMap(uint16_t steps, uint8_t square, const TKingRegion* pEntry,
                                                const TSquareList64* pVisited, uint8_t excluded, uint8_t* pOut) {
    if (!pEntry || square >= 64 || steps == 0) return kNoSquare;
    if (IsStopAimedAtThread(*this)) return kNoSquare;
    TSquareList stepList;
    const bool restricted = LookUpKingSteps(pEntry, square, stepList);
    const int8_t* table = pEntry->m_aSquareTable;
    const int8_t* lengths = pEntry->m_aRouteLength;
    const int sf = FileOf(square), sr = RankOf(square);

    if (steps == 1) {
        uint8_t best = kNoSquare;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = sf + df, r = sr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t n = SquareOf(f, r);
                if (table[n] <= 0 || n == excluded) continue;
                const uint8_t h = FindTriangleSquare(table, square, n);
                // The final step is taken where the king, the neighbour and a third square form a
                // triangle, since a triangle lets him lose a move. From d4, the neighbour e5 has
                // the same colour, so the third square is chosen instead. If neighbour and third
                // square both change colour, the one with the shorter remaining route is
                // preferred.
                if (h == kNoSquare) continue;
                uint8_t c = n;
                if (IsLightSquare(n) == IsLightSquare(square)) c = h;
                else if (IsLightSquare(h) != IsLightSquare(square) && lengths[h] < lengths[n] && h != excluded)
                    c = h;
                // X is never the final step, even as the third square of a block.
                if (c == excluded || lengths[c] == -1) continue;
                // The smallest route length wins, and on equal lengths the first square found is
                // kept.
                if (best == kNoSquare || lengths[c] < lengths[best]) best = c;
            }
        if (best != kNoSquare && pOut) *pOut = best;
        return best;
    }

    // Each level of the recursion works on its own copy of the visited squares, so a branch that
    // fails does not block its siblings. The start square is entered as well, so the route cannot
    // pass through it again.
    TSquareList64 visited;
    visited.m_nCount = 0;
    if (pVisited) visited = *pVisited;
    if (!visited.Contains(square)) {
        if (visited.m_nCount >= 64) return kNoSquare;
        visited.Insert(square);
    }
    const bool pawnHere = IsBlackPawnKind(m_aSquares[square]);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = sf + df, r = sr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (restricted && !stepList.Contains(n)) continue;
            if (visited.Contains(n)) continue;
            // Taking the pawn on S removes its guard of the squares below it.
            const bool qualifies = table[n] > 0 || (pawnHere && dr == -1 && df != 0 && table[n] == -1);
            if (!qualifies) continue;
            // Deeper levels get no output pointer, because only the first step from the original
            // square is of interest.
            const uint8_t t =
                FindRouteStepOnDistanceMap(uint16_t(steps - 1), n, pEntry, &visited, excluded, nullptr);
            if (t != kNoSquare) {
                if (pOut) *pOut = n;
                return t;
            }
        }
    return kNoSquare;
}

// The result is true when the king should lose a move and false when he can go straight on. The
// step itself goes through pStep, but several early returns leave it unwritten: no context, no
// target, no route, or a stop. The caller's starting value then stands.
bool TChessboard::ChooseSeaSnakeKingStep(const TKingRegion* pEntry, int squareP, bool* pPawnFlag, uint8_t* pStep) {
    if (!m_pContext) return false;
    TSearchContext& c = *m_pContext;
    const uint8_t king = WhiteKingSquare();
    const uint8_t target = c.m_trackedPiece.m_nKingTarget;
    const uint8_t squareB = c.m_trackedPiece.m_nSecondSquare;
    const int p = m_shPliesLeft & 0xFF;
    if (pPawnFlag) *pPawnFlag = false;

    // q is the extra tempo from the second square: 1 if a black piece stands there. Once a
    // pendulum check has been seen and the piece's square is known, it is instead 1 when that
    // piece is an even number of king steps away.
    int q = squareB < 64 && IsBlackPiece(m_aSquares[squareB]) ? 1 : 0;
    if (c.m_bPendulumCheckSeen && squareP >= 0 && squareP < 64 && squareB < 64)
        q = KingDistance(squareB, uint8_t(squareP)) % 2 == 0 ? 1 : 0;
    if (q == 1 && king == target) {
        if (pStep) *pStep = squareB;
        return false;
    }
    // Without a target there is no walk to time.
    if (target >= 64) return false;
    // An odd sum means the king would arrive at the wrong moment. With q = 0, distance 3 and 15
    // plies the sum is 18 and he is in time; with q = 1 it is 19 and he must lose a move. This
    // plain distance estimate is the answer whenever no route is available.
    const bool parityResult = (q + KingDistance(king, target) + p) % 2 == 1;
    if (!pEntry) return parityResult;

    const auto* allowed = reinterpret_cast<const uint8_t*>(pEntry->m_aSquareTable);
    TSquareList pawns;
    pawns.m_nCount = 0;
    const TSquareList& listed = c.m_aSeaSnakeSquares;
    const uint8_t listedCount = std::min<uint8_t>(listed.m_nCount, 23);
    const bool g = CollectAdvancingBlackPawns(listedCount, listed.m_aSquares, allowed, pawns);
    for (int i = 0; i < listedCount; ++i)
        if (listed.m_aSquares[i] < 64 && m_aSquares[listed.m_aSquares[i]] == WP && pPawnFlag) *pPawnFlag = true;

    // Length and next step come from the region when it has them. Both are read as signed, so a
    // byte of 0xFF turns negative and the route is computed here instead.
    int r = pEntry->m_aRouteLength[king];
    int s = int8_t(pEntry->m_aNextStep[king]);
    const int8_t kf = m_nWhiteKingFile, kr = m_nWhiteKingRank;
    const int8_t tf = int8_t(FileOf(target)), tr = int8_t(RankOf(target));
    if (r < 0 || s < 0) {
        uint8_t route[64];
        const int8_t length =
            int8_t(FindWhiteKingRouteInRegion(kf, kr, tf, tr, allowed, route, 0, pEntry, 0));
        if (length < 0) return parityResult;
        r = length;
        s = int8_t(SecondSquare(route, length));
        for (int i = 0; i < length; ++i)
            if (m_aSquares[route[i]] == WP && pPawnFlag) *pPawnFlag = true;
        if (s < 0) return parityResult;
    }

    // The route length counts the starting square, so r - 1 is the number of steps. A route of 4
    // squares with q = 0 and 15 plies gives 18, an even sum, and the king goes straight on.
    // Advancing black pawns prevent this unless the direct-step flag is set.
    if ((q + r - 1 + p) % 2 == 0 && (!g || c.m_bSeaSnakeDirectStep)) {
        if (pStep) *pStep = uint8_t(s);
        return false;
    }

    uint8_t route2[64];
    const int8_t r2 =
        int8_t(FindWhiteKingRouteInRegion(kf, kr, tf, tr, allowed, route2, 0, pEntry, 0));
    // The route search may have been cut short, so a stop or hand-over is tested before its result
    // is used.
    if (IsStopOrHandOverAimedAtThread(*this)) return false;
    bool v = r2 >= 0;
    // Only squares the second route really has are read.
    for (int i = 1; v && i < r && i < r2; ++i)
        if (pEntry->m_aSquareTable[route2[i]] == 2) v = false;

    // If advancing black pawns exist and no route square touches one of them, the king turns
    // towards the first pawn in the list. Its route is used if it has a second square; a length of
    // 128 or more is treated as a failure.
    if (g) {
        bool near = false;
        for (int i = 0; i < r2 && !near; ++i)
            for (int j = 0; j < pawns.m_nCount && !near; ++j) near = KingDistance(route2[i], pawns.m_aSquares[j]) <= 1;
        if (!near) {
            if (pStep && pawns.m_nCount != 0) {
                uint8_t route[64];
                const uint8_t pawn = pawns.m_aSquares[0];
                const uint8_t length = FindKingRoute(kf, kr, int8_t(FileOf(pawn)), int8_t(RankOf(pawn)), allowed,
                                                     route, 0, pEntry, kNoSquare);
                if (length >= 2 && length < 128) *pStep = route[1];
            }
            return true;
        }
    }

    const uint8_t second = r2 >= 0 ? SecondSquare(route2, r2) : kNoSquare;
    if (v) {
        // Longer walks are tried in order of length, so the first success is the shortest. With 15
        // plies left the limit is 8 and up to 7 steps are tried. The cap keeps the walk below 32
        // steps.
        const int limit = std::min(m_shPliesLeft / 2 + 1, 32);
        uint8_t first = kNoSquare, t = kNoSquare;
        int j = 1;
        for (; j < limit; ++j) {
            t = FindRouteStepOnDistanceMap(uint16_t(j), king, pEntry, nullptr, target, &first);
            if (t != kNoSquare) break;
        }
        uint8_t choice = t != kNoSquare ? first : kNoSquare;
        // The direct route's second square is preferred if a walk of the same number of steps from
        // there also succeeds and ends more than one king step away from the first result. The
        // king's square is marked as visited, so that walk cannot lead back through it.
        if (t != kNoSquare && r2 > 1 && first != second) {
            TSquareList64 visited;
            visited.m_nCount = 0;
            visited.Insert(king);
            const uint8_t t2 = FindRouteStepOnDistanceMap(uint16_t(j), second, pEntry, &visited, target, nullptr);
            if (t2 != kNoSquare && KingDistance(t2, t) > 1) choice = second;
        }
        if (pStep) *pStep = choice;
        return true;
    }
    if (pStep) *pStep = second;
    return false;
}

// Squares are added to whatever the list already holds. Lost pieces and duplicates are left out,
// and at 23 entries the rest is skipped. The presence of sea-snake moves decides whether the map's
// squares are followed from the key move or from the root.
void TChessboard::CollectSeaSnakePieceSquares(TSquareList& list) const {
    if (!m_pProblem) return;
    const bool sinceKeyMove = !m_pProblem->m_seaSnakeMoves.empty();
    for (const auto& entry : m_pProblem->m_seaSnakePieces) {
        const uint8_t square = sinceKeyMove ? TrackSquareSinceKeyMove(entry.first) : TrackSquareSinceRoot(entry.first);
        if (square == kNoSquare || list.Contains(square) || list.m_nCount >= 23) continue;
        list.Insert(square);
    }
}

// Every empty square is tried as a home for the white king, and those from which the given move is
// legal and mates quickly are collected. The set is cleared first, so an early return leaves it
// empty. If Black is to move, a pass is played on a stack board and the trials run there, which is
// not possible while Black is in check.
void TChessboard::CollectWhiteKingSquaresForMatingMove(TSquareList64& set, TChessMove move) {
    set.Clear();
    if (!m_pContext || move.m_nFrom >= 64 || move.m_nTo >= 64) return;
    TChessboard* work = this;
    if (!IsWhiteToMove()) {
        if (m_nBlackChecker != kNoSquare || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize) return;
        TChessboard& passed = m_pContext->m_aBoardStack[m_shPliesLeft];
        passed = *this;
        passed.m_pParent = this;
        if (!passed.MakeBlackNullMoveIfNotInCheck()) return;
        work = &passed;
    }
    if (work->m_shPliesLeft == 0 || work->m_shPliesLeft >= kBoardStackSize) return;
    TChessboard& b = *work;
    // The trials may run on this very board, so the heuristics, the state word and the checker are
    // saved and put back at the end. The state word is recomputed after the heuristic is switched
    // off, to match it.
    const TSpecialHeuristics savedHeuristics = b.m_nSpecialHeuristics;
    const uint32_t savedWord = b.m_nHeuristicStateWord;
    b.m_nSpecialHeuristics = TSpecialHeuristics(b.m_nSpecialHeuristics & ~TSpecialHeuristics(SH_DONTLETFIGUREUNBLOCK));
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const bool lined = AreAligned(from, to);
    const uint8_t savedChecker = b.m_nWhiteChecker;
    // The king on I is not attacked: White is not in check there.
    b.m_nWhiteChecker = kNoSquare;
    uint8_t given[64];
    std::memcpy(given, b.m_aSquares, 64);
    {
        TLiftedWhiteKing lifted(b);
        for (uint8_t i = 0; i < 64; ++i) {
            // The snapshot was taken before the king was lifted, so his present square counts as
            // occupied. Squares between the move's start and target are left out as well, because
            // a king there would block it.
            if (given[i] != 0 || i == to) continue;
            if (lined && IsSquareBetween(i, from, to)) continue;
            if (b.IsSquareAttackedByBlack(int8_t(FileOf(i)), int8_t(RankOf(i)))) continue;
            b.m_aSquares[i] = WK;
            b.m_nWhiteKingFile = int8_t(FileOf(i));
            b.m_nWhiteKingRank = int8_t(RankOf(i));
            TChessMove list[1] = {move};
            // The move must be legal with the king on I.
            if (b.RemoveIllegalWhiteMoves(list, 1) == 1) {
                // The child is copied while the king stands on the trial square. Afterwards he is
                // taken off again, so the next attack test is not disturbed by him.
                TChessboard& child = m_pContext->m_aBoardStack[b.m_shPliesLeft];
                child = b;
                child.m_pParent = &b;
                TChessMove played = move;
                if (child.MakeWhiteMove(played) && child.AreAllBlackRepliesMatedQuickly() && set.m_nCount < 64)
                    set.Insert(i);
            }
            b.m_aSquares[i] = 0;
            b.m_nWhiteKingFile = 100;
            b.m_nWhiteKingRank = 100;
        }
    }
    b.m_nWhiteChecker = savedChecker;
    b.m_nSpecialHeuristics = savedHeuristics;
    b.m_nHeuristicStateWord = savedWord;
}

namespace {

// How White may take on a square: by the king alone (in check from
// elsewhere), or by the king, unpinned pieces and en passant pawns.
struct TTakeTest {
    bool m_bKingOnly;
    bool m_bKing;
    uint8_t m_aPassers[2];
    uint8_t m_nPasserCount;
    bool m_bOther;
    bool Any() const { return m_bKing || m_nPasserCount != 0 || m_bOther; }
};

TTakeTest TestWhiteTake(TChessboard& b, uint8_t z) {
    TTakeTest t{};
    const int8_t zf = int8_t(FileOf(z)), zr = int8_t(RankOf(z));
    const uint8_t king = b.WhiteKingSquare();
    bool kingMay = false;
    if (KingDistance(king, z) == 1) {
        // The king is lifted so that he does not shield the square behind him. On e1 he hides d1
        // from a rook on h1, and only with him gone does the rook's attack on d1 show.
        TLiftedWhiteKing lifted(b);
        kingMay = !b.IsSquareAttackedByBlack(zf, zr);
    }
    t.m_bKing = kingMay;
    // A check from a piece on another square is not answered by taking here with a piece or pawn,
    // so the king is the only capturer considered.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != z) {
        t.m_bKingOnly = true;
        return t;
    }
    uint8_t found = kNoSquare;
    t.m_bOther = b.FindUnpinnedWhiteAttackerExceptKing(zf, zr, &found) != 0;
    // En passant needs Black's double step to be the last move. After d7-d5 the pawn is on 35 and
    // came from 51, white pawns are sought on c5 and e5, and the capture goes to 43, which is d6.
    // Two neighbours are possible, which fits the size of the array.
    if (b.IsWhiteToMove() && IsBlackPawnKind(b.m_aSquares[z]) && zr == 4 && b.m_move.m_nTo == z &&
        b.m_move.m_nFrom == z + 16) {
        for (int side : {-1, 1}) {
            const int f = zf + side;
            if (f < 0 || f > 7) continue;
            const uint8_t pawn = SquareOf(f, zr);
            if (b.m_aSquares[pawn] != WP) continue;
            const TChessMove capture{pawn, uint8_t(z + 8), 0, 0};
            if (!b.DoesWhiteMoveExposeOwnKing(capture)) t.m_aPassers[t.m_nPasserCount++] = pawn;
        }
    }
    return t;
}

} // namespace

// The black piece is imagined on the first square and then on the second, and each white capture
// there is tried with the king relocated. The first capture that works supplies the set, from
// which the square nearest the king's present one is returned. If White can take on neither
// square, the expensive trials are skipped.
uint8_t TChessboard::FindWhiteKingSquareForMatingCapture(const uint8_t* squares) {
    const uint8_t x = squares[0], y = squares[1];
    if (x >= 64 || y >= 64 || x == y) return kNoSquare;
    if (!TestWhiteTake(*this, x).Any() && !TestWhiteTake(*this, y).Any()) return kNoSquare;

    TSquareList64 set;
    set.m_nCount = 0;
    // Places the black piece on `on` (from `off` when needed), tries White's
    // capturers there and puts the piece back.
    auto tryOn = [&](uint8_t on, uint8_t off) {
        uint8_t moved = 0;
        if (!IsBlackPiece(m_aSquares[on])) {
            // The black piece is moved over only if the target square is empty and the piece is
            // not the king. It is put back below, after the captures have been tried.
            if (!IsBlackPiece(m_aSquares[off]) || m_aSquares[off] == BK || m_aSquares[on] != 0) return;
            moved = LiftPiece(off);
            PutPiece(on, moved);
        }
        const TTakeTest take = TestWhiteTake(*this, on);
        uint8_t capturers[40];
        int count = 0;
        if (take.m_bKingOnly) {
            if (take.m_bKing) capturers[count++] = WhiteKingSquare();
        } else {
            count = ListUnpinnedWhiteAttackersExceptKing(int8_t(FileOf(on)), int8_t(RankOf(on)), capturers);
            if (take.m_bKing) capturers[count++] = WhiteKingSquare();
            for (int i = 0; i < take.m_nPasserCount; ++i) capturers[count++] = take.m_aPassers[i];
        }
        for (int i = 0; i < count && set.m_nCount == 0; ++i) {
            const uint8_t from = uint8_t(capturers[i] & 0x3F);
            // An en passant capturer plays its real move, onto the square
            // behind the pawn: a step onto the pawn's square is no move.
            const bool passing = i >= count - take.m_nPasserCount && take.m_nPasserCount != 0 && !take.m_bKingOnly;
            CollectWhiteKingSquaresForMatingMove(set, TChessMove{from, passing ? uint8_t(on + 8) : on, 0, 0});
        }
        if (moved) {
            LiftPiece(on);
            PutPiece(off, moved);
        }
    };
    tryOn(x, y);
    if (set.m_nCount == 0) tryOn(y, x);
    if (set.m_nCount == 0) return kNoSquare;
    return FindNearestSquareInSet(set, WhiteKingSquare());
}

// This walks the slider's lines outwards and returns the first square where it can stand: White
// does not attack it, the king left aside, or another black piece guards it. A skipped square is
// not returned, but the line goes on past it.
uint8_t TChessboard::FindSafeSquareForBlackSlider(uint8_t square, const TSquareList* pExclusion,
                                                  const TSquareList& skip) {
    if (square >= 64 || !IsBlackPiece(m_aSquares[square])) return kNoSquare;
    const uint8_t code = m_aSquares[square];
    static constexpr int kLines[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // Bit 0x08 opens the four straight lines at the front of the table and bit 0x04 the four
    // diagonals at the back. With both set all eight are walked, with neither the loop does not
    // run.
    const int first = (code & 0x08) ? 0 : 4, last = (code & 0x04) ? 8 : 4;
    for (int l = first; l < last; ++l) {
        int f = FileOf(square) + kLines[l][0], r = RankOf(square) + kLines[l][1];
        for (; IsOnBoard(f, r); f += kLines[l][0], r += kLines[l][1]) {
            const uint8_t q = SquareOf(f, r);
            const uint8_t there = m_aSquares[q];
            if (IsBlackPiece(there)) break;
            if (!skip.Contains(q)) {
                bool unattacked = !CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r));
                if (unattacked) {
                    uint8_t attackers[40];
                    // With an exclusion list, attackers standing on listed squares are ignored.
                    // Pawn captures were tested before this and count regardless of the list.
                    if (pExclusion) {
                        const int n = ListWhiteAttackersExceptKing(int8_t(f), int8_t(r), attackers);
                        for (int i = 0; i < n && unattacked; ++i)
                            unattacked = pExclusion->Contains(uint8_t(attackers[i] & 0x3F));
                    } else {
                        unattacked = FindWhiteAttackerExceptKing(int8_t(f), int8_t(r), attackers) == 0;
                    }
                }
                if (unattacked) return q;
                uint8_t defenders[40];
                // The slider still stands on its old square and may appear among the defenders. A
                // lone defender counts only if it is another piece, because the slider cannot
                // guard the square it moves to.
                const int n = ListUnpinnedBlackAttackers(int8_t(f), int8_t(r), defenders);
                if (n > 1 || (n == 1 && uint8_t(defenders[0] & 0x3F) != square)) return q;
            }
            if (there != 0) break; // a white piece: taken, the line ends
        }
    }
    return kNoSquare;
}

// This looks for a black piece next to the black king that White attacks exactly once and that has
// no real defender besides the king. The result is an unattacked square beside that piece, from
// which the white king could support the capture.
uint8_t TChessboard::FindApproachSquareNearBlackKing() {
    const uint8_t blackKing = BlackKingSquare();
    {
        // Both kings are off the board while the flight squares are counted, so a square guarded
        // by the white king alone still counts as a flight. Any flight ends the search.
        TLiftedWhiteKing lifted(*this);
        m_aSquares[blackKing] = 0;
        const uint8_t flights = CountBlackKingFlightSquares();
        m_aSquares[blackKing] = BK;
        if (flights != 0) return kNoSquare;
    }
    const int bf = FileOf(blackKing), br = RankOf(blackKing);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int qf = bf + df, qr = br + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(qf, qr)) continue;
            const uint8_t q = SquareOf(qf, qr);
            if (!IsBlackPiece(m_aSquares[q])) continue;
            uint8_t defender = kNoSquare;
            if (FindUnpinnedBlackAttackerExceptKing(int8_t(qf), int8_t(qr), &defender) != 0) {
                const uint8_t d = uint8_t(defender & 0x3F);
                // A pawn that is itself loose and stuck defends only on paper.
                bool weakPawn = IsBlackPawnKind(m_aSquares[d]);
                if (weakPawn) {
                    const int pf = FileOf(d), pr = RankOf(d);
                    uint8_t unused = kNoSquare;
                    // A defending pawn is disregarded if no black piece but the king guards it,
                    // the square in front of it is occupied and it has no white piece to take. The
                    // rank test comes before the read of d - 8, which would otherwise leave the
                    // board.
                    weakPawn = FindBlackAttackerExceptKing(int8_t(pf), int8_t(pr), &unused) == 0 && pr > 0 &&
                               m_aSquares[d - 8] != 0;
                    for (int side : {-1, 1})
                        if (weakPawn && pr > 0 && IsOnBoard(pf + side, pr - 1) &&
                            IsWhitePiece(m_aSquares[SquareOf(pf + side, pr - 1)]))
                            weakPawn = false;
                }
                if (!weakPawn) continue;
            }
            uint8_t attackers[40];
            // X-ray attackers count too, so a second white piece lined up behind the first makes
            // two and the candidate is passed over.
            if (ListWhiteAttackersWithXRaysExceptKing(int8_t(qf), int8_t(qr), attackers) != 1) continue;
            for (int ef = -1; ef <= 1; ++ef)
                for (int er = -1; er <= 1; ++er) {
                    const int f = qf + ef, r = qr + er;
                    if ((ef == 0 && er == 0) || !IsOnBoard(f, r)) continue;
                    const uint8_t e = SquareOf(f, r);
                    if (IsWhitePiece(m_aSquares[e])) continue;
                    if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) return e;
                }
        }
    return kNoSquare;
}
