// Small operations the root-move filter runs around the per-move analysis.
#include <algorithm>

#include "board/trial_moves.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

// Sum over the squares one or two steps from the black king of the
// attackers the counter lists there.
template <class Count> uint8_t SumOverKingZone(const TChessboard& b, Count count) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    unsigned sum = 0;
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r) {
            if ((f == kf && r == kr) || !IsOnBoard(f, r)) continue;
            sum += count(int8_t(f), int8_t(r));
        }
    return uint8_t(sum);
}

} // namespace

uint8_t TChessboard::CountBlackDefendersOfKingZone() {
    return SumOverKingZone(*this, [this](int8_t f, int8_t r) {
        uint8_t scratch[40];
        return ListUnpinnedBlackAttackersExceptKing(f, r, scratch);
    });
}

uint8_t TChessboard::CountWhiteAttackersOfKingZone() {
    return SumOverKingZone(*this, [this](int8_t f, int8_t r) {
        uint8_t scratch[40];
        return ListUnpinnedWhiteAttackersExceptKing(f, r, scratch);
    });
}

uint8_t TChessboard::CountQuietThreatMoves(uint8_t count, const TChessMove* moves) {
    // No stack slot for the trial moves: nothing is counted rather than
    // written past the stack.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return 0;
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (child.m_nBlackChecker != kNoSquare || child.IsMovedWhitePieceEnPrise()) continue;
        if (child.DoesWhiteThreatenMateInOne() || child.DoesWhiteThreatenMateInTwo()) ++n;
    }
    return n;
}

uint8_t TChessboard::FilterMovesByAnswerMap(TChessMove* moves, uint8_t count, const TKnownResultMap& map) {
    TMoveSet winning;
    TMoveSetResult result;
    for (const auto& [key, set] : map) {
        const bool wins = key == 32767 || key == -32768 || (key >= 1 && key <= int(m_shPliesLeft));
        if (!wins) continue;
        for (const TChessMove& m : set) MoveMapLowerBound(winning, result, m);
    }
    if (winning.empty()) return count;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (winning.count(moves[i])) moves[kept++] = moves[i];
    return kept;
}

TMoveSetResult& MoveMapFind(TMoveSet& set, TMoveSetResult& result, const TChessMove& move) {
    return MoveMapLowerBound(set, result, move);
}

uint8_t MergeMovesWithAnswerCounts(TChessboard&, TChessMove* list, uint8_t count, const TChessMove* source,
                                   uint8_t sourceCount, const TAnswerCountMap* pKeyMap) {
    int total = count;
    for (uint8_t i = 0; i < sourceCount; ++i) {
        TChessMove m = source[i];
        if (pKeyMap) m.m_nScore = int8_t(GetAnswerCountFromMap(m, *pKeyMap));
        TChessMove* end = list + count;
        TChessMove* hit = std::find_if(list, end, [&](const TChessMove& c) {
            return c.m_nFrom == m.m_nFrom && c.m_nTo == m.m_nTo && c.PromotionKind() == m.PromotionKind();
        });
        if (hit != end)
            *hit = m;
        else if (total < 2 * kMaxMoves)
            list[total++] = m;
    }
    // Never more than a move list holds: a longer count would overflow the
    // callers' lists, and above 255 wrap in the byte result.
    return uint8_t(std::min(total, int(kMaxMoves)));
}
