// Does one white move mate at once, or check so that every black reply
// allows a mate in one? The move is played on the ply-stack slot below the
// position; a found move can be handed to the caller through the context.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

bool ForcesMate(TChessboard& b, TChessMove move, bool bStoreFound) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft < 1 || b.m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessboard& child = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    child = b;
    child.m_pParent = &b;
    if (!child.MakeWhiteMove(move) || child.m_nBlackChecker == kNoSquare) return false;
    bool mates = !child.CanBlackEscapeCheck();
    if (!mates && b.m_shPliesLeft > 1) {
        const uint8_t checker = child.m_nBlackChecker;
        const bool open = checker == 64 ||
                          !child.IsSquareDefendedByBlack(int8_t(FileOf(checker)), int8_t(RankOf(checker)));
        mates = open && child.DoesEveryBlackReplyAllowMateInOne();
    }
    if (mates && bStoreFound) b.m_pContext->m_foundMateMove = child.m_move;
    return mates;
}

} // namespace

bool TChessboard::DoesCheckForceMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return ForcesMate(*this, TChessMove{SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), 0, 0}, false);
}

bool TChessboard::DoesCheckForceMate(uint8_t from, uint8_t to) {
    return ForcesMate(*this, TChessMove{from, to, 0, 0}, false);
}

bool TChessboard::DoesCheckForceMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion) {
    return ForcesMate(*this, TChessMove{from, to, promotion, 0}, false);
}

bool TChessboard::DoesCastlingForceMate(uint8_t kingTo) { return ForcesMate(*this, TChessMove{4, kingTo, 0, 0}, false); }

bool TChessboard::FindCheckForcingMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return ForcesMate(*this, TChessMove{SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), 0, 0}, true);
}
