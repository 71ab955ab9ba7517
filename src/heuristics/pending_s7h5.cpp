// Cautious forms of services built elsewhere, until their owners' real ones
// replace them.
#include "board/chessboard.h"
#include "board/trial_moves.h"

namespace {

// Every white move stands in for the pinning moves: the stalemate test then
// sees at least every stalemate a pinning move gives, so it never answers
// "no stalemate" where the real moves would find one.
uint8_t AllWhiteMoves(TChessboard& b, TChessMove* moves) {
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    return n < 0 ? 0 : uint8_t(n);
}

} // namespace

uint8_t TChessboard::GenerateWhitePinningMovesByPieceList(TChessMove* moves, int8_t, int8_t) {
    return AllWhiteMoves(*this, moves);
}

uint8_t TChessboard::GenerateWhitePinningMoves(TChessMove* moves, int8_t, int8_t) {
    return AllWhiteMoves(*this, moves);
}
