// The black node at the root of the analysis of Black's defence. Unlike the
// ordinary black node it does not stop at the first refutation: every reply
// is searched, each refutation is listed in the problem and reported to the
// window, and for every mated reply the search cost is measured so that the
// costliest reply can be named as Black's best try.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "board/chessboard.h"
#include "heuristics/reply_ordering.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/black_node_helpers.h"
#include "search/black_node_replies.h"
#include "search/defence_root.h"
#include "search/move_statistics.h"
#include "search/search_context.h"

namespace {

using namespace black_node;


bool IsListedRefutation(const TChessProblem& problem, const TChessMove& move) {
    return std::any_of(problem.m_refutations.begin(), problem.m_refutations.end(),
                       [&](const TChessMove& m) { return IsSameMove(m, move); });
}

// Tells the window about a refutation the search proved.
void ReportRefutation(const TChessboard& node, const TChessMove& reply) {
    const TChessProblem& problem = *node.m_pProblem;
    if (!problem.m_pfnResultCallback) return;
    char text[kMoveTextSize + 1] = {};
    const uint8_t from = reply.m_nFrom < 64 ? reply.m_nFrom : 0;
    const uint8_t to = reply.m_nTo < 64 ? reply.m_nTo : 0;
    MoveToText(reply, text, node.m_aSquares[from], node.m_aSquares[to] != 0);
    problem.m_pfnResultCallback(MoveToUint32(reply), text, problem.m_nNumber, problem.m_description.c_str());
}

// Commits the reply statistics on every way out of the node.
class TStatisticsCommit {
public:
    explicit TStatisticsCommit(TReplyStatisticsList& list) : m_list(list) {}
    ~TStatisticsCommit() { CommitMoveStatisticsToProblem(m_list); }
    TStatisticsCommit(const TStatisticsCommit&) = delete;
    TStatisticsCommit& operator=(const TStatisticsCommit&) = delete;

private:
    TReplyStatisticsList& m_list;
};

} // namespace

