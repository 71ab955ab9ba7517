// The first white piece Black can win at once: queens, then rooks, then
// bishops and knights, each kind in square order.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Black's attacker is of a lower class than the white piece: trading it for
// the piece is a gain whatever defends.
bool IsLowerClass(uint8_t attacker, uint8_t piece) {
    const uint8_t kind = attacker & 0x1F;
    switch (piece) {
    case WQ: return kind != PK_QUEEN && kind != PK_KING;
    case WR: return kind == PK_PAWN || kind == PK_BISHOP || kind == PK_KNIGHT;
    default: return kind == PK_PAWN;
    }
}

bool IsLost(const TChessboard& b, uint8_t s) {
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    uint8_t attackers[32];
    const uint8_t n = b.ListUnpinnedBlackAttackers(f, r, attackers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t x = b.m_aSquares[attackers[i] & 63];
        if (x == BK) {
            if (!b.IsSquareAttackedByWhite(f, r)) return true;
            continue;
        }
        if (IsLowerClass(x, b.m_aSquares[s])) return true;
        uint8_t defenders[32];
        const uint8_t d = b.ListUnpinnedWhiteAttackers(f, r, defenders);
        if (d == 0 || (d == 1 && (defenders[0] & 63) == b.WhiteKingSquare() && n >= 2)) return true;
    }
    return false;
}

} // namespace

uint8_t TChessboard::FindWhiteHeavyPieceEnPrise() {
    const uint8_t* c = m_aPieceCounts;
    auto scan = [&](uint8_t code) -> uint8_t {
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == code && IsLost(*this, s)) return s;
        return kNoSquare;
    };
    uint8_t lost = kNoSquare;
    if (c[PC_WQ] && (lost = scan(WQ)) != kNoSquare) return lost;
    if (c[PC_WR] && (lost = scan(WR)) != kNoSquare) return lost;
    if (c[PC_WB] + c[PC_WN] == 0) return kNoSquare;
    if ((lost = scan(WB)) != kNoSquare) return lost;
    return scan(WN);
}
