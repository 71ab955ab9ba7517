// Tests that decide whether play can be confined to squares of one colour: a
// black bishop out of play, white knights that all have work at the black
// king, and pawns that cannot change the colour of the play.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

// Chooses up to two squares from the knight's file and rank offset to the king. Entries of
// m_aFiles and m_aRanks are meaningful only below m_nCount, and a count of 0 means that no square
// was found.
TKnightSquares GetKnightSquaresNextToKing(uint8_t knightSquare, uint8_t kingSquare) {
    TKnightSquares out{0, {0, 0}, {0, 0}};
    const int kf = FileOf(kingSquare), kr = RankOf(kingSquare);
    const int df = FileOf(knightSquare) - kf, dr = RankOf(knightSquare) - kr;
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    const int sf = Sign(df), sr = Sign(dr);
    // Adjacent squares are out of the knight's reach here: more than three files or ranks away, or
    // offset (3,3), whose sum is 6.
    if (adf > 3 || adr > 3 || adf + adr > 5) return out;
    int f[2] = {0, 0}, r[2] = {0, 0}, count = 2;
    auto set = [&](int f0, int r0, int f1, int r1) {
        f[0] = f0, r[0] = r0, f[1] = f1, r[1] = r1;
    };
    switch (adf + adr) {
    case 1:
        if (df == 0) set(kf - 1, kr - sr, kf + 1, kr - sr);
        else set(kf - sf, kr - 1, kf - sf, kr + 1);
        break;
    case 2:
        if (df == 0) set(kf - 1, kr, kf + 1, kr);
        else if (dr == 0) set(kf, kr - 1, kf, kr + 1);
        else set(kf, kr - dr + 1, kf - df + 1, kr); // as the geometry table has it
        break;
    case 3:
        if (df == 0) set(kf - 1, kr + sr, kf + 1, kr + sr);
        else set(kf + sf, kr - 1, kf + sf, kr + 1);
        break;
    case 4:
        // Offset (2,2) gives two squares, (1,3) and (3,1) one each. King g8 and knight f5 differ
        // by (-1,-3), which yields g7.
        if (adf == 2) set(kf, kr + sr, kf + sf, kr);
        else if (adf == 1) count = 1, set(kf, kr + sr, 0, 0);
        else count = 1, set(kf + sf, kr, 0, 0);
        break;
    case 5: count = 1, set(kf + sf, kr + sr, 0, 0); break;
    default: return out; // the knight on the king's own square
    }
    // The second square is tested first, so that it can then replace a first one that is off the
    // board. King a8 with knight a6 gives file -1 and b8, so b8 moves to slot 0. King e8 with
    // knight e7 loses both squares and the count ends at 0.
    if (count == 2 && !IsOnBoard(f[1], r[1])) --count;
    if (!IsOnBoard(f[0], r[0])) {
        --count;
        f[0] = f[1], r[0] = r[1];
    }
    out.m_nCount = uint8_t(count);
    for (int i = 0; i < count; ++i) out.m_aFiles[i] = uint8_t(f[i]), out.m_aRanks[i] = uint8_t(r[i]);
    return out;
}

// False as soon as one knight is unplaced, bears on no square by the king, or can be spared. With
// no white knight the loop does not run and the answer is true.
bool TChessboard::AreAllWhiteKnightsNeededAtBlackKing() {
    if (!m_bPieceSquaresValid) return false;
    const uint8_t knights = m_aPieceCounts[PC_WN] < 2 ? m_aPieceCounts[PC_WN] : 2;
    for (uint8_t i = 0; i < knights; ++i) {
        const uint8_t knight = m_aWhitePieceSquares[WPS_KNIGHT1 + i];
        if (knight >= 64) return false;
        const TKnightSquares near = GetKnightSquaresNextToKing(knight, BlackKingSquare());
        if (near.m_nCount == 0) return false;
        bool allCovered = true;
        for (uint8_t j = 0; j < near.m_nCount && allCovered; ++j) {
            const int8_t f = int8_t(near.m_aFiles[j]), r = int8_t(near.m_aRanks[j]);
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            // A square held by a black piece other than a bishop does not tie the knight down and
            // counts as covered. An empty square, a white piece or a black bishop goes on to the
            // attacker count.
            if (IsBlackPiece(code) && code != BB) continue;
            uint8_t list[32];
            if (ListWhiteAttackersWithXRays(f, r, list) > 1) continue;
            allCovered = false;
        }
        // Others already cover every square this knight bears on: it is free to go.
        if (allCovered) return false;
    }
    return true;
}

