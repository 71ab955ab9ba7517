// The FindForcedMate root node: whether the root move stored in the search
// context forces mate under SH_FINDFORCEDMATE. One body serves every root
// variant; the kind groups differ in a few branches:
//   kind 0      checking root moves only, kind-3 re-check after a failed reply;
//   kinds 1, 2  quiet root moves too, the same re-check;
//   kinds 3-6   quiet root moves, no re-check;
//   kinds 7-9   as 3-6, and the kind-2 search after a captured black queen.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/ffm_candidates.h"
#include "search/ffm_root.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"
#include "search/search_results.h"

std::atomic<TFFMRootReplySearchHook> g_pfnFFMRootReplySearchHook{nullptr};

namespace {

constexpr uint16_t kReplyMoveCap = 0x7FFE; // what a root hands the search after a reply
constexpr uint32_t kCycleMemoEntries = 1u << 15; // short-search memo room of a thread that runs the cycle

inline bool ChecksOnly(uint8_t kind) {
    return kind == 0;
}
inline bool UsesKnightCycle(uint8_t kind) {
    return kind <= 2;
}
inline bool HasQueenCaptureFallback(uint8_t kind) {
    return kind >= 7;
}

inline int WhiteOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] +
           b.m_aPieceCounts[PC_WN];
}

inline int BlackOfficers(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] +
           b.m_aPieceCounts[PC_BN];
}

int OrderReplies(TChessboard& position, uint8_t count, TChessMove* replies, int8_t verify,
                 bool log) {
    if (verify == 1)
        return log ? SortBlackReplies<0, 1, 1>(&position, count, replies)
                   : SortBlackReplies<0, 1, 0>(&position, count, replies);
    return log ? SortBlackReplies<0, 0, 1>(&position, count, replies)
               : SortBlackReplies<0, 0, 0>(&position, count, replies);
}

inline bool FindsPlainMate(TChessboard& position, bool log) {
    return IsMateResult(log ? position.FindMateWhite<1, 0>(true)
                            : position.FindMateWhite<0, 0>(true));
}

// One call of the root. Lives in the caller's frame; allocates nothing.
class TFFMRoot {
public:
    TFFMRoot(TChessboard& root, const TFFMRootVariant& variant)
        : m_b(root), m_c(*root.m_pContext), m_pr(*root.m_pProblem), m_v(variant) {}

    uint8_t Run();

private:
    static constexpr int kGoOn = -1;

    TChessboard& m_b;
    TSearchContext& m_c;
    TChessProblem& m_pr;
    const TFFMRootVariant m_v;

    TChessMove m_aList[kMaxMoves];
    uint8_t m_nCount = 0;
    TSharedMoveList* m_pShared = nullptr;
    TChessMove m_rootMove{};
    bool m_bKnightCycle = false;
    bool m_bKind2Replies = false; // the queen-capture fallback's reply search
    TChessboard* m_pCandidate = nullptr; // the position after the root move

    bool m_bMembershipOnly = false; // the list holds the stored move alone, if listed
    bool m_bListEmpty = false;
    bool QueenCaptureFallback();
    void BuildOwnList();
    void BuildFullList();
    // Kinds 0 to 2 hand the knight-cycle flag to their lists.
    uint8_t KnightCycleFlag() const {
        return UsesKnightCycle(m_v.m_nKind) && m_bKnightCycle ? 1 : 0;
    }
    int WaitBeforeRootMove(int& i);
    int TakeHandOver(int& i);
    bool PlayRootMove();
    bool FallbackFullSearch(const TChessboard& candidate, TChessboard& reply);
    uint8_t Verdict();
    // The log shows mates on the position after the root move and every
    // other end of the list as doubtful on the root.
    uint8_t NoMate() {
        if (m_v.m_bLogMoves) m_b.LogSearchTreeResult(MR_DOUBTFUL);
        return MR_NO_MATE;
    }
    uint8_t Mate() {
        const uint8_t result = Verdict();
        if (m_v.m_bLogMoves && m_pCandidate) m_pCandidate->LogSearchTreeResult(MR_MATE);
        return result;
    }
    bool Logs() const { return m_v.m_bLogMoves != 0 && !m_bKind2Replies; }
};

