/*
 * Read-only scans of a position, answered from the board's squares, piece counts and attack
 * queries, with nothing kept between calls. The mobility counts all come down to one ray walk, run
 * four times for the diagonals or four times for rank and file, and the public forms only choose
 * which colour's first piece is counted. The test whether the white king can reach a square and
 * the test whether White covers the squares between two others both build on the list of common
 * neighbours. Where a scan returns a square, kNoSquare means there is none.
 */
#include "search/board_scans.h"

#include <bit>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/board_geometry.h"

#include "heuristics/special_heuristics.h"
#include "search/node_filter.h"

namespace {

// File step, then rank step. The order matters: it decides which diagonal's piece
// FindWhitePieceOnDiagonals returns when several hold one.
constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Empty squares along one ray, plus the first piece when it is of the
// counted colour; the first piece is found in the occupied set at once, as
// this runs for most replies of the full ordering. With `end`, the square of
// that first piece (kNoSquare for none) is kept.
template <int Direction>
inline uint8_t CountAlongRay(const uint8_t* squares, uint64_t occupied, int square, bool countWhite,
                             uint8_t* end = nullptr) {
    const int first = attack_tables::FirstOnRay(Direction, square, occupied);
    if (first < 0) {
        if (end) *end = kNoSquare;
        // With nothing in the way, the precomputed ray length is the count. It is indexed by the
        // square, so callers must pass one below 64.
        return attack_tables::kRays.length[Direction][square];
    }
    if (end) *end = uint8_t(first);
    // Along a straight ray the king distance equals the number of steps. From a1 with the first
    // piece on a4 it is 3, so 2 squares are empty, and the piece makes it 3 if its colour is
    // counted.
    const int empty = KingDistance(uint8_t(square), uint8_t(first)) - 1;
    return uint8_t(empty + (IsWhitePiece(squares[first]) == countWhite ? 1 : 0));
}

uint8_t CountAlongDiagonals(const TChessboard& b, uint8_t square, bool countWhite) {
    const uint64_t occupied = attack_tables::ReadOccupied(b.m_aSquares);
    const uint8_t* q = b.m_aSquares;
    return uint8_t(CountAlongRay<6>(q, occupied, square, countWhite) + CountAlongRay<3>(q, occupied, square, countWhite) +
                   CountAlongRay<7>(q, occupied, square, countWhite) + CountAlongRay<2>(q, occupied, square, countWhite));
}

// When given, `ends` needs room for four entries; each ray fills its own slot, in the order of the
// calls below.
uint8_t CountAlongLines(const TChessboard& b, uint8_t square, bool countWhite, uint8_t* ends = nullptr) {
    const uint64_t occupied = attack_tables::ReadOccupied(b.m_aSquares);
    const uint8_t* q = b.m_aSquares;
    return uint8_t(CountAlongRay<0>(q, occupied, square, countWhite, ends) +
                   CountAlongRay<4>(q, occupied, square, countWhite, ends ? ends + 1 : nullptr) +
                   CountAlongRay<1>(q, occupied, square, countWhite, ends ? ends + 2 : nullptr) +
                   CountAlongRay<5>(q, occupied, square, countWhite, ends ? ends + 3 : nullptr));
}

} // namespace

