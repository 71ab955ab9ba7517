// Questions the promotion tests, the king routes, the cut-off rules and the
// reply orderings ask without making moves: has the side to move a legal
// move at all, has White a legal move onto a square, and can White take on a
// square without the piece being taken back at once. Pieces lifted during a test are put back before returning.
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// One piece's moves at a time through the shared legality filter: the first
// piece with a legal move answers, no full list is built. The king comes
// last, its steps cost attack tests.
template <bool W>
bool HasLegalMoveOutOfCheck(TChessboard& b) {
    const uint8_t king = W ? b.WhiteKingSquare() : b.BlackKingSquare();
    TChessMove moves[kMaxMoves];
    for (uint8_t s = 0; s < 64; ++s) {
        if (s == king || !(W ? IsWhitePiece(b.m_aSquares[s]) : IsBlackPiece(b.m_aSquares[s]))) continue;
        const uint8_t n = W ? b.GenerateWhitePieceMoves(s, moves) : b.GenerateBlackPieceMoves(s, moves);
        if (n != 0 && (W ? b.RemoveIllegalWhiteMoves(moves, n) : b.RemoveIllegalBlackMoves(moves, n)) != 0) return true;
    }
    const uint8_t n = W ? b.GenerateWhitePieceMoves(king, moves) : b.GenerateBlackPieceMoves(king, moves);
    return n != 0 && (W ? b.RemoveIllegalWhiteMoves(moves, n) : b.RemoveIllegalBlackMoves(moves, n)) != 0;
}

} // namespace

bool TChessboard::CanBlackMove() {
    if (m_nBlackChecker != kNoSquare) return CanBlackMoveInCheck();
    // Under a move restriction Black may pass, as the legal-move list lets it.
    if (m_nMoveRestriction & MR_MODE) return true;
    return HasLegalMoveOutOfCheck<false>(*this);
}

bool TChessboard::CanWhiteMove() {
    if (m_nWhiteChecker != kNoSquare) return CanWhiteMoveInCheck();
    return HasLegalMoveOutOfCheck<true>(*this);
}

bool TChessboard::CanBlackMoveInCheck() { return CanBlackEscapeCheck(); }

bool TChessboard::CanWhiteMoveInCheck() {
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(moves);
    return n != 0 && RemoveIllegalWhiteMoves(moves, n) != 0;
}

namespace {

bool IsNextTo(uint8_t a, uint8_t b) { return KingDistance(a, b) == 1; }

// The white king may take on `target`: Black does not cover it once the king
// has left its own square.
bool CanWhiteKingTakeOn(TChessboard& b, uint8_t target) {
    const uint8_t king = b.WhiteKingSquare();
    if (!IsNextTo(king, target)) return false;
    const uint8_t code = b.m_aSquares[king];
    b.m_aSquares[king] = 0;
    const bool covered = b.IsSquareAttackedByBlack(int8_t(FileOf(target)), int8_t(RankOf(target)));
    b.m_aSquares[king] = code;
    return !covered;
}

// With the lifted squares emptied (kNoSquare entries are ignored), no black
// piece other than the king can take on `dest`.
bool IsFreeOfBlackRecapture(TChessboard& b, uint8_t dest, uint8_t liftA, uint8_t liftB) {
    const uint8_t codeA = liftA != kNoSquare ? b.m_aSquares[liftA] : 0;
    const uint8_t codeB = liftB != kNoSquare ? b.m_aSquares[liftB] : 0;
    if (liftA != kNoSquare) b.m_aSquares[liftA] = 0;
    if (liftB != kNoSquare) b.m_aSquares[liftB] = 0;
    uint8_t found;
    const uint8_t n = b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(dest)), int8_t(RankOf(dest)), &found);
    if (liftB != kNoSquare) b.m_aSquares[liftB] = codeB;
    if (liftA != kNoSquare) b.m_aSquares[liftA] = codeA;
    return n == 0;
}

