// The diagnostic of the displayed position behind Ctrl+Shift+D: the active
// special heuristics and whether they make the position doubtful.
#pragma once

#include <string>

class TChessboard;
class TMainWindow;

// "<heuristics> Doubtful" or "<heuristics> No". With White to move the
// cut-off test of the position decides; with Black to move the rules that a
// white node applies after its move. Runs on a copy of the position.
std::string DoubtfulTestText(const TChessboard& position);

// Binds the command (695) to the window.
void InitDoubtfulTestCommand(TMainWindow& window);
