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

namespace post_move_rules {

// The rules themselves, without the white node's gate: 0 keeps the move,
// else the SH_* bit of the rule that refuses it. Each rule needs its own bit.
// The drivers' admission test (admission true) differs from the white
// node's rules in two places: a black queen's move counts as a promoted
// queen's when the start position had no black queen, and the lost-figure
// flag is set after any black capture of a white officer, marked or not.
uint32_t RefusingRule(TChessboard& child, bool admission = false);

// The flight limit L of the surround rule before the not-in-check additions;
// the child is Black to move, not in double check.
uint8_t SurroundLimit(const TChessboard& child);

// Black not in check, n = counted flights above `limit`: whether one of the
// exceptions (queen won back, rook cut-off, the node's king was freer,
// hanging neighbour) keeps the move. `flag` is passed on to the edge-half count.
bool KeepsFreeKingWithoutCheck(TChessboard& child, uint8_t n, uint8_t limit, uint8_t flag);

// Black in single check with too many flights: whether an exception keeps it.
bool KeepsFreeKingInCheck(const TChessboard& child);

// A white rook can slide to a safe square of the black king's rank or file
// with an open line to the king.
bool CanWhiteRookCutOffKing(const TChessboard& child);

} // namespace post_move_rules
