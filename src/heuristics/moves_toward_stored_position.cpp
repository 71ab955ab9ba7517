// The white move that starts a short line back to a position stored with the
// problem, for the node filter of long problems; the comparisons and the
// forcing search come with the position's target searches.
#include <algorithm>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

// Looks for one white move after which play can still run into the target, and adds it to the set.
// The comparisons gate the search: either one returning true, or more than one man listed for a
// side, ends it before any move is generated. The moves are then ordered toward the target and
// tried on a child board, and the first that succeeds ends the method.
template <class TMoveSet>
bool TChessboard::FindMoveTowardStoredPosition(const TChessboard& target, const TSquareList& blackPawns,
                                               TMoveSet& set) {
    TSquareList whiteMen{}, blackMen{};
    if (CompareWhiteMenWithTarget(target, blackPawns, whiteMen) ||
        CompareBlackMenWithTarget(target, blackPawns, blackMen))
        return false;
    if (whiteMen.m_nCount > 1 || blackMen.m_nCount > 1) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n <= 0) return false;
    OrderWhiteMovesTowardTarget(moves, uint8_t(n), target.m_aSquares, blackPawns);
    const size_t sizeBefore = set.size();
    const bool inPlace = whiteMen.m_nCount == 0 && blackMen.m_nCount == 0;
    for (int pass = 0; pass < 2; ++pass) {
        // While a man is still listed, the whole move list is tried with two plies before any move
        // gets four, so a shorter way wins over a better place in the ordering. With both lists
        // empty, the single pass uses four at once.
        const uint16_t plies = inPlace || pass == 1 ? 4 : 2;
        for (int i = 0; i < n; ++i) {
            if (moves[i].m_nScore == 127) continue; // refused
            TChessboard& child = ChildSlot(*this);
            TChessMove played = moves[i];
            if (!child.MakeWhiteMove(played)) continue;
            const bool reaches =
                (!inPlace && child.MatchesTargetPosition(target.m_aSquares, blackPawns)) ||
                child.CanReachTargetPosition(plies, target.m_aSquares, blackPawns, false, false);
            if (!reaches) continue;
            TChessMove recorded = moves[i];
            recorded.m_nScore = 0;
            set.insert(recorded);
            return true;
        }
        if (inPlace || set.size() != sizeBefore) break;
    }
    return set.size() != sizeBefore;
}

template bool TChessboard::FindMoveTowardStoredPosition<TMoveSet>(const TChessboard&, const TSquareList&,
                                                                      TMoveSet&);
