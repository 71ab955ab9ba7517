// The FindForcedMate search node: White plays only the candidates of the
// node's kind, Black answers with all his replies, and the node proves that
// every reply is mated within the plies left. The node is a template over the
// six values of a variant (ffm_search_node_impl.h), compiled once per variant
// in the instance files; this file holds the stages every instance shares and
// the entries that reach an instance through the instance table.
#include <algorithm>
#include <chrono>
#include <thread>

#include "board/piece_counts.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/ffm_node_instances.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_search_node_impl.h"
#include "search/ffm_variant_table.h"
#include "search/hand_over_requeue.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "search/search_results.h"

std::atomic<TFFMNodeEntryHook> g_pfnFFMNodeEntryHook{nullptr};
std::atomic<TFFMWithdrawalHook> g_pfnFFMWithdrawalHook{nullptr};
std::atomic<TFFMSplitHook> g_pfnFFMSplitHook{nullptr};

bool TChessboard::IsRepeatedPosition() const {
    return line_repetition::RepeatsInSearchLine(*this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}

bool TChessboard::FindRepetitionInChain() const {
    return line_repetition::RepeatsInSearchLine<line_repetition::TCastlingByColour>(
        *this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}

template <class Castling> bool TChessboard::RepeatsEarlierPosition() const {
    return line_repetition::RepeatsInSearchLine<Castling>(*this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}
template bool TChessboard::RepeatsEarlierPosition<line_repetition::TCastlingRights>() const;
template bool TChessboard::RepeatsEarlierPosition<line_repetition::TCastlingState>() const;

bool TChessboard::IsRepetitionOfEarlierPosition() const {
    return line_repetition::RepeatsInSearchLine<line_repetition::TCastlingSinceRoot>(
        *this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}

bool TChessboard::RepeatsAncestorPosition() const {
    return line_repetition::RepeatsInSearchLine<line_repetition::TCastlingValue>(
        *this, m_pProblem ? m_pProblem->m_shSearchPlies : 0);
}

namespace ffm_node {

// White's previous move took a queen: the position before it held one on
// the arrival square (by its bishop and rook bits, which only a queen has
// both of; `blackQueenOnly` asks for the unmarked black queen's code).
bool PreviousWhiteMoveTookQueen(const TChessboard& b, bool blackQueenOnly) {
    const TChessboard* parent = b.m_pParent;
    if (!parent || !parent->m_pParent) return false;
    const uint8_t code = parent->m_pParent->m_aSquares[parent->m_move.m_nTo];
    return blackQueenOnly ? code == BQ : (code & PK_QUEEN) == PK_QUEEN;
}

// Register probe: 1 or 0 decide the node, MR_NO_VERDICT searches on. Every
// answer from 1 to 127 is a mate; the unknown answers (253, 254) search on,
// and a doubtful one (255) does too from root kind 2. The set still holds
// the forced-mate rule as the node was entered with it.
uint8_t ProbeRegister(TChessboard& b, uint8_t answer) {
    if (answer == REG_NO_MATE) return 0;
    if (answer <= 127) return 1;
    constexpr uint8_t kHeuristicMate = 253; // a mate known under the heuristic key only
    if (answer == kHeuristicMate || answer == REG_UNKNOWN) return MR_NO_VERDICT;
    if (answer == REG_DOUBTFUL && b.m_nRootKind >= 2) return MR_NO_VERDICT;
    return b.HasSpecialHeuristic(SH_FINDFORCEDMATE) ? 0 : MR_NO_VERDICT;
}

uint8_t LookUpTemporaryRegister(TChessboard& b, uint16_t plies) {
    TMoveRestrictionKeyMarker marker(b);
    return b.m_pProblem->m_tempRegister.Lookup(plies, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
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

// White's move took Black's last queen or left his officers stuck, and White
// keeps enough to mate: the reply position is searched by the white node
// without FindForcedMate, then with the king rules traded for the
// figure-keeping ones.
template <bool Log>
bool TryFullSearchRescue(const TChessboard& node, TChessboard& child, TChessboard& g, bool officerByKind) {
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
            // By code a marked black pawn (0xA2) counts as well; by kind only
            // Black's bishops, rooks, queens and knights.
            const uint8_t code = g.m_aSquares[s];
            if (officerByKind ? IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP : code >= 0x84) {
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


template bool TryFullSearchRescue<true>(const TChessboard&, TChessboard&, TChessboard&, bool);
template bool TryFullSearchRescue<false>(const TChessboard&, TChessboard&, TChessboard&, bool);

} // namespace ffm_node

void NarrowFFMQuickerMateSet(TChessboard& b, int8_t verify, bool& clearedStrict) {
    if (verify == 0) ffm_node::NarrowQuickerMateSet<0>(b, clearedStrict);
    else if (verify < 0) ffm_node::NarrowQuickerMateSet<-1>(b, clearedStrict);
    else ffm_node::NarrowQuickerMateSet<1>(b, clearedStrict);
}

TFFMQuickerMateChoice ChooseFFMQuickerMateMember(TChessboard& b, const TFFMVariant& v, const TFFMNodeRules& rules,
                                                 uint16_t moveCap, bool raised) {
    const TFFMVariantRow* row = FindFFMVariant(v);
    const bool byWhiteKing = row && row->m_nBlock == ffm_node::kBlockQueenNearWhiteKing;
    if (v.m_shBound == 32767)
        return byWhiteKing ? ffm_node::ChooseQuickerMateMember<32767, true>(b, rules, moveCap, raised)
                           : ffm_node::ChooseQuickerMateMember<32767, false>(b, rules, moveCap, raised);
    if (v.m_shBound == 11)
        return byWhiteKing ? ffm_node::ChooseQuickerMateMember<11, true>(b, rules, moveCap, raised)
                           : ffm_node::ChooseQuickerMateMember<11, false>(b, rules, moveCap, raised);
    return byWhiteKing ? ffm_node::ChooseQuickerMateMember<9, true>(b, rules, moveCap, raised)
                       : ffm_node::ChooseQuickerMateMember<9, false>(b, rules, moveCap, raised);
}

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

// The instances, indexed as the variant rows are.
#include "search/ffm_node_table.inc"

uint8_t EnterNode(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap, const TFFMNodeRules& rules) {
    const TFFMVariantRow* row = FindFFMVariant(variant);
    if (!position.m_pContext || !position.m_pProblem || !row) {
        if (const TFFMNodeEntryHook hook = g_pfnFFMNodeEntryHook.load(std::memory_order_relaxed))
            hook(position, variant, moveCap);
        return 0;
    }
    return kFFMNodeInstances[FFMVariantRowIndex(*row)](position, moveCap, rules);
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
