// Shape and reach tests on the black king's flights: whether White can take
// the extra flights away at once, so that a count may stay at its limit.
// They read the position; the two that lift the black king put it back.
#include "heuristics/king_flight_patterns.h"

#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Answers yes/no and counting questions about the space around the black king, mostly by walking
// lines from a square until something blocks them. The heavy-piece question runs a visitor over
// the rooks and then the queen, stopping at the first piece that passes the fence test. One
// template serves both queen-reach questions, with the axes swapped for ranks. The board array is
// shared state: code that empties the black king's square must write BK back before anything else
// reads the position. King file and rank stay set meanwhile, so the king's square can still be
// computed.
bool IsEdgeSquare(int s) { return IsEdgeCoordinate(FileOf(s)) || IsEdgeCoordinate(RankOf(s)); }
bool IsCorner(int s) { return IsEdgeCoordinate(FileOf(s)) && IsEdgeCoordinate(RankOf(s)); }
bool IsWhiteHeavy(uint8_t code) { return (code & 0x48) == 0x48; }

// White rooks, then white queens: from the piece table when it is valid.
template <class F>
bool AnyWhiteHeavyPiece(const TChessboard& b, F&& test) {
    const uint8_t rooks = b.m_aPieceCounts[PC_WR];
    if (b.m_bPieceSquaresValid) {
        // The table is read for two rooks at most, whatever the count says. The test on 64 drops
        // entries that name no board square.
        for (int i = 0; i < rooks && i < 2; ++i) {
            const uint8_t s = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (s < 64 && test(s)) return true;
        }
    } else {
        for (int s = 0; s < 64; ++s)
            if (b.m_aSquares[s] == WR && test(uint8_t(s))) return true;
    }
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        return b.m_aPieceCounts[PC_WQ] != 0 && q < 64 && test(q);
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WQ && test(uint8_t(s))) return true;
    return false;
}

// The first piece from (x, y) (excluded) in steps of (dx, dy) is a white rook
// or queen.
bool FirstPieceIsWhiteHeavy(const TChessboard& b, int x, int y, int dx, int dy) {
    // The start square is not examined, so a piece standing on it neither counts nor blocks.
    const uint8_t s = FirstOccupiedSquare(b.m_aSquares, x, y, dx, dy);
    return s != kNoSquare && IsWhiteHeavy(b.m_aSquares[s]);
}

// Walking from `from` (excluded) by `step` squares, `target` comes before any
// occupied square.
bool IsRunClear(const TChessboard& b, int file, int rank, int fileStep, int rankStep, int target) {
    for (file += fileStep, rank += rankStep; IsOnBoard(file, rank); file += fileStep, rank += rankStep) {
        // The target is compared before occupancy is read, so a piece standing on the target
        // itself does not spoil the run. A target that is not ahead in this direction ends at the
        // board edge with false.
        if (SquareOf(file, rank) == target) return true;
        if (b.m_aSquares[SquareOf(file, rank)]) return false;
    }
    return false;
}

// A white heavy piece on `s` as a fence of the black king (see the header).
bool FencesBlackKing(TChessboard& b, uint8_t s) {
    const int pf = FileOf(s), pr = RankOf(s);
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int8_t f8 = int8_t(pf), r8 = int8_t(pr);
    if (KingDistance(s, b.BlackKingSquare()) == 1) {
        // With Black to move, an adjacent piece that can be taken is no fence. With White to move
        // this question is skipped.
        if (!b.IsWhiteToMove()) {
            bool capturable;
            const uint8_t checker = b.m_nBlackChecker;
            // Another piece gives check, so taking this one with anything but the king would leave
            // that check standing. Only the king's capture is weighed, and the king is lifted so
            // that a white line running through its square still guards s.
            if (checker != kNoSquare && checker != s) {
                const uint8_t king = b.BlackKingSquare();
                b.m_aSquares[king] = 0;
                capturable = !b.IsSquareAttackedByWhiteScanning(f8, r8);
                b.m_aSquares[king] = BK;
            } else {
                uint8_t attacker;
                capturable = !b.IsSquareAttackedByWhite(f8, r8) ||
                             b.FindUnpinnedBlackAttackerExceptKing(f8, r8, &attacker) != 0;
            }
            if (capturable) return false;
        }
        // Side by side on a file or rank is enough. A diagonal neighbour goes on to the run tests
        // below.
        if (pf == kf || pr == kr) return true;
    }
    if (std::abs(pf - kf) == 1) {
        const int step = Sign(kr - pr);
        // The run must reach one rank past the king, or the king's own rank at the board edge.
        // With the king on e5 and a rook on d1, step is 1 and d2 to d5 must be empty, with d6 as
        // target; with the king on e8 the target is d8.
        const int t = IsOnBoard(0, kr + step) ? kr + step : kr;
        if (step != 0 && IsRunClear(b, pf, pr, 0, step, SquareOf(pf, t))) return true;
    }
    if (std::abs(pr - kr) == 1) {
        const int step = Sign(kf - pf);
        const int t = IsOnBoard(kf + step, 0) ? kf + step : kf;
        if (step != 0 && IsRunClear(b, pf, pr, step, 0, SquareOf(t, pr))) return true;
    }
    return false;
}

