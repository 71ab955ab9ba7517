// Short mate searches that judge a black reply: a small mate search with its
// own depth rules (register first, short deepening, extensions for a safe
// queen promotion or a safe recapture of a promoted piece, a penalty when the
// moved white piece can be won, a tracked black piece), and the test for a
// check that mates or leaves one given escape. Everything is played on the
// thread's position stack.
#include <algorithm>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "register/short_mate_tests.h"
#include "search/search_context.h"

namespace {

// Every move list handed to the trial_moves generators has this size. Where a count goes on as a
// uint8_t, it is first cut to kMaxMoves.
constexpr int kListSize = 2 * kMaxMoves;

// The plies left double as the index of the child's slot on the stack, so they must stay below
// kBoardStackSize. At zero no further move may be played.
bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

// White to move: mate within the smaller of the plies left and three plies.
bool IsMateWithinThreePlies(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOne();
    if (b.m_shPliesLeft <= 3) return b.IsMateInTwo();
    // The shortened copy takes the slot that a child of b would use, so anything played below b
    // earlier is lost. This branch needs at least four plies, so the copy sits in slot 4 or
    // higher, while its own children, with three plies believed left, start at slot 3.
    TChessboard& cut = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    cut = b;
    cut.m_shPliesLeft = 3;
    return cut.IsMateInTwo();
}

bool IsQueenPromotion(const TChessMove& m) { return !m.IsNull() && m.PromotionKind() == PK_QUEEN; }

} // namespace

// Returns 1 if White would have a quick mate had Black passed in q, an earlier position of the
// current line. The pass overwrites the slots that hold the line, possibly this very object, so
// the moves are saved first and replayed before returning. References to those slots therefore
// stay usable for the caller.
uint8_t TChessboard::HasThreatAfterBlackPassInAncestor(const TChessboard& q) {
    if (q.m_nBlackChecker != kNoSquare || !q.m_pContext || q.m_shPliesLeft < 2 ||
        q.m_shPliesLeft >= kBoardStackSize || q.m_shPliesLeft <= m_shPliesLeft)
        return 0;
    // The line from q down to this position, one move per ply; the pass and
    // its mate tests reuse those ply slots, so the line is played again after.
    TChessMove line[kBoardStackSize];
    // The walk runs upwards through the parents, so line[0] is the latest move and the replay
    // counts down from length - 1.
    int length = 0;
    for (const TChessboard* b = this; b != &q; b = b->m_pParent) {
        if (!b || length == kBoardStackSize) return 0; // q is not an ancestor
        line[length++] = b->m_move;
    }
    TChessboard* const stack = q.m_pContext->m_aBoardStack;

    TChessboard& passed = stack[q.m_shPliesLeft];
    passed = q;
    passed.m_pParent = &q;
    uint8_t result = 0;
    if (passed.MakeBlackNullMoveIfNotInCheck()) {
        if (passed.HasMateInOne()) result = 1;
        else if (passed.m_shPliesLeft > 1 && (IsMateWithinThreePlies(passed) || passed.HasQuickMateForNode()))
            result = 1;
    }

    // Rebuilds each slot from its parent. If q has 9 plies left and this position 7, the two saved
    // moves refill slots 9 and 8.
    const TChessboard* parent = &q;
    for (int i = length - 1; i >= 0; --i) {
        TChessboard& slot = stack[parent->m_shPliesLeft];
        slot = *parent;
        slot.m_pParent = parent;
        TChessMove move = line[i];
        if (parent->IsWhiteToMove()) slot.MakeWhiteMove(move);
        else slot.MakeBlackMove(move, false);
        parent = &slot;
    }
    return result;
}

