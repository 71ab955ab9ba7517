// The full ordering of Black's replies: every reply is made on the next stack
// slot, tested (refutation at once, repetition, unanswerable check, register
// verdict, cut-off test), scored and sorted, so that the replies most likely
// to refute White's last move are searched first.
#include <cstring>

#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/reply_ordering_common.h"
#include "search/reply_scoring.h"
#include "search/reply_services.h"
#include "search/black_node_helpers.h"
#include "search/reply_tests.h"
#include "search/search_context.h"

namespace {

using reply_scoring::TNodeFacts;

constexpr int16_t kNoHorizon = 599;

// The nesting counter of the thread's context, decremented on every return.
class TNestingScope {
public:
    explicit TNestingScope(TChessboard* node) : m_pContext(node->m_pContext) {
        if (!m_pContext) return;
        if (m_pContext->m_nReplyOrderingNesting == 0) m_pContext->m_pReplyOrderingOuterBoard = node;
        ++m_pContext->m_nReplyOrderingNesting;
    }
    ~TNestingScope() {
        if (m_pContext) --m_pContext->m_nReplyOrderingNesting;
    }
    TNestingScope(const TNestingScope&) = delete;
    TNestingScope& operator=(const TNestingScope&) = delete;

private:
    TSearchContext* m_pContext;
};

// The capture test of the check test: White takes the single checker.
bool CanWhiteTakeChecker(TChessboard& child, uint8_t checker) {
    const int8_t f = int8_t(FileOf(checker)), r = int8_t(RankOf(checker));
    if (KingDistance(child.WhiteKingSquare(), checker) == 1 &&
        !child.IsSquareAttackedByBlackWithSquareEmptied(f, r, child.WhiteKingSquare()))
        return true;
    uint8_t attacker = kNoSquare;
    if (child.FindUnpinnedWhiteAttackerExceptKing(f, r, &attacker)) return true;
    // En passant of a plain black pawn (0x82) that has just stepped two squares.
    if (child.m_aSquares[checker] != BP || r != 4 || !child.m_pParent ||
        (child.m_shPliesLeft & 1) == 0)
        return false;
    const TChessMove& last = child.m_move;
    if (last.m_nTo != checker || last.m_nFrom != checker + 16) return false;
    for (int df : {-1, 1}) {
        const int pf = f + df;
        if (!IsOnBoard(pf, r) || child.m_aSquares[SquareOf(pf, r)] != WP) continue;
        TChessMove ep = MakeMove(SquareOf(pf, r), SquareOf(f, 5));
        if (!child.DoesWhiteMoveExposeOwnKing(ep)) return true;
    }
    return false;
}

// A reply that refutes: kept in the problem's refutation list and reported
// to the window, only in the verification pass or a pass without special
// heuristics (a heuristic pass may cut off replies that do not refute).
void ReportRefutation(TChessboard& node, const TChessMove& reply) {
    if (node.m_nRootKind != 2 && node.m_nSpecialHeuristics != 0) return;
    TChessProblem* problem = node.m_pProblem;
    if (!problem) return; // a position without its problem: no list to keep the reply in
    const TChessMove move = reply;
    problem->AddRefutation(move, false);
    if (!problem->m_pfnResultCallback) return;
    char text[kMoveTextSize + 1] = {};
    MoveToText(move, text, node.m_aSquares[move.m_nFrom], node.m_aSquares[move.m_nTo] != 0);
    uint32_t value = 0;
    std::memcpy(&value, &move, sizeof value);
    problem->m_pfnResultCallback(value, text, problem->GetNumber(), problem->GetDescription().c_str());
}

// The orderings with the reduced cut-off test show every rule of a
// forced-mate node that heuristic alone; the node gets its own set and
// state word back on every way out.
class TForcedMateNarrowing {
public:
    TForcedMateNarrowing(TChessboard& node, bool reduced) : m_node(node) {
        if (!reduced || !node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) return;
        m_bNarrowed = true;
        m_nSavedSet = node.m_nSpecialHeuristics;
        m_nSavedWord = node.m_nHeuristicStateWord;
        node.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
    }
    ~TForcedMateNarrowing() {
        if (!m_bNarrowed || !m_node.HasSpecialHeuristic(SH_FINDFORCEDMATE)) return;
        m_node.m_nSpecialHeuristics = m_nSavedSet;
        m_node.m_nHeuristicStateWord = m_nSavedWord;
    }
    TForcedMateNarrowing(const TForcedMateNarrowing&) = delete;
    TForcedMateNarrowing& operator=(const TForcedMateNarrowing&) = delete;

