// Black pieces White can win at once: node
// facts of the reply ordering. Plain scans over the attacker lists.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }
// The mask drops the colour bits: BB, 0x84, reads entry 4, and a marked pawn, 0xA2, reads entry 2.
inline uint8_t Value(const TChessboard& b, uint8_t square) { return g_aPieceValue[b.m_aSquares[square] & 0x1F]; }

// Is the black piece on s winnable (see FindWinnableBlackOfficer)?
bool IsWinnable(TChessboard& b, uint8_t s) {
    uint8_t list[32];
    uint8_t n = b.ListWhiteAttackersWithXRays(Fi(s), Ra(s), list);
    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) TChessboard::KeepWhiteRookEntries(b.m_aSquares, list, n);
    if (n == 0) return false;
    const uint8_t cheapest = b.FindCheapestListedPiece(n, list);
    if (cheapest >= 64) return false;
    // A cheaper attacker wins material even if Black recaptures, so defenders matter only from
    // equal value downwards.
    if (Value(b, s) > Value(b, cheapest)) return true;
    uint8_t out = kNoSquare;
    // A lone attacker leaves its square when it captures, which can open a line for a black
    // defender behind it; hence that square counts as empty here. The king is left out of both
    // tests.
    const bool defended =
        n == 1 ? b.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(Fi(s), Ra(s), &out, cheapest) != 0
               : b.FindUnpinnedBlackAttackerExceptKing(Fi(s), Ra(s), &out) != 0;
    if (defended) return false;
    if (n > 1) return true;
    // The black king can recapture only from an adjacent square, and only when no second white
    // attacker covers s.
    return KingDistance(b.BlackKingSquare(), s) > 1;
}

} // namespace

// Kinds are tried in the order of kCodes, so a winnable queen on square 60 is returned before a
// knight on square 3; kNoSquare means none.
uint8_t TChessboard::FindWinnableBlackOfficer() {
    static constexpr uint8_t kCodes[4] = {BQ, BR, BB, BN};
    static constexpr uint8_t kCounts[4] = {PC_BQ, PC_BR, PC_BB, PC_BN};
    for (int k = 0; k < 4; ++k) {
        if (m_aPieceCounts[kCounts[k]] == 0) continue;
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == kCodes[k] && IsWinnable(*this, uint8_t(s))) return uint8_t(s);
    }
    return kNoSquare;
}

// Fills both arrays in step, by ascending square, and returns the number of entries written.
uint8_t TChessboard::ListWinnableBlackPieces(uint8_t* squares, uint8_t* gains) {
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        // By code: a black piece of 0x84 or above, so a pawn the set-up marked
        // (0xA2) counts too.
        if (!IsBlackPiece(code) || code < BB) continue;
        if (IsSquareAttackedByBlack(Fi(s), Ra(s))) {
            bool listed = CanWhitePawnCaptureOnSquare(Fi(s), Ra(s));
            if (!listed && code == BQ) {
                uint8_t list[32];
                const uint8_t n = ListWhiteAttackersWithXRays(Fi(s), Ra(s), list);
                // For a defended queen, one attacker with a value of 5 or less is enough.
                for (uint8_t i = 0; i < n && !listed; ++i) listed = list[i] < 64 && Value(*this, list[i]) < 6;
            }
            if (listed) {
                squares[count] = uint8_t(s);
                gains[count++] = 1;
            }
            continue;
        }
        uint8_t list[32];
        const uint8_t n = ListUnpinnedWhiteAttackers(Fi(s), Ra(s), list);
        if (n == 0) continue;
        const uint8_t cheapest = FindCheapestListedPiece(n, list);
        squares[count] = uint8_t(s);
        // An undefended piece is listed in any case; attacked only by its equal, it gets 0.
        gains[count++] = cheapest < 64 && Value(*this, cheapest) < Value(*this, uint8_t(s)) ? 1 : 0;
    }
    return count;
}
