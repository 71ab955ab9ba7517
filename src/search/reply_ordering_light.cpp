// The light ordering of Black's replies: every reply is made once on the
// stack slot above the node, cut-off tests and repetitions may end the node,
// the rest are scored and sorted so that the replies most likely to refute
// White come first. Refused replies get 127 and are cut off the end.
#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "search/light_reply_scoring.h"
#include "search/reply_ordering_common.h"
#include "search/reply_services.h"
#include "search/reply_tests.h"
#include "search/search_context.h"

namespace {

using namespace reply_ordering;

// Balances the nesting count and, under the FindForcedMate narrowing, gives
// the node its heuristic set back on every way out.
struct TLightOrderingScope {
    TChessboard& m_node;
    TSearchContext& m_ctx;
    bool m_bNarrowed = false;
    TSpecialHeuristics m_nSavedSet = 0;
    uint32_t m_nSavedWord = 0;
    uint32_t m_nNarrowedWord = 0;

    TLightOrderingScope(TChessboard& node, TSearchContext& ctx) : m_node(node), m_ctx(ctx) {
        // Only the outermost ordering records its board; nested ones find the count above 0 and
        // leave that entry alone.
        if (ctx.m_nReplyOrderingNesting == 0) ctx.m_pReplyOrderingOuterBoard = &node;
        ++ctx.m_nReplyOrderingNesting;
    }
    ~TLightOrderingScope() {
        // The saved set goes back only while the node still carries the heuristic that Narrow left
        // on it, so a set without it, written in the meantime, is kept.
        if (m_bNarrowed && m_node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) {
            m_node.m_nSpecialHeuristics = m_nSavedSet;
            m_node.m_nHeuristicStateWord = m_nSavedWord;
        }
        --m_ctx.m_nReplyOrderingNesting;
    }

    // Under FindForcedMate the replies see that heuristic alone, with a state
    // word built from the context's FindForcedMate settings.
    void Narrow() {
        if (!m_node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) return;
        m_bNarrowed = true;
        m_nSavedSet = m_node.m_nSpecialHeuristics;
        m_nSavedWord = m_node.m_nHeuristicStateWord;
        const int32_t k = 8 * (m_ctx.m_bApplyDLFUDynamically != 0) + int32_t(m_ctx.m_nFFMKind);
        const int32_t saved = int32_t(m_ctx.m_bFFMPreliminaryPass);
        // The first form equals the second with m_nVerifyHeuristics at 5, since 2 * 5 - 28 = -18.
        // With the dynamic flag set and kind 3, k is 11: cycling twice without a preliminary pass
        // gives 176 - 18 = 158. Small k can make the word negative; the cast below then wraps it.
        const int32_t word = m_ctx.m_bFFMCycleTwice ? 16 * k - 18 + saved
                                                         : 2 * (8 * k + int32_t(m_ctx.m_nVerifyHeuristics)) - 28 + saved;
        m_nNarrowedWord = uint32_t(word);
        // Each reply position starts as a copy of the node, so changing the node here narrows them
        // all.
        m_node.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        m_node.m_nHeuristicStateWord = m_nNarrowedWord;
    }
};

void CopyStopPlyUp(TSearchContext& ctx, uint16_t plies) {
    // Entry plies - 1 belongs to the child and entry plies to this node. The test keeps both
    // indices inside the table, 0 plies included.
    if (plies != 0 && plies < kBoardStackSize) ctx.m_aStopPly[plies] = ctx.m_aStopPly[plies - 1];
}

} // namespace