    TChessboard& m_node;
    bool m_bNarrowed = false;
    TSpecialHeuristics m_nSavedSet = 0;
    uint32_t m_nSavedWord = 0;
};

template <int Mode, int FullCutOff, int LogMoves>
class TReplyOrdering {
public:
    TReplyOrdering(TChessboard* node, int count, TChessMove* moves, const TForcedMateNarrowing& narrowing)
        : m_node(*node), m_ctx(*node->m_pContext), m_nCount(count), m_moves(moves), m_nPlies(node->m_shPliesLeft),
          m_narrowing(narrowing) {}

    int Run();

private:
    enum class TStep { Next, Scored, End };

    TChessboard& m_node;
    TSearchContext& m_ctx;
    int m_nCount;
    TChessMove* m_moves;
    const uint16_t m_nPlies;
    const TForcedMateNarrowing& m_narrowing;
    TNodeFacts m_facts;
    reply_ordering::TRepetitionAncestors m_repetitionAncestors{m_node};
    bool m_bRepetitionStop = false;
    int16_t m_shHorizonMinimum = kNoHorizon;
    int m_nResult = 0;

    bool DeepeningRuns() const { return m_ctx.m_nDeepeningNesting != 0; }
    bool ShortMateProbeRuns() const { return m_ctx.m_nMiniSearchNesting != 0; }
    // Horizon slots: the slot of this node's ply and the one above it.
    int16_t& NodeHorizon() { return m_ctx.m_aStopPly[m_nPlies - 1]; }
    void CopyHorizonUp() { m_ctx.m_aStopPly[m_nPlies] = m_ctx.m_aStopPly[m_nPlies - 1]; }

    TChessboard& MakeReply(int i, uint8_t& made) {
        TChessboard& child = m_ctx.m_aBoardStack[m_nPlies];
        child = m_node;
        child.m_pParent = &m_node;
        TChessMove move = m_moves[i];
        made = child.MakeBlackMove(move, false);
        return child;
    }

    // The logging instances write a reply that refutes into the search-tree log.
    void LogReply(TChessboard& child, int i) {
        if constexpr (LogMoves != 0) child.LogSearchTreeMove(m_moves[i], true);
    }

