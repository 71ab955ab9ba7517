// Per-node hooks: pure tests on one position that the search nodes ask at
// every node or after every move. The board is left as it was found.
#include "search/node_hooks.h"

#include <algorithm>

#include "search/search_context.h"

namespace {

bool AreSquaresEqualExcept(const TChessboard& a, const TChessboard& b, uint8_t skipped) {
    for (int s = 0; s < 64; ++s)
        if (s != skipped && a.m_aSquares[s] != b.m_aSquares[s]) return false;
    return true;
}

bool IsBlackOfficerCode(uint8_t code) { return code == BQ || code == BR || code == BB || code == BN; }

bool HasBlackOfficer(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] > 0;
}

} // namespace

// A line that only lost a black pawn next to the king (or on the first two
// ranks) and otherwise came back to the root or to a White-to-move position
// two, four or six plies below it.
bool TChessboard::IsRepetitionApartFromSquare() const {
    if (((m_nMoveRestriction & MR_BLACK_LOSSES) >> 4) != 1 || (m_nMoveRestriction & MR_WHITE_LOSSES) != 0) return false;
    const TSearchContext& ctx = *m_pContext;
    if (ctx.m_aCapturedPieces[0] != BP) return false; // a marked pawn taken there does not count
    const uint8_t s = ctx.m_aCaptureSquares[0];
    if (s >= 64) return false;
    if (KingDistance(s, BlackKingSquare()) > 1 && s >= 16) return false;
    if (ctx.m_pRootBoard && AreSquaresEqualExcept(*this, *ctx.m_pRootBoard, s)) return true;

    const int atRoot = m_shPliesAtRoot;
    const int below = atRoot - int(m_shPliesLeft);
    for (int back = 1; back <= 5; back += 2) {
        if (below < back + 1) break;
        const int slot = atRoot - back;
        if (slot < 0 || slot >= kBoardStackSize || !ctx.m_aBoardStack) break;
        const TChessboard& earlier = ctx.m_aBoardStack[slot];
        if ((earlier.m_nMoveRestriction & (MR_WHITE_LOSSES | MR_BLACK_LOSSES)) == 0 &&
            AreSquaresEqualExcept(*this, earlier, s))
            return true;
    }
    return false;
}

uint8_t TChessboard::CountUnwatchedBlackOfficers() const {
    // The count is read as a signed byte: a negative one subtracts nothing.
    const int watched = std::clamp<int>(m_pContext ? int8_t(m_pContext->m_nWatchedFigureCount) : 0, 0, 8);
    uint8_t count = 0;
    for (int rank = 1; rank <= 6; ++rank)
        for (int file = 1; file <= 6; ++file) {
            const uint8_t s = SquareOf(file, rank);
            if (!IsBlackOfficerCode(m_aSquares[s])) continue;
            // Each square is subtracted once: a square listed twice would
            // otherwise take the count below zero.
            if (std::find(m_aWatchedFigures, m_aWatchedFigures + watched, s) != m_aWatchedFigures + watched) continue;
            ++count;
        }
    return count;
}

bool TChessboard::CanWinCheckingBlackQueen(uint8_t square, bool fromWhiteKing) {
    const int8_t file = int8_t(FileOf(square)), rank = int8_t(RankOf(square));
    uint8_t list[32];
    uint8_t n = ListWhiteAttackersWithXRays(file, rank, list);
    if (HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) KeepWhiteRookEntries(m_aSquares, list, n);
    if (n == 0) return false;
    const uint8_t taker = FindCheapestListedPiece(n, list);
    if (taker >= 64) return false;
    if (g_aPieceValue[m_aSquares[taker] & 0x1F] < g_aPieceValue[PK_QUEEN]) return true;
    // The queen or the king takes: no black piece but the king may retake.
    uint8_t out[32];
    const uint8_t defenders = n == 1 ? FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(file, rank, out, taker)
                                     : FindUnpinnedBlackAttackerExceptKing(file, rank, out);
    const uint8_t king = fromWhiteKing ? WhiteKingSquare() : BlackKingSquare();
    return defenders == 0 && (n > 1 || KingDistance(king, square) > 1);
}

bool TChessboard::AreBlackOfficersBlockedAfterCapture() {
    const uint8_t to = m_move.m_nTo;
    if (!m_pParent || to >= 64 || m_pParent->m_aSquares[to] < BB) return false; // exact code, 0x84 and above
    if (!HasBlackOfficer(*this)) return true;
    TSquareList scratch{};
    return AreBlackOfficersBlocked(m_aSquares, scratch);
}

bool TChessboard::CanAnyBlackOfficerMove() {
    if (!HasBlackOfficer(*this)) return false;
    for (uint8_t s = 0; s < 64; ++s) // exact code, 0x84 and above
        if (m_aSquares[s] >= BB && CanBlackPieceMove(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    return false;
}

// Whether Black can take on the square, whatever stands there.
bool TChessboard::CanBlackRecapture(uint8_t square) {
    if (square >= 64) return false;
    const int8_t file = int8_t(FileOf(square)), rank = int8_t(RankOf(square));
    const uint8_t king = BlackKingSquare();
    if (m_nBlackChecker == kNoSquare || m_nBlackChecker == square) {
        if (KingDistance(square, king) <= 1 && !IsSquareAttackedByWhite(file, rank)) return true;
        uint8_t attacker = 0;
        return FindUnpinnedBlackAttackerExceptKing(file, rank, &attacker) != 0;
    }
    // In check from elsewhere only the king can take.
    if (KingDistance(square, king) != 1) return false;
    m_aSquares[king] = 0;
    const bool covered = IsSquareAttackedByWhiteScanning(file, rank);
    m_aSquares[king] = BK;
    return !covered;
}
