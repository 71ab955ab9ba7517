// How free the black king is: flight counts that, before they report more
// flights than the caller allows, try the shape and material rules under
// which White takes the extra flights away at once. The king is lifted (and
// undefended neighbours taken off) on the position itself; every change is
// undone before returning.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/king_flight_patterns.h"
#include "problem/chess_problem.h"

namespace {

bool IsEdgeSquare(int f, int r) { return IsEdgeCoordinate(f) || IsEdgeCoordinate(r); }

// Lifts the black king for the life of the object.
class TLiftedBlackKing {
public:
    explicit TLiftedBlackKing(TChessboard& b) : m_b(b), m_nSquare(b.BlackKingSquare()) { b.m_aSquares[m_nSquare] = 0; }
    ~TLiftedBlackKing() { m_b.m_aSquares[m_nSquare] = BK; }
    TLiftedBlackKing(const TLiftedBlackKing&) = delete;
    TLiftedBlackKing& operator=(const TLiftedBlackKing&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
};

// The eight neighbours in the order every loop here uses.
template <class F>
void ForEachNeighbour(int file, int rank, F&& visit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && IsOnBoard(file + df, rank + dr)) visit(file + df, rank + dr);
}

struct TFlights {
    uint8_t m_aSquares[8];
    int m_nFlights = 0;
    int m_nEdge = 0;
};

// The king is lifted: neighbours without a black piece that White does not
// reach, x-rays through his own pieces included.
TFlights CollectFlights(const TChessboard& b) {
    TFlights out;
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        if (IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return;
        if (b.IsSquareAttackedByWhiteWithXRay(int8_t(f), int8_t(r))) return;
        out.m_aSquares[out.m_nFlights++] = SquareOf(f, r);
        if (IsEdgeSquare(f, r)) ++out.m_nEdge;
    });
    return out;
}

template <bool EdgeHalf>
int CountOf(const TFlights& flights) {
    return EdgeHalf ? flights.m_nFlights - flights.m_nEdge / 2 : flights.m_nFlights;
}

int WhiteHeavy(const TChessboard& b) { return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR]; }
int WhiteOfficers(const TChessboard& b) {
    return WhiteHeavy(b) + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}
int BlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}

// Four flights against a limit of three that White can still cut down (the
// king is lifted).
bool ShapeHoldsKing(TChessboard& b, const uint8_t* four) {
    const bool queen = b.m_aPieceCounts[PC_WQ] != 0;
    if (queen && HasCornerEdgeSquarePattern(four, 4)) return true;
    uint8_t perFile[8] = {}, perRank[8] = {};
    bool anyInner = false;
    for (int i = 0; i < 4; ++i) {
        ++perFile[FileOf(four[i])];
        ++perRank[RankOf(four[i])];
        anyInner = anyInner || !IsEdgeSquare(FileOf(four[i]), RankOf(four[i]));
    }
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    int lineFile = -1, lineRank = -1;
    for (int i = 0; i < 8 && lineFile < 0; ++i)
        if (perFile[i] == 3) lineFile = i;
    for (int i = 0; i < 8 && lineFile < 0 && lineRank < 0; ++i)
        if (perRank[i] == 3) lineRank = i;
    if (lineFile < 0 && lineRank < 0) return false;
    if (lineFile >= 0) {
        const int d = Sign(lineFile - kf);
        if (d == 0) return false;
        if (IsEdgeSquare(kf + d, kr) && !anyInner) return true;
        if (b.IsFileHeldByWhiteHeavyPiece(kf + 2 * d)) return true;
    } else {
        const int d = Sign(lineRank - kr);
        if (d == 0) return false;
        if (IsEdgeSquare(kf, kr + d) && !anyInner) return true;
        if (b.IsRankHeldByWhiteHeavyPiece(kr + 2 * d)) return true;
    }
    return queen && WhiteHeavy(b) >= 2 && !b.IsBlackKingNeighbourGuardedByBlackOfficer();
}

