// The first stages of a move in the main scoring loop, which can settle its
// score byte at once: a repeated position, the registers' verdict over all of
// Black's replies, and the problem's sort indications.
#include <algorithm>
#include <cstring>

#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/sort_indications.h"
#include "search/filter_first_pass.h"
#include "search/filter_main_loop.h"
#include "search/light_promotion_tests.h"
#include "search/node_filter_predicates.h"
#include "search/search_context.h"

namespace main_loop {

bool IsReversibleMove(const TChessboard& position) {
    const TChessboard* before = position.m_pParent;
    if (!before) return false;
    const TChessMove& move = position.m_move;
    const uint8_t to = move.m_nTo & 63;
    if ((position.m_aSquares[to] & 0x1F) == PK_PAWN) return false;
    return before->m_aSquares[to] == 0 || move.m_nTo == move.m_nFrom;
}

namespace {

// No move of the position's ancestry (the position itself and its parents,
// not the one without a parent) arrived on the square.
bool NoMoveArrivedOn(const TChessboard& position, uint8_t square) {
    for (const TChessboard* p = &position; p && p->m_pParent; p = p->m_pParent)
        if (p->m_move.m_nTo == square) return false;
    return true;
}

constexpr uint8_t kE8 = 60, kA8 = 56, kH8 = 63;

bool SameSquares(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(a.m_aSquares, b.m_aSquares, 64) == 0;
}

} // namespace

uint8_t BlackCastlingState(const TChessboard& position, const TChessboard* root) {
    if (!root || position.m_aSquares[kE8] != BK || root->m_aSquares[kE8] != BK || !NoMoveArrivedOn(position, kE8))
        return 0;
    uint8_t state = 0;
    if (position.m_aSquares[kA8] == BR && root->m_aSquares[kA8] == BR && NoMoveArrivedOn(position, kA8)) state += 2;
    if (position.m_aSquares[kH8] == BR && root->m_aSquares[kH8] == BR && NoMoveArrivedOn(position, kH8)) state += 1;
    return state;
}

bool RepeatsEarlierPosition(const TChessboard& child) {
    const TChessboard* node = child.m_pParent;
    if (!node || !IsReversibleMove(child) || !IsReversibleMove(*node)) return false;
    const TChessboard* b1 = node->m_pParent;
    const TChessboard* b2 = b1 ? b1->m_pParent : nullptr;
    const TChessboard* candidate = b2 ? b2->m_pParent : nullptr;
    if (!candidate || !IsReversibleMove(*b1) || !IsReversibleMove(*b2)) return false;

    const TChessboard* root = child.m_pContext ? child.m_pContext->m_pRootBoard : nullptr;
    const bool castlingMatters = child.m_aSquares[kE8] == BK &&
                                 (child.m_aSquares[kA8] == BR || child.m_aSquares[kH8] == BR);
    for (;;) {
        if (SameSquares(child, *candidate) &&
            (!castlingMatters || BlackCastlingState(child, root) == BlackCastlingState(*candidate, root))) {
            const uint16_t limit = child.m_pProblem ? child.m_pProblem->m_shSearchPlies : 0;
            return candidate->m_shPliesLeft != 0 && candidate->m_shPliesLeft <= limit;
        }
        const TChessboard* p1 = candidate->m_pParent;
        if (!p1 || !p1->m_pParent || !IsReversibleMove(*candidate) || !IsReversibleMove(*p1)) return false;
        candidate = p1->m_pParent;
    }
}

namespace {

// The indication step: true with the score written when an entry decides it.
bool ScoreByIndication(TNodeFilterFrame& f, TMainLoopMove& m) {
    const TSortIndication* entry = MatchNodeIndication(*m.pChild, m.pChild->m_move, int16_t(f.nMoveNumber));
    if (!entry) return false;
    int8_t score;
    if (entry->m_bNegated) {
        score = kFailsScore;
    } else if (entry->m_sPositionText.empty()) {
        score = -128;
    } else {
        const int8_t k = int8_t(CountLetters(entry->m_sPositionText));
        if (k == 0) return false;
        if (k < 0) score = kFailsScore;
        else if (k == 1) score = -128;
        else {
            // A longest-pattern count below k would wrap the byte: held at the front.
            const int most = m.pChild->m_pProblem->m_activeSortIndications.GetMostPositionLetters();
            score = int8_t(std::clamp(-128 + most + 1 - int(k), -128, int(kFailsScore)));
        }
    }
    m.pMove->m_nScore = score;
    f.bIndicationDecided = true;
    return true;
}

} // namespace

bool ScoreDecisiveVerdicts(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    if (f.bTestRepetitions && RepeatsEarlierPosition(child)) {
        m.pMove->m_nScore = kRepetitionScore;
        return true;
    }
    if ((node.m_nMoveRestriction & MR_MODE) == 0 && node.m_pProblem) {
        const uint8_t verdict = child.ProbeBlackRepliesInRegisters(0);
        if (verdict == MR_NO_MATE) {
            m.pMove->m_nScore = kFailsScore;
            return true;
        }
        if (verdict == MR_MATE) {
            m.pMove->m_nScore = kMatesScore;
            return true;
        }
    }
    // The problem's hints wait while a quicker mate is sought (offset 0).
    if (f.nIndicationOffset == 0) return false;
    if (f.bUseSortIndications && node.m_pProblem && ScoreByIndication(f, m)) return true;
    if (MatchesKnownKeyMove(node, *m.pMove)) {
        m.pMove->m_nScore = -128;
        f.bIndicationDecided = true;
        return true;
    }
    return false;
}

} // namespace main_loop
