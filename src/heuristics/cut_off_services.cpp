// Services the cut-off rules and the far-pawn reduction ask of the position:
// a white move that brings another piece to bear on a square, the length of a
// white king route over allowed squares, and White's slider moves that pin a
// black piece against its king.
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"

namespace {

// The squares on the ray from the black king through `pinned`, beyond it, up
// to and including the first piece. Sets `line` to 1 for a file or rank, 2
// for a diagonal, 0 when the piece cannot be pinned (not aligned, or
// something stands between).
int PinSquares(const TChessboard& b, uint8_t pinned, uint8_t* squares, int& line) {
    line = 0;
    const uint8_t king = b.BlackKingSquare();
    if (pinned == king || !AreAligned(pinned, king)) return 0;
    if (!b.IsLineBetweenEmpty(pinned, king)) return 0;
    line = AreOnFileOrRank(pinned, king) ? 1 : 2;
    const int df = Sign(FileOf(pinned) - FileOf(king)), dr = Sign(RankOf(pinned) - RankOf(king));
    int n = 0;
    for (int f = FileOf(pinned) + df, r = RankOf(pinned) + dr; IsOnBoard(f, r); f += df, r += dr) {
        squares[n++] = uint8_t(SquareOf(f, r));
        if (b.m_aSquares[SquareOf(f, r)] != 0) break;
    }
    return n;
}

// The slider moves of the white piece on `from` (pin tests left to the
// caller) that land on the pin ray of `pinned`, nothing between the landing
// square and the piece.
int AddPinningMoves(TChessboard& b, uint8_t from, uint8_t pinned, TChessMove* out) {
    const uint8_t code = b.m_aSquares[from];
    if (code != WB && code != WR && code != WQ) return 0;
    // The mover's own square counts as empty on the ray.
    b.m_aSquares[from] = 0;
    uint8_t ray[8];
    int line = 0;
    const int n = PinSquares(b, pinned, ray, line);
    b.m_aSquares[from] = code;
    if (n == 0 || (line == 1 && !IsWhiteStraightSlider(code)) || (line == 2 && !IsWhiteDiagonalSlider(code))) return 0;
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        const uint8_t to = ray[j];
        const uint8_t target = b.m_aSquares[to];
        if (to == from || (target != 0 && (!IsBlackPiece(target) || target == BK))) continue;
        const bool straight = AreOnFileOrRank(from, to), diagonal = AreOnDiagonal(from, to);
        if (!(straight && IsWhiteStraightSlider(code)) && !(diagonal && IsWhiteDiagonalSlider(code))) continue;
        if (b.IsLineBetweenEmpty(from, to)) out[kept++] = TChessMove{from, to, 0, 0};
    }
    return kept;
}

int GeneratePinningMovesFrom(TChessboard& b, const uint8_t* sliders, int sliderCount, int8_t file, int8_t rank,
                             TChessMove* moves) {
    if (!IsOnBoard(file, rank)) return 0;
    const uint8_t pinned = uint8_t(SquareOf(file, rank));
    if (!IsBlackPiece(b.m_aSquares[pinned]) || b.m_aSquares[pinned] == BK) return 0;
    int count = 0;
    for (int i = 0; i < sliderCount && count <= kMaxMoves - trial_moves::kPieceRoom; ++i)
        count += AddPinningMoves(b, sliders[i], pinned, moves + count);
    return count;
}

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

uint8_t TChessboard::GenerateWhitePinningMovesByPieceList(TChessMove* moves, int8_t file, int8_t rank) {
    uint8_t sliders[5];
    int n = 0;
    for (int i : {int(WPS_ROOK1), int(WPS_ROOK2), int(WPS_BISHOP1), int(WPS_BISHOP2), int(WPS_QUEEN)})
        if (m_aWhitePieceSquares[i] < 64) sliders[n++] = m_aWhitePieceSquares[i];
    return uint8_t(GeneratePinningMovesFrom(*this, sliders, n, file, rank, moves));
}

uint8_t TChessboard::GenerateWhitePinningMoves(TChessMove* moves, int8_t file, int8_t rank) {
    uint8_t sliders[64];
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] == WB || m_aSquares[s] == WR || m_aSquares[s] == WQ) sliders[n++] = uint8_t(s);
    return uint8_t(GeneratePinningMovesFrom(*this, sliders, n, file, rank, moves));
}
