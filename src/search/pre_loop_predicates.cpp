// Board tests from which the node move filter computes its per-node facts
// before the scoring loop: who checks White, which white piece can stop a
// black pawn, and which pawns are loose.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "search/filter_piece_terms_shared.h"
#include "search/node_filter_predicates.h"


namespace {

bool IsWhiteOfficer(uint8_t code) { return IsWhitePiece(code) && (code & 0x1F) >= PK_BISHOP; }

// 16 x king distance + rank difference + file difference.
uint8_t DistanceKey(uint8_t a, uint8_t b) {
    // The difference sum is at most 14, so it never outweighs one step of king distance and merely
    // breaks ties. Three files and one rank apart gives 16 * 3 + 1 + 3 = 52. The largest key on
    // the board is 126.
    return uint8_t(16 * KingDistance(a, b) + std::abs(RankOf(a) - RankOf(b)) + std::abs(FileOf(a) - FileOf(b)));
}

// A set holds 23 squares; the pawn sets here never need more.
void AddSquare(TSquareList& set, uint8_t square) {
    // When the set is full, a square already in it still goes to Insert, while a new one is
    // dropped silently.
    if (set.m_nCount < sizeof(set.m_aSquares) || set.Contains(square)) set.Insert(square);
}

bool AreBetweenEmpty(const uint8_t* squares, int a, int b) {
    const int sf = Sign(FileOf(b) - FileOf(a)), sr = Sign(RankOf(b) - RankOf(a));
    // Both end squares are left out of the test, and neighbouring or equal squares give true. The
    // squares must share a rank, file or diagonal: from a1 towards b3 the steps go b2, c3 and so
    // on, miss the end square and run off the board.
    for (int f = FileOf(a) + sf, r = RankOf(a) + sr; f != FileOf(b) || r != RankOf(b); f += sf, r += sr)
        if (squares[SquareOf(f, r)]) return false;
    return true;
}

} // namespace

// Pawns are tried first, then the lines, then knight jumps, and the first hit is returned. In a
// double check the caller therefore learns of one checker, not both.
uint8_t TChessboard::FindPieceCheckingWhiteKing() const {
    const int kf = m_nWhiteKingFile, kr = m_nWhiteKingRank;
    // Black pawns capture downwards, so a checking pawn stands one rank above the king. With the
    // king on the 7th rank it would have to stand on the 8th, where no pawn can be; the bound also
    // keeps kr + 1 on the board.
    if (kr < 6) {
        if (kf > 0 && IsBlackPawnKind(m_aSquares[SquareOf(kf - 1, kr + 1)])) return SquareOf(kf - 1, kr + 1);
        if (kf < 7 && IsBlackPawnKind(m_aSquares[SquareOf(kf + 1, kr + 1)])) return SquareOf(kf + 1, kr + 1);
    }
    for (const auto& l : kKingStepsStraightFirstPlus) {
        // A piece on a diagonal must carry bit 0x04, one on a rank or file bit 0x08, each together
        // with 0x80. The first occupied square ends the ray, so a piece of either colour shields
        // the king from what stands behind it.
        const uint8_t mask = l[0] && l[1] ? 0x84 : 0x88;
        for (int f = kf + l[0], r = kr + l[1]; IsOnBoard(f, r); f += l[0], r += l[1]) {
            const uint8_t c = m_aSquares[SquareOf(f, r)];
            if (!c) continue;
            if (IsBlackPiece(c) && (c & mask) == mask) return SquareOf(f, r);
            break;
        }
    }
    for (const auto& j : kKnightJumpsClockwise)
        if (IsOnBoard(kf + j[0], kr + j[1]) && m_aSquares[SquareOf(kf + j[0], kr + j[1])] == BN)
            return SquareOf(kf + j[0], kr + j[1]);
    return kNoSquare;
}

