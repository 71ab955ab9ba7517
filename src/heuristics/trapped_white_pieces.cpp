// White pieces shut in by pawns for good: every square they could go to is
// pawn-blocked. The quicker-mate drivers and the set-up discount such pieces.
#include "board/chessboard.h"

namespace {

// Judges from the present board whether white pieces still have a way out. IsSquarePawnBlocked
// settles a single square, mainly by looking for a black pawn that may take there. The queen and
// rook tests apply it outward from the piece, answering false at the first exit and true once
// every direction is closed. CanBlackPawnRunFree then uses such answers for white pieces on or
// beside a black pawn's path. Files and ranks count from 0, and a guarding black pawn stands one
// rank above the square it guards.
inline uint8_t At(const TChessboard& b, int file, int rank) { return b.m_aSquares[SquareOf(file, rank)]; }

// The black pawn on (pf, pr) may take on (tf, tr) without uncovering its king.
inline bool CanBlackPawnTake(const TChessboard& b, int pf, int pr, int tf, int tr) {
    // The board test comes first and short-circuits, so callers may pass file - 1 or file + 1 from
    // an edge file without reading outside the array.
    return IsOnBoard(pf, pr) && IsBlackPawnKind(At(b, pf, pr)) &&
           !b.DoesBlackMoveBreakPin(SquareOf(pf, pr), SquareOf(tf, tr));
}

// A free black pawn diagonally above the square guards it (left, then right).
inline bool IsGuardedByFreeBlackPawn(const TChessboard& b, int file, int rank) {
    return CanBlackPawnTake(b, file - 1, rank + 1, file, rank) || CanBlackPawnTake(b, file + 1, rank + 1, file, rank);
}

inline bool HasBlackPawns(const TChessboard& b) { return b.m_aPieceCounts[PC_BP] != 0; }

// A white piece stands there that the black pawn in front holds in place.
bool IsWhitePieceHeldInPlace(TChessboard& b, int file, int rank) {
    return IsWhitePiece(At(b, file, rank)) && b.IsWhitePieceHeldByBlackPawn(int8_t(file), int8_t(rank)) == 0;
}

// Pinned against the black king under the edge rule.
bool IsPinnedAgainstBlackKing(const TChessboard& b, int file, int rank) {
    const uint8_t square = SquareOf(file, rank);
    if (!AreAligned(square, b.BlackKingSquare())) return false;
    const bool edgeFile = file == 0 || file == 7, edgeRank = rank == 0 || rank == 7;
    if (edgeFile || edgeRank) {
        if (b.BlackKingEdgeDistance() != 0) return false;
        // An edge piece counts only when the king is on that same edge. With the king on e8, a
        // piece on a4 shares a diagonal with it but not the a-file, so the answer is false.
        if (!((edgeFile && b.m_nBlackKingFile == file) || (edgeRank && b.m_nBlackKingRank == rank))) return false;
    }
    return b.IsPinLineToBlackKing(int8_t(file), int8_t(rank));
}

// Black could take back on X (a black pawn's square) at once.
bool CanBlackRetakeOn(TChessboard& b, int file, int rank) {
    const uint8_t square = SquareOf(file, rank);
    const bool nextToKing = KingDistance(square, b.BlackKingSquare()) == 1;
    const uint8_t checker = b.m_nBlackChecker;
    // With no checker, or with the checker on this very square, the king and the other pieces may
    // retake. With a checker elsewhere only a king move onto the square is considered.
    if (checker == kNoSquare || checker == square) {
        if (nextToKing && !b.IsSquareAttackedByWhite(int8_t(file), int8_t(rank))) return true;
        uint8_t taker;
        return b.FindUnpinnedBlackAttackerExceptKing(int8_t(file), int8_t(rank), &taker) != 0;
    }
    if (!nextToKing) return false;
    const uint8_t king = b.BlackKingSquare(), code = b.m_aSquares[king];
    // The king is lifted so that it cannot shield the square from a white line piece behind it.
    // Its code must go back before the method returns.
    b.m_aSquares[king] = 0;
    const bool guarded = b.IsSquareAttackedByWhite(int8_t(file), int8_t(rank));
    b.m_aSquares[king] = code;
    return !guarded;
}

// The white king on the first rank behind a defended black pawn that no
// other white piece can take: the rook cannot pass there.
bool IsWhiteKingBehindHeldPawn(const TChessboard& b, int file, int rank) {
    if (rank != 0 || At(b, file, rank) != WK || !IsBlackPawnKind(At(b, file, 1))) return false;
    if (!b.IsSquareAttackedByBlackExceptKing(int8_t(file), 1)) return false;
    uint8_t taker;
    return b.FindUnpinnedWhiteAttackerExceptKing(int8_t(file), 1, &taker) == 0;
}

} // namespace

