// The refutation search that the reply orderings and the short-mate probe
// run with growing budgets: can Black hold out even when every line that
// reaches the budget is granted to White? The precalculated data answer
// first, then the temporary register; the special heuristics prune.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "heuristics/cut_off_test.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/black_node_helpers.h"
#include "search/black_node_replies.h"
#include "search/global_register_proof_probes.h"
#include "search/line_repetition.h"
#include "search/reply_services.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using namespace black_node;

// Both searches below return these codes from one viewpoint, so nothing is negated between plies:
// RF_NONE is the good result for White at a black node too. The numbers matter, because the black
// node returns cut-off values 1 and 2 directly as codes.
enum : uint8_t {
    RF_NONE = 0,     // White mates, or every line reached the budget
    RF_DOUBTFUL = 1, // refuted, but White's moves were restricted below
    RF_AT_ONCE = 2,  // refuted
    RF_STOPPED = 3,  // interrupted or repeated
};

// The move generator stops before a piece once fewer than kWhitePieceRoom slots are left. A queen
// has at most 27 moves, so the piece being generated still fits.
constexpr int kWhiteRoom = 2 * kMaxMoves;
constexpr int kWhitePieceRoom = 32;

// The nearest earlier position of the line, 4, 6, 8 ... plies up across
// reversible moves only, that the child repeats: its plies left, or 0.
int RepeatedAncestorPlies(const TChessboard& child, uint16_t problemPlies) {
    const TChessboard* cur = &child;
    int castling = -1;
    for (int up = 2;; up += 2) {
        const TChessboard* a = cur->m_pParent;
        if (!a || line_repetition::IsIrreversible(*cur)) return 0;
        const TChessboard* b = a->m_pParent;
        if (!b || line_repetition::IsIrreversible(*a)) return 0;
        cur = b;
        // After one move by each side the position cannot be the same again, so the first
        // comparison is made 4 plies up.
        if (up < 4) continue;
        if (std::memcmp(cur->m_aSquares, child.m_aSquares, 64) != 0) continue;
        // Equal squares are not yet an equal position: different castling rights send the walk
        // further up. The child's rights are computed once, on the first match that needs them; -1
        // means not yet computed.
        if (line_repetition::HasBlackKingAndCornerRook(child)) {
            if (castling < 0) castling = line_repetition::BlackCastlingRights(child);
            if (line_repetition::BlackCastlingRights(*cur) != castling) continue;
        }
        // The first true match ends the walk, whatever it yields. A child with 4 plies left that
        // repeats a position 4 plies up finds 8 there: the parity agrees, and 8 is returned if the
        // problem has at least 8 plies.
        const int v = cur->m_shPliesLeft;
        // Same side to move, inside the problem's plies.
        if (((v ^ child.m_shPliesLeft) & 1) == 0 && v != 0 && v <= int(problemPlies)) return v;
        return 0;
    }
}

bool IsHandOverConfirmed(TChessProblem& problem, const TSearchContext& context) {
    return problem.m_nRunState.load(std::memory_order_relaxed) == RS_HAND_OVER &&
           IsStateConfirmed(problem, context, RS_HAND_OVER);
}

// A hand-over below the level where the outermost range search started.
bool LeavesBelowRangeRoot(TChessProblem& problem, const TSearchContext& context) {
    const TChessboard* root = context.m_pMiniSearchOuterBoard;
    return root && IsHandOverConfirmed(problem, context) && int(root->m_shPliesLeft) < int(problem.m_shHandOverMoveNumber);
}

// Stores of the white node go to the heuristic sub-register of its key.
void StoreWhiteVerdict(TChessboard& b, uint16_t plies, bool bNoMate) {
    if (!short_mate_tests::StoreConditionsHold(b)) return;
    // The marker must stay alive across the register call. The lookups in the white search set it
    // as well, so both sides work under the same marking.
    TMoveRestrictionKeyMarker marker(b);
    b.m_pProblem->m_tempRegister.InsertIntoHeuristicSubRegister(plies, b, b.m_nSpecialHeuristics,
                                                                b.m_nHeuristicStateWord, bNoMate);
}


} // namespace

