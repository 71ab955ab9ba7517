// Small AND/OR searches of the node move filter that try to show White wins
// by reaching the context's key square within a few moves. They run on the
// thread's position stack; only a stop aimed at this thread (or at every
// thread) ends them.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

constexpr int kListSize = 2 * kMaxMoves;

enum class TDanger : uint8_t { Plain, GuardPawn };

bool IsStopAimedAtThisThread(const TChessboard& b) {
    if (!b.m_pProblem) return false;
    if (b.m_pProblem->m_nRunState.load(std::memory_order_relaxed) == RS_RUN) return false;
    const int16_t target = b.m_pProblem->m_nStopTargetId.load(std::memory_order_relaxed);
    return target == -1 || target == int16_t(b.m_pContext->m_nThreadId);
}

// Besides the key square and the stop: the extended form searches deeper
// than the plies left, and a child slot below 0 or past the stack would be
// written over.
bool CanSearch(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_pContext->m_nKeySquare < 64 && b.IsWhiteToMove() &&
           b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize && !IsStopAimedAtThisThread(b);
}

// The line is won at once after the white move: by material, a mate, every
// defence losing material, or a quiet move onto the key square after which
// every reply loses at once.
bool IsQuickSuccess(TChessboard& child) { return child.IsQuickWinAfterWhiteMove() || child.IsKeySquareCheckMateInTwo(); }

bool Recurse(TChessboard& b, TDanger danger, int n) {
    return danger == TDanger::Plain ? b.CanReachKeySquareWin(uint8_t(n)) : b.CanReachKeySquareWinGuardPawn(uint8_t(n));
}

// After a white move with n white moves allowed at this level: every black
// reply leads to a position from which the search with `next` moves wins.
bool DoAllRepliesLose(TChessboard& child, TDanger danger, int n, int next) {
    if (child.m_shPliesLeft == 0) return false; // no slot left for the replies
    TChessMove replies[kListSize];
    int count = trial_moves::GenerateBlackMoves(child, replies);
    if (count < 0) return false; // the list overflowed: no proof from a cut list
    const bool inCheck = child.m_nBlackChecker != kNoSquare;
    if (count == 0) return inCheck;
    if (n > 2) {
        // The ordering puts the refused replies last and counts the others.
        const uint8_t scored = danger == TDanger::Plain
                                   ? child.ScoreBlackRepliesForEscape(uint8_t(std::min(count, kMaxMoves)), replies)
                                   : child.ScoreBlackRepliesForEscapeGuardPawn(uint8_t(std::min(count, kMaxMoves)),
                                                                                 replies);
        if (scored == 255) return false;
        count = scored;
    }
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        TChessMove r = replies[i];
        const uint8_t made = reply.MakeBlackMove(r, false);
        if (made == 0) continue;
        if (made == 255) return false;
        anyReply = true;
        if (n <= 2 && (danger == TDanger::Plain ? reply.IsBlackReplyDangerous() : reply.IsBlackReplyDangerousGuardPawn()))
            return false;
        if (next < 1 || !Recurse(reply, danger, next)) return false;
    }
    return anyReply || inCheck;
}

// White's moves of a level: the evasions, or every piece's moves in square
// order, sorted for the mate when more than three moves are allowed.
int ListWhiteMoves(TChessboard& b, int n, TChessMove* moves) {
    int count = trial_moves::GenerateWhiteMoves(b, moves);
    if (count <= 0) return 0;
    if (n > 3) count = b.ScoreAndSortWhiteMovesForMate(moves, uint8_t(std::min(count, kMaxMoves)));
    return count;
}

bool Search(TChessboard& b, TDanger danger, int n, bool bTop) {
    if (n < 1 || !CanSearch(b)) return false;
    TChessMove moves[kListSize];
    const int count = ListWhiteMoves(b, n, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        const bool success = IsQuickSuccess(child) || (n >= 2 && DoAllRepliesLose(child, danger, n, n - 1));
        if (!success) continue;
        if (bTop) b.m_pContext->m_keySquareMove = moves[i];
        return true;
    }
    return false;
}

} // namespace

bool TChessboard::FindKeySquareWin(uint8_t moves) { return Search(*this, TDanger::Plain, moves, true); }

bool TChessboard::CanReachKeySquareWin(uint8_t moves) { return Search(*this, TDanger::Plain, moves, false); }

bool TChessboard::FindKeySquareWinGuardPawn(uint8_t moves) { return Search(*this, TDanger::GuardPawn, moves, true); }

bool TChessboard::CanReachKeySquareWinGuardPawn(uint8_t moves) {
    return Search(*this, TDanger::GuardPawn, moves, false);
}

// As the plain top level, but after a white move that calls for it the
// replies are searched two moves deeper; such a success is remembered and
// the later moves are still tried (the last success found is kept).
bool TChessboard::FindKeySquareWinExtended(uint8_t n) {
    if (n < 1 || !CanSearch(*this)) return false;
    TChessMove moves[kListSize];
    const int count = ListWhiteMoves(*this, n, moves);
    bool remembered = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (IsQuickSuccess(child)) {
            m_pContext->m_keySquareMove = moves[i];
            return true;
        }
        const bool extend = child.IsKeySquareExtensionCase();
        if (n < 2 || !DoAllRepliesLose(child, TDanger::Plain, n, extend ? n + 2 : n - 1)) continue;
        m_pContext->m_keySquareMove = moves[i];
        if (!extend) return true;
        remembered = true;
    }
    return remembered;
}
