// The expected order of White's first moves (a regression aid) and the
// SH_ZUGZWANG move map, both fed by the root-move filter.
#include <algorithm>

#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// Squares run from 0 to 63, so adding 64 marks a square and still lets it be recovered: 28 becomes
// 92, and 92 - 64 gives 28 again.
constexpr uint8_t kFailedMark = 64;

// Keeps the rank and turns file f into 7 - f: square 12 (file 4) gives 12 - 4 + 3 = 11.
uint8_t MirrorFile(uint8_t square) { return uint8_t(square - FileOf(square) + (7 - FileOf(square))); }

} // namespace

void TChessProblem::CheckExpectedSortWhiteMoves(const TChessMove* moves, uint8_t count, TChessboard* pPosition) {
    std::vector<TChessMove>& expected = m_expectedSortWhiteMoves.m_moves;
    if (expected.empty()) return;
    // With a position given, the root filter works on a local copy, so the caller's list keeps its
    // order. The call then repeats with a null position, which does the comparing.
    if (pPosition) {
        TChessMove copy[kMaxMoves + 8];
        std::copy(moves, moves + std::min<int>(count, kMaxMoves), copy);
        uint8_t decided = 0, levelHint = 0, retry = 0;
        const uint8_t kept =
            pPosition->FilterNodeMoves(uint8_t(std::min<int>(count, kMaxMoves)), copy, decided, levelHint, false, retry);
        CheckExpectedSortWhiteMoves(copy, kept, nullptr);
        return;
    }
    // The expected list is written for the unmirrored board, so its squares are mirrored before
    // they meet the moves of a mirrored one.
    const bool mirrored = m_bMirrorPass != 0 || m_bMirrored != 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        TChessMove& entry = expected[i];
        // An entry marked by an earlier check is compared as it was written.
        TChessMove wanted = entry;
        if (wanted.m_nFrom >= kFailedMark) wanted.m_nFrom = uint8_t(wanted.m_nFrom - kFailedMark);
        if (wanted.m_nTo >= kFailedMark) wanted.m_nTo = uint8_t(wanted.m_nTo - kFailedMark);
        if (mirrored) {
            wanted.m_nFrom = MirrorFile(wanted.m_nFrom);
            wanted.m_nTo = MirrorFile(wanted.m_nTo);
        }
        // A list that ends too early is a mismatch as well; moves beyond the expected ones are not
        // looked at.
        if (i < count && IsSameMove(wanted, moves[i])) continue;
        // Only the first mismatch is marked, because the loop ends here.
        m_nExpectedSortVerdict = 2;
        if (entry.m_nFrom < kFailedMark) entry.m_nFrom = uint8_t(entry.m_nFrom + kFailedMark);
        if (entry.m_nTo < kFailedMark) entry.m_nTo = uint8_t(entry.m_nTo + kFailedMark);
        RequestStop();
        break;
    }
    // A verdict of 2 from an earlier check stays; 1 is set only while there is no verdict yet.
    if (m_nExpectedSortVerdict.load() == 0) m_nExpectedSortVerdict = 1;
    if (m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVESONLY) RequestStop();
}

void TChessProblem::RecordZugzwangMovePosition(const TChessboard& position, const TChessMove& move,
                                               const std::array<uint8_t, 24>& analysis) {
    if (!m_pZugzwangMoves) m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>();
    TChessboard after = position;
    // A move with equal from and to squares is not played; its entry keeps the position as it was
    // passed in.
    if (move.m_nFrom != move.m_nTo && position.m_pContext && position.m_pContext->m_aBoardStack) {
        // Played on the stack slot below the position, as the searches do.
        TChessboard& child = position.m_pContext->m_aBoardStack[position.m_shPliesLeft];
        child = position;
        child.m_pParent = &position;
        TChessMove played = move;
        (void)child.MakeWhiteMove(played);
        after = child;
    }
    // The map is keyed by the move, so recording the same move again overwrites its position and
    // analysis.
    TZugzwangMoveEntry& entry = (*m_pZugzwangMoves)[move];
    entry.m_position = after;
    entry.m_aAnalysis = analysis;
}