// The queen's routes onto a line, written once for files and ranks: x is the
// coordinate that names the line (file or rank), y the one along it.
template <bool OnFile>
struct TLineAxes {
    // For ranks the pair is swapped: Square(3, 6) is then file 6, rank 3, which is g4.
    static uint8_t Square(int x, int y) { return OnFile ? SquareOf(x, y) : SquareOf(y, x); }
    static int X(int s) { return OnFile ? FileOf(s) : RankOf(s); }
    static int Y(int s) { return OnFile ? RankOf(s) : FileOf(s); }
};

// Tries the queen's straight move onto the line first, then its two diagonal arrivals. A queen
// already on the line is settled separately and never gets to the diagonals.
template <bool OnFile>
bool CanQueenReachLine(const TChessboard& b, int lineX, int targetY, uint8_t queen) {
    using A = TLineAxes<OnFile>;
    if (queen >= 64 || targetY < 0 || targetY > 7 || lineX < 0 || lineX > 7) return false;
    const uint8_t target = A::Square(lineX, targetY);
    const int qx = A::X(queen), qy = A::Y(queen);
    const uint8_t* sq = b.m_aSquares;
    uint8_t attacker;
    auto unguarded = [&](uint8_t s) {
        return b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), &attacker) == 0;
    };
    auto clearToTarget = [&](uint8_t s) { return s == target || IsBetweenEmpty(sq, s, target); };

    if (qx != lineX) {
        // Along the queen's own line onto the target line.
        const uint8_t arrival = A::Square(lineX, qy);
        // A black piece on the arrival square may be captured, a white one blocks. The guard test
        // leaves the black king out.
        if (IsBetweenEmpty(sq, queen, arrival) && !IsWhitePiece(sq[arrival]) && clearToTarget(arrival) &&
            !b.DoesWhiteMoveBreakPin(queen, arrival) && unguarded(arrival))
            return true;
    } else {
        // Already on the line: one piece in between, which White can move away
        // or the queen can take.
        if (qy == targetY) return false;
        const int step = Sign(qy - targetY);
        uint8_t between = kNoSquare;
        int count = 0;
        // Walks from the target towards the queen and remembers the first piece met. Exactly one
        // piece must stand between: with none or with several the answer is false.
        for (int y = targetY + step; y != qy; y += step) {
            const uint8_t s = A::Square(lineX, y);
            if (sq[s] && count++ == 0) between = s;
        }
        if (count != 1) return false;
        if (IsWhitePiece(sq[between])) return true;
        return !b.DoesWhiteMoveBreakPin(queen, between) && unguarded(between);
    }

    // A diagonal move changes both coordinates equally, so the distance to the line gives the two
    // arrivals. A queen on d1 aiming at the g-file has v = 3: y = 3 gives g4, and y = -3 is off
    // the board.
    const int v = std::abs(qx - lineX);
    bool reached = false;
    for (int side : {1, -1}) {
        const int y = qy + side * v;
        if (y < 0 || y > 7) continue;
        const uint8_t arrival = A::Square(lineX, y);
        uint8_t anyAttacker;
        reached = IsBetweenEmpty(sq, queen, arrival) && clearToTarget(arrival) && !IsWhitePiece(sq[arrival]) &&
                  b.FindUnpinnedBlackAttacker(int8_t(FileOf(arrival)), int8_t(RankOf(arrival)), &anyAttacker) == 0;
        if (reached) return true;
    }
    return reached;
}

} // namespace