// White still covers `dest` after the capturer (and an en-passant victim) has
// left and the black king has stepped off its square to take back.
bool IsCoveredAgainstKing(TChessboard& b, uint8_t dest, uint8_t capturer, uint8_t victim) {
    const uint8_t king = b.BlackKingSquare();
    const uint8_t kingCode = b.m_aSquares[king], capturerCode = b.m_aSquares[capturer];
    const uint8_t victimCode = victim != kNoSquare ? b.m_aSquares[victim] : 0;
    b.m_aSquares[king] = 0;
    b.m_aSquares[capturer] = 0;
    if (victim != kNoSquare) b.m_aSquares[victim] = 0;
    const bool covered = b.IsSquareAttackedByWhiteScanning(int8_t(FileOf(dest)), int8_t(RankOf(dest)));
    if (victim != kNoSquare) b.m_aSquares[victim] = victimCode;
    b.m_aSquares[capturer] = capturerCode;
    b.m_aSquares[king] = kingCode;
    return covered;
}

// An en-passant capture of the pawn on `victim` by the pawn on `from` wins it
// for good.
bool DoesEnPassantHold(TChessboard& b, uint8_t from, uint8_t victim) {
    const uint8_t landing = uint8_t(victim + 8);
    const bool counts = b.DoesWhiteMoveDiscoverCheck(MakeMove(from, landing)) ||
                        IsFreeOfBlackRecapture(b, landing, from, victim);
    if (!counts) return false;
    return !IsNextTo(b.BlackKingSquare(), landing) || IsCoveredAgainstKing(b, landing, from, victim);
}

} // namespace

bool TChessboard::CanWhiteReachSquare(int8_t file, int8_t rank) {
    const uint8_t t = SquareOf(file, rank);
    if (IsWhitePiece(m_aSquares[t])) return false;
    TChessMove moves[kMaxMoves];
    // Only the moves onto t go through the legality filter.
    const auto anyLegal = [&](uint8_t n) {
        uint8_t k = 0;
        for (uint8_t i = 0; i < n; ++i)
            if (moves[i].m_nTo == t) moves[k++] = moves[i];
        return k != 0 && RemoveIllegalWhiteMoves(moves, k) != 0;
    };
    if (m_nWhiteChecker != kNoSquare) return anyLegal(GenerateWhiteCheckEvasions(moves));
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhitePiece(m_aSquares[s]) && anyLegal(GenerateWhitePieceMoves(s, moves))) return true;
    return false;
}

bool TChessboard::CanWhiteReachSquareLegally(int8_t file, int8_t rank) {
    const uint8_t s = SquareOf(file, rank);
    if (CanWhiteKingTakeOn(*this, s)) return true;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != s) return false;

    uint8_t candidates[64];
    uint8_t n = ListUnpinnedWhiteAttackersExceptKing(file, rank, candidates);

    // En passant is judged on its own and never joins the candidates.
    // a marked pawn may not advance
    if (m_aSquares[s] == BP && rank == 4 && m_pParent && m_move.m_nFrom == s + 16 && m_move.m_nTo == s &&
        IsWhiteToMove()) {
        for (int side = -1; side <= 1; side += 2) {
            const int f = file + side;
            if (f < 0 || f > 7) continue;
            const uint8_t from = uint8_t(s + side);
            if (m_aSquares[from] != WP || DoesWhiteMoveExposeOwnKing(MakeMove(from, uint8_t(s + 8)))) continue;
            if (DoesEnPassantHold(*this, from, s)) return true;
        }
    }

    const bool kingNext = IsNextTo(BlackKingSquare(), s);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t p = candidates[i];
        if (p >= 64) continue;
        const bool discovers = (m_aSquares[p] == WP && m_aSquares[s] == 0)
                                   ? DoesWhiteMoveDiscoverCheck(MakeMove(p, s))
                                   : DoesWhitePieceLeavingDiscoverCheck(p, s);
        if (!discovers && !IsFreeOfBlackRecapture(*this, s, p, kNoSquare)) continue;
        if (n >= 2 || !kingNext) return true;
        // Only the king can take back: it may not when White still covers s.
        return IsCoveredAgainstKing(*this, s, p, kNoSquare);
    }
    return false;
}
