#include "board/chessboard.h"

// Empty form of Black's best immediate capture: assumes Black can win a
// queen back, so that no material gain is claimed on its account.
uint8_t TChessboard::GetBlackBestCaptureValue() { return 9; }
