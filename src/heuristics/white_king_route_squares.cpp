// Black moves that bear on a square the white king wants to use, and whether
// a black move gives up the guard of a white pawn's promotion square.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/filter_first_pass.h"
#include "search/search_context.h"

namespace {

// A black pawn whose moves toward the king's neighbourhood count even when a
// pin would hold it: below the king on its file with room to step, or
// diagonally below it where the king's corner file or a white piece to take
// frees it.
bool IsPawnBesideKingFree(const TChessboard& b, int i) {
    const int king = b.BlackKingSquare();
    const int kf = b.m_nBlackKingFile;
    if (FileOf(i) == kf && i >= 8 && b.m_aSquares[i - 8] == 0) return true;
    if (kf > 0 && i == king - 9 && (kf == 1 || (i >= 9 && IsWhitePiece(b.m_aSquares[i - 9])))) return true;
    if (kf < 7 && i == king - 7 && (kf == 6 || (i >= 7 && IsWhitePiece(b.m_aSquares[i - 7])))) return true;
    return false;
}

// Walking from `from` toward `to` (aligned), a piece stands between them.
bool IsPathBlocked(const TChessboard& b, int from, int to) { return !IsBetweenEmpty(b.m_aSquares, from, to); }

} // namespace

namespace {

// The black pieces' moves toward the square, leaving out the piece on the
// excluded square; `skipAttackers`: a piece that already attacks the square
// adds nothing (the king-route rule; the node filter's own list keeps them).
uint8_t CollectBlackMovesApproachingSquare(TChessboard& b, int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded,
                                           bool skipAttackers) {
    const uint8_t t = SquareOf(file, rank);
    uint8_t n = 0;
    for (int i = 0; i < 64; ++i) {
        const uint8_t code = b.m_aSquares[i];
        if (!IsBlackPiece(code) || i == t || i == excluded) continue;
        bool considered = code == BK;
        if (!considered && IsBlackPawnKind(code)) considered = IsPawnBesideKingFree(b, i);
        if (!considered) considered = !b.IsBlackPieceImmobilisedByPin(int8_t(FileOf(i)), int8_t(RankOf(i)));
        if (!considered || (skipAttackers && b.DoesPieceAttackSquare(t, uint8_t(i)))) continue;
        TChessMove piece[kMaxMoves];
        const uint8_t k = b.GenerateBlackPieceMovesApproachingSquare(uint8_t(i), t, piece);
        for (uint8_t j = 0; j < k && n < kMaxMoves; ++j) moves[n++] = piece[j];
    }
    return n;
}

} // namespace

uint8_t TChessboard::ListBlackMovesApproachingSquare(int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded) {
    return CollectBlackMovesApproachingSquare(*this, file, rank, moves, excluded, true);
}

uint8_t first_pass::ListBlackMovesApproachingSquare(TChessboard& board, int8_t file, int8_t rank, TChessMove* moves,
                                                    uint8_t excluded) {
    return CollectBlackMovesApproachingSquare(board, file, rank, moves, excluded, false);
}

bool TChessboard::DoesBlackMoveAbandonPromotionSquare(const TChessMove& move, uint8_t pawnSquare) {
    const uint8_t q = uint8_t(pawnSquare + 8);
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (q >= 64 || to == q || from == BlackKingSquare() || from == q || m_aSquares[q] != 0) return false;
    const int8_t qf = int8_t(FileOf(q)), qr = int8_t(RankOf(q));
    // The pawn stays lifted to the end: the question is the square it goes to.
    trial_moves::TLiftedSquare pawn(*this, pawnSquare);
    if (!DoesPieceAttackSquare(q, from)) return false;
    uint8_t defenders[64];
    uint8_t n = ListUnpinnedBlackAttackersWithXRaysExceptKing(qf, qr, defenders);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i)
        if ((defenders[i] & 63) != from) defenders[kept++] = defenders[i];
    if (kept) return false;
    if (KingDistance(BlackKingSquare(), q) == 1 && !IsSquareAttackedByWhiteScanning(qf, qr)) return false;
    const uint8_t kind = m_aSquares[from] & 0x1F;
    const bool onDiagonal = AreOnDiagonal(to, q);
    const bool onFileOrEighth = FileOf(to) == FileOf(pawnSquare) || RankOf(to) == 7;
    bool walk;
    switch (kind) {
    case PK_KNIGHT: return true;
    case PK_BISHOP: walk = onDiagonal; break;
    case PK_ROOK: walk = onFileOrEighth; break;
    case PK_QUEEN: walk = onDiagonal || onFileOrEighth; break;
    default: return false;
    }
    if (!walk) return true;
    trial_moves::TLiftedSquare mover(*this, from);
    return IsPathBlocked(*this, to, q);
}

// Drops the moves from the from square that arrive within one step of the square.
uint8_t RemoveMovesEndingNextToSquare(TChessMove* moves, uint8_t count, uint8_t from, uint8_t square) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (moves[i].m_nFrom != from || KingDistance(moves[i].m_nTo, square) > 1) moves[kept++] = moves[i];
    return kept;
}

uint8_t TChessboard::GetWhiteKingRouteStepOverSafeSquares() {
    uint8_t allowed[64];
    const uint8_t blackKing = BlackKingSquare();
    TChessMove moves[kMaxMoves];
    for (uint8_t i = 0; i < 64; ++i) {
        const uint8_t code = m_aSquares[i];
        const int8_t f = int8_t(FileOf(i)), r = int8_t(RankOf(i));
        if (IsWhitePiece(code) && code != WK) allowed[i] = 0;
        else if (i == blackKing) allowed[i] = 1;
        else if (m_pContext && m_pContext->m_aKingRouteExcludedSquares.Contains(i)) allowed[i] = 0;
        else if (IsSquareAttackedByBlackExceptKing(f, r) && !IsPromotionSquareLostToBlack(i)) allowed[i] = 0;
        else {
            uint8_t n = ListBlackMovesApproachingSquare(f, r, moves);
            if (n > 0) n = RemoveBlackKingMovesNearSquare(moves, n, blackKing, i);
            allowed[i] = n > 0 ? 0 : 1;
        }
    }
    uint8_t route[64];
    const uint8_t length = FindKingRoute(m_nWhiteKingFile, m_nWhiteKingRank, m_nBlackKingFile, m_nBlackKingRank,
                                         allowed, route, 0, nullptr, 255);
    return int8_t(length) > 0 ? route[1] : kNoSquare;
}