// One move whose black node returns RF_NONE is enough for White. Otherwise the node fails, and the
// `restricted` flag decides how firmly: once any move was left out, refused or only doubtfully
// refuted, the result drops from RF_AT_ONCE to RF_DOUBTFUL.
uint8_t TChessboard::FindMateGlobalRegisterFirstWhite(uint16_t budget) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t p = m_shPliesLeft;
    ctx.m_shRefutationBudget = budget;

    // No plies left for White: a line here cannot mate in time, and a move
    // made here would take the ply stack below slot 0.
    if (p == 0) return RF_AT_ONCE;

    // Precalculated data.
    const int v = global_register_probes::ProbePrecalculatedMate(*this);
    // The answer is measured against the plies left, not the budget. With p = 5 a mate in 3 plies
    // gives RF_NONE, while a mate in 7 or a 0 gives RF_AT_ONCE; -1 falls through to the search.
    if (v != global_register_probes::kNoData && v != -1) return v == 0 || v > int(p) ? RF_AT_ONCE : RF_NONE;

    // Temporary register.
    if (short_mate_tests::ProbeConditionsHold(*this)) {
        uint8_t r, sub = 255;
        {
            TMoveRestrictionKeyMarker marker(*this);
            TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
            r = reg.Lookup(p, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
            // The sub-register is asked only when the main lookup has not settled the node. Its
            // key uses budget + 1, as does the store made after a winning move; the two must
            // change together.
            if (r != 1 && r != 0 && r != 255)
                sub = reg.LookupHeuristicSubRegister(p, uint16_t(budget + 1), *this,
                                                     m_nSpecialHeuristics, m_nHeuristicStateWord);
        }
        if (r == 1) return RF_NONE;
        if (r == 0 || r == 255) return RF_DOUBTFUL;
        // Under SH_KEEPKINGONTHEEDGE a stored mate counts only in strict mode or with the black
        // king on the edge; otherwise the node is searched as if nothing had been found.
        if (sub >= 1 && sub <= 127 &&
            (!HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) || ctx.m_bStrictKingOnEdge || BlackKingEdgeDistance() == 0))
            return RF_NONE;
    }

    // Moves.
    TChessMove moves[kWhiteRoom];
    int count = 0;
    bool restricted = false;
    // Only candidate moves are generated here, so a failure of all of them cannot count as a full
    // refutation.
    if (HasSpecialHeuristic(SH_FINDFORCEDMATE) && int(budget) >= int(ctx.m_nFFMKind) - 2 &&
        ctx.m_bFFMPreliminaryPass == 0) {
        count = GenerateFFMCandidatesForKind(moves, IsKnightCheckCycleRepetition(8));
        restricted = true;
    } else {
        if (m_nWhiteChecker != kNoSquare) {
            count = GenerateWhiteCheckEvasions(moves);
        } else {
            for (int s = 0; s < 64 && count <= kWhiteRoom - kWhitePieceRoom; ++s)
                if (IsWhitePiece(m_aSquares[s])) count += GenerateWhitePieceMoves(uint8_t(s), moves + count);
        }
        // A list that fits may still hold illegal moves; MakeWhiteMove rejects those in the loop.
        if (count > kMaxMoves) count = RemoveIllegalWhiteMoves(moves, uint8_t(std::min(count, 255)));
    }
    if (count > kMaxMoves) {
        // Moves left out: no refutation may claim them all.
        count = kMaxMoves;
        restricted = true;
    }
    if (budget > 3 && count > 0) count = ScoreAndSortWhiteMoves(uint8_t(count), moves);

    uint8_t keySquare = kNoSquare;
    const bool keyFigure = HasSpecialHeuristic(SH_KEYWHITEFIGURE);
    if (keyFigure) {
        keySquare = FindKeyWhiteFigureSquare().m_nSquare;
        if (int8_t(ctx.m_nKeyWhiteFigureSquare) >= 0) ctx.m_sqKeyFigureOfNode = keySquare;
    }
    // An empty restricted list says nothing about White's other moves.
    if (count == 0) return restricted ? RF_DOUBTFUL : RF_AT_ONCE;

    int repetitionPlies = 0;
    bool repetition = false, anyMade = false;
    // Without the guard, a budget of 0 would wrap to 65535.
    const uint16_t childBudget = budget > 0 ? uint16_t(budget - 1) : 0;
    // Slot p belongs to this node's child, whose own children use slot p - 1, so deeper searches
    // leave it alone. It is refilled from this board for every move.
    TChessboard& child = ctx.m_aBoardStack[p];
    for (int i = 0; i < count; ++i) {
        // Requests aimed at this thread.
        for (;;) {
            const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
            if (state == RS_RUN || !IsAimedAt(problem, ctx)) break;
            if (state > RS_PAUSE) return RF_STOPPED;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }

        const TChessMove move = moves[i];
        child = *this;
        child.m_pParent = this;
        TChessMove made = move;
        if (!child.MakeWhiteMove(made)) continue;
        anyMade = true;

        // A repeating move is neither won nor refuted by itself. It is set aside, and the highest
        // plies-left value among the repeated positions is kept for the decision after the loop.
        if (const int e = RepeatedAncestorPlies(child, problem.m_shSearchPlies)) {
            repetitionPlies = std::max(repetitionPlies, e);
            repetition = true;
            continue;
        }
        if (child.IsWhiteMoveRefusedByHeuristics()) {
            restricted = true;
            continue;
        }
        // A key figure aligned with the black king may not leave that line. With the figure on c3
        // and the king on f6, dx = dy = 3: a move to d2 gives tx = 1, ty = -1, the sign products
        // differ and it leaves; b2 gives -1 on both sides and stays. Leaving is allowed when the
        // ray from the king holds two white line pieces.
        if (keyFigure && keySquare < 64 && move.m_nFrom == keySquare) {
            const int dx = int(m_nBlackKingFile) - FileOf(keySquare), dy = int(m_nBlackKingRank) - RankOf(keySquare);
            const bool onLine = ctx.m_bKeyWhiteFigureIsRook ? (dx == 0 || dy == 0) : std::abs(dx) == std::abs(dy);
            if (onLine) {
                const int tx = FileOf(move.m_nTo) - FileOf(move.m_nFrom), ty = RankOf(move.m_nTo) - RankOf(move.m_nFrom);
                const bool leaves = (dx == 0 && tx != 0) || (dy == 0 && ty != 0) ||
                                    Sign(ty) * Sign(dx) != Sign(tx) * Sign(dy);
                if (leaves && !HasTwoWhiteLinePiecesOnRay(int8_t(-Sign(dx)), int8_t(-Sign(dy)))) {
                    restricted = true;
                    continue;
                }
            }
            ctx.m_sqKeyFigureOfNode = move.m_nTo;
        } else if (keyFigure) {
            // White nodes deeper down may overwrite this shared square, so it is set again before
            // each child search.
            ctx.m_sqKeyFigureOfNode = keySquare;
        }

        const uint8_t r = child.FindMateGlobalRegisterFirstBlack(childBudget);
        // The child search has put its own budget into the shared context.
        ctx.m_shRefutationBudget = budget;
        if (r == RF_NONE) {
            StoreWhiteVerdict(*this, uint16_t(budget + 1), false);
            return RF_NONE;
        }
        if (r == RF_DOUBTFUL) {
            restricted = true;
        } else if (r == RF_STOPPED) {
            if (LeavesBelowRangeRoot(problem, ctx)) return RF_STOPPED;
            if (IsStopConfirmed(problem, ctx)) {
                // A real stop is recorded with the root's plies, so black nodes below the root see
                // a value above their own and keep passing it up.
                ctx.m_aStopPly[p] = int16_t(m_shPliesAtRoot);
                return RF_STOPPED;
            }
            // With no stop confirmed, RF_STOPPED means a repetition, and the black child left the
            // repeated position's plies in its own slot.
            repetitionPlies = std::max(repetitionPlies, int(ctx.m_aStopPly[p - 1]));
            repetition = true;
        }
    }

    if (!anyMade) return restricted ? RF_DOUBTFUL : RF_AT_ONCE;
    if (repetition) {
        // If the repeated position lies above this node, the verdict depends on the path, so it is
        // passed up and not stored. With 8 recorded, the white nodes with 5 and 7 plies left both
        // return RF_STOPPED, and the black node with 8 turns it into RF_DOUBTFUL.
        if (int(p) < repetitionPlies) {
            ctx.m_aStopPly[p] = int16_t(repetitionPlies);
            return RF_STOPPED;
        }
        StoreWhiteVerdict(*this, p, true);
        return RF_DOUBTFUL;
    }
    StoreWhiteVerdict(*this, p, true);
    return restricted ? RF_DOUBTFUL : RF_AT_ONCE;
}

