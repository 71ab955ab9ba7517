// The FindMate-in-n entries: does White, to move, force mate within n moves
// (and within the plies left)? Bounded proofs for the node move filter and the
// special-heuristic cut-off test. One template serves the four entries; they
// differ in their candidate generators, the register probe, the quicker-mate
// step, the reply ordering, the knight-cycle fallback and the queen cap.
#include <algorithm>
#include <chrono>
#include <thread>

#include "heuristics/reply_ordering.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/register_memory.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "platform/ticks.h"
#include "search/search_results.h"

namespace {

enum class TEntry { Moves, Threats, ThreatsCapped, ChecksCapped };

// Candidate generation of an entry; column 0 default, 1 the grandparent
// repeats, 2 the node itself repeats.
template <TEntry E> uint8_t GenerateCandidates(TChessboard& b, int column, TChessMove* moves, bool flag) {
    if constexpr (E == TEntry::Moves) {
        if (column == 0) return b.GenerateFFMCandidates<2, true>(moves, flag);
        return b.GenerateFFMCandidatesVerifiedByKind(uint8_t(column == 1 ? 3 : 4), moves, flag);
    } else if constexpr (E == TEntry::Threats) {
        if (column == 0) return b.GenerateFFMCandidates<3, true>(moves, flag);
        return b.GenerateFFMCandidatesVerifiedByKind(uint8_t(column == 1 ? 4 : 5), moves, flag);
    } else if constexpr (E == TEntry::ThreatsCapped) {
        if (column == 0) return b.GenerateFFMCandidates<3>(moves, flag);
        return b.GenerateFFMCandidatesByKind(uint8_t(column == 1 ? 4 : 5), moves, flag);
    } else {
        if (column == 0) return b.GenerateFFMCandidates<0>(moves, flag);
        return b.GenerateFFMCandidatesByKind(uint8_t(column == 1 ? 1 : 2), moves, flag);
    }
}

template <TEntry E> struct TTraits {
    static constexpr bool kCapped = E == TEntry::ThreatsCapped || E == TEntry::ChecksCapped;
    static constexpr bool kKnightCycle = E == TEntry::Moves || E == TEntry::ChecksCapped;
};

template <TEntry E> uint8_t CallEntry(TChessboard& b, uint16_t n) {
    if constexpr (E == TEntry::Moves) return b.FindMateInMoves(n);
    else if constexpr (E == TEntry::Threats) return b.FindMateInMovesByThreats(n);
    else if constexpr (E == TEntry::ThreatsCapped) return b.FindMateInMovesByThreatsCapped(n);
    else return b.FindMateInMovesByChecksCapped(n);
}

// The entry asked after a failed child of a node with the knight-cycle flag.
template <TEntry E> uint8_t CallFallback(TChessboard& b, uint16_t n) {
    if constexpr (E == TEntry::Moves) return b.FindMateInMovesByThreats(n);
    else return b.FindMateInMovesByThreatsCapped(n);
}

using line_repetition::IsCountedRepetition;

int CountWhiteOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}

int CountBlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}

// The queen-capture rescue: White's candidate took Black's last queen or left
// Black's officers stuck; White keeps enough to mate. The white node then
// searches the reply position without FindForcedMate, and once more with the
// king-confinement rules traded for the figure-keeping ones.
bool TryQueenCaptureRescue(const TChessboard& node, TChessboard& L, TChessboard& S) {
    const bool tookLastQueen = node.m_aSquares[L.m_move.m_nTo] == BQ && L.m_aPieceCounts[PC_BQ] == 0;
    if (!tookLastQueen && !L.AreBlackOfficersBlockedAfterCapture()) return false;
    if (S.m_aPieceCounts[PC_WQ] + S.m_aPieceCounts[PC_WR] == 0) return false;
    const int kingsClose = KingDistance(S.WhiteKingSquare(), S.BlackKingSquare()) <= 3 ? 1 : 0;
    if (CountWhiteOfficers(S) + kingsClose < 3) return false;
    const int blackOfficers = CountBlackOfficers(S);
    if (blackOfficers > 1 || (blackOfficers == 1 && S.CanAnyBlackOfficerMove())) return false;

    S.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
    if (S.m_aPieceCounts[PC_WQ] + S.m_aPieceCounts[PC_WR] > 1 && node.m_shPliesLeft > 13)
        S.m_nSpecialHeuristics |= SH_SKIPWORSTWHITEMOVES;
    S.m_nHeuristicStateWord = S.ComputeHeuristicStateWord();
    if (int8_t(S.FindMateWhite<0, 0>(true)) > 0) return true;

    constexpr uint32_t kKingRules = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    if (!S.HasSpecialHeuristic(kKingRules)) return false;
    S.m_nSpecialHeuristics &= ~TSpecialHeuristics(kKingRules);
    S.m_nSpecialHeuristics |= SH_SAVEQUEEN_ROOK | SH_DONTLETPROMOTEDFIGUREMOVE;
    uint8_t watched = kNoSquare;
    if (blackOfficers > 0) {
        for (int s = 0; s < 64; ++s) {
            if (S.m_aSquares[s] >= 0x84) {
                watched = S.AddDontLetFigureUnblockSquare(uint8_t(s));
                break;
            }
        }
    }
    S.m_nHeuristicStateWord = S.ComputeHeuristicStateWord();
    const bool mated = int8_t(S.FindMateWhite<0, 0>(true)) > 0;
    if (watched != kNoSquare) S.RemoveWatchedFigure(watched, nullptr);
    return mated;
}

