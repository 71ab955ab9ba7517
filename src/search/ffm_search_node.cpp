// The FindForcedMate search node: White plays only the candidates of the
// node's kind, Black answers with all his replies, and the node proves that
// every reply is mated within the plies left. One body serves every variant;
// the variant's six values are read at run time, only the log is compiled in.
#include <algorithm>
#include <chrono>
#include <thread>

#include "board/piece_counts.h"
#include "heuristics/reply_ordering.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/hand_over_requeue.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "search/search_results.h"
#include "platform/ticks.h"

std::atomic<TFFMNodeEntryHook> g_pfnFFMNodeEntryHook{nullptr};
std::atomic<TFFMWithdrawalHook> g_pfnFFMWithdrawalHook{nullptr};
std::atomic<TFFMSplitHook> g_pfnFFMSplitHook{nullptr};

bool TChessboard::IsRepeatedPosition() const {
    return line_repetition::RepeatsInSearchLine(*this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}

namespace {

constexpr uint16_t kSearchFlagWideSplit = 0x0020; // split from 11 plies left
constexpr uint8_t kLogDepthEnd = 252;              // "end of FindForcedMate depth"

// The member for a deepening value v (1 to 18: the largest odd cap not above
// it), 0 for none.
int MemberOfValue(int v) { return v >= 1 && v <= 18 ? ((v - 1) | 1) : 0; }

// White's previous move took a queen: the position before it held one on
// the arrival square (by its bishop and rook bits, which only a queen has
// both of; `blackQueenOnly` asks for the unmarked black queen's code).
bool PreviousWhiteMoveTookQueen(const TChessboard& b, bool blackQueenOnly) {
    const TChessboard* parent = b.m_pParent;
    if (!parent || !parent->m_pParent) return false;
    const uint8_t code = parent->m_pParent->m_aSquares[parent->m_move.m_nTo];
    return blackQueenOnly ? code == BQ : (code & PK_QUEEN) == PK_QUEEN;
}

// The members of these instance blocks report a node to the search observer
// without stamping the thread's progress tick.
constexpr bool ReportsWithoutTick(uint8_t block) {
    return block == 6 || block == 12 || block == 13 || block == 17 || block == 19;
}

// The members of this instance block judge a lone undefended queen attacker
// by the checking queen's distance from White's king, every other block by
// its distance from Black's king.
constexpr uint8_t kBlockQueenNearWhiteKing = 9;

bool JudgesQueenByWhiteKing(const TFFMVariant& v) {
    const TFFMVariantRow* row = FindFFMVariant(v);
    return row && row->m_nBlock == kBlockQueenNearWhiteKing;
}

// The bound-9 chain for p of 10 or at least 12: the member's cap, or -1 for
// the last rule (FindMateIterative<9> with the rook-and-queen probe).
int ChooseBoundNineMember(TChessboard& b, const TFFMVariant& v, bool raised) {
    const int p = b.m_shPliesLeft;
    if (raised) return 13;
    if (b.m_aPieceCounts[PC_BQ] == 0 && p != b.m_shPliesAtRoot && PreviousWhiteMoveTookQueen(b, false)) return 13;
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker < 64 && b.m_aSquares[checker] == BQ && b.CanWinCheckingBlackQueen(checker, JudgesQueenByWhiteKing(v)))
        return 13;
    if (b.m_nWhiteChecker != kNoSquare) return 11;
    if (p == b.m_shPliesAtRoot - 2) {
        const TChessMove& m = b.m_move;
        const bool fromCorner = m.m_nFrom == 0 || m.m_nFrom == 7 || m.m_nFrom == 56 || m.m_nFrom == 63;
        const int inner = m.m_nFrom == 0 ? 9 : m.m_nFrom == 7 ? 14 : m.m_nFrom == 56 ? 49 : 54;
        if (fromCorner && m.m_nTo == inner && b.m_aSquares[m.m_nTo] == BK) return 11;
    }
    return -1;
}

} // namespace