uint8_t TChessboard::GetCheckingPiece(int8_t& file, int8_t& rank) const {
    uint8_t s = m_nWhiteChecker;
    // The value 64 has the square looked up here: below the root it is taken as the arrival square
    // of the node's move, at the root the board is scanned. If the result is still 64 or more, 0
    // is returned and file and rank keep the caller's values.
    if (s == 64) s = m_pParent ? m_move.m_nTo : FindPieceCheckingWhiteKing();
    if (s >= 64) return 0;
    file = int8_t(FileOf(s));
    rank = int8_t(RankOf(s));
    return m_aSquares[s];
}

// Reaches the target in one move along an open line, or in two by way of a corner square. A larger
// move count buys nothing more than two moves, and the two-move route does not ask whether Black
// attacks the target.
bool TChessboard::CanRookReachSquareInMoves(uint8_t rook, int8_t file, int8_t rank, uint8_t moves) {
    const uint8_t target = SquareOf(file, rank);
    if (rook == target) return true;
    const int8_t rf = int8_t(FileOf(rook)), rr = int8_t(RankOf(rook));
    if ((rf == file || rr == rank) && CanLineBetweenSquaresOpen(rf, rr, file, rank)) return true;
    if (moves <= 1) return false;
    // From a1 to d5 the corners are a5 and d1. If rook and target already share a line, the
    // corners coincide with those two squares and are skipped, so a blocked line is not bypassed.
    // A corner must be empty; capturing on it is not considered.
    for (const uint8_t corner : {SquareOf(rf, rank), SquareOf(file, rr)}) {
        if (corner == rook || corner == target || m_aSquares[corner]) continue;
        if (!AreBetweenEmpty(m_aSquares, rook, corner) || !AreBetweenEmpty(m_aSquares, corner, target)) continue;
        if (!IsSquareAttackedByBlack(int8_t(FileOf(corner)), int8_t(RankOf(corner)))) return true;
    }
    return false;
}

// Like the rook test, but the stopover is searched along the four diagonals from the bishop. A
// target of the other square colour is never on a diagonal with a stopover, so the search ends
// with false.
bool TChessboard::CanBishopReachSquareInMoves(uint8_t bishop, int8_t file, int8_t rank, uint8_t moves) {
    const uint8_t target = SquareOf(file, rank);
    if (bishop == target) return true;
    const int8_t bf = int8_t(FileOf(bishop)), br = int8_t(RankOf(bishop));
    if (AreOnDiagonal(bishop, target) && CanLineBetweenSquaresOpen(bf, br, file, rank)) return true;
    if (moves <= 1) return false;
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2)
            for (int f = bf + df, r = br + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t s = SquareOf(f, r);
                const uint8_t c = m_aSquares[s];
                // A white piece ends the ray before its square is tried, a black one only after
                // it, because the bishop may capture there but not go beyond.
                if (IsWhitePiece(c)) break;
                // The diagonal test has to precede AreBetweenEmpty, which relies on aligned
                // squares.
                if (s != target && AreOnDiagonal(s, target) && AreBetweenEmpty(m_aSquares, s, target) &&
                    !IsSquareAttackedByBlack(int8_t(f), int8_t(r)))
                    return true;
                if (c) break;
            }
    return false;
}

// Follows the pawn down its file and gives White one move more than the pawn has made steps. A
// pawn on f4 is tried on f4 with one move, f3 with two, f2 with three and f1 with four. Pieces
// standing in the pawn's way are not looked at.
bool TChessboard::CanWhiteOfficerStopBlackPawn(uint8_t pawn) {
    if (WhiteOfficers(*this) == 0) return false;
    const int pf = FileOf(pawn), n = RankOf(pawn);
    for (int j = 0; j <= n; ++j) {
        const int8_t tf = int8_t(pf), tr = int8_t(n - j);
        const uint8_t target = SquareOf(tf, tr);
        const uint8_t moves = uint8_t(j + 1);
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t c = m_aSquares[s];
            if (!IsWhiteOfficer(c)) continue;
            bool stops = false;
            switch (c) {
            case WB: stops = CanBishopReachSquareInMoves(s, tf, tr, moves); break;
            case WR: stops = CanRookReachSquareInMoves(s, tf, tr, moves); break;
            case WQ:
                // The queen needs a target Black does not attack. For the pawn's present square
                // she must also stand on it or have an open line; for squares further down, with
                // two or more moves, reaching them is taken for granted.
                stops = !IsSquareAttackedByBlack(tf, tr) &&
                        (j >= 1 || s == target ||
                         (AreAligned(s, target) && CanLineBetweenSquaresOpen(int8_t(FileOf(s)), int8_t(RankOf(s)), tf, tr)));
                break;
            case WN:
                stops = s == target || IsKnightJump(s, target);
                // With two or more moves a knight may go through one stopover, which must be free
                // of white pieces and not attacked by Black. The target itself gets no such attack
                // test.
                for (int k = 0; k < 8 && !stops && j >= 1; ++k) {
                    const int f = FileOf(s) + kKnightJumpsClockwise[k][0], r = RankOf(s) + kKnightJumpsClockwise[k][1];
                    if (!IsOnBoard(f, r)) continue;
                    const uint8_t via = SquareOf(f, r);
                    stops = !IsWhitePiece(m_aSquares[via]) && !IsSquareAttackedByBlack(int8_t(f), int8_t(r)) &&
                            IsKnightJump(via, target);
                }
                break;
            default: break;
            }
            if (stops) return true;
        }
    }
    return false;
}

