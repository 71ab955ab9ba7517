// The modal "Enter move" dialog of the hand-over commands.
#pragma once

#include "board/chess_types.h"

// The move the user typed; a move whose start square equals its arrival
// square (all zero) when the dialog was left without a move.
TChessMove ShowEnterMoveDialog();
