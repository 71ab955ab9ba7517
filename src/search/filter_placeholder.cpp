// Empty forms of the node move filter's services that the root-move filter
// calls, until the node move filter is built. None proves a mate or drops a
// move: the per-move analysis lets every legal reply survive.
#include <algorithm>

#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

bool IsEdge(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}

bool IsCorner(int square) {
    return square == 0 || square == 7 || square == 56 || square == 63;
}

} // namespace

// Empty form: plays the move and counts Black's legal replies by kind,
// with no look-ahead (no reply is found mated).
int16_t TChessboard::AnalyseMoveAnswers(TMoveAnswerRecord& record, bool, bool) {
    TChessboard* child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    record.m_pChild = child;
    TChessMove move = record.m_move;
    const bool made = move.IsNull() ? child->MakeWhiteNullMoveIfNotInCheck() : child->MakeWhiteMove(move);
    if (!made) return -1;
    const uint8_t checker = child->m_nBlackChecker;
    record.m_bGivesCheck = checker != kNoSquare;
    record.m_bDoubleOrDiscoveredCheck = record.m_bGivesCheck && (checker == 64 || checker != move.m_nTo);

    TChessMove replies[kMaxMoves];
    const uint8_t n = child->GenerateLegalBlackMoves(replies);
    const uint8_t king = child->BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove& reply = replies[i];
        if (record.m_nAnswersTried < 255) ++record.m_nAnswersTried;
        if (reply.m_nFrom == reply.m_nTo) continue; // a pass
        const uint8_t code = child->m_aSquares[reply.m_nFrom];
        if ((code & 0x1F) == PK_PAWN) {
            ++record.m_nPawnAnswers;
            if (RankOf(reply.m_nTo) == 0) ++record.m_nPromotingAnswers;
        }
        if (code == BK && IsEdge(reply.m_nTo) && !IsCorner(reply.m_nFrom)) ++record.m_nEdgeKingAnswers;
        if (!move.IsNull() && reply.m_nTo == move.m_nTo && KingDistance(king, reply.m_nTo) > 1)
            ++record.m_nDistantCapturesOfMoved;
    }
    return int16_t(n);
}

// Empty form: counted as well defended, so no bonus depends on it.
uint8_t TChessboard::CountBlackDefendersNearKing() {
    return 255;
}

// Empty form: no attackers counted.
uint8_t TChessboard::CountWhiteAttackersNearBlackKing() {
    return 0;
}

// Empty form: never blocked.
bool TChessboard::IsBlockedPawnStructure() {
    return false;
}

// Empty form: no move qualifies.
uint8_t TChessboard::CountQualifyingQuietMoves(uint8_t, const TChessMove*) {
    return 0;
}

// Empty forms: the bishop counts as active.
bool TChessboard::IsBishopNearBlackKing(uint8_t, uint8_t) const {
    return true;
}
bool TChessboard::CanBishopStepToCentre(uint8_t) {
    return true;
}

// Empty forms: no sea-snake containers, no tablebase state.
void TChessboard::PrepareSeaSnakeContainers() {}
void TChessboard::ResetTablebaseState() {}

// Empty forms: no tablebase answer gives a verdict.
void TChessboard::FillAnswerMapFromTablebase(const TLiChessAnswer*, TKnownResultMap& map) {
    map.clear();
}
uint8_t TChessboard::FilterMovesByAnswerMap(TChessMove*, uint8_t count, const TKnownResultMap&) {
    return count;
}
bool AnswerMapHasDecisiveEntry(const TKnownResultMap&) {
    return false;
}

uint8_t MergeSeaSnakeCandidates(TChessboard&, TChessMove* candidates, uint8_t candidateCount, const TChessMove* given,
                                uint8_t givenCount, const TAnswerCountMap* pKeyMap) {
    int total = candidateCount;
    for (uint8_t i = 0; i < givenCount; ++i) {
        TChessMove m = given[i];
        if (pKeyMap) m.m_nScore = int8_t(GetAnswerCountFromMap(m, *pKeyMap));
        TChessMove* end = candidates + candidateCount;
        TChessMove* hit = std::find_if(candidates, end, [&](const TChessMove& c) {
            return c.m_nFrom == m.m_nFrom && c.m_nTo == m.m_nTo && c.PromotionKind() == m.PromotionKind();
        });
        if (hit != end)
            *hit = m;
        else if (total < 2 * kMaxMoves)
            candidates[total++] = m;
    }
    return uint8_t(std::min(total, int(kMaxMoves)));
}