// Looks at each white pawn on the 7th rank with an empty square ahead and asks whether the black
// king could take the pawn or the new queen. One surviving promotion is enough; other black pieces
// are not weighed here.
bool TChessboard::CanPromotedQueenSurvive() {
    const uint8_t bk = BlackKingSquare();
    uint8_t list[32];
    for (uint8_t s = 48; s < 56; ++s) {
        if (m_aSquares[s] != WP || m_aSquares[s + 8]) continue;
        const uint8_t promotion = uint8_t(s + 8);
        const int8_t f = int8_t(FileOf(s));
        const int d = KingDistance(bk, promotion);
        if (d > 2) return true;
        // With the king next to the promotion square, the pawn must be protected where it stands
        // and the promotion square covered too. Two attackers of that square suffice; a single one
        // must itself be protected by White.
        if (d == 1) {
            if (!IsSquareAttackedByWhite(f, 6)) continue;
            const uint8_t n = ListWhiteAttackers(f, 7, list);
            if (n >= 2) return true;
            if (n == 1) {
                const uint8_t a = list[0] & 63;
                if (IsSquareAttackedByWhite(int8_t(FileOf(a)), int8_t(RankOf(a)))) return true;
            }
            continue;
        }
        const bool besideOnSeventh = RankOf(bk) == 6 && std::abs(FileOf(bk) - f) == 1;
        // At distance two from the promotion square the king can still touch the pawn from the 6th
        // rank: with the pawn on e7 and the king on d6, e8 is two steps away but e7 one. An
        // unprotected pawn then fails.
        const bool hitsUnprotected = KingDistance(bk, s) == 1 && !IsSquareAttackedByWhite(f, 6);
        if (!besideOnSeventh && !hitsUnprotected) return true;
    }
    return false;
}

// Adds to the set the black pawns away from their king that no black pawn defends, and returns the
// smallest distance key to the white king. kingKey belongs to that same pawn, the first in square
// order on a tie. With no such pawn the result is 127, above any real key, and kingKey is left
// untouched.
uint8_t TChessboard::FindNearestLooseBlackPawn(TSquareList& set, uint8_t& kingKey) const {
    const uint8_t bk = BlackKingSquare(), wk = WhiteKingSquare();
    uint8_t best = 127;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s]) || KingDistance(s, bk) <= 1) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (r < 6) {
            bool defended = false;
            for (int df = -1; df <= 1 && !defended; df += 2) {
                if (!IsOnBoard(f + df, r + 1) || !IsBlackPawnKind(m_aSquares[SquareOf(f + df, r + 1)])) continue;
                const uint8_t d = SquareOf(f + df, r + 1);
                // A defending pawn pinned to its king does not count as a defender. One free
                // defender on either side is enough to keep the pawn out of the set.
                defended = !AreAligned(d, bk) || !IsPinLineToBlackKing(int8_t(FileOf(d)), int8_t(RankOf(d)));
            }
            if (defended) continue;
        }
        AddSquare(set, s);
        const uint8_t key = DistanceKey(s, wk);
        if (key < best) {
            best = key;
            kingKey = DistanceKey(s, bk);
        }
    }
    return best;
}