    bool ScoringPass();
    // Scores the waiting replies in list order.
    bool ReducedForcedMateCutOff(TChessboard& child, TChessMove& move);
    TStep RepetitionTest(TChessboard& child, int i);
    bool CheckTest(TChessboard& child, int i);
    bool RegisterProbe(TChessboard& child, int i);
    void EscapeByChecksPass();
    int TailProbes(int last);
    int SecondProbe(int last, uint16_t probeBound);
};

template <int Mode, int FullCutOff, int LogMoves>
typename TReplyOrdering<Mode, FullCutOff, LogMoves>::TStep
TReplyOrdering<Mode, FullCutOff, LogMoves>::RepetitionTest(TChessboard& child, int i) {
    using reply_ordering::TRepetitionVerdict;
    // At the defence root safe mode decides whether a repetition ends the node.
    const reply_ordering::TRepetitionResult repetition = reply_ordering::TestReplyRepetition(
        m_node, child, m_facts.m_bInstanceRules, &m_repetitionAncestors, Mode == 1);
    switch (repetition.m_verdict) {
    case TRepetitionVerdict::None: return TStep::Scored;
    case TRepetitionVerdict::Refute: m_moves[i].m_nScore = -128; return TStep::Next;
    case TRepetitionVerdict::EndNode:
        if constexpr (Mode == 1) ReportRefutation(m_node, m_moves[i]);
        reply_ordering::RaiseStopPly(m_ctx, m_nPlies, repetition.m_shPlies);
        m_nResult = -3;
        return TStep::End;
    case TRepetitionVerdict::Doubtful: break;
    }
    if constexpr (Mode == 1) ReportRefutation(m_node, m_moves[i]);
    m_bRepetitionStop = true;
    if (int16_t(repetition.m_shPlies) < m_shHorizonMinimum) m_shHorizonMinimum = int16_t(repetition.m_shPlies);
    return TStep::Next;
}

// The reply gives check; true when the node ends (m_nResult set). The
// defence root lists an unanswerable check and goes on to the mate tests,
// which may list it again.
template <int Mode, int FullCutOff, int LogMoves>
bool TReplyOrdering<Mode, FullCutOff, LogMoves>::CheckTest(TChessboard& child, int i) {
    if (!child.CanWhiteParryCheck()) {
        if constexpr (Mode == 0) {
            LogReply(child, i);
            m_nResult = -2;
            return true;
        }
        if constexpr (Mode == 1) ReportRefutation(m_node, m_moves[i]);
        LogReply(child, i);
    }
    if (m_nPlies < 17) return false;
    const uint8_t checker = child.m_nWhiteChecker;
    const bool doubleCheck = checker >= 64;
    const bool queenClose = !doubleCheck && child.m_aSquares[checker] == BQ &&
                            KingDistance(checker, child.WhiteKingSquare()) <= 2;
    if (!doubleCheck && !queenClose && m_node.CountWhiteKingFlightSquaresKingLifted() > 3) return false;
    const bool capture = !m_moves[i].IsNull() && m_node.m_aSquares[m_moves[i].m_nTo] != 0;
    if (!doubleCheck && !capture && CanWhiteTakeChecker(child, checker)) return false;
    // The mate in two is asked only near a boxed-in white king (its room in
    // the node, counted on double check as well).
    const bool refutes = !child.HasWhiteMoveAvoidingBlackMateInOne() ||
                         (m_nPlies >= 29 && m_node.CountWhiteKingFlightSquaresKingLifted() <= 2 &&
                          !child.HasWhiteMoveAvoidingBlackMateInTwo());
    if (!refutes) return false;
    if constexpr (Mode == 1) {
        ReportRefutation(m_node, m_moves[i]);
        LogReply(child, i);
        return false;
    }
    LogReply(child, i);
    m_nResult = -2;
    return true;
}

// Under the forced-mate heuristic the reduced test runs only for the partly
// verified search in one cycle, on the reply with the node's whole set.
template <int Mode, int FullCutOff, int LogMoves>
bool TReplyOrdering<Mode, FullCutOff, LogMoves>::ReducedForcedMateCutOff(TChessboard& child, TChessMove& move) {
    if (!m_node.HasSpecialHeuristic(SH_FINDFORCEDMATE) || m_ctx.m_nVerifyHeuristics >= 0 ||
        m_ctx.m_bFFMCycleTwice != 0)
        return false;
    const uint32_t childWord = child.m_nHeuristicStateWord;
    child.m_nSpecialHeuristics = m_narrowing.m_nSavedSet;
    child.m_nHeuristicStateWord = m_narrowing.m_nSavedWord;
    const uint8_t watched = child.WatchedFigureIndexIfActive(move.m_nFrom);
    if (watched < 8) child.m_aWatchedFigures[watched] = move.m_nTo;
    const bool cut = TestAssertBlackKingSurroundedCutOff<LogMoves>(&child, &move);
    child.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    child.m_nHeuristicStateWord = childWord;
    return cut;
}

// True when the register's verdict ends the node (m_nResult set).
template <int Mode, int FullCutOff, int LogMoves>
bool TReplyOrdering<Mode, FullCutOff, LogMoves>::RegisterProbe(TChessboard& child, int i) {
    // A position without its problem has no register: asking would read
    // through a null pointer.
    if (m_facts.m_bShallow14 || m_node.m_shPliesAtRoot <= 9 || !m_node.m_pProblem) return false;
    if (child.m_shPliesLeft <= 2 && !(m_ctx.m_nDeepeningNesting != 0 && m_ctx.m_shDeepeningExtraMoves != 0))
        return false;
    if (!child.IsRegisterKeyEligible()) return false;
    uint8_t answer;
    {
        TMoveRestrictionKeyMarker marker(child);
        answer = m_node.m_pProblem->m_tempRegister.Lookup(child.m_shPliesLeft, child, child.m_nSpecialHeuristics,
                                                         child.m_nHeuristicStateWord);
    }
    if (answer != 0 && answer != 255) return false;
    // The register's verdict is listed first but not reported to the window.
    if constexpr (Mode == 1) {
        m_node.m_pProblem->MoveRefutationToFront(m_moves[i]);
    }
    m_nResult = answer == 0 ? -2 : -1;
    return true;
}

// One scoring pass over the list; false when the node ends (m_nResult set).
template <int Mode, int FullCutOff, int LogMoves>
bool TReplyOrdering<Mode, FullCutOff, LogMoves>::ScoringPass() {
    // A repeated pass starts clean: no repetition seen, the check-survival
    // pass allowed again.
    m_bRepetitionStop = false;
    m_shHorizonMinimum = kNoHorizon;
    m_facts.m_bNoSecondPass = false;
    reply_scoring::StartPass(m_node, m_facts);
    for (int i = 0; i < m_nCount; ++i) {
        uint8_t made = 0;
        TChessboard& child = MakeReply(i, made);
        if (made == 255) {
            m_moves[0] = m_moves[i];
            m_nResult = 1;
            return false;
        }
        if (made == 0) {
            m_moves[i].m_nScore = reply_ordering::kRefusedScore;
            continue;
        }
        const TStep repetition = RepetitionTest(child, i);
        if (repetition == TStep::End) return false;
        if (repetition == TStep::Next) continue;

        if (child.m_nWhiteChecker != kNoSquare && !m_facts.m_bShallow14 && CheckTest(child, i)) return false;
        if (!m_facts.m_bShallow && RegisterProbe(child, i)) return false;

        uint8_t childFlights = 0;
        if (!m_facts.m_bShallow) {
            childFlights = trial_moves::CountBlackKingFlightsKingLifted(child);
            if (childFlights > m_facts.m_nMaxChildFlights) m_facts.m_nMaxChildFlights = childFlights;
        }

        int startScore = 0;
        if (m_node.m_nRootKind <= 1) {
            int code;
            if constexpr (FullCutOff != 0) {
                // A signed answer: -1 holds the reply back without cutting it off,
                // which the log-on instance scores from -2. The rules mark the
                // reply in the list; making it in the node turns the marks into
                // state flags.
                code = int8_t(TestSpecialHeuristicsCutOff<LogMoves>(&child, &m_moves[i]));
                if (reply_scoring::FollowsInstanceRules(Mode, FullCutOff, LogMoves) && code < 0) startScore = -2;
            } else {
                // A node outside the forced-mate heuristic runs no reduced test.
                TChessMove move = m_moves[i];
                code = m_narrowing.m_bNarrowed && ReducedForcedMateCutOff(child, move) ? 1 : 0;
            }
            if (code > 0) {
                if (code == 3) CopyHorizonUp();
                if constexpr (Mode == 0) {
                    LogReply(child, i);
                    m_nResult = -code;
                    return false;
                } else {
                    if constexpr (Mode == 1) ReportRefutation(m_node, m_moves[i]);
                    LogReply(child, i);
                }
            }
        }

        if (m_bRepetitionStop) continue;
        int endCode = 0;
        const int8_t score = int8_t(reply_scoring::ScoreReply(m_node, child, m_moves[i], childFlights, m_facts, endCode, startScore));
        if (endCode != 0) {
            if constexpr (Mode == 0) {
                if (endCode == 3) CopyHorizonUp();
                m_nResult = -endCode;
                return false;
            } else {
                ReportRefutation(m_node, m_moves[i]);
                if (endCode == 3) CopyHorizonUp();
            }
        }
        m_moves[i].m_nScore = score;
    }
    if (m_bRepetitionStop) {
        if (NodeHorizon() < m_shHorizonMinimum) NodeHorizon() = m_shHorizonMinimum;
        m_nResult = -3;
        return false;
    }
    return true;
}

template <int Mode, int FullCutOff, int LogMoves>
void TReplyOrdering<Mode, FullCutOff, LogMoves>::EscapeByChecksPass() {
    if (m_facts.m_bShallow14 || m_nPlies <= 16 || m_facts.m_bNoSecondPass || ShortMateProbeRuns()) return;
    if (m_node.m_nBlackChecker == kNoSquare || m_facts.m_nNodeFlights <= 1 || m_facts.m_nMaxChildFlights > 1) return;
    if (m_nCount == 0) return;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_moves[i].m_nScore == reply_ordering::kRefusedScore) continue;
        uint8_t made = 0;
        TChessboard& child = MakeReply(i, made);
        if (made != 1 || !child.CanBlackSurviveChecks(3)) continue;
        const int v = m_moves[i].m_nScore;
        m_moves[i].m_nScore = int8_t(v < -123 ? -128 : v - 5);
    }
}