// The king is lifted: black neighbours that no black piece defends and that
// White attacks twice come off the board; the recount sees through them.
template <bool EdgeHalf>
TFlights RecountWithoutHangingNeighbours(TChessboard& b) {
    uint8_t removed[8], codes[8];
    int count = 0;
    const int8_t kingFile = b.m_nBlackKingFile;
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        const uint8_t s = SquareOf(f, r);
        if (!IsBlackPiece(b.m_aSquares[s])) return;
        b.m_nBlackKingFile = 15; // the king defends nothing here
        const bool defended = b.IsSquareAttackedByBlack(int8_t(f), int8_t(r));
        b.m_nBlackKingFile = kingFile;
        if (defended) return;
        uint8_t attackers[64];
        if (b.ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), attackers) < 2) return;
        removed[count] = s;
        codes[count++] = b.m_aSquares[s];
        b.m_aSquares[s] = 0;
    });
    const TFlights flights = CollectFlights(b);
    for (int i = count - 1; i >= 0; --i) b.m_aSquares[removed[i]] = codes[i];
    return flights;
}

// A white queen on q that reaches the black king's zone in one move.
bool QueenReachesKingZone(const TChessboard& b, uint8_t q) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int qf = FileOf(q), qr = RankOf(q);
    const int dx = std::abs(qf - kf), dy = std::abs(qr - kr);
    if (std::max(dx, dy) <= 2) return true;
    if (dx <= 1 && dy >= 2 && IsBetweenEmpty(b.m_aSquares, q, SquareOf(qf, kr + Sign(qr - kr)))) return true;
    if (dy <= 1 && dx >= 2 && IsBetweenEmpty(b.m_aSquares, q, SquareOf(kf + Sign(qf - kf), qr))) return true;
    if (std::abs(dx - dy) <= 2) {
        // Both coordinates step towards the king's; one already equal stays.
        for (int f = qf, r = qr;;) {
            f += Sign(kf - f);
            r += Sign(kr - r);
            if (!IsOnBoard(f, r)) return false;
            if (std::max(std::abs(f - kf), std::abs(r - kr)) <= 1) return true;
            if (b.m_aSquares[SquareOf(f, r)]) return false;
        }
    }
    return false;
}

bool AnyWhiteQueenReachesKingZone(const TChessboard& b) {
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        return b.m_aPieceCounts[PC_WQ] && q < 64 && QueenReachesKingZone(b, q);
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WQ && QueenReachesKingZone(b, uint8_t(s))) return true;
    return false;
}

// Material and queen reach: whether the final flight check may still run.
bool MayRunFinalCheck(TChessboard& b, int excess) {
    const int w = WhiteOfficers(b), h = WhiteHeavy(b);
    if (excess == 1) return w >= 3 || h >= 2;
    if (excess != 2 || (w <= 2 && h <= 1)) return false;
    TSquareList officers;
    officers.Clear();
    if (b.ListBlackOfficersReachingKingZone(officers) != 0) return false;
    return AnyWhiteQueenReachesKingZone(b);
}

// Every flight is itself held tightly enough: the king gains nothing there.
template <bool EdgeHalf>
bool EveryFlightHeld(TChessboard& b, const uint8_t* flights, int n, int limit) {
    const int w = WhiteOfficers(b), h = WhiteHeavy(b);
    for (int i = 0; i < n; ++i) {
        const int f = FileOf(flights[i]), r = RankOf(flights[i]);
        const int c = EdgeHalf ? b.CountFlightsAroundSquareEdgeHalf(f, r)
                               : b.CountBlackKingFlightSquaresAt(int8_t(f), int8_t(r));
        if (c <= limit) continue;
        if (c == limit + 1) {
            if (b.m_aPieceCounts[PC_WQ] && b.IsSquareNextToDoublyGuardedByQueen(int8_t(f), int8_t(r))) continue;
            if (IsEdgeSquare(f, r) && h >= 1 && w >= 3 && BlackOfficers(b) == 0) continue;
            if (h >= 2 && b.DoesWhiteHeavyPieceFenceBlackKing() && b.CountBlackKingOuterRingFreeSquaresInPlace() <= 5)
                continue;
        }
        if (h >= 3 && b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] >= 3 &&
            b.CountBlackKingOuterRingFreeSquaresUpToThree() <= 2)
            continue;
        return false;
    }
    return true;
}

