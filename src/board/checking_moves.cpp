// Checking-move generators: the moves of one side that give check, worked out
// from the geometry of each piece and the enemy king instead of generating
// every move and testing it. Pseudo-legal apart from castling.
#include <bit>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/chessboard.h"
#include "board/line_leaving_moves.h"
#include "problem/move_notation.h"

using namespace line_moves;

namespace {

// Direct checks of a pawn on (x, y).
template <bool W>
int PutPawnChecks(const TChessboard& b, int x, int y, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    constexpr int fwd = S::kForward;
    const uint8_t* s = b.m_aSquares;
    const int from = SquareOf(x, y);
    const int ahead = from + 8 * fwd;
    const int epFile = EnPassantFileBeside<W>(b, x, y);
    int n = 0;

    // En passant that opens a line through the captured pawn's square.
    if (epFile >= 0 && (kr == y || std::abs(kf - epFile) == std::abs(kr - y))) {
        const int sf = Sign(epFile - kf), sr = Sign(y - kr);
        const uint8_t mask = sr == 0 ? S::kStraightMask : S::kDiagonalMask;
        for (int f = kf + sf, r = kr + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (r == y && (f == epFile || f == x)) continue; // both pawns leave the rank
            const uint8_t c = s[SquareOf(f, r)];
            if (!c) continue;
            if ((c & mask) == mask) PutMove(moves + n++, from, SquareOf(epFile, y + fwd));
            break;
        }
    }

    if (kr == y + 2 * fwd) {
        const int adx = std::abs(kf - x);
        if (adx == 1 && !s[ahead]) {
            PutMove(moves + n++, from, ahead);
        } else {
            if (adx == 0) {
                if (x > 0 && (s[ahead - 1] & S::kEnemy)) PutMove(moves + n++, from, ahead - 1);
                if (x < 7 && (s[ahead + 1] & S::kEnemy)) PutMove(moves + n++, from, ahead + 1);
            } else if (adx == 2) {
                const int to = SquareOf((x + kf) / 2, y + fwd);
                if (s[to] & S::kEnemy) PutMove(moves + n++, from, to);
            }
            if (epFile >= 0 && (kf == x || kf - x == 2 * (epFile - x)))
                PutMove(moves + n++, from, SquareOf(epFile, y + fwd));
        }
    } else if (y == S::kDoubleStepRank) {
        if (kr == y + 3 * fwd && std::abs(kf - x) == 1 && !s[ahead] && !s[ahead + 8 * fwd])
            PutMove(moves + n++, from, ahead + 8 * fwd);
    } else if (y == S::kPromotingRank) {
        const int ksq = SquareOf(kf, kr);
        const int kRankDistance = std::abs(S::kLastRank - kr);
        int targets[3];
        int targetCount = 0;
        if (!s[ahead]) targets[targetCount++] = ahead;
        if (x < 7 && (s[ahead + 1] & S::kEnemy)) targets[targetCount++] = ahead + 1;
        if (x > 0 && (s[ahead - 1] & S::kEnemy)) targets[targetCount++] = ahead - 1;
        for (int i = 0; i < targetCount; ++i) {
            const int to = targets[i];
            const int tf = FileOf(to);
            // The promoting pawn's square is vacated, so it never blocks.
            if ((kr == S::kLastRank || kf == tf) && IsBetweenEmptyExcept(s, to, ksq, from)) {
                PutMove(moves + n++, from, to, PK_QUEEN);
                PutMove(moves + n++, from, to, PK_ROOK);
            } else if (std::abs(tf - kf) == kRankDistance && IsBetweenEmptyExcept(s, to, ksq, from)) {
                PutMove(moves + n++, from, to, PK_QUEEN);
                PutMove(moves + n++, from, to, PK_BISHOP);
            }
            if (std::abs(tf - kf) * kRankDistance == 2) PutMove(moves + n++, from, to, PK_KNIGHT);
        }
    }
    return n;
}

// Direct checks of a bishop on (x, y).
template <bool W>
int PutBishopChecks(const TChessboard& b, int x, int y, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    if ((x + y + kf + kr) & 1) return 0; // other square colour
    const uint8_t* s = b.m_aSquares;
    const int from = SquareOf(x, y), ksq = SquareOf(kf, kr);
    const int adx = std::abs(kf - x), ady = std::abs(kr - y);
    int n = 0;
    if (adx == ady) {
        // Already on a diagonal: only taking the screening piece can check.
        const int step = LineStep(from, ksq);
        int q = from + step;
        while (!s[q]) q += step;
        if ((s[q] & S::kEnemy) && IsBetweenEmpty(s, q, ksq)) PutMove(moves + n++, from, q);
        return n;
    }
    int rayFile[2], rayRank[2];
    if (ady < adx) { // the rays heading for the king's file, southern first
        rayFile[0] = rayFile[1] = Sign(kf - x);
        rayRank[0] = -1;
        rayRank[1] = 1;
    } else { // the rays heading for the king's rank, western first
        rayFile[0] = -1;
        rayFile[1] = 1;
        rayRank[0] = rayRank[1] = Sign(kr - y);
    }
    for (int i = 0; i < 2; ++i) {
        for (int f = x + rayFile[i], r = y + rayRank[i]; IsOnBoard(f, r); f += rayFile[i], r += rayRank[i]) {
            const int q = SquareOf(f, r);
            const uint8_t c = s[q];
            if (c & S::kOwn) break;
            if (std::abs(f - kf) == std::abs(r - kr)) {
                if (IsBetweenEmpty(s, q, ksq)) PutMove(moves + n++, from, q);
                break;
            }
            if (c) break;
        }
    }
    return n;
}

// Direct checks of a rook on (x, y).
template <bool W>
int PutRookChecks(const TChessboard& b, int x, int y, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    const int from = SquareOf(x, y), ksq = SquareOf(kf, kr);
    int n = 0;
    if (x == kf || y == kr) {
        const int step = LineStep(from, ksq);
        int q = from + step;
        while (!s[q]) q += step;
        if ((s[q] & S::kEnemy) && IsBetweenEmpty(s, q, ksq)) PutMove(moves + n++, from, q);
        return n;
    }
    const int onKingRank = SquareOf(x, kr);
    if (!(s[onKingRank] & S::kOwn) && IsBetweenEmpty(s, from, onKingRank) && IsBetweenEmpty(s, onKingRank, ksq))
        PutMove(moves + n++, from, onKingRank);
    const int onKingFile = SquareOf(kf, y);
    if (!(s[onKingFile] & S::kOwn) && IsBetweenEmpty(s, from, onKingFile) && IsBetweenEmpty(s, onKingFile, ksq))
        PutMove(moves + n++, from, onKingFile);
    return n;
}

// Direct checks of a queen on (x, y): every square of its eight rays that
// sees the king over empty squares.
template <bool W>
int PutQueenChecks(const TChessboard& b, int x, int y, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    static constexpr int8_t kRayFile[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int8_t kRayRank[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    const uint8_t* s = b.m_aSquares;
    const int from = SquareOf(x, y), ksq = SquareOf(kf, kr);
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        for (int f = x + kRayFile[i], r = y + kRayRank[i]; IsOnBoard(f, r); f += kRayFile[i], r += kRayRank[i]) {
            const int q = SquareOf(f, r);
            const uint8_t c = s[q];
            if (c & S::kOwn) break;
            if ((f == kf || r == kr || std::abs(f - kf) == std::abs(r - kr)) && IsBetweenEmpty(s, q, ksq))
                PutMove(moves + n++, from, q);
            if (c) break;
        }
    }
    return n;
}

// Direct checks of a knight on (x, y): the squares one jump from both the
// knight and the king, in a fixed order per distance.
template <bool W>
int PutKnightChecks(const TChessboard& b, int x, int y, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    const int dx = kf - x, dy = kr - y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    if (((adx + ady) & 1) || adx > 4 || ady > 4) return 0;
    const uint8_t* s = b.m_aSquares;
    const int from = SquareOf(x, y);
    const int sx = Sign(dx), sy = Sign(dy);
    int n = 0;
    auto jump = [&](int f, int r) {
        if (IsOnBoard(f, r) && !(s[SquareOf(f, r)] & S::kOwn)) PutMove(moves + n++, from, SquareOf(f, r));
    };
    switch (adx * 8 + ady) {
    case 0 * 8 + 2: jump(x + 2, y + dy / 2); jump(x - 2, y + dy / 2); break;
    case 2 * 8 + 0: jump(x + dx / 2, y + 2); jump(x + dx / 2, y - 2); break;
    case 1 * 8 + 1: jump(x + 2 * dx, y - dy); jump(x - dx, y + 2 * dy); break;
    case 0 * 8 + 4: jump(x + 1, y + dy / 2); jump(x - 1, y + dy / 2); break;
    case 4 * 8 + 0: jump(x + dx / 2, y + 1); jump(x + dx / 2, y - 1); break;
    case 1 * 8 + 3: jump(x + 2 * dx, y + sy); jump(x - dx, y + 2 * sy); break;
    case 3 * 8 + 1: jump(x + 2 * sx, y - dy); jump(x + sx, y + 2 * dy); break;
    case 3 * 8 + 3: jump(x + sx, y + 2 * sy); jump(x + 2 * sx, y + sy); break;
    case 2 * 8 + 4: jump(x + sx, y + 2 * sy); break;
    case 4 * 8 + 2: jump(x + 2 * sx, y + sy); break;
    default: break;
    }
    return n;
}

// Castling whose rook lands on the f- or d-file below (or above) the king.
template <bool W>
int PutCastlingChecks(const TChessboard& b, int kf, int kr, TChessMove* moves) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    constexpr int e = S::kHome + 4;
    const int ksq = SquareOf(kf, kr);
    int n = 0;
    if (kf == 5 && IsBetweenEmpty(s, S::kHome + 5, ksq) && CanCastleKingSide<W>(b)) PutMove(moves + n++, e, e + 2);
    if (kf == 3 && IsBetweenEmpty(s, S::kHome + 3, ksq) && CanCastleQueenSide<W>(b)) PutMove(moves + n++, e, e - 2);
    return n;
}

// Whether the piece on (x, y) screens an own line piece from the enemy king;
// `straight` / `diagonal` select the kinds of line that count for it.
template <bool W>
bool IsScreeningLine(const uint8_t* s, int x, int y, int kf, int kr, bool straight, bool diagonal) {
    using S = TSide<W>;
    const int dx = x - kf, dy = y - kr;
    uint8_t mask;
    if (dx == 0 || dy == 0) {
        if (!straight) return false;
        mask = S::kStraightMask;
    } else if (dx == dy || dx == -dy) {
        if (!diagonal) return false;
        mask = S::kDiagonalMask;
    } else {
        return false;
    }
    const int sf = Sign(dx), sr = Sign(dy);
    const int step = 8 * sr + sf;
    const int from = SquareOf(x, y);
    for (int q = SquareOf(kf, kr) + step; q != from; q += step)
        if (s[q]) return false;
    for (int f = x + sf, r = y + sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t c = s[SquareOf(f, r)];
        if (c) return (c & mask) == mask;
    }
    return false;
}

// The checking moves of the piece on sq, appended at moves[n]: its direct
// checks, then the moves that uncover a line behind it.
template <bool W>
int PutPieceCheckingMovesByKind(TChessboard& b, int sq, TChessMove* moves, int n) {
    using S = TSide<W>;
    const uint8_t* s = b.m_aSquares;
    const int kf = S::EnemyKingFile(b), kr = S::EnemyKingRank(b);
    {
        const uint8_t code = s[sq];
        if (!(code & S::kOwn)) return n;
        const int x = FileOf(sq), y = RankOf(sq);
        const int first = n;
        bool discovered = false;
        // By exact code, as the per-piece generators dispatch (a marked piece
        // has no move here), but a blocked-marked black pawn is a pawn.
        const uint8_t kind = !W && IsBlackPawnKind(code) ? uint8_t(PK_PAWN) : uint8_t(code ^ S::kOwn);
        switch (kind) {
        case PK_KING:
            if (sq == S::kHome + 4) n += PutCastlingChecks<W>(b, kf, kr, moves + n);
            discovered = IsScreeningLine<W>(s, x, y, kf, kr, true, true);
            break;
        case PK_PAWN:
            n += PutPawnChecks<W>(b, x, y, kf, kr, moves + n);
            discovered = IsScreeningLine<W>(s, x, y, kf, kr, true, true);
            break;
        case PK_KNIGHT:
            n += PutKnightChecks<W>(b, x, y, kf, kr, moves + n);
            discovered = IsScreeningLine<W>(s, x, y, kf, kr, true, true);
            break;
        case PK_BISHOP:
            n += PutBishopChecks<W>(b, x, y, kf, kr, moves + n);
            discovered = IsScreeningLine<W>(s, x, y, kf, kr, true, false);
            break;
        case PK_ROOK:
            n += PutRookChecks<W>(b, x, y, kf, kr, moves + n);
            discovered = IsScreeningLine<W>(s, x, y, kf, kr, false, true);
            break;
        case PK_QUEEN:
            n += PutQueenChecks<W>(b, x, y, kf, kr, moves + n);
            break;
        default:
            break;
        }
        if (!discovered) return n;

        const int directEnd = n;
        TChessMove* const out = moves + n;
        switch (kind) {
        case PK_KING:
            if constexpr (W)
                n += b.GenerateWhiteKingMovesOffLineToBlackKing(int8_t(x), int8_t(y), out);
            else
                n += b.GenerateBlackKingMovesOffLineToWhiteKing(int8_t(x), int8_t(y), out);
            break;
        case PK_PAWN:
            if constexpr (W)
                n += b.GenerateWhitePawnMovesOffLineToBlackKing(int8_t(x), int8_t(y), out);
            else
                n += b.GenerateBlackPawnMovesOffLineToWhiteKing(int8_t(x), int8_t(y), out);
            break;
        case PK_KNIGHT:
            if constexpr (W)
                n += b.GenerateWhiteKnightMoves(int8_t(x), int8_t(y), out);
            else
                n += b.GenerateBlackKnightMoves(int8_t(x), int8_t(y), out);
            break;
        case PK_BISHOP:
            if constexpr (W)
                n += b.GenerateWhiteBishopMoves(uint8_t(sq), out);
            else
                n += b.GenerateBlackBishopMoves(uint8_t(sq), out);
            break;
        case PK_ROOK:
            if constexpr (W)
                n += b.GenerateWhiteRookMoves(uint8_t(sq), out);
            else
                n += b.GenerateBlackRookMoves(uint8_t(sq), out);
            break;
        default:
            break;
        }

        // White lists a move that checks twice only once, at the place of
        // its direct check; Black keeps both.
        if constexpr (W) {
            if (directEnd > first && n > directEnd) {
                int kept = directEnd;
                for (int i = directEnd; i < n; ++i) {
                    bool duplicate = false;
                    for (int j = first; j < directEnd && !duplicate; ++j)
                        duplicate = IsSameMove(moves[i], moves[j]);
                    if (!duplicate) moves[kept++] = moves[i];
                }
                n = kept;
            }
        }
    }
    return n;
}

template <bool W>
int PutPieceCheckingMoves(TChessboard& b, int sq, TChessMove* moves, int n) {
    const int first = n;
    n = PutPieceCheckingMovesByKind<W>(b, sq, moves, n);
    if constexpr (!W) {
        // A marked pawn may not advance (its push is refused): only its
        // captures are left.
        if (b.m_aSquares[sq] == (BP | MARK)) {
            int kept = first;
            for (int i = first; i < n; ++i)
                if (FileOf(moves[i].m_nTo) != FileOf(moves[i].m_nFrom)) moves[kept++] = moves[i];
            n = kept;
        }
    }
    return n;
}

template <bool W>
uint8_t GenerateCheckingMoves(TChessboard& b, TChessMove* moves) {
    int n = 0;
    // The side's men in square order, the empty and enemy squares skipped.
    for (uint64_t own = attack_tables::ReadColourSet(b.m_aSquares, W ? 6 : 7); own; own &= own - 1)
        n = PutPieceCheckingMoves<W>(b, std::countr_zero(own), moves, n);
    return uint8_t(n);
}

} // namespace

uint8_t TChessboard::GenerateWhitePieceCheckingMoves(uint8_t square, TChessMove* moves) {
    return uint8_t(PutPieceCheckingMoves<true>(*this, square, moves, 0));
}

uint8_t TChessboard::GenerateWhiteCheckingMoves(TChessMove* moves) {
    return GenerateCheckingMoves<true>(*this, moves);
}

uint8_t TChessboard::GenerateBlackCheckingMoves(TChessMove* moves) {
    return GenerateCheckingMoves<false>(*this, moves);
}

uint8_t TChessboard::GenerateWhitePawnMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves) {
    // In check, only the pawn's evasions are of use, on the line or off it.
    if (m_nWhiteChecker != 255) return GenerateWhitePawnEvasions(file, rank, moves);
    return GeneratePawnMovesOffLine<true>(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhiteKingMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves) const {
    return GenerateKingMovesOffLine<true>(*this, file, rank, moves);
}
