// Lists and tests of single black moves that the reply ordering asks about:
// captures onto a square, moves that guard a partner or approach it, moves
// off a line, safe queen checks, and whether a move leaves a square covered.
// Moves are tried in place and taken back; the position comes back as given.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The legal moves of the black piece on `from`: its evasions in check.
uint8_t LegalBlackPieceMoves(TChessboard& b, uint8_t from, TChessMove* moves) {
    uint8_t n;
    if (b.m_nBlackChecker != kNoSquare) {
        TChessMove all[kMaxMoves];
        const uint8_t m = b.GenerateBlackCheckEvasions(all);
        n = 0;
        for (uint8_t i = 0; i < m; ++i)
            if (all[i].m_nFrom == from) moves[n++] = all[i];
    } else {
        n = b.GenerateBlackPieceMoves(from, moves);
    }
    return b.RemoveIllegalBlackMoves(moves, n);
}

// s lies on the line through `on` with the steps (both directions).
bool IsOnLine(uint8_t s, uint8_t on, int fileStep, int rankStep) {
    const int df = FileOf(s) - FileOf(on), dr = RankOf(s) - RankOf(on);
    return df * rankStep == dr * fileStep;
}

// Plays a black move in place (castling's rook, promotion and the pawn taken
// en passant included) and takes it back when destroyed.
class TBlackMoveInPlace {
public:
    TBlackMoveInPlace(TChessboard& b, const TChessMove& m)
        : m_b(b), m_move(&b, m.m_nFrom, m.m_nTo, m.PromotionKind()) {
        const uint8_t arrived = b.m_aSquares[m.m_nTo];
        if (arrived == BK && (m.m_nTo == m.m_nFrom + 2 || m.m_nTo + 2 == m.m_nFrom)) {
            const bool kingSide = m.m_nTo > m.m_nFrom;
            m_rookFrom = kingSide ? uint8_t(m.m_nFrom + 3) : uint8_t(m.m_nFrom - 4);
            m_rookTo = kingSide ? uint8_t(m.m_nFrom + 1) : uint8_t(m.m_nFrom - 1);
            b.m_aSquares[m_rookTo] = b.m_aSquares[m_rookFrom];
            b.m_aSquares[m_rookFrom] = 0;
        } else if (arrived == BP && m_move.m_nCaptured == 0 && FileOf(m.m_nTo) != FileOf(m.m_nFrom)) {
            m_epSquare = uint8_t(m.m_nTo + 8);
            m_epCode = b.m_aSquares[m_epSquare];
            b.m_aSquares[m_epSquare] = 0;
        }
    }
    ~TBlackMoveInPlace() {
        if (m_rookFrom != kNoSquare) {
            m_b.m_aSquares[m_rookFrom] = m_b.m_aSquares[m_rookTo];
            m_b.m_aSquares[m_rookTo] = 0;
        }
        if (m_epSquare != kNoSquare) m_b.m_aSquares[m_epSquare] = m_epCode;
    }
    TBlackMoveInPlace(const TBlackMoveInPlace&) = delete;
    TBlackMoveInPlace& operator=(const TBlackMoveInPlace&) = delete;

private:
    TChessboard& m_b;
    TTemporaryMove m_move;
    uint8_t m_rookFrom = kNoSquare, m_rookTo = kNoSquare;
    uint8_t m_epSquare = kNoSquare, m_epCode = 0;
};

} // namespace

uint8_t TChessboard::ListBlackCapturesOnSquare(uint8_t square, TChessMove* moves) {
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != square) return 0;
    uint8_t attackers[32];
    const uint8_t n = ListUnpinnedBlackAttackersExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), attackers);
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t a = attackers[i];
        if (DoesBlackMoveBreakPin(a, square)) continue;
        // A pawn only goes diagonally to take something.
        if (m_aSquares[a] == BP && m_aSquares[square] == 0) continue;
        const uint8_t promotion = (m_aSquares[a] == BP && square < 8) ? PK_KNIGHT : 0;
        moves[count++] = TChessMove{a, square, promotion, 0};
    }
    return count;
}

bool TChessboard::DoesBlackMoveCoverSquare(uint8_t square, const TChessMove& move) {
    TBlackMoveInPlace played(*this, move);
    return IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

uint8_t TChessboard::ListBlackMovesGuardingEachOther(uint8_t a, uint8_t b, TChessMove* moves) {
    uint8_t count = 0;
    const uint8_t pair[2][2] = {{a, b}, {b, a}};
    for (const auto& p : pair) {
        TChessMove own[kMaxMoves];
        const uint8_t n = LegalBlackPieceMoves(*this, p[0], own);
        for (uint8_t i = 0; i < n; ++i)
            if (DoesBlackMoveAttackSquare(p[1], own[i])) moves[count++] = own[i];
    }
    return count;
}

bool TChessboard::CanBlackQueenCheckSafely(uint8_t square) {
    const uint8_t wk = WhiteKingSquare();
    const int f = FileOf(square), r = RankOf(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            for (int tf = f + df, tr = r + dr; IsOnBoard(tf, tr); tf += df, tr += dr) {
                const uint8_t x = SquareOf(tf, tr);
                const uint8_t code = m_aSquares[x];
                if (IsBlackPiece(code) || x == wk) break;
                if (AreAligned(x, wk) && IsBetweenEmptyExcept(m_aSquares, x, wk, square) &&
                    !DoesBlackMoveBreakPin(square, x) && !CanWhiteTakeArrivingBlackPiece(int8_t(tf), int8_t(tr), square))
                    return true;
                if (code != 0) break;
            }
        }
    return false;
}

uint8_t TChessboard::ListBlackPieceMovesOffLine(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep,
                                                TChessMove* moves) {
    const uint8_t from = SquareOf(file, rank);
    const uint8_t n = LegalBlackPieceMoves(*this, from, moves);
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!IsOnLine(moves[i].m_nTo, from, fileStep, rankStep)) moves[count++] = moves[i];
    return count;
}

bool TChessboard::HasBlackMoveOffLineKeepingSquare(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep,
                                                   uint8_t square) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = ListBlackPieceMovesOffLine(file, rank, fileStep, rankStep, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteTakeOnSquareAfterMove(square, moves[i])) return true;
    return false;
}
