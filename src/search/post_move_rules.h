// Post-move rules of the white node: after White's candidate is made on the
// stack, special-heuristic rules may reject it or adjust the child's
// heuristic state (TChessboard::ApplyPostMoveRules). The pieces of the
// king-surround rule are exposed for direct testing.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// Special heuristics that arm the rules; SH_DONTLOSEANYFIGURES alone does not.
inline constexpr uint32_t kPostMoveRuleHeuristics = SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE |
                                                    SH_DONTLEAVEMAINDIAGONAL | SH_DONTLETFIGUREUNBLOCK |
                                                    SH_DONTLETPROMOTEDQUEENMOVE | SH_ASSERTBLACKKINGSURROUNDED |
                                                    SH_DONTLETPROMOTEDFIGUREMOVE;
static_assert(kPostMoveRuleHeuristics == 0x20808A6);

// Mark put by the cut-off test into the third byte of a black reply it examined.
inline constexpr uint8_t kCutOffReplyMark = 0x80;
// m_shStateFlags: Black took a white officer under SH_DONTLOSEANYFIGURES.
inline constexpr uint16_t STF_WHITE_OFFICER_LOST = 0x2000;
// m_shSearchFlags bit that switches the surround rule to plain flight counts.
inline constexpr uint16_t SF_PLAIN_FLIGHT_LIMIT = 0x0002;

// Whose form of the rules runs. They differ in the rooks the surround rule's
// rook exception tries when the piece-square table is not valid, and in the
// bishop the strict-edge rule watches. The admission test also counts a
// black queen's move as a promoted queen's when the start position had no
// black queen, and sets the lost-figure flag after any black capture of a
// white officer, marked or not.
enum class TPostMoveRuleForm : uint8_t {
    kWhiteNode, // the white node's: the first white rook in square order; the bishop that moved
    kAdmission, // the drivers' admission test: every white rook; the bishop that moved
    kRefusal,   // the refutation search's: every white rook; a bishop on the arrival square
};

namespace post_move_rules {

// The rules themselves, without the white node's gate: 0 keeps the move,
// else the SH_* bit of the rule that refuses it. Each rule needs its own bit.
uint32_t RefusingRule(TChessboard& child, TPostMoveRuleForm form);

// The flight limit L of the surround rule before the not-in-check additions;
// the child is Black to move, not in double check.
uint8_t SurroundLimit(const TChessboard& child);

// Black not in check, n = counted flights above `limit`: whether one of the
// exceptions (queen won back, rook cut-off, the node's king was freer,
// hanging neighbour) keeps the move. `flag` is passed on to the edge-half count.
bool KeepsFreeKingWithoutCheck(TChessboard& child, uint8_t n, uint8_t limit, uint8_t flag,
                               bool everyRook = false);

// Black in single check with too many flights: whether an exception keeps it.
bool KeepsFreeKingInCheck(const TChessboard& child);

// A white rook can slide to a safe square of the black king's rank or file
// with an open line to the king.
// Without a valid piece-square table every white rook is tried, or only the
// first in square order.
bool CanWhiteRookCutOffKing(const TChessboard& child, bool everyRook);

} // namespace post_move_rules
