// Empty form until the dialogs exist: the dialog is left without a move.
#include "platform/enter_move_dialog.h"

TChessMove ShowEnterMoveDialog() { return TChessMove{0, 0, 0, 0}; }
