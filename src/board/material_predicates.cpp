// Small read-only predicates that making a move asks about the new position:
// heavy pieces en prise, pawn captures, pawns on one rook file, pawns on a file.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/chessboard.h"

bool TChessboard::IsWhiteHeavyPieceEnPrise(uint8_t excludedSquare) {
    const uint8_t code = m_aPieceCounts[PC_WQ] ? WQ : WR;
    if (code == WR && m_aPieceCounts[PC_WR] == 0) return false;
    const uint8_t king = BlackKingSquare();
    for (int t = 0; t < 64; ++t) {
        if (m_aSquares[t] != code || t == excludedSquare) continue;
        const int tf = FileOf(t), tr = RankOf(t);
        const int distance = KingDistance(king, t);
        if (m_nBlackChecker == kNoSquare || m_nBlackChecker == t) {
            // No white line can run through the king onto the piece here:
            // it would be a (second) check.
            if (distance <= 1 && !IsSquareAttackedByWhite(int8_t(tf), int8_t(tr))) return true;
            uint8_t attacker;
            if (FindUnpinnedBlackAttackerExceptKing(int8_t(tf), int8_t(tr), &attacker)) return true;
        } else if (distance == 1) {
            // In check from elsewhere only the king may take.
            const uint8_t kingCode = m_aSquares[king];
            m_aSquares[king] = 0;
            const bool covered = IsSquareAttackedByWhiteScanning(int8_t(tf), int8_t(tr));
            m_aSquares[king] = kingCode;
            if (!covered) return true;
        }
    }
    return false;
}

bool TChessboard::HasWhitePawnCapture() const {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    for (int s = 8; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (f > 0) {
            if (IsBlackPiece(m_aSquares[s + 7])) return true;
            // En passant: the plain pawn's (0x82) double step.
            if (r == 4 && m_aSquares[s - 1] == BP && m_move.m_nFrom == s + 15 &&
                m_move.m_nTo == s - 1)
                return true;
        }
        if (f < 7) {
            if (IsBlackPiece(m_aSquares[s + 9])) return true;
            // To the right the rule names a black pawn of either kind.
            if (r == 4 && IsBlackPawnKind(m_aSquares[s + 1]) && m_move.m_nFrom == s + 17 &&
                m_move.m_nTo == s + 1)
                return true;
        }
    }
    return false;
}

bool TChessboard::AreWhitePawnsOnOneRookFile() const {
    if (m_aPieceCounts[PC_WP] == 0) return true;
    // The pawns as a square set: every make-move of a pawn ending asks this.
    const uint64_t pawns = attack_tables::ReadSquareSets(m_aSquares).whitePawns;
    return (pawns & ~attack_tables::kFileA) == 0 || (pawns & ~attack_tables::kFileH) == 0;
}

bool TChessboard::HasBlackPawnOnFile(int8_t file) const {
    if (m_aPieceCounts[PC_BP] == 0) return false;
    for (int r = 1; r <= 6; ++r)
        // exact code 0x82
        if (m_aSquares[file + 8 * r] == BP) return true;
    return false;
}
