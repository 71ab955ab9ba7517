// Black pawns far from the action are dropped from the position after a black
// reply so that the precalculated data of the smaller piece set can say that
// White cannot mate; a stalemate in the reduced position guards the answer.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "precalc/global_register.h"
#include "precalc/reduction_gate.h"
#include "search/search_context.h"

namespace {

// The first piece beyond `square` seen from `from`, along their common line;
// 0 when the line leaves the board first.
uint8_t PieceBeyond(const TChessboard& b, int from, int square) {
    // Both squares must share a rank, file or diagonal and must differ, since the signs alone give
    // the step. From file 4, rank 7 through file 2, rank 5 the step is -1, -1 and the search
    // begins at file 1, rank 4. Squares between the two are not looked at.
    const int df = Sign(FileOf(square) - FileOf(from)), dr = Sign(RankOf(square) - RankOf(from));
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr)
        if (const uint8_t code = b.m_aSquares[SquareOf(f, r)]) return code;
    return 0;
}

// Removing the pawn would open a line from a white slider to the black king.
bool ShieldsBlackKing(const TChessboard& b, int s) {
    // Pawns on the king's own file are not tested here because the caller keeps them before
    // asking.
    const int king = b.BlackKingSquare();
    if (RankOf(s) == RankOf(king)) {
        // Off the edge files a pawn on the king's rank is kept without looking for a slider, which
        // can keep too many pawns but not too few. On an edge file nothing can stand beyond it.
        if (FileOf(s) != 0 && FileOf(s) != 7) return true;
        return IsWhiteStraightSlider(PieceBeyond(b, king, s));
    }
    if (AreOnDiagonal(s, king)) return IsWhiteDiagonalSlider(PieceBeyond(b, king, s));
    return false;
}

// Removing the pawn would open a line from a black slider to the white king.
bool ShieldsWhiteKing(const TChessboard& b, int s) {
    const int king = b.WhiteKingSquare();
    // PieceBeyond needs two distinct, aligned squares, so both other cases are ruled out before
    // the call.
    if (s == king || !AreAligned(s, king)) return false;
    const uint8_t beyond = PieceBeyond(b, king, s);
    return AreOnFileOrRank(s, king) ? IsBlackStraightSlider(beyond) : IsBlackDiagonalSlider(beyond);
}

// The parent still holds the board from before the move, so an occupied arrival square there means
// a capture. An en passant capture arrives on an empty square and does not count.
bool WasLastMoveCapture(const TChessboard& b) {
    return b.m_pParent && !b.m_move.IsNull() && b.m_pParent->m_aSquares[b.m_move.m_nTo] != 0;
}

// White to move made `move` on the child slot: Black, not in check, has no legal move.
bool StalematesBlack(TChessboard& b, TChessMove move) {
    TChessboard& child = trial_moves::ChildSlot(b);
    if (!child.MakeWhiteMove(move)) return false;
    // Check is ruled out first, because having no legal reply while in check is mate, not
    // stalemate.
    if (child.m_nBlackChecker != kNoSquare) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(child, replies);
    // A negative count is a failed generation, so no stalemate is claimed from it.
    if (n < 0) return false;
    return child.RemoveIllegalBlackMoves(replies, uint8_t(n)) == 0;
}

bool AnyStalemate(TChessboard& b, const TChessMove* moves, int count) {
    for (int i = 0; i < count; ++i)
        if (StalematesBlack(b, moves[i])) return true;
    return false;
}

} // namespace

bool PassesLargeReductionGate(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const bool atRoot = b.m_shPliesLeft == b.m_shPliesAtRoot;
    if (!b.HasSpecialHeuristic(SH_SINGLEQUEENMATE)) {
        const bool promoted = (b.m_move.m_nPromotion & 0x1F) != 0;
        if (!atRoot && !WasLastMoveCapture(b) && !promoted) return false;
        const int officers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
        bool accepted = false;
        if (b.m_shPliesLeft > 7 && officers >= 2 && c[PC_WQ] == 1) {
            uint8_t q = 0;
            while (q < 64 && b.m_aSquares[q] != WQ) ++q;
            if (q < 64) {
                // Both block tests must see the board without the queen. PutPiece then restores
                // her from the square and code saved in lifted, before any further test reads the
                // board.
                TPieceRemoval lifted(&b, q);
                TSquareList scratch;
                accepted = b.AreBlackPiecesBlocked(scratch) && b.AreWhitePiecesBlockedByBlackPawns();
                b.PutPiece(lifted.m_nSquare, lifted.m_nCode);
            }
        }
        if (!accepted && !b.IsBlackBlockedWithoutWhiteQueen(true)) return false;
    }
    if (!atRoot) {
        if (c[PC_WQ] == 0) return false;
        const TSearchContext& ctx = *b.m_pContext;
        if (WasLastMoveCapture(b) && ctx.m_aSingleQueenFixedSquares.Contains(b.m_move.m_nTo) &&
            !ctx.m_aSingleQueenFreePawnSquares.Contains(b.m_move.m_nTo))
            return false;
    }
    return true;
}