// Here the largest key wins, and 255 stands for no loose pawn. Unlike on the black side, a pawn
// next to its own king is still listed.
uint8_t TChessboard::FindFarthestLooseWhitePawn(TSquareList& set) const {
    const uint8_t wk = WhiteKingSquare();
    int best = -1;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP || CanWhitePawnCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        AddSquare(set, s);
        best = std::max<int>(best, DistanceKey(s, wk));
    }
    return best < 0 ? 255 : uint8_t(best);
}

bool TChessboard::HasOtherWhitePawnSafeMove(uint8_t leading) const {
    const int leadingRank = RankOf(leading);
    // Starting at the leading pawn's rank leaves out the pawns behind it, and stopping before the
    // 8th rank keeps s + 8 on the board.
    for (uint8_t s = SquareOf(0, leadingRank); s < 56; ++s) {
        if (s == leading || m_aSquares[s] != WP) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (!m_aSquares[s + 8] && !IsSquareAttackedByBlack(int8_t(f), int8_t(r + 1))) return true;
        // Captures count just for pawns level with the leading one; those further up are judged by
        // their single push alone.
        if (r != leadingRank) continue;
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(f + df, r + 1) && IsBlackPiece(m_aSquares[SquareOf(f + df, r + 1)]) &&
                !IsSquareAttackedByBlack(int8_t(f + df), int8_t(r + 1)))
                return true;
    }
    return false;
}

void CollectBlackPawnTargets(const uint8_t* squares, const TSquareList& source, TSquareList& out) {
    for (int i = 0; i < source.m_nCount; ++i)
        if (source.m_aSquares[i] < 64 && IsBlackPawnKind(squares[source.m_aSquares[i]])) AddSquare(out, source.m_aSquares[i]);
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(squares[s]) || source.Contains(s)) continue;
        bool facing = false;
        // A pawn outside the source list is added when no white pawn stands below it on its own or
        // a neighbouring file. For a black pawn on d5, a white pawn on c4 or d2 keeps it out, one
        // on c5 does not.
        for (int f = std::max(0, FileOf(s) - 1); f <= std::min(7, FileOf(s) + 1) && !facing; ++f)
            for (int r = 0; r < RankOf(s) && !facing; ++r) facing = squares[SquareOf(f, r)] == WP;
        if (!facing) AddSquare(out, s);
    }
}

// The king may stand anywhere; whether it is in a corner is left to the caller.
bool TChessboard::IsBlackPieceNearCorneredKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && IsBlackPiece(m_aSquares[SquareOf(f, r)])) return true;
        }
    return false;
}

bool TChessboard::IsBlackPawnChainDefended(uint8_t square) const {
    const bool diagonal = m_aPieceCounts[PC_BB] || m_aPieceCounts[PC_BQ];
    const bool straight = m_aPieceCounts[PC_BR] || m_aPieceCounts[PC_BQ];
    auto holds = [&](int f, int r, uint8_t a, uint8_t b) {
        return IsOnBoard(f, r) && (m_aSquares[SquareOf(f, r)] == a || m_aSquares[SquareOf(f, r)] == b);
    };
    const int f = FileOf(square);
    // The walk begins above the given square and ends at the first square without a black pawn, so
    // with none directly above the answer is false. Bishops, rooks and queens count as defenders
    // only when they touch a pawn of the chain; from a distance they are ignored.
    for (int r = RankOf(square) + 1; r <= 6 && IsBlackPawnKind(m_aSquares[SquareOf(f, r)]); ++r) {
        if (diagonal)
            for (int df = -1; df <= 1; df += 2)
                for (int dr = -1; dr <= 1; dr += 2)
                    if (holds(f + df, r + dr, BB, BQ)) return true;
        if (straight && (holds(f - 1, r, BR, BQ) || holds(f + 1, r, BR, BQ) || holds(f, r + 1, BR, BQ))) return true;
        for (const auto& j : kKnightJumpsClockwise)
            if (holds(f + j[0], r + j[1], BN, BN)) return true;
    }
    return false;
}

