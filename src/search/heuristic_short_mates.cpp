// Fixed-depth mate tests that respect the active special heuristics: the
// register is asked with the position's heuristic set, and Black's replies
// are ordered and cut by the light reply ordering with the full cut-off
// test. A reply the cut-off test rejects makes the white move doubtful: the
// test then says "no mate" and stores nothing. Every mate answered is a mate
// over all of Black's legal replies.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/reply_ordering.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using fixed_depth_mates::kListSize;

bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 &&
           b.m_shPliesLeft < kBoardStackSize;
}

// The register's verdict for `depth` plies under the position's heuristics:
// 1 mate, 0 no mate, 254 not known (or not asked).
uint8_t ProbeUnderHeuristics(TChessboard& b, uint16_t depth) {
    if (!b.m_pProblem || b.m_shPliesAtRoot <= 9 || !b.IsRegisterKeyEligible()) return 254;
    uint8_t answer;
    {
        TMoveRestrictionKeyMarker marker(b);
        answer = b.m_pProblem->m_tempRegister.Lookup(depth, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
    }
    if (answer == 254 || answer == 253) return 254;
    if (answer == 255) return b.m_nRootKind < 2 ? 0 : 254;
    return answer == 1 ? 1 : 0;
}

// The test after a black reply: a mate within three plies for depth 5, the
// three-move test under the heuristics for depth 7.
bool InnerTest(TChessboard& afterReply, uint16_t depth) {
    return depth == 5 ? fixed_depth_mates::IsMateWithinThreePlies(afterReply)
                      : afterReply.IsMateInThreeUnderHeuristics();
}

bool SearchUnderHeuristics(TChessboard& b, uint16_t depth) {
    const uint8_t known = ProbeUnderHeuristics(b, depth);
    if (known != 254) return known == 1;

    TChessMove moves[kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(b, moves);
    bool doubtful = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;

        TChessMove replies[kListSize];
        int n = fixed_depth_mates::GenerateBlackReplies(child, replies);
        if (n > kMaxMoves) {
            doubtful = true; // the ordering counts in a byte
            continue;
        }
        if (n > 0) n = SortBlackRepliesLight<1, 0>(&child, uint8_t(n), replies);
        if (n < 0) {
            doubtful = true;
            continue;
        }
        bool mates = true, anyReply = false;
        for (int j = 0; j < n && mates; ++j) {
            TChessboard& reply = trial_moves::ChildSlot(child);
            const uint8_t made = reply.MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            anyReply = true;
            mates = made == 1 && InnerTest(reply, depth);
        }
        // No reply made: checkmate counts, stalemate does not.
        if (mates && !anyReply) mates = child.m_nBlackChecker != kNoSquare;
        if (mates) {
            short_mate_tests::StoreVerdict(b, depth, true);
            return true;
        }
    }
    // A failed white move may rest on a reply that only the special
    // heuristics refute (a 255 from the move maker, or a no from the inner
    // test under them): under a heuristic set the no-mate is kept under that
    // set, never as an exact entry that the plain search would read.
    // Both stores also wait for no scheduler cancel: the cut-off test of the
    // ordering runs searches that a cancel cuts short.
    if (!doubtful) short_mate_tests::StoreNoMateVerdict(b, depth);
    return false;
}

} // namespace

bool TChessboard::IsMateInThreeUnderHeuristics() {
    if (!HasStackRoom(*this)) return false;
    if (m_shPliesLeft < 5) return fixed_depth_mates::IsMateWithinThreePlies(*this);
    return SearchUnderHeuristics(*this, 5);
}

bool TChessboard::IsMateInFourUnderHeuristics() {
    if (!HasStackRoom(*this)) return false;
    if (m_shPliesLeft < 7) return IsMateInThreeUnderHeuristics();
    return SearchUnderHeuristics(*this, 7);
}

bool TChessboard::HasQuickMateForNode() {
    if (!HasStackRoom(*this) || !IsWhiteToMove()) return false;
    if (m_shPliesLeft >= 5 && short_mate_tests::ProbeConditionsHold(*this) && IsKnownMateInRegister()) return true;
    // Below five plies mate in one or two; above, mate in three or four.
    return IsMateInFour();
}

bool TChessboard::DoAllBlackRepliesAllowQuickMate(uint8_t) {
    if (!HasStackRoom(*this)) return false;
    TChessMove replies[kListSize];
    const int count = fixed_depth_mates::GenerateBlackReplies(*this, replies);
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(*this);
        TChessMove move = replies[i];
        const uint8_t made = reply.MakeBlackMove(move, false);
        if (made & 0x80) return false;
        if (made == 0) continue;
        if (reply.HasMateInOne()) continue;
        if (reply.m_shPliesLeft == 1) return false;
        if (fixed_depth_mates::IsMateWithinThreePlies(reply) || reply.IsMateInThreeUnderHeuristics()) continue;
        return false;
    }
    // No reply left standing, Black having none at all included.
    return true;
}
