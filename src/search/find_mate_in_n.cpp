// The FindMate-in-n entries: does White, to move, force mate within n moves
// (and within the plies left)? Bounded proofs for the node move filter and the
// special-heuristic cut-off test. Each entry is the FindForcedMate search node
// of its kind with n as the move cap; they differ in the kind, the
// VerifyHeuristics setting, the queen cap and the node's steps they keep.
#include "search/ffm_search_node.h"

namespace {

// FindMateInMoves and FindMateInMovesByThreats: no register probe, the
// quicker-mate step with FindMateIterative<7> above a budget of 15, no split.
// FindMateInMoves re-checks a reply with FindMateInMoves<3>, which is
// FindMateInMovesByThreats: the node of its partner row under these rules.
constexpr TFFMNodeRules kUncappedRules{false, false, true, true, true, 7, false, false, false, true};
// The capped entries: the register probe, no quicker-mate step, no filter, no
// split; kind 0 plays every candidate its generator hands out.
constexpr TFFMNodeRules kCappedRules{true, false, false, false, false, 0};

} // namespace

uint8_t TChessboard::FindMateInMoves(uint16_t n) {
    return FindMateFFMWithRules(*this, TFFMVariant{2, 1, 0, 1, 0, 9}, n, kUncappedRules);
}

uint8_t TChessboard::FindMateInMovesByThreats(uint16_t n) {
    return FindMateFFMWithRules(*this, TFFMVariant{3, 1, 0, 1, 0, 9}, n, kUncappedRules);
}

uint8_t TChessboard::FindMateInMovesByThreatsCapped(uint16_t n) {
    return FindMateFFMWithRules(*this, TFFMVariant{3, 0, 0, 1, 1, 9}, n, kCappedRules);
}

uint8_t TChessboard::FindMateInMovesByChecksCapped(uint16_t n) {
    return FindMateFFMWithRules(*this, TFFMVariant{0, 0, 0, 1, 1, 9}, n, kCappedRules);
}