template <int Mode, int FullCutOff, int LogMoves>
int TReplyOrdering<Mode, FullCutOff, LogMoves>::TailProbes(int last) {
    const TChessboard& n = m_node;
    const int fromRoot = n.m_shPliesAtRoot - m_nPlies;
    if (m_facts.m_bShallow14) {
        if (m_nPlies <= 11) return last + 1;
        if (fromRoot > 9) {
            const uint8_t* c = n.m_aPieceCounts;
            int pieces = 0;
            for (int k = PC_WQ; k <= PC_BN; ++k) pieces += c[k];
            bool telling = false;
            const TChessboard* p = &n;
            for (int k = 0; k < 9 && p && p->m_pParent && !telling; ++k, p = p->m_pParent) {
                const TChessMove& mv = p->m_move;
                const uint8_t taken = p->m_pParent->m_aSquares[mv.m_nTo] & 0x1F;
                telling = mv.PromotionKind() != 0 || taken == PK_BISHOP || taken == PK_ROOK || taken == PK_QUEEN ||
                          taken == PK_KNIGHT;
            }
            if (!(pieces <= 1 && telling)) return last + 1;
        }
    }
    if (n.m_shPliesAtRoot <= 11 || m_nPlies <= 9 || DeepeningRuns() || ShortMateProbeRuns()) return last + 1;
    const uint8_t restriction = n.m_nMoveRestriction & MR_MODE;
    if (n.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && restriction != 0 && restriction != 3) return last + 1;
    m_ctx.m_shShortProbeBound = 0;
    for (int i = 1; i <= last; ++i) {
        uint8_t made = 0;
        TChessboard& child = MakeReply(i, made);
        if (made != 1) continue;
        const uint8_t r = child.ProbeShortMate();
        if (r == 0) continue;
        LogReply(child, i);
        if (r == 3) {
            // A hand-over aimed at this thread below the probe's start ends
            // the node without passing the horizon up.
            TChessProblem* problem = m_node.m_pProblem;
            if (problem && m_ctx.m_pMiniSearchOuterBoard &&
                black_node::IsStateConfirmed(*problem, m_ctx, RS_HAND_OVER) &&
                m_ctx.m_pMiniSearchOuterBoard->m_shPliesLeft < problem->m_shHandOverMoveNumber)
                return -3;
            CopyHorizonUp();
        }
        // The defence root wants every refutation, so a probe's verdict
        // there does not end its node: the next reply is probed too.
        if constexpr (Mode == 1) continue;
        return -int(r);
    }
    return SecondProbe(last, m_ctx.m_shShortProbeBound);
}