template <int LogMoves> uint8_t TChessboard::FindMateBlackDefenceRoot() {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t p = m_shPliesLeft;
    const bool atRoot = p == ctx.m_shAnalysisRootPlies;

    if (!WaitWhilePaused(problem, ctx)) return MR_NO_MATE;

    const bool inCheck = m_nBlackChecker != kNoSquare;
    if (p == 0) return inCheck && !CanBlackEscapeCheck() ? MR_MATE : MR_NO_MATE;

    TReplyStatisticsList statistics;
    statistics.m_pProblem = &problem;
    const TStatisticsCommit commit(statistics);
    TReplyMeasurement measurement;
    // A reply not shown to be mated: only replies measured after it count.
    const auto dropStatistics = [&] {
        statistics.m_records.clear();
        measurement.m_bDone = 1;
    };

    const bool ordered = p > 4 || (p == 4 && (m_nSpecialHeuristics != 0 || CountFlightsKingLifted(*this) <= 3));

    TChessMove replies[kMaxMoves];
    int count = 0;
    uint8_t nextSquare = 0; // unordered: where the next batch starts
    bool moreBatches = false;

    if (ordered) {
        count = GenerateAllBlackReplies(*this, replies);
        if (count < 0) return MR_DOUBTFUL;
        // The pass of one-colour play is appended after the ordering.
        const bool pass = HasOneColourPass(*this);
        if (pass) --count;
        const int r = SortBlackReplies<1, 1, LogMoves>(this, uint8_t(count), replies);
        if (r < 0) {
            if (problem.m_nRunState.load(std::memory_order_relaxed) == RS_HAND_OVER &&
                IsStateConfirmed(problem, ctx, RS_HAND_OVER)) {
                const uint16_t level = (ctx.m_nMiniSearchNesting != 0 && ctx.m_pMiniSearchOuterBoard)
                                           ? ctx.m_pMiniSearchOuterBoard->m_shPliesLeft
                                           : p;
                if (int(level) < int(problem.m_shHandOverMoveNumber)) return MR_NO_MATE;
            }
            statistics.m_records.clear();
            if (r <= -3) {
                if (int(p) < ctx.m_aStopPly[p - 1]) {
                    ctx.m_aStopPly[p] = ctx.m_aStopPly[p - 1];
                    return MR_STOPPED;
                }
                return MR_DOUBTFUL;
            }
            const uint8_t result = r == -2 ? MR_NO_MATE : MR_DOUBTFUL;
            if constexpr (LogMoves != 0) LogSearchTreeResult(result);
            return result;
        }
        count = std::min(r, kMaxMoves - 1);
        if (p == m_shPliesAtRoot - 1) ProbePinnedRook(*this);
        if (pass) AppendPass(*this, replies, count);
    }

    bool anyLegal = false, refuted = false, doubtful = false, interrupted = false;
    TChessboard* const child = &ctx.m_aBoardStack[p];
    for (;;) {
        if (!ordered) count = NextReplyBatch(*this, replies, nextSquare, inCheck, moreBatches);
        ctx.m_aMoveCountByPly[p] = uint8_t(count);
        ctx.m_apMoveListByPly[p] = replies;

        for (int i = 0; i < count; ++i) {
            const TPoll poll = PollRunState(problem, ctx, p);
            if (poll == TPoll::Stop) {
                statistics.m_records.clear();
                return MR_NO_MATE;
            }
            if (poll == TPoll::Leave) return MR_NO_MATE;
            if (poll == TPoll::HandOver) {
                RequeueLastReply(problem, ctx, replies, count, i, p);
                if (!TakeHandOver(problem, ctx)) return MR_NO_MATE;
            }

            // A reply listed as a refutation by an earlier pass is not searched
            // again; a listed best try is searched anew.
            if (atRoot && IsListedRefutation(problem, replies[i]) && !problem.RemoveFlaggedRefutation(replies[i])) {
                refuted = true;
                continue;
            }

            *child = *this;
            child->m_pParent = this;
            const uint8_t made = child->MakeBlackMove(replies[i], ordered);
            if (made == 0) continue;
            anyLegal = true;
            ctx.m_aMoveIndexByPly[p] = uint8_t(i);
            ctx.m_aSlotByPly[p] = uint8_t(i);
            measurement.Start(replies[i], statistics);
            if constexpr (LogMoves != 0) child->LogSearchTreeMove(replies[i], made != MR_DOUBTFUL);
            if (made == MR_DOUBTFUL) {
                // The reply defeats White at once; at the root it is analysed all the same.
                problem.AddRefutation(replies[i], false);
                refuted = true;
                dropStatistics();
                if (!atRoot) return MR_NO_MATE;
            }

            if (child->HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) &&
                !child->MatchesZugzwangTrianglePattern(ctx.m_zugzwangTrianglePattern)) {
                child->m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ZUGZWANGTRIANGLES);
                child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
            }
            if (m_nRootKind == 1) child->ApplyOneColorReduction();

            bool mated = false;
            bool probe = p >= 3;
            if (p >= 3 && child->m_shPliesAtRoot > 9 &&
                (child->m_shPliesLeft > 2 || (ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningExtraMoves != 0)) &&
                child->IsRegisterKeyEligible()) {
                uint8_t answer;
                int16_t shortest = 0;
                {
                    TMoveRestrictionKeyMarker marker(*child);
                    answer = problem.m_tempRegister.Lookup(child->m_shPliesLeft, *child, child->m_nSpecialHeuristics,
                                                           child->m_nHeuristicStateWord);
                    if (answer == MR_MATE && problem.m_bDefenceAnalysis) {
                        shortest = child->m_shPliesLeft;
                        if (child->m_shPliesLeft != 1) {
                            const int16_t s = problem.m_tempRegister.FindShortestKnownMate(
                                uint16_t(child->m_shPliesLeft - 2), *child, child->m_nSpecialHeuristics,
                                child->m_nHeuristicStateWord);
                            if (s > 0) shortest = s;
                        }
                    }
                }
                if (answer == MR_NO_MATE || (answer == MR_DOUBTFUL && m_nRootKind < 2)) {
                    // The register knows the reply defends: the node ends here. Its
                    // measurement and the earlier ones are dropped, since a record would
                    // count a defending reply as mated and could enter a best try beside it.
                    if constexpr (LogMoves != 0) {
                        ctx.m_nCutOffHeuristicBit = answer == MR_NO_MATE ? 0 : -1;
                        child->LogSearchTreeResult(answer);
                    }
                    dropStatistics();
                    return answer;
                }
                if (answer == MR_MATE) {
                    bool search = false;
                    if (problem.m_bDefenceAnalysis) {
                        const int limit = (m_shSearchFlags & 0x20) ? 13 : 11;
                        if (shortest <= limit) {
                            measurement.m_bShortMate = 1;
                        } else if (!child->HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) &&
                                   (child->m_nMoveRestriction & MR_MODE) == 0 && // not the capture counts
                                   IsMateResult(child->FindQuickerMateAuto<2>())) {
                            search = true; // the probe below marks the quick mate
                        }
                        // Without a recorded cost the reply is searched so that its cost is measured.
                        if (!search && ctx.m_nDeepeningNesting == 0 &&
                            !problem.CreditSearchCost(child->m_shPliesLeft, *child, child->m_nSpecialHeuristics,
                                                      child->m_nHeuristicStateWord))
                            search = true;
                    }
                    if (!search) {
                        if constexpr (LogMoves != 0) child->LogSearchTreeText("Mate found (pos.in temp.reg.)");
                        measurement.Finish();
                        continue;
                    }
                }
            }

            if (probe && !child->HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) && IsQuickerMate<2>(*this, *child)) {
                if constexpr (LogMoves != 0) {
                    if (ctx.m_bMateBeyondIteration)
                        child->LogSearchTreeText("QuickerMate with AdditionalMoves found (with glob.reg./Nalimov lookup)");
                }
                measurement.m_bShortMate = 1;
                mated = true;
            }

            if (!mated) {
                uint8_t result;
                if (p >= 17 && m_shPliesAtRoot - p <= 6 && ctx.m_bFigureUnblockFallback &&
                    child->AreListedBlackFiguresStillBlocked()) {
                    // First with the blocked figures held, then with the child's own heuristics.
                    const TSpecialHeuristics savedSet = child->m_nSpecialHeuristics;
                    const uint32_t savedWord = child->m_nHeuristicStateWord;
                    child->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                    child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
                    result = child->FindMateWhite<LogMoves, 2>(false);
                    child->m_nSpecialHeuristics = savedSet;
                    child->m_nHeuristicStateWord = savedWord;
                    if (!IsMateResult(result)) {
                        result = child->FindMateWhite<LogMoves, 2>(false);
                        child->m_nSpecialHeuristics = savedSet;
                        child->m_nHeuristicStateWord = savedWord;
                    }
                } else {
                    result = child->FindMateWhite<LogMoves, 2>(false);
                }

                if (result == MR_NO_MATE) {
                    if constexpr (LogMoves != 0) child->LogSearchTreeResult(MR_NO_MATE);
                    // A search abandoned for every thread proves nothing.
                    const bool requestForAll = problem.m_nRunState.load() != RS_RUN &&
                                               problem.m_nStopTargetId.load() == -1;
                    if (!requestForAll) {
                        problem.AddRefutation(replies[i], false);
                        refuted = true;
                        dropStatistics();
                        ReportRefutation(*this, replies[i]);
                    }
                    measurement.Drop();
                    if (!atRoot) return MR_NO_MATE;
                    continue;
                }
                if (!IsMateResult(result)) {
                    if constexpr (LogMoves != 0) child->LogSearchTreeResult(result);
                    if (m_nRootKind == 2 || m_nSpecialHeuristics == 0) {
                        problem.AddRefutation(replies[i], false);
                        ReportRefutation(*this, replies[i]);
                    }
                    dropStatistics();
                    measurement.Drop();
                    if (result == MR_STOPPED)
                        interrupted = true;
                    else
                        doubtful = true;
                    if (!atRoot) return result;
                    continue;
                }
                mated = true;
            }

            // A mate that took a promoted piece also answers the other
            // promotions of the same pawn move.
            if (replies[i].PromotionKind() != 0 && ctx.m_bMateTakesPromotedPiece) {
                ctx.m_bMateTakesPromotedPiece = 0;
                SkipSiblingPromotions(ctx, replies, count, i, p, false);
            }
            measurement.Finish();
        }

        // After the batch: one more poll, without re-queueing.
        const TPoll poll = PollRunState(problem, ctx, p);
        if (poll == TPoll::Stop) {
            statistics.m_records.clear();
            return MR_NO_MATE;
        }
        if (poll == TPoll::Leave) return MR_NO_MATE;
        if (poll == TPoll::HandOver && !TakeHandOver(problem, ctx)) return MR_NO_MATE;
        if (ordered || !moreBatches) break;
    }

    if (atRoot) {
        if (refuted) return MR_NO_MATE;
        if (doubtful) return MR_DOUBTFUL;
        if (interrupted) return MR_STOPPED;
    }
    if (anyLegal) return MR_MATE;
    return inCheck ? MR_MATE : MR_NO_MATE;
}

template uint8_t TChessboard::FindMateBlackDefenceRoot<0>();
template uint8_t TChessboard::FindMateBlackDefenceRoot<1>();

// The mode-1 members of the black-node family are this root.
template <> uint8_t TChessboard::FindMateBlack<0, 1>() { return FindMateBlackDefenceRoot<0>(); }
template <> uint8_t TChessboard::FindMateBlack<1, 1>() { return FindMateBlackDefenceRoot<1>(); }
