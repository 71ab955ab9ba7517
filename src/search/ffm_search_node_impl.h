// The FindForcedMate search node as a template over the six values of a
// variant. Only the node's own files include this header: each instance is
// compiled once, in its instance file (the other files see it declared
// extern), and is reached through the instance table (ffm_node_table.inc) or,
// from another instance or a root instance, by a direct call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "board/piece_counts.h"
#include "heuristics/reply_ordering.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/ffm_node_instances.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "search/search_results.h"
#include "platform/ticks.h"

namespace ffm_node {

// The variant rows as constants, so that an instance finds its own row (and
// through it the variants it calls) while it is compiled.
#include "search/ffm_variant_table.inc"

constexpr int RowOf(const TFFMVariant& v) {
    for (std::size_t i = 0; i < std::size(kFFMVariantRows); ++i)
        if (kFFMVariantRows[i].m_variant == v) return int(i);
    return -1;
}

constexpr uint16_t kSearchFlagWideSplit = 0x0020; // split from 11 plies left
constexpr uint8_t kLogDepthEnd = 252;              // "end of FindForcedMate depth"

// The members of these instance blocks report a node to the search observer
// without stamping the thread's progress tick.
constexpr bool ReportsWithoutTick(uint8_t block) {
    return block == 3 || block == 6 || block == 8 || block == 12 || block == 13 || block == 17 || block == 19;
}

// The members of this instance block judge a lone undefended queen attacker
// by the checking queen's distance from White's king, every other block by
// its distance from Black's king.
constexpr uint8_t kBlockQueenNearWhiteKing = 9;
// The members of this instance block split from 13 plies left only: the
// search flag that lets other nodes split from 11 plies does not reach them.
constexpr uint8_t kBlockSplitFromThirteenOnly = 17;
// The members of this instance block may split while the thread runs the
// node filter; the other searches around a node keep them serial as well.
constexpr uint8_t kBlockSplitInsideTheFilter = 6;
// The members of these instance blocks confirm a withdrawal under the lock by
// their own rules: the same request still pending, or no stop meanwhile.
// The block of kinds 4 and 5 that copies a stopped split's depth entry of its
// own plies one ply up.
constexpr uint8_t kBlockPassingStopDepthUp = 12;
// The blocks whose hand-over end re-checks under the lock that the very
// request it looked at is still pending.
constexpr uint8_t kBlockWithdrawSameRequest = 14, kBlockWithdrawSameRequestAlso = 5;
constexpr uint8_t kBlockWithdrawUnlessStopped = 16;
// The members of this instance block store a proved mate also while the
// scheduler's cancel count is raised.
constexpr uint8_t kBlockStoresAfterCancel = 10;

constexpr THandOverWithdrawal WithdrawalRuleOf(uint8_t block) {
    if (block == kBlockWithdrawSameRequest || block == kBlockWithdrawSameRequestAlso)
        return THandOverWithdrawal::SameRequest;
    if (block == kBlockWithdrawUnlessStopped) return THandOverWithdrawal::NoStopMeanwhile;
    return THandOverWithdrawal::StillPending;
}

// The member for a deepening value v (1 to 18: the largest odd cap not above
// it), 0 for none.
constexpr int MemberOfValue(int v) { return v >= 1 && v <= 18 ? ((v - 1) | 1) : 0; }

// The node's stages that serve every instance alike (ffm_search_node.cpp).
bool PreviousWhiteMoveTookQueen(const TChessboard& b, bool blackQueenOnly);
// The node's verdict from the probe's answer (ProbeTemporaryRegister's code).
uint8_t ProbeRegister(TChessboard& b, uint8_t answer);
uint8_t LookUpTemporaryRegister(TChessboard& b, uint16_t plies);
} // namespace ffm_node

template <class TKeyTest> uint8_t TChessboard::ProbeTemporaryRegister(uint16_t plies, TKeyTest isEligible) {
    if (m_shPliesAtRoot <= 9 || !isEligible(*this)) return REG_UNKNOWN;
    return ffm_node::LookUpTemporaryRegister(*this, plies);
}

