// A black node decided from stored knowledge alone: each legal reply is
// looked up in the temporary register and the precalculated data, never
// searched. The node move filter uses it to rank White's candidates.
#include <algorithm>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/black_node_replies.h"
#include "search/search_context.h"

namespace {

using namespace black_node;

enum class TReplyVerdict { Mated, Escapes, Undecided };

// The child's own flag gives access to the precalculated data. Without it, only small positions
// met while replies are being ordered for an outer board with at least 16 plies left are asked.
TReplyVerdict AskPrecalculatedData(const TChessboard& reply) {
    const TSearchContext& ctx = *reply.m_pContext;
    TGlobalRegister* pRegister = nullptr;
    if (reply.m_shSearchFlags & SF_PRECALCULATED_DATA) {
        pRegister = GetGlobalRegisterForNode(&g_globalRegisterSet, &reply);
    } else if (CountMen(reply) <= 6 && ctx.m_nReplyOrderingNesting != 0 && ctx.m_pReplyOrderingOuterBoard &&
               ctx.m_pReplyOrderingOuterBoard->m_shPliesLeft >= 16) {
        pRegister = GetGlobalRegister(&reply);
    } else {
        return TReplyVerdict::Undecided;
    }
    const TGlobalRegisterHolder holder(pRegister);
    if (!pRegister || !reply.IsFreeOfCastlingAndEnPassant()) return TReplyVerdict::Undecided;
    const int16_t plies = pRegister->IsMateByIndex(&reply);
    // With 5 plies left, a stored 7 is an escape because the mate comes too late, a stored 5 is a
    // mate, and 0 is an escape at any depth.
    if (plies == 0 || plies > int(reply.m_shPliesLeft)) return TReplyVerdict::Escapes;
    // -1 is no answer; any other negative figure is no stored mate either,
    // and counting it as one would prove a mate that is none.
    return plies > 0 ? TReplyVerdict::Mated : TReplyVerdict::Undecided;
}

} // namespace

// One proven escape settles the node at once, while a mate needs every legal reply proven, so an
// undecided reply does not end the loop: a later one may still refute.
uint8_t TChessboard::ProbeBlackNodeInRegisters() {
    TSearchContext& ctx = *m_pContext;
    TChessMove replies[kMaxMoves];
    const int count = GenerateAllBlackReplies(*this, replies);
    if (count < 0) return MR_DOUBTFUL;

    bool allMated = true;
    bool anyLegal = false;
    // This is the same stack slot FindMateBlack uses at this ply; each reply overwrites it, so
    // nothing in it outlasts an iteration.
    TChessboard* const child = &ctx.m_aBoardStack[m_shPliesLeft];
    for (int i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        const uint8_t made = child->MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        anyLegal = true;
        if (made == MR_DOUBTFUL) return MR_NO_MATE;

        const bool deepening = ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningExtraMoves != 0;
        // Below 3 plies the register is asked only during a deepening with extra moves.
        if (child->m_shPliesAtRoot > 9 && (child->m_shPliesLeft >= 3 || deepening) && child->IsRegisterKeyEligible()) {
            uint8_t answer;
            {
                TMoveRestrictionKeyMarker marker(*child);
                answer = m_pProblem->m_tempRegister.Lookup(child->m_shPliesLeft, *child, child->m_nSpecialHeuristics,
                                                           child->m_nHeuristicStateWord);
            }
            if (answer >= 1 && answer <= 127) continue;
            // A doubtful entry counts as no mate here; only a stopped search or a missing verdict
            // goes on to the precalculated data.
            if (answer != MR_STOPPED && answer != MR_NO_VERDICT) return MR_NO_MATE;
        }

        switch (AskPrecalculatedData(*child)) {
        case TReplyVerdict::Mated: break;
        case TReplyVerdict::Escapes: return MR_NO_MATE;
        case TReplyVerdict::Undecided: allMated = false; break;
        }
    }
    // With no legal reply, check makes it mate and no check makes it stalemate.
    if (!anyLegal) return m_nBlackChecker != kNoSquare ? MR_MATE : MR_NO_MATE;
    return allMated ? MR_MATE : MR_DOUBTFUL;
}
