// The search observer of a solve without a window.
#pragma once

#include <string>

class TChessboard;

// Writes the line of moves from the root to the reported position as one
// progress line (standard error). The text is not used.
void PrintSearchedPositionToConsole(TChessboard* pPosition, std::string* pText);
