// Board services of the main pass's pre-loop analysis: the runaway black
// pawn, the first black officer, promotion without a piece, how far the
// black king is from its pawns, and the white king's route to a square.
#include <cstring>

#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "search/filter_pre_loop_stages.h"

namespace {

bool HasWhitePieceBelowOnFile(const TChessboard& b, uint8_t square) {
    for (int s = square - 8; s >= 0; s -= 8)
        if (IsWhitePiece(b.m_aSquares[s])) return true;
    return false;
}

} // namespace

uint8_t TChessboard::FindRunawayBlackPawn() const {
    const uint8_t wk = WhiteKingSquare();
    for (uint8_t s = 8; s < 32; ++s) {
        if (m_aSquares[s] != BP) continue;
        const uint8_t front = uint8_t(s - 8);
        if (m_aSquares[front] == WQ) return kNoSquare;
        if (m_aSquares[front] != 0) continue;
        const int f = FileOf(s);
        if ((f > 0 && m_aSquares[s - 9] == WP) || (f < 7 && m_aSquares[s - 7] == WP)) return kNoSquare;
        // The rule of the square: the king needs more moves than the pawn.
        const int kingMoves = KingDistance(wk, SquareOf(f, 0)) - (IsWhiteToMove() ? 1 : 0);
        if (kingMoves <= RankOf(s) || HasWhitePieceBelowOnFile(*this, s)) continue;
        if (IsSquareAttackedByBlack(int8_t(f), int8_t(RankOf(front)))) return kNoSquare;
        return s;
    }
    return kNoSquare;
}

uint8_t TChessboard::FindFirstBlackOfficer() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BB]) return FirstSquareHolding(*this, BB);
    if (c[PC_BN]) return FirstSquareHolding(*this, BN);
    if (c[PC_BR]) return FirstSquareHolding(*this, BR);
    if (c[PC_BQ]) return FirstSquareHolding(*this, BQ);
    return kNoSquare;
}

// The same measure as the late stages': route lengths from the black king's
// route search, with White's single officer lifted.
uint8_t TChessboard::AreBlackPawnsFarFromKing(const TSquareList& set) {
    return AreBlackPawnsFarFromKingWithoutOfficer(set, nullptr);
}

bool FindWhiteKingRoute(TChessboard& board, uint8_t king, uint8_t target, uint8_t* route, uint8_t avoid) {
    route[0] = king;
    if (KingDistance(king, target) <= 1) {
        route[1] = target;
        return true;
    }
    uint8_t cache[64], memo[64];
    std::memset(cache, 255, sizeof cache);
    std::memset(memo, 255, sizeof memo);
    if (avoid < 64) cache[avoid] = 1; // read as attacked: never stepped on
    return TChessboard::FindWhiteKingRoute(board, 1, route, king, target, cache, memo);
}