// Looks for a white move after which every playable black reply either puts the tracked piece on y
// or loses again to this same search. Here a is the depth still allowed and x the square of the
// tracked black piece; a set high bit in x or y switches that part off. Extensions can raise a,
// but the plies left shrink with each move played, which ends the recursion.
bool TChessboard::FindMateWithExtensions(uint16_t a, uint8_t x, uint8_t y) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    if (HasMateInOne()) return true;
    if (a <= 1 || m_shPliesLeft == 1) return false;
    if (short_mate_tests::ProbeConditionsHold(*this) && IsKnownMateInRegister()) return true;
    if (a >= 9 ? FindMateIterative<9>() : a >= 7 ? FindMateIterative<7>() : a >= 5 ? FindMateIterative<5>() : false)
        return true;

    // A recapture is extended only if Black's last move was a promotion and the plies left exceed
    // the depth asked for.
    const bool recapture = m_pParent && !m_move.IsNull() && m_move.PromotionKind() != 0 && a < m_shPliesLeft;
    TChessMove moves[kListSize];
    int count = trial_moves::GenerateWhiteMoves(*this, moves);
    if (count <= 0) return false;
    if (a >= 7) count = ScoreAndSortWhiteMoves(uint8_t(std::min(count, kMaxMoves)), moves);
    const bool none = (x & 0x80) != 0;

    for (int i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(move)) continue;
        const uint8_t to = move.m_nTo;
        int extension = 0;
        if (IsQueenPromotion(move) && !child.CanBlackCaptureOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to))) &&
            (!m_pParent || (m_pParent->m_aSquares[m_move.m_nTo] & 0x1F) < 4)) {
            extension = 6;
        } else if (recapture && to == m_move.m_nTo && a >= 7 &&
                   !child.CanBlackCaptureOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to))) &&
                   m_pParent->m_nBlackChecker == kNoSquare &&
                   (IsQueenPromotion(m_pParent->m_move) || child.HasThreatAfterBlackPassInAncestor(*m_pParent) == 1)) {
            extension = 6;
        }
        // The depth for this move: with a = 7 a plain move keeps 7 and its replies are searched
        // with 5. An extension gives 13 and 11. A piece that can be won gives 3 and 1, where only
        // the mate-in-one test remains. The floor of 3 keeps that last test for every move.
        int o = int(a) + extension;
        if (child.CanLastMovedPieceBeWon()) o -= 4;
        o = std::max(o, 3);

        TChessMove replies[kListSize];
        int replyCount = trial_moves::GenerateBlackMoves(child, replies);
        if (replyCount < 0) continue;
        if (a >= 5 && replyCount > 0) {
            replyCount = SortBlackRepliesLight<1, 0>(&child, uint8_t(std::min(replyCount, kMaxMoves)), replies);
            if (replyCount < 0) continue;
        }
        // No reply at all is mate only if Black is in check; otherwise it is stalemate and the
        // next white move is tried.
        if (replyCount == 0) {
            if (child.m_nBlackChecker != kNoSquare) return true;
            continue;
        }
        bool holds = true, anyReply = false;
        for (int j = 0; j < replyCount && holds; ++j) {
            TChessMove reply = replies[j];
            TChessboard& grandchild = trial_moves::ChildSlot(child);
            const uint8_t made = grandchild.MakeBlackMove(reply, false);
            if (made == 0) continue;
            if (made == 255) {
                holds = false;
                break;
            }
            anyReply = true;
            if (o > 6 && TestSpecialHeuristicsCutOff<0>(&grandchild, nullptr) != 0) {
                holds = false;
                break;
            }
            // The tracked square follows its piece: with x = 12 a reply from 12 to 20 makes it 20,
            // and with y = 20 that reply is settled without a search. If White's move captured on
            // x, nothing is left to track.
            uint8_t tracked = x;
            if (none || to == x) tracked = kNoSquare;
            else if (reply.m_nFrom == x) tracked = reply.m_nTo;
            if ((y & 0x80) == 0 && tracked == y) continue;
            holds = grandchild.FindMateWithExtensions(uint16_t(o - 2), tracked, y);
        }
        // If every generated reply was refused as unplayable, anyReply is still false, and only a
        // check makes that a mate.
        if (holds && (anyReply || child.m_nBlackChecker != kNoSquare)) return true;
    }
    return false;
}

// Compacts the list in place: kept never passes i, so no unread entry is overwritten. Replies that
// are refused or end the line (255) are dropped along with those that lose quickly.
uint8_t TChessboard::KeepBlackRepliesEscapingQuickMate(TChessMove* list, uint8_t n) {
    if (!HasRoom(*this)) return 0;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessMove reply = list[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0 || made == 255) continue;
        if (IsMateWithinThreePlies(child)) continue;
        // Three white moves with two black replies between them take five plies.
        if (child.m_shPliesLeft >= 5 && child.IsMateInThree()) continue;
        list[kept++] = list[i];
    }
    return kept;
}

// x and y are the from and to squares of the one permitted escape. Its promotion kind is not
// compared, but two promotions on the same square count as two replies and so fail the test.
bool TChessboard::HasMateOrSingleEscapeCheck(uint8_t x, uint8_t y) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(checks[i])) continue;
        TChessMove replies[kListSize];
        const int generated = trial_moves::GenerateBlackMoves(child, replies);
        if (generated < 0) continue;
        uint8_t legal = child.RemoveIllegalBlackMoves(replies, uint8_t(std::min(generated, kMaxMoves)));
        if (legal == 0) {
            if (child.m_nBlackChecker != kNoSquare) return true;
            continue;
        }
        if (child.m_shPliesLeft == 0) continue;
        legal = child.KeepBlackRepliesEscapingQuickMate(replies, legal);
        if (legal == 1 && replies[0].m_nFrom == x && replies[0].m_nTo == y) return true;
    }
    return false;
}
