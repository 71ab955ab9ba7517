// Line tests that every make-move outside the search runs on the new board:
// whether the mover's own king was left in check, and who now checks the
// opponent's king. Both colours; the mover is told by the piece on the
// arrival square. A single line walk decides wherever one can.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The mover: the piece that now stands on the arrival square (a pass leaves
// the king there); an empty arrival square falls back on the side to move.
inline bool IsWhiteMover(const TChessboard& b, const TChessMove& move) {
    const uint8_t code = b.m_aSquares[move.m_nTo & 63];
    if (IsWhitePiece(code)) return true;
    if (IsBlackPiece(code)) return false;
    return b.IsWhiteToMove();
}

// Square of the pawn taken en passant: the arrival file on the from rank.
inline uint8_t EnPassantVictimSquare(const TChessMove& move) {
    return SquareOf(FileOf(move.m_nTo), RankOf(move.m_nFrom));
}

// Masks of the line pieces of one colour: rook or queen, bishop or queen.
inline uint8_t StraightMask(bool white) { return white ? 0x48 : 0x88; }
inline uint8_t DiagonalMask(bool white) { return white ? 0x44 : 0x84; }

inline bool HasStraightPieces(const uint8_t* counts, bool white) {
    return white ? (counts[PC_WR] | counts[PC_WQ]) != 0 : (counts[PC_BR] | counts[PC_BQ]) != 0;
}
inline bool HasDiagonalPieces(const uint8_t* counts, bool white) {
    return white ? (counts[PC_WB] | counts[PC_WQ]) != 0 : (counts[PC_BB] | counts[PC_BQ]) != 0;
}

// With square v now empty, a line piece of the colour `attackerWhite` sees
// the king on k through it.
bool DoesVacatedSquareOpenLine(const TChessboard& b, int k, int v, bool attackerWhite) {
    const int df = FileOf(v) - FileOf(k), dr = RankOf(v) - RankOf(k);
    uint8_t mask;
    if (df == 0 && dr == 0) return false;
    if (df == 0 || dr == 0) {
        if (!HasStraightPieces(b.m_aPieceCounts, attackerWhite)) return false;
        mask = StraightMask(attackerWhite);
    } else if (df == dr || df == -dr) {
        if (!HasDiagonalPieces(b.m_aPieceCounts, attackerWhite)) return false;
        mask = DiagonalMask(attackerWhite);
    } else {
        return false;
    }
    const uint8_t s = FirstOccupiedSquare(b.m_aSquares, FileOf(k), RankOf(k), Sign(df), Sign(dr));
    return s != kNoSquare && (b.m_aSquares[s] & mask) == mask;
}

inline void AddChecker(uint8_t& checker, uint8_t square) {
    if (checker == kNoSquare)
        checker = square;
    else if (checker != square)
        checker = 64;
}

// The piece on square p, taken as `kind`, attacks the king on k directly.
bool DoesPieceCheckDirectly(const uint8_t* squares, uint8_t kind, int p, int k, bool white) {
    const int df = FileOf(k) - FileOf(p), dr = RankOf(k) - RankOf(p);
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = df == dr || df == -dr;
    switch (kind) {
    case PK_KNIGHT: return std::abs(df * dr) == 2;
    case PK_PAWN: return (df == 1 || df == -1) && dr == (white ? 1 : -1);
    case PK_BISHOP: return diagonal && IsBetweenEmpty(squares, p, k);
    case PK_ROOK: return straight && IsBetweenEmpty(squares, p, k);
    case PK_QUEEN: return (straight || diagonal) && IsBetweenEmpty(squares, p, k);
    default: return false;
    }
}

} // namespace

