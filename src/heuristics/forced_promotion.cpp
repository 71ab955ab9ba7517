// Can White force a pawn through to the 8th rank within one or two moves?
// Replies and the single pawn advance are played on the thread's position
// stack below the asking position; the position itself is left as it was.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/forced_promotion.h"
#include "search/search_context.h"

namespace {

// The asking position has a free child slot in the stack.
bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 &&
           b.m_shPliesLeft < kBoardStackSize;
}

// The push from `q` does not open a pin line onto the white king (a pin
// along the pawn's own file does not count).
bool IsPushPinned(const TChessboard& b, uint8_t q) {
    const int kf = b.m_nWhiteKingFile;
    return kf != FileOf(q) && b.IsPinLineToWhiteKing(int8_t(FileOf(q)), int8_t(RankOf(q)));
}

// The pawn on q, beside a black king on the 8th rank, walks in under White's
// cover, no other black piece guarding either square in front. Where the
// rule does not ask for a free path, White's cover of both is what counts.
bool KingBesidePawnWalksIn(TChessboard& b, uint8_t q, const forced_promotion::TSixthRankRule& rule) {
    if (rule.m_bKingBesideNeedsEmptyPath && (b.m_aSquares[q + 8] != 0 || b.m_aSquares[q + 16] != 0)) return false;
    if (IsPushPinned(b, q)) return false;
    const int8_t f = int8_t(FileOf(q));
    if (rule.m_bLiftPawn) b.m_aSquares[q] = 0;
    uint8_t found[32];
    const bool covered = b.IsSquareAttackedByWhite(f, 6) && b.IsSquareAttackedByWhite(f, 7) &&
                         b.FindBlackAttackerExceptKing(f, 6, found) == 0 &&
                         b.FindBlackAttackerExceptKing(f, 7, found) == 0;
    b.m_aSquares[q] = WP;
    return covered;
}

// The pawn on q steps to the 7th-rank square m; the promotion square ahead
// stays out of Black's reach and Black is left without a move (or a check).
bool AdvanceReachesPromotion(TChessboard& b, uint8_t q, uint8_t m, const forced_promotion::TSixthRankRule& rule) {
    const int8_t mf = int8_t(FileOf(m));
    if (b.IsSquareAttackedByBlack(mf, 6)) return false;
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove step{q, m, 0, 0};
    if (!child.MakeWhiteMove(step)) return false;
    if (child.IsSquareAttackedByBlack(mf, 7) || child.CanBlackReachSquareLegally(mf, 7)) return false;
    if (!rule.m_bBlackWithoutMove) return true;
    return rule.m_bOnlyChecksCount ? !child.CanBlackGiveCheck() : !child.CanBlackMove();
}

// A black piece other than the king that the pawn on q may take on `to`.
bool IsPawnPrey(const TChessboard& b, uint8_t to) { return IsBlackPiece(b.m_aSquares[to]) && b.m_aSquares[to] != BK; }

} // namespace

namespace forced_promotion {

bool HasSixthRankPawnThrough(TChessboard& b, const TSixthRankRule& rule) {
    for (uint8_t q = 40; q < 48; ++q) {
        if (b.m_aSquares[q] != WP) continue;
        // The advance is tried on the children's slot, which must exist.
        if (b.m_shPliesLeft <= 1 || !HasChildSlot(b)) return false;
        const int f = FileOf(q);
        if (b.m_nBlackKingRank == 7 && (b.m_nBlackKingFile == f - 1 || b.m_nBlackKingFile == f + 1)) {
            if (KingBesidePawnWalksIn(b, q, rule)) return true;
            if (rule.m_bKingBesideDecides) continue;
        }
        const bool needEmpty = rule.m_bEmptyPromotionSquare;
        if (f > 0 && IsPawnPrey(b, uint8_t(q + 7)) && (!needEmpty || b.m_aSquares[q + 15] == 0) &&
            AdvanceReachesPromotion(b, q, uint8_t(q + 7), rule))
            return true;
        if (f < 7 && IsPawnPrey(b, uint8_t(q + 9)) && (!needEmpty || b.m_aSquares[q + 17] == 0) &&
            AdvanceReachesPromotion(b, q, uint8_t(q + 9), rule))
            return true;
        if (b.m_aSquares[q + 8] == 0 && (!needEmpty || b.m_aSquares[q + 16] == 0) &&
            AdvanceReachesPromotion(b, q, uint8_t(q + 8), rule))
            return true;
    }
    return false;
}

bool CanWhiteToMoveForcePromotion(TChessboard& b, bool promotesNow, const TSixthRankRule& rule) {
    if (promotesNow) return true;
    return b.m_nWhiteChecker != kNoSquare ? b.HasUnstoppableWhitePawn() : HasSixthRankPawnThrough(b, rule);
}

} // namespace forced_promotion

bool TChessboard::CanWhiteForcePromotion(int form) {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    if (IsWhiteToMove())
        return forced_promotion::CanWhiteToMoveForcePromotion(
            *this, HasSafeWhitePromotion(),
            form == FP_ANY_BLACK_REPLY       ? forced_promotion::kForcedPromotionRule2
            : form == FP_BLACK_WITHOUT_CHECK ? forced_promotion::kForcedPromotionNoCheckRule
                                             : forced_promotion::kForcedPromotionRule);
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
        if (result == 255 || !child.CanWhiteForcePromotion(form)) return false;
        played = true;
    }
    return played;
}

// ---- Black's promotion on the next move ----

namespace {

// Black's promotion from `from` onto `to`: 8 when it is legal and the new
// piece cannot be taken at once, else 0.
uint8_t EvaluateBlackPromotionMove(TChessboard& b, uint8_t from, uint8_t to) {
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != to) return 0;
    if (b.DoesBlackMoveBreakPin(from, to)) return 0;
    trial_moves::TLiftedSquare lifted(b, from);
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    uint8_t found;
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, &found)) return 0;
    if (KingDistance(b.WhiteKingSquare(), to) == 1 && !b.IsSquareAttackedByBlack(f, r)) return 0;
    return 8;
}

} // namespace

uint8_t TChessboard::GetBestBlackPromotionGain() {
    uint8_t best = 0;
    for (uint8_t s = 8; s < 16; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s);
        uint8_t c = 0;
        for (int side = -1; side <= 1; side += 2) {
            if (f + side < 0 || f + side > 7) continue;
            const uint8_t to = uint8_t(s - 8 + side);
            if (!IsWhitePiece(m_aSquares[to])) continue;
            const uint8_t gain = EvaluateBlackPromotionMove(*this, s, to);
            if (gain) c = std::max<uint8_t>(c, uint8_t(gain + g_aPieceValue[m_aSquares[to] & 0x1F]));
        }
        // Only a plain pawn (0x82) pushes; a blocked-marked one still takes.
        if (m_aSquares[s] == BP && m_aSquares[s - 8] == 0 && c < 8)
            c = std::max(c, EvaluateBlackPromotionMove(*this, s, uint8_t(s - 8)));
        best = std::max(best, c);
    }
    return best;
}