void NarrowFFMQuickerMateSet(TChessboard& b, int8_t verify, bool& clearedStrict) {
    TSearchContext& c = *b.m_pContext;
    clearedStrict = false;
    if (verify == 0) {
        b.m_nSpecialHeuristics = 0;
    } else {
        b.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
        if (c.m_bRunFFMCycleTwice) b.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ASSERTBLACKKINGSURROUNDED);
        if (verify < 0 && b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)) {
            const uint8_t* n = b.m_aPieceCounts;
            bool surround;
            if (c.m_bKeepKingOnTheEdgeStrict) {
                c.m_bKeepKingOnTheEdgeStrict = 0;
                clearedStrict = true;
                surround = WhiteOfficers(b) == 2 && n[PC_WQ] == 1 && n[PC_WB] == 1;
            } else {
                surround = n[PC_WQ] == 0 && n[PC_WR] <= 1 && WhiteOfficers(b) >= 4 &&
                           KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 2;
            }
            if (surround) {
                b.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_KEEPKINGONTHEEDGE);
                b.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
            }
        }
    }
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
}

TFFMQuickerMateChoice ChooseFFMQuickerMateMember(TChessboard& b, const TFFMVariant& v, const TFFMNodeRules& rules,
                                                 uint16_t moveCap, bool raised) {
    const int p = b.m_shPliesLeft;
    const int budget = uint16_t(2 * moveCap - 1);
    int member = 0, c = 0;
    const int16_t lfqm = b.m_pProblem->m_shLFQMDepth;
    if (v.m_shBound == 32767 && lfqm >= 0) {
        c = std::min<int>(lfqm, p);
        member = MemberOfValue(c);
    } else if (budget <= 15) {
        c = std::min({budget - 2, p, 11});
        member = MemberOfValue(c);
    } else if (rules.m_nWideBudgetMember != 0) {
        member = p == 11 ? 11 : rules.m_nWideBudgetMember;
        c = std::min(p, member);
    } else if (v.m_shBound == 11) {
        member = 11;
        c = std::min(p, 11);
    } else if (v.m_shBound == 32767) {
        member = p == 11 ? 11 : 32767;
        c = p == 11 ? 11 : p;
    } else if (p == 11) {
        member = c = 11;
    } else if (p <= 9) {
        member = 9;
        c = p;
    } else {
        member = ChooseBoundNineMember(b, v, raised);
        c = member > 0 ? member : 9;
    }
    return {member, c};
}

