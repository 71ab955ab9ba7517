// Black to move: does exactly one reply survive, and which? The deep form asks
// the quick mate tests after each reply; the light form only whether White
// mates at once. Replies are played on the child slot of the ply stack.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Walks Black's replies; `refuted` judges an accepted reply position. Stops at
// the second escaping reply or at a reply the make-move marks as ending the
// line (255).
template <typename Refuted>
bool HasSingleEscape(TChessboard& b, TChessMove* out, Refuted&& refuted) {
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    int escaped = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(b);
        TChessMove move = moves[i];
        const uint8_t result = reply.MakeBlackMove(move, false);
        if (result == 0) continue;
        if (result == 255) return false;
        if (refuted(reply, moves[i])) continue;
        *out = moves[i];
        if (++escaped > 1) return false;
    }
    return escaped == 1;
}

} // namespace

bool TChessboard::HasSingleBlackDefence(TChessMove* out) {
    return HasSingleEscape(*this, out, [](TChessboard& r, const TChessMove&) {
        if (r.HasMateInOne()) return true;
        const int plies = r.m_shPliesLeft;
        if (plies <= 1) return false;
        if (plies <= 3) return r.IsMateInTwo();
        if (plies <= 5) return r.IsMateInThreeByChecks();
        // Longer lines: the three-move check search on a copy that believes
        // five plies remain.
        TChessboard& shallow = r.m_pContext->m_aBoardStack[plies];
        shallow = r;
        shallow.m_shPliesLeft = 5;
        shallow.m_pParent = r.m_pParent;
        return shallow.IsMateInThreeByChecks();
    });
}

bool TChessboard::HasSingleBlackReplyAgainstMateInOne(TChessMove* out) {
    const uint8_t king = BlackKingSquare();
    uint8_t flights;
    {
        trial_moves::TLiftedSquare lifted(*this, king);
        flights = CountBlackKingFlightSquares();
    }
    if (flights > 1) return false;
    const uint8_t checker = m_nBlackChecker;
    return HasSingleEscape(*this, out, [checker](TChessboard& r, const TChessMove& move) {
        if (checker == kNoSquare || move.m_nTo == checker || r.m_aSquares[move.m_nTo] == BK) return false;
        return r.HasMateInOne();
    });
}