// A telling capture took a bishop, rook, queen or knight.
inline bool TakesOfficer(uint8_t taken) {
    taken &= 0x1F;
    return taken == PK_BISHOP || taken == PK_ROOK || taken == PK_QUEEN || taken == PK_KNIGHT;
}

// The wider short-mate probe over the replies that may change the game.
template <int Mode, int FullCutOff, int LogMoves>
int TReplyOrdering<Mode, FullCutOff, LogMoves>::SecondProbe(int last, uint16_t probeBound) {
    const TChessboard& n = m_node;
    constexpr uint32_t kExcluded = SH_SEASNAKE | SH_USEBLOCKBLACKPAWNSLEVEL | SH_ZUGZWANGTRIANGLES |
                                   SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK;
    // Under the forced-mate heuristic only the initial edge pass, the
    // verifying search and the doubled cycle probe here.
    const bool ffm = n.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    const bool ffmProbes =
        m_ctx.m_bFFMPreliminaryPass != 0 || m_ctx.m_nVerifyHeuristics > 0 || m_ctx.m_bFFMCycleTwice != 0;
    if (m_nPlies <= 13 || m_ctx.m_nFilterNesting != 0 || n.HasSpecialHeuristic(kExcluded) || (ffm && !ffmProbes))
        return last + 1;
    const uint8_t* c = n.m_aPieceCounts;
    const bool surrounded = n.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) && c[PC_WQ] + c[PC_WR] == 0 &&
                            c[PC_WB] + c[PC_WN] <= 2;
    // Black's previous move (the parent's move) and the one before it.
    auto telling = [&](const TChessboard* after) {
        if (!after || !after->m_pParent) return false;
        // A pass of one-colour play lands on the king's own square: no capture.
        if (after->m_move.m_nFrom == after->m_move.m_nTo) return false;
        const TChessboard& before = *after->m_pParent;
        const uint8_t taken = before.m_aSquares[after->m_move.m_nTo];
        if (TakesOfficer(taken)) return true;
        if (!surrounded || taken == 0) return false;
        if ((taken & 0x1F) != PK_PAWN) return true;
        const uint8_t k = after->BlackKingSquare(), t = after->m_move.m_nTo;
        return std::abs(FileOf(k) - FileOf(t)) <= 2 && RankOf(k) >= RankOf(t) && RankOf(k) <= RankOf(t) + 2 &&
               const_cast<TChessboard*>(after)->HasFlightSquareFrom(int8_t(FileOf(k)), int8_t(RankOf(k)));
    };
    const TChessboard* blackLast = n.m_pParent;
    const TChessboard* blackEarlier = blackLast && blackLast->m_pParent ? blackLast->m_pParent->m_pParent : nullptr;
    const int heavyWhite = c[PC_WQ] + c[PC_WR], heavyBlack = c[PC_BQ] + c[PC_BR];
    const int minors = c[PC_WB] + c[PC_WN] + c[PC_BB] + c[PC_BN];
    bool all = n.m_shPliesAtRoot - m_nPlies <= 8 && heavyWhite == 0 &&
               (heavyBlack == 0 || (heavyBlack == 1 && minors < 7));
    // A promotion counts only as a move made in the line (the parent has a
    // parent of its own), not as the byte an outermost position carries.
    all = all || telling(blackLast) ||
          (blackLast && blackLast->m_pParent && blackLast->m_move.PromotionKind() != 0);
    // Black's earlier telling capture counts when a check answered it: the
    // instances with their own rules look for the check before Black's last
    // move, the others at the node.
    const TChessboard* checked = &n;
    if constexpr (reply_scoring::FollowsInstanceRules(Mode, FullCutOff, LogMoves))
        checked = blackLast ? blackLast->m_pParent : nullptr;
    all = all || (telling(blackEarlier) && checked && checked->m_nBlackChecker != kNoSquare);
    // A pawn Black's last move brought to its 3rd or 2nd rank (the ranks
    // the promoting-pawn analysis looks at), still standing and threatening.
    if constexpr (reply_scoring::FollowsInstanceRules(Mode, FullCutOff, LogMoves)) {
        if (!all && blackLast && blackLast->m_pParent && blackLast->m_move.m_nFrom != blackLast->m_move.m_nTo) {
            const uint8_t from = blackLast->m_move.m_nFrom, to = blackLast->m_move.m_nTo;
            const int8_t file = int8_t(FileOf(to)), rank = int8_t(RankOf(to));
            all = rank <= 2 && IsBlackPawnKind(blackLast->m_pParent->m_aSquares[from]) &&
                  IsBlackPawnKind(blackLast->m_aSquares[to]) && IsBlackPawnKind(n.m_aSquares[to]) &&
                  (const_cast<TChessboard&>(n).IsBlackPawnThreatening(file, rank) != 0 ||
                   const_cast<TChessboard*>(blackLast)->IsBlackPawnThreatening(file, rank) != 0);
        }
    }
    const uint16_t upper = m_nPlies < 21 || ffm ? 6 : 8;
    const uint16_t lower = uint16_t(probeBound + 2);
    if (lower > upper) return last + 1;
    for (int i = lower == upper ? 1 : 0; i <= last; ++i) {
        const TChessMove move = m_moves[i];
        const uint8_t taken = n.m_aSquares[move.m_nTo];
        uint8_t made = 0;
        TChessboard& child = MakeReply(i, made);
        if (made != 1) continue;
        if (!all) {
            const uint8_t to = move.m_nTo;
            const uint8_t moved = child.m_aSquares[to];
            bool probe = TakesOfficer(taken) || move.PromotionKind() != 0 || child.IsLastMoveOnWatchedFigureSquare();
            probe = probe || (IsBlackPawnKind(moved) && child.IsBlackPawnThreatening(int8_t(FileOf(to)), int8_t(RankOf(to))) != 0);
            probe = probe || (moved == BK && n.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) &&
                              child.CanBlackKingReachOpenArea(2, int8_t(FileOf(to)), int8_t(RankOf(to))));
            if (!probe) continue;
        }
        if (PeekGlobalRegister(child)) continue;
        const uint8_t r = reply_services::FindShortestMateInRange(child, lower, upper, true);
        if (r == 0) continue;
        LogReply(child, i);
        if (r == 3) CopyHorizonUp();
        // As in the first probe: the defence root goes on with the next reply.
        if constexpr (Mode == 1) continue;
        return -int(r);
    }
    return last + 1;
}

