// The sea-snake line's reply tests: after Black checked and White evaded,
// does Black still have a reply that the mate does not answer once the
// pattern's restriction is lifted? Both answer true for such a defence.
#include "heuristics/sea_snake_common.h"
#include "search/light_promotion_tests.h"

namespace {

// With no ply left every reply is refused, and "no reply played while in
// check" would read as mate; past the stack's end the child slot would be
// written out of bounds. Either way Black is given its defence.
bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 2 && b.m_shPliesLeft < kBoardStackSize;
}

// The reply starts on one of the tracked piece's squares, which holds its
// code.
bool IsTrackedReply(const TChessboard& b, const TChessMove& reply) {
    const TSeaSnakeParameters& p = b.m_pContext->m_seaSnakeParams;
    if (reply.m_nFrom != p.m_nPendulumSquare2 && reply.m_nFrom != p.m_nPendulumSquare1) return false;
    return b.m_aSquares[reply.m_nFrom] == p.m_nPendulumPieceCode;
}

bool LeavesTrackedSquares(const TChessboard& b, const TChessMove& reply) {
    const TSeaSnakeParameters& p = b.m_pContext->m_seaSnakeParams;
    return reply.m_nTo != p.m_nPendulumSquare2 && reply.m_nTo != p.m_nPendulumSquare1;
}

enum class TReplyVerdict { Skipped, Defence, Mated, Unmated };

// Plays the reply on the child slot and runs the mate test with the pattern
// off (the deeper cap for the tracked piece leaving its squares).
TReplyVerdict PlayAndTest(TChessboard& b, const TChessMove& reply, bool tracked, TChessboard*& child) {
    child = &trial_moves::ChildSlot(b);
    TChessMove played = reply;
    const uint8_t made = child->MakeBlackMove(played, false);
    if (made == 0) return TReplyVerdict::Skipped;
    if (made == 255) return TReplyVerdict::Defence;
    // A new piece White cannot take.
    if (reply.PromotionKind() != 0 &&
        !child->CanWhiteReachSquareLegally(int8_t(FileOf(reply.m_nTo)), int8_t(RankOf(reply.m_nTo))))
        return TReplyVerdict::Defence;
    sea_snake::DropSeaSnake(*child);
    const bool mated = tracked && LeavesTrackedSquares(b, reply) ? child->FindMateIterative<11>()
                                                                 : child->FindMateIterative<9>();
    return mated ? TReplyVerdict::Mated : TReplyVerdict::Unmated;
}

// A black pawn's move onto an empty square: the first member asks the
// exact code 0x82, the line's member a pawn of either kind.
bool IsQuietPawnMove(const TChessboard& b, const TChessMove& m, bool anyPawn = false) {
    const uint8_t code = b.m_aSquares[m.m_nFrom];
    return (anyPawn ? IsBlackPawnKind(code) : code == BP) && b.m_aSquares[m.m_nTo] == 0;
}

// A black pawn on `from` may go to `to` without leaving a pin line of its king.
bool MayBlackPawnMove(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t king = b.BlackKingSquare();
    if (!AreAligned(from, king)) return true;
    const int df = FileOf(from) - FileOf(king), dr = RankOf(from) - RankOf(king);
    if ((FileOf(to) - FileOf(king)) * dr == (RankOf(to) - RankOf(king)) * df) return true;
    return !b.IsPinLineToBlackKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// A black pawn diagonally above the first-rank square may take on it.
bool CanBlackPawnRecaptureOnFirstRank(const TChessboard& b, uint8_t t) {
    if (RankOf(t) != 0 || b.m_aPieceCounts[PC_BP] == 0) return false;
    for (int df = -1; df <= 1; df += 2) {
        const int f = FileOf(t) + df;
        if (f < 0 || f > 7) continue;
        const uint8_t p = SquareOf(f, 1);
        if (IsBlackPawnKind(b.m_aSquares[p]) && MayBlackPawnMove(b, p, t)) return true;
    }
    return false;
}

bool HasBlackPawnOnSecondRank(const TChessboard& b) {
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnKind(b.m_aSquares[s])) return true;
    return false;
}

} // namespace

bool TChessboard::AreAllBlackRepliesMatedAfterCapture() {
    if (!HasRoom(*this)) return true;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return true;
    bool played = false, skippedPawn = false;
    for (int i = 0; i < n; ++i) {
        if (IsQuietPawnMove(*this, replies[i])) {
            skippedPawn = true;
            continue;
        }
        TChessboard* child = nullptr;
        const TReplyVerdict v = PlayAndTest(*this, replies[i], IsTrackedReply(*this, replies[i]), child);
        if (v == TReplyVerdict::Skipped) continue;
        played = true;
        if (v != TReplyVerdict::Mated) return true;
    }
    // Without any move Black is not mated unless in check: stalemate defends.
    return !played && !skippedPawn && m_nBlackChecker == kNoSquare;
}

bool TChessboard::AreAllBlackRepliesMatedInSeaSnakeLine() {
    if (!HasRoom(*this) || !m_pParent) return true;
    const uint8_t u = m_pParent->m_move.m_nTo, v = m_pParent->m_move.m_nFrom;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return true;
    bool played = false, skipped = false;
    for (int i = 0; i < n; ++i) {
        const TChessMove r = replies[i];
        if ((r.m_nFrom == u && r.m_nTo == v) || IsQuietPawnMove(*this, r, true)) {
            skipped = true;
            continue;
        }
        const bool tracked = IsTrackedReply(*this, r);
        const bool captured = m_aSquares[r.m_nTo] != 0 && r.m_nTo != r.m_nFrom;
        TChessboard* child = nullptr;
        const TReplyVerdict verdict = PlayAndTest(*this, r, tracked, child);
        if (verdict == TReplyVerdict::Skipped) continue;
        played = true;
        if (verdict == TReplyVerdict::Defence) return true;
        if (verdict == TReplyVerdict::Mated) continue;
        if (captured) return true;
        const int8_t tf = int8_t(FileOf(r.m_nTo)), tr = int8_t(RankOf(r.m_nTo));
        if (r.m_nFrom == u) {
            // The checker moved on quietly.
            if (child->m_nWhiteChecker != kNoSquare && !child->CanWhiteReachSquareLegally(tf, tr)) return true;
            if (child->HasDecisiveWhiteCheck(r.m_nTo, v)) continue;
            const uint16_t bound = CanBlackPawnRecaptureOnFirstRank(*child, r.m_nTo) ? 11 : 9;
            if (!m_pContext->m_seaSnakeParams.m_nExtraFinalMoves || !HasBlackPawnOnSecondRank(*child)) return true;
            if (!child->CanWhiteMateWithinPlies(bound, r.m_nTo, v)) return true;
            continue;
        }
        if (!tracked) return true;
        // The tracked piece moved quietly. A second pawn may back the
        // capture of a checker too.
        if (light_promotion::FindSafeWhitePromotion(*child, true) != 0) continue;
        if (LeavesTrackedSquares(*this, r)) return true;
        if (!child->HasDecisiveWhiteCheck(u, v)) return true;
    }
    // Without any move Black is not mated unless in check: stalemate defends.
    return !played && !skipped && m_nBlackChecker == kNoSquare;
}
