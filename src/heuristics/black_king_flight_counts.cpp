// How free the black king is: flight counts that, before they report more
// flights than the caller allows, try the shape and material rules under
// which White takes the extra flights away at once. The king is lifted (and
// undefended neighbours taken off) on the position itself; every change is
// undone before returning.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "heuristics/king_flight_patterns.h"
#include "heuristics/queen_zone_reach.h"
#include "problem/chess_problem.h"
#include "search/reply_tests_b.h"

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

// The king's neighbours without a black piece.
[[gnu::always_inline]] inline uint64_t OpenNeighbours(const TChessboard& b) {
    if (IsOnBoard(b.m_nBlackKingFile, b.m_nBlackKingRank))
        return attack_tables::kKingZone[b.BlackKingSquare()] & ~attack_tables::ReadColourSet(b.m_aSquares, 7);
    uint64_t open = 0;
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        if (!IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) open |= uint64_t(1) << SquareOf(f, r);
    });
    return open;
}

// The king is lifted: an open neighbour is a flight unless White reaches it,
// x-rays through his own pieces included.
TFlights CollectFlights(const TChessboard& b) {
    TFlights out;
    const uint64_t reached = b.WhiteXRayAttackedSquares(OpenNeighbours(b));
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        if (IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return;
        if (reached >> SquareOf(f, r) & 1) return;
        out.m_aSquares[out.m_nFlights++] = SquareOf(f, r);
        if (IsEdgeSquare(f, r)) ++out.m_nEdge;
    });
    return out;
}

template <bool EdgeHalf>
int CountOf(const TFlights& flights) {
    return EdgeHalf ? flights.m_nFlights - flights.m_nEdge / 2 : flights.m_nFlights;
}

int WhiteHeavy(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR];
}

// A white rook on r closes the flights' line at s (the king is lifted): on
// the line behind one piece it can take or that is its own, or one step along
// its own file or rank onto the line with the way to s open.
bool CanRookCloseLine(TChessboard& b, uint8_t r, uint8_t s, bool fileLine) {
    const bool onLine = fileLine ? FileOf(r) == FileOf(s) : RankOf(r) == RankOf(s);
    uint8_t attacker;
    if (onLine) {
        if (r == s) return false;
        const int step = LineStep(s, r);
        int pieces = 0, x = -1;
        for (int q = s + step; q != r; q += step)
            if (b.m_aSquares[q] && ++pieces == 1) x = q;
        if (pieces != 1) return false;
        if (IsWhitePiece(b.m_aSquares[x])) return true;
        return reply_tests::MayWhitePieceGoTo(b, r, x) &&
               !b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(x)), int8_t(RankOf(x)), &attacker);
    }
    const uint8_t a = fileLine ? SquareOf(FileOf(s), RankOf(r)) : SquareOf(FileOf(r), RankOf(s));
    if (!IsBetweenEmpty(b.m_aSquares, r, a) || !IsBetweenEmpty(b.m_aSquares, a, s)) return false;
    if (IsWhitePiece(b.m_aSquares[a]) || !reply_tests::MayWhitePieceGoTo(b, r, a)) return false;
    return !b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(a)), int8_t(RankOf(a)), &attacker);
}

// The first white rook or queen that can close the flights' line at s; 255
// when none.
uint8_t FindLineCloser(TChessboard& b, uint8_t s, bool fileLine) {
    const auto queenCloses = [&](uint8_t q) {
        return fileLine ? b.CanWhiteQueenCloseFileAt(FileOf(s), RankOf(s), q)
                        : b.CanWhiteQueenCloseRankAt(FileOf(s), RankOf(s), q);
    };
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        if (b.m_aPieceCounts[PC_WQ] >= 1 && q < 64 && queenCloses(q)) return q;
        const int rooks = std::min<int>(b.m_aPieceCounts[PC_WR], 2);
        for (int i = 0; i < rooks; ++i) {
            const uint8_t r = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (r < 64 && CanRookCloseLine(b, r, s, fileLine)) return r;
        }
        return kNoSquare;
    }
    for (int r = 0; r < 64; ++r)
        if (b.m_aSquares[r] == WR && CanRookCloseLine(b, uint8_t(r), s, fileLine)) return uint8_t(r);
    for (int q = 0; q < 64; ++q)
        if (b.m_aSquares[q] == WQ && queenCloses(uint8_t(q))) return uint8_t(q);
    return kNoSquare;
}

