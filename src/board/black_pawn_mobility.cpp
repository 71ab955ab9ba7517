// Whether a black pawn can move, and whether such a move would free a
// blocked black figure next to it.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// A black piece on (f, r) can be pinned only off the edge, or on an edge
// line it shares with its king there; on no line with the king it never is.
bool CanBePinned(const TChessboard& b, int f, int r) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int df = f - kf, dr = r - kr;
    if (df != 0 && dr != 0 && df != dr && df != -dr) return false;
    if (f >= 1 && f <= 6 && r >= 1 && r <= 6) return true;
    if (b.BlackKingEdgeDistance() != 0) return false;
    return (df == 0 && (f == 0 || f == 7)) || (dr == 0 && (r == 0 || r == 7));
}

} // namespace

bool TChessboard::CanBlackPawnMove(uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    if (r == 0) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const bool pinnable = CanBePinned(*this, f, r);
    // A move off the line to the king is refused when a pin holds the pawn.
    auto held = [&](bool alongLine) {
        return pinnable && !alongLine && IsPinLineToBlackKing(int8_t(f), int8_t(r));
    };
    // a marked pawn may not advance
    if (m_aSquares[square] == BP && !m_aSquares[SquareOf(f, r - 1)] && !held(f == kf)) return true;
    if (f > 0 && IsWhitePiece(m_aSquares[SquareOf(f - 1, r - 1)]) && !held(r - kr == f - kf)) return true;
    if (f < 7 && IsWhitePiece(m_aSquares[SquareOf(f + 1, r - 1)]) && !held(r - kr == kf - f)) return true;
    if (r != 3) return false;
    for (int side : {-1, 1}) {
        const int ef = f + side;
        if (ef < 0 || ef > 7 || m_aSquares[SquareOf(ef, 3)] != WP) continue;
        if (m_move.m_nFrom != SquareOf(ef, 1) || m_move.m_nTo != SquareOf(ef, 3)) continue;
        if (held(side < 0 ? r - kr == f - kf : r - kr == kf - f)) continue;
        const TChessMove ep{square, uint8_t(SquareOf(ef, 2)), 0, 0};
        if (!IsBlackEnPassantCaptureIllegal(ep)) return true;
    }
    return false;
}

bool TChessboard::CanBlackPawnMoveUnblockFigure() {
    const TSearchContext* ctx = m_pContext;
    // Black has no pawn: the scan below finds none (the piece counts leave a
    // marked pawn out, so they cannot answer it).
    if (!ctx || ctx->m_nWatchedFigureCount == 0) return false;
    const int blocked = std::min<int>(ctx->m_nBlockedFigureCount, int(sizeof(ctx->m_aBlockedFigureSquares)));
    for (int k = 0; k < blocked; ++k) {
        const uint8_t a = ctx->m_aBlockedFigureSquares[k];
        if (a >= 64) continue;
        const uint8_t code = m_aSquares[a];
        if (!IsBlackPiece(code) || code < BB) continue; // exact code: 0x84 and above
        for (uint8_t s = 0; s < 64; ++s) {
            if (!IsBlackPawnKind(m_aSquares[s])) continue;
            const int df = std::abs(FileOf(s) - FileOf(a)), dr = std::abs(RankOf(s) - RankOf(a));
            bool fits;
            if (code == BN) {
                fits = df * dr == 2;
            } else {
                if (df > 1 || dr > 1 || (df == 0 && dr == 0)) continue;
                const bool diagonal = df == 1 && dr == 1;
                fits = code == BQ || (code == BB ? diagonal : !diagonal);
            }
            if (fits && CanBlackPawnMove(s)) return true;
        }
    }
    return false;
}
