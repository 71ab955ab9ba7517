// Cautious forms of position services the black-king-surrounded rule asks
// before they are built: each answers so that the rule keeps the line (the
// reply is never cut off on their account).
#include "board/chessboard.h"

// Empty form: a heavy piece is taken to bear on the king's line, so the
// flight count goes on to its final check instead of standing as it is.
bool TChessboard::IsWhiteMajorOnBlackKingLine() { return true; }
