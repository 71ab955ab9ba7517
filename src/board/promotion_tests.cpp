// Pawns one or two steps from promotion: safe promotion, unstoppable pawns,
// the king's escort and the black pawns a white king step would let run.
// Pieces lifted for a test go back before each function returns.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/light_promotion_tests.h"

namespace {

using trial_moves::TLiftedSquare;

bool HasBlackOfficer(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0;
}

bool HasWhiteOfficer(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 0;
}

} // namespace

// ---- Pawn promotion tests ----

bool TChessboard::CanWhitePawnPromoteSafely() {
    // The king's square is read once because the king is judged by distance below, while the
    // attack test leaves it out.
    const uint8_t blackKing = BlackKingSquare();
    for (uint8_t b = 48; b < 56; ++b) {
        if (m_aSquares[b] != WP) continue;
        const int f = FileOf(b);
        uint8_t targets[3];
        int n = 0;
        // A straight push needs an empty square and a capture needs a black piece. The file tests
        // stop b + 7 and b + 9 from wrapping round the board edge for pawns on the a and h files.
        if (m_aSquares[b + 8] == 0) targets[n++] = uint8_t(b + 8);
        if (f > 0 && IsBlackPiece(m_aSquares[b + 7])) targets[n++] = uint8_t(b + 7);
        if (f < 7 && IsBlackPiece(m_aSquares[b + 9])) targets[n++] = uint8_t(b + 9);
        for (int i = 0; i < n; ++i) {
            const uint8_t t = targets[i];
            if (KingDistance(t, blackKing) < 2) continue;
            // The pawn is off the board during the attack test, so a rook on e1 behind a pawn on
            // e7 counts as attacking e8. It goes back at the end of each pass, also on the early
            // return.
            TLiftedSquare lifted(*this, b);
            if (!IsSquareAttackedByBlackExceptKing(int8_t(FileOf(t)), int8_t(RankOf(t)))) return true;
        }
    }
    return false;
}

bool TChessboard::IsWhitePawnUnstoppable(uint8_t square) const {
    // Ranks count from 0. For a pawn on e7 (rank 6), a black king on c6 is two steps away on rank
    // 5 and still stops it; on e5 (rank 4) it is too far behind.
    if (KingDistance(square, BlackKingSquare()) <= 2 && m_nBlackKingRank >= RankOf(square) - 1) return false;
    if (!HasBlackOfficer(*this)) return true;
    const int8_t f = int8_t(FileOf(square));
    // Once Black has officers, neither the promotion square nor the pawn's own square may be
    // attacked.
    if (IsSquareAttackedByBlackExceptKing(f, 7)) return false;
    return !IsSquareAttackedByBlackExceptKing(f, int8_t(RankOf(square)));
}

bool TChessboard::HasUnstoppableWhitePawn() const {
    for (uint8_t s = 48; s < 56; ++s)
        if (m_aSquares[s] == WP && IsWhitePawnUnstoppable(s)) return true;
    return false;
}

bool TChessboard::IsBlackPawnUnstoppable(uint8_t square) const {
    // Mirror of the white test: against a pawn on e2 (rank 1), a white king on c3 is in time and
    // one on e4 is not.
    if (KingDistance(square, WhiteKingSquare()) <= 2 && m_nWhiteKingRank <= RankOf(square) + 1) return false;
    if (!HasWhiteOfficer(*this)) return true;
    const int8_t f = int8_t(FileOf(square));
    uint8_t attacker;
    // Unlike the white version, only unpinned attackers count, so a pinned white piece does not
    // stop the pawn. The attacker's square is required by the call but not used.
    if (FindUnpinnedWhiteAttackerExceptKing(f, 0, &attacker)) return false;
    return !FindUnpinnedWhiteAttackerExceptKing(f, int8_t(RankOf(square)), &attacker);
}

uint8_t TChessboard::FindUnstoppableBlackPawn() const {
    for (uint8_t s = 8; s < 16; ++s)
        // exact code: a marked pawn's push is refused
        if (m_aSquares[s] == BP && IsBlackPawnUnstoppable(s)) return s;
    return kNoSquare;
}

