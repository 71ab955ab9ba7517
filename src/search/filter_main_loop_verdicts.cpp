// The first stages of a move in the main scoring loop, which can settle its
// score byte at once: a repeated position, the registers' verdict over all of
// Black's replies, and the problem's sort indications.
#include <algorithm>
#include <cstring>

#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/sort_indications.h"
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

uint8_t CheckLevel(const TChessboard& position) {
    if (position.m_nBlackChecker == kNoSquare) return 0;
    return position.m_nBlackChecker == 64 ? 2 : 1;
}

// One indication entry against the position after the move.
bool EntryMatches(const TSortIndications& rules, const TSortIndication& entry, TChessboard& after) {
    const TChessboard* before = after.m_pParent;
    const TChessMove& move = after.m_move;
    if (!before || entry.m_nTo != move.m_nTo) return false;
    if (entry.m_nFrom != 255 && entry.m_nFrom != move.m_nFrom) return false;
    if (entry.m_nCapture != 255) {
        const uint8_t to = move.m_nTo & 63;
        const bool enPassant = (after.m_aSquares[to] & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(to) &&
                               before->m_aSquares[to] == 0;
        const bool took = before->m_aSquares[to] != 0 || enPassant;
        if (took != (entry.m_nCapture == 1)) return false;
    }
    if (entry.m_nPiece != 0 && entry.m_nPiece != before->m_aSquares[move.m_nFrom & 63]) return false;
    if (CheckLevel(after) < entry.m_nCheck) return false;
    if (entry.m_nPromotion != 0 && entry.m_nPromotion != move.PromotionKind()) return false;
    if (entry.m_nFromText && !TChessboard::MatchPredefinedLineRules(rules, entry.m_shMoveNumber, after)) return false;
    if (entry.m_pSourceVariant && entry.m_shMoveNumber >= 2 &&
        !TChessboard::DoesHistoryMatchMoveLine(rules, *entry.m_pSourceVariant, *before,
                                               int16_t(2 * entry.m_shMoveNumber - 2)))
        return false;
    if (!entry.m_sPositionText.empty() && !TChessboard::MatchesFenRowPattern(before->m_aSquares, entry.m_sPositionText))
        return false;
    if (entry.m_bStarred && light_promotion::CanBlackTakeOn(after, move.m_nTo & 63)) return false;
    return true;
}

const TSortIndication* FindMatchingIndication(TChessboard& after, int16_t moveNumber) {
    const TChessProblem& problem = *after.m_pProblem;
    for (int16_t number : {moveNumber, int16_t(0)}) {
        if (const auto* list = problem.FindMoveIndications(number))
            for (const TSortIndication& entry : *list)
                if (EntryMatches(problem.m_activeSortIndications, entry, after)) return &entry;
        if (moveNumber == 0) break;
    }
    return nullptr;
}

// The indication step: true with the score written when an entry decides it.
bool ScoreByIndication(TNodeFilterFrame& f, TMainLoopMove& m) {
    const TSortIndication* entry = FindMatchingIndication(*m.pChild, int16_t(f.nMoveNumber));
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
        const uint8_t verdict = child.ProbeBlackNodeInRegisters();
        if (verdict == MR_NO_MATE) {
            m.pMove->m_nScore = kFailsScore;
            return true;
        }
        if (verdict == MR_MATE) {
            m.pMove->m_nScore = kMatesScore;
            return true;
        }
    }
    if (f.nIndicationOffset != 0 && f.bUseSortIndications && node.m_pProblem && ScoreByIndication(f, m)) return true;
    if (MatchesKnownKeyMove(node, *m.pMove)) {
        m.pMove->m_nScore = -128;
        f.bIndicationDecided = true;
        return true;
    }
    return false;
}

} // namespace main_loop
