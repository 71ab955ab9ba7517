#include "platform/dialogs.h"

// Empty form until the dialogs are built: no dialog opens (no paused time)
// and the heuristics are accepted as they stand.
int AskHeuristicsCallback(TChessboard*, uint8_t, TChessMove*) {
    return 1;
}