uint8_t TFFMRoot::Run() {
    // Entry 1: the worker mode is this node's alone.
    const uint8_t mode = m_c.m_nWorkerMode;
    m_c.m_nWorkerMode = 0;

    // A mate of the queen-capture fallback leaves no trace: no line, no store.
    if (HasQueenCaptureFallback(m_v.m_nKind) && QueenCaptureFallback()) return MR_MATE;

    // Entry 2 and 3.
    m_rootMove = m_c.m_rootMove;
    m_bKnightCycle = UsesKnightCycle(m_v.m_nKind) && m_b.IsKnightCheckCycleRepetition(8);

    // Entry 4: the candidates, always a private copy.
    int i = 0;
    if (mode == 1 || mode == 2) {
        m_nCount = std::min<uint8_t>(m_c.m_nWorkerMoveCount, kMaxMoves);
        if (m_nCount && m_c.m_pWorkerMoves)
            std::memcpy(m_aList, m_c.m_pWorkerMoves, sizeof(TChessMove) * m_nCount);
        else
            m_nCount = 0;
    } else if (mode >= 3 && m_c.m_pSharedMoveList) {
        m_pShared = m_c.m_pSharedMoveList;
        {
            std::lock_guard<std::mutex> hold(m_pShared->m_mutex);
            m_nCount = std::min<uint8_t>(m_pShared->m_nCount, kMaxMoves);
            std::memcpy(m_aList, m_pShared->m_aMoves, sizeof(TChessMove) * m_nCount);
        }
        i = m_pShared->TakeNextMoveIndex();
    } else {
        // Mode 0, and a shared mode without its list (there is nothing to
        // copy from): the root's own list.
        BuildOwnList();
        // An empty list is doubtful, decided by SH_FINDFORCEDMATE.
        if (m_bListEmpty) m_c.m_nCutOffHeuristicBit = int32_t(SH_FINDFORCEDMATE);
    }
    if (i >= m_nCount) return NoMate();

    // The candidate loop: only the stored root move is played.
    for (;;) {
        if (IsSameMove(m_aList[i], m_rootMove)) {
            // A request that ends the root writes no line.
            const int r = WaitBeforeRootMove(i);
            if (r != kGoOn) return uint8_t(r);
            if (PlayRootMove()) return Mate();
        }
        i = m_pShared ? int(m_pShared->TakeNextMoveIndex()) : i + 1;
        if (i >= m_nCount) return NoMate();
    }
}

void TFFMRoot::BuildOwnList() {
    // Only the stored move is played: its membership, without the rest of the
    // list, is enough until a hand-over needs the list itself.
    const int8_t probe = m_b.ProbeFFMRootCandidates(m_v.m_nKind, m_v.m_nVerify == 1, m_rootMove,
                                                    KnightCycleFlag());
    if (probe == -2) {
        BuildFullList();
        return;
    }
    m_bMembershipOnly = true;
    m_bListEmpty = probe == -1;
    m_nCount = probe == 1 ? 1 : 0;
    if (probe == 1) m_aList[0] = m_rootMove;
}

void TFFMRoot::BuildFullList() {
    m_bMembershipOnly = false;
    m_nCount = m_b.GenerateFFMRootCandidates(m_v.m_nKind, m_v.m_nVerify == 1, m_aList, m_rootMove,
                                             KnightCycleFlag());
    m_bListEmpty = m_nCount == 0;
}

