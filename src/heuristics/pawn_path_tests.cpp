// Pawn paths, the capture lists onto one square and the safety of a white
// promotion. None of them leaves the position changed.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// With the pawn already lifted: no black piece but the king can take on the
// target, and the king cannot either (too far, or White guards the square).
bool IsTargetSafe(TChessboard& b, int8_t toFile, int8_t toRank) {
    uint8_t found[2];
    return b.FindUnpinnedBlackAttackerExceptKing(toFile, toRank, found) == 0 &&
           (KingDistance(b.BlackKingSquare(), SquareOf(toFile, toRank)) > 1 ||
            b.IsSquareAttackedByWhite(toFile, toRank));
}

bool MayPromote(const TChessboard& b, uint8_t from, uint8_t to) {
    // In check, only a promotion that takes the checker passes; one that merely blocks the line is
    // refused.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != to) return false;
    return !b.DoesWhiteMoveBreakPin(from, to);
}

bool IsPawnAttack(int from, int8_t file, int8_t rank) {
    // Black pawns take downward, so a pawn on e5 attacks d4 and f4.
    return RankOf(from) == rank + 1 && std::abs(FileOf(from) - file) == 1;
}

} // namespace

bool TChessboard::IsWhitePawnPathFreeWithoutPiece(uint8_t pawnSquare, uint8_t liftedSquare) {
    // Only the square bytes matter to the walk, so the lifted piece is simply
    // read as empty.
    const int f = FileOf(pawnSquare);
    auto at = [&](int file, int rank) -> uint8_t {
        const uint8_t s = SquareOf(file, rank);
        return s == liftedSquare ? 0 : m_aSquares[s];
    };
    // From e4 the walk covers e5 to e7 with the d and f squares beside them. The promotion square
    // is not looked at, and a pawn already on the 7th rank gets true without a single step.
    for (int i = RankOf(pawnSquare) + 1; i <= 6; ++i) {
        if (at(f, i) & 0x02) return false;
        if (f > 0 && at(f - 1, i) == BP) return false;
        if (f < 7 && at(f + 1, i) == BP) return false;
    }
    return true;
}

uint8_t TChessboard::ListWhiteCapturesOnSquare(uint8_t square, TChessMove* moves) const {
    // While White is in check, the list stays empty unless the square is the checker's own.
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != square) return 0;
    uint8_t list[32];
    const uint8_t count = ListUnpinnedWhiteAttackersExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), list);
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t from = list[i] & 63;
        if (DoesWhiteMoveBreakPin(from, square)) continue;
        const bool pawn = m_aSquares[from] == WP;
        // A pawn only goes diagonally to take something.
        if (pawn && m_aSquares[square] == 0) continue;
        // A pawn reaching the 8th rank gives one entry, with the knight, instead of four. The
        // result therefore never exceeds the number of attackers, and the caller's array needs no
        // more room than that.
        PutMove(&moves[n++], from, square, pawn && square >= 56 ? PK_KNIGHT : 0);
    }
    return n;
}

bool TChessboard::IsWhitePromotionSafe(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!MayPromote(*this, from, to)) return false;
    const uint8_t pawn = m_aSquares[from];
    // The pawn must be off the board while the target is judged: a rook on a1 guards or attacks a8
    // only once the pawn has left a7. The byte is put back before returning, so no return may come
    // in between.
    m_aSquares[from] = 0;
    const bool safe = IsTargetSafe(*this, toFile, toRank);
    m_aSquares[from] = pawn;
    return safe;
}

bool TChessboard::IsWhitePromotionCheckSafe(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!MayPromote(*this, from, to)) return false;
    const uint8_t king = BlackKingSquare();
    // The check meant here runs along a line from the promotion square, so a knight's check does
    // not count. Which piece the pawn becomes is not asked.
    if (!AreAligned(to, king)) return false;
    const uint8_t pawn = m_aSquares[from];
    m_aSquares[from] = 0;
    // Lifting the pawn matters for the line as well: with the pawn on a7 and the king on a5, the
    // way from a8 is open only when a7 reads as empty.
    const bool safe = IsBetweenEmpty(m_aSquares, to, king) && IsTargetSafe(*this, toFile, toRank);
    m_aSquares[from] = pawn;
    return safe;
}