namespace {

// The quicker-mate step: true with the deepening cap in `cap` when a member
// proves mate.
bool RunQuickerMateStep(TChessboard& b, const TFFMVariant& v, const TFFMNodeRules& rules, uint16_t moveCap,
                        bool raised, uint16_t& cap) {
    const int p = b.m_shPliesLeft;
    const TSpecialHeuristics savedSet = b.m_nSpecialHeuristics;
    const uint32_t savedWord = b.m_nHeuristicStateWord;
    bool clearedStrict = false;
    NarrowFFMQuickerMateSet(b, v.m_nVerify, clearedStrict);

    const TFFMQuickerMateChoice choice = ChooseFFMQuickerMateMember(b, v, rules, moveCap, raised);
    int c = choice.m_nDepth;
    bool mate = false;
    if (choice.m_nMember > 0) {
        // One depth selector serves these nodes and the black nodes; the
        // whole-depth member lies outside its table and is run directly.
        mate = choice.m_nMember == 32767 ? b.FindMateIterative<32767>()
                                         : b.FindMateIterativeByBound(uint16_t(choice.m_nMember));
    } else if (choice.m_nMember < 0) {
        mate = b.FindMateIterative<9>();
        if (!mate && p >= 16 && b.ProbeRookQueenQuickerMate()) {
            mate = true;
            c = 11;
        }
    }

    b.m_nSpecialHeuristics = savedSet;
    b.m_nHeuristicStateWord = savedWord;
    if (clearedStrict) b.m_pContext->m_bKeepKingOnTheEdgeStrict = 1;
    cap = uint16_t(c);
    return mate;
}

// The mate exit: with the register the verdict is stored within the smaller
// of the plies left and the bound (the store keeps its own guards). The
// loop's "mate" line follows the store, whether or not the store took place.
uint8_t MateExit(TChessboard& b, const TFFMVariant& v, int bound) {
    if (!v.m_bRegister) return 1;
    const TSearchContext& c = *b.m_pContext;
    // A mate that rests on a register answer beyond the deepening's iteration
    // is proven only within that larger bound: storing the shorter one would
    // claim more than was shown.
    const int extra = c.m_bMateBeyondIteration ? 2 * int(c.m_shDeepeningExtraMoves) : 0;
    // Not in 16 bits: the extra plies would wrap the cap plies of an uncapped
    // node (65533) round to a depth far below the mate's, a false short mate.
    const int depth = std::min<int>(b.m_shPliesLeft + extra, bound + extra);
    // The node's own key test; the store's guards keep their lighter one.
    if (!line_repetition::AreRightsImpliedBySquares(b)) return 1;
    short_mate_tests::StoreVerdict(b, uint16_t(depth), true);
    return 1;
}

// Register probe: 1 or 0 decide the node, MR_NO_VERDICT searches on. Every
// answer from 1 to 127 is a mate; the unknown answers (253, 254) search on,
// and a doubtful one (255) does too from root kind 2. The set still holds
// the forced-mate rule as the node was entered with it.
uint8_t ProbeRegister(TChessboard& b, int plies) {
    if (b.m_shPliesAtRoot <= 9 || !line_repetition::AreRightsImpliedBySquares(b)) return MR_NO_VERDICT;
    const bool forcedMateAtEntry = b.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    uint8_t answer;
    {
        TMoveRestrictionKeyMarker marker(b);
        answer = b.m_pProblem->m_tempRegister.Lookup(uint16_t(plies), b, b.m_nSpecialHeuristics,
                                                     b.m_nHeuristicStateWord);
    }
    if (answer == REG_NO_MATE) return 0;
    if (answer <= 127) return 1;
    constexpr uint8_t kHeuristicMate = 253; // a mate known under the heuristic key only
    if (answer == kHeuristicMate || answer == REG_UNKNOWN) return MR_NO_VERDICT;
    if (answer == REG_DOUBTFUL && b.m_nRootKind >= 2) return MR_NO_VERDICT;
    return forcedMateAtEntry ? 0 : MR_NO_VERDICT;
}

// Kinds 7 to 9: White's previous move captured Black's queen (not one that
// was a black pawn promoted since the root) and the fallback is enabled.
bool IsHeuristicsFallbackDue(const TChessboard& b) {
    if (!PreviousWhiteMoveTookQueen(b, true)) return false;
    const TChessboard& g = *b.m_pParent->m_pParent;
    const uint8_t s = b.m_pParent->m_move.m_nTo;
    if (int(b.m_shPliesAtRoot) - int(b.m_shPliesLeft) > 2 && g.HasPieceMovedAsBlackPawnSinceRoot(s)) return false;
    return b.m_pContext->m_bHeuristicsFallback != 0;
}

uint8_t GenerateCandidates(TChessboard& b, const TFFMVariant& v, int raise, TChessMove* list, bool flag) {
    const uint8_t kind = uint8_t(v.m_nKind + raise);
    return v.m_nVerify == 1 ? b.GenerateFFMCandidatesVerifiedByKind(kind, list, flag)
                            : b.GenerateFFMCandidatesByKind(kind, list, flag);
}

// The members of this instance block split from 13 plies left only: the
// search flag that lets other nodes split from 11 plies does not reach them.
constexpr uint8_t kBlockSplitFromThirteenOnly = 17;
// The members of this instance block may split while the thread runs the
// node filter; the other searches around a node keep them serial as well.
constexpr uint8_t kBlockSplitInsideTheFilter = 6;

// The members of these instance blocks confirm a withdrawal under the lock by
// their own rules: the same request still pending, or no stop meanwhile.
constexpr uint8_t kBlockWithdrawSameRequest = 14;
constexpr uint8_t kBlockWithdrawUnlessStopped = 16;

THandOverWithdrawal WithdrawalRuleOf(const TFFMVariantRow& row) {
    if (row.m_nBlock == kBlockWithdrawSameRequest) return THandOverWithdrawal::SameRequest;
    if (row.m_nBlock == kBlockWithdrawUnlessStopped) return THandOverWithdrawal::NoStopMeanwhile;
    return THandOverWithdrawal::StillPending;
}

bool SplitAllowed(const TChessboard& b, const TFFMVariantRow& row, const TFFMNodeRules& rules, uint16_t moveCap,
                  uint8_t entryMode, int count) {
    const TSearchContext& c = *b.m_pContext;
    const TChessProblem& pr = *b.m_pProblem;
    const TFFMVariant& v = row.m_variant;
    const int p = b.m_shPliesLeft;
    if (!rules.m_bSplit) return false;
    // The kind-2 entry variants (negative bounds) have no move cap of their own.
    if (v.m_shBound >= 0 && moveCap < 16384) return false;
    const bool wide = (b.m_shSearchFlags & kSearchFlagWideSplit) && row.m_nBlock != kBlockSplitFromThirteenOnly;
    if (!(p >= 13 || (p >= 11 && wide))) return false;
    const int played = (b.m_shPliesAtRoot - p) / 2;
    if (played > int(pr.m_nMultithreadingLevels) - (pr.m_bReachedPositionSearch ? 0 : 1)) return false;
    if (c.m_nDeepeningNesting != 0 || c.m_nMiniSearchNesting != 0) return false;
    if (p == b.m_shPliesAtRoot || entryMode != 0 || count < 2) return false;
    if (c.m_shNullMoveProbePlies != -1 || b.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) return false;
    return c.m_nReplyOrderingNesting == 0 && (c.m_nFilterNesting == 0 || row.m_nBlock == kBlockSplitInsideTheFilter);
}

// White's move took Black's last queen or left his officers stuck, and White
// keeps enough to mate: the reply position is searched by the white node
// without FindForcedMate, then with the king rules traded for the
// figure-keeping ones.
template <bool Log> bool TryFullSearchRescue(const TChessboard& node, TChessboard& child, TChessboard& g) {
    if (g.m_shPliesLeft <= 1) return false;
    const bool tookLastQueen = node.m_aSquares[child.m_move.m_nTo] == BQ && child.m_aPieceCounts[PC_BQ] == 0;
    if (!tookLastQueen && !child.AreBlackOfficersBlockedAfterCapture()) return false;
    const int heavy = g.m_aPieceCounts[PC_WQ] + g.m_aPieceCounts[PC_WR];
    if (heavy == 0) return false;
    const int kingsClose = KingDistance(g.WhiteKingSquare(), g.BlackKingSquare()) <= 3 ? 1 : 0;
    if (WhiteOfficers(g) + kingsClose < 3) return false;
    const int blackOfficers = BlackOfficers(g);
    if (blackOfficers > 1 || (blackOfficers == 1 && g.CanAnyBlackOfficerMove())) return false;

    g.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
    if (heavy > 1 && node.m_shPliesLeft > 13) g.m_nSpecialHeuristics |= SH_SKIPWORSTWHITEMOVES;
    g.m_nHeuristicStateWord = g.ComputeHeuristicStateWord();
    if (int8_t(g.FindMateWhite<Log ? 1 : 0, 0>(true)) > 0) return true;

    constexpr uint32_t kKingRules = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    if (!g.HasSpecialHeuristic(kKingRules)) return false;
    g.m_nSpecialHeuristics &= ~TSpecialHeuristics(kKingRules);
    g.m_nSpecialHeuristics |= SH_DONTLETPROMOTEDFIGUREMOVE | SH_SAVEQUEEN_ROOK;
    uint8_t watched = kNoSquare;
    if (blackOfficers > 0) {
        for (int s = 0; s < 64; ++s) {
            // By code: a black piece with the selection mark (0x20) counts as well.
            if (g.m_aSquares[s] >= 0x84) {
                watched = g.AddWatchedFigure(uint8_t(s));
                break;
            }
        }
    }
    g.m_nHeuristicStateWord = g.ComputeHeuristicStateWord();
    const bool mated = int8_t(g.FindMateWhite<Log ? 1 : 0, 0>(true)) > 0;
    if (watched != kNoSquare) g.RemoveWatchedFigure(watched, nullptr);
    return mated;
}

enum class TLoopTop { Go, ReturnNoMate, ReturnMate };

// The run-state check at the top of the move loop: stop, abandon, pause and
// the hand-over, which may re-queue the candidate tried before.
TLoopTop CheckRunState(TChessboard& b, TChessMove* list, int count, int& o, bool shared) {
    TChessProblem& pr = *b.m_pProblem;
    TSearchContext& c = *b.m_pContext;
    const int p = b.m_shPliesLeft;
    for (;;) {
        const uint8_t state = pr.m_nRunState.load(std::memory_order_relaxed);
        const bool aimed = state != RS_RUN && IsAimedAt(pr, c);
        if (!aimed && LoadPauseRequest(c) == 0) return TLoopTop::Go;
        if (aimed && state >= RS_STOP && IsStopConfirmed(pr, c)) return TLoopTop::ReturnNoMate;
        if (LoadPauseRequest(c) >= 2) return TLoopTop::ReturnNoMate;
        if (aimed && state == RS_HAND_OVER) {
            pr.LockRunState();
            const bool handOver = pr.m_nRunState.load() == RS_HAND_OVER && IsAimedAt(pr, c);
            pr.UnlockRunState();
            if (handOver) {
                const int bound = pr.m_shHandOverPliesBound; // unsigned, as everywhere in the nodes
                if (p < bound) return bound - p == 1 ? TLoopTop::ReturnMate : TLoopTop::ReturnNoMate;
                // A split's shared list hands out its indices itself: moving
                // moves in the local copy would make those indices skip one.
                if (!shared && RequeueBeforeHandOver(list, uint8_t(count), o, pr.m_nHandOverMode)) {
                    c.m_aMoveCountByPly[p] = uint8_t(count);
                    c.m_apMoveListByPly[p] = list;
                }
                while (!pr.SetRunState(pr.m_nSavedRunState, pr.m_nSavedStopTargetId)) {
                    if (IsStopConfirmed(pr, c) || LoadPauseRequest(c) >= 2) return TLoopTop::ReturnNoMate;
                    std::this_thread::yield();
                }
                return TLoopTop::Go;
            }
            // A request that changed meanwhile waits like a pause.
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The node of one row of the variant table; the row names the variants the
// node calls.
template <bool Log>
uint8_t SearchNode(TChessboard& b, const TFFMVariantRow& row, uint16_t moveCap, const TFFMNodeRules& rules) {
    const TFFMVariant& v = row.m_variant;
    if (const TFFMNodeEntryHook hook = g_pfnFFMNodeEntryHook.load(std::memory_order_relaxed)) hook(b, v, moveCap);
    TSearchContext& context = *b.m_pContext;
    TChessProblem& problem = *b.m_pProblem;
    ++context.m_nPassNodes;

    const uint8_t workerMode = context.m_nWorkerMode;
    context.m_nWorkerMode = 0;

    const int p = b.m_shPliesLeft;
    const int budget = uint16_t(2 * moveCap - 1);
    // No ply left: no mate can be played, whatever a mate-in-one test says.
    if (p == 0) return 0;
    // Counted apart: the main counter (and the search costs built on it) stay as before.
    if (p <= 3) problem.m_nFFMNodeCount.fetch_add(1, std::memory_order_relaxed);

    // Short searches of the last three plies.
    if (p <= 3 || budget <= 3) {
        uint8_t r;
        if (std::min(p, budget) != 3) r = b.HasMateInOne() ? 1 : 0;
        else r = b.HasMateInOne() || fixed_depth_mates::IsMateWithinThreePlies(b) ? 1 : 0;
        if constexpr (Log) b.LogSearchTreeResult(r == 0 && budget < p ? kLogDepthEnd : r);
        return r;
    }

    if (v.m_bRegister && rules.m_bProbe) {
        const uint8_t answer = ProbeRegister(b, std::min(p, budget));
        if (answer != MR_NO_VERDICT) return answer;
    }

    bool bPositionRepeats = false, bPreviousPositionRepeats = false;
    if (p >= 13) {
        bPositionRepeats = b.IsRepetitionApartFromSquare();
        bPreviousPositionRepeats = !bPositionRepeats && b.m_shPliesAtRoot - p >= 6 && b.m_pParent &&
                                   b.m_pParent->m_pParent && b.m_pParent->m_pParent->IsRepetitionApartFromSquare();
    }

    if (v.m_shBound > 0 && rules.m_bQuickerMate) {
        if (v.m_shBound == 9 && (p & 31) == 11 && (p == 11 || b.m_shPliesAtRoot - p >= 11)) {
            const TSearchObserverCallback observer = GetSearchObserverCallback();
            if (observer) observer(&b, nullptr);
            if ((observer && !ReportsWithoutTick(row.m_nBlock)) || rules.m_bProgressTickAlways)
                context.m_nProgressTime = TickCount64();
        }
        uint16_t cap = 0;
        if (RunQuickerMateStep(b, v, rules, moveCap, bPositionRepeats || bPreviousPositionRepeats, cap))
            return MateExit(b, v, cap);
    }

    const bool lowKind = v.m_nKind <= 2;
    const bool bKnightCheckCycle = lowKind && b.IsKnightCheckCycleRepetition(8);

    if (v.m_nKind >= 7 && IsHeuristicsFallbackDue(b)) {
        if (SearchNode<false>(b, FFMVariantRows()[std::size_t(row.m_nFallback)], moveCap, rules)) return 1;
    }

    // Candidates.
    TChessMove list[fixed_depth_mates::kListSize];
    int count = 0;
    TSharedMoveList* shared = nullptr;
    if (workerMode == 1 || workerMode == 2) {
        count = std::min<int>(context.m_nWorkerListCount, kMaxMoves);
        std::copy(context.m_pWorkerList, context.m_pWorkerList + count, list);
    } else if (workerMode >= 3) {
        // The runner filled the list before its threads started: only the
        // next index needs the list's lock.
        shared = context.m_pSharedMoveList;
        count = std::min<int>(shared->m_nCount, kMaxMoves);
        std::copy(shared->m_aMoves, shared->m_aMoves + count, list);
    } else {
        const int raise = bPositionRepeats ? 2 : bPreviousPositionRepeats ? 1 : 0;
        count = GenerateCandidates(b, v, raise, list, bKnightCheckCycle);
        if constexpr (Log) {
            if (count == 0) context.m_nCutOffHeuristicBit = SH_FINDFORCEDMATE;
        }
    }
    context.m_nWorkerMode = 0;
    // A split's worker searches the shared list in the shared order: the
    // splitting node filtered it already, and a second filter that caps or
    // reorders the copy would make the shared indices miss moves.
    if (rules.m_bFilter && !shared && std::min(budget, p) >= 13) {
        uint8_t decided = 0, levelHint = 0, relaxation = 0;
        count = b.FilterNodeMoves(uint8_t(count), list, decided, levelHint, false, relaxation);
        if (decided) return 1;
    }

    if (SplitAllowed(b, row, rules, moveCap, workerMode, count)) {
        const TFFMSplitHook hook = g_pfnFFMSplitHook.load(std::memory_order_relaxed);
        const uint8_t r =
            hook ? hook(b, uint8_t(count)) : FindMateMultithreadingLevelFFM(b, v, uint8_t(count), list, moveCap);
        // A stopped split leaves its threads' largest interrupt level one slot below.
        if (r == MR_STOPPED) context.m_aStopPly[p] = context.m_aStopPly[p - 1];
        if (r != MR_NOT_SPLIT) return r != 0 ? 1 : 0;
    }

    context.m_aMoveCountByPly[p] = uint8_t(count);
    context.m_apMoveListByPly[p] = list;

    TChessboard* const child = &context.m_aBoardStack[p];
    TChessboard* const grandchild = &context.m_aBoardStack[p - 1];
    // Deeper nodes of a kind-2 relative run with the positive bound.
    const TFFMVariantRow& below = FFMVariantRows()[std::size_t(row.m_nChild)];
    const THandOverWithdrawal withdrawal = WithdrawalRuleOf(row);

    for (int o = shared ? int(shared->TakeNextMoveIndex()) : 0; o < count;
         o = shared ? int(shared->TakeNextMoveIndex()) : o + 1) {
        switch (CheckRunState(b, list, count, o, shared != nullptr)) {
        case TLoopTop::ReturnNoMate: return 0;
        case TLoopTop::ReturnMate: return 1;
        case TLoopTop::Go: break;
        }
        *child = b;
        child->m_pParent = &b;
        if (!child->MakeWhiteMove(list[o])) continue;
        const bool inCheck = child->m_nBlackChecker != kNoSquare;
        if (v.m_nKind == 0 && !inCheck && rules.m_bKindZeroChecksOnly) continue;
        context.m_aMoveIndexByPly[p] = uint8_t(o);
        context.m_aSlotByPly[p] = uint8_t(o);
        if constexpr (Log) child->LogSearchTreeMove(list[o], true);
        if (child->IsRepeatedPosition()) continue;

        TChessMove replies[fixed_depth_mates::kListSize];
        int replyCount;
        if (inCheck) {
            if (!child->CanBlackEscapeCheck()) {
                const uint8_t mate = MateExit(b, v, budget);
                if constexpr (Log) child->LogSearchTreeResult(1);
                return mate;
            }
            replyCount = child->GenerateBlackCheckEvasions(replies);
        } else {
            replyCount = fixed_depth_mates::GenerateBlackReplies(*child, replies);
        }
        if (replyCount >= 2 && p >= 4) {
            replyCount = v.m_nVerify == 1 ? SortBlackReplies<0, 1, Log ? 1 : 0>(child, uint8_t(replyCount), replies)
                                          : SortBlackReplies<0, 0, Log ? 1 : 0>(child, uint8_t(replyCount), replies);
            if (replyCount < 0) continue;
        }
        context.m_aMoveCountByPly[p - 1] = uint8_t(replyCount);
        context.m_apMoveListByPly[p - 1] = replies;

        bool refuted = false;
        int accepted = 0;
        for (int i = 0; i < replyCount; ++i) {
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t made = grandchild->MakeBlackMove(replies[i], false);
            if (made == 0) continue;
            if (made != 1) {
                refuted = true;
                break;
            }
            ++accepted;
            context.m_aMoveIndexByPly[p - 1] = uint8_t(i);
            context.m_aSlotByPly[p - 1] = uint8_t(i);
            if constexpr (Log) grandchild->LogSearchTreeMove(replies[i], true);
            // The queen cap: after a white queen move against fewer than three
            // unwatched black officers the reply's subtree gets four moves.
            uint16_t childCap = uint16_t(moveCap - 1);
            if (v.m_bQueenCap && child->m_aSquares[child->m_move.m_nTo] == WQ && b.CountUnwatchedBlackOfficers() < 3 &&
                childCap > 4)
                childCap = 4;
            if (grandchild->IsRepeatedPosition()) {
                refuted = true;
                break;
            }
            uint8_t r = SearchNode<Log>(*grandchild, below, childCap, rules);
            if (r == 0 && bKnightCheckCycle) {
                const uint8_t savedKind = context.m_nFFMKind;
                context.m_nFFMKind = 3;
                grandchild->m_nHeuristicStateWord = grandchild->ComputeHeuristicStateWord();
                r = SearchNode<Log>(*grandchild, FFMVariantRows()[std::size_t(row.m_nPartner)], childCap, rules);
                context.m_nFFMKind = savedKind;
            }
            WithdrawUntakenHandOver(b, withdrawal);
            if (r != 0) continue;
            // A rescued reply is mated, but a later reply may still refute the
            // candidate: the replies after it are searched too.
            if (TryFullSearchRescue<Log>(b, *child, *grandchild)) continue;
            refuted = true;
            break;
        }
        if (refuted) continue;
        if (!inCheck && accepted == 0) continue; // stalemate, or every reply refused
        const uint8_t mate = MateExit(b, v, budget);
        if constexpr (Log) child->LogSearchTreeResult(1);
        return mate;
    }
    if constexpr (Log) b.LogSearchTreeResult(MR_DOUBTFUL);
    return 0;
}

} // namespace

// A hand-over aimed at this thread, every thread or one of this node's split
// whose level lies above this node ends here once the search below returned.
// The tests are made first without the lock and confirmed under it by the
// caller's rule; a stop posted meanwhile always stays.
void WithdrawUntakenHandOver(TChessboard& b, THandOverWithdrawal confirm) {
    TChessProblem& pr = *b.m_pProblem;
    const TSearchContext& c = *b.m_pContext;
    const uint16_t p = b.m_shPliesLeft;
    // The bound is compared unsigned.
    if (pr.m_nRunState.load() != RS_HAND_OVER || pr.m_shHandOverPliesBound >= p) return;
    const int16_t target = pr.m_nStopTargetId.load();
    if (!IsAimedAt(target, c) && !b.IsThreadIdInSplitRange(uint16_t(target))) return;
    if (const TFFMWithdrawalHook hook = g_pfnFFMWithdrawalHook.load(std::memory_order_relaxed)) hook(b);
    pr.LockRunState();
    const uint8_t state = pr.m_nRunState.load();
    const int16_t now = pr.m_nStopTargetId.load();
    bool withdraw = false;
    switch (confirm) {
    case THandOverWithdrawal::StillPending:
        // Not only the state: a request posted on top of the one looked at
        // (another target or bound) would be ended unserved and lost.
        withdraw = state == RS_HAND_OVER && pr.m_shHandOverPliesBound < p &&
                   (IsAimedAt(now, c) || b.IsThreadIdInSplitRange(uint16_t(now)));
        break;
    case THandOverWithdrawal::SameRequest: withdraw = state == RS_HAND_OVER && now == target; break;
    case THandOverWithdrawal::NoStopMeanwhile: withdraw = state < RS_STOP; break;
    }
    if (withdraw) {
        pr.m_nRunState = pr.m_nSavedRunState;
        pr.m_nStopTargetId = pr.m_nSavedStopTargetId;
    }
    pr.UnlockRunState();
}

const TFFMNodeRules kFFMTemplateRules{};

namespace {

uint8_t EnterNode(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap, const TFFMNodeRules& rules) {
    const TFFMVariantRow* row = FindFFMVariant(variant);
    if (!position.m_pContext || !position.m_pProblem || !row) {
        if (const TFFMNodeEntryHook hook = g_pfnFFMNodeEntryHook.load(std::memory_order_relaxed))
            hook(position, variant, moveCap);
        return 0;
    }
    return variant.m_bLogMoves ? SearchNode<true>(position, *row, moveCap, rules)
                               : SearchNode<false>(position, *row, moveCap, rules);
}

} // namespace

uint8_t FindMateFFMWithRules(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap,
                             const TFFMNodeRules& rules) {
    // The mate-in-n entries: no move left, no mate.
    if (moveCap == 0) {
        if (const TFFMNodeEntryHook hook = g_pfnFFMNodeEntryHook.load(std::memory_order_relaxed))
            hook(position, variant, moveCap);
        return 0;
    }
    return EnterNode(position, variant, moveCap, rules);
}

// A move cap of 0 bounds nothing: its ply budget is 65535 and its children's
// cap is 65535 as well.
uint8_t FindMateFFM(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap) {
    return EnterNode(position, variant, moveCap, kFFMTemplateRules);
}
