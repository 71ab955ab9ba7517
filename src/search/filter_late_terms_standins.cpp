// Cautious forms of services the late terms call that belong to the earlier
// stages of the node move filter; they give no term and prove nothing.
#include "board/chessboard.h"


uint8_t TChessboard::AnalyseBlackPawnTargets(const TSquareList*, uint8_t* out) {
    const uint8_t none[7] = {0, 0, 8, 8, 0, 0, 0};
    for (int i = 0; i < 7; ++i) out[i] = none[i];
    return 0;
}

uint8_t TChessboard::GetBlackKingRegionWidth() { return 0; }

bool TChessboard::CanWhiteGainMaterial(uint8_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t) { return false; }

void TChessboard::FindWhiteKingRouteToBlackKing(int8_t* pair) { pair[0] = pair[1] = -1; }
