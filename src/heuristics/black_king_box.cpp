// Whether the black king, off the edge, is walled in on one side of its
// 3 x 3 box, so the edge rules may treat it as if it stood on the edge.
#include "board/chessboard.h"

namespace {

// A neighbour square the king cannot use: its own man stands there or White
// attacks it.
bool IsClosedForBlackKing(const TChessboard& b, int file, int rank) {
    const uint8_t code = b.m_aSquares[rank * 8 + file];
    if (code && IsBlackPiece(code)) return true;
    return b.IsSquareAttackedByWhite(int8_t(file), int8_t(rank));
}

} // namespace

bool TChessboard::IsBlackKingBoxedOnOneSide() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (kf <= 0 || kf >= 7 || kr <= 0 || kr >= 7) return false;
    bool closed[3][3] = {};
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            closed[df + 1][dr + 1] = IsClosedForBlackKing(*this, kf + df, kr + dr);
            count += closed[df + 1][dr + 1];
        }
    if (count <= 4) return false;
    for (int i = 0; i < 3; i += 2) {
        if (closed[i][0] && closed[i][1] && closed[i][2]) return true;  // a file side
        if (closed[0][i] && closed[1][i] && closed[2][i]) return true;  // a rank side
    }
    return false;
}
