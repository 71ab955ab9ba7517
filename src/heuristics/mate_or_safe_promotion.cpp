// A forced line of a few levels that ends in mate or in a queen Black cannot
// take; the candidate generator keeps a white move only when one exists.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

using trial_moves::ChildSlot;

namespace {

// The new queen on `q` survives Black's answer (the position after the
// promotion, Black to move).
bool IsPromotedQueenSafe(TChessboard& q, uint8_t square) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    const uint8_t king = q.BlackKingSquare();
    const bool kingNext = KingDistance(king, square) == 1;
    if (q.m_nBlackChecker == kNoSquare || q.m_nBlackChecker == square) {
        if (kingNext && !q.IsSquareAttackedByWhite(f, r)) return false;
        uint8_t taker;
        return !q.FindUnpinnedBlackAttackerExceptKing(f, r, &taker);
    }
    // Another piece checks: only the king may answer, and only by taking.
    if (!kingNext) return true;
    trial_moves::TLiftedSquare lift(q, king);
    return q.IsSquareAttackedByWhiteScanning(f, r);
}

} // namespace

template <int Level> bool TChessboard::IsMateOrSafeQueenPromotion() {
    static_assert(Level >= 1 && Level <= 4);
    if (HasMateInOne()) return true;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (moves[i].PromotionKind() == PK_QUEEN && IsPromotedQueenSafe(child, moves[i].m_nTo)) return true;
        if constexpr (Level < 4) {
            if (m_shPliesLeft < 2) continue;
            TChessMove replies[kMaxMoves];
            const int nr = trial_moves::GenerateBlackMoves(child, replies);
            if (nr < 0) continue;
            bool fails = false, made = false;
            for (int j = 0; j < nr && !fails; ++j) {
                TChessboard& grandchild = ChildSlot(child);
                const uint8_t r = grandchild.MakeBlackMove(replies[j], false);
                if (r == 0) continue;
                if (r == 255) {
                    fails = true;
                    break;
                }
                made = true;
                // The middle and inner levels go by the names their own texts give them.
                if constexpr (Level == 2) fails = !grandchild.CanWhiteForceMateOrSafeQueenInTwo();
                else if constexpr (Level == 3)
                    fails = !grandchild.CanWhiteMateOrPromoteSafelyNow();
                else fails = !grandchild.IsMateOrSafeQueenPromotion<Level + 1>();
            }
            if (fails) continue;
            if (made || child.m_nBlackChecker != kNoSquare) return true;
        }
    }
    return false;
}

template bool TChessboard::IsMateOrSafeQueenPromotion<1>();
template bool TChessboard::IsMateOrSafeQueenPromotion<2>();
template bool TChessboard::IsMateOrSafeQueenPromotion<3>();
template bool TChessboard::IsMateOrSafeQueenPromotion<4>();
