// Does Black's king walk round a pin that a White move puts on a black pawn
// short of its promotion square? Only worth asking in long problems, where
// the king has room and material to spare. The trial moves go onto the
// thread's position stack below the position, which stays as it was.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/discovered_check.h"
#include "board/trial_moves.h"
#include "search/reply_ordering_common.h"

namespace {

constexpr int kFewestPliesForKingWalk = 14;

bool IsEnPassantCapture(const TChessboard& b, const TChessMove& m) {
    return b.m_aSquares[m.m_nFrom] == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo) && b.m_aSquares[m.m_nTo] == 0;
}

// The black king steps to n, next to the promotion square, and White then
// has no stopping move that keeps its piece.
bool KingStepOutrunsPin(TChessboard& child, uint8_t pawn, uint8_t target, uint8_t n) {
    if (child.m_shPliesLeft < 1) return false;
    TChessboard& grandchild = trial_moves::ChildSlot(child);
    TChessMove step{child.BlackKingSquare(), n, 0, 0};
    const uint8_t result = grandchild.MakeBlackMove(step, false);
    if (result == 0) return false;
    if (result == 255) return true;
    TChessMove stops[kMaxMoves];
    const uint8_t count = grandchild.ListWhiteMovesStoppingBlackPawn(
        int8_t(FileOf(pawn)), int8_t(RankOf(pawn)), int8_t(FileOf(target)), int8_t(RankOf(target)),
        stops);
    return count == 0 || (stops[0].m_nScore == 1 && stops[count - 1].m_nScore == 1);
}

} // namespace

bool TChessboard::DoesBlackBreakPinOfPawn(const TChessMove& move, uint8_t pawnSquare, uint8_t target) {
    if (m_shPliesLeft < kFewestPliesForKingWalk || m_shPliesLeft >= kBoardStackSize) return false;
    if (!m_pContext || !m_pContext->m_aBoardStack) return false;
    const uint8_t king = BlackKingSquare();
    if (KingDistance(king, pawnSquare) != 1 || KingDistance(king, target) > 1) return false;
    if (!IsPromotionMaterialConditionMet()) return false;
    const bool discovers = IsEnPassantCapture(*this, move) ? DoesWhiteMoveDiscoverCheck(move)
                                                           : white_move_check::UncoversCheckOnBlackKing(*this, move);
    if (discovers) return false;

    TChessboard& child = trial_moves::ChildSlot(*this);
    TChessMove played = move;
    if (!child.MakeWhiteMove(played)) return true;
    if (reply_ordering::FindEarlierRepetition(child)) return true;
    if (child.m_nBlackChecker != kNoSquare) return false;
    if (trial_moves::CountBlackKingFlightsKingLifted(child) <= 1) return false;

    const int kf = FileOf(king), kr = RankOf(king);
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t n = SquareOf(f, r);
            if (IsBlackPiece(m_aSquares[n]) || KingDistance(n, target) != 1) continue;
            const uint8_t pawn = child.m_aSquares[pawnSquare];
            child.m_aSquares[pawnSquare] = 0;
            const bool guarded = child.IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r));
            child.m_aSquares[pawnSquare] = pawn;
            if (!guarded && KingStepOutrunsPin(child, pawnSquare, target, n)) return true;
        }
    }
    return false;
}
