// Would White mate quickly if Black did nothing? Black passes on a copy and
// a short mate test runs there.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

uint8_t TChessboard::FindSquareBetweenKingsInOpposition() const {
    const int df = m_nBlackKingFile - m_nWhiteKingFile, dr = m_nBlackKingRank - m_nWhiteKingRank;
    if (!((std::abs(df) == 2 && dr == 0) || (std::abs(dr) == 2 && df == 0))) return 0;
    return SquareOf(m_nWhiteKingFile + df / 2, m_nWhiteKingRank + dr / 2);
}
