// Does White, to move, force mate within n moves? A self-contained search in
// the manner of the white node that recurses into itself: White's candidates
// come from the FindForcedMate generators, Black's replies are handled inline
// and short depths go to the fixed-depth tests. The special-heuristic cut-off
// test asks it with n = 4.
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
#include "search/line_repetition.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "platform/ticks.h"
#include "search/search_results.h"

using fixed_depth_mates::kListSize;

namespace {

// The position repeats one 4, 6, 8, ... plies up its line with the same side
// to move inside the search, and the same castling state.
bool RepeatsEarlierPosition(const TChessboard& position, uint16_t searchPlies) {
    const TChessboard* root = position.m_pContext->m_pRootBoard;
    const TChessboard* newer = &position; // two plies below `older` at each step
    for (int up = 2;; up += 2) {
        // The two moves that lead from the candidate two plies up to `newer`.
        if (line_repetition::IsIrreversible(*newer)) return false;
        const TChessboard* mid = newer->m_pParent;
        if (!mid || line_repetition::IsIrreversible(*mid)) return false;
        const TChessboard* older = mid->m_pParent;
        if (!older) return false;
        if (up >= 4 && older->m_shPliesLeft >= 1 && older->m_shPliesLeft <= searchPlies &&
            ((older->m_shPliesLeft ^ position.m_shPliesLeft) & 1) == 0 &&
            std::equal(position.m_aSquares, position.m_aSquares + 64, older->m_aSquares)) {
            const bool castlingMatters = root && root->m_aSquares[60] == BK && line_repetition::HasBlackKingAndCornerRook(position) &&
                                         line_repetition::HasBlackKingAndCornerRook(*older);
            if (!castlingMatters || line_repetition::BlackCastlingRights(position) == line_repetition::BlackCastlingRights(*older))
                return true;
        }
        newer = older;
    }
}

int CountWhiteOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}

int CountBlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}

// Whether a reply that the driver could not refute deserves a second search
// by the white node: Black's officers are gone or stuck after White's capture
// and White keeps enough material to mate.
bool DeservesSecondSearch(TChessboard& child, TChessboard& grandchild) {
    if (grandchild.m_shPliesLeft <= 1) return false;
    const TChessboard& beforeMove = *child.m_pParent;
    const bool tookLastQueen = beforeMove.m_aSquares[child.m_move.m_nTo] == BQ && child.m_aPieceCounts[PC_BQ] == 0;
    if (!tookLastQueen && !child.AreBlackOfficersBlockedAfterCapture()) return false;
    if (grandchild.m_aPieceCounts[PC_WQ] + grandchild.m_aPieceCounts[PC_WR] == 0) return false;
    const int kingsClose = KingDistance(grandchild.WhiteKingSquare(), grandchild.BlackKingSquare()) <= 3 ? 1 : 0;
    if (CountWhiteOfficers(grandchild) + kingsClose < 3) return false;
    const int blackOfficers = CountBlackOfficers(grandchild);
    return blackOfficers == 0 || (blackOfficers == 1 && !grandchild.CanAnyBlackOfficerMove());
}


// The white node on the grandchild without FindForcedMate, and once more with
// the king-confinement rules traded for the figure-keeping ones.
bool RunSecondSearch(TChessboard& grandchild, uint16_t parentPlies) {
    grandchild.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
    if (grandchild.m_aPieceCounts[PC_WQ] + grandchild.m_aPieceCounts[PC_WR] > 1 && parentPlies > 13)
        grandchild.m_nSpecialHeuristics |= SH_SKIPWORSTWHITEMOVES;
    grandchild.m_nHeuristicStateWord = grandchild.ComputeHeuristicStateWord();
    if (IsMateResult(grandchild.FindMateWhite<0, 0>(true))) return true;

    constexpr uint32_t kKingRules = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    if (!grandchild.HasSpecialHeuristic(kKingRules)) return false;
    grandchild.m_nSpecialHeuristics &= ~TSpecialHeuristics(kKingRules);
    grandchild.m_nSpecialHeuristics |= SH_DONTLETPROMOTEDFIGUREMOVE | SH_SAVEQUEEN_ROOK;
    uint8_t watched = kNoSquare;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = grandchild.m_aSquares[s];
        if (IsBlackPiece(code) && (code & 0x1F) != PK_KING && (code & 0x1F) != PK_PAWN) {
            watched = grandchild.AddDontLetFigureUnblockSquare(uint8_t(s));
            break;
        }
    }
    grandchild.m_nHeuristicStateWord = grandchild.ComputeHeuristicStateWord();
    const bool mated = IsMateResult(grandchild.FindMateWhite<0, 0>(true));
    if (watched != kNoSquare) grandchild.RemoveWatchedFigure(watched, nullptr);
    return mated;
}

// Stores the position as mated within the bound (the caller returns true).
void StoreMate(TChessboard& position, uint16_t bound) {
    const TSearchContext& context = *position.m_pContext;
    const uint16_t extra = context.m_bMateBeyondIteration ? uint16_t(2 * context.m_shDeepeningExtraMoves) : 0;
    const uint16_t plies = uint16_t(std::min<int>(bound + extra, position.m_shPliesLeft + extra));
    short_mate_tests::StoreVerdict(position, plies, true);
}

