// White's candidates for the capture probe of the quicker-mate deepening:
// checks, and captures that do not simply hand the piece back.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The capture wins at least what it risks, or Black cannot take back on the
// target once the capturer has left its square.
bool IsSafeCapture(TChessboard& b, const TChessMove& m) {
    const uint8_t mover = b.m_aSquares[m.m_nFrom], taken = b.m_aSquares[m.m_nTo];
    if (mover == WK) return true; // a legal king capture is never answered
    const uint8_t lands = m.m_nPromotion ? uint8_t(0x40 | m.m_nPromotion) : mover;
    if (g_aPieceValue[taken & 0x1F] >= g_aPieceValue[lands & 0x1F]) return true;
    return !b.IsSquareAttackedByBlackWithSquareEmptied(int8_t(FileOf(m.m_nTo)), int8_t(RankOf(m.m_nTo)), m.m_nFrom);
}

bool IsListed(const TChessMove* list, uint8_t count, const TChessMove& m) {
    for (uint8_t i = 0; i < count; ++i)
        if (list[i].m_nFrom == m.m_nFrom && list[i].m_nTo == m.m_nTo && list[i].m_nPromotion == m.m_nPromotion)
            return true;
    return false;
}

} // namespace

uint8_t TChessboard::SelectCaptureProbeCandidates(TChessMove* moves) {
    const uint8_t n = GenerateAllLegalWhiteMoves(moves);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        const bool capture = IsBlackPiece(m_aSquares[m.m_nTo]);
        if (DoesWhiteMoveGiveCheck(m) || (capture && IsSafeCapture(*this, m))) moves[kept++] = m;
    }
    return kept;
}

uint8_t TChessboard::AddCapturesOnSquare(uint8_t square, uint8_t count, TChessMove* list) {
    if (square >= 64 || !IsBlackPiece(m_aSquares[square]) || m_aSquares[square] == BK) return count;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != square) return count;
    TChessMove captures[32] = {};
    uint8_t n = GenerateLegalWhiteCapturesOnSquare(square, captures);
    for (uint8_t i = 0; i < n; ++i)
        if (m_aSquares[captures[i].m_nFrom] == WP && RankOf(square) == 7) captures[i].m_nPromotion = PK_QUEEN;
    n = RemoveIllegalWhiteMoves(captures, n);
    for (uint8_t i = 0; i < n && count < kMaxMoves; ++i)
        if (IsSafeCapture(*this, captures[i]) && !IsListed(list, count, captures[i])) list[count++] = captures[i];
    return count;
}
