// Lists and tests of single black moves that the reply ordering asks about:
// captures onto a square, moves that bring a defender to two squares, moves
// off a line, and whether a move leaves a square covered.
// Moves are tried in place and taken back; the position comes back as given.
#include <cstdlib>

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
        if (IsBlackPawnKind(m_aSquares[a]) && m_aSquares[square] == 0) continue;
        const uint8_t promotion = (m_aSquares[a] == BP && square < 8) ? PK_KNIGHT : 0;
        moves[count++] = TChessMove{a, square, promotion, 0};
    }
    return count;
}

uint8_t TChessboard::GenerateBlackMovesBringingDefender(int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded) {
    const uint8_t target = SquareOf(file, rank);
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (s == excluded || s == target || !IsBlackPiece(m_aSquares[s])) continue;
        if (IsBlackPieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s))) || DoesPieceAttackSquare(target, s)) continue;
        TChessMove own[kMaxMoves];
        const uint8_t n = GenerateBlackPieceMovesAttackingSquare(s, target, own);
        for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
            const uint8_t to = own[i].m_nTo;
            if (!CanWhiteTakeArrivingBlackPiece(int8_t(FileOf(to)), int8_t(RankOf(to)), s)) moves[count++] = own[i];
        }
    }
    return count;
}

uint8_t TChessboard::ListBlackMovesDefendingBothSquares(uint8_t a, uint8_t b, TChessMove* moves) {
    uint8_t count = 0;
    const uint8_t pair[2][2] = {{a, b}, {b, a}};
    for (const auto& p : pair) {
        TChessMove candidates[kMaxMoves];
        const uint8_t n = GenerateBlackMovesBringingDefender(int8_t(FileOf(p[0])), int8_t(RankOf(p[0])), candidates, p[1]);
        for (uint8_t i = 0; i < n && count < kMaxMoves; ++i)
            if (DoesBlackMoveCoverSquare(p[1], candidates[i])) moves[count++] = candidates[i];
    }
    return count;
}

uint8_t TChessboard::ListBlackMovesGuardingEachOther(uint8_t a, uint8_t b, TChessMove* moves) {
    uint8_t count = 0;
    const uint8_t pair[2][2] = {{a, b}, {b, a}};
    for (const auto& p : pair) {
        if (p[0] >= 64 || !IsBlackPiece(m_aSquares[p[0]])) continue;
        TChessMove own[kMaxMoves];
        const uint8_t n = LegalBlackPieceMoves(*this, p[0], own);
        for (uint8_t i = 0; i < n && count < kMaxMoves; ++i)
            if (DoesBlackMoveAttackSquare(p[1], own[i])) moves[count++] = own[i];
    }
    return count;
}

// The moved piece's own attack from its arrival, or a black line it uncovers;
// a queen that steps off the line uncovers as any other piece does.
bool TChessboard::DoesBlackMoveCoverSquare(uint8_t square, const TChessMove& move) const {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64 || square >= 64) return false;
    switch (m_aSquares[from] & 0x1F) {
    case PK_KING: case PK_PAWN: case PK_KNIGHT: case PK_BISHOP: case PK_ROOK: case PK_QUEEN: break;
    default: return false;
    }
    return DoesBlackPieceAttackFromArrival(square, move) || DoesBlackMoveOpenLineToSquare(move, square);
}