// The squares are judged purely as a set, in any order, and entries of 64 or more are ignored. For
// example a1, b1, a2 passes with two near-corner squares, and a1, b1, c1 passes because c1 touches
// b1.
bool HasCornerEdgeSquarePattern(const uint8_t* squares, uint8_t count) {
    bool corner = false;
    int nearCorner = 0;
    uint8_t lastNear = kNoSquare;
    for (int i = 0; i < count; ++i) {
        const uint8_t s = squares[i];
        if (s >= 64) continue;
        if (IsCorner(s)) {
            corner = true;
        } else if (IsEdgeSquare(s) &&
                   std::max(g_aEdgeDistance[FileOf(s)], g_aEdgeDistance[RankOf(s)]) == 1) {
            ++nearCorner;
            lastNear = s;
        }
    }
    if (!corner || nearCorner == 0) return false;
    if (nearCorner >= 2) return true;
    // Exactly one near-corner square was found, so lastNear is that one. The corner is excluded as
    // its partner, since it always touches it and would make the test pass by itself.
    for (int i = 0; i < count; ++i) {
        const uint8_t s = squares[i];
        if (s < 64 && s != lastNear && IsEdgeSquare(s) && !IsCorner(s) && KingDistance(s, lastNear) == 1)
            return true;
    }
    return false;
}

// Looks from the square where the file crosses the king's rank, then up and down from it. A piece
// on the crossing square does not stop the two walks.
bool TChessboard::IsFileHeldByWhiteHeavyPiece(int file) const {
    if (file < 0 || file > 7) return false;
    const int kr = m_nBlackKingRank;
    if (IsWhiteHeavy(m_aSquares[SquareOf(file, kr)])) return true;
    return FirstPieceIsWhiteHeavy(*this, file, kr, 0, 1) || FirstPieceIsWhiteHeavy(*this, file, kr, 0, -1);
}

bool TChessboard::IsRankHeldByWhiteHeavyPiece(int rank) const {
    if (rank < 0 || rank > 7) return false;
    const int kf = m_nBlackKingFile;
    if (IsWhiteHeavy(m_aSquares[SquareOf(kf, rank)])) return true;
    return FirstPieceIsWhiteHeavy(*this, kf, rank, 1, 0) || FirstPieceIsWhiteHeavy(*this, kf, rank, -1, 0);
}

bool TChessboard::IsBlackKingNeighbourGuardedByBlackOfficer() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            // Squares held by Black's own pieces are no flights and are skipped; empty and
            // white-held ones are examined.
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            uint8_t list[40];
            const uint8_t n = ListUnpinnedBlackAttackersExceptKing(int8_t(f), int8_t(r), list);
            for (int i = 0; i < n; ++i)
                if (list[i] < 64 && !IsBlackPawnKind(m_aSquares[list[i]])) return true;
        }
    return false;
}

bool TChessboard::DoesWhiteHeavyPieceFenceBlackKing() {
    // The board is read again for each visited square, so a table entry without a heavy piece on
    // it is passed over.
    return AnyWhiteHeavyPiece(*this, [&](uint8_t s) { return IsWhiteHeavy(m_aSquares[s]) && FencesBlackKing(*this, s); });
}

uint8_t TChessboard::CountBlackKingOuterRingFreeSquaresUpToThree() const {
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            // Keeps only the outer ring, where at least one offset is 2; the inner 3 x 3 block is
            // dropped.
            if (std::abs(df) != 2 && std::abs(dr) != 2) continue;
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            if (IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
            // Stops at three, so a result of 3 means three or more.
            if (++count == 3) return count;
        }
    return count;
}

uint8_t TChessboard::CountFlightsAroundSquareEdgeHalf(int file, int rank) {
    const uint8_t king = BlackKingSquare();
    // With the king lifted, white lines run on through its square, and that square can itself
    // count as a flight when it is next to the given one. The loop has no early return, so the
    // king is put back on every path.
    m_aSquares[king] = 0;
    int flights = 0, edge = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            if (IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
            ++flights;
            if (IsEdgeSquare(SquareOf(f, r))) ++edge;
        }
    m_aSquares[king] = BK;
    // Two edge flights weigh as one, and the division rounds down, so a single edge flight keeps
    // full weight. Around a1 with all three neighbours free, flights is 3 and edge is 2, giving 2.
    return uint8_t(flights - edge / 2);
}

bool TChessboard::CanWhiteQueenAttackSquareAlongFile(int file, int rank, uint8_t queen) const {
    return CanQueenReachLine<true>(*this, file, rank, queen);
}

bool TChessboard::CanWhiteQueenAttackSquareAlongRank(int file, int rank, uint8_t queen) const {
    // The line is now named by the rank, so rank and file trade places in the call.
    return CanQueenReachLine<false>(*this, rank, file, queen);
}
