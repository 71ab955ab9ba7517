// The queen tempo proof: moving only its queen (and passing once at most),
// White brings the target squares back with the other side to move, or wins
// the black queen, whatever Black replies. The line is kept in a move tree; a
// move that fails takes its record away.
#include <algorithm>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "search/king_march_tree.h"
#include "search/search_context.h"

namespace {

// Runs a depth-limited search in which an odd a is White's turn and an even a is Black's, each ply
// calling the same method with a - 1. A White node needs one move that succeeds, while a Black
// node needs an answer to every reply it examines. Positions are played out in child slots, and
// the move tree is updated alongside: a record is added before the recursive call and removed if
// that call fails, so a successful proof leaves its line behind.
constexpr int kListSize = 2 * kMaxMoves;

bool SameSquares(const TChessboard& a, const TChessboard& b) {
    // The side to move is not compared, so a position with White to move can match a target stored
    // with Black to move.
    return std::memcmp(a.m_aSquares, b.m_aSquares, 64) == 0;
}

bool CanBlackTake(TChessboard& b, uint8_t s) { return b.CanBlackCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s))); }

// White mates in one, or (from four plies) in two, after the reply.
bool IsMatedShortly(TChessboard& reply, uint16_t plies) {
    if (reply.HasMateInOne()) return true;
    if (plies < 4 || reply.m_shPliesLeft <= 1) return false;
    if (reply.m_shPliesLeft <= 3) return reply.IsMateInTwo();
    TChessboard& cut = reply.m_pContext->m_aBoardStack[reply.m_shPliesLeft];
    cut = reply;
    cut.m_shPliesLeft = 3;
    return cut.IsMateInTwo();
}

} // namespace

bool TChessboard::ProveQueenTempoManoeuvre(uint16_t a, MoveTree& tree, const TChessboard& target,
                                           bool bKingReplies, bool bTryPass) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (a & 1) {
        if (SameSquares(*this, target)) return true;
        uint8_t q = 0;
        while (q < 64 && m_aSquares[q] != WQ) ++q;
        if (q == 64) return false;

        if (bTryPass && !CanBlackTake(*this, q) && m_nWhiteChecker == kNoSquare) {
            TChessboard& passed = trial_moves::ChildSlot(*this);
            passed.MakeWhiteNullMove();
            // The pass starts the proof afresh, aimed at the position after it.
            const TChessMove pass{};
            // The target refers to the passed position itself, so its slot must stay unchanged
            // until this call returns. The final false keeps a second pass out of the line.
            if (passed.ProveQueenTempoManoeuvreTop(uint16_t(a - 1), MoveTree::AddChild(tree, pass), passed, true, false))
                return true;
            MoveTree::RemoveChild(tree, pass);
        }

        TChessMove moves[kListSize];
        uint8_t count = GenerateWhitePieceMoves(q, moves);
        if (a >= 11) {
            uint8_t decided = 0, level = 0, relaxation = 0;
            count = FilterNodeMoves(count, moves, decided, level, false, relaxation);
            if (decided) return true;
        }
        for (uint8_t i = 0; i < count; ++i) {
            const TChessMove move = moves[i];
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove played = move;
            if (!child.MakeWhiteMove(played)) continue;
            if (m_aSquares[move.m_nTo] == BQ && !CanBlackTake(child, move.m_nTo)) return true;
            // With a == 1 the recursive call below would get 0 and fail, so a return to the target
            // is looked for here: the check must leave exactly one legal evasion, and that evasion
            // must restore the target squares.
            if (a == 1 && child.m_nBlackChecker != kNoSquare) {
                TChessMove evasions[kMaxMoves];
                const uint8_t n = child.RemoveIllegalBlackMoves(evasions, child.GenerateBlackCheckEvasions(evasions));
                if (n == 1 && child.m_shPliesLeft > 0) {
                    TChessboard& reply = trial_moves::ChildSlot(child);
                    if (reply.MakeBlackMove(evasions[0], true) == 1 && SameSquares(reply, target)) return true;
                }
            }
            if (child.ProveQueenTempoManoeuvre(uint16_t(a - 1), MoveTree::AddChild(tree, move), target, bKingReplies,
                                               bTryPass))
                return true;
            MoveTree::RemoveChild(tree, move);
        }
        return false;
    }

    if (a == 0) return false;
    TChessMove replies[kListSize];
    const int generated = trial_moves::GenerateBlackMoves(*this, replies);
    if (generated < 0) return false;
    const uint8_t count = RemoveIllegalBlackMoves(replies, uint8_t(std::min(generated, kMaxMoves)));
    if (count == 0) return true;
    // Passing stays possible only while each black node on the line has a single legal reply,
    // counted before the skips below.
    const bool tryPass = bTryPass && count == 1;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    const uint8_t king = BlackKingSquare();
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove reply = replies[i];
        const uint8_t from = reply.m_nFrom, to = reply.m_nTo;
        // A man leaving the eighth rank in front of a white pawn clears its promotion square, and
        // the reply is passed over as answered. For a man on 60 the pawn is looked for on 52.
        if (from >= 56 && m_aSquares[from - 8] == WP) continue;
        // Pawn moves that start and end more than two king steps from the black king are passed
        // over too, unless Black is in check. With the king on 60, a pawn going from 48 to 40 is
        // skipped.
        if (IsBlackPawnKind(m_aSquares[from]) && !inCheck && KingDistance(from, king) > 2 &&
            KingDistance(to, king) > 2)
            continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made == 255) return false;
        if (TestSpecialHeuristicsCutOff<0>(&child, nullptr) != 0) return false;
        if (IsMatedShortly(child, a)) continue;
        const bool kingReply = m_aSquares[from] == BK;
        if (!child.ProveQueenTempoManoeuvre(uint16_t(a - 1), MoveTree::AddChild(tree, replies[i]), target,
                                            bKingReplies && kingReply, tryPass)) {
            // One unanswered reply refutes the node. Only that reply's record is removed here; the
            // caller drops the record of the move that led to this node.
            MoveTree::RemoveChild(tree, replies[i]);
            return false;
        }
    }
    return true;
}

// The top level runs the very same steps.
bool TChessboard::ProveQueenTempoManoeuvreTop(uint16_t a, MoveTree& tree, const TChessboard& target, bool bKingReplies,
                                              bool bTryPass) {
    return ProveQueenTempoManoeuvre(a, tree, target, bKingReplies, bTryPass);
}
