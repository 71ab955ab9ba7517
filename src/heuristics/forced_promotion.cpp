// Can White force a pawn through to the 8th rank within one or two moves?
// Replies and the single pawn advance are played on the thread's position
// stack below the asking position; the position itself is left as it was.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// The asking position has a free child slot in the stack.
bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 &&
           b.m_shPliesLeft < kBoardStackSize;
}

// A white pawn step from `from` to `to` does not open a pin line onto its king.
bool IsPawnStepLegalByPin(const TChessboard& b, uint8_t from, uint8_t to) {
    const int kf = b.m_nWhiteKingFile, kr = b.m_nWhiteKingRank;
    const int df = FileOf(from) - kf, dr = RankOf(from) - kr;
    if (df != 0 && dr != 0 && df != dr && df != -dr) return true;
    const int mf = FileOf(from) - FileOf(to), mr = RankOf(from) - RankOf(to);
    if (mf * dr == mr * df) return true; // stays on the king's line
    return !b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// The pawn on q, beside a black king on the 8th rank, walks in under White's
// cover. Both squares ahead must be free for the pawn to walk at all.
bool KingBesidePawnWalksIn(TChessboard& b, uint8_t q) {
    const uint8_t m = uint8_t(q + 8), t = uint8_t(q + 16);
    if (b.m_aSquares[m] != 0 || b.m_aSquares[t] != 0) return false;
    const int8_t f = int8_t(FileOf(q));
    b.m_aSquares[q] = 0;
    uint8_t found[32];
    const bool covered = b.IsSquareAttackedByWhite(f, 6) && b.IsSquareAttackedByWhite(f, 7) &&
                         b.FindBlackAttackerExceptKing(f, 6, found) == 0 &&
                         b.FindBlackAttackerExceptKing(f, 7, found) == 0;
    b.m_aSquares[q] = WP;
    return covered && IsPawnStepLegalByPin(b, q, m);
}

// The pawn on q steps to the 7th-rank square m; the promotion square ahead
// stays out of Black's reach and Black is left without a move.
bool AdvanceReachesPromotion(TChessboard& b, uint8_t q, uint8_t m) {
    const int8_t mf = int8_t(FileOf(m));
    if (b.IsSquareAttackedByBlack(mf, 6)) return false;
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove step{q, m, 0, 0};
    if (!child.MakeWhiteMove(step)) return false;
    if (child.IsSquareAttackedByBlack(mf, 7) || child.CanBlackReachSquareLegally(mf, 7)) return false;
    return !child.CanBlackMove();
}

bool SixthRankPawnGoesThrough(TChessboard& b) {
    for (uint8_t q = 40; q < 64; ++q) {
        if (b.m_aSquares[q] != WP) continue;
        if (q >= 48 || b.m_shPliesLeft <= 1 || !HasChildSlot(b)) return false;
        const int f = FileOf(q);
        if (b.m_nBlackKingRank == 7 && (b.m_nBlackKingFile == f - 1 || b.m_nBlackKingFile == f + 1) &&
            KingBesidePawnWalksIn(b, q))
            return true;
        if (f > 0 && IsBlackPiece(b.m_aSquares[q + 7]) && b.m_aSquares[q + 15] == 0 &&
            AdvanceReachesPromotion(b, q, uint8_t(q + 7)))
            return true;
        if (f < 7 && IsBlackPiece(b.m_aSquares[q + 9]) && b.m_aSquares[q + 17] == 0 &&
            AdvanceReachesPromotion(b, q, uint8_t(q + 9)))
            return true;
        if (b.m_aSquares[q + 8] == 0 && b.m_aSquares[q + 16] == 0 && AdvanceReachesPromotion(b, q, uint8_t(q + 8)))
            return true;
    }
    return false;
}

} // namespace

bool TChessboard::CanWhiteForcePromotion() {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    if (IsWhiteToMove()) {
        if (HasSafeWhitePromotion()) return true;
        if (m_nWhiteChecker != kNoSquare) return HasUnstoppableWhitePawn();
        return SixthRankPawnGoesThrough(*this);
    }
    // Every reply must leave White the promotion; the replies' own test needs
    // a further slot, so too few plies left answer no.
    if (m_shPliesLeft < 2 || !HasChildSlot(*this)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    bool played = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t result = child.MakeBlackMove(replies[i], false);
        if (result == 0) continue;
        if (result == 255 || !child.CanWhiteForcePromotion()) return false;
        played = true;
    }
    return played;
}
