// Safe promotions of White's 7th-rank pawns: the one test behind the safe
// promotion service of the position and the reply orderings' questions after
// every reply. The tests lift a pawn while they look and put it back before
// they return; piece counts are left alone.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace light_promotion {

// How a capture onto a square Black guards, backed by a second pawn two
// files away that could take there too, counts against a pin of the
// capturing pawn. The position's own safe-promotion service backs only a
// capture Black can take and lets a pin stop it; the light ordering with
// the full cut-off test lets a backed capture count even when the pawn is
// pinned; the reduced light ordering lets a pin stop every target, backed
// or not, and backs the captures of its checking scan as well.
enum class TBacking : uint8_t {
    OnlyWhenTaken,
    OverPin,
    UnderPin,
};

// Can Black take a white piece on `square` at once (the king only onto an
// unguarded square, other pieces unpinned)? Under check by a piece elsewhere
// only the king may take.
bool CanBlackTakeOn(TChessboard& position, uint8_t square);
// White's twin, with en passant of a black pawn that has just made a double step.
bool CanWhiteTakeOn(TChessboard& position, uint8_t square);
// The pawn on `pawn` may not move to `target` because a black slider pins it
// against the white king off that line.
bool IsPromotionPinned(const TChessboard& position, uint8_t pawn, uint8_t target);
// The first pawn (lowest square) with a safe promotion, 0 when none. The
// full reply ordering also lets a second pawn back the capture of a checker.
uint8_t FindSafeWhitePromotion(TChessboard& position, bool backedCaptureOfChecker = false,
                               TBacking backing = TBacking::OnlyWhenTaken);
// The pawn on `pawn` can promote safely.
bool HasSafeWhitePromotionFrom(TChessboard& position, uint8_t pawn, bool backedCaptureOfChecker = false,
                               TBacking backing = TBacking::OnlyWhenTaken);
// As FindSafeWhitePromotion, the new queen also giving check.
uint8_t FindSafeCheckingWhitePromotion(TChessboard& position, TBacking backing = TBacking::OnlyWhenTaken);
// Past a check: while White is in check, pawns close to a high black king
// may only take the checker; every other pawn promotes as if White were not
// in check.
// backedChecker: the capture of the checker counts when a second pawn backs it.
bool FindSafeWhitePromotionPastCheck(TChessboard& position, TBacking backing = TBacking::OnlyWhenTaken,
                                     bool backedChecker = false);

} // namespace light_promotion