// Four flights against a limit of three that White can still cut down (the
// king is lifted). The surround rule's count also lets a rook or queen that
// can close the flights' line hold the king.
template <bool Surround>
bool ShapeHoldsKing(TChessboard& b, const uint8_t* four) {
    const bool queen = b.m_aPieceCounts[PC_WQ] != 0;
    if (queen && DoFlightsFormCornerPocket(four, 4)) return true;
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
    const bool fileLine = lineFile >= 0;
    const int d = fileLine ? Sign(lineFile - kf) : Sign(lineRank - kr);
    if (d == 0) return false;
    const int sf = fileLine ? kf + d : kf, sr = fileLine ? kr : kr + d;
    if (IsEdgeSquare(sf, sr) && !anyInner) return true;
    if (fileLine ? b.IsWhiteMajorOnFileFacingKingRank(kf + 2 * d)
                 : b.IsWhiteMajorOnRankFacingKingFile(kr + 2 * d))
        return true;
    if constexpr (Surround) {
        const uint8_t closer = FindLineCloser(b, SquareOf(sf, sr), fileLine);
        if (closer != kNoSquare && !b.IsWhiteHeavyPieceEnPrise(closer)) return true;
    }
    return queen && WhiteHeavy(b) >= 2 && !b.IsBlackKingZoneGuardedByOfficer();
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

bool AnyWhiteQueenReachesKingZone(const TChessboard& b) {
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        return b.m_aPieceCounts[PC_WQ] && q < 64 && DoesQueenReachBlackKingZone(b, q);
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WQ && DoesQueenReachBlackKingZone(b, uint8_t(s))) return true;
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
        const int c = EdgeHalf ? b.CountBlackKingFlightSquaresAtEdgeHalf(f, r)
                               : b.CountBlackKingFlightSquaresAt(int8_t(f), int8_t(r));
        if (c <= limit) continue;
        if (c == limit + 1) {
            if (b.m_aPieceCounts[PC_WQ] && b.IsSquareNextToDoublyGuardedByQueen(int8_t(f), int8_t(r))) continue;
            if (IsEdgeSquare(f, r) && h >= 1 && w >= 3 && BlackOfficers(b) == 0) continue;
            if (h >= 2 && b.DoesWhiteMajorFenceBlackKing() &&
                b.CountBlackKingOuterRingFreeSquaresInPlace() <= 5)
                continue;
        }
        if (h >= 3 && b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN] >= 3 &&
            b.CountBlackKingOuterRingSafeSquaresUpToThree() <= 2)
            continue;
        return false;
    }
    return true;
}

// A white rook on r can give a check on the black king's rank or file from a
// square Black does not cover.
bool HasSafeRookCheck(const TChessboard& b, uint8_t r) {
    const uint8_t king = b.BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king), rf = FileOf(r), rr = RankOf(r);
    const uint8_t a = SquareOf(rf, kr);
    if (!IsWhitePiece(b.m_aSquares[a]) && IsBetweenEmpty(b.m_aSquares, a, king) &&
        (rr == kr || IsBetweenEmpty(b.m_aSquares, r, a)) && !b.IsSquareAttackedByBlack(int8_t(rf), int8_t(kr)))
        return true;
    const uint8_t a2 = SquareOf(kf, rr);
    return !IsWhitePiece(b.m_aSquares[a2]) && (rr == kr || IsBetweenEmpty(b.m_aSquares, a2, king)) &&
           (rf == kf || IsBetweenEmpty(b.m_aSquares, r, a2)) && !b.IsSquareAttackedByBlack(int8_t(kf), int8_t(rr));
}

// A white rook or queen stands on the given file (or rank).
bool HasWhiteHeavyPieceOnLine(const TChessboard& b, int line, bool file) {
    const auto onLine = [&](uint8_t s) { return (file ? FileOf(s) : RankOf(s)) == line; };
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        if (b.m_aPieceCounts[PC_WQ] >= 1 && q < 64 && onLine(q)) return true;
        const int rooks = std::min<int>(b.m_aPieceCounts[PC_WR], 2);
        for (int i = 0; i < rooks; ++i) {
            const uint8_t r = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (r < 64 && onLine(r)) return true;
        }
        return false;
    }
    for (int i = 0; i < 8; ++i)
        if (IsWhiteStraightSlider(b.m_aSquares[file ? SquareOf(line, i) : SquareOf(i, line)])) return true;
    return false;
}