template <bool EdgeHalf>
uint8_t CountFlightsWithPatterns(TChessboard& b, uint8_t limit, uint8_t mode) {
    TFlights flights;
    {
        TLiftedBlackKing lifted(b);
        flights = CollectFlights(b);
        if (CountOf<EdgeHalf>(flights) <= limit) return uint8_t(CountOf<EdgeHalf>(flights));
        if (CountOf<EdgeHalf>(flights) == 4 && limit == 3 && WhiteHeavy(b) >= 1 &&
            ShapeHoldsKing(b, flights.m_aSquares))
            return 3;
        flights = RecountWithoutHangingNeighbours<EdgeHalf>(b);
    }
    const int n = CountOf<EdgeHalf>(flights);
    if (n <= limit || mode == 0) return uint8_t(n);
    if (mode != 1 && !MayRunFinalCheck(b, n - limit)) return uint8_t(n);
    return EveryFlightHeld<EdgeHalf>(b, flights.m_aSquares, n, limit) ? 0 : uint8_t(n);
}

} // namespace

bool TChessboard::HasBlackKingMoreFlightsThanEdgeOnce(uint8_t n) {
    TLiftedBlackKing lifted(*this);
    int count = 0;
    bool edgeCounted = false;
    bool more = false;
    ForEachNeighbour(m_nBlackKingFile, m_nBlackKingRank, [&](int f, int r) {
        if (more || IsBlackPiece(m_aSquares[SquareOf(f, r)])) return;
        if (IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return;
        if (IsEdgeSquare(f, r)) {
            if (edgeCounted) return;
            edgeCounted = true;
        }
        more = ++count > n;
    });
    return more;
}

uint8_t TChessboard::CountBlackKingFlightsWithPatterns(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<false>(*this, limit, mode);
}

uint8_t TChessboard::CountBlackKingFlightsEdgeHalf(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<true>(*this, limit, mode);
}

bool TChessboard::HasBlackKingCentralFlight() {
    bool found = false;
    ForEachNeighbour(m_nBlackKingFile, m_nBlackKingRank, [&](int f, int r) {
        if (found || f < 2 || f > 5 || r < 2 || r > 5) return;
        TLiftedBlackKing lifted(*this);
        found = !IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r));
    });
    return found;
}

bool TChessboard::IsBlackKingNeighbourPieceHanging() {
    bool hanging = false;
    const uint8_t whiteKing = WhiteKingSquare();
    ForEachNeighbour(m_nBlackKingFile, m_nBlackKingRank, [&](int f, int r) {
        const uint8_t s = SquareOf(f, r);
        if (hanging || !IsBlackPiece(m_aSquares[s]) || m_aSquares[s] < BP) return;
        if (IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r))) return;
        if (KingDistance(s, whiteKing) == 1) {
            uint8_t attacker;
            hanging = FindUnpinnedWhiteAttackerExceptKing(int8_t(f), int8_t(r), &attacker) != 0;
            return;
        }
        uint8_t list[64];
        const uint8_t n = ListWhiteAttackersWithXRaysExceptKing(int8_t(f), int8_t(r), list);
        if (n < 2) return;
        for (int i = 0; i < n && !hanging; ++i) hanging = list[i] < 64;
    });
    return hanging;
}

bool TChessboard::CheckBlackPawnHistoryOnSquare(uint8_t square) {
    if (m_shPliesLeft == m_shPliesAtRoot && (!m_pParent || !m_pProblem || !m_pProblem->m_bReachedPositionSearch))
        return false;
    // Every second position up the line: the same side's moves.
    const TChessboard* x = this;
    const TChessboard* before = nullptr;
    for (;;) {
        if (!x || !(before = x->m_pParent)) return false;
        const TChessMove& m = x->m_move;
        if (m.m_nTo == square && m.m_nFrom < 64 && before->m_aSquares[m.m_nFrom] == BP) break;
        x = before->m_pParent;
    }
    const TChessboard* w = before->m_pParent;
    const uint8_t to = before->m_move.m_nTo;
    if (!w || to >= 64 || (w->m_aSquares[to] & 0x0C) != 0x0C) return true;
    // The white move before the pawn's took a queen.
    const TChessboard* v = w->m_pParent;
    if (!v) return true;
    const TChessMove& wm = w->m_move;
    if (wm.m_nFrom == wm.m_nTo || wm.m_nTo >= 64 || v->m_aSquares[wm.m_nTo] == 0) return false;
    return true;
}
