// The White-to-move half of the forced-promotion test and its sixth-rank
// stage, asked by the forced-promotion test itself, by both reply orderings
// and by the root-move filter.
#pragma once

#include "board/chessboard.h"

namespace forced_promotion {

// Where the callers' sixth-rank stages differ.
struct TSixthRankRule {
    bool m_bLiftPawn;                 // the king-beside case looks with the pawn lifted
    bool m_bEmptyPromotionSquare;     // a step counts only when the promotion square in front is empty
    bool m_bKingBesideDecides;        // with the black king beside, the pawn's steps are not tried
    bool m_bBlackWithoutMove = true;  // a step counts only when Black is then left without a move
    bool m_bOnlyChecksCount = false;  // ... where only a checking move of Black's counts as one
    bool m_bKingBesideNeedsEmptyPath = false; // the king-beside case needs both squares in front empty
};

// The forced-promotion test: after the step Black must have no move at all.
// White's cover of the squares in front counts only when the pawn can walk
// onto them: a pawn stuck behind a piece would otherwise "promote".
inline constexpr TSixthRankRule kForcedPromotionRule{.m_bLiftPawn = true,
                                                     .m_bEmptyPromotionSquare = true,
                                                     .m_bKingBesideDecides = false,
                                                     .m_bBlackWithoutMove = true,
                                                     .m_bKingBesideNeedsEmptyPath = true};
// The position services' form: after the step Black must have no checking
// move.
inline constexpr TSixthRankRule kForcedPromotionNoCheckRule{.m_bLiftPawn = true,
                                                            .m_bEmptyPromotionSquare = true,
                                                            .m_bKingBesideDecides = false,
                                                            .m_bBlackWithoutMove = true,
                                                            .m_bOnlyChecksCount = true,
                                                            .m_bKingBesideNeedsEmptyPath = true};
// The second form of the forced-promotion test (the relaxation's).
inline constexpr TSixthRankRule kForcedPromotionRule2{.m_bLiftPawn = true,
                                                      .m_bEmptyPromotionSquare = true,
                                                      .m_bKingBesideDecides = false,
                                                      .m_bBlackWithoutMove = false,
                                                      .m_bKingBesideNeedsEmptyPath = true};
inline constexpr TSixthRankRule kLightOrderingRule{true, true, false};
// The light ordering's instances with the full cut-off test.
inline constexpr TSixthRankRule kLightFullCutOffRule{true, true, false, true, true};
inline constexpr TSixthRankRule kFullOrderingRule{false, false, false};
inline constexpr TSixthRankRule kRootFilterRule{true, true, true};
// The reply ordering instances with rules of their own, for a trapped
// queen: every 6th-rank pawn is tried, the pawn lifted for the king-beside
// case, a step only towards an empty promotion square.
inline constexpr TSixthRankRule kQueenCompensationRule{true, true, false};

// A white pawn on the 6th rank gets through: the black king beside its path
// cannot stop both squares, or one step to the 7th rank leaves Black no way
// onto the promotion square and no move (or no check, as the rule says).
// White to move, not in check.
bool HasSixthRankPawnThrough(TChessboard& b, const TSixthRankRule& rule);

// White to move forces a promotion: `promotesNow` (the caller's own safe
// promotion test), else in check an unstoppable 7th-rank pawn, else the
// sixth-rank stage.
bool CanWhiteToMoveForcePromotion(TChessboard& b, bool promotesNow, const TSixthRankRule& rule);

} // namespace forced_promotion