bool TChessboard::IsSquarePawnBlocked(int8_t file, int8_t rank) {
    const uint8_t code = At(*this, file, rank);
    // A white pawn with a black piece ahead and none on either capture square cannot move, so it
    // fills its square for good. The test rank < 7 keeps the look ahead on the board.
    if (code == WP && rank < 7 && IsBlackPiece(At(*this, file, rank + 1))) {
        const bool left = file > 0 && IsBlackPiece(At(*this, file - 1, rank + 1));
        const bool right = file < 7 && IsBlackPiece(At(*this, file + 1, rank + 1));
        if (!left && !right) return true;
    }
    // A black officer can be captured, so its square is not blocked here even when a pawn guards
    // it. Pawns and the king go on to the guard test.
    if (IsBlackPiece(code) && code != BK && !IsBlackPawnKind(code)) return false;
    // A guard stands one rank higher and no black pawn can be on rank 7, so squares on ranks 6 and
    // 7 have no guard.
    if (rank >= 6 || !HasBlackPawns(*this)) return false;
    return IsGuardedByFreeBlackPawn(*this, file, rank);
}

bool TChessboard::AreAllNeighbourSquaresPawnBlocked(uint8_t square) {
    const int file = FileOf(square), rank = RankOf(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // Neighbours off the board count as closed: from a corner just three squares are
            // tested.
            if ((!df && !dr) || !IsOnBoard(file + df, rank + dr)) continue;
            if (!IsSquarePawnBlocked(int8_t(file + df), int8_t(rank + dr))) return false;
        }
    return true;
}

bool TChessboard::IsWhiteQueenTrappedByPawns(uint8_t square) {
    const int file = FileOf(square), rank = RankOf(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int nf = file + df, nr = rank + dr;
            if (!IsOnBoard(nf, nr)) continue;
            if (IsSquarePawnBlocked(int8_t(nf), int8_t(nr))) {
                // Past the blocked neighbour the empty squares must stay blocked.
                for (int f = nf + df, r = nr + dr; At(*this, f - df, r - dr) == 0; f += df, r += dr) {
                    if (!IsOnBoard(f, r)) break;
                    // A held white piece closes the line as well, and being on an occupied square
                    // it ends the walk at the next loop condition, which reads the square just
                    // passed.
                    if (!IsSquarePawnBlocked(int8_t(f), int8_t(r)) && !IsWhitePieceHeldInPlace(*this, f, r))
                        return false;
                }
                continue;
            }
            const bool edgeFile = nf == 0 || nf == 7, edgeRank = nr == 0 || nr == 7;
            if (edgeFile && edgeRank) continue; // a corner is no exit
            if (!edgeFile && !edgeRank) return false;
            // An open edge square is excused when the next square along the edge is blocked. For a
            // queen on b3 heading to a4, nf = 0 and nr = 3, so a5 must be blocked. Heading
            // straight to a3 yields a3 again, which counts as an exit. As corners were skipped,
            // the tested square is on the board.
            const int tf = edgeFile ? nf : nf + df, tr = edgeFile ? nr + dr : nr;
            if ((tf == nf && tr == nr) || !IsSquarePawnBlocked(int8_t(tf), int8_t(tr))) return false;
        }
    return true;
}