template <int FullCutOff, int LogMoves>
int SortBlackRepliesLight(TChessboard* pPosition, uint8_t count, TChessMove* moves) {
    TChessboard& node = *pPosition;
    TSearchContext& ctx = *node.m_pContext;
    // Declared before any return below, so each early exit also runs the destructor.
    TLightOrderingScope scope(node, ctx);
    if constexpr (FullCutOff == 0) scope.Narrow();

    const uint8_t keyFigure = reply_ordering::KeyFigureSquareOfNode(node);
    // As int8_t, squares 0 to 63 pass and 255 becomes -1, which leaves the context's entry
    // untouched.
    if (int8_t(ctx.m_nKeyWhiteFigureSquare) >= 0) ctx.m_sqKeyFigureOfNode = keyFigure;

    const uint16_t plies = node.m_shPliesLeft;
    // All replies share this one slot, so a reply position lasts only until the next reply is
    // copied over it.
    TChessboard* const child = &ctx.m_aBoardStack[plies];
    light_reply::TPassFacts facts;
    facts.m_bFullCutOff = FullCutOff != 0;
    for (;;) {
        light_reply::ComputePassFacts(node, facts);
        bool doubtful = false;
        uint16_t smallestRepeated = 599;
        for (uint8_t i = 0; i < count; ++i) {
            *child = node;
            // The copy also brought the node's own parent link; the repetition walk needs the
            // child to point at the node.
            child->m_pParent = &node;
            TChessMove reply = moves[i];
            const uint8_t made = child->MakeBlackMove(reply, false);
            if (made == 0) {
                // 127 is the highest int8_t score, so the ascending sort moves refused replies to
                // the tail, where the last loop drops them.
                moves[i].m_nScore = kRefusedScore;
                continue;
            }
            if (made == 255) { // the reply refutes at once
                // The first entry is overwritten, not swapped, so only this one reply is
                // meaningful to the caller.
                moves[0] = moves[i];
                return 1;
            }

            const TRepetitionResult repetition = TestReplyRepetition(node, *child, FullCutOff != 0);
            switch (repetition.m_verdict) {
            case TRepetitionVerdict::EndNode: RaiseStopPly(ctx, plies, repetition.m_shPlies); return -3;
            // The lowest int8_t score puts the reply first; it skips the cut-off test and the
            // scoring.
            case TRepetitionVerdict::Refute: moves[i].m_nScore = -128; continue;
            case TRepetitionVerdict::Doubtful:
                // The loop goes on, because a later reply may still end the node with another
                // result.
                doubtful = true;
                if (repetition.m_shPlies < smallestRepeated) smallestRepeated = repetition.m_shPlies;
                continue;
            case TRepetitionVerdict::None: break;
            }

            int start = 0;
            if constexpr (FullCutOff != 0) {
                if (node.m_nRootKind <= 1) {
                    // A positive result ends the node with its negation, so 3 returns -3 after the
                    // child's stop ply is passed up. A negative one only starts the reply's score
                    // at -2, which sorts it earlier.
                    const int8_t r = int8_t(TestSpecialHeuristicsCutOff<LogMoves>(child, &moves[i]));
                    if (r > 0) {
                        if constexpr (LogMoves != 0) child->LogSearchTreeMove(reply, true);
                        if (r == 3) CopyStopPlyUp(ctx, plies);
                        return -r;
                    }
                    if (r < 0) start = -2;
                }
            } else if (scope.m_bNarrowed && node.m_nRootKind <= 1 && ctx.m_nVerifyHeuristics < 0 &&
                       ctx.m_bFFMCycleTwice == 0) {
                // The reduced test sees the node's own heuristics.
                child->m_nSpecialHeuristics = scope.m_nSavedSet;
                // The move was made under the narrowed set, so once the full set is back a watched
                // figure's entry is moved along by hand before the test.
                child->m_nHeuristicStateWord = scope.m_nSavedWord;
                const uint8_t watched = child->WatchedFigureIndexIfActive(reply.m_nFrom);
                if (watched < 8) child->m_aWatchedFigures[watched] = reply.m_nTo;
                const bool cut = TestAssertBlackKingSurroundedCutOff<0>(child, &reply);
                // Narrowed again, so that the scoring sees node and child under the same
                // heuristic.
                child->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
                child->m_nHeuristicStateWord = scope.m_nNarrowedWord;
                if (cut) return -1;
            }

            // Once a reply is doubtful the pass can no longer end in a sorted list, so further
            // scores would go unread.
            if (doubtful) continue;
            int8_t score = 0;
            const int code = light_reply::ScoreReply(node, *child, reply, facts, start, &score);
            if (code != 0) {
                if (code == 3) CopyStopPlyUp(ctx, plies);
                // The code is read as signed before it is negated: 3 returns -3, while 255 is -1
                // and returns 1.
                return -int(int8_t(code));
            }
            moves[i].m_nScore = score;
        }
        if (doubtful) {
            // The smallest ply count among the doubtful repetitions is used, and the entry is only
            // ever raised to it.
            RaiseStopPly(ctx, plies, smallestRepeated);
            return -3;
        }
        // Sorting must come before the one-piece test, which reads the list only up to the first
        // refused reply.
        reply_ordering::SortRepliesByScore(node, moves, count);

        // One black piece, not a pawn, makes every reply: score again so that
        // its checks come first, unless it stands safely next to its king.
        bool adjust = facts.m_bSecondPass;
        if (!facts.m_bSecondPass && facts.m_nKingMoves == 0 && node.m_nBlackChecker == kNoSquare && count > 0 &&
            AreAllMovesByOnePiece(node, moves, count)) {
            const uint8_t s = moves[0].m_nFrom;
            const bool besideKing = KingDistance(s, node.BlackKingSquare()) == 1 &&
                                    !node.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)));
            if (!besideKing) {
                // This branch requires the flag to be clear, so setting it is what stops a third
                // pass. The new pass makes and tests every reply again, in the sorted order.
                facts.m_bSecondPass = true;
                continue;
            }
            adjust = true;
        }
        // After the sort moves[0] is the best reply, and here all accepted replies start on its
        // square, so one look at that square tells whether the piece is a rook.
        if (adjust && plies >= 12 && node.m_aSquares[moves[0].m_nFrom] == BR)
            reply_services::AdjustScoresNextToWhiteKing(node, moves, count);
        break;
    }

    int kept = count;
    while (kept > 0 && moves[kept - 1].m_nScore == kRefusedScore) --kept;
    // The result runs from 0, when every reply was refused, to count; the negative returns above
    // are verdicts on the node instead.
    return kept;
}

// The template body lives in this source file, so other files can link only against the
// combinations listed here. Logging without the full cut-off test is not among them, as LogMoves
// is read only in that branch.
template int SortBlackRepliesLight<0, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackRepliesLight<1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackRepliesLight<1, 1>(TChessboard*, uint8_t, TChessMove*);
