// The pocket of a black bishop: the empty diagonal squares it can reach,
// each with empty orthogonal neighbours, bounded only by black pawns that
// white pawns block and that nothing can free sideways.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsOnPath(const uint8_t* path, uint8_t depth, uint8_t square) {
    for (int i = 0; i <= depth; ++i)
        if (path[i] == square) return true;
    return false;
}

bool IsVisited(const uint8_t* visited, uint8_t square) {
    for (int i = 0; i < visited[64] && i < 64; ++i)
        if (visited[i] == square) return true;
    return false;
}

} // namespace

bool TChessboard::IsBishopPocketSealed(const uint8_t* squares, int8_t file, int8_t rank, uint8_t* path, uint8_t depth,
                                       TSquareList& pawns, uint8_t* visited) {
    if (depth >= 64) return false;
    const uint8_t here = SquareOf(file, rank);
    path[depth] = here;
    if (!IsVisited(visited, here) && visited[64] < 64) visited[visited[64]++] = here;
    static const int8_t kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : kSteps) {
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t s = SquareOf(f, r);
        if (IsOnPath(path, depth, s)) continue;
        const uint8_t code = squares[s];
        if (code == 0) {
            static const int8_t kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& side : kSides)
                if (IsOnBoard(f + side[0], r + side[1]) && squares[SquareOf(f + side[0], r + side[1])]) return false;
            // A square walked before (off this path) already proved sealed.
            if (IsVisited(visited, s)) continue;
            if (!IsBishopPocketSealed(squares, int8_t(f), int8_t(r), path, uint8_t(depth + 1), pawns, visited))
                return false;
        } else if (code == BP && r > 0 && squares[SquareOf(f, r - 1)] == WP) {
            // Exact code: a marked pawn does not bound the pocket.
            if (f > 0 && (IsBlackPiece(squares[SquareOf(f - 1, r)]) || IsWhitePiece(squares[SquareOf(f - 1, r - 1)])))
                return false;
            if (f < 7 && (IsBlackPiece(squares[SquareOf(f + 1, r)]) || IsWhitePiece(squares[SquareOf(f + 1, r - 1)])))
                return false;
            if (!pawns.Contains(s) && pawns.m_nCount < 23) pawns.Insert(s);
        } else {
            return false;
        }
    }
    return true;
}
