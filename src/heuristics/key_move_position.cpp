// Questions the analysis asks about the position after the forced key line.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

TChessboard* TChessboard::FindKeyMovePosition() {
    // The line is forced only when White has a single legal move and Black a
    // single legal answer to it; White must still have a move to play after.
    if (!m_pContext || !m_pContext->m_aBoardStack || !IsWhiteToMove() || m_shPliesLeft < 3 ||
        m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    TChessMove moves[kMaxMoves];
    if (GenerateAllLegalWhiteMoves(moves) != 1) return nullptr;
    TChessboard& key = trial_moves::ChildSlot(*this);
    TChessMove move = moves[0];
    if (!key.MakeWhiteMove(move)) return nullptr;
    if (key.GenerateLegalBlackMoves(moves) != 1) return nullptr;
    TChessboard& reply = trial_moves::ChildSlot(key);
    TChessMove answer = moves[0];
    if (reply.MakeBlackMove(answer, false) != 1) return nullptr;
    return &reply;
}

uint8_t TChessboard::CountBlackKingFlightsAfterKeyMove() {
    const TChessboard* after = FindKeyMovePosition();
    return after ? after->CountBlackKingFlightSquares() : 255;
}