// Kinds 7 to 9: after White's last move took a black queen (not one promoted
// from a pawn since the start), the stricter kind-2 search on the root itself.
bool TFFMRoot::QueenCaptureFallback() {
    const TChessboard* parent = m_b.m_pParent;
    if (!parent || !parent->m_pParent) return false;
    const TChessboard* grand = parent->m_pParent;
    const uint8_t square = parent->m_move.m_nTo;
    if (square >= 64 || grand->m_aSquares[square] != BQ) return false;
    if (m_b.m_shPliesAtRoot - m_b.m_shPliesLeft > 2 &&
        grand->HasPieceMovedAsBlackPawnSinceRoot(square))
        return false;
    if (!m_c.m_bHeuristicFallback) return false;
    // The kind-2 search below the stored root move, as the relative hands each
    // reply position on: run on the root itself it would prove whichever root
    // move mates, and the short searches and the register probe at its own
    // node answer for the position, not for the move.
    m_rootMove = m_c.m_rootMove;
    // The kind-2 search's own knight-cycle flag, read on the root position:
    // it sends a reply that search does not mate to its kind-3 re-check.
    m_bKnightCycle = m_b.IsKnightCheckCycleRepetition(8);
    m_bKind2Replies = true;
    const bool mate = PlayRootMove();
    m_bKind2Replies = false;
    return mate;
}

