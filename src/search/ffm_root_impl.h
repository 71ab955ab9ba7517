// The FindForcedMate root node as a template over the four values of a root
// variant: whether the root move stored in the search context forces mate
// under SH_FINDFORCEDMATE. Only the root instance files include this header;
// the search instances it calls are direct calls.
// The kind groups differ in a few branches:
//   kind 0      checking root moves only, kind-3 re-check after a failed reply;
//   kinds 1, 2  quiet root moves too, the same re-check;
//   kinds 3-6   quiet root moves, no re-check;
//   kinds 7-9   as 3-6, and the kind-2 search after a captured black queen.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/ffm_candidates.h"
#include "search/ffm_root.h"
#include "search/ffm_root_instances.h"
#include "search/ffm_search_node_impl.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace ffm_node {

constexpr uint16_t kReplyMoveCap = 0x7FFE; // what a root hands the search after a reply

constexpr int RootRowOf(const TFFMRootVariant& v) {
    for (std::size_t i = 0; i < std::size(kFFMRootRows); ++i)
        if (kFFMRootRows[i].m_variant == v) return int(i);
    return -1;
}

constexpr TFFMVariant PositiveBound(TFFMVariant v) {
    v.m_shBound = int16_t(v.m_shBound < 0 ? -v.m_shBound : v.m_shBound);
    return v;
}

// The search instance of a row; a row the table lacks answers no mate, as a
// call with the values of no variant does.
template <int Row> uint8_t SearchRowOrNone(TChessboard& position, uint16_t moveCap) {
    if constexpr (Row >= 0) {
        return SearchRow<Row>(position, moveCap, kFFMTemplateRules);
    } else {
        if (const TFFMNodeEntryHook hook = g_pfnFFMNodeEntryHook.load(std::memory_order_relaxed))
            hook(position, TFFMVariant{10, 1, 0, 1, 0, 9}, moveCap);
        return 0;
    }
}

constexpr bool ChecksOnly(uint8_t kind) {
    return kind == 0;
}
constexpr bool UsesKnightCycle(uint8_t kind) {
    return kind <= 2;
}
constexpr bool HasQueenCaptureFallback(uint8_t kind) {
    return kind >= 7;
}

template <int8_t Verify> int OrderReplies(TChessboard& position, uint8_t count, TChessMove* replies, bool log) {
    constexpr int kFull = Verify == 1 ? 1 : 0;
    return log ? SortBlackReplies<0, kFull, 1>(&position, count, replies)
               : SortBlackReplies<0, kFull, 0>(&position, count, replies);
}

inline bool FindsPlainMate(TChessboard& position, bool log) {
    return IsMateResult(log ? position.FindMateWhite<1, 0>(true)
                            : position.FindMateWhite<0, 0>(true));
}

// One call of the root. Lives in the caller's frame; allocates nothing.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate> class TFFMRoot {
public:
    explicit TFFMRoot(TChessboard& root) : m_b(root), m_c(*root.m_pContext), m_pr(*root.m_pProblem) {}

    uint8_t Run();