bool TChessboard::DoesWhiteKingEscortPawn(int8_t file, int8_t rank) const {
    if (rank < 5 || std::abs(m_nWhiteKingFile - file) != 1) return false;
    // With the king on a neighbouring file, a pawn on e6 needs it on d7 or f7 exactly, while a
    // pawn on e7 accepts the seventh or the eighth rank.
    return rank == 5 ? m_nWhiteKingRank == 6 : m_nWhiteKingRank >= 6;
}

bool TChessboard::DoesWhiteKingMoveReleaseBlackPawn(uint8_t square) {
    const uint8_t king = WhiteKingSquare();
    for (uint8_t i = 8; i < 24; ++i) {
        if (m_aSquares[i] != BP) continue; // exact code: a marked pawn's push is refused
        const bool thirdRank = i >= 16;
        const uint8_t step = uint8_t(i - 8);
        // The king's own square counts as free, since the king is about to leave it.
        const auto freeForPawn = [&](uint8_t s) { return m_aSquares[s] == 0 || s == king; };
        if (!freeForPawn(step) || (thirdRank && !freeForPawn(uint8_t(i - 16)))) continue;

        const int8_t sf = int8_t(FileOf(step)), sr = int8_t(RankOf(step));
        bool heldNow;
        if (square == king) {
            // Lifting the king opens the lines that run through its square before the step square
            // is tested.
            TLiftedSquare lifted(*this, king);
            heldNow = IsSquareAttackedByWhiteScanning(sf, sr);
        } else {
            heldNow = IsSquareAttackedByWhite(sf, sr);
        }
        // A pawn whose step is not held before the king move cannot be released by it, so it is
        // passed over.
        if (!heldNow) continue;

        // The king moved to `square` (nothing to move when it stands there).
        const uint8_t savedTarget = m_aSquares[square];
        const uint8_t savedChecker = m_nWhiteChecker;
        if (square != king) {
            m_aSquares[square] = WK;
            m_aSquares[king] = 0;
            m_nWhiteKingFile = int8_t(FileOf(square));
            m_nWhiteKingRank = int8_t(RankOf(square));
            // The stored checker belongs to the old king square, so it is cleared for the trial
            // and put back with the king's file and rank.
            m_nWhiteChecker = kNoSquare;
        }
        // For a second-rank pawn dr is -1, off the board. That is why each use of it below sits
        // behind thirdRank.
        const int8_t df = int8_t(FileOf(i)), dr = int8_t(RankOf(i) - 2);
        bool held = thirdRank && IsSquareAttackedByWhite(df, dr);
        held = held || IsSquareAttackedByWhite(sf, sr);
        held = held || (thirdRank && HasWhiteMoveExceptPiece(df, dr));
        if (square != king) {
            // The board is put back before the verdict is used, because the return below leaves
            // the loop at once.
            m_aSquares[square] = savedTarget;
            m_aSquares[king] = WK;
            m_nWhiteKingFile = int8_t(FileOf(king));
            m_nWhiteKingRank = int8_t(RankOf(king));
            m_nWhiteChecker = savedChecker;
        }
        if (!held) return true;
    }
    return false;
}

// ---- Safe promotion test ----

// White to move Black is never in check, so the reply orderings' test asks
// exactly this.
bool TChessboard::HasSafeWhitePromotion() { return light_promotion::FindSafeWhitePromotion(*this) != 0; }

bool TChessboard::HasWhiteNewQueenOrSafePromotion(int) {
    // The flag alone is not enough: a white queen must still be on the board.
    if (m_aPieceCounts[PC_WQ] >= 1 && (m_shStateFlags & STF_WHITE_QUEEN_PROMOTED)) return true;
    return HasSafeWhitePromotion();
}

bool TChessboard::HasWhiteJustPromotedOrSafePromotion() {
    // The parent's m_move is the move that led to the parent, so with White to move it is White's
    // own previous move. A root position has no parent and falls through to the promotion test.
    if (m_aPieceCounts[PC_WQ] >= 1 && m_pParent && m_pParent->m_move.PromotionKind() == PK_QUEEN) return true;
    return HasSafeWhitePromotion();
}