template <int Mode, int FullCutOff, int LogMoves>
int TReplyOrdering<Mode, FullCutOff, LogMoves>::Run() {
    const uint16_t p = m_nPlies;
    if (int8_t(m_ctx.m_nKeyWhiteFigureSquare) >= 0)
        m_ctx.m_sqKeyFigureOfNode = reply_ordering::KeyFigureSquareOfNode(m_node);
    m_facts.m_bInstanceRules = reply_scoring::FollowsInstanceRules(Mode, FullCutOff, LogMoves);
    m_facts.m_bFullCutOff = FullCutOff != 0;
    m_facts.m_bWatchedBeforeNarrowing =
        m_narrowing.m_bNarrowed && (m_narrowing.m_nSavedSet & SH_DONTLETFIGUREUNBLOCK) != 0;
    m_facts.m_bShallow = p < 8 || ShortMateProbeRuns() || m_ctx.m_nFilterNesting != 0;
    m_facts.m_bShallow14 = p < 14 || ShortMateProbeRuns() || m_ctx.m_nFilterNesting != 0;
    reply_scoring::ComputeNodeFacts(m_node, m_facts);
    if (m_nCount == 0) return 0;

    bool onePiece = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (!ScoringPass()) return m_nResult;
        EscapeByChecksPass();
        reply_ordering::SortRepliesByScore(m_node, m_moves, m_nCount);
        if (pass == 1) break;
        // One black piece makes every reply: look again at it once.
        if (m_facts.m_nKingReplies != 0 || m_node.m_nBlackChecker != kNoSquare ||
            !reply_ordering::AreAllMovesByOnePiece(m_node, m_moves, m_nCount))
            break;
        const uint8_t piece = m_moves[0].m_nFrom;
        const bool nextToKing = KingDistance(piece, m_node.BlackKingSquare()) == 1;
        if (nextToKing && !m_node.IsSquareAttackedByWhite(int8_t(FileOf(piece)), int8_t(RankOf(piece)))) {
            onePiece = true;
            break;
        }
        m_facts.m_bOnePiecePass = true;
        onePiece = true;
    }
    if (onePiece && p > 11 && m_node.m_aSquares[m_moves[0].m_nFrom] == BR)
        reply_services::AdjustScoresNextToWhiteKing(m_node, m_moves, m_nCount);

    int kept = m_nCount;
    while (kept > 0 && m_moves[kept - 1].m_nScore == reply_ordering::kRefusedScore) --kept;
    if (kept == 0) return 0;

    if constexpr (FullCutOff != 0) {
        if (m_node.m_nSpecialHeuristics != 0 && m_node.m_nRootKind <= 1) return TailProbes(kept - 1);
    }
    return kept;
}

} // namespace

template <int Mode, int FullCutOff, int LogMoves>
int SortBlackReplies(TChessboard* pPosition, uint8_t count, TChessMove* moves) {
    const TNestingScope nesting(pPosition);
    // Without a context there is no position stack to make the replies on
    // (a crash): only the legality filter.
    if (!pPosition->m_pContext) return pPosition->RemoveIllegalBlackMoves(moves, count);
    const TForcedMateNarrowing narrowing(*pPosition, FullCutOff == 0);
    TReplyOrdering<Mode, FullCutOff, LogMoves> ordering(pPosition, count, moves, narrowing);
    return ordering.Run();
}

template int SortBlackReplies<0, 1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<0, 1, 1>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<1, 1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<1, 1, 1>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<0, 0, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<0, 0, 1>(TChessboard*, uint8_t, TChessMove*);