private:
    static constexpr int kGoOn = -1;

    TChessboard& m_b;
    TSearchContext& m_c;
    TChessProblem& m_pr;
    static constexpr TFFMRootVariant kVariant{Kind, Verify, uint8_t(Log), uint8_t(QuickerMate)};
    static constexpr int kRootRow = RootRowOf(kVariant);
    static_assert(kRootRow >= 0, "an instance of no root row");
    static constexpr TFFMRootRow kRow = kFFMRootRows[kRootRow];
    // The kind-2 relative of kinds 7 to 9 and the variant it hands each reply
    // position on: the same values with the bound made positive.
    static constexpr int kRelative = kRow.m_nRelative;
    static constexpr int kRelativeDeeper =
        kRelative < 0 ? -1 : RowOf(PositiveBound(kFFMVariantRows[kRelative].m_variant));
    static constexpr int kRelativePartner = kRelative < 0 ? -1 : kFFMVariantRows[kRelative].m_nPartner;

    // The search after a reply and its kind-3 re-check, as the root row (or
    // for the queen-capture fallback its relative) names them.
    uint8_t Search(TChessboard& reply) {
        if (m_bKind2Replies) return SearchRowOrNone<kRelativeDeeper>(reply, kReplyMoveCap);
        return SearchRowOrNone<kRow.m_nSearch>(reply, kReplyMoveCap);
    }
    uint8_t Recheck(TChessboard& reply) {
        if (m_bKind2Replies) return SearchRowOrNone<kRelativePartner>(reply, kReplyMoveCap);
        return SearchRowOrNone<kRow.m_nPartner>(reply, kReplyMoveCap);
    }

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
        return UsesKnightCycle(Kind) && m_bKnightCycle ? 1 : 0;
    }
    int WaitBeforeRootMove(int& i);
    int TakeHandOver(int& i);
    bool PlayRootMove(const TChessMove& entry);
    bool FallbackFullSearch(const TChessboard& candidate, TChessboard& reply);
    uint8_t Verdict();
    // The log shows mates on the position after the root move and every
    // other end of the list as doubtful on the root.
    uint8_t NoMate() {
        if constexpr (Log) m_b.LogSearchTreeResult(MR_DOUBTFUL);
        return MR_NO_MATE;
    }
    uint8_t Mate() {
        const uint8_t result = Verdict();
        if (Log && m_pCandidate) m_pCandidate->LogSearchTreeResult(MR_MATE);
        return result;
    }
    bool Logs() const { return Log && !m_bKind2Replies; }
};

template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
uint8_t TFFMRoot<Kind, Verify, Log, QuickerMate>::Run() {
    // Entry 1: the worker mode is this node's alone.
    const uint8_t mode = m_c.m_nWorkerMode;
    m_c.m_nWorkerMode = 0;

    // A mate of the queen-capture fallback leaves no trace: no line, no store.
    if constexpr (HasQueenCaptureFallback(Kind)) {
        if (QueenCaptureFallback()) return MR_MATE;
    }

    // Entry 2 and 3.
    m_rootMove = m_c.m_rootMove;
    if constexpr (UsesKnightCycle(Kind)) m_bKnightCycle = m_b.IsKnightCheckCycleRepetition(8);

    // Entry 4: the candidates, always a private copy.
    int i = 0;
    if (mode == 1 || mode == 2) {
        m_nCount = std::min<uint8_t>(m_c.m_nWorkerListCount, kMaxMoves);
        // A worker handed a count without a list searches nothing rather
        // than copying from a null pointer.
        if (m_nCount && m_c.m_pWorkerList)
            std::memcpy(m_aList, m_c.m_pWorkerList, sizeof(TChessMove) * m_nCount);
        else
            m_nCount = 0;
    } else if (mode >= 3 && m_c.m_pSharedMoveList) {
        m_pShared = m_c.m_pSharedMoveList;
        {
            // The spawner may still be writing the shared list: copied
            // under its lock (a data race otherwise).
            std::lock_guard<std::mutex> hold(m_pShared->m_mutex);
            m_nCount = std::min<uint8_t>(m_pShared->m_nCount, kMaxMoves);
            std::memcpy(m_aList, m_pShared->m_aMoves, sizeof(TChessMove) * m_nCount);
        }
        i = m_pShared->TakeNextMoveIndex();
    } else {
        // Mode 0, and a shared mode without its list (there is nothing to
        // copy from): the root's own list.
        BuildOwnList();
        // An empty list is doubtful, decided by SH_FINDFORCEDMATE; the log
        // roots record the deciding bit.
        if constexpr (Log)
            if (m_bListEmpty) m_c.m_nCutOffHeuristicBit = int32_t(SH_FINDFORCEDMATE);
    }
    if (i >= m_nCount) return NoMate();

    // The candidate loop: only the stored root move is played.
    for (;;) {
        if (IsSameMove(m_aList[i], m_rootMove)) {
            // A request that ends the root writes no line.
            const int r = WaitBeforeRootMove(i);
            if (r != kGoOn) return uint8_t(r);
            if (PlayRootMove(m_aList[i])) return Mate();
        }
        i = m_pShared ? int(m_pShared->TakeNextMoveIndex()) : i + 1;
        if (i >= m_nCount) return NoMate();
    }
}