uint8_t ClampToInnerCoordinate(uint8_t coordinate) {
    // The mask keeps the index inside the table whatever the argument.
    static constexpr uint8_t kInner[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    return kInner[coordinate & 7];
}

bool IsOnLongDiagonal(uint8_t square) {
    // One byte per rank with a bit per file: rank r has bits r and 7 - r set, so the first rank
    // gives 0x81 for a1 and h1. The range test comes first, so kNoSquare never indexes the table.
    static constexpr uint8_t kBits[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    return square < 64 && (kBits[RankOf(square)] >> FileOf(square) & 1) != 0;
}

uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square) {
    // A direction is walked to the edge before the next begins, so a distant piece on an earlier
    // diagonal wins over a nearer one on a later diagonal.
    for (const auto& st : kDiagonalSteps)
        for (int f = FileOf(square) + st[0], r = RankOf(square) + st[1]; IsOnBoard(f, r); f += st[0], r += st[1])
            if (IsWhitePiece(board.m_aSquares[SquareOf(f, r)])) return SquareOf(f, r);
    return kNoSquare;
}

uint8_t GetWhiteQueenOrRookSquare(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    if (board.m_bPieceSquaresValid) {
        if (c[PC_WQ]) return board.m_aWhitePieceSquares[WPS_QUEEN];
        return c[PC_WR] ? board.m_aWhitePieceSquares[WPS_ROOK1] : kNoSquare;
    }
    // Without a valid square table the board is searched. If White has neither piece, the search
    // for a rook finds nothing and kNoSquare results.
    const uint8_t code = c[PC_WQ] ? WQ : WR;
    for (uint8_t s = 0; s < 64; ++s)
        if (board.m_aSquares[s] == code) return s;
    return kNoSquare;
}

uint8_t CountFreeDiagonalSquaresForWhite(const TChessboard& board, uint8_t square) {
    return CountAlongDiagonals(board, square, false);
}
uint8_t CountFreeDiagonalSquares(const TChessboard& board, uint8_t square) {
    return CountAlongDiagonals(board, square, true);
}
uint8_t CountFreeLineSquaresForWhite(const TChessboard& board, uint8_t square) {
    return CountAlongLines(board, square, false);
}
uint8_t CountFreeLineSquares(const TChessboard& board, uint8_t square) {
    return CountAlongLines(board, square, true);
}
uint8_t CountFreeLineSquares(const TChessboard& board, uint8_t square, uint8_t ends[4]) {
    return CountAlongLines(board, square, true, ends);
}

// `pOut` needs room for three kinds. A rook yields bishop, queen and knight in that order; a code
// that is no promotion kind yields 0 and leaves `pOut` untouched.
uint8_t FillOtherPromotionKinds(uint8_t pieceCode, uint8_t* pOut) {
    static constexpr uint8_t kKinds[4] = {PK_BISHOP, PK_ROOK, PK_QUEEN, PK_KNIGHT};
    const uint8_t kind = pieceCode & 0x1F;
    uint8_t n = 0;
    if (kind != PK_BISHOP && kind != PK_ROOK && kind != PK_QUEEN && kind != PK_KNIGHT) return 0;
    for (uint8_t k : kKinds)
        if (k != kind) pOut[n++] = k;
    return n;
}

// Only squares exactly two king steps apart give entries; equal, adjacent or more distant ones
// leave the list empty. For example a1 and c3 share b2, a1 and c2 share b1 and b2, and a1 and c1
// share b1 and b2, the rank below being off the board.
TSquareList& ListCommonNeighbourSquares(uint8_t a, uint8_t b, TSquareList& list) {
    list.m_nCount = 0;
    const int fa = FileOf(a), ra = RankOf(a), fb = FileOf(b), rb = RankOf(b);
    const int df = std::abs(fb - fa), dr = std::abs(rb - ra);
    const int m = (fa + fb) / 2, mr = (ra + rb) / 2;
    auto add = [&](int f, int r) { list.Insert(SquareOf(f, r)); };
    if (df == 2) {
        if (dr == 2) {
            add(m, mr);
        } else if (dr == 1) {
            add(m, ra);
            add(m, rb);
        } else if (dr == 0) {
            if (ra < 7) add(m, ra + 1);
            add(m, ra);
            if (ra > 0) add(m, ra - 1);
        }
    } else if (dr == 2) {
        if (df == 1) {
            add(fa, mr);
            add(fb, mr);
        } else if (df == 0) {
            if (fa > 0) add(fa - 1, mr);
            add(fa, mr);
            if (fa < 7) add(fa + 1, mr);
        }
    }
    return list;
}

bool CanWhiteKingReachListedSquare(const TChessboard& board, const uint8_t* squares, uint8_t count,
                                   uint8_t kingSquare) {
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = squares[i];
        const int d = KingDistance(s, kingSquare);
        if (d <= 1) return true;
        if (d != 2 || i + 1 == count) continue;
        TSquareList common;
        ListCommonNeighbourSquares(s, kingSquare, common);
        for (uint8_t k = 0; k < common.m_nCount; ++k) {
            const uint8_t c = common.m_aSquares[k];
            // A black piece on the intermediate square does not rule it out, only a white one
            // does.
            if (!IsWhitePiece(board.m_aSquares[c]) &&
                !board.IsSquareAttackedByBlack(int8_t(FileOf(c)), int8_t(RankOf(c))))
                return true;
        }
    }
    return false;
}

