// Mate search from a position reached on the board.
#pragma once

void MateSearchThreadProc();