template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
void TFFMRoot<Kind, Verify, Log, QuickerMate>::BuildOwnList() {
    // Only the stored move is played: its membership, without the rest of the
    // list, is enough until a hand-over needs the list itself.
    TChessMove entry = m_rootMove;
    const int8_t probe = m_b.ProbeFFMRootCandidates(Kind, Verify == 1, m_rootMove,
                                                    KnightCycleFlag(), &entry);
    if (probe == -2) {
        BuildFullList();
        return;
    }
    m_bMembershipOnly = true;
    m_bListEmpty = probe == -1;
    m_nCount = probe == 1 ? 1 : 0;
    // The list's own entry: a generated move carries no root-filter mark
    // even when the stored root move does.
    if (probe == 1) m_aList[0] = entry;
}

template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
void TFFMRoot<Kind, Verify, Log, QuickerMate>::BuildFullList() {
    m_bMembershipOnly = false;
    m_nCount = m_b.GenerateFFMRootCandidates(Kind, Verify == 1, m_aList, m_rootMove,
                                             KnightCycleFlag());
    m_bListEmpty = m_nCount == 0;
}

// Kinds 7 to 9: after White's last move took a black queen (not one promoted
// from a pawn since the start), the stricter kind-2 search on the root itself.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
bool TFFMRoot<Kind, Verify, Log, QuickerMate>::QueenCaptureFallback() {
    const TChessboard* parent = m_b.m_pParent;
    if (!parent || !parent->m_pParent) return false;
    const TChessboard* grand = parent->m_pParent;
    const uint8_t square = parent->m_move.m_nTo;
    if (square >= 64 || grand->m_aSquares[square] != BQ) return false;
    if (m_b.m_shPliesAtRoot - m_b.m_shPliesLeft > 2 &&
        grand->HasPieceMovedAsBlackPawnSinceRoot(square))
        return false;
    if (!m_c.m_bHeuristicsFallback) return false;
    // The kind-2 search below the stored root move, as the relative hands each
    // reply position on: run on the root itself it would prove whichever root
    // move mates, and the short searches and the register probe at its own
    // node answer for the position, not for the move.
    m_rootMove = m_c.m_rootMove;
    // The kind-2 search's own knight-cycle flag, read on the root position:
    // it sends a reply that search does not mate to its kind-3 re-check.
    m_bKnightCycle = m_b.IsKnightCheckCycleRepetition(8);
    m_bKind2Replies = true;
    const bool mate = PlayRootMove(m_rootMove);
    m_bKind2Replies = false;
    return mate;
}

// Run control before the stored root move: kGoOn to play it (the index may
// have moved one place down), or the root's result.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
int TFFMRoot<Kind, Verify, Log, QuickerMate>::WaitBeforeRootMove(int& i) {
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

template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
int TFFMRoot<Kind, Verify, Log, QuickerMate>::TakeHandOver(int& i) {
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
        m_c.m_aMoveCountByPly[plies] = m_nCount;
        m_c.m_apMoveListByPly[plies] = m_aList;
    }
    // SetRunState refuses only while the problem is stopped.
    while (!m_pr.SetRunState(resumeState, resumeTarget)) {
        if (IsStopConfirmed(m_pr, m_c) || LoadPauseRequest(m_c) >= 2) return MR_NO_MATE;
        std::this_thread::yield();
    }
    return kGoOn;
}

