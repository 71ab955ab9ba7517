// Short-mate tests that the analysis of Black's defence asks of a position:
// the one reply that escapes every short mate, and whether White's mate runs
// along a single line. Every position they make lives in the context's stack
// slot above the position it came from, so the caller's positions stay intact.
#include "board/chessboard.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kRefused = 0;
constexpr uint8_t kMade = 1;

bool CanMakeChild(const TChessboard& position) { return position.m_pContext && position.m_shPliesLeft > 0; }

TChessboard& ChildSlot(TChessboard& position) {
    TChessboard& child = position.m_pContext->m_aBoardStack[position.m_shPliesLeft];
    child = position;
    child.m_pParent = &position;
    return child;
}

bool DoesWhiteMateWithinPliesLeft(TChessboard& position);

// Black to move after White's move: mated now, or mated within the plies left
// whatever Black replies. A reply that refutes at once escapes.
bool IsBlackLost(TChessboard& position) {
    TChessMove replies[kMaxMoves];
    const uint8_t count = position.GenerateLegalBlackMoves(replies);
    const bool inCheck = position.m_nBlackChecker != kNoSquare;
    if (count == 0) return inCheck; // stalemate is no mate
    if (position.m_shPliesLeft == 0) return false;
    bool anyMade = false;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& next = ChildSlot(position);
        const uint8_t made = next.MakeBlackMove(replies[i], false);
        if (made == kRefused) continue;
        if (made != kMade) return false;
        anyMade = true;
        if (!DoesWhiteMateWithinPliesLeft(next)) return false;
    }
    return anyMade || inCheck;
}

bool IsMatingMove(TChessboard& position, const TChessMove& move) {
    if (!CanMakeChild(position)) return false;
    TChessboard& after = ChildSlot(position);
    TChessMove made = move;
    return after.MakeWhiteMove(made) && IsBlackLost(after);
}

// White to move. Up to four moves the fixed-depth tests answer (each reaches
// only as far as the plies left); deeper, every move is tried.
bool DoesWhiteMateWithinPliesLeft(TChessboard& position) {
    if (!CanMakeChild(position)) return false;
    if (position.m_shPliesLeft < 9) return position.IsMateInFour();
    TChessMove moves[fixed_depth_mates::kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(position, moves);
    for (int i = 0; i < count; ++i)
        if (IsMatingMove(position, moves[i])) return true;
    return false;
}

// White to move: exactly one move mates within the plies left.
bool FindOnlyMatingMove(TChessboard& position, TChessMove& only) {
    TChessMove moves[fixed_depth_mates::kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(position, moves);
    int mating = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsMatingMove(position, moves[i])) continue;
        if (++mating > 1) return false;
        only = moves[i];
    }
    return mating == 1;
}

} // namespace

bool TChessboard::HasUniqueMateLine(const TChessMove& move) {
    if (!CanMakeChild(*this)) return false;
    TChessboard& after = ChildSlot(*this);
    TChessMove made = move;
    if (!after.MakeWhiteMove(made)) return false;
    TChessMove replies[kMaxMoves];
    const uint8_t count = after.GenerateLegalBlackMoves(replies);
    if (count == 0) return after.m_nBlackChecker != kNoSquare; // the line has reached its mate
    if (after.m_shPliesLeft == 0) return false;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& next = ChildSlot(after);
        if (next.MakeBlackMove(replies[i], false) != kMade) continue;
        TChessMove only{};
        if (FindOnlyMatingMove(next, only) && next.HasUniqueMateLine(only)) return true;
    }
    return false;
}
