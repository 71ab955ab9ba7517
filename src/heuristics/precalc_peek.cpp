// Whether the precalculated data of a position's piece set are in memory,
// asked by search code before it does costly work that the data would spare.
#include "board/chessboard.h"
#include "precalc/global_register.h"

TGlobalRegister* PeekGlobalRegister(const TChessboard& position) {
    return g_globalRegisterSet.PeekGlobalRegister(position.GetPositionTypeCode());
}
