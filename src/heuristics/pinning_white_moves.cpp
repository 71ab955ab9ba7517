// White's candidate moves that would pin a black piece against the black king:
// a line piece arriving behind it, a promotion there, a white piece unmasking
// a line piece, or castling that brings a rook onto the line. Candidates only:
// the caller plays each one. Two twins that differ in how they find White's
// queens, rooks and bishops (the piece-square table or a board scan).
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// White line pieces of one kind: from the table slots or by scanning a1 to h8.
template <bool Table>
struct TWhiteSliders {
    const TChessboard& b;

    template <typename F>
    void ForEach(uint8_t code, F&& f) const {
        if constexpr (Table) {
            int first, count;
            switch (code) {
            case WQ: first = WPS_QUEEN, count = b.m_aPieceCounts[PC_WQ] ? 1 : 0; break;
            case WR: first = WPS_ROOK1, count = b.m_aPieceCounts[PC_WR]; break;
            default: first = WPS_BISHOP1, count = b.m_aPieceCounts[PC_WB]; break;
            }
            if (count > 2) count = 2;
            for (int i = 0; i < count; ++i) {
                const uint8_t s = b.m_aWhitePieceSquares[first + i];
                if (s < 64 && b.m_aSquares[s] == code) f(s);
            }
        } else {
            for (uint8_t s = 0; s < 64; ++s)
                if (b.m_aSquares[s] == code) f(s);
        }
    }
};

bool ReachesAlong(const uint8_t* squares, int from, int to, bool straight, bool diagonal) {
    if (from == to) return false;
    const bool line = (straight && AreOnFileOrRank(from, to)) || (diagonal && AreOnDiagonal(from, to));
    return line && IsBetweenEmpty(squares, from, to);
}

bool IsStuckBlackPawn(const uint8_t* squares, int p) {
    const int f = FileOf(p);
    if (p < 8 || !squares[p - 8]) return false;
    return (f > 0 && IsWhitePiece(squares[p - 9])) || (f < 7 && IsWhitePiece(squares[p - 7]));
}

template <bool Table>
uint8_t PinningMoves(TChessboard& b, TChessMove* moves, int file, int rank) {
    const uint8_t* sq = b.m_aSquares;
    const int p = SquareOf(file, rank), k = b.BlackKingSquare();
    const uint8_t c = sq[p];
    const TWhiteSliders<Table> sliders{b};
    uint8_t n = 0;
    auto put = [&](int from, int to, uint8_t promotion) {
        if (n < kMaxMoves) PutMove(&moves[n++], from, to, promotion);
    };
    // Walks from p away from k; `straight` selects the rank-and-file form.
    auto walk = [&](bool straight) {
        const int df = Sign(FileOf(p) - FileOf(k)), dr = Sign(RankOf(p) - RankOf(k));
        for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
            const int s = SquareOf(f, r);
            if (IsWhitePiece(sq[s])) {
                const uint8_t behind = FirstOccupiedSquare(sq, f, r, df, dr);
                if (behind == kNoSquare) return;
                const uint8_t code = sq[behind];
                if (straight ? !IsWhiteStraightSlider(code) : !IsWhiteDiagonalSlider(code)) return;
                TChessMove own[kMaxMoves];
                const uint8_t m = b.GenerateWhitePieceMoves(uint8_t(s), own);
                for (uint8_t i = 0; i < m; ++i) {
                    const int to = own[i].m_nTo;
                    const bool stays = straight ? (FileOf(k) == FileOf(p) ? FileOf(to) == FileOf(k)
                                                                          : RankOf(to) == RankOf(k))
                                                : AreOnDiagonal(to, k) && AreOnDiagonal(to, behind);
                    if (!stays && n < kMaxMoves) moves[n++] = own[i];
                }
                return;
            }
            if (!sq[s] && r == 7 && sq[s - 8] == WP) {
                put(s - 8, s, PK_QUEEN);
                put(s - 8, s, straight ? PK_ROOK : PK_BISHOP);
            }
            sliders.ForEach(WQ, [&](int q) {
                if (ReachesAlong(sq, q, s, true, true)) put(q, s, 0);
            });
            sliders.ForEach(straight ? WR : WB, [&](int q) {
                if (ReachesAlong(sq, q, s, straight, !straight)) put(q, s, 0);
            });
            if (IsBlackPiece(sq[s])) return;
        }
    };
    if (p != k) {
        const int adf = std::abs(FileOf(p) - FileOf(k)), adr = std::abs(RankOf(p) - RankOf(k));
        if (adf != 0 && adf == adr && !IsBlackDiagonalSlider(c) &&
            (b.m_aPieceCounts[PC_WB] || b.m_aPieceCounts[PC_WQ]) && IsBetweenEmpty(sq, p, k))
            walk(false);
        if ((adf == 0) != (adr == 0) && !IsBlackStraightSlider(c) &&
            (b.m_aPieceCounts[PC_WR] || b.m_aPieceCounts[PC_WQ]) && IsBetweenEmpty(sq, p, k) &&
            (!IsBlackPawnKind(c) || adr == 0 || IsStuckBlackPawn(sq, p)))
            walk(true);
    }
    // Castling that brings a rook onto the line.
    if (sq[4] == WK && b.m_nWhiteChecker == kNoSquare && (sq[0] == WR || sq[7] == WR) && p != k &&
        b.IsSquareUntouchedSinceRoot(4)) {
        const bool firstRank = RankOf(k) == 0 && RankOf(p) == 0;
        auto clear = [&](int from, int stepSquares) {
            for (int s = from; s != p; s += stepSquares)
                if (s < 0 || s > 63 || sq[s]) return false;
            return true;
        };
        const bool between = AreAligned(p, k) && IsBetweenEmpty(sq, p, k);
        if (sq[0] == WR && between && b.IsSquareUntouchedSinceRoot(0) &&
            (firstRank || (FileOf(k) == 3 && FileOf(p) == 3 && p < k && !IsBlackPawnKind(c)))) {
            const bool line = firstRank ? FileOf(p) < FileOf(k) && clear(3 + Sign(FileOf(p) - 3), Sign(FileOf(p) - 3))
                                        : clear(11, 8);
            // The make-move does not test the squares castling passes (it would put
            // the rook over a piece on d1 or f1): they must be free here.
            if (line && !sq[1] && !sq[2] && !sq[3] && !b.IsSquareAttackedByBlack(3, 0) &&
                !b.IsSquareAttackedByBlack(2, 0))
                put(4, 2, 0);
        }
        if (sq[7] == WR && between && b.IsSquareUntouchedSinceRoot(7) &&
            (firstRank || (FileOf(k) == 5 && FileOf(p) == 5 && p < k && !IsBlackPawnKind(c)))) {
            const bool line = firstRank ? FileOf(p) > FileOf(k) && clear(5 + Sign(FileOf(p) - 5), Sign(FileOf(p) - 5))
                                        : clear(13, 8);
            if (line && !sq[5] && !sq[6] && !b.IsSquareAttackedByBlack(5, 0) && !b.IsSquareAttackedByBlack(6, 0))
                put(4, 6, 0);
        }
    }
    return n;
}

} // namespace

uint8_t TChessboard::GenerateWhiteMovesPinningBlackPiece(TChessMove* moves, int8_t file, int8_t rank) {
    return PinningMoves<true>(*this, moves, file, rank);
}

uint8_t TChessboard::GenerateWhiteMovesPinningBlackPieceScanning(TChessMove* moves, int8_t file, int8_t rank) {
    return PinningMoves<false>(*this, moves, file, rank);
}
