// Services the cut-off rules ask of the position: a white move that brings
// another piece to bear on a square, and the length of a white king route
// over allowed squares.
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

namespace {

// Where the moved piece (and a castling rook) stand after the move, on a
// squares-only copy.
bool AttacksAfterMove(const TChessboard& b, const TChessMove& move, uint8_t target) {
    TChessboard copy = b;
    uint8_t* sq = copy.m_aSquares;
    const uint8_t code = sq[move.m_nFrom];
    uint8_t placed = code;
    if (const uint8_t kind = move.m_nPromotion & 0x1F) placed = uint8_t(WHITE | kind);
    if (code == WP && FileOf(move.m_nFrom) != FileOf(move.m_nTo) && sq[move.m_nTo] == 0)
        sq[move.m_nTo - 8] = 0; // en passant
    sq[move.m_nFrom] = 0;
    sq[move.m_nTo] = placed;
    if (code == WK && std::abs(FileOf(move.m_nTo) - FileOf(move.m_nFrom)) == 2) {
        const bool kingSide = FileOf(move.m_nTo) > FileOf(move.m_nFrom);
        const uint8_t rookFrom = uint8_t(kingSide ? move.m_nTo + 1 : move.m_nTo - 2);
        const uint8_t rookTo = uint8_t(kingSide ? move.m_nTo - 1 : move.m_nTo + 1);
        sq[rookTo] = sq[rookFrom];
        sq[rookFrom] = 0;
        if (rookTo != target && copy.DoesPieceAttackSquare(target, rookTo)) return true;
    }
    return copy.DoesPieceAttackSquare(target, move.m_nTo);
}

} // namespace

bool TChessboard::HasWhiteMoveExceptPiece(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t target = uint8_t(SquareOf(file, rank));
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n <= 0) return n < 0; // no room to look: assume such a move
    const uint8_t legal = RemoveIllegalWhiteMoves(moves, uint8_t(n));
    for (uint8_t i = 0; i < legal; ++i) {
        const TChessMove& m = moves[i];
        if (m.m_nFrom == target || m.m_nTo == target || m.m_nFrom == m.m_nTo) continue;
        if (AttacksAfterMove(*this, m, target)) return true;
    }
    return false;
}

uint8_t TChessboard::GetKingRouteLength(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank,
                                        const uint8_t* pAllowed) {
    if (!IsOnBoard(file, rank) || !IsOnBoard(targetFile, targetRank)) return 255;
    const uint8_t start = uint8_t(SquareOf(file, rank)), target = uint8_t(SquareOf(targetFile, targetRank));
    if (start == target) return 0;
    if (!pAllowed[target]) return 255;
    // Breadth-first over the allowed squares: the first time the target is
    // reached gives the fewest steps.
    uint8_t steps[64];
    std::memset(steps, 255, sizeof steps);
    uint8_t queue[64];
    int head = 0, tail = 0;
    steps[start] = 0;
    queue[tail++] = start;
    while (head < tail) {
        const uint8_t s = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((!df && !dr) || !IsOnBoard(f, r)) continue;
                const uint8_t t = uint8_t(SquareOf(f, r));
                if (steps[t] != 255 || !pAllowed[t]) continue;
                steps[t] = uint8_t(steps[s] + 1);
                if (t == target) return steps[t];
                queue[tail++] = t;
            }
    }
    return 255;
}
