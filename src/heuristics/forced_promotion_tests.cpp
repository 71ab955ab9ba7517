// Whether White can force a pawn through: on the position itself (with the
// square rule against a bare king), after taking on a square, with a piece
// taken off, and the safe promotion after every black reply. Trial moves go
// to the ply stack below the position, which is left as it was.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// Each test below asks this before it plays a trial move, because the move is made on the next
// slot of the ply stack. Without a context, a stack or a ply left there is no such slot.
bool HasChildRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

bool HasWhitePawnOnBoard(const TChessboard& b) {
    for (uint8_t c : b.m_aSquares)
        if (c == WP) return true;
    return false;
}

// Nothing lies between the square and the king on a common line.
bool IsOnOpenLineToKing(const uint8_t* sq, int s, int kf, int kr) {
    const int f = FileOf(s), r = RankOf(s);
    const int df = kf - f, dr = kr - r;
    // Only a shared rank, file or diagonal passes. The walk below stops solely on the king's
    // square, so an unaligned pair would step past it and off the board. From a1 to a king on d4
    // the step is (1, 1), and b2 and c3 must be empty.
    if (!(df == 0 || dr == 0 || std::abs(df) == std::abs(dr)) || (df == 0 && dr == 0)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int x = f + sf, y = r + sr; x != kf || y != kr; x += sf, y += sr)
        if (sq[SquareOf(x, y)] != 0) return false;
    return true;
}

} // namespace

bool TChessboard::IsWhitePromotionUnpreventable() {
    if (!HasWhitePawnOnBoard(*this)) return false;
    if (HasChildRoom(*this) && CanWhiteForcePromotion(FP_BLACK_WITHOUT_CHECK)) return true;
    const uint8_t* n = m_aPieceCounts;
    // From here on Black may have only king and pawns, since the test below measures nothing but
    // the king's distance and the pieces ahead of the pawn.
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] != 0) return false;
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int f = FileOf(s), r = RankOf(s);
        // The king is inside the pawn's square. For a pawn on e5, 7 - r is 3, so a king on h5
        // (three files away) catches it and one on a5 (four away) does not.
        if (m_nBlackKingRank >= r && std::abs(m_nBlackKingFile - f) <= 7 - r) continue;
        bool blocked = false;
        for (int x = std::max(0, f - 1); x <= std::min(7, f + 1) && !blocked; ++x)
            for (int y = r + 1; y < 8 && !blocked; ++y) blocked = IsBlackPiece(m_aSquares[SquareOf(x, y)]);
        if (!blocked) return true;
    }
    return false;
}

bool TChessboard::CanWhiteCaptureAndForcePromotion(uint8_t square) {
    bool pawnHigh = false;
    for (int s = 48; s < 64 && !pawnHigh; ++s) pawnHigh = m_aSquares[s] == WP;
    // The capture and Black's replies need two plies below this one.
    if (!pawnHigh || m_shPliesLeft < 3 || !HasChildRoom(*this)) return false;
    TChessMove captures[kMaxMoves];
    const uint8_t n = GenerateLegalWhiteCapturesOnSquare(square, captures);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        // Black is to move in the child, so every legal reply must leave the promotion, and there
        // must be at least one: a capture that leaves Black no legal move does not count.
        if (child.MakeWhiteMove(captures[i]) && child.CanWhiteForcePromotion(FP_BLACK_WITHOUT_CHECK)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteForcePromotionWithoutPiece(uint8_t square) {
    const uint8_t savedChecker = m_nWhiteChecker;
    const int wf = m_nWhiteKingFile, wr = m_nWhiteKingRank;
    const uint8_t code = LiftPiece(square);
    const int df = std::abs(FileOf(square) - wf), dr = std::abs(RankOf(square) - wr);
    // Lifting the piece can change White's check only by opening its line to the king or by
    // removing a checking knight (1 by 2 squares away, product 2). Otherwise the stored checker
    // still holds.
    if (IsOnOpenLineToKing(m_aSquares, square, wf, wr) || (code == BN && df * dr == 2)) {
        uint8_t found = 0;
        m_nWhiteChecker = FindBlackAttackerExceptKing(int8_t(wf), int8_t(wr), &found) ? uint8_t(found & 63) : kNoSquare;
    }
    bool answer = false;
    // With White to move, a black king left attacked by the lift is an illegal position, so the
    // answer stays false. There is no early return, as the piece and checker must still be put
    // back.
    const bool exposesBlackKing = IsWhiteToMove() &&
                                  IsOnOpenLineToKing(m_aSquares, square, m_nBlackKingFile, m_nBlackKingRank) &&
                                  IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank);
    if (!exposesBlackKing) {
        const bool room = IsWhiteToMove() ? HasChildRoom(*this) : m_shPliesLeft >= 2 && HasChildRoom(*this);
        answer = room && CanWhiteForcePromotion(FP_BLACK_WITHOUT_CHECK);
    }
    PutPiece(square, code);
    m_nWhiteChecker = savedChecker;
    return answer;
}

bool TChessboard::HasSafePromotionAfterEveryBlackReply() {
    if (m_shPliesLeft < 2 || !HasChildRoom(*this)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    bool played = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255 || !child.HasSafeWhitePromotion()) return false;
        played = true;
    }
    // With no legal reply, mate counts as success and stalemate as failure.
    return played || m_nBlackChecker != kNoSquare;
}