enum class TPoll { Go, Abandon, AbandonAsMate };

} // namespace

bool TChessboard::FindMateInMovesRecursive(uint16_t n) {
    if (n == 0 || !m_pContext || !m_pProblem) return false;
    TSearchContext& context = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint8_t workerMode = context.m_nWorkerMode;
    context.m_nWorkerMode = 0;

    const int p = m_shPliesLeft;
    const int bound = 2 * int(n) - 1;
    if (p == 0) return false;
    if (p < 4 || bound < 4) {
        if (std::min(bound, p) != 3) return HasMateInOne();
        return HasMateInOne() || fixed_depth_mates::IsMateWithinThreePlies(*this);
    }

    if (m_shPliesAtRoot > 9 && IsRegisterKeyEligible()) {
        uint8_t answer;
        {
            TMoveRestrictionKeyMarker marker(*this);
            answer = problem.m_tempRegister.Lookup(uint16_t(std::min(p, bound)), *this, m_nSpecialHeuristics,
                                                   m_nHeuristicStateWord);
        }
        if (answer != MR_NO_VERDICT && answer != MR_STOPPED && !(answer == MR_DOUBTFUL && m_nRootKind >= 2)) {
            if (HasSpecialHeuristic(SH_FINDFORCEDMATE)) return IsMateResult(answer);
            if (IsMateResult(answer)) return true;
            if (answer == MR_NO_MATE) return false;
        }
    }

    // Candidate kind: a repetition apart from one square asks for kind 5, one
    // two plies up for kind 4.
    uint8_t kind = 3;
    if (p >= 13) {
        if (IsRepetitionApartFromSquare()) kind = 5;
        else if (m_shPliesAtRoot - p >= 6 && m_pParent && m_pParent->m_pParent &&
                 m_pParent->m_pParent->IsRepetitionApartFromSquare())
            kind = 4;
    }

    if ((p & 31) == 11 && (p == 11 || m_shPliesAtRoot - p > 10)) {
        if (const TSearchObserverCallback observer = GetSearchObserverCallback()) observer(this, nullptr);
        context.m_nLastProgressTick = TickCount64();
    }

    // Quicker mate with no special heuristic active.
    {
        const TSpecialHeuristics savedSet = m_nSpecialHeuristics;
        const uint32_t savedWord = m_nHeuristicStateWord;
        m_nSpecialHeuristics = 0;
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        int h;
        bool mate;
        if (bound <= 15) {
            // The deepening whose cap is the largest odd number not above h.
            h = std::min({bound - 2, p, 11});
            switch ((h - 1) | 1) {
            case 3: mate = FindMateIterative<3>(); break;
            case 5: mate = FindMateIterative<5>(); break;
            case 7: mate = FindMateIterative<7>(); break;
            case 9: mate = FindMateIterative<9>(); break;
            default: mate = FindMateIterative<11>(); break;
            }
        } else if (p == 11) {
            h = 11;
            mate = FindMateIterative<11>();
        } else {
            h = std::min(p, 3);
            mate = FindMateIterative<3>();
        }
        m_nSpecialHeuristics = savedSet;
        m_nHeuristicStateWord = savedWord;
        if (mate) {
            StoreMate(*this, uint16_t(h));
            return true;
        }
    }

    TChessMove candidates[kListSize];
    TChessMove* list = candidates;
    int count = 0;
    TSharedMoveList* shared = nullptr;
    if (workerMode == 1 || workerMode == 2) {
        count = std::min<int>(context.m_nWorkerListCount, kMaxMoves);
        std::copy(context.m_pWorkerList, context.m_pWorkerList + count, candidates);
    } else if (workerMode >= 3) {
        shared = context.m_pSharedMoveList;
        list = shared->m_aMoves;
        count = shared->m_nCount;
    } else {
        uint8_t value = 0;
        count = kind == 3 ? GenerateFFMCandidates<3>(candidates, &value, false)
                          : GenerateFFMCandidatesByKind(kind, candidates, false);
        if (std::min(bound, p) > 12) {
            uint8_t decided = 0, levelHint = 0, retry = 0;
            count = FilterNodeMoves(uint8_t(count), candidates, decided, levelHint, false, retry);
            if (decided) return true;
        }
    }
    context.m_aMoveCountByPly[p] = uint8_t(count);
    context.m_apMoveListByPly[p] = list;
    if (count == 0) return false;

    TChessboard* const stack = context.m_aBoardStack;
    TChessboard* const child = &stack[p];
    TChessboard* const grandchild = &stack[p - 1];
    const uint16_t searchPlies = problem.m_shSearchPlies;

    // Waits out a pause, leaves on a stop, takes a hand-over aimed at this
    // thread (re-queueing the previous candidate when one was searched here).
    auto poll = [&](int& index) -> TPoll {
        for (;;) {
            const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
            const bool aimed = state != RS_RUN && IsAimedAt(problem.m_nStopTargetId.load(), context);
            if (!aimed && LoadPauseRequest(context) == 0) return TPoll::Go;
            if (LoadPauseRequest(context) >= 2) return TPoll::Abandon;
            if (aimed && state >= RS_STOP) {
                problem.LockRunState();
                const bool stop = problem.m_nRunState.load() >= RS_STOP && IsAimedAt(problem.m_nStopTargetId.load(), context);
                problem.UnlockRunState();
                if (stop) return TPoll::Abandon;
                continue;
            }
            if (aimed && state == RS_HAND_OVER) {
                problem.LockRunState();
                const bool handOver =
                    problem.m_nRunState.load() == RS_HAND_OVER && IsAimedAt(problem.m_nStopTargetId.load(), context);
                problem.UnlockRunState();
                if (!handOver) continue;
                if (p < problem.m_shHandOverMoveNumber)
                    return p == problem.m_shHandOverMoveNumber - 1 ? TPoll::AbandonAsMate : TPoll::Abandon;
                // The shared list belongs to the split: its order stays.
                if (!shared && index > 0) {
                    if (problem.m_nHandOverMode == 1) {
                        std::swap(list[index - 1], list[index]);
                    } else {
                        const TChessMove moved = list[index - 1];
                        std::copy(list + index, list + count, list + index - 1);
                        list[count - 1] = moved;
                    }
                    context.m_aMoveCountByPly[p] = uint8_t(count);
                    context.m_apMoveListByPly[p] = list;
                    --index;
                }
                while (!problem.SetRunState(problem.m_nSavedRunState, problem.m_nSavedStopTargetId)) {
                    const bool stop = problem.m_nRunState.load() >= RS_STOP &&
                                      IsAimedAt(problem.m_nStopTargetId.load(), context);
                    if (stop || LoadPauseRequest(context) >= 2) return TPoll::Abandon;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return TPoll::Go;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    int index = shared ? int(shared->TakeNextMoveIndex()) : 0;
    while (index < count) {
        switch (poll(index)) {
        case TPoll::Abandon: return false;
        case TPoll::AbandonAsMate: return true;
        case TPoll::Go: break;
        }
        const int current = index;
        index = shared ? int(shared->TakeNextMoveIndex()) : index + 1;

        *child = *this;
        child->m_pParent = this;
        if (!child->MakeWhiteMove(list[current])) continue;
        context.m_aMoveIndexByPly[p] = uint8_t(current);
        context.m_aSlotByPly[p] = uint8_t(current);

        if (RepeatsEarlierPosition(*child, searchPlies)) continue;

        TChessMove replies[kListSize];
        int replyCount;
        if (child->m_nBlackChecker != kNoSquare) {
            if (!child->CanBlackEscapeCheck()) {
                StoreMate(*this, uint16_t(bound));
                return true;
            }
            replyCount = child->GenerateBlackCheckEvasions(replies);
        } else {
            replyCount = fixed_depth_mates::GenerateBlackReplies(*child, replies);
        }
        if (replyCount >= 2 && p > 3) {
            replyCount = SortBlackReplies<0, 0, 0>(child, uint8_t(replyCount), replies);
            if (replyCount < 0) continue;
        }
        context.m_aMoveCountByPly[p - 1] = uint8_t(replyCount);
        context.m_apMoveListByPly[p - 1] = replies;

        bool mates = true;
        int legalReplies = 0;
        for (int j = 0; j < replyCount && mates; ++j) {
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t made = grandchild->MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            if (made & 0x80) {
                mates = false;
                break;
            }
            ++legalReplies;
            context.m_aMoveIndexByPly[p - 1] = uint8_t(j);
            context.m_aSlotByPly[p - 1] = uint8_t(j);
            if (RepeatsEarlierPosition(*grandchild, searchPlies)) {
                mates = false;
                break;
            }
            const bool answered = grandchild->FindMateInMovesRecursive(uint16_t(n - 1));

            // A hand-over for a level above this one that the search below
            // ended: hand the saved state back.
            if (problem.m_nRunState.load() == RS_HAND_OVER && problem.m_shHandOverMoveNumber < p) {
                problem.LockRunState();
                const int16_t target = problem.m_nStopTargetId.load();
                if (problem.m_nRunState.load() == RS_HAND_OVER && problem.m_shHandOverMoveNumber < p &&
                    (IsAimedAt(target, context) || IsThreadIdInSplitRange(uint16_t(target)))) {
                    problem.m_nRunState = problem.m_nSavedRunState;
                    problem.m_nStopTargetId = problem.m_nSavedStopTargetId;
                }
                problem.UnlockRunState();
            }
            if (answered) continue;
            mates = DeservesSecondSearch(*child, *grandchild) && RunSecondSearch(*grandchild, uint16_t(p));
        }
        if (!mates) continue;
        if (legalReplies == 0 && child->m_nBlackChecker == kNoSquare) continue; // stalemate
        StoreMate(*this, uint16_t(bound));
        return true;
    }
    return false;
}
