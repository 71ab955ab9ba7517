// Cautious forms of services the verdict on a White candidate and the
// per-move analysis ask of other parts of the position core, until those are built. None of them claims a gain
// for White: no material is lost at once, no king step or pawn path helps.
#include "board/chessboard.h"
#include "search/search_context.h"

uint8_t TChessboard::EvaluateBlackImmediateCapture(TChessboard&, uint8_t) {
    if (m_pContext) m_pContext->m_nCapturableHeavyPieceSquare = kNoSquare;
    return 0;
}

uint8_t TChessboard::CanBlackWinLoneWhiteHeavyPiece() { return 0; }

bool TChessboard::TestBlackKingStepTo(int8_t, int8_t) { return false; }

bool TChessboard::TestBlackPawnAdvancePath(uint8_t, uint8_t) { return false; }

bool TChessboard::CheckUnblockedFigureAfterMove() { return false; }