void TChessboard::SplitLooseBlackPawns(TSquareList& blocked, TSquareList& free) const {
    uint8_t found = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s]) || IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        const int f = FileOf(s);
        bool stopped = false;
        for (int r = RankOf(s) - 1; r >= 0 && !stopped; --r) {
            const uint8_t c = m_aSquares[SquareOf(f, r)];
            // The white king and other black pawns do not stop the advance; any other piece on the
            // path does.
            const bool passable = c == 0 || c == WK || IsBlackPawnKind(c);
            // A white pawn beside a path square attacks the square above it. For a black pawn on
            // d5 the first path square is d4, and a white pawn on c4 already hits d5.
            const bool pawnBeside = (f > 0 && m_aSquares[SquareOf(f - 1, r)] == WP) ||
                                    (f < 7 && m_aSquares[SquareOf(f + 1, r)] == WP);
            stopped = !passable || pawnBeside || FindUnpinnedWhiteAttackerExceptKing(int8_t(f), int8_t(r), &found);
        }
        AddSquare(stopped ? blocked : free, s);
    }
}

bool TChessboard::CanPassedPawnPromoteWithoutPiece(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    // An empty square or a king of either colour is left alone, and the promotion test runs on the
    // board as it stands.
    if (!code || (code & 0x1F) == PK_KING) return CanPassedWhitePawnPromoteInTime();
    TPieceRemoval removal(this, square);
    const bool promotes = CanPassedWhitePawnPromoteInTime();
    // The answer is taken while the piece is off the board, and the piece is put back before
    // returning so the caller finds the position unchanged.
    PutPiece(square, removal.m_nCode);
    return promotes;
}

uint8_t TChessboard::FindRookCutFile(const TSquareList& set) const {
    if (WhiteOfficers(*this) != 1 || m_aPieceCounts[PC_WR] != 1 || BlackOfficers(*this) != 0 || set.m_nCount < 2)
        return 0;
    const uint8_t rook = m_aWhitePieceSquares[WPS_ROOK1];
    if (!m_bPieceSquaresValid || rook >= 64 || m_aSquares[rook] != WR || RankOf(rook) != 0) return 0;
    // Each white pawn needs a black pawn ahead of it on its own or a neighbouring file; a single
    // passed one cancels the pattern.
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP) continue;
        bool facing = false;
        for (int f = std::max(0, FileOf(s) - 1); f <= std::min(7, FileOf(s) + 1) && !facing; ++f)
            for (int r = RankOf(s) + 1; r < 8 && !facing; ++r) facing = IsBlackPawnKind(m_aSquares[SquareOf(f, r)]);
        if (!facing) return 0;
    }
    // These keep the files of the last two listed black pawns on the 2nd rank; earlier ones are
    // pushed out.
    int d = -1, e = -1;
    for (int i = 0; i < set.m_nCount; ++i) {
        const uint8_t s = set.m_aSquares[i];
        if (s < 64 && RankOf(s) <= 1 && IsBlackPawnKind(m_aSquares[s])) {
            d = e;
            e = FileOf(s);
        }
    }
    // Pawns on b2 and f2 give files 1 and 5, four apart, and the result is the middle file 3. Real
    // results lie between 2 and 5, so 0 can serve as "no file".
    if (d < 0 || std::abs(d - e) != 4) return 0;
    // Black pawns on the 3rd or 4th rank beside either file spoil the pattern.
    for (uint8_t s = 0; s < 32; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s]) || RankOf(s) == 1) continue;
        const int f = FileOf(s);
        if (std::abs(f - d) == 1 || std::abs(f - e) == 1) return 0;
    }
    return uint8_t((d + e) / 2);
}