uint8_t FindFirstWhiteOfficer(const TChessboard& board) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aSquares[s];
        // Relies on the white pawn's code lying below WB; the king is excluded separately.
        if (IsWhitePiece(code) && code >= WB && code != WK) return s;
    }
    return kNoSquare;
}

// An empty list also gives true, so the answer says something only for squares two king steps
// apart.
bool AreCommonNeighboursCoveredByWhite(const TChessboard& board, int8_t file1, int8_t rank1, int8_t file2,
                                       int8_t rank2) {
    TSquareList common;
    ListCommonNeighbourSquares(SquareOf(file1, rank1), SquareOf(file2, rank2), common);
    for (uint8_t k = 0; k < common.m_nCount; ++k) {
        const uint8_t c = common.m_aSquares[k];
        uint8_t attacker;
        if (board.FindWhiteAttacker(int8_t(FileOf(c)), int8_t(RankOf(c)), &attacker) == 0) return false;
    }
    return true;
}

bool TChessboard::HasKingEdgeHeuristic(bool bWithSurround) const {
    return HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE) ||
           (bWithSurround && HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED));
}

uint8_t TChessboard::FindLeadingWhitePawn() const {
    // The two highest pawns from the square set: the reply ordering asks
    // this at every node of a pawn ending.
    const uint64_t pawns = attack_tables::ReadSquareSets(m_aSquares).whitePawns;
    if (pawns == 0) return kNoSquare;
    // The highest set bit is the pawn on the furthest rank, and on that rank the one nearest the
    // h-file. The test for no pawns must come before this.
    const uint8_t last = uint8_t(63 - std::countl_zero(pawns));
    const uint64_t below = pawns & ~(uint64_t(1) << last);
    const uint8_t previous = below != 0 ? uint8_t(63 - std::countl_zero(below)) : kNoSquare;
    // A pawn alone on the top rank is returned without scoring. With pawns on e5 and c4, that is
    // e5.
    if (previous == kNoSquare || RankOf(previous) < RankOf(last)) return last;
    const int top = RankOf(last);
    const uint8_t bk = BlackKingSquare();
    // Sums the hindrances on the squares ahead of the pawn up to the last rank: 4 for a square
    // Black controls, 2 more for a black piece on it, or 1 for a white one. The black king's
    // control counts only where White does not attack the square. With pawns on a6 and h6, a black
    // king on g8 and no other pieces near, h7 and h8 cost 8 and the a-file 0, so a6 is chosen.
    auto obstruction = [&](uint8_t pawn) {
        int score = 0;
        for (int r = top + 1; r < 8; ++r) {
            const uint8_t s = SquareOf(FileOf(pawn), r);
            const int8_t f8 = int8_t(FileOf(s)), r8 = int8_t(r);
            if (IsSquareAttackedByBlackExceptKing(f8, r8) ||
                (KingDistance(bk, s) == 1 && !IsSquareAttackedByWhite(f8, r8)))
                score += 4;
            const uint8_t code = m_aSquares[s];
            if (IsBlackPiece(code)) score += 2;
            else if (IsWhitePiece(code)) score += 1;
        }
        return score;
    };
    // Right to left; only a strictly lower score displaces the current choice.
    uint8_t best = last;
    int bestScore = obstruction(last);
    // Stops at the a-file of the top rank, as pawns further back do not compete.
    for (int s = int(last) - 1; s >= SquareOf(0, top); --s) {
        if (m_aSquares[s] != WP) continue;
        const int score = obstruction(uint8_t(s));
        if (score < bestScore) {
            best = uint8_t(s);
            bestScore = score;
        }
    }
    return best;
}