namespace ffm_node {
bool IsHeuristicsFallbackDue(const TChessboard& b);
template <bool Log>
bool TryFullSearchRescue(const TChessboard& node, TChessboard& child, TChessboard& g, bool officerByKind);
enum class TLoopTop { Go, ReturnNoMate, ReturnMate };
TLoopTop CheckRunState(TChessboard& b, TChessMove* list, int count, int& o, bool shared);

// The bound-9 chain for p of 10 or at least 12: the member's cap, or -1 for
// the last rule (FindMateIterative<9> with the rook-and-queen probe).
template <bool QueenByWhiteKing> int ChooseBoundNineMember(TChessboard& b, bool raised) {
    const int p = b.m_shPliesLeft;
    if (raised) return 13;
    if (b.m_aPieceCounts[PC_BQ] == 0 && p != b.m_shPliesAtRoot && PreviousWhiteMoveTookQueen(b, false)) return 13;
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker < 64 && b.m_aSquares[checker] == BQ && b.CanWinCheckingBlackQueen(checker, QueenByWhiteKing))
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

// The quicker-mate step's member and depth (see ChooseFFMQuickerMateMember);
// a bound other than 11 and 32767 follows the bound-9 rules.
template <int16_t Bound, bool QueenByWhiteKing>
TFFMQuickerMateChoice ChooseQuickerMateMember(TChessboard& b, const TFFMNodeRules& rules, uint16_t moveCap,
                                              bool raised) {
    const int p = b.m_shPliesLeft;
    const int budget = uint16_t(2 * moveCap - 1);
    if constexpr (Bound == 32767) {
        const int16_t lfqm = b.m_pProblem->m_shLFQMDepth;
        if (lfqm >= 0) {
            const int c = std::min<int>(lfqm, p);
            return {MemberOfValue(c), c};
        }
    }
    if (budget <= 15) {
        const int c = std::min({budget - 2, p, 11});
        return {MemberOfValue(c), c};
    }
    if (rules.m_nWideBudgetMember != 0) {
        const int member = p == 11 ? 11 : rules.m_nWideBudgetMember;
        return {member, std::min(p, member)};
    }
    if constexpr (Bound == 11) {
        return {11, std::min(p, 11)};
    } else if constexpr (Bound == 32767) {
        if (p == 11) return {11, 11};
        return {32767, p};
    } else {
        if (p == 11) return {11, 11};
        if (p <= 9) return {9, p};
        const int member = ChooseBoundNineMember<QueenByWhiteKing>(b, raised);
        return {member, member > 0 ? member : 9};
    }
}

// The heuristic set of the quicker-mate step (see NarrowFFMQuickerMateSet).
template <int8_t Verify> void NarrowQuickerMateSet(TChessboard& b, bool& clearedStrict) {
    TSearchContext& c = *b.m_pContext;
    clearedStrict = false;
    if constexpr (Verify == 0) {
        b.m_nSpecialHeuristics = 0;
    } else {
        b.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
        if (c.m_bFFMCycleTwice) b.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_ASSERTBLACKKINGSURROUNDED);
        if constexpr (Verify < 0) {
            if (b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)) {
                const uint8_t* n = b.m_aPieceCounts;
                bool surround;
                if (c.m_bStrictKingOnEdge) {
                    c.m_bStrictKingOnEdge = 0;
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
    }
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
}

// The quicker-mate step's one dispatch by cap, under each block's name.
template <uint8_t Block> bool RunQuickerMateMember(TChessboard& b, uint16_t cap) {
    if constexpr (Block == 6)
        return b.FindMateIterativeByCap(cap);
    else if constexpr (Block == 7)
        return b.FindMateIterativeByPlies(cap);
    else if constexpr (Block == 8)
        return b.FindQuickerMateByBound(cap);
    else if constexpr (Block == 14)
        return cap != 0xFFFF && b.FindMateIterativeByDepth(cap); // its depth table ends at 18
    else if constexpr (Block == 19)
        return b.FindMateIterativeByDepth(cap);
    else if constexpr (Block == 15)
        return b.FindMateIterativeUpTo(cap);
    else
        return b.FindMateIterativeByBound(cap);
}

// The quicker-mate step: true with the deepening cap in `cap` when a member
// proves mate.
template <uint8_t Block, int8_t Verify, int16_t Bound, bool QueenByWhiteKing>
bool RunQuickerMateStep(TChessboard& b, const TFFMNodeRules& rules, uint16_t moveCap, bool raised, uint16_t& cap) {
    const int p = b.m_shPliesLeft;
    const TSpecialHeuristics savedSet = b.m_nSpecialHeuristics;
    const uint32_t savedWord = b.m_nHeuristicStateWord;
    bool clearedStrict = false;
    NarrowQuickerMateSet<Verify>(b, clearedStrict);

    const TFFMQuickerMateChoice choice = ChooseQuickerMateMember<Bound, QueenByWhiteKing>(b, rules, moveCap, raised);
    int c = choice.m_nDepth;
    bool mate = false;
    if (choice.m_nMember > 0) {
        // One depth selector serves these nodes and the black nodes; the
        // whole-depth member lies outside its table and is run directly.
        mate = choice.m_nMember == 32767              ? b.FindMateIterative<32767>()
               : rules.m_bOrdinaryQuickerMateMembers ? b.FindMateIterativeMemberByBound(uint16_t(choice.m_nMember))
                                                     : RunQuickerMateMember<Block>(b, uint16_t(choice.m_nMember));
    } else if (choice.m_nMember < 0) {
        mate = b.FindMateIterative<9>();
        if (!mate && p >= 16 && b.ProbeRookQueenQuickerMate()) {
            mate = true;
            c = 11;
        }
    }

    b.m_nSpecialHeuristics = savedSet;
    b.m_nHeuristicStateWord = savedWord;
    if (clearedStrict) b.m_pContext->m_bStrictKingOnEdge = 1;
    cap = uint16_t(c);
    return mate;
}

// The mate exit: with the register the verdict is stored within the smaller
// of the plies left and the bound (the store keeps its own guards). The
// loop's "mate" line follows the store, whether or not the store took place.
// The node blocks share the repetition and register key tests; a block
// that names them otherwise calls them by its own names (one body, chosen
// at compile time).
template <uint8_t Block> bool RepeatsInLine(const TChessboard& b) {
    if constexpr (Block == 5)
        return b.FindRepetitionInChain();
    else if constexpr (Block == 7)
        return b.RepeatsAncestorPosition();
    else if constexpr (Block == 14)
        return b.RepeatsEarlierPosition<line_repetition::TCastlingState>();
    else if constexpr (Block == 17)
        return b.RepeatsEarlierPosition();
    else if constexpr (Block == 16)
        return b.IsPositionRepetition();
    else if constexpr (Block == 19)
        return b.IsRepetitionOfEarlierPosition();
    else
        return b.IsRepeatedPosition();
}
template <uint8_t Block> bool RepeatsInLine(const TChessboard& b, const TFFMNodeRules& rules) {
    if (rules.m_bRegisterKeyTests)
        return line_repetition::RepeatsInSearchLine<line_repetition::TCastlingAsRegisterKey>(
            b, b.m_pProblem ? b.m_pProblem->m_shSearchPlies : 0);
    return RepeatsInLine<Block>(b);
}
template <uint8_t Block> bool IsKeyEligible(const TChessboard& b) {
    if constexpr (Block == 5)
        return b.IsRegisterAdmissible();
    else if constexpr (Block == 7)
        return b.IsRegisterEligible();
    else if constexpr (Block == 8)
        return b.IsTemporaryRegisterEligible();
    else if constexpr (Block == 11)
        return b.IsRegisterKeyExact();
    else if constexpr (Block == 13)
        return b.IsRegisterKeyUnambiguous();
    else if constexpr (Block == 14)
        return b.IsTempRegisterEligible();
    else if constexpr (Block == 17)
        return b.IsDescribedBySquares();
    else if constexpr (Block == 19)
        return b.IsRegisterKeySufficient();
    else
        return line_repetition::AreRightsImpliedBySquares(b);
}

template <uint8_t Block>
void StoreNodeMate(TChessboard& b, int bound, bool storesAfterCancel = false, bool registerKeyTest = false) {
    const TSearchContext& c = *b.m_pContext;
    // A mate that rests on a register answer beyond the deepening's
    // iteration is proven only within that larger bound: storing the
    // shorter one would claim more than was shown.
    const int extra = c.m_bMateBeyondIteration ? 2 * int(c.m_shDeepeningExtraMoves) : 0;
    // Not in 16 bits: the extra plies would wrap the cap plies of an uncapped
    // node (65533) round to a depth far below the mate's, a false short mate.
    const int depth = std::min<int>(b.m_shPliesLeft + extra, bound + extra);
    // The node's own key test; the store's guards keep their lighter one.
    if (!(registerKeyTest ? b.IsRegisterKeyEligible() : IsKeyEligible<Block>(b))) return;
    // The kinds 3-4 block keeps a mate proved after a scheduler cancel: a
    // cancel only turns searches into "no mate", so the mate still holds.
    short_mate_tests::StoreVerdict(b, uint16_t(depth), true, Block != kBlockStoresAfterCancel && !storesAfterCancel);
}

template <bool Register, uint8_t Block> uint8_t MateExit(TChessboard& b, int bound, const TFFMNodeRules& rules) {
    if constexpr (Register) {
        // The kind-1 block names its store.
        if constexpr (Block == 7)
            b.StoreMateInTemporaryRegister(uint16_t(bound));
        else
            StoreNodeMate<Block>(b, bound, rules.m_bStoresAfterCancel, rules.m_bRegisterKeyTests);
    }
    return 1;
}

template <uint8_t Block, int16_t Bound>
bool SplitAllowed(const TChessboard& b, const TFFMNodeRules& rules, uint16_t moveCap, uint8_t entryMode, int count) {
    const TSearchContext& c = *b.m_pContext;
    const TChessProblem& pr = *b.m_pProblem;
    const int p = b.m_shPliesLeft;
    if (!rules.m_bSplit) return false;
    // The kind-2 entry variants (negative bounds) have no move cap of their own.
    if constexpr (Bound >= 0) {
        if (moveCap < 16384) return false;
    }
    bool wide = false;
    if constexpr (Block != kBlockSplitFromThirteenOnly) wide = (b.m_shSearchFlags & kSearchFlagWideSplit) != 0;
    if (!(p >= 13 || (p >= 11 && wide))) return false;
    const int played = (b.m_shPliesAtRoot - p) / 2;
    if (played > int(pr.m_nMultithreadingLevels) - (pr.m_bReachedPositionSearch ? 0 : 1)) return false;
    if (c.m_nDeepeningNesting != 0 || c.m_nMiniSearchNesting != 0) return false;
    if (p == b.m_shPliesAtRoot || entryMode != 0 || count < 2) return false;
    if (c.m_shNullMoveProbePlies != -1 || b.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) return false;
    if (c.m_nReplyOrderingNesting != 0) return false;
    if constexpr (Block == kBlockSplitInsideTheFilter) return true;
    else return c.m_nFilterNesting == 0;
}

// The instance of a variant row.
template <int Row>
[[gnu::always_inline]] inline uint8_t SearchRow(TChessboard& b, uint16_t moveCap, const TFFMNodeRules& rules) {
    static_assert(Row >= 0 && Row < int(std::size(kFFMVariantRows)), "a row the table does not hold");
    constexpr TFFMVariant t = kFFMVariantRows[Row].m_variant;
    return FindMateFFM<t.m_nKind, t.m_nVerify, t.m_bLogMoves != 0, t.m_bRegister != 0, t.m_bQueenCap != 0,
                      t.m_shBound>(b, moveCap, rules);
}

// The node of one variant; the variant's row names the variants the node
// calls, and each of them is called directly.
template <uint8_t Kind, int8_t Verify, bool Log, bool Register, bool QueenCap, int16_t Bound>
uint8_t FindMateFFM(TChessboard& b, uint16_t moveCap, const TFFMNodeRules& rules) {
    static constexpr TFFMVariant v{Kind, Verify, uint8_t(Log), uint8_t(Register), uint8_t(QueenCap), Bound};
    constexpr int kRow = RowOf(v);
    static_assert(kRow >= 0, "an instance of no variant row");
    constexpr TFFMVariantRow row = kFFMVariantRows[kRow];
    constexpr bool kQueenByWhiteKing = row.m_nBlock == kBlockQueenNearWhiteKing;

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
    // Counted apart, for the bench's figures: the problem's node counter (and
    // the search costs built on it) counts no FindForcedMate node.
    if (p <= 3) problem.m_nFFMNodeCount.fetch_add(1, std::memory_order_relaxed);

    // Short searches of the last three plies.
    if (p <= 3 || budget <= 3) {
        uint8_t r;
        if (std::min(p, budget) != 3) r = b.HasMateInOne() ? 1 : 0;
        else r = b.HasMateInOne() || fixed_depth_mates::IsMateWithinThreePlies(b) ? 1 : 0;
        if constexpr (Log) b.LogSearchTreeResult(r == 0 && budget < p ? kLogDepthEnd : r);
        return r;
    }

    if constexpr (Register) {
        if (rules.m_bProbe) {
            const bool registerKeyTest = rules.m_bRegisterKeyTests;
            const uint8_t answer = ProbeRegister(
                b, b.ProbeTemporaryRegister(uint16_t(std::min(p, budget)), [registerKeyTest](const TChessboard& x) {
                    return registerKeyTest ? x.IsRegisterKeyEligible() : IsKeyEligible<row.m_nBlock>(x);
                }));
            if (answer != MR_NO_VERDICT) return answer;
        }
    }

    bool bPositionRepeats = false, bPreviousPositionRepeats = false;
    if (p >= 13) {
        bPositionRepeats = b.IsRepetitionApartFromSquare();
        bPreviousPositionRepeats = !bPositionRepeats && b.m_shPliesAtRoot - p >= 6 && b.m_pParent &&
                                   b.m_pParent->m_pParent && b.m_pParent->m_pParent->IsRepetitionApartFromSquare();
    }

    if constexpr (Bound > 0) {
        if (rules.m_bQuickerMate) {
            if constexpr (Bound == 9) {
                if ((p & 31) == 11 && (p == 11 || b.m_shPliesAtRoot - p >= 11)) {
                    const TSearchObserverCallback observer = GetSearchObserverCallback();
                    if (observer) observer(&b, nullptr);
                    if ((observer && !ReportsWithoutTick(row.m_nBlock)) || rules.m_bProgressTickAlways)
                        context.m_nLastProgressTick = TickCount64();
                }
            }
            uint16_t cap = 0;
            if (RunQuickerMateStep<row.m_nBlock, Verify, Bound, kQueenByWhiteKing>(b, rules, moveCap,
                                                                      bPositionRepeats || bPreviousPositionRepeats, cap))
                return MateExit<Register, row.m_nBlock>(b, cap, rules);
        }
    }

    bool bKnightCheckCycle = false;
    if constexpr (Kind <= 2) bKnightCheckCycle = b.IsKnightCheckCycleRepetition(8);

    if constexpr (Kind >= 7) {
        static_assert(row.m_nFallback >= 0, "kinds 7 to 9 fall back to a kind-2 variant");
        if (IsHeuristicsFallbackDue(b)) {
            if (SearchRow<row.m_nFallback>(b, moveCap, rules)) return 1;
        }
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
        if constexpr (Verify == 1) count = b.GenerateFFMCandidatesVerifiedByKind(uint8_t(Kind + raise), list, bKnightCheckCycle);
        else count = b.GenerateFFMCandidatesByKind(uint8_t(Kind + raise), list, bKnightCheckCycle);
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

    if (SplitAllowed<row.m_nBlock, Bound>(b, rules, moveCap, workerMode, count)) {
        const TFFMSplitHook hook = g_pfnFFMSplitHook.load(std::memory_order_relaxed);
        const uint8_t r =
            hook ? hook(b, uint8_t(count)) : FindMateMultithreadingLevelFFM(b, v, uint8_t(count), list, moveCap);
        // A stopped split leaves its threads' largest interrupt level one slot
        // below, which the node takes up; the kind-4 and kind-5 block passes
        // its own slot one ply up instead.
        if (r == MR_STOPPED) {
            if constexpr (row.m_nBlock == kBlockPassingStopDepthUp)
                context.m_aStopPly[p + 1] = context.m_aStopPly[p];
            else
                context.m_aStopPly[p] = context.m_aStopPly[p - 1];
        }
        if (r != MR_NOT_SPLIT) return r != 0 ? 1 : 0;
    }

    context.m_aMoveCountByPly[p] = uint8_t(count);
    context.m_apMoveListByPly[p] = list;

    TChessboard* const child = &context.m_aBoardStack[p];
    TChessboard* const grandchild = &context.m_aBoardStack[p - 1];
    constexpr THandOverWithdrawal withdrawal = WithdrawalRuleOf(row.m_nBlock);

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
        if constexpr (Kind == 0) {
            if (!inCheck && rules.m_bKindZeroChecksOnly) continue;
        }
        context.m_aMoveIndexByPly[p] = uint8_t(o);
        context.m_aSlotByPly[p] = uint8_t(o);
        if constexpr (Log) child->LogSearchTreeMove(list[o], true);
        if (RepeatsInLine<row.m_nBlock>(*child, rules)) continue;

        TChessMove replies[fixed_depth_mates::kListSize];
        int replyCount;
        if (inCheck) {
            if (!child->CanBlackEscapeCheck()) {
                const uint8_t mate = MateExit<Register, row.m_nBlock>(b, budget, rules);
                if constexpr (Log) child->LogSearchTreeResult(1);
                return mate;
            }
            replyCount = child->GenerateBlackCheckEvasions(replies);
        } else {
            replyCount = fixed_depth_mates::GenerateBlackReplies(*child, replies);
        }
        if (replyCount >= 2 && p >= 4) {
            replyCount = SortBlackReplies<0, Verify == 1 ? 1 : 0, Log ? 1 : 0>(child, uint8_t(replyCount), replies);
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
            uint16_t childCap = uint16_t(moveCap - 1);
            if constexpr (QueenCap) {
                // After a white queen move against fewer than three unwatched
                // black officers the reply's subtree gets four moves.
                if (child->m_aSquares[child->m_move.m_nTo] == WQ && b.CountUnwatchedBlackOfficers() < 3 && childCap > 4)
                    childCap = 4;
            }
            if (RepeatsInLine<row.m_nBlock>(*grandchild, rules)) {
                refuted = true;
                break;
            }
            // Deeper nodes of a kind-2 relative run with the positive bound.
            uint8_t r = SearchRow<row.m_nChild>(*grandchild, childCap, rules);
            if constexpr (Kind <= 2) {
                static_assert(row.m_nPartner >= 0, "kinds 0 to 2 re-check with a kind-3 variant");
                if (r == 0 && bKnightCheckCycle) {
                    const uint8_t savedKind = context.m_nFFMKind;
                    context.m_nFFMKind = 3;
                    grandchild->m_nHeuristicStateWord = grandchild->ComputeHeuristicStateWord();
                    if (rules.m_bRecheckByMateInMoves) r = grandchild->FindMateInMoves<3>(childCap);
                    else r = SearchRow<row.m_nPartner>(*grandchild, childCap, rules);
                    context.m_nFFMKind = savedKind;
                }
            }
            WithdrawUntakenHandOver(b, withdrawal);
            if (r != 0) continue;
            // A rescued reply is mated, but a later reply may still refute the
            // candidate: the replies after it are searched too.
            if (TryFullSearchRescue<Log>(b, *child, *grandchild, rules.m_bRescueWatchesOfficerByKind)) continue;
            refuted = true;
            break;
        }
        if (refuted) continue;
        if (!inCheck && accepted == 0) continue; // stalemate, or every reply refused
        const uint8_t mate = MateExit<Register, row.m_nBlock>(b, budget, rules);
        if constexpr (Log) child->LogSearchTreeResult(1);
        return mate;
    }
    if constexpr (Log) b.LogSearchTreeResult(MR_DOUBTFUL);
    return 0;
}

} // namespace ffm_node

inline void TChessboard::StoreMateInTemporaryRegister(uint16_t bound) { ffm_node::StoreNodeMate<7>(*this, bound); }
