// The ordered set of moves kept by the problem, the root and the per-move
// analyses: one element per from, to and promotion kind.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <stdexcept>
#include <utility>

#include "board/chess_types.h"

// Orders moves by from, to and promotion kind; the flag bits above the kind
// and the score byte take no part.
struct TMoveKindLess {
    bool operator()(const TChessMove& a, const TChessMove& b) const {
        if (a.m_nFrom != b.m_nFrom) return a.m_nFrom < b.m_nFrom;
        if (a.m_nTo != b.m_nTo) return a.m_nTo < b.m_nTo;
        return (a.m_nPromotion & 0x1F) < (b.m_nPromotion & 0x1F);
    }
};
using TMoveSet = std::set<TChessMove, TMoveKindLess>;
// Move evaluations as texts, one per move kind (the map's insert keeps the
// first text of a kind); the window paints them on the board.
using TMoveTextMap = std::map<TChessMove, std::string, TMoveKindLess>;

// The element of the move's kind and whether it was inserted now (1) or was
// already there (0, the set unchanged, the first move's score kept).
using TMoveSetResult = std::pair<TMoveSet::iterator, uint8_t>;

inline TMoveSetResult& MoveMapLowerBound(TMoveSet& set, TMoveSetResult& result, const TChessMove& move) {
    auto it = set.lower_bound(move);
    if (it != set.end() && !set.key_comp()(move, *it)) {
        result = {it, 0};
        return result;
    }
    if (set.size() >= set.max_size()) throw std::length_error("set<T> too long");
    result = {set.emplace_hint(it, move), 1};
    return result;
}

// Ordering that puts the members of one set before every other move.
struct TSetMembershipOrder {
    const TMoveSet* m_pSet;
    bool Contains(const TChessMove& m) const { return m_pSet->find(m) != m_pSet->end(); }
    bool operator()(const TChessMove& a, const TChessMove& b) const { return Contains(a) && !Contains(b); }
};

// Puts the set's members in front (move_set.cpp).
void SortMovesBySetMembership(TChessMove* first, TChessMove* last, const TSetMembershipOrder& order);
