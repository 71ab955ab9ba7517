// Black's best defence from a position reached on the board.
#pragma once

void BlackDefenceThreadProc();