// Plays the list's entry of the root move and judges it: true for the mate
// verdict, false when the move is passed over. The entry, not the stored
// copy, is made: its root-filter mark decides whether the position after it
// stays marked.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
bool TFFMRoot<Kind, Verify, Log, QuickerMate>::PlayRootMove(const TChessMove& entry) {
    const bool log = Logs();

    TChessboard& candidate = m_c.m_aBoardStack[m_b.m_shPliesLeft];
    m_pCandidate = &candidate;
    candidate = m_b;
    candidate.m_pParent = &m_b;
    TChessMove move = entry;
    if (!candidate.MakeWhiteMove(move)) return false;
    const bool inCheck = candidate.m_nBlackChecker != kNoSquare;
    // Kind 0 passes over a quiet move before its line is written.
    if (ChecksOnly(Kind) && !inCheck) return false;
    if (log) candidate.LogSearchTreeMove(move, true);
    if (candidate.IsRepetition()) return false;
    if (inCheck && !candidate.CanBlackEscapeCheck()) return true;

    TChessMove replies[fixed_depth_mates::kListSize];
    int n = fixed_depth_mates::GenerateBlackReplies(candidate, replies);
    if (n > kMaxMoves) n = kMaxMoves; // the ordering and the per-ply tables hold one list
    if (n > 1 && m_b.m_shPliesLeft >= 4) {
        n = OrderReplies<Verify>(candidate, uint8_t(n), replies, log);
        if (n < 0) return false;
    }
    const uint16_t cp = candidate.m_shPliesLeft;
    m_c.m_aMoveCountByPly[cp] = uint8_t(n);
    m_c.m_apMoveListByPly[cp] = replies;

    const bool knightCycleRecheck = m_bKind2Replies ? m_bKnightCycle && kRelativePartner >= 0
                                                    : UsesKnightCycle(Kind) && m_bKnightCycle;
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
        m_c.m_aSlotByPly[cp] = m_c.m_aMoveIndexByPly[cp] = uint8_t(j);
        if (log) reply.LogSearchTreeMove(answer, true);
        if (reply.IsRepetition()) return false;

        const TFFMRootReplySearchHook hook = g_pfnFFMRootReplySearchHook.load(std::memory_order_relaxed);
        uint8_t r = hook ? hook(reply) : Search(reply);
        if (r == 0 && knightCycleRecheck) {
            const uint8_t savedKind = m_c.m_nFFMKind;
            m_c.m_nFFMKind = 3;
            reply.m_nHeuristicStateWord = reply.ComputeHeuristicStateWord();
            r = Recheck(reply);
            m_c.m_nFFMKind = savedKind;
        }
        WithdrawUntakenHandOver(m_b);
        if (r != 0) continue;
        // A reply the full search proves mated leaves the later replies to
        // be searched: leaving here would claim a mate they may refute.
        if (!FallbackFullSearch(candidate, reply)) return false;
    }
    // A quiet root move after which Black cannot move is a stalemate.
    return ChecksOnly(Kind) || inCheck || played != 0;
}

// The plain search on a reply that the FindForcedMate search could not prove,
// when Black has lost its defenders and White keeps enough to mate.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
bool TFFMRoot<Kind, Verify, Log, QuickerMate>::FallbackFullSearch(const TChessboard& candidate, TChessboard& reply) {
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
            if (reply.m_aSquares[s] >= 0x84) { // exact code: a marked pawn (0xA2) counts too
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
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate>
uint8_t TFFMRoot<Kind, Verify, Log, QuickerMate>::Verdict() {
    m_b.StoreProvedRootPosition();
    return MR_MATE;
}


// One call of the root instance.
template <uint8_t Kind, int8_t Verify, bool Log, bool QuickerMate> uint8_t FindMateFFMRoot(TChessboard& position) {
    TFFMRoot<Kind, Verify, Log, QuickerMate> root(position);
    return root.Run();
}

} // namespace ffm_node