bool TChessboard::CanWhiteStalemateBlack() {
    const uint8_t* c = m_aPieceCounts;
    const int officers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    TChessMove moves[kMaxMoves];
    if (officers > 0) {
        uint8_t mobile[16];
        int m = 0;
        for (int s = 0; s < 64 && m < 16; ++s) {
            if (!IsBlackPiece(m_aSquares[s]) || m_aSquares[s] == BK) continue;
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            // Men that are pinned fast or blocked in have no move to take away, so only the others
            // matter for a stalemate.
            if (IsBlackPieceImmobilisedByPin(f, r) || IsBlackPieceBlockedIn(f, r)) continue;
            mobile[m++] = uint8_t(s);
        }
        if (m > 0) {
            int n = 0;
            if (officers == 1) {
                n = m_bPieceSquaresValid ? GenerateWhiteMovesToSquareByPieceList(moves, mobile[0])
                                         : GenerateWhiteMovesToSquare(moves, mobile[0]);
            } else {
                // Every move of every piece: the stalemating move is mostly quiet.
                for (int s = 0; s < 64; ++s)
                    if (IsWhitePiece(m_aSquares[s]) && n <= kMaxMoves - trial_moves::kPieceRoom)
                        n += GenerateWhitePieceMoves(uint8_t(s), moves + n);
            }
            if (AnyStalemate(*this, moves, n)) return true;
            // The pinning moves of the last piece that can be pinned.
            n = -1;
            for (int i = 0; i < m; ++i) {
                const uint8_t s = mobile[i], code = m_aSquares[s], king = BlackKingSquare();
                const bool straight = AreOnFileOrRank(s, king), diagonal = !straight && AreOnDiagonal(s, king);
                // A slider pinned along a line it moves on can still move on that line, so the pin
                // would not freeze it. A rook on the king's file keeps its file moves, while a
                // pinned knight there has none.
                if ((straight && IsBlackStraightSlider(code)) || (diagonal && IsBlackDiagonalSlider(code))) continue;
                const bool whiteStraight = c[PC_WQ] + c[PC_WR] > 0, whiteDiagonal = c[PC_WQ] + c[PC_WB] > 0;
                if ((straight && whiteStraight) || (diagonal && whiteDiagonal)) {
                    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
                    n = m_bPieceSquaresValid ? GenerateWhitePinningMovesByPieceList(moves, f, r)
                                             : GenerateWhitePinningMoves(moves, f, r);
                }
            }
            if (n <= 0) return false;
            return AnyStalemate(*this, moves, n);
        }
    }
    // Reached when Black has no officer left, or when no black man but the king is mobile. The
    // full move list is tried.
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    return n > 0 && AnyStalemate(*this, moves, n);
}

// True means that no mate is to be expected within the plies left; false only means that nothing
// was proved. The dropped pawns are not put back here, so a caller must not count on the old
// position afterwards.
bool TChessboard::ProbeGlobalRegisterForNoMate() {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WP] > 0 || c[PC_BP] == 0 || c[PC_WB] + c[PC_WR] + c[PC_WQ] == 0) return false;

    uint8_t removed[23];
    int nRemoved = 0;
    // Set when a dropped pawn still had a push. A stalemate on the reduced board is then none on
    // the full board, where Black could push that pawn, so a no-mate answer needs the extra guard.
    bool couldAdvance = false;
    const uint8_t king = BlackKingSquare();
    for (int s = 0; s < 64 && nRemoved < 23; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        if (KingDistance(s, king) <= 2 || FileOf(s) == FileOf(king)) continue;
        if (ShieldsBlackKing(*this, s) || ShieldsWhiteKing(*this, s)) continue;
        m_aSquares[s] = 0;
        --m_aPieceCounts[PC_BP];
        removed[nRemoved++] = uint8_t(s);
        if (s >= 8 && m_aSquares[s - 8] == 0) {
            bool wasPawn = false;
            // The scan runs upward, so a square below may be empty only because its pawn was just
            // dropped. With black pawns on 16 and 24 and a piece on 8, neither can advance: 16 is
            // blocked by 8, and 24 finds 16 in the removed list.
            for (int i = 0; i < nRemoved - 1; ++i) wasPawn = wasPawn || removed[i] == s - 8;
            if (!wasPawn) couldAdvance = true;
        }
    }
    if (nRemoved == 0) return false;

    int men = 0;
    // c points at the live counts, so the sum already leaves out the dropped pawns.
    for (int i = 0; i < 10; ++i) men += c[i];
    auto refuse = [this] {
        m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
        return false;
    };
    if (men == 0) return refuse();
    if (men > 5 && !PassesLargeReductionGate(*this)) return refuse();

    TGlobalRegister* reg = GetGlobalRegister(this);
    if (!reg) return refuse();
    bool noMate = false;
    {
        TGlobalRegisterHolder holder(reg);
        m_shSearchFlags |= SF_PRECALCULATED_DATA;
        if (!IsFreeOfCastlingAndEnPassant()) return false;
        const int16_t v = reg->IsMateByIndex(this);
        // Zero stands for no mate, and a larger value counts as no mate only when it lies beyond
        // the horizon. With 3 plies left, 5 is still taken as a possible mate and 6 is not.
        noMate = v == 0 || v > int(m_shPliesLeft) + 2;
    }
    // The register is given back before the stalemate guard, which reads no data.
    return noMate && !(couldAdvance && CanWhiteStalemateBlack());
}