namespace {

// A neighbouring file of a pawn file held by nothing of either side's pawns
// that could take part: no black pawn up to `lastFreeRank`, on the 6th and
// 7th ranks only black pawns blocked by a white pawn, no white pawn on the
// 2nd or 3rd rank.
bool IsQuietNeighbourFile(const uint8_t* squares, int file, int lastFreeRank) {
    // The cap matters because a caller passes the pawn's rank plus one, which is 7 for a pawn on
    // the 7th rank.
    for (int r = 0; r <= std::min(lastFreeRank, 6); ++r)
        if (IsBlackPawnKind(squares[SquareOf(file, r)])) return false;
    for (int r = 5; r <= 6; ++r)
        if (IsBlackPawnKind(squares[SquareOf(file, r)]) && squares[SquareOf(file, r - 1)] != WP) return false;
    return squares[SquareOf(file, 1)] != WP && squares[SquareOf(file, 2)] != WP;
}

bool AreNeighbourFilesQuiet(const uint8_t* squares, int file, int lastFreeRank) {
    for (int f = file - 1; f <= file + 1; f += 2)
        if (f >= 0 && f < 8 && !IsQuietNeighbourFile(squares, f, lastFreeRank)) return false;
    return true;
}

// From a 2nd-rank pawn up its file: two black pawns close together before
// the 5th rank is passed.
bool HasPawnPairAbove(const uint8_t* squares, uint8_t pawn) {
    const int f = FileOf(pawn);
    auto at = [&](int r) { return r < 8 ? squares[SquareOf(f, r)] : uint8_t(0); };
    // An empty or foreign square moves the walk two ranks up. With black pawns on e2, e5 and e7
    // alone, e2 finds no partner, e3 is skipped over to e5, and e5 pairs with e7 across the empty
    // e6.
    for (int r = RankOf(pawn); r <= 4;) {
        if (IsBlackPawnKind(at(r))) {
            if (IsBlackPawnKind(at(r + 1)) || (at(r + 1) == 0 && IsBlackPawnKind(at(r + 2)))) return true;
            r += 1;
        } else {
            r += 2;
        }
    }
    return false;
}

} // namespace

// Writes files[0], the file of the pawn pair, and files[1], the file of a second pawn, only when
// it returns true; on false the array is untouched.
bool TChessboard::FindRookPawnPattern(uint8_t* files) const {
    if (!m_bPieceSquaresValid || m_aPieceCounts[PC_BP] <= 2) return false;
    const uint8_t rook = m_aWhitePieceSquares[WPS_ROOK1];
    if (rook >= 64 || m_aSquares[rook] != WR || RankOf(rook) != 0) return false;
    uint8_t pawns[16];
    int n = 0;
    // Square order puts the lowest pawns first, and the tests on pawns[0] and pawns[1] depend on
    // it.
    for (uint8_t s = 8; s < 56 && n < 16; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) pawns[n++] = s;
    if (n < 2 || RankOf(pawns[0]) != 1) return false;
    const uint8_t l1 = pawns[1];
    // If a white rook stands right below the first pawn, the second must be on the 2nd rank as
    // well. Otherwise the 3rd rank will do, provided no white pawn is on the three squares just
    // below that second pawn.
    if (m_aSquares[pawns[0] - 8] != WR) {
        if (RankOf(l1) > 2) return false;
        for (int df = -1; df <= 1; ++df)
            if (IsOnBoard(FileOf(l1) + df, RankOf(l1) - 1) && m_aSquares[SquareOf(FileOf(l1) + df, RankOf(l1) - 1)] == WP)
                return false;
    } else if (RankOf(l1) != 1) {
        return false;
    }
    if (m_nWhiteKingRank >= m_nBlackKingRank) return false;

    int a = -1;
    for (int i = 0; i < n && a < 0; ++i)
        if (RankOf(pawns[i]) == 1 && HasPawnPairAbove(m_aSquares, pawns[i])) a = FileOf(pawns[i]);
    if (a < 0) return false;
    if (!IsBlackPawnKind(m_aSquares[SquareOf(a, 2)]) && !IsBlackPawnKind(m_aSquares[SquareOf(a, 3)])) return false;
    if (!AreNeighbourFilesQuiet(m_aSquares, a, 4)) return false;

    for (int i = 0; i < n; ++i) {
        const uint8_t s = pawns[i];
        // Pawns on the pair's file or directly blocked by a white pawn are passed over. The first
        // one left decides: if its neighbour files are not quiet, the search fails without trying
        // the others.
        if (FileOf(s) == a || m_aSquares[s - 8] == WP) continue;
        if (!AreNeighbourFilesQuiet(m_aSquares, FileOf(s), RankOf(s) + 1)) return false;
        files[0] = uint8_t(a);
        files[1] = uint8_t(FileOf(s));
        return true;
    }
    return false;
}

