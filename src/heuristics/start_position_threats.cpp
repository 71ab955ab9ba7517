// Small threat searches of one or two plies for the analysis of the starting
// position: a quiet sealing move with a mate threat, a move that mates next
// against every reply, and a white officer move that leaves Black without an
// immediately decisive reply. Trials go to the thread's position stack.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// Black passes on the slot below `b` (Black is not in check); White mates at once.
bool HasMateInOneAfterPass(const TChessboard& b) {
    if (!HasRoom(b)) return false;
    TChessboard& pass = trial_moves::ChildSlot(b);
    return pass.MakeBlackNullMoveIfNotInCheck() && pass.HasMateInOne();
}

// Every accepted check evasion is met by a mate in one; a 255 answer fails.
bool IsEveryEvasionMated(TChessboard& b) {
    if (!HasRoom(b)) return false;
    TChessMove evasions[kMaxMoves];
    const uint8_t n = b.GenerateBlackCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(evasions[i], false);
        if (made == 0) continue;
        if (made == 255 || !child.HasMateInOne()) return false;
    }
    return true;
}

} // namespace

bool TChessboard::HasWhiteQuietMateThreat() {
    if (!HasRoom(*this)) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t to = moves[i].m_nTo;
        if (!child.MakeWhiteMove(moves[i])) continue;
        if (child.m_nBlackChecker != kNoSquare) continue;
        if (child.HasFlightSquareFrom(child.m_nBlackKingFile, child.m_nBlackKingRank)) continue;
        if (child.IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) continue;
        if (HasMateInOneAfterPass(child)) return true;
    }
    return false;
}

bool TChessboard::HasWhiteMoveWithMateInOneAfterAnyReply() {
    if (m_shPliesLeft <= 1 || !HasRoom(*this)) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        if (child.m_nBlackChecker != kNoSquare) {
            if (IsEveryEvasionMated(child)) return true;
        } else if (HasMateInOneAfterPass(child) && !child.CanBlackTakeLastMovedWhitePiece()) {
            return true;
        }
    }
    return false;
}

uint8_t TChessboard::HasWhiteOfficerMoveWithOpenReplies() {
    if (!HasRoom(*this)) return 0;
    const uint8_t key = HasSpecialHeuristic(SH_KEYWHITEFIGURE) ? FindKeyWhiteFigureSquare().m_nSquare : kNoSquare;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code < WB || s == key) continue;
        TChessMove moves[2 * trial_moves::kPieceRoom];
        const uint8_t n = GenerateWhitePieceMoves(uint8_t(s), moves);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (!child.MakeWhiteMove(moves[i])) continue;
            if (!child.HasBlackReplyDecidedAtOnce()) return 1;
        }
    }
    return 0;
}

bool TChessboard::HasBlackReplyDecidedAtOnce() {
    if (!HasSpecialHeuristic(SH_FINDFORCEDMATE)) return IsAnyBlackReplyDecided();
    const TSpecialHeuristics heuristics = m_nSpecialHeuristics;
    const uint32_t stateWord = m_nHeuristicStateWord;
    m_nSpecialHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    const bool decided = IsAnyBlackReplyDecided();
    m_nSpecialHeuristics = heuristics;
    m_nHeuristicStateWord = stateWord;
    return decided;
}
