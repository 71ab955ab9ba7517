// Cautious forms of services the late terms call that belong to the earlier
// stages of the node move filter; they give no term and prove nothing.
#include "board/chessboard.h"

void TChessboard::FindWhiteKingRouteToBlackKing(int8_t* pair) { pair[0] = pair[1] = -1; }
