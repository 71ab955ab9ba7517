// Services of other parts of the heuristic set-up that the material rules
// and the FindForcedMate classifier ask, in forms that switch nothing on and
// prove nothing until their own builds replace them.
#include "board/chessboard.h"

// The queen-and-knight pattern is never recognised.
bool TChessboard::IsQueenAndKnightAgainstUncrowdedKing() const {
    return false;
}

// No white minor piece counts as shut in.
uint8_t TChessboard::HasWhiteMinorPieceShutIn() const {
    return 0;
}

// No control: the rules that need a strong grip on the king's squares stay off.
int16_t TChessboard::ScoreControlAroundBlackKing() {
    return 0;
}