// Run control before the stored root move: kGoOn to play it (the index may
// have moved one place down), or the root's result.
int TFFMRoot::WaitBeforeRootMove(int& i) {
    for (;;) {
        const uint8_t state = m_pr.m_nRunState.load(std::memory_order_relaxed);
        const bool aimed = IsAimedAt(m_pr, m_c);
        const uint8_t pause = LoadPauseRequest(m_c);
        if (!(state != RS_RUN && aimed) && pause == 0) return kGoOn;
        if (state >= RS_STOP && IsStopConfirmed(m_pr, m_c)) return MR_NO_MATE;
        if (pause >= 2) return MR_NO_MATE;
        if (state == RS_HAND_OVER) {
            m_pr.LockRunState();
            const bool taken = m_pr.m_nRunState.load() == RS_HAND_OVER && IsAimedAt(m_pr, m_c);
            m_pr.UnlockRunState();
            if (taken) return TakeHandOver(i);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TFFMRoot::TakeHandOver(int& i) {
    m_pr.LockRunState();
    const uint16_t bound = m_pr.m_shHandOverPliesBound;
    const uint8_t requeue = m_pr.m_nHandOverRequeueMode;
    const uint8_t resumeState = m_pr.m_nSavedRunState;
    const int16_t resumeTarget = m_pr.m_nSavedStopTargetId;
    m_pr.UnlockRunState();

    const uint16_t plies = m_b.m_shPliesLeft;
    // Meant for a node above: its caller counts the move leading here as
    // answered when that node is the root's parent.
    if (plies < bound) return plies + 1 == bound ? MR_MATE : MR_NO_MATE;

    // The re-queue and the per-ply tables need the whole list.
    if (m_bMembershipOnly) {
        BuildFullList();
        i = 0;
        while (i < m_nCount && !IsSameMove(m_aList[i], m_rootMove)) ++i;
        if (i >= m_nCount) return MR_NO_MATE; // cannot happen: the probe found it
    }
    if (RequeueBeforeHandOver(m_aList, m_nCount, i, requeue)) {
        m_c.m_aPlyMoveCount[plies] = m_nCount;
        m_c.m_aPlyMoveList[plies] = m_aList;
    }
    // SetRunState refuses only while the problem is stopped.
    while (!m_pr.SetRunState(resumeState, resumeTarget)) {
        if (IsStopConfirmed(m_pr, m_c) || LoadPauseRequest(m_c) >= 2) return MR_NO_MATE;
        std::this_thread::yield();
    }
    return kGoOn;
}

// Plays the stored root move and judges it: true for the mate verdict, false
// when the move is passed over.
bool TFFMRoot::PlayRootMove() {
    const uint8_t kind = m_v.m_nKind;
    const bool log = Logs();

    TChessboard& candidate = m_c.m_aBoardStack[m_b.m_shPliesLeft];
    m_pCandidate = &candidate;
    candidate = m_b;
    candidate.m_pParent = &m_b;
    TChessMove move = m_rootMove;
    if (!candidate.MakeWhiteMove(move)) return false;
    const bool inCheck = candidate.m_nBlackChecker != kNoSquare;
    // Kind 0 passes over a quiet move before its line is written.
    if (ChecksOnly(kind) && !inCheck) return false;
    if (log) candidate.LogSearchTreeMove(move, true);
    if (candidate.IsRepetition()) return false;
    if (inCheck && !candidate.CanBlackEscapeCheck()) return true;

    TChessMove replies[fixed_depth_mates::kListSize];
    int n = fixed_depth_mates::GenerateBlackReplies(candidate, replies);
    if (n > kMaxMoves) n = kMaxMoves; // the ordering and the per-ply tables hold one list
    if (n > 1 && m_b.m_shPliesLeft >= 4) {
        n = OrderReplies(candidate, uint8_t(n), replies, m_v.m_nVerify, log);
        if (n < 0) return false;
    }
    const uint16_t cp = candidate.m_shPliesLeft;
    m_c.m_aPlyMoveCount[cp] = uint8_t(n);
    m_c.m_aPlyMoveList[cp] = replies;

    TFFMVariant search = FFMRootReplySearchVariant(m_v);
    TFFMVariant recheck = FFMRootRecheckVariant(m_v);
    bool knightCycleRecheck = UsesKnightCycle(kind) && m_bKnightCycle;
    if (m_bKind2Replies) {
        const TFFMVariant relative = FFMRootRelativeVariant(m_v);
        search = relative;
        search.m_shBound = int16_t(-search.m_shBound);
        const TFFMVariantRow* row = FindFFMVariant(relative);
        knightCycleRecheck = m_bKnightCycle && row && row->m_nPartner >= 0;
        if (knightCycleRecheck) recheck = FFMVariantRows()[std::size_t(row->m_nPartner)].m_variant;
    }
    int played = 0;
    for (int j = 0; j < n; ++j) {
        TChessboard& reply = m_c.m_aBoardStack[cp];
        reply = candidate;
        reply.m_pParent = &candidate;
        TChessMove answer = replies[j];
        const uint8_t made = reply.MakeBlackMove(answer, false);
        if (made == 0) continue;
        if (made != 1) return false; // the reply refutes the root move at once
        ++played;
        m_c.m_aPlyMoveIndexCopy[cp] = m_c.m_aPlyMoveIndex[cp] = uint8_t(j);
        if (log) reply.LogSearchTreeMove(answer, true);
        if (reply.IsRepetition()) return false;

        const TFFMRootReplySearchHook hook = g_pfnFFMRootReplySearchHook.load(std::memory_order_relaxed);
        uint8_t r = hook ? hook(reply) : FindMateFFM(reply, search, kReplyMoveCap);
        if (r == 0 && knightCycleRecheck) {
            const uint8_t savedKind = m_c.m_nFFMKind;
            m_c.m_nFFMKind = 3;
            reply.m_nHeuristicStateWord = reply.ComputeHeuristicStateWord();
            r = FindMateFFM(reply, recheck, kReplyMoveCap);
            m_c.m_nFFMKind = savedKind;
        }
        WithdrawUntakenHandOver(m_b);
        if (r != 0) continue;
        // A reply the full search proves mated leaves the later replies to
        // be searched: leaving here would claim a mate they may refute.
        if (!FallbackFullSearch(candidate, reply)) return false;
    }
    // A quiet root move after which Black cannot move is a stalemate.
    return ChecksOnly(kind) || inCheck || played != 0;
}

// The plain search on a reply that the FindForcedMate search could not prove,
// when Black has lost its defenders and White keeps enough to mate.
bool TFFMRoot::FallbackFullSearch(const TChessboard& candidate, TChessboard& reply) {
    if (reply.m_shPliesLeft <= 1) return false;
    const bool tookLastQueen =
        m_b.m_aSquares[m_rootMove.m_nTo] == BQ && candidate.m_aPieceCounts[PC_BQ] == 0;
    if (!tookLastQueen &&
        !const_cast<TChessboard&>(candidate).AreBlackOfficersBlockedAfterCapture())
        return false;
    if (reply.m_aPieceCounts[PC_WQ] + reply.m_aPieceCounts[PC_WR] == 0) return false;
    const int kingsClose =
        KingDistance(reply.WhiteKingSquare(), reply.BlackKingSquare()) <= 3 ? 1 : 0;
    if (WhiteOfficers(reply) + kingsClose < 3) return false;
    const int blackOfficers = BlackOfficers(reply);
    if (!(blackOfficers == 0 || (blackOfficers == 1 && !reply.CanAnyBlackOfficerMove())))
        return false;

    const bool log = Logs();
    reply.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_FINDFORCEDMATE);
    if (reply.m_aPieceCounts[PC_WQ] + reply.m_aPieceCounts[PC_WR] > 1 && m_b.m_shPliesLeft > 13)
        reply.m_nSpecialHeuristics |= SH_SKIPWORSTWHITEMOVES;
    reply.m_nHeuristicStateWord = reply.ComputeHeuristicStateWord();
    if (FindsPlainMate(reply, log)) return true;

    constexpr uint32_t kKingRules =
        SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    if (!(reply.m_nSpecialHeuristics & kKingRules)) return false;
    reply.m_nSpecialHeuristics &= ~TSpecialHeuristics(kKingRules);
    reply.m_nSpecialHeuristics |= SH_SAVEQUEEN_ROOK | SH_DONTLETPROMOTEDFIGUREMOVE;
    uint8_t watched = kNoSquare;
    if (BlackOfficers(reply) > 0) {
        for (uint8_t s = 0; s < 64; ++s)
            if (reply.m_aSquares[s] >= 0x84) {
                watched = reply.AddWatchedFigure(s);
                break;
            }
    }
    reply.m_nHeuristicStateWord = reply.ComputeHeuristicStateWord();
    const bool mated = FindsPlainMate(reply, log);
    if (watched != kNoSquare) reply.RemoveWatchedFigure(watched, nullptr);
    return mated;
}

// The mate verdict: 1, the proved root stored where it may be.
uint8_t TFFMRoot::Verdict() {
    m_b.StoreProvedRootPosition();
    return MR_MATE;
}

} // namespace

// The root's name for the search line's rule.
bool TChessboard::IsRepetition() const { return IsRepeatedPosition(); }

void TChessboard::StoreProvedRootPosition() {
    const TSearchContext& c = *m_pContext;
    TChessProblem& pr = *m_pProblem;
    const uint16_t plies =
        uint16_t(m_shPliesLeft + (c.m_bQuickerMateAllowanceUsed ? 2 * c.m_shQuickerMateAllowance : 0));
    if (m_shPliesAtRoot <= 9 || m_shPliesLeft < 3) return;
    if (pr.m_nRunState.load(std::memory_order_relaxed) >= RS_HAND_OVER &&
        IsAimedAt(pr.m_nStopTargetId.load(std::memory_order_relaxed), c))
        return;
    if (LoadPauseRequest(c) > 1 || IsSearchCancelled(c)) return;
    if (!line_repetition::AreRightsImpliedBySquares(*this)) return;
    TAggregatedTemporaryChessboardRegister& reg = pr.m_tempRegister;
    TMoveRestrictionKeyMarker marker(*this);
    if (reg.HasRoomForInsert()) reg.Insert(plies, *this, true);
}

uint8_t FindMateFFMRoot(TChessboard& position, const TFFMRootVariant& variant) {
    if (!IsFFMRootVariant(variant) || !position.m_pContext || !position.m_pProblem)
        return MR_NO_MATE;
    // The next pass of the kind cycle asks most of this pass's short
    // questions again: room for a pass's worth of answers.
    mini_search_memo::Reserve(*position.m_pContext, kCycleMemoEntries);
    TFFMRoot root(position, variant);
    return root.Run();
}