enum class TPoll { Go, Abandon, AbandonAsMate };

template <TEntry E> uint8_t FindMateInN(TChessboard& node, uint16_t n) {
    using Traits = TTraits<E>;
    if (n == 0 || !node.m_pContext || !node.m_pProblem) return 0;
    TSearchContext& context = *node.m_pContext;
    TChessProblem& problem = *node.m_pProblem;

    // 1. Worker mode.
    const uint8_t workerMode = context.m_nWorkerMode;
    context.m_nWorkerMode = 0;

    const int P = node.m_shPliesLeft;
    const int R = node.m_shPliesAtRoot;
    const int bound = 2 * int(n) - 1;
    const int m = std::min(bound, P);
    if (P == 0) return 0;

    // 2. Short proofs.
    if (P <= 3 || bound <= 3) {
        if (m != 3) return node.HasMateInOne() ? 1 : 0;
        return node.HasMateInOne() || fixed_depth_mates::IsMateWithinThreePlies(node) ? 1 : 0;
    }

    // 3. Register probe.
    if constexpr (Traits::kCapped) {
        if (R >= 10 && node.IsRegisterKeyEligible()) {
            uint8_t answer;
            {
                TMoveRestrictionKeyMarker marker(node);
                answer = problem.m_tempRegister.Lookup(uint16_t(m), node, node.m_nSpecialHeuristics,
                                                       node.m_nHeuristicStateWord);
            }
            if (answer != MR_NO_VERDICT && answer != MR_STOPPED && (node.m_nRootKind < 2 || answer != MR_DOUBTFUL)) {
                if (node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) return IsMateResult(answer) ? 1 : 0;
                if (answer <= 127) return answer != 0 ? 1 : 0;
            }
        }
    }

    const uint16_t extra = context.m_bMateBeyondIteration ? uint16_t(2 * context.m_shDeepeningExtraMoves) : 0;
    // 11. The conclusion with a mate within bound b.
    auto concludeMate = [&](int b) -> uint8_t {
        const int plies = std::min(P + extra, b + extra);
        short_mate_tests::StoreVerdict(node, uint16_t(plies), true);
        return 1;
    };

    if constexpr (!Traits::kCapped) {
        // 4. Progress report.
        if ((P & 31) == 11 && (P == 11 || R - P >= 11)) {
            if (const TSearchObserverCallback observer = GetSearchObserverCallback()) {
                observer(&node, nullptr);
                context.m_nLastProgressTick = TickCount64();
            }
        }
        // 5. Quicker-mate step without FindForcedMate.
        const TSpecialHeuristics savedSet = node.m_nSpecialHeuristics;
        const uint32_t savedWord = node.m_nHeuristicStateWord;
        node.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
        if (context.m_bFFMWholeCycleTwice) node.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ASSERTBLACKKINGSURROUNDED);
        node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
        int d;
        bool mate;
        if (bound <= 15) {
            d = std::min({bound - 2, P, 11});
            mate = node.RunQuickerMateDispatch(uint16_t(d)) != 0;
        } else if (P == 11) {
            d = 11;
            mate = node.FindMateIterative<11>();
        } else {
            d = std::min(7, P);
            mate = node.FindMateIterative<7>();
        }
        node.m_nSpecialHeuristics = savedSet;
        node.m_nHeuristicStateWord = savedWord;
        if (mate) return concludeMate(d);
    }

    // 6. Candidates.
    const bool knightCycle = Traits::kKnightCycle && node.IsKnightCheckCycleRepetition(8);
    TChessMove list[fixed_depth_mates::kListSize];
    int count = 0;
    TSharedMoveList* shared = nullptr;
    if (workerMode == 1 || workerMode == 2) {
        count = std::min<int>(context.m_nWorkerListCount, kMaxMoves);
        std::copy(context.m_pWorkerList, context.m_pWorkerList + count, list);
    } else if (workerMode >= 3) {
        shared = context.m_pSharedMoveList;
        {
            std::lock_guard<std::mutex> hold(shared->m_mutex);
            count = shared->m_nCount;
            std::copy(shared->m_aMoves, shared->m_aMoves + count, list);
        }
    } else {
        int column = 0;
        if (P >= 13) {
            if (node.IsRepetitionApartFromSquare()) column = 2;
            else if (R - P >= 6 && node.m_pParent && node.m_pParent->m_pParent &&
                     node.m_pParent->m_pParent->IsRepetitionApartFromSquare())
                column = 1;
        }
        count = GenerateCandidates<E>(node, column, list, knightCycle);
    }
    if constexpr (!Traits::kCapped) {
        if (m >= 13) {
            uint8_t decided = 0, levelHint = 0, relaxation = 0;
            count = node.FilterNodeMoves(uint8_t(count), list, decided, levelHint, false, relaxation);
            if (decided) return 1;
        }
    }
    context.m_aMoveCountByPly[P] = uint8_t(count);
    context.m_apMoveListByPly[P] = list;

    TChessboard* const L = &context.m_aBoardStack[P];
    TChessboard* const S = &context.m_aBoardStack[P - 1];
    const uint16_t searchPlies = problem.m_shSearchPlies;

    // 9. Run-state poll before each candidate.
    auto poll = [&](int& a) -> TPoll {
        for (;;) {
            const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
            const bool aimed = state != RS_RUN && IsAimedAt(problem.m_nStopTargetId.load(), context);
            if (!aimed && LoadPauseRequest(context) == 0) return TPoll::Go;
            if (aimed && state == RS_STOP) {
                problem.LockRunState();
                const bool stop =
                    problem.m_nRunState.load() > RS_HAND_OVER && IsAimedAt(problem.m_nStopTargetId.load(), context);
                problem.UnlockRunState();
                if (stop) return TPoll::Abandon;
            }
            if (LoadPauseRequest(context) >= 2) return TPoll::Abandon;
            if (aimed && state == RS_HAND_OVER) {
                problem.LockRunState();
                const bool handOver =
                    problem.m_nRunState.load() == RS_HAND_OVER && IsAimedAt(problem.m_nStopTargetId.load(), context);
                problem.UnlockRunState();
                if (handOver) {
                    if (P < problem.m_shHandOverMoveNumber)
                        return problem.m_shHandOverMoveNumber - P == 1 ? TPoll::AbandonAsMate : TPoll::Abandon;
                    // A shared list hands out its indexes itself: its order stays.
                    if (problem.m_nHandOverMode != 0 && a > 0 && !shared) {
                        if (problem.m_nHandOverMode == 1) {
                            std::swap(list[a - 1], list[a]);
                        } else {
                            const TChessMove moved = list[a - 1];
                            std::copy(list + a, list + count, list + a - 1);
                            list[count - 1] = moved;
                        }
                        --a;
                        context.m_aMoveCountByPly[P] = uint8_t(count);
                        context.m_apMoveListByPly[P] = list;
                    }
                    while (!problem.SetRunState(problem.m_nSavedRunState, problem.m_nSavedStopTargetId)) {
                        if ((problem.m_nRunState.load() >= RS_STOP && IsAimedAt(problem.m_nStopTargetId.load(), context)) ||
                            LoadPauseRequest(context) >= 2)
                            return TPoll::Abandon;
                        std::this_thread::yield();
                    }
                    return TPoll::Go;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    int a = shared ? int(shared->TakeNextMoveIndex()) : 0;
    // 7. Candidate loop.
    for (; a < count; a = shared ? int(shared->TakeNextMoveIndex()) : a + 1) {
        switch (poll(a)) {
        case TPoll::Abandon: return 0;
        case TPoll::AbandonAsMate: return 1;
        case TPoll::Go: break;
        }
        *L = node;
        L->m_pParent = &node;
        TChessMove candidate = list[a];
        if (!L->MakeWhiteMove(candidate)) continue;
        context.m_aMoveIndexByPly[P] = uint8_t(a);
        context.m_aSlotByPly[P] = uint8_t(a);
        if (IsCountedRepetition(*L, searchPlies)) continue;

        const bool inCheck = L->m_nBlackChecker != kNoSquare;
        TChessMove replies[fixed_depth_mates::kListSize];
        int replyCount;
        if (inCheck) {
            if (!L->CanBlackEscapeCheck()) return concludeMate(bound);
            replyCount = L->GenerateBlackCheckEvasions(replies);
        } else {
            replyCount = fixed_depth_mates::GenerateBlackReplies(*L, replies);
        }
        if (replyCount >= 2 && P >= 4) {
            if constexpr (Traits::kCapped) replyCount = SortBlackReplies<0, 0, 0>(L, uint8_t(replyCount), replies);
            else replyCount = SortBlackReplies<0, 1, 0>(L, uint8_t(replyCount), replies);
            if (replyCount < 0) continue;
        }
        context.m_aMoveCountByPly[P - 1] = uint8_t(replyCount);
        context.m_apMoveListByPly[P - 1] = replies;

        // The child's move limit; under the queen cap a queen move against
        // few free black officers gets at most four moves.
        uint16_t k = uint16_t(n - 1);
        if constexpr (Traits::kCapped) {
            if (L->m_aSquares[candidate.m_nTo] == WQ && node.CountUnwatchedBlackOfficers() < 3 && n - 1 > 4) k = 4;
        }

        // 8. Reply loop.
        bool fails = false;
        int legal = 0;
        for (int i = 0; i < replyCount && !fails; ++i) {
            *S = *L;
            S->m_pParent = L;
            const uint8_t made = S->MakeBlackMove(replies[i], false);
            if (made == 0) continue;
            if (made != 1) {
                fails = true;
                break;
            }
            ++legal;
            context.m_aMoveIndexByPly[P - 1] = uint8_t(i);
            context.m_aSlotByPly[P - 1] = uint8_t(i);
            if (IsCountedRepetition(*S, searchPlies)) {
                fails = true;
                break;
            }
            uint8_t answer = CallEntry<E>(*S, k);
            if (answer == 0 && knightCycle) {
                const uint8_t savedKind = context.m_nFFMKind;
                context.m_nFFMKind = 3;
                S->m_nHeuristicStateWord = S->ComputeHeuristicStateWord();
                answer = CallFallback<E>(*S, k);
                context.m_nFFMKind = savedKind;
            }
            // A hand-over above this node that the search below ended: the
            // saved state comes back.
            if (problem.m_nRunState.load() == RS_HAND_OVER && problem.m_shHandOverMoveNumber < P) {
                problem.LockRunState();
                const int16_t target = problem.m_nStopTargetId.load();
                if (problem.m_nRunState.load() == RS_HAND_OVER && problem.m_shHandOverMoveNumber < P &&
                    (IsAimedAt(target, context) || node.IsThreadIdInSplitRange(uint16_t(target)))) {
                    problem.m_nRunState = problem.m_nSavedRunState;
                    problem.m_nStopTargetId = problem.m_nSavedStopTargetId;
                }
                problem.UnlockRunState();
            }
            if (answer == 1) continue;
            if (TryQueenCaptureRescue(node, *L, *S)) return concludeMate(bound);
            fails = true;
        }
        if (fails) continue;
        if (inCheck || legal > 0) return concludeMate(bound);
        // Stalemate: next candidate.
    }
    return 0;
}

} // namespace

uint8_t TChessboard::FindMateInMoves(uint16_t n) { return FindMateInN<TEntry::Moves>(*this, n); }
uint8_t TChessboard::FindMateInMovesByThreats(uint16_t n) { return FindMateInN<TEntry::Threats>(*this, n); }
uint8_t TChessboard::FindMateInMovesByThreatsCapped(uint16_t n) { return FindMateInN<TEntry::ThreatsCapped>(*this, n); }
uint8_t TChessboard::FindMateInMovesByChecksCapped(uint16_t n) { return FindMateInN<TEntry::ChecksCapped>(*this, n); }
