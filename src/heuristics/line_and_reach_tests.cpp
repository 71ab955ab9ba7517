// Small one-piece tests of the heuristic predicates that the checking-move
// tests lean on: moves off a line, pieces reaching an empty square and the
// black queen's checks. Every test respects the pins against the mover's own king.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The line given by (dx, dy) or its reverse.
inline bool IsAlongLine(int fileStep, int rankStep, int dx, int dy) {
    return (fileStep == dx && rankStep == dy) || (fileStep == -dx && rankStep == -dy);
}

template <bool W>
bool BreaksPin(const TChessboard& b, int from, int to) {
    return W ? b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to)) : b.DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to));
}

// The shared body of the two off-line tests; the king step's attack test
// differs by colour and is passed in.
template <bool W, typename KingStepSafe>
bool HasMoveOffLine(TChessboard& b, int file, int rank, int dx, int dy, KingStepSafe kingStepSafe) {
    const uint8_t own = W ? WHITE : BLACK, enemy = W ? BLACK : WHITE;
    const int s = SquareOf(file, rank);
    const uint8_t code = b.m_aSquares[s];
    if (!(code & own)) return false;
    const uint8_t kind = code & 0x1F;
    if (kind == PK_KING) {
        for (int fs = -1; fs <= 1; ++fs)
            for (int rs = -1; rs <= 1; ++rs) {
                if ((!fs && !rs) || IsAlongLine(fs, rs, dx, dy)) continue;
                const int f = file + fs, r = rank + rs;
                if (!IsOnBoard(f, r) || (b.m_aSquares[SquareOf(f, r)] & own)) continue;
                if (kingStepSafe(s, f, r)) return true;
            }
        return false;
    }
    if (kind == PK_PAWN) {
        // Black's cases go by the code: a marked pawn (0xA2) has none.
        if (!W && code != BP) return false;
        const int forward = W ? 1 : -1;
        const int ahead = s + 8 * forward;
        if (dx != 0 && !b.m_aSquares[ahead] && !BreaksPin<W>(b, s, ahead)) return true;
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(file + side, rank + forward)) continue;
            if (IsAlongLine(side, forward, dx, dy)) continue;
            const int to = ahead + side;
            if ((b.m_aSquares[to] & enemy) && !BreaksPin<W>(b, s, to)) return true;
        }
        return false;
    }
    if (kind == PK_KNIGHT)
        return W ? b.CanWhiteKnightMove(int8_t(file), int8_t(rank)) : b.CanBlackKnightMove(int8_t(file), int8_t(rank));
    const bool diagonal = (kind & PK_BISHOP) != 0, straight = (kind & PK_ROOK) != 0;
    for (int fs = -1; fs <= 1; ++fs)
        for (int rs = -1; rs <= 1; ++rs) {
            if (!fs && !rs) continue;
            if ((fs && rs) ? !diagonal : !straight) continue;
            if (IsAlongLine(fs, rs, dx, dy)) continue;
            const int f = file + fs, r = rank + rs;
            if (!IsOnBoard(f, r) || (b.m_aSquares[SquareOf(f, r)] & own)) continue;
            if (!BreaksPin<W>(b, s, SquareOf(f, r))) return true;
        }
    return false;
}

template <bool W>
uint8_t ListPiecesReachingSquare(const TChessboard& b, int file, int rank, uint8_t* pairs) {
    const uint8_t* sq = b.m_aSquares;
    const int t = SquareOf(file, rank);
    const int back = W ? -8 : 8; // where the own pawn stands behind the square
    const uint8_t pawn = W ? WP : BP, knight = W ? WN : BN;
    const uint8_t diagonalMask = W ? 0x44 : 0x84, straightMask = W ? 0x48 : 0x88;
    const int side = W ? 0 : 1;
    uint8_t n = 0;
    auto add = [&](int from) {
        if (BreaksPin<W>(b, from, t)) return;
        pairs[2 * n] = uint8_t(FileOf(from));
        pairs[2 * n + 1] = uint8_t(RankOf(from));
        ++n;
    };

    if (W ? rank >= 2 : rank <= 5) {
        if (sq[t + back] == pawn)
            add(t + back);
        else if (rank == (W ? 3 : 4) && !sq[t + back] && sq[t + 2 * back] == pawn)
            add(t + 2 * back);
    }
    if (b.m_aPieceCounts[PC_WN + side]) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[t]];
        for (int i = 0; i < 8; ++i) {
            // The jump rows repeat their last offset to fill eight entries.
            if (i > 0 && jumps[i] == jumps[i - 1]) continue;
            if (sq[t + jumps[i]] == knight) add(t + jumps[i]);
        }
    }
    const bool queens = b.m_aPieceCounts[PC_WQ + side] != 0;
    struct TDir {
        int8_t df, dr;
        bool diagonal;
    };
    static constexpr TDir kDirs[8] = {{1, 1, true},   {1, -1, true}, {-1, 1, true}, {-1, -1, true},
                                      {0, -1, false}, {0, 1, false}, {-1, 0, false}, {1, 0, false}};
    for (const TDir& d : kDirs) {
        if (!queens && !b.m_aPieceCounts[(d.diagonal ? PC_WB : PC_WR) + side]) continue;
        const uint8_t first = FirstOccupiedSquare(sq, file, rank, d.df, d.dr);
        if (first == kNoSquare) continue;
        const uint8_t mask = d.diagonal ? diagonalMask : straightMask;
        if ((sq[first] & mask) == mask) add(first);
    }
    return n;
}

} // namespace

bool TChessboard::CanBlackPieceMoveOffLine(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) {
    return HasMoveOffLine<false>(*this, file, rank, fileStep, rankStep, [this](int king, int f, int r) {
        m_aSquares[king] = 0;
        const bool attacked = IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r));
        m_aSquares[king] = BK;
        return !attacked;
    });
}

bool TChessboard::HasWhitePieceMoveOffDirection(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) {
    return HasMoveOffLine<true>(*this, file, rank, fileStep, rankStep, [this](int king, int f, int r) {
        m_aSquares[king] = 0;
        const bool attacked = IsSquareAttackedByBlack(int8_t(f), int8_t(r));
        m_aSquares[king] = WK;
        return !attacked;
    });
}

uint8_t TChessboard::ListBlackPiecesReachingSquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    return ListPiecesReachingSquare<false>(*this, file, rank, pairs);
}

uint8_t TChessboard::ListWhitePiecesReachingSquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    return ListPiecesReachingSquare<true>(*this, file, rank, pairs);
}

namespace {

// The black queen on `square` reaches a square from which it checks the white
// king (a free line to the king), by a move its own pin allows; Safe: and
// White cannot take it there.
template <bool Safe> bool CanQueenCheckFrom(TChessboard& b, uint8_t square) {
    const int king = b.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const int to = SquareOf(f, r);
                const uint8_t code = b.m_aSquares[to];
                if (code & BLACK) break;
                if (to != king && AreAligned(to, king) && IsBetweenEmpty(b.m_aSquares, to, king) &&
                    !b.DoesBlackMoveBreakPin(square, uint8_t(to))) {
                    if (!Safe || !b.CanWhiteTakeArrivingBlackPiece(int8_t(f), int8_t(r), square)) return true;
                }
                if (code) break;
            }
        }
    return false;
}

} // namespace

bool TChessboard::CanBlackQueenGiveCheck(uint8_t square) const {
    // The plain form reads the position only.
    return CanQueenCheckFrom<false>(const_cast<TChessboard&>(*this), square);
}

bool TChessboard::CanBlackQueenGiveSafeCheck(uint8_t square) { return CanQueenCheckFrom<true>(*this, square); }