uint8_t TChessboard::ListBlackPieceMovesOffLine(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep,
                                                TChessMove* moves) {
    const uint8_t s = SquareOf(file, rank);
    const uint8_t code = m_aSquares[s];
    if (!IsBlackPiece(code)) return 0;
    auto alongLine = [&](int fs, int rs) {
        return (fs == fileStep && rs == rankStep) || (fs == -fileStep && rs == -rankStep);
    };
    uint8_t n = 0;
    const uint8_t kind = code & 0x1F;
    if (kind == PK_KING) {
        m_aSquares[s] = 0;
        for (int fs = -1; fs <= 1; ++fs)
            for (int rs = -1; rs <= 1; ++rs) {
                if ((!fs && !rs) || alongLine(fs, rs)) continue;
                const int f = file + fs, r = rank + rs;
                if (!IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
                if (!IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r))) PutMove(&moves[n++], s, SquareOf(f, r));
            }
        m_aSquares[s] = code;
        return n;
    }
    if (kind == PK_PAWN) {
        // No double step and no en passant; a move onto the 1st rank is
        // listed without its promotion kind. The cases go by the code: a
        // marked pawn (0xA2) has none. A pawn on the first rank (no checked
        // position has one) would read below the board.
        if (s < 8 || code != BP) return 0;
        if (fileStep != 0 && m_aSquares[s - 8] == 0 && !DoesBlackMoveBreakPin(s, uint8_t(s - 8)))
            PutMove(&moves[n++], s, s - 8);
        if (file != 0 && IsWhitePiece(m_aSquares[s - 9]) && !alongLine(-1, -1) && !DoesBlackMoveBreakPin(s, uint8_t(s - 9)))
            PutMove(&moves[n++], s, s - 9);
        if (file != 7 && IsWhitePiece(m_aSquares[s - 7]) && !alongLine(1, -1) && !DoesBlackMoveBreakPin(s, uint8_t(s - 7)))
            PutMove(&moves[n++], s, s - 7);
        return n;
    }
    if (kind == PK_KNIGHT) return IsBlackPieceImmobilisedByPin(file, rank) ? 0 : GenerateBlackPieceMoves(s, moves);
    const bool diagonal = (kind & PK_BISHOP) != 0, straight = (kind & PK_ROOK) != 0;
    if (!diagonal && !straight) return 0;
    for (int fs = -1; fs <= 1; ++fs)
        for (int rs = -1; rs <= 1; ++rs) {
            if ((!fs && !rs) || ((fs && rs) ? !diagonal : !straight) || alongLine(fs, rs)) continue;
            int f = file + fs, r = rank + rs;
            if (!IsOnBoard(f, r) || DoesBlackMoveBreakPin(s, SquareOf(f, r))) continue;
            for (; IsOnBoard(f, r); f += fs, r += rs) {
                const uint8_t there = m_aSquares[SquareOf(f, r)];
                if (IsBlackPiece(there)) break;
                PutMove(&moves[n++], s, SquareOf(f, r));
                if (there) break;
            }
        }
    return n;
}

bool TChessboard::CanAnyBlackPieceMoveToSquare(int8_t file, int8_t rank) {
    const uint8_t t = SquareOf(file, rank);
    TChessMove moves[kMaxMoves];
    auto legalTo = [&](uint8_t from) { return IsBlackMoveLegal(from, t); };
    const int king = BlackKingSquare(), kf = m_nBlackKingFile;
    for (uint8_t i = 0; i < 64; ++i) {
        const uint8_t code = m_aSquares[i];
        if (!IsBlackPiece(code)) continue;
        if (i == t) {
            // The piece standing there counts when it can move at all.
            if (!IsBlackPawnKind(code) &&
                RemoveIllegalBlackMoves(moves, GenerateBlackPieceMoves(i, moves)) > 0)
                return true;
            continue;
        }
        if (code == BK) {
            if (legalTo(i)) return true;
            continue;
        }
        if (IsBlackPawnKind(code)) {
            // A pawn pinned next to its king may still take along the pin line;
            // the legality test refuses a marked pawn's (0xA2) push itself.
            // i >= 8: a pawn on the first rank would read below the board.
            const bool direct =
                (FileOf(i) == kf && i >= 8 && m_aSquares[i - 8] == 0) ||
                (kf != 0 && i == king - 9 && (kf == 1 || IsWhitePiece(m_aSquares[i - 9]))) ||
                (kf != 7 && i == king - 7 && (kf == 6 || IsWhitePiece(m_aSquares[i - 7])));
            if (!direct && IsBlackPieceImmobilisedByPin(int8_t(FileOf(i)), int8_t(RankOf(i)))) continue;
            if (legalTo(i)) return true;
            continue;
        }
        if (IsBlackPieceImmobilisedByPin(int8_t(FileOf(i)), int8_t(RankOf(i)))) continue;
        if (legalTo(i)) return true;
    }
    return false;
}

bool TChessboard::CanBlackPieceLeaveLineSafely(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep,
                                                   uint8_t square) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = ListBlackPieceMovesOffLine(file, rank, fileStep, rankStep, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteCaptureOnSquareAfterBlackMove(square, moves[i])) return true;
    return false;
}
