// The quick-mate tests of the quicker-mate driver: a white move after which
// every black reply is met by a short mate, the king step into opposition
// that does so, and the mate that White would have if Black passed.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

} // namespace

bool TChessboard::DoesWhiteMoveForceQuickMate(TChessMove move) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessboard& child = trial_moves::ChildSlot(*this);
    if (!child.MakeWhiteMove(move)) return false;
    if (child.m_shPliesLeft == 0) return false;
    TChessMove replies[2 * kMaxMoves];
    const int count = trial_moves::GenerateBlackMoves(child, replies);
    if (count < 0) return false;
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255 || reply.m_shPliesLeft == 0 || !reply.FindMateIterative<13>()) return false;
        anyReply = true;
    }
    return anyReply || child.m_nBlackChecker != kNoSquare;
}

bool TChessboard::HasWhiteKingOppositionMoveForcingMate() {
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) > 3) return false;
    TChessMove moves[8];
    const uint8_t n = GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = moves[i].m_nTo;
        const bool onRank = RankOf(to) == RankOf(bk) && std::abs(FileOf(to) - FileOf(bk)) == 2;
        const bool onFile = FileOf(to) == FileOf(bk) && std::abs(RankOf(to) - RankOf(bk)) == 2;
        if ((onRank || onFile) && DoesWhiteMoveForceQuickMate(moves[i])) return true;
    }
    return false;
}
