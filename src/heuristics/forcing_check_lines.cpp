// Short look-aheads by checks for the node move filter: a line of checks
// that each leave Black one escape and end in mate, a run of safe checks
// that White can keep up for a number of moves against every reply, and a
// checking capture that keeps a square under control. Every move is played
// on the thread's position stack.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

// The line repeats an earlier position of the same side to move inside the
// problem's plies, with only reversible moves between.
bool Repeats(const TChessboard& b) { return b.m_pProblem && b.IsRepetitionOnPath(); }

bool CanBlackTake(TChessboard& b, uint8_t square) {
    return b.CanBlackCaptureOnSquare(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

} // namespace

bool TChessboard::FindForcingCheckLine(uint8_t excluded) {
    if (m_shPliesLeft <= 1 || !HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(checks[i])) continue;
        const uint8_t checker = child.m_nBlackChecker;
        if (checker != 64 && checker < 64 && CanBlackTake(child, checker)) continue;
        TChessMove escape{};
        const uint8_t verdict = child.FindOnlyBlackReplyAgainstMateInOne(&escape, excluded == kNoSquare ? -1 : excluded);
        if (verdict == 2) return true;
        if (verdict != 1) continue;
        TChessboard& reply = trial_moves::ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(escape, false);
        if (made == 0 || made == 255 || Repeats(reply)) continue;
        if (reply.FindForcingCheckLine(excluded)) return true;
    }
    return false;
}

bool TChessboard::CanForceWithSafeChecks(uint8_t n) {
    if (n == 0 || !HasRoom(*this) || !IsWhiteToMove()) return false;
    if (n < 3 && HasMateInOne()) return true;
    if (n == 1) return HasWhiteSafeCheckEx();
    TChessMove candidates[kMaxMoves];
    const uint8_t count = GenerateWhiteSafeChecksNoRepetition(candidates);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(candidates[i])) continue;
        TChessMove replies[2 * kMaxMoves];
        const int replyCount = trial_moves::GenerateBlackMoves(child, replies);
        if (replyCount < 0) continue;
        const bool inCheck = child.m_nBlackChecker != kNoSquare;
        // With the plies used up every reply is refused, so a check would
        // read as a mate: only a real mate counts there.
        if (child.m_shPliesLeft == 0) {
            if (inCheck && !child.CanBlackEscapeCheck()) return true;
            continue;
        }
        bool holds = true, anyReply = false;
        for (int j = 0; j < replyCount && holds; ++j) {
            TChessboard& reply = trial_moves::ChildSlot(child);
            const uint8_t made = reply.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            anyReply = true;
            holds = made != 255 && !Repeats(reply) && reply.CanForceWithSafeChecks(uint8_t(n - 1));
        }
        if (holds && (anyReply || inCheck)) return true;
    }
    return false;
}

bool TChessboard::DoesCheckingCaptureKeepSquare(uint8_t square, TChessMove move) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessboard& child = trial_moves::ChildSlot(*this);
    if (!child.MakeWhiteMove(move)) return false;
    const int8_t bf = int8_t(FileOf(square)), br = int8_t(RankOf(square));
    const uint8_t to = move.m_nTo;
    const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
    if (!child.IsSquareAttackedByWhite(bf, br)) return false;
    if (child.IsSquareAttackedByBlackExceptKing(tf, tr)) return false;
    if (KingDistance(child.BlackKingSquare(), to) == 1 && !child.IsSquareAttackedByWhite(tf, tr)) return false;
    // With the plies used up every evasion is refused, so one that spoils
    // the square would go unseen and any check would read as keeping it.
    if (child.m_shPliesLeft == 0) return false;
    TChessMove evasions[kMaxMoves];
    const uint8_t n = child.GenerateBlackCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(evasions[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        // An evasion that takes a white piece spoils the square's control.
        if (IsWhitePiece(child.m_aSquares[evasions[i].m_nTo])) return false;
        if (move.m_nFrom == square && reply.IsSquareAttackedByBlack(tf, tr)) return false;
        if (reply.IsSquareAttackedByBlackExceptKing(bf, br)) return false;
        if (KingDistance(reply.BlackKingSquare(), square) == 1 && !reply.IsSquareAttackedByWhite(bf, br))
            return false;
    }
    return true;
}
