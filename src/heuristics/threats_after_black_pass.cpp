// Would White mate quickly if Black did nothing? Black passes on a copy and
// a short mate test runs there.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

bool TChessboard::DoesWhiteThreatenMateInOne() {
    if (m_nBlackChecker != kNoSquare || !m_pContext || m_shPliesLeft == 0) return false;
    TChessboard& pass = ChildSlot(*this);
    pass.MakeBlackNullMoveIfNotInCheck();
    return pass.HasMateInOne();
}

bool TChessboard::DoesWhiteThreatenMateInTwo() {
    if (m_nBlackChecker != kNoSquare || !m_pContext || m_shPliesLeft == 0) return false;
    TChessboard& pass = ChildSlot(*this);
    pass.MakeBlackNullMoveIfNotInCheck();
    if (pass.HasMateInOne()) return true;
    if (pass.m_shPliesLeft <= 1) return false;
    if (pass.m_shPliesLeft <= 3) return pass.IsMateInTwo();
    // A capped copy: the question needs three plies only.
    TChessboard& capped = m_pContext->m_aBoardStack[pass.m_shPliesLeft];
    capped = pass;
    capped.m_shPliesLeft = 3;
    capped.m_pParent = pass.m_pParent;
    return capped.IsMateInTwo();
}

uint8_t TChessboard::FindSquareBetweenKingsInOpposition() const {
    const int df = m_nBlackKingFile - m_nWhiteKingFile, dr = m_nBlackKingRank - m_nWhiteKingRank;
    if (!((std::abs(df) == 2 && dr == 0) || (std::abs(dr) == 2 && df == 0))) return 0;
    return SquareOf(m_nWhiteKingFile + df / 2, m_nWhiteKingRank + dr / 2);
}
