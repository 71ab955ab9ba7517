// The register-backed short mate searches the cut-off rules ask after a
// black reply: the nine-ply and five-ply forcing searches, the mate in two
// by a check that leaves one reply, and the mate in two near the black king.
// Each asks the temporary register first and stores what it proved; none
// touches the caller's found-move slot.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "register/short_mate_tests.h"
#include "search/search_context.h"

namespace {

using namespace short_mate_tests;

// 1 mate known, 0 no mate known within the search's bound, 254 unknown.
uint8_t Probe(TChessboard& b, uint16_t bound) {
    if (!b.m_pContext || !ProbeConditionsHold(b)) return 254;
    return ProbeExactTable(b, bound);
}

// Runs one of the storing forcing searches with the caller's found move kept
// and with its stores refused after a scheduler cancel.
bool RunKeepingFoundMove(TChessboard& b, bool (*search)(TChessboard&)) {
    if (!b.m_pContext) return false;
    TSearchContext& c = *b.m_pContext;
    const TChessMove saved = c.m_foundMateMove;
    const uint8_t refuse = c.m_bShortStoresRefuseCancelled;
    c.m_bShortStoresRefuseCancelled = 1;
    const bool mate = search(b);
    c.m_bShortStoresRefuseCancelled = refuse;
    c.m_foundMateMove = saved;
    return mate;
}

} // namespace

bool TChessboard::ShortMateSearchWithRegister() {
    const uint8_t known = Probe(*this, 9);
    if (known != 254) return known == 1;
    return RunKeepingFoundMove(*this, &CutOffForcingMateInNine);
}

bool TChessboard::ShortMateSearchWithRegisterNode() {
    const uint8_t known = Probe(*this, 5);
    if (known != 254) return known == 1;
    return RunKeepingFoundMove(*this, &CutOffForcingMateInFive);
}

bool TChessboard::IsMateInTwoByCheckWithOneReply() {
    if (!m_pContext || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize) return false;
    const uint8_t known = Probe(*this, 3);
    if (known != 254) return known == 1;
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(checks[i]) || child.m_nBlackChecker == kNoSquare) continue;
        TChessMove replies[kMaxMoves];
        const int c = child.RemoveIllegalBlackMoves(replies, child.GenerateBlackCheckEvasions(replies));
        // A check without a legal reply mates: not stored, as the deeper
        // entry would claim more than was searched.
        if (c == 0) return true;
        // Under three plies the mate after the single reply would lie past
        // the horizon: a mate claimed there would be a wrong answer.
        if (c > 1 || m_shPliesLeft < 3) continue;
        const TChessMove reply = replies[0];
        if (!IsSingleCheckReplyWorthFollowing(child, reply)) continue;
        TChessboard& grandchild = trial_moves::ChildSlot(child);
        TChessMove r = reply;
        const uint8_t made = grandchild.MakeBlackMove(r, false);
        if (made == 0 || made == 255 || !grandchild.HasMateInOne()) continue;
        StoreVerdict(*this, 3, true);
        return true;
    }
    return false;
}

bool TChessboard::IsMateInTwoNearBlackKing() {
    static constexpr TShortMateTest kNearBlackKing{3, TCandidateSource::NearBlackKing, false, false};
    return RunShortMateTest(*this, kNearBlackKing);
}
