// The pre-analysis the checking-mate tests share: a lone rook, bishop or
// knight with pawns cannot mate by checks when the black king has room.
#pragma once

#include "board/chessboard.h"

namespace mate_by_checks {

// Reject: no mate by checks; PawnsOnly: only pawns give direct checks.
enum class TPreFilter { Reject, PawnsOnly, All };

TPreFilter PreFilter(TChessboard& b);

// What makes a checking candidate check, for tests that judge each kind by
// its own probe.
enum class TCheckShape : uint8_t {
    Direct,        // the moved piece checks (or takes the piece that blocked its line)
    PawnEnPassant, // an en passant capture whose pawn checks from its new square
    Promotion,     // the promoted piece checks
    Castling,      // the rook checks
    Discovered,    // the moved piece uncovers a white line piece
};

using TShapedCheckTest = bool (*)(TChessboard& b, const TChessMove& move, TCheckShape shape);

// Offers White's checking candidates (White to move, not in check), piece
// by piece from a1, each with its shape; true as soon as the test accepts
// one.
bool ForEachShapedCheckCandidate(TChessboard& b, TShapedCheckTest test, bool bPawnsOnly);

} // namespace mate_by_checks