// A single reply that holds ends the node with its refutation code; RF_NONE needs every legal
// reply to lose or to run out of budget.
uint8_t TChessboard::FindMateGlobalRegisterFirstBlack(uint16_t budget) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t p = m_shPliesLeft;
    ctx.m_shRefutationBudget = budget;
    if (!WaitWhilePaused(problem, ctx)) return RF_NONE;

    const bool inCheck = m_nBlackChecker != kNoSquare;
    // No plies left: mated here, or White failed (no reply below slot 0).
    if (p == 0) return inCheck && !CanBlackEscapeCheck() ? RF_NONE : RF_AT_ONCE;

    TChessMove replies[kMaxMoves];
    int count = GenerateAllBlackReplies(*this, replies);
    // Replies that do not fit: nothing is shown.
    if (count < 0) return RF_NONE;
    if (budget >= 2) {
        const int r = SortBlackReplies<0, 1, 0>(this, uint8_t(count), replies);
        if (r == -1 || r == -2) return RF_DOUBTFUL;
        // Other negative results are handled as a stop from below: it goes further up only while
        // the recorded plies exceed this node's.
        if (r < 0) {
            if (ctx.m_aStopPly[p - 1] > int(p)) {
                ctx.m_aStopPly[p] = ctx.m_aStopPly[p - 1];
                return RF_STOPPED;
            }
            return RF_DOUBTFUL;
        }
        count = std::min(r, kMaxMoves - 1);
    }
    ctx.m_aMoveCountByPly[p] = uint8_t(count);
    // The table points into this call's local array, so the entry is valid only while the call
    // runs.
    ctx.m_apMoveListByPly[p] = replies;

    bool anyMade = false;
    TChessboard& child = ctx.m_aBoardStack[p];
    for (int i = 0; i < count; ++i) {
        const TPoll poll = PollRunState(problem, ctx, p);
        if (poll == TPoll::Leave || poll == TPoll::Stop) return RF_STOPPED;
        if (poll == TPoll::HandOver) {
            // The re-queue works on the reply list, so the poll has to come before replies[i] is
            // read.
            RequeueLastReply(problem, ctx, replies, count, i, p);
            if (!TakeHandOver(problem, ctx)) return RF_STOPPED;
        }

        child = *this;
        child.m_pParent = this;
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return RF_AT_ONCE;
        anyMade = true;
        // With no ply left a mate in one would lie past the horizon.
        if (child.m_shPliesLeft >= 1 && child.HasMateInOne()) continue;

        uint8_t refutation = RF_NONE;
        // With the budget spent nothing is searched deeper: the reply is granted to White unless
        // it repeats a position or a heuristic cuts off.
        if (budget <= 1) {
            if (const int e = RepeatedAncestorPlies(child, problem.m_shSearchPlies)) {
                ctx.m_aStopPly[p] = int16_t(e);
                return RF_STOPPED;
            }
            // 1 and 2 are cut-offs and come back as the refutation code; 255 only
            // marks the reply doubtful, and with the budget spent it is settled.
            const uint8_t cut = TestSpecialHeuristicsCutOff<0>(&child, &replies[i]);
            if (cut == RF_DOUBTFUL || cut == RF_AT_ONCE) return cut;
            continue;
        }
        const uint8_t q = child.ProbeQuickMateVerdict(uint16_t(budget - 1));
        if (q == 1) continue;
        if (q == 0) {
            refutation = RF_DOUBTFUL;
        } else {
            const uint8_t c = child.FindMateGlobalRegisterFirstWhite(uint16_t(budget - 1));
            ctx.m_shRefutationBudget = budget;
            if (c == RF_NONE) continue;
            if (c == RF_STOPPED) {
                if (LeavesBelowRangeRoot(problem, ctx)) return RF_STOPPED;
                // A repetition of a position above this node travels on; one that closes here
                // counts as a doubtful refutation.
                if (ctx.m_aStopPly[p - 1] > int(p)) {
                    ctx.m_aStopPly[p] = ctx.m_aStopPly[p - 1];
                    return RF_STOPPED;
                }
                return RF_DOUBTFUL;
            }
            refutation = c;
        }
        // The white child is entered as doubtful even when its refutation was RF_AT_ONCE, and
        // under its plies left rather than the budget.
        if (short_mate_tests::StoreConditionsHold(child)) {
            TMoveRestrictionKeyMarker marker(child);
            problem.m_tempRegister.InsertDoubtful(child.m_shPliesLeft, child, child.m_nSpecialHeuristics,
                                                  child.m_nHeuristicStateWord);
        }
        return refutation;
    }
    if (anyMade) return RF_NONE;
    // No legal reply: mate if in check, otherwise stalemate, which refutes White.
    return inCheck ? RF_NONE : RF_AT_ONCE;
}

namespace reply_services {

// The RF_ names are local to this file, so callers see plain numbers: 0 means that White mates or
// the bound was reached, and other values mean refuted or stopped.
uint8_t FindMateWhiteBounded(TChessboard& position, uint16_t bound) {
    return position.FindMateGlobalRegisterFirstWhite(bound);
}

} // namespace reply_services