bool TChessboard::IsOwnKingSafeAfterMove(const TChessMove& move) const {
    const bool white = IsWhiteMover(*this, move);
    const uint8_t checkerBefore = white ? m_nWhiteChecker : m_nBlackChecker;
    const int king = white ? WhiteKingSquare() : BlackKingSquare();
    if (checkerBefore != kNoSquare) {
        const int8_t kf = int8_t(FileOf(king)), kr = int8_t(RankOf(king));
        return white ? !IsSquareAttackedByBlack(kf, kr) : !IsSquareAttackedByWhite(kf, kr);
    }
    // Not in check before: nothing between the king and a vacated square can
    // be an enemy line piece, so only the vacated squares can open a line.
    if (move.m_nScore == 1 && DoesVacatedSquareOpenLine(*this, king, EnPassantVictimSquare(move), !white))
        return false;
    return !DoesVacatedSquareOpenLine(*this, king, move.m_nFrom, !white);
}

void TChessboard::ComputeCheckerAfterMove(const TChessMove& move) {
    const bool white = IsWhiteMover(*this, move);
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const int king = white ? BlackKingSquare() : WhiteKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    const uint8_t* const squares = m_aSquares;
    uint8_t checker = kNoSquare;

    // Direct check by the piece on the arrival square; after castling by
    // the rook, which is tested as a rook.
    const uint8_t kind = squares[to] & 0x1F;
    if (kind == PK_KING) {
        const int fileStep = FileOf(to) - FileOf(from);
        if (FileOf(from) == 4 && (fileStep == 2 || fileStep == -2)) {
            const uint8_t rookSquare = uint8_t((from & 0x38) + (fileStep > 0 ? 5 : 3));
            if (squares[rookSquare] && IsWhitePiece(squares[rookSquare]) == white &&
                DoesPieceCheckDirectly(squares, PK_ROOK, rookSquare, king, white))
                checker = rookSquare;
        }
    } else if (DoesPieceCheckDirectly(squares, kind, to, king, white)) {
        checker = to;
    }

    const bool straightPieces = HasStraightPieces(m_aPieceCounts, white);
    const bool diagonalPieces = HasDiagonalPieces(m_aPieceCounts, white);
    uint8_t& target = white ? m_nBlackChecker : m_nWhiteChecker;

    // The pawn taken en passant opens a line.
    if (move.m_nScore == 1 && checker == kNoSquare) {
        const uint8_t victim = EnPassantVictimSquare(move);
        const int df = FileOf(victim) - kf, dr = RankOf(victim) - kr;
        if (df == 0 || dr == 0) {
            if (straightPieces) {
                const uint8_t s = FirstOccupiedSquare(squares, kf, kr, Sign(df), Sign(dr));
                // Both pawns left that rank: the from square opens the same line.
                if (s != kNoSquare && s != to && (squares[s] & StraightMask(white)) == StraightMask(white)) {
                    target = s;
                    return;
                }
            }
        } else if ((df == dr || df == -dr) && diagonalPieces) {
            const uint8_t s = FirstOccupiedSquare(squares, kf, kr, Sign(df), Sign(dr));
            if (s != kNoSquare && s != to && (squares[s] & DiagonalMask(white)) == DiagonalMask(white)) checker = s;
        }
    }

    // Discovered check through the from square.
    const int df = FileOf(from) - kf, dr = RankOf(from) - kr;
    uint8_t mask = 0;
    if (df == 0 && dr == 0) {
        // The from square is the king's own: nothing to uncover.
    } else if (df == 0 || dr == 0) {
        if (straightPieces) mask = StraightMask(white);
    } else if (df == dr || df == -dr) {
        if (diagonalPieces) mask = DiagonalMask(white);
    }
    if (mask) {
        const int sf = Sign(df), sr = Sign(dr);
        // A from square at the end of the ray has nothing behind it.
        const bool lineGoesOn = IsOnBoard(FileOf(from) + sf, RankOf(from) + sr);
        // A piece that moved along the line towards the king still blocks it;
        // a knight's jump only looks like that.
        const int mf = FileOf(from) - FileOf(to), mr = RankOf(from) - RankOf(to);
        const bool knightJump = std::abs(mf * mr) == 2;
        const bool stayed = !knightJump && Sign(mf) == sf && Sign(mr) == sr;
        if (lineGoesOn && !stayed) {
            const uint8_t s = FirstOccupiedSquare(squares, kf, kr, sf, sr);
            if (s != kNoSquare && s != to && (squares[s] & mask) == mask) AddChecker(checker, s);
        }
    }
    target = checker;
}
