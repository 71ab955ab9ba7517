// Empty forms of the position services the root-move filter needs until
// their owners build them. Each answers the way that only affects ordering.
#include "board/chessboard.h"

// Empty form: no square counts as an interference square.
bool TChessboard::IsInterferenceSquare(const TChessMove&) const {
    return false;
}

// Empty form: no board pattern matches.
bool TChessboard::MatchesFenRowPattern(const char*) const {
    return false;
}
