// Does White, to move, force mate within n moves? The FindForcedMate search
// node of kind 3 without special heuristics in its quicker-mate step and with
// n as its move cap; it never splits. The special-heuristic cut-off test asks
// it with n = 4.
#include "search/ffm_search_node.h"

namespace {

// The register probe, the quicker-mate step with FindMateIterative<3> above a
// budget of 15, the filter; no split. Its progress point stamps the tick
// whether or not an observer listens, as the white node's does. Its rescue
// search watches Black's first officer by kind. Its mates are stored after a
// scheduler cancel too. Its key test is the register's own, which judges
// castling from the search root, and so is its repetition's castling count.
// Its quicker-mate members are the ordinary solving's.
constexpr TFFMNodeRules kRecursiveRules{true, false, true, true, true, 3, true, true, true, false, true, true};

} // namespace

bool TChessboard::FindMateInMovesRecursive(uint16_t n) {
    return FindMateFFMWithRules(*this, TFFMVariant{3, 0, 0, 1, 0, 9}, n, kRecursiveRules) != 0;
}
