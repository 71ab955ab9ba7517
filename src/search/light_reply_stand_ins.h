// STAND-INS of the light reply scoring: position services and heuristic
// data that are not built yet. Each answers so that the score term using
// it does not fire (nothing is ever pruned or decided by them). Replace each
// by the real service when it exists.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace light_reply::stand_in {

// The leading white pawn; none until the node-filter service exists.
inline uint8_t FindLeadingWhitePawn(const TChessboard&) { return kNoSquare; }
// White's lone queen or rook en prise (root kind 2 only).
inline bool IsLoneWhiteHeavyPieceEnPrise(const TChessboard&) { return false; }
// The square of the piece watched by SH_DONTLEAVEMAINDIAGONAL; the context
// does not hold its root square yet.
inline uint8_t TrackedMainDiagonalSquare(const TChessboard&) { return kNoSquare; }
// SH_SEASNAKE: the pendulum squares and the approach square are not in the
// context yet, so the pendulum and king-region terms do not fire.
inline bool HasSeaSnakeSquares(const TChessboard&) { return false; }
// A pinned white pawn that can advance safely: the pin term skips it.
inline bool CanWhitePawnAdvanceSafely(const TChessboard&, int8_t, int8_t) { return false; }
inline bool DoesBlackPieceHitWhiteOfficer(const TChessboard&, uint8_t) { return false; }
inline bool DoesBlackPieceHitWhiteNearBlackKing(const TChessboard&, uint8_t) { return false; }
inline bool DoesLineHitUndefendedWhiteMinor(const TChessboard&, uint8_t) { return false; }
// The material term "Black ahead after White's best gain" does not fire.
inline bool IsBlackAheadAfterWhiteGain(const TChessboard&) { return false; }
// The short mate probe after a checking promotion finds nothing.
inline uint8_t FindShortestMateInRange(TChessboard&, uint16_t, uint16_t, bool) { return 0; }
// The trapped-queen term does not fire: the queen is taken to escape.
inline bool CanWhiteQueenEscapeFromSquare(const TChessboard&, uint8_t) { return true; }
// No rescoring of the rook's replies next to the white king.
inline void AdjustScoresNextToWhiteKing(TChessboard&, TChessMove*, uint8_t) {}

} // namespace light_reply::stand_in
