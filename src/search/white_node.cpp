// The White-to-move node of the direct-mate search: one white move must force
// mate within the plies left. It consults the precalculated data and the
// temporary register, builds and orders its candidates, may hand the node to
// other threads, plays each candidate on the thread's position stack, asks
// the black node about it, and stores what it learnt on the way out.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "platform/ticks.h"
#include "precalc/global_register.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/defence_root.h"
#include "search/hand_over_requeue.h"
#include "search/line_repetition.h"
#include "search/node_filter.h"
#include "search/search_context.h"
#include "search/search_results.h"
#include "search/white_node_satellites.h"
#include "solver/level_spawner.h"
#include "solver/thread_scheduler.h"

using line_repetition::FindLineRepetition;
using line_repetition::IsCountedRepetitionPlies;
using line_repetition::IsIrreversible;

namespace {

constexpr uint32_t kHeuristicListHeuristics =
    SH_ZUGZWANG | SH_SEASNAKE | SH_KEYWHITEFIGURE | SH_ZUGZWANGTRIANGLES | SH_ONECOLORPLAYPOSSIBLE;
static_assert(kHeuristicListHeuristics == 0x88400018);
constexpr uint32_t kLightBatchHeuristics =
    SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;
static_assert(kLightBatchHeuristics == 0x800c4);
constexpr uint32_t kPostMoveHeuristics = 0x20808A6;

constexpr uint16_t SF_WIDE_SPLIT = 0x0020; // split and light nodes from 11 plies
constexpr uint16_t SF_SHORT_LIGHT = 0x0002; // light at 13, scheduler from 15 plies

constexpr int kMaxSchedulerRecords = 12;

// Room for every pseudo-legal white move; trimmed to the legal ones when a
// position has more than a candidate list holds.
constexpr int kGenerationRoom = 2 * kMaxMoves;
constexpr int kPieceRoom = 32;

// A stop (3) for every thread or this one.
inline bool IsStopInForce(const TChessProblem& problem, const TSearchContext& context) {
    return problem.m_nRunState.load(std::memory_order_relaxed) == RS_STOP && IsAimedAt(problem, context);
}

// A hand-over or stop aimed here: nothing may be stored, the node leaves.
inline bool IsLeaveRequested(const TChessProblem& problem, const TSearchContext& context) {
    return problem.m_nRunState.load(std::memory_order_relaxed) >= RS_HAND_OVER && IsAimedAt(problem, context);
}

inline bool IsEdgeSquare(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}

inline bool IsOfficerCode(uint8_t code) {
    const uint8_t kind = code & 0x1F;
    return (code & 0xC0) != 0 && (kind == PK_QUEEN || kind == PK_ROOK || kind == PK_BISHOP || kind == PK_KNIGHT);
}

// The promotion or officer capture within the last 13 moves of the line that
// lets packed precalculated data be read inside the deepening.
bool HasRecentPromotionOrOfficerCapture(const TChessboard& b) {
    const TChessboard* p = &b;
    for (int k = 0; k < 13 && p->m_pParent; ++k, p = p->m_pParent) {
        if (p->m_move.IsNull()) continue;
        if (p->m_move.PromotionKind() != 0) return true;
        if (IsOfficerCode(p->m_pParent->m_aSquares[p->m_move.m_nTo])) return true;
    }
    return false;
}

// Store conditions of the node: long problems, nodes with 3 or more plies,
// no stop, hand-over, pause or cancel for this thread, stores allowed, key
// eligible.
bool CanStore(const TChessboard& b) {
    const TSearchContext& c = *b.m_pContext;
    const TChessProblem& pr = *b.m_pProblem;
    if (b.m_shPliesAtRoot < 10 || b.m_shPliesLeft < 3) return false;
    // The test switch stands beside the guards: it compares searches without the register.
    if (IsLeaveRequested(pr, c) || LoadPauseRequest(c) > 1 || c.m_bNoRegisterStore) return false;
    if (IsSearchCancelled(c)) return false;
    return b.IsRegisterKeyEligible();
}

void StoreExact(TChessboard& b, uint16_t plies, bool bMate) {
    TAggregatedTemporaryChessboardRegister& reg = b.m_pProblem->m_tempRegister;
    TMoveRestrictionKeyMarker marker(b);
    if (reg.HasRoomForInsert()) reg.Insert(plies, b, bMate);
}

void StoreDoubtful(TChessboard& b) {
    TMoveRestrictionKeyMarker marker(b);
    b.m_pProblem->m_tempRegister.InsertDoubtful(b.m_shPliesLeft, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
}

// One call of the node. Lives in the caller's frame; owns nothing on the heap
// but the scheduler record, which it releases on every exit.
// NoProbe: the node without entry probes (no precalculated data, no
// register probe, no one-colour test) that reports its mating move. It has
// rules of its own where the two nodes' texts differ (the repetition's
// castling test, the sea-snake drop's pawn file).
template <int LogMoves, int Mode, bool NoProbe = false>
class TWhiteNode {
public:
    TWhiteNode(TChessboard& b, bool probeRegister)
        : m_b(b), m_c(*b.m_pContext), m_pr(*b.m_pProblem), m_p(b.m_shPliesLeft), m_bProbe(probeRegister) {}

    ~TWhiteNode() { RetireRecord(); }

    uint8_t Run();

private:
    TChessboard& m_b;
    TSearchContext& m_c;
    TChessProblem& m_pr;
    const uint16_t m_p;
    const bool m_bProbe;
    static constexpr bool m_bNoProbe = NoProbe;

    TChessMove m_aList[kMaxMoves];
    uint8_t m_nCount = 0;
    uint8_t m_nSavedCount = 0;
    uint8_t m_nDoubtful = 0;
    uint8_t m_nStopped = 0;
    bool m_bStopBumped = false;
    uint8_t m_nEntryWorkerMode = 0;
    TSharedMoveList* m_pShared = nullptr;
    uint8_t m_nFirstIndex = 0;
    // Batches: one piece at a time below 9 plies.
    bool m_bBatch = false;
    bool m_bMoreBatches = false;
    uint8_t m_nCursor = 0;
    // Node filter reports.
    uint8_t m_nFilterLevel = 0;
    uint8_t m_nRelaxation = 0;
    // Modes 1 and 2: the proof counter at entry (start value of the cost records).
    uint64_t m_nProofAtEntry = 0;
    TSchedulerRecord* m_pRecord = nullptr;

    enum : int { kGoOn = -1, kRestSearched = -2 };

    int ProbePrecalculatedData();
    int ProbeRegister();
    int SelfStopWhenRootMoveSolved();
    int BuildCandidates();
    bool NextBatch();
    void GenerateAllMoves();
    void Publish() {
        m_c.m_aMoveCountByPly[m_p] = m_nCount;
        m_c.m_apMoveListByPly[m_p] = m_aList;
    }
    int Split();
    int SplitRest(int from);
    bool MaySplit(int played) const;
    bool IsIdleSplitNode(int played) const;
    int SetUpScheduler();
    void RetireRecord();
    int SearchList();
    int PollRunState(int& i);
    int PlayCandidate(int i, TChessboard*& child);
    uint8_t SearchChild(TChessboard& child);
    int TakeChildResult(uint8_t r, const TChessMove& move, TChessboard& child);
    int RunScheduled(int& i, TChessboard& child);
    int Harvest(bool bSteppingBack, int i);
    int ScheduledMate(int slot, bool bLog);
    void CountStoppedSlot(int slot);
    uint8_t Mate(const TChessMove& move);
    // Modes 1 and 2: the proof counter's growth since entry becomes the
    // position's recorded search cost.
    void RecordCost(int32_t a, int32_t b) {
        if constexpr (Mode != 0) m_pr.RecordPositionCounterDelta(m_b, a, b, m_nProofAtEntry);
    }
    void RecordHeuristicCost() { RecordCost(int32_t(m_b.m_nSpecialHeuristics), int32_t(m_b.m_nHeuristicStateWord)); }
    int64_t& ProofSnapshot(int64_t (TChessProblem::TProofCountTables::*table)[300]) {
        // Every solve builds the tables first; a stray caller counts into a
        // scratch table rather than crash.
        thread_local TChessProblem::TProofCountTables scratch;
        TChessProblem::TProofCountTables& tables = m_pr.m_pProofCounts ? *m_pr.m_pProofCounts : scratch;
        return (tables.*table)[std::min<int>(m_p / 2, 299)];
    }
    int EndOfList(bool& bSecondPass);
    int NextIndex(int i) { return m_pShared ? int(m_pShared->TakeNextMoveIndex()) : i + 1; }
    void RaiseStopPly(uint16_t ply, int value) {
        if (m_c.m_aStopPly[ply] < value) m_c.m_aStopPly[ply] = int16_t(value);
    }
    void LogResult(TChessboard& on, uint8_t r, int32_t bit) {
        if constexpr (LogMoves != 0) {
            m_c.m_nCutOffHeuristicBit = bit;
            on.LogSearchTreeResult(r);
        }
    }
};

template <int L, int M, bool N>
uint8_t TWhiteNode<L, M, N>::Run() {
    // Entry.
    ++m_c.m_nPassNodes;
    m_nEntryWorkerMode = m_c.m_nWorkerMode;
    if constexpr (M != 0) m_nProofAtEntry = m_pr.m_nProofNodeCount.load(std::memory_order_relaxed);

    // Precalculated data.
    if (int r = m_bNoProbe ? kGoOn : ProbePrecalculatedData(); r != kGoOn) return uint8_t(r);

    // Temporary register.
    if (int r = m_bNoProbe ? kGoOn : ProbeRegister(); r != kGoOn) return uint8_t(r);

    // Node counter and the last ply.
    if constexpr (M != 0) ProofSnapshot(&TChessProblem::TProofCountTables::m_aProofCountAtEntry) = int64_t(m_pr.m_nProofNodeCount.load());
    if (m_p <= 3) {
        m_c.CountNodes(m_pr.m_nNodeCount, 1);
        if constexpr (M == 2) m_pr.m_nProofNodeCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (m_p <= 1 && m_bNoProbe) {
        if (m_p == 0 || !m_b.FindMateInOne()) return 0;
        m_c.m_zugzwangMateMove = m_c.m_foundMateMove;
        return 1;
    }
    if (m_p <= 1) return m_p == 1 && m_b.HasMateInOne() ? 1 : 0;

    const bool nearRoot = m_b.m_shPliesAtRoot - m_p <= 9;
    const bool strictEdge = m_b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && m_c.m_bStrictKingOnEdge;

    // Edge-king fallback: the node again with the black king held on the edge
    // (the probing node's names are the tightened attempt's).
    if (m_p >= 17 && nearRoot && m_b.m_nRootKind < 2 && !strictEdge && m_b.BlackKingEdgeDistance() == 0 &&
        (N ? m_b.IsEdgeKingFallbackDue() : m_b.IsTightenedAttemptPosition())) {
        uint8_t r;
        if constexpr (N)
            r = m_b.TryEdgeKingFallback<L, M>();
        else
            r = m_b.FindMateWhiteTightened<L, M>();
        if (IsMateResult(r)) return r;
    }

    // Progress point.
    if ((m_p & 15) == 9 && (m_p == 9 || m_b.m_shPliesAtRoot - m_p >= 9)) {
        if (TSearchObserverCallback observer = GetSearchObserverCallback()) observer(&m_b, nullptr);
        m_c.m_nLastProgressTick = TickCount64();
        if (int r = SelfStopWhenRootMoveSolved(); r != kGoOn) return uint8_t(r);
    }

    // One-colour play: mate with a black bishop on any square of its colour.
    const uint8_t restriction = m_b.m_nMoveRestriction & MR_MODE;
    if ((restriction == 1 || restriction == 2) && m_b.m_aPieceCounts[PC_WN] != 0 && !m_bNoProbe &&
        !m_b.AreWhiteKnightsSoleGuardsNearBlackKing() && m_b.FindMateWhiteOneColourTest<L, M>())
        return 1;

    // Candidates.
    if (int r = BuildCandidates(); r != kGoOn) return uint8_t(r);

    // 9 to 15.
    return uint8_t(SearchList());
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::ProbePrecalculatedData() {
    if (!(m_b.m_shSearchFlags & SF_PRECALCULATED_DATA) || m_pr.m_bDefenceAnalysis ||
        !m_b.IsFreeOfCastlingAndEnPassant())
        return kGoOn;
    TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &m_b);
    if (!reg) return kGoOn;
    bool consult = m_c.m_nDeepeningNesting == 0 || !reg->IsPacked() ||
                   m_b.m_shPliesAtRoot - m_c.m_shDeepeningStartPlies < 14;
    if (!consult)
        consult = m_c.m_shDeepeningExtraMoves >= 5 && Officers(m_b, 0) + Officers(m_b, 1) <= 1 &&
                  HasRecentPromotionOrOfficerCapture(m_b);
    int result = kGoOn;
    if (consult) {
        const int16_t v = reg->IsMateByIndex(&m_b);
        if (v == 0) {
            result = 0;
        } else if (v > int(m_p)) {
            const int e = m_c.m_shDeepeningExtraMoves;
            if (m_c.m_nDeepeningNesting != 0 && e != 0 && v <= int(m_p) + 2 * e) {
                m_c.m_bMateBeyondIteration = 1;
                result = 1;
            } else {
                result = 0;
            }
        } else if (v != -1) {
            result = 1;
        }
    }
    g_globalRegisterSet.ReleaseRegister(reg, false);
    return result;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::ProbeRegister() {
    const bool deepeningRange = m_c.m_nDeepeningNesting != 0 && m_c.m_shDeepeningExtraMoves != 0;
    if (!m_bProbe || m_b.m_shPliesAtRoot < 10 || (m_p < 3 && !deepeningRange)) return kGoOn;
    if (!m_b.IsRegisterKeyEligible()) return kGoOn;
    uint8_t r;
    {
        TMoveRestrictionKeyMarker marker(m_b);
        TAggregatedTemporaryChessboardRegister& reg = m_pr.m_tempRegister;
        r = deepeningRange ? reg.LookupRange(m_p, uint16_t(m_p + 2 * m_c.m_shDeepeningExtraMoves), m_b,
                                             m_b.m_nSpecialHeuristics, m_b.m_nHeuristicStateWord)
                           : reg.Lookup(m_p, m_b, m_b.m_nSpecialHeuristics, m_b.m_nHeuristicStateWord);
    }
    if (r > 127 && r != 255) return kGoOn;
    if (r == 255 && m_b.m_nRootKind >= 2) return kGoOn;
    if (m_pr.m_bDefenceAnalysis && m_c.m_nDeepeningNesting == 0) {
        // The analysis charges the answer the search it saves; unknown cost: search.
        const bool credited =
            M == 0 ? m_pr.LookupPositionCostForNodes(m_p, m_b, m_b.m_nSpecialHeuristics,
                                                     m_b.m_nHeuristicStateWord)
                   : m_pr.LookupPositionCost(m_p, m_b, m_b.m_nSpecialHeuristics,
                                             m_b.m_nHeuristicStateWord);
        if (!credited) return kGoOn;
    }
    LogResult(m_b, r == 2 ? 1 : r, r == 0 ? 0 : -1);
    if (r == 2) {
        m_c.m_bMateBeyondIteration = 1;
        return 1;
    }
    return r;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::SelfStopWhenRootMoveSolved() {
    const TSolutionSlot* slot = m_pr.m_pSolutionSlot;
    if (!slot || slot->m_nPublishedCount.load(std::memory_order_acquire) == 0) return kGoOn;
    if constexpr (N) {
        if (!IsMoveListed(*slot, m_c.m_rootMove)) return kGoOn;
    } else {
        if (!slot->Contains(m_c.m_rootMove)) return kGoOn;
    }
    while (!m_pr.RequestRunState(RS_STOP, int16_t(m_c.m_nThreadId))) {
        if (IsStopInForce(m_pr, m_c) || LoadPauseRequest(m_c) >= 2) return 0;
        std::this_thread::yield();
    }
    m_c.m_bSelfStopRequested = 1;
    return kGoOn;
}

// Every white move: the evasions under check, else each piece's moves in
// square order. More than a list holds only with absurd material; the
// illegal ones are dropped then, and a list that still overflows is cut
// (the node counts that as a restriction).
template <int L, int M, bool N>
void TWhiteNode<L, M, N>::GenerateAllMoves() {
    TChessMove all[kGenerationRoom];
    int n = 0;
    if (m_b.m_nWhiteChecker != kNoSquare) {
        n = m_b.GenerateWhiteCheckEvasions(all);
    } else {
        for (int s = 0; s < 64 && n <= kGenerationRoom - kPieceRoom; ++s)
            if (IsWhitePiece(m_b.m_aSquares[s])) n += m_b.GenerateWhitePieceMoves(uint8_t(s), all + n);
    }
    if (n > kMaxMoves) n = m_b.RemoveIllegalWhiteMoves(all, uint8_t(std::min(n, 255)));
    if (n > kMaxMoves) {
        n = kMaxMoves;
        ++m_nDoubtful;
    }
    std::memcpy(m_aList, all, sizeof(TChessMove) * size_t(n));
    m_nCount = uint8_t(n);
}

// The next batch of one piece's moves (all evasions at once under check).
template <int L, int M, bool N>
bool TWhiteNode<L, M, N>::NextBatch() {
    m_nCount = 0;
    if (!m_bMoreBatches) return false;
    const bool produced = m_b.GenerateNextWhitePieceMoves(m_aList, m_nCount, m_nCursor);
    m_bMoreBatches = produced && m_b.m_nWhiteChecker == kNoSquare;
    return m_nCount != 0;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::BuildCandidates() {
    const uint8_t workerMode = m_c.m_nWorkerMode;
    if (workerMode == 1 || workerMode == 2) {
        m_nCount = std::min<uint8_t>(m_c.m_nWorkerListCount, kMaxMoves);
        std::memcpy(m_aList, m_c.m_pWorkerList, sizeof(TChessMove) * m_nCount);
        m_c.m_nWorkerMode = 0;
        m_nSavedCount = m_nCount;
        Publish();
        return kGoOn;
    }
    if (workerMode == 3) {
        m_pShared = m_c.m_pSharedMoveList;
        m_nCount = std::min<uint8_t>(m_pShared->m_nCount, kMaxMoves);
        std::memcpy(m_aList, m_pShared->m_aMoves, sizeof(TChessMove) * m_nCount);
        m_nFirstIndex = m_pShared->TakeNextMoveIndex();
        m_c.m_nWorkerMode = 0;
        m_nSavedCount = m_nCount;
        Publish();
        return kGoOn;
    }

    bool ordinary = true;
    if (m_b.HasSpecialHeuristic(kHeuristicListHeuristics)) {
        ordinary = false;
        if (m_b.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) {
            // Only the queen's moves round the box are tried: a failure of the
            // short list is no proof that the position holds.
            m_nCount = m_b.GetZugzwangTriangleQueenMoves(m_aList, m_c.m_aZugzwangTriangleBox);
            if (m_nCount == 0)
                GenerateAllMoves();
            else
                ++m_nDoubtful;
        } else if (m_b.HasSpecialHeuristic(SH_SEASNAKE)) {
            bool drop = false;
            const TChessboard* parent = m_b.m_pParent;
            if (parent && parent->m_pParent && m_b.m_nWhiteChecker == kNoSquare) {
                const TChessMove& prev = parent->m_move;
                const uint8_t to = prev.m_nTo;
                // The node without entry probes asks the plain pawn's code
                // (0x82) for the taken pawn; the probing node asks its kind.
                const uint8_t taken = parent->m_pParent->m_aSquares[to];
                if (!prev.IsNull() && (m_bNoProbe ? taken == BP : IsBlackPawnKind(taken))) {
                    // Above the arrival square; without entry probes from the
                    // square itself, so a pawn that took back there counts.
                    bool pawnAbove = false;
                    for (int s = m_bNoProbe ? to : to + 8; s < 64; s += 8) pawnAbove |= IsBlackPawnKind(m_b.m_aSquares[s]);
                    drop = !pawnAbove && m_b.HasTrackedPawnWithFreePathNearFile(to);
                }
            }
            if (drop) {
                m_b.m_nSpecialHeuristics &= ~uint32_t(SH_SEASNAKE);
                m_b.m_nHeuristicStateWord = m_b.ComputeHeuristicStateWord();
                ordinary = true;
            } else {
                TChessboard::TCandidateResult pair{0, 0};
                m_b.GenerateHeuristicWhiteCandidates(pair, m_aList);
                if (pair.m_bMateFound) return 1;
                m_nCount = pair.m_nCount;
                if (m_p == m_b.m_shPliesAtRoot - 2 && !m_pr.m_seaSnakeMoves.empty() &&
                    !m_pr.m_seaSnakeStoredMoves.empty())
                    m_nCount = N ? m_b.PrependListedLegalMoves(m_aList, m_nCount, m_pr.m_seaSnakeStoredMoves)
                                 : m_b.MergeStoredProblemMoves(m_aList, m_nCount, m_pr.m_seaSnakeStoredMoves);
                ++m_nDoubtful;
            }
        } else if (m_b.HasSpecialHeuristic(SH_ZUGZWANG)) {
            m_nCount = m_b.ListStoredProblemMoves(m_aList);
            if (m_nCount != 0 || m_p > 13) {
                ++m_nDoubtful;
            } else {
                GenerateAllMoves();
                m_b.m_nSpecialHeuristics &= ~uint32_t(SH_ZUGZWANG);
                m_b.m_nHeuristicStateWord = m_b.ComputeHeuristicStateWord();
            }
        } else if (m_b.HasSpecialHeuristic(SH_KEYWHITEFIGURE)) {
            ++m_nDoubtful;
            if (m_p > 7 && m_b.FindKeyWhiteFigureSquare().m_nSquare < 64)
                m_nCount = N ? m_b.CollectChecksForcingReturn(m_aList) : m_b.GenerateKeyFigureCheckingMoves(m_aList);
            else
                ordinary = true;
        } else {
            if (m_b.m_nMoveRestriction & MR_MODE) ++m_nDoubtful;
            ordinary = true;
        }
    }

    if (ordinary) {
        const int wq = m_b.m_aPieceCounts[PC_WQ];
        const bool light = (m_p == 7 && wq >= 3) || (m_p >= 9 && m_p < 11) ||
                           (m_p >= 11 && m_p < 13 && !(m_b.m_shSearchFlags & SF_WIDE_SPLIT) &&
                            wq + m_b.m_aPieceCounts[PC_WR] + m_b.m_aPieceCounts[PC_BB] < 4) ||
                           ((m_b.m_shSearchFlags & SF_SHORT_LIGHT) && m_p == 13);
        bool batch = m_p < 9 && !light;
        bool score = m_b.m_nRootKind == 2 && m_p <= 15;
        if (light && m_b.HasSpecialHeuristic(kLightBatchHeuristics)) {
            const int near = KingDistance(m_b.WhiteKingSquare(), m_b.BlackKingSquare()) <= 3 ? 1 : 0;
            if (m_p < 9 || Officers(m_b, 0) + near < 4)
                batch = true;
            else
                score = true;
        }
        if (batch) {
            m_bBatch = true;
            m_bMoreBatches = true;
            m_nCursor = 0;
            NextBatch();
        } else {
            GenerateAllMoves();
            if (!m_b.HasSpecialHeuristic(SH_USEBLOCKBLACKPAWNSLEVEL)) {
                if (score) {
                    m_nCount = m_b.ScoreAndSortWhiteMoves(m_nCount, m_aList);
                } else {
                    uint8_t decided = 0;
                    m_nCount = m_b.FilterNodeMoves(m_nCount, m_aList, decided, m_nFilterLevel, light, m_nRelaxation);
                    if (decided) return 1;
                }
            }
            if (!light && m_c.m_bZugzwangTriangleFirst &&
                m_b.MatchesZugzwangTrianglePattern(m_c.m_zugzwangTrianglePattern))
                MoveZugzwangTriangleMovesFirst(m_b, m_nCount, m_aList);
        }
    }
    m_nSavedCount = m_nCount;
    Publish();
    return kGoOn;
}

template <int L, int M, bool N>
bool TWhiteNode<L, M, N>::IsIdleSplitNode(int played) const {
    if (m_p < kIdleSplitMinPlies || played / 2 > kIdleSplitMaxLevel || m_pr.m_bReachedPosition) return false;
    if (m_pr.m_nIdleSplitThreads.load(std::memory_order_relaxed) <= 0) return false;
    // A scheduler candidate's search is paused and abandoned through its own
    // context, which split workers would not see.
    if (m_c.m_shLaunchingNodePlies != 0) return false;
    // The worker ids of the level below must stay within the 16-bit ids.
    const uint64_t b = m_c.m_nThreadsAllowed;
    uint64_t reach = b;
    for (int k = 0; k < played / 2; ++k) reach *= b + 1;
    return reach <= 0x7FFF;
}

// What every split of the node's list asks, whoever lends the threads.
template <int L, int M, bool N>
bool TWhiteNode<L, M, N>::MaySplit(int played) const {
    return m_c.m_nDeepeningNesting == 0 && m_c.m_nMiniSearchNesting == 0 && played != 0 && m_nEntryWorkerMode == 0 &&
           m_nCount >= 2 && m_c.m_shMoveCap == 0xFFFF && !m_b.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) &&
           m_c.m_nFilterNesting == 0 && m_c.m_nReplyOrderingNesting == 0 && !m_pr.m_bDefenceAnalysis;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::Split() {
    const int played = m_b.m_shPliesAtRoot - m_p;
    const int levels = int(m_pr.m_nMultithreadingLevels) - (m_pr.m_bReachedPosition ? 0 : 1);
    const bool deepEnough = m_p >= 13 || (m_p >= 11 && (m_b.m_shSearchFlags & SF_WIDE_SPLIT));
    if (m_bBatch || !MaySplit(played)) return kGoOn;
    // The node without entry probes keeps a running probe or range search on this thread.
    if (m_bNoProbe && (m_c.m_shNullMoveProbePlies != -1 || m_c.m_nMiniSearchNesting != 0)) return kGoOn;
    uint32_t taken = 0;
    if (!deepEnough || played / 2 > levels) {
        // Outside the configured levels only the cores of root workers that
        // ran out of moves are used, so that the last root moves of a solve
        // do not run on one core while the others wait.
        if (!IsIdleSplitNode(played)) return kGoOn;
        const uint32_t useful = std::min<uint32_t>(m_nCount, m_c.m_nThreadsAllowed);
        taken = useful > 1 ? TakeIdleSplitThreads(m_pr, useful - 1) : 0;
        if (taken == 0) return kGoOn;
    }
    // The node's own thread only waits while the split runs: its core is the
    // one worker more. The split gives the threads back.
    const uint8_t r = FindMateMultithreadingLevel<L, M>(m_b, m_nCount, m_aList, m_bProbe || m_bNoProbe, taken);
    if (r == MR_NOT_SPLIT) return kGoOn;
    if (r == MR_STOPPED) m_c.m_aStopPly[m_p] = m_c.m_aStopPly[m_p - 1];
    return r;
}

// The moves from `from` on go to the cores that root workers left idle,
// also in the middle of the list and for each batch of a batch node (the
// configured levels split only a whole list): kGoOn when the node goes on
// itself, kRestSearched when the split refuted or counted them, else the
// node's result. A batch node generates its next batch only after the split
// of this one, so a mate still spares the rest of the generation.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::SplitRest(int from) {
    const int played = m_b.m_shPliesAtRoot - m_p;
    // A node without entry probes records its mating move itself.
    if (m_nCount - from < 2 || m_bNoProbe || !IsIdleSplitNode(played) || !MaySplit(played)) return kGoOn;
    const uint32_t useful = std::min<uint32_t>(uint32_t(m_nCount - from), m_c.m_nThreadsAllowed);
    const uint32_t taken = useful > 1 ? TakeIdleSplitThreads(m_pr, useful - 1) : 0;
    if (taken == 0) return kGoOn;
    const uint8_t r = FindMateMultithreadingLevel<L, M>(m_b, uint8_t(m_nCount - from), m_aList + from,
                                                        m_bProbe || m_bNoProbe, taken);
    if (r == MR_NOT_SPLIT) return kGoOn;
    if (IsMateResult(r)) return r;
    if (r == MR_DOUBTFUL) {
        ++m_nDoubtful;
    } else if (r == MR_STOPPED) {
        // The split left the depth it depends on one ply up, as a child does.
        if (IsStopInForce(m_pr, m_c)) {
            m_c.m_aStopPly[m_p] = int16_t(m_b.m_shPliesAtRoot);
            return MR_STOPPED;
        }
        RaiseStopPly(m_p, m_c.m_aStopPly[m_p - 1]);
        ++m_nStopped;
    }
    return kRestSearched;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::SetUpScheduler() {
    if constexpr (M != 0) return kGoOn;
    const int s = m_pr.m_nSchedulerLevelsInUse;
    if (s == 0) return kGoOn;
    if (m_p < ((m_b.m_shSearchFlags & SF_SHORT_LIGHT) ? 17 : 15)) return kGoOn;
    const int lv = m_pr.m_nMultithreadingLevels;
    const int played = m_b.m_shPliesAtRoot - m_p;
    const int upper = 2 * (lv + s) - 2;
    const bool beyond = played > upper;
    if (played <= 2 * lv - 2 || (beyond && !(m_pr.m_bCustomScheduler && m_nFilterLevel > 1))) return kGoOn;
    if (m_c.m_nDeepeningNesting != 0 || m_pr.IsSchedulerOff() || m_c.m_bSchedulerOff ||
        m_c.m_nPinningQueenSquare >= 0)
        return kGoOn;
    if (m_b.HasSpecialHeuristic(SH_SINGLEQUEENMATE) && m_b.m_nRootKind < 2 && !m_pr.m_bSafeMode) return kGoOn;

    // Wait while this thread is paused.
    for (;;) {
        const uint8_t state = m_pr.m_nRunState.load(std::memory_order_relaxed);
        const bool aimed = state >= RS_PAUSE && IsAimedAt(m_pr, m_c);
        const uint8_t pause = LoadPauseRequest(m_c);
        if (pause >= 2) return 0;
        if (aimed && state == RS_STOP && IsStopConfirmed(m_pr, m_c)) return 0;
        if (aimed && state == RS_HAND_OVER) {
            if (m_pr.m_shHandOverMoveNumber > int(m_p)) return 0;
            // This node's own move loop takes the hand-over; sleeping on it
            // here would never end, as no other thread serves it.
            break;
        }
        if (pause != 1 && !aimed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    TSchedulerRecord* parent = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_c.m_csSchedulerRecords);
        if (m_c.m_schedulerRecords.size() >= kMaxSchedulerRecords) return kGoOn;
        auto it = m_c.m_schedulerRecords.find(uint16_t(m_p - 2));
        if (it != m_c.m_schedulerRecords.end())
            parent = it->second;
        else if (played != 2 * lv)
            parent = m_c.FindSchedulerRecordAbove(m_p);
    }
    TSchedulerRecord* record = beyond && m_nFilterLevel > 1
                                   ? TSchedulerRecord::ConstructWithBound(m_b, parent, m_nFilterLevel, m_nFilterLevel)
                                   : TSchedulerRecord::Construct(m_b, parent, m_nFilterLevel);
    if (!record) {
        g_nFailedAllocationCount.fetch_add(1, std::memory_order_relaxed);
        return kGoOn;
    }
    m_pRecord = record;
    try {
        std::lock_guard<std::mutex> lock(m_c.m_csSchedulerRecords);
        m_c.m_schedulerRecords[m_p] = record;
    } catch (const std::bad_alloc&) {
        g_nFailedAllocationCount.fetch_add(1, std::memory_order_relaxed);
        RetireRecord();
    }
    return kGoOn;
}

// The record takes its map entry with it, so that no later node takes a freed
// record for its parent; it cancels and waits for its running candidates.
template <int L, int M, bool N>
void TWhiteNode<L, M, N>::RetireRecord() {
    TSchedulerRecord* record = m_pRecord;
    m_pRecord = nullptr;
    delete record;
}

// Run-state poll before a candidate: kGoOn, or the node's result. A taken
// hand-over may move the index.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::PollRunState(int& i) {
    for (;;) {
        const uint8_t state = m_pr.m_nRunState.load(std::memory_order_relaxed);
        if (state == RS_RUN || !IsAimedAt(m_pr, m_c)) return kGoOn;
        if (state >= RS_STOP) {
            m_pr.LockRunState();
            const bool stop = m_pr.m_nRunState.load() >= RS_STOP && IsAimedAt(m_pr, m_c);
            m_pr.UnlockRunState();
            if (stop) return 0;
            continue;
        }
        if (state == RS_HAND_OVER) {
            m_pr.LockRunState();
            if (m_pr.m_nRunState.load() != RS_HAND_OVER || !IsAimedAt(m_pr, m_c)) {
                m_pr.UnlockRunState();
                continue;
            }
            const int level = m_pr.m_shHandOverMoveNumber;
            if (int(m_p) < level) {
                m_pr.UnlockRunState();
                return int(m_p) == level - 1 ? 1 : 0;
            }
            const uint8_t mode = m_pr.m_nHandOverMode;
            const uint8_t resume = m_pr.m_nHandOverSelect;
            const TChessMove entered = m_pr.m_enteredMove;
            const uint8_t savedState = m_pr.m_nSavedRunState;
            const int16_t savedTarget = m_pr.m_nSavedStopTargetId;
            m_pr.UnlockRunState();
            // A split worker's indices belong to the shared list: no re-queue.
            if (!m_pShared && RequeueBeforeHandOver(m_aList, m_nCount, i, mode)) Publish();
            while (!m_pr.SetRunState(savedState, savedTarget)) {
                if (IsStopInForce(m_pr, m_c) || LoadPauseRequest(m_c) >= 2) return 0;
                std::this_thread::yield();
            }
            if (resume == 0) {
                for (int k = i; k < m_nCount; ++k) {
                    const TChessMove& m = m_aList[k];
                    if (m.m_nFrom == entered.m_nFrom && m.m_nTo == entered.m_nTo &&
                        m.PromotionKind() == entered.PromotionKind()) {
                        i = k;
                        break;
                    }
                }
            } else if (resume >= 2) {
                i = std::min(i + resume - 1, m_nCount - 1);
            }
            return kGoOn;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Makes candidate i on the stack: 1 made and to be searched, 0 skipped.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::PlayCandidate(int i, TChessboard*& pChild) {
    const TChessMove move = m_aList[i];
    // SH_DONTRECEDEBLACKKING: the white king may not walk away from the black one.
    if (m_b.HasSpecialHeuristic(SH_DONTRECEDEBLACKKING) && m_b.m_nRootKind == 1 &&
        m_b.m_aSquares[move.m_nFrom] == WK && !IsBlackPiece(m_b.m_aSquares[move.m_nTo])) {
        const uint8_t bk = m_b.BlackKingSquare();
        if (KingDistance(move.m_nTo, bk) > KingDistance(move.m_nFrom, bk)) {
            ++m_nDoubtful;
            return 0;
        }
    }
    TChessboard& child = m_c.m_aBoardStack[m_p];
    child = m_b;
    child.m_pParent = &m_b;
    TChessMove made = move;
    if (!child.MakeWhiteMove(made)) return 0;
    pChild = &child;

    // Repetition of an earlier position of the line.
    const uint16_t searchPlies = m_pr.m_shSearchPlies;
    // The node with entry probes compares both sides' castling state; the
    // one without them Black's rights alone.
    const TChessboard* earlier = FindLineRepetition<!m_bNoProbe>(child);
    bool cut = false;
    int earlierPlies = 0;
    if (earlier && IsCountedRepetitionPlies(*earlier, child, searchPlies)) {
        const int e = earlier->m_shPliesLeft;
        earlierPlies = e;
        if (m_b.m_nRootKind < 2 && !m_pr.m_bSafeMode) {
            cut = true;
        } else if (m_p > 13) {
            // Safe search: deep in the line every repetition cuts; at 15
            // plies a short one, or one whose earlier position repeats a
            // position further up in its turn.
            if (m_p > 15 || (e - child.m_shPliesLeft <= 4 && m_c.m_nDeepeningNesting == 0)) {
                cut = true;
            } else if (const TChessboard* further = FindLineRepetition<!m_bNoProbe>(*earlier)) {
                cut = IsCountedRepetitionPlies(*further, *earlier, searchPlies);
            }
        }
    }
    if constexpr (L != 0) child.LogSearchTreeMove(child.m_move, true);
    if (cut) {
        RaiseStopPly(m_p, earlierPlies);
        ++m_nStopped;
        LogResult(child, MR_STOPPED, m_c.m_nCutOffHeuristicBit);
        return 0;
    }

    // Post-move rules of the special heuristics.
    if ((child.m_nSpecialHeuristics & kPostMoveHeuristics) && m_b.m_nRootKind == 1) {
        // The node without entry probes runs the drivers' admission test.
        uint32_t rule = 0;
        if constexpr (N)
            rule = child.RefusingPostMoveRule();
        else
            child.ApplyPostMoveRules(&rule);
        if (rule != 0) {
            ++m_nDoubtful;
            LogResult(child, MR_DOUBTFUL, int32_t(rule));
            return 0;
        }
    }
    return 1;
}

template <int L, int M, bool N>
uint8_t TWhiteNode<L, M, N>::SearchChild(TChessboard& child) {
    const bool strictEdge = m_b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && m_c.m_bStrictKingOnEdge;
    if (m_p >= 17 && m_b.m_shPliesAtRoot - m_p <= 9 && m_b.m_nRootKind < 2 && !strictEdge &&
        m_b.BlackKingEdgeDistance() == 0 && child.IsHeuristicsFallbackPosition()) {
        if constexpr (M == 0) return child.FindMateBlackFallback<L, M>();
        else return child.FindMateBlackRelaxed<L, M>();
    }
    return child.FindMateBlack<L, M>();
}

// Merges a child's answer: kGoOn or the node's result.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::TakeChildResult(uint8_t r, const TChessMove& move, TChessboard& child) {
    if (IsMateResult(r)) {
        LogResult(child, MR_MATE, m_c.m_nCutOffHeuristicBit);
        return Mate(move);
    }
    if (r == 0 || r == MR_NO_VERDICT) return kGoOn;
    if (r == MR_DOUBTFUL) {
        ++m_nDoubtful;
        return kGoOn;
    }
    if (r == MR_STOPPED && IsStopInForce(m_pr, m_c)) {
        m_c.m_aStopPly[m_p] = int16_t(m_b.m_shPliesAtRoot);
        return MR_STOPPED;
    }
    RaiseStopPly(m_p, m_c.m_aStopPly[m_p - 1]);
    ++m_nStopped;
    return kGoOn;
}

template <int L, int M, bool N>
void TWhiteNode<L, M, N>::CountStoppedSlot(int slot) {
    RaiseStopPly(uint16_t(m_p - 1), m_pRecord->WaitSlotFinished(uint8_t(slot)));
    RaiseStopPly(m_p, m_c.m_aStopPly[m_p - 1]);
    ++m_nStopped;
}

// A mate by a scheduled candidate. The record goes first: the mate step may
// touch this position, which the other candidates still read.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::ScheduledMate(int slot, bool bLog) {
    const TChessMove move = m_aList[slot < m_nCount ? slot : 0];
    RetireRecord();
    if (bLog) LogResult(m_c.m_aBoardStack[m_p], MR_MATE, m_c.m_nCutOffHeuristicBit);
    return Mate(move);
}

// Waits on the running candidates in turn and merges what they answer; ends
// when the record offers none (or a mate or a stop ends the node).
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::Harvest(bool bSteppingBack, int i) {
    // After a failed launch only the first pick goes unweighed.
    const bool weighLater = i < m_nCount - 1;
    for (uint16_t pick = m_pRecord->SelectNextCandidate(weighLater && !bSteppingBack); pick != kNoSchedulerSlot;
         pick = m_pRecord->SelectNextCandidate(weighLater)) {
        const int8_t a = m_pRecord->WaitForCandidate(uint8_t(pick));
        if (LoadPauseRequest(m_c) >= 2 || IsStopConfirmed(m_pr, m_c)) return 0;
        const int noted = m_pRecord->m_nMateSlotPlusOne.load(std::memory_order_acquire);
        // A harvested 1 and a noted mate get their line; other mates go without.
        if (IsMateResult(uint8_t(a))) return ScheduledMate(pick, a == MR_MATE);
        if (noted != 0) return ScheduledMate(noted - 1, true);
        if (a < kSlotRunning)
            CountStoppedSlot(pick);
        else if (a == -1)
            ++m_nDoubtful;
    }
    return kGoOn;
}

// Hands candidate i, whose child stands in the stack, to the scheduler: kGoOn or the
// node's result.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::RunScheduled(int& i, TChessboard& child) {
    bool launched = false;
    for (int tries = 0;; ++tries) {
        const int running = m_pRecord->FindFirstRunningSlot();
        m_c.m_aMoveIndexByPly[m_p] = uint8_t(i);
        m_c.m_aSlotByPly[m_p] = uint8_t(running >= 0 ? running : i);
        if (m_pRecord->LaunchCandidate(child, uint8_t(i), m_nCount)) {
            launched = true;
            break;
        }
        if (m_pRecord->IsStopRequested()) return 0;
        if (tries == 3) break;
        m_pr.m_tempRegister.EmptySomeDataWhenRegisterFull(true);
    }
    if (!launched) {
        if (m_pRecord->m_nLiveThreads.load(std::memory_order_acquire) == 0)
            return TakeChildResult(SearchChild(child), m_aList[i], child);
        // Offer the same candidate again once a running one is harvested.
        --i;
        return Harvest(true, i);
    }
    int8_t r = m_pRecord->WaitForCandidate(uint8_t(i));
    if (i == 0 && (m_pr.IsSchedulerOff() || m_c.m_bSchedulerOff)) {
        // The scheduler is retired for this list: the first candidate is
        // waited for, the later ones are searched here (a stop aimed at this
        // thread reaches the candidate too, which then ends).
        while (r == kSlotRunning) r = m_pRecord->WaitForCandidate(0);
        if (r < kSlotRunning) {
            RaiseStopPly(uint16_t(m_p - 1), m_pRecord->WaitSlotFinished(0));
            RetireRecord();
            return TakeChildResult(MR_STOPPED, m_aList[i], child);
        }
        RetireRecord();
        return TakeChildResult(uint8_t(r), m_aList[i], child);
    }
    if (r == kSlotRunning) return Harvest(false, i);
    if (IsMateResult(uint8_t(r))) {
        RetireRecord();
        return TakeChildResult(uint8_t(r), m_aList[i], child);
    }
    if (r < kSlotRunning) {
        RaiseStopPly(uint16_t(m_p - 1), m_pRecord->WaitSlotFinished(uint8_t(i)));
        return TakeChildResult(MR_STOPPED, m_aList[i], child);
    }
    return TakeChildResult(uint8_t(r), m_aList[i], child);
}

template <int L, int M, bool N>
uint8_t TWhiteNode<L, M, N>::Mate(const TChessMove& move) {
    if constexpr (M != 0) {
        // Only the mating candidate's subtree stays counted as proof.
        const int64_t entry = ProofSnapshot(&TChessProblem::TProofCountTables::m_aProofCountAtEntry);
        const int64_t moveStart = ProofSnapshot(&TChessProblem::TProofCountTables::m_aProofCountAtMoveStart);
        const int64_t now = int64_t(m_pr.m_nProofNodeCount.load());
        m_pr.m_nProofNodeCount.exchange(uint64_t(entry + (now - moveStart)));
    }
    if (m_bNoProbe || m_b.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) m_c.m_zugzwangMateMove = move;
    const bool store = CanStore(m_b);
    const uint16_t plies =
        uint16_t(m_p + (m_c.m_bMateBeyondIteration ? 2 * m_c.m_shDeepeningExtraMoves : 0));
    const TChessMove& last = m_b.m_move;
    if (m_b.m_pParent && !last.IsNull() && last.PromotionKind() != 0) {
        if (move.m_nTo == last.m_nTo) {
            m_c.m_bMateTakesPromotedPiece = 1;
            // The same mate takes any other promoted piece as well.
            const uint8_t square = last.m_nTo;
            const uint8_t promoted = m_b.m_aSquares[square];
            uint8_t kinds[4];
            const uint8_t n = FillOtherPromotionKinds(last.PromotionKind(), kinds);
            for (uint8_t k = 0; k < n && k < 4 && store; ++k) {
                m_b.m_aSquares[square] = uint8_t(BLACK | kinds[k]);
                if (m_b.IsRegisterKeyEligible()) StoreExact(m_b, plies, true);
            }
            m_b.m_aSquares[square] = promoted;
        } else {
            m_c.m_bMateTakesPromotedPiece = 0;
        }
    }
    if (store) {
        StoreExact(m_b, plies, true);
        RecordCost(0, 0);
    }
    return MR_MATE;
}

// End of the list: kGoOn with bSecondPass for the pass without SH_DONTLETFIGUREUNBLOCK,
// else the node's result.
template <int L, int M, bool N>
int TWhiteNode<L, M, N>::EndOfList(bool& bSecondPass) {
    bSecondPass = false;
    if (IsLeaveRequested(m_pr, m_c) || LoadPauseRequest(m_c) > 1) return 0;
    const bool storeAllowed = m_nEntryWorkerMode <= 1 && CanStore(m_b);

    if (m_b.m_nRootKind < 2 && !m_pr.m_bSafeMode) {
        uint8_t result = 0;
        if (m_nStopped != 0) {
            RaiseStopPly(m_p, m_c.m_aStopPly[m_p - 1]);
            if (!m_bStopBumped) {
                ++m_nDoubtful;
                m_bStopBumped = true;
            }
            result = MR_STOPPED;
        } else if (m_nDoubtful != 0) {
            result = MR_DOUBTFUL;
        }
        if (storeAllowed) {
            if (result != 0) {
                StoreDoubtful(m_b);
                RecordHeuristicCost();
            } else {
                StoreExact(m_b, m_p, false);
                RecordCost(0, 0);
            }
        }
        if (m_nRelaxation && m_b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
            m_nRelaxation = 0;
            m_b.m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
            m_b.m_nHeuristicStateWord = m_b.ComputeHeuristicStateWord();
            bSecondPass = true;
            return kGoOn;
        }
        LogResult(m_b, result, m_c.m_nCutOffHeuristicBit);
        return result;
    }

    // Safe search: a result tainted from above is passed up.
    if (m_c.m_aStopPly[m_p] > int(m_p)) {
        RaiseStopPly(m_p, m_c.m_aStopPly[m_p - 1]);
        LogResult(m_b, MR_STOPPED, m_c.m_nCutOffHeuristicBit);
        return MR_STOPPED;
    }
    const bool active = m_b.m_nSpecialHeuristics != 0;
    if (m_nDoubtful != 0 || m_c.m_aStopPly[m_p] != 0) {
        if (storeAllowed) {
            if (active) {
                StoreDoubtful(m_b);
                RecordHeuristicCost();
            } else if (m_nDoubtful == 0) {
                StoreExact(m_b, m_p, false);
            }
        }
        LogResult(m_b, MR_DOUBTFUL, m_c.m_nCutOffHeuristicBit);
        const bool doubtful = m_nDoubtful != 0 || active || (m_b.m_nRootKind < 2 && !m_pr.m_bSafeMode);
        return doubtful ? MR_DOUBTFUL : 0;
    }
    if (storeAllowed) {
        StoreExact(m_b, m_p, false);
        RecordCost(0, 0);
    }
    LogResult(m_b, 0, 0);
    return 0;
}

template <int L, int M, bool N>
int TWhiteNode<L, M, N>::SearchList() {
    for (;;) { // passes
        if (int r = Split(); r != kGoOn) return r;
        if (!m_bBatch) {
            if (int r = SetUpScheduler(); r != kGoOn) return r;
        }
        for (;;) { // batches
            int i = m_pShared ? m_nFirstIndex : 0;
            while (i < m_nCount) {
                // A split worker's indices belong to the shared list.
                if (!m_pShared && !m_pRecord) {
                    const int r = SplitRest(i);
                    if (r == kRestSearched) break;
                    if (r != kGoOn) return r;
                }
                if constexpr (M != 0)
                    ProofSnapshot(&TChessProblem::TProofCountTables::m_aProofCountAtMoveStart) = int64_t(m_pr.m_nProofNodeCount.load());
                if (int r = PollRunState(i); r != kGoOn) return r;
                TChessboard* child = nullptr;
                if (PlayCandidate(i, child)) {
                    int r;
                    if (m_pRecord) {
                        r = RunScheduled(i, *child);
                    } else {
                        m_c.m_aMoveIndexByPly[m_p] = uint8_t(i);
                        m_c.m_aSlotByPly[m_p] = uint8_t(i);
                        r = TakeChildResult(SearchChild(*child), m_aList[i], *child);
                    }
                    if (r != kGoOn) return r;
                }
                i = NextIndex(i);
            }
            if (m_pRecord) {
                if (int r = Harvest(true, m_nCount - 1); r != kGoOn) return r;
                RetireRecord();
            }
            if (!m_bBatch || !NextBatch()) break;
            Publish();
        }
        bool secondPass = false;
        const int r = EndOfList(secondPass);
        if (!secondPass) return r;
        m_nCount = m_nSavedCount;
        Publish();
    }
}

} // namespace

template <int LogMoves, int Mode>
uint8_t TChessboard::FindMateWhite(bool probeRegister) {
    static_assert(Mode >= 0 && Mode <= 2, "modes: 0 ordinary solving, 1 and 2 the Black-defence analysis");
    TWhiteNode<LogMoves, Mode> node(*this, probeRegister);
    return node.Run();
}

template uint8_t TChessboard::FindMateWhite<0, 0>(bool);
template uint8_t TChessboard::FindMateWhite<1, 0>(bool);
template uint8_t TChessboard::FindMateWhite<0, 2>(bool);
template uint8_t TChessboard::FindMateWhite<1, 2>(bool);
// Mode 1: the same node with the callees of the Black-defence root's mode.
template uint8_t TChessboard::FindMateWhite<0, 1>(bool);
template uint8_t TChessboard::FindMateWhite<1, 1>(bool);

// The node without entry probes shares the steps of the node above but for
// the rules its class switches on NoProbe.
template <int LogMoves, int Mode>
uint8_t TChessboard::FindMateWhiteNoProbe() {
    TWhiteNode<LogMoves, Mode, true> node(*this, true);
    return node.Run();
}

template uint8_t TChessboard::FindMateWhiteNoProbe<0, 0>();
// The final searches of the pinned-rook probes of modes 1 and 2.
template uint8_t TChessboard::FindMateWhiteNoProbe<0, 1>();
template uint8_t TChessboard::FindMateWhiteNoProbe<0, 2>();
