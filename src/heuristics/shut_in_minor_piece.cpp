// A white bishop or knight on the first rank that black pawns on the second
// rank shut in: the material rules count it out of White's minor force.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Every square the piece could step to is occupied, and the black men among
// the occupants are all pawns of the second rank, at least one of them.
bool IsShutInByBlackPawns(const TChessboard& b, int file, bool knight) {
    int pawns = 0;
    auto check = [&](int f, int r) {
        if (f < 0 || f > 7 || r < 0 || r > 7) return true;
        const uint8_t code = b.m_aSquares[r * 8 + f];
        if (!code) return false;
        if (!IsBlackPiece(code)) return true;
        if (!IsBlackPawnKind(code) || r != 1) return false;
        ++pawns;
        return true;
    };
    if (knight) {
        for (const auto& s : kKnightJumpsClockwise)
            if (!check(file + s[0], s[1])) return false;
    } else {
        // From the first rank a bishop only leaves upwards.
        if (!check(file - 1, 1) || !check(file + 1, 1)) return false;
    }
    return pawns > 0;
}

} // namespace

uint8_t TChessboard::HasWhiteMinorPieceShutIn() const {
    for (int f = 0; f < 8; ++f) {
        const uint8_t code = m_aSquares[f];
        if ((code == WB || code == WN) && IsShutInByBlackPawns(*this, f, code == WN)) return 1;
    }
    return 0;
}
