#include "board/chessboard.h"

// Empty form of the mate-threat test: reports no threat.
bool TChessboard::HasMateInOneAfterBlackPass() { return false; }

// Empty form of Black's promotion gain: reports no promotion.
uint8_t TChessboard::GetBestBlackPromotionGain() { return 0; }

