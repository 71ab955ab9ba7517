// The members of a move set moved in front of a move array.
#include "heuristics/move_set.h"

void SortMovesBySetMembership(TChessMove* first, TChessMove* last, const TSetMembershipOrder& order) {
    std::partition(first, last, [&](const TChessMove& m) { return order.Contains(m); });
}