// The surround rule's reasons to look at each flight before it lets the
// count stand: White's heavy pieces bear on the king, or the check White
// gave was answered by an interposition.
bool SurroundCountNeedsFinalCheck(TChessboard& b) {
    const int w = WhiteOfficers(b), h = WhiteHeavy(b);
    const uint8_t* c = b.m_aPieceCounts;
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int e = b.BlackKingEdgeDistance();
    if (h >= 2 && b.IsWhiteMajorOnBlackKingLine()) return true;
    if (c[PC_WQ] >= 1 && w >= 2 && !(e >= 2 && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) != 2))
        return true;
    if (b.m_bPieceSquaresValid) {
        const int rooks = std::min<int>(c[PC_WR], 2);
        for (int i = 0; i < rooks; ++i) {
            const uint8_t r = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (r < 64 && HasSafeRookCheck(b, r)) return true;
        }
    } else {
        for (int r = 0; r < 64; ++r)
            if (b.m_aSquares[r] == WR && HasSafeRookCheck(b, uint8_t(r))) return true;
    }
    if (e == 1 && h >= 1 && h + c[PC_WB] + c[PC_WN] >= 2) {
        // A heavy piece two lines off cuts the king from the board's middle.
        if ((kf == 1 && HasWhiteHeavyPieceOnLine(b, 3, true)) || (kf == 6 && HasWhiteHeavyPieceOnLine(b, 4, true)))
            return true;
        if ((kr == 1 && HasWhiteHeavyPieceOnLine(b, 3, false)) || (kr == 6 && HasWhiteHeavyPieceOnLine(b, 4, false)))
            return true;
    }
    const TChessboard* before = b.m_pParent;
    const uint8_t to = b.m_move.m_nTo;
    return before && before->m_nBlackChecker != kNoSquare && to < 64 && to != before->m_nBlackChecker &&
           b.m_aSquares[to] != BK;
}

// The counts with the shape and material rules. Surround selects the twin
// the black-king-surrounded rule uses: a line-closing step in the shape rule
// and its own reasons for the final check (mode 255; always for the
// edge-half count).
template <bool EdgeHalf, bool Surround = false>
uint8_t CountFlightsWithPatterns(TChessboard& b, uint8_t limit, uint8_t mode) {
    TFlights flights;
    {
        TLiftedBlackKing lifted(b);
        flights = CollectFlights(b);
        if (CountOf<EdgeHalf>(flights) <= limit) return uint8_t(CountOf<EdgeHalf>(flights));
        if (CountOf<EdgeHalf>(flights) == 4 && limit == 3 && WhiteHeavy(b) >= 1 &&
            ShapeHoldsKing<Surround>(b, flights.m_aSquares))
            return 3;
        flights = RecountWithoutHangingNeighbours<EdgeHalf>(b);
    }
    const int n = CountOf<EdgeHalf>(flights);
    if (n <= limit) return uint8_t(n);
    if (Surround && (EdgeHalf || mode == 255)) {
        if (!SurroundCountNeedsFinalCheck(b)) return uint8_t(n);
    } else {
        if (mode == 0) return uint8_t(n);
        if (mode != 1 && !MayRunFinalCheck(b, n - limit)) return uint8_t(n);
    }
    return EveryFlightHeld<EdgeHalf>(b, flights.m_aSquares, n, limit) ? 0 : uint8_t(n);
}

// Flights with the king lifted, against White's plain attacks; all edge
// flights together count once when EdgeOnce is set.
template <bool EdgeOnce>
bool HasMoreFlightsThan(TChessboard& b, uint8_t n) {
    TLiftedBlackKing lifted(b);
    int count = 0;
    bool edgeCounted = false;
    bool more = false;
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        if (more || IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) return;
        if (b.IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return;
        if (EdgeOnce && IsEdgeSquare(f, r)) {
            if (edgeCounted) return;
            edgeCounted = true;
        }
        more = ++count > n;
    });
    return more;
}

} // namespace

bool TChessboard::HasBlackKingMoreFlightsThan(uint8_t n) { return HasMoreFlightsThan<false>(*this, n); }

bool TChessboard::HasBlackKingMoreFlightsThanEdgeOnce(uint8_t n) { return HasMoreFlightsThan<true>(*this, n); }

uint8_t TChessboard::CountBlackKingFlightsWithPatterns(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<false>(*this, limit, mode);
}

uint8_t TChessboard::CountBlackKingFlightsEdgeHalf(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<true>(*this, limit, mode);
}

uint8_t TChessboard::CountBlackKingFlightsForSurround(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<false, true>(*this, limit, mode);
}

uint8_t TChessboard::CountBlackKingFlightsForSurroundEdgeHalf(uint8_t limit, uint8_t mode) {
    return CountFlightsWithPatterns<true, true>(*this, limit, mode);
}

bool TChessboard::CanSurroundFlightsExceed(uint8_t limit) {
    // The counts only look further when their first count is above the
    // limit, and the edge-half count is never above the plain one.
    TLiftedBlackKing lifted(*this);
    const uint64_t open = OpenNeighbours(*this);
    if (attack_tables::CountSquares(open) <= limit) return false;
    return attack_tables::CountSquares(open & ~WhiteXRayAttackedSquares(open)) > limit;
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
        if (m.m_nTo == square && m.m_nFrom < 64 && before->m_aSquares[m.m_nFrom] == BP)
            break;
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