bool TChessboard::IsWhiteRookTrappedByPawns(uint8_t square) {
    static constexpr int kDirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const bool blackPawns = HasBlackPawns(*this);
    for (const auto& d : kDirs) {
        int f = FileOf(square) + d[0], r = RankOf(square) + d[1];
        bool closed = false;
        while (!closed) {
            if (!IsOnBoard(f, r)) break; // the direction ends
            const uint8_t x = At(*this, f, r);
            if (IsSquarePawnBlocked(int8_t(f), int8_t(r))) {
                // An occupied blocked square stops the rook. An empty one can still be crossed, so
                // the squares behind it need testing too.
                if (x) break;
                // Through empty blocked squares to the first other one.
                for (;;) {
                    f += d[0];
                    r += d[1];
                    if (!IsOnBoard(f, r)) break;
                    if (!IsSquarePawnBlocked(int8_t(f), int8_t(r))) {
                        if (!IsWhitePieceHeldInPlace(*this, f, r)) return false;
                        break; // a white piece that cannot get out of the way
                    }
                    if (At(*this, f, r)) break;
                }
                break;
            }
            if (IsBlackPawnKind(x) && r < 6 && blackPawns && IsGuardedByFreeBlackPawn(*this, f, r))
                break;
            if (IsBlackPawnKind(x) && CanBlackRetakeOn(*this, f, r)) {
                uint8_t attackers[32];
                // With fewer than two attackers White cannot answer Black's retake, so the pawn
                // closes the direction. A second attacker sends it on to the later tests.
                if (ListUnpinnedWhiteAttackersExceptKing(int8_t(f), int8_t(r), attackers) < 2) break;
            }
            // IsSquarePawnBlocked answers false for black officers, so a guarded bishop or knight
            // has to be caught here.
            if ((x == BB || x == BN) && r < 6 && blackPawns && IsGuardedByFreeBlackPawn(*this, f, r)) break;
            // Any other square.
            if (r < 6 && blackPawns) {
                const bool twoGuards =
                    f > 0 && f < 7 && CanBlackPawnTake(*this, f - 1, r + 1, f, r) && CanBlackPawnTake(*this, f + 1, r + 1, f, r);
                const bool heldGuard =
                    (CanBlackPawnTake(*this, f - 1, r + 1, f, r) &&
                     IsSquareHeldByBlackPawnOrBishop(int8_t(f - 1), int8_t(r + 1))) ||
                    (CanBlackPawnTake(*this, f + 1, r + 1, f, r) &&
                     IsSquareHeldByBlackPawnOrBishop(int8_t(f + 1), int8_t(r + 1)));
                // A pawn-guarded square gets this far only with some other black officer on it.
                // The direction stays undecided and the next square goes through the same tests.
                if (twoGuards || heldGuard) {
                    f += d[0];
                    r += d[1];
                    continue;
                }
            }
            if (IsWhiteKingBehindHeldPawn(*this, f, r)) break;
            return false;
        }
    }
    return true;
}

bool TChessboard::CanBlackPawnRunFree(int8_t file, int8_t rank) {
    // On the last rank no path is left to scan, so only the white king's distance counts.
    if (rank == 0) return KingDistance(WhiteKingSquare(), SquareOf(file, 0)) > 1;
    for (int r = rank - 1; r >= 0; --r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r), code = m_aSquares[s];
            if (!code) continue;
            // A pinned black piece cannot step aside and bars the file; an unpinned one is passed
            // over.
            if (f == file && IsBlackPiece(code) && code != BK && IsPinnedAgainstBlackKing(*this, f, r)) return false;
            if (code == WK || code == WP) return false;
            if (!IsWhitePiece(code)) continue;
            if (f != file) {
                bool matters = false;
                // Pieces on the neighbour files count only if they hit a square still ahead. For a
                // pawn on e4 these are e3, e2 and e1: a knight on d2 hits none and is skipped, a
                // bishop on d2 hits e3 and goes to the trap test.
                for (int t = rank - 1; t >= 0 && !matters; --t) matters = DoesPieceAttackSquare(SquareOf(file, t), s);
                if (!matters) continue;
            }
            bool trapped = false;
            switch (code) {
            case WB: trapped = IsWhiteBishopTrappedByPawns(s); break;
            case WR: trapped = IsWhiteRookTrappedByPawns(s); break;
            case WQ: trapped = IsWhiteQueenTrappedByPawns(s); break;
            case WN: trapped = AreAllNeighbourSquaresPawnBlocked(s); break;
            default: break;
            }
            if (trapped) return false;
        }
    return true;
}
