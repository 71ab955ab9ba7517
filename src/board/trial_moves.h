// Moves that the position tests try on the thread's position stack: the
// child slot of a position, and the full move lists of either side, bounded
// by the size of a move list.
#pragma once

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace trial_moves {

constexpr int kPieceRoom = 28; // one piece never adds more moves

// Lifts the byte on a square for the life of the object (counts and piece
// tables untouched: for tests that only read the squares).
class TLiftedSquare {
public:
    TLiftedSquare(TChessboard& b, uint8_t square) : m_b(b), m_nSquare(square), m_nCode(b.m_aSquares[square]) {
        b.m_aSquares[square] = 0;
    }
    ~TLiftedSquare() { m_b.m_aSquares[m_nSquare] = m_nCode; }
    TLiftedSquare(const TLiftedSquare&) = delete;
    TLiftedSquare& operator=(const TLiftedSquare&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    uint8_t m_nCode;
};

// The stack slot below the position, filled with a copy whose parent it is.
inline TChessboard& ChildSlot(const TChessboard& b) {
    TChessboard& child = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    child = b;
    child.m_pParent = &b;
    return child;
}

// White's moves: the evasions in check, else every piece's moves in square
// order. -1 when they do not fit the list.
inline int GenerateWhiteMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (uint64_t white = SquaresOfColour(b, WHITE); white != 0; white &= white - 1) {
        const int s = std::countr_zero(white);
        if (count > kMaxMoves - kPieceRoom) {
            count = b.RemoveIllegalWhiteMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom) return -1;
        }
        count += b.GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    return count;
}

// Black's moves, with the pass of one-colour play when not in check. -1
// when they do not fit the list.
inline int GenerateBlackMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != kNoSquare) return b.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (uint64_t black = SquaresOfColour(b, BLACK); black != 0; black &= black - 1) {
        const int s = std::countr_zero(black);
        if (count > kMaxMoves - kPieceRoom - 1) {
            count = b.RemoveIllegalBlackMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom - 1) return -1;
        }
        count += b.GenerateBlackPieceMoves(uint8_t(s), moves + count);
    }
    if (b.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = b.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return count;
}

// White to move: a mate in one with one ply left, else a mate in two (on a
// copy capped at three plies when more are left).
inline bool IsQuickMateForWhite(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOne();
    if (b.m_shPliesLeft <= 3) return b.IsMateInTwo();
    TChessboard& capped = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    capped = b;
    capped.m_shPliesLeft = 3;
    return capped.IsMateInTwo();
}

// White to move: a mate in one with one ply left, else a mate in two that
// begins with a check (on a copy capped at three plies, keeping the
// position's parent, when more are left).
inline bool IsQuickMateByCheckForWhite(TChessboard& b) {
    if (b.m_shPliesLeft == 1) return b.HasMateInOne();
    if (b.m_shPliesLeft <= 3) return b.IsMateInTwoByCheck();
    TChessboard& capped = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    capped = b;
    capped.m_shPliesLeft = 3;
    return capped.IsMateInTwoByCheck();
}

// Black king's flight squares counted with the king lifted off its square
// (so that its own square does not shield a line).
inline uint8_t CountBlackKingFlightsKingLifted(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    const uint8_t saved = b.m_aSquares[king];
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = saved;
    return n;
}

// After a white move (`captured` the piece the caller counts as taken, 0 for
// none: some callers count only the piece that stood on `to`, so that en
// passant takes nothing), with White ahead in material and more than two
// plies left: the black king (lifted) has no flight square and Black no
// sound reply, or, after winning an officer (or a pawn with a piece that then
// stops a promotion), one flight square while Black still has a sound reply;
// no white queen or rook may hang. `soundReply` is the caller's own name for
// the one sound-reply test (`HasBlackLegalMove` / `HasBlackSoundReply`).
template <typename SoundReply>
inline bool IsSqueezeAfterWhiteMoveWith(TChessboard& q, uint8_t captured, uint8_t to, SoundReply soundReply) {
    if (q.m_shPliesLeft <= 2) return false;
    const uint8_t* c = q.m_aPieceCounts;
    const int balance = 9 * (c[PC_WQ] - c[PC_BQ]) + 5 * (c[PC_WR] - c[PC_BR]) +
                        3 * (c[PC_WB] + c[PC_WN] - c[PC_BB] - c[PC_BN]) + (c[PC_WP] - c[PC_BP]);
    if (balance <= 0) return false;
    const uint8_t flights = CountBlackKingFlightsKingLifted(q);
    const uint8_t kind = captured & 0x1F;
    const bool tookOfficer = captured && kind >= PK_BISHOP;
    const bool tookPawn = captured && kind == PK_PAWN;
    const uint8_t gain = (tookOfficer || (tookPawn && q.DoesPieceStopBlackPromotion(to))) ? 1 : 0;
    if (flights > gain || q.FindWhiteHeavyPieceEnPrise() != kNoSquare) return false;
    return soundReply(q) == (flights != 0);
}

inline bool IsSqueezeAfterWhiteMove(TChessboard& q, uint8_t captured, uint8_t to) {
    return IsSqueezeAfterWhiteMoveWith(q, captured, to, [](TChessboard& b) { return b.HasBlackLegalMove() != 0; });
}

} // namespace trial_moves