namespace {

// White's officer for the pawn hunt: from a valid piece-square table the
// queen, else the first rook, bishop or knight; else the first officer on
// the board.
uint8_t FindHuntingOfficer(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (b.m_bPieceSquaresValid) {
        if (c[PC_WQ]) return b.m_aWhitePieceSquares[WPS_QUEEN];
        if (c[PC_WR]) return b.m_aWhitePieceSquares[WPS_ROOK1];
        if (c[PC_WB]) return b.m_aWhitePieceSquares[WPS_BISHOP1];
        if (c[PC_WN]) return b.m_aWhitePieceSquares[WPS_KNIGHT1];
        return kNoSquare;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhiteOfficer(b.m_aSquares[s])) return s;
    return kNoSquare;
}

} // namespace

// Needs exactly two black pawns in the set and a different hunter for each, the king or one
// officer. The king is tried first on a pawn within two steps, and a choice once made is not
// revisited for the second pawn.
bool TChessboard::CanWinTwoBlackPawns(const TSquareList& set) {
    if (set.m_nCount < 2) return false;
    uint8_t pawns[2];
    int n = 0;
    for (int i = 0; i < set.m_nCount && i < int(sizeof(set.m_aSquares)); ++i) {
        const uint8_t s = set.m_aSquares[i];
        if (s >= 64 || !IsBlackPawnKind(m_aSquares[s])) continue;
        if (n == 2) return false;
        pawns[n++] = s;
    }
    if (n != 2) return false;
    const uint8_t plies = IsWhiteToMove() ? 3 : 2;
    const uint8_t king = WhiteKingSquare(), officer = FindHuntingOfficer(*this);
    bool kingUsed = false, officerUsed = false;
    for (const uint8_t pawn : pawns) {
        if (!kingUsed && KingDistance(pawn, king) <= 2 && CanWhitePieceWinBlackPawn(pawn, king, plies)) {
            kingUsed = true;
        } else if (!officerUsed && officer < 64 && CanWhitePieceWinBlackPawn(pawn, officer, plies)) {
            officerUsed = true;
        } else {
            return false;
        }
    }
    return true;
}

bool TChessboard::CanBlackPawnOutrunWhitePawns(uint8_t pawn) {
    if (pawn >= 64) return false;
    // Despite its name this is a rank: that of a white pawn with as many steps to go as the black
    // one. A black pawn on the 3rd rank (2) gives 5, the 6th rank, both two steps from promotion.
    // The scan starts there, so slower white pawns are ignored.
    const int f = 7 - RankOf(pawn);
    const bool hasOfficer = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] > 0;
    for (uint8_t s = uint8_t(SquareOf(0, f)); s < 64; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int8_t pf = int8_t(FileOf(s)), pr = int8_t(RankOf(s));
        if (!IsWhitePawnPassedAndFree(pf, pr)) continue;
        // A passed white pawn beyond that rank is closer to promotion and settles the race. A
        // level one spoils it only through a winnable black pawn at its next step or an officer
        // that stops the runner.
        if (pr > f) return false;
        // Its next step: a capture to the left, else to the right, else the push.
        uint8_t to = kNoSquare;
        if (pr < 7) {
            if (pf > 0 && IsBlackPiece(m_aSquares[s + 7])) to = uint8_t(s + 7);
            else if (pf < 7 && IsBlackPiece(m_aSquares[s + 9])) to = uint8_t(s + 9);
            else if (m_aSquares[s + 8] == 0) to = uint8_t(s + 8);
        }
        if (to != kNoSquare && DoesPawnFaceWinnableBlackPawn(s, to)) return false;
        if (hasOfficer && CanWhiteOfficerStopBlackPawn(pawn)) return false;
    }
    return true;
}