// White pawns must stand on the given colour and black pawns on the other one. The first pawn that
// breaks a rule ends the test.
bool TChessboard::ArePawnsFitForOneColorPlay(int colour) {
    if (m_aPieceCounts[PC_WP] == 0 && m_aPieceCounts[PC_BP] == 0) return true;
    for (uint8_t s = 8; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (SquareColour(s) == colour) return false;
        const uint8_t front = uint8_t(s - 8);
        if (IsBlackPiece(m_aSquares[front])) continue;
        if (IsWhitePiece(m_aSquares[front])) {
            // The white blocker holds the pawn only while Black has no attack on its square.
            if (IsSquareAttackedByBlack(int8_t(f), int8_t(r - 1))) return false;
            continue;
        }
        if (f > 0 && IsWhitePiece(m_aSquares[front - 1]) && !DoesBlackMoveBreakPin(s, uint8_t(front - 1))) return false;
        if (f < 7 && IsWhitePiece(m_aSquares[front + 1]) && !DoesBlackMoveBreakPin(s, uint8_t(front + 1))) return false;
        // The step would land on the given colour. It is tolerated only if a pin forbids it, or if
        // White attacks the front square and Black does not.
        if (!DoesBlackMoveBreakPin(s, front) &&
            (!IsSquareAttackedByWhite(int8_t(f), int8_t(r - 1)) || IsSquareAttackedByBlack(int8_t(f), int8_t(r - 1))))
            return false;
    }
    for (uint8_t s = 8; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        if (SquareColour(s) != colour) return false;
        // A white pawn stopped by a black pawn may stand on any rank; otherwise it must be on the
        // 3rd to 5th. A pawn on d2 thus fails unless a black pawn is on d3.
        if (IsBlackPawnKind(m_aSquares[s + 8])) continue;
        const int r = RankOf(s);
        if (r < 2 || r > 4) return false;
    }
    return true;
}

// A bishop not adjacent to its king counts as out of play at once. The later tests concern a
// bishop beside the king.
bool TChessboard::IsBlackBishopOutOfPlay(uint8_t square) {
    const uint8_t king = BlackKingSquare();
    if (KingDistance(square, king) != 1) return true;
    // The second bound keeps the index m_shPliesLeft + 3 inside the stack.
    if (m_pContext && m_shPliesAtRoot >= m_shPliesLeft + 3 && m_shPliesLeft + 3 < kBoardStackSize) {
        const TChessboard& parent = m_pContext->m_aBoardStack[m_shPliesLeft + 2];
        const TChessboard& grandparent = m_pContext->m_aBoardStack[m_shPliesLeft + 3];
        // The bishop has just come back next to its king.
        if (parent.m_move.m_nTo == square && grandparent.m_aSquares[square] == 0) return true;
        const TChessboard* pGrand = m_pParent ? m_pParent->m_pParent : nullptr;
        // The black king itself made that earlier move, and no checker was recorded before it, so
        // the step was not an answer to check.
        if (pGrand && pGrand->m_move.m_nTo < 64 && pGrand->m_aSquares[pGrand->m_move.m_nTo] == BK &&
            pGrand->m_pParent && pGrand->m_pParent->m_nBlackChecker == 0xFF)
            return true;
    }
    // Beside the king, a different colour means a shared file or rank. With the king on g8, an
    // attacked bishop on f8 is out of play, but one on f7 is not.
    if (IsSquareAttackedByWhite(int8_t(FileOf(square)), int8_t(RankOf(square))))
        return SquareColour(square) != SquareColour(king);
    return false;
}