bool TChessboard::CanBlackPawnPathReachSquare(int8_t file, int8_t rank, uint8_t blackPawn) const {
    // A pawn already standing on the square gets false here, unlike in CanBlackPawnReachSquare,
    // which accepts its starting square.
    if (RankOf(blackPawn) <= rank) return false;
    if (IsPawnAttack(blackPawn, file, rank)) return true;
    const int c = blackPawn, cf = FileOf(c);
    // This method checks the first step itself and hands the rest of the path on. A black pawn in
    // front does not block, so a file of doubled pawns still counts as a way down.
    if (c >= 8 && (m_aSquares[c - 8] == 0 || IsBlackPawnKind(m_aSquares[c - 8])) &&
        CanBlackPawnReachSquareFrom(file, rank, uint8_t(c - 8)))
        return true;
    if (cf > 0 && c >= 9 && IsWhitePiece(m_aSquares[c - 9]) &&
        CanBlackPawnReachSquareFrom(file, rank, uint8_t(c - 9)))
        return true;
    return cf < 7 && c >= 7 && IsWhitePiece(m_aSquares[c - 7]) &&
           CanBlackPawnReachSquareFrom(file, rank, uint8_t(c - 7));
}

bool TChessboard::CanBlackPawnReachSquare(int8_t file, int8_t rank, uint8_t square) const {
    if (square == SquareOf(file, rank)) return true;
    // This ends the recursion, as each step goes down one rank. It also keeps the reads below on
    // the board: past this line the square is at least 8, and the file tests cover s - 9 and s -
    // 7.
    if (RankOf(square) <= rank) return false;
    // Attacking the square is enough, whatever stands on it. For target d4, a pawn on e6 with e5
    // empty steps to e5 and succeeds here.
    if (IsPawnAttack(square, file, rank)) return true;
    const int s = square, sf = FileOf(s);
    if ((m_aSquares[s - 8] == 0 || IsBlackPawnKind(m_aSquares[s - 8])) &&
        CanBlackPawnReachSquare(file, rank, uint8_t(s - 8)))
        return true;
    if (sf > 0 && IsWhitePiece(m_aSquares[s - 9]) && CanBlackPawnReachSquare(file, rank, uint8_t(s - 9))) return true;
    return sf < 7 && IsWhitePiece(m_aSquares[s - 7]) && CanBlackPawnReachSquare(file, rank, uint8_t(s - 7));
}

bool TChessboard::HasBlackPawnsForWhitePawnBreak(uint8_t whitePawn) const {
    const int white = m_aPieceCounts[PC_WP] + m_aPieceCounts[PC_WN] + m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WR] +
                      m_aPieceCounts[PC_WQ];
    const int spare = white > 2 ? white - 2 : 0;
    const int pf = FileOf(whitePawn), pr = RankOf(whitePawn);
    const int k = pf == 0 ? 1 : 6;
    for (int i = 8; i < 56; ++i) {
        if (!IsBlackPawnKind(m_aSquares[i]) || RankOf(i) <= pr) continue;
        const int e = std::abs(FileOf(i) - pf);
        // With the white pawn on a4 and three white men, spare is 1. A black pawn on d7 has e 3,
        // which its three ranks allow, but needs 2 from spare and is passed over.
        if (e > RankOf(i) - pr || std::abs(e - 1) > spare) continue;
        for (int j = 8; j < 56; ++j) {
            if (j == i || !IsBlackPawnKind(m_aSquares[j]) || RankOf(j) < pr + 2) continue;
            const int g = std::abs(FileOf(j) - k);
            // Both pawns draw on the same spare, so the second gets only what the first leaves.
            // HasBlackPawnPairBeforeRookPawn does the same sums, and a change to one makes the two
            // answers differ.
            if (g <= RankOf(j) - pr - 2 && g <= spare - std::abs(e - 1)) return true;
        }
    }
    return false;
}
