// What-if tests on the position itself: whether a move (with a third square
// emptied first) exposes the black king along a line, and which white men a
// piece reaches. The position is as before when they return.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Nothing can stand beyond an edge square except along the king's own edge.
bool HasRoomBeyond(int file, int rank, int kingFile, int kingRank, bool kingOnEdge) {
    const bool edgeFile = IsEdgeCoordinate(file), edgeRank = IsEdgeCoordinate(rank);
    if (!edgeFile && !edgeRank) return true;
    return kingOnEdge && ((edgeFile && file == kingFile) || (edgeRank && rank == kingRank));
}

// The piece on (file, rank) may not move in the direction because a pinner
// holds it on its line to the own king.
bool IsPinnedForDirection(const TChessboard& b, int file, int rank, int df, int dr, bool white) {
    const int kf = white ? b.m_nWhiteKingFile : b.m_nBlackKingFile;
    const int kr = white ? b.m_nWhiteKingRank : b.m_nBlackKingRank;
    const int lf = file - kf, lr = rank - kr;
    if (lf == 0 && lr == 0) return false;
    if (lf != 0 && lr != 0 && lf != lr && lf != -lr) return false;
    const bool kingOnEdge =
        white ? (IsEdgeCoordinate(kf) || IsEdgeCoordinate(kr)) : b.BlackKingEdgeDistance() == 0;
    if (!HasRoomBeyond(file, rank, kf, kr, kingOnEdge)) return false;
    if (df * lr == dr * lf) return false; // along the line
    return white ? b.IsPinLineToWhiteKing(int8_t(file), int8_t(rank)) : b.IsPinLineToBlackKing(int8_t(file), int8_t(rank));
}

} // namespace

bool TChessboard::WouldExposeBlackKingWithSquareEmptied(int8_t file, int8_t rank, int8_t toFile, int8_t toRank,
                                                       uint8_t emptied) {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int lf = file - kf, lr = rank - kr;
    if ((lf == 0 && lr == 0) || (lf != 0 && lr != 0 && lf != lr && lf != -lr)) return false;
    if (!HasRoomBeyond(file, rank, kf, kr, BlackKingEdgeDistance() == 0)) return false;
    const int mf = toFile - file, mr = toRank - rank;
    if (mf * lr == mr * lf) return false; // the move stays on the line
    if (emptied >= 64 || m_aSquares[emptied] == 0) return IsPinLineToBlackKing(file, rank);
    const TChessboard saved = *this;
    LiftPiece(emptied);
    const bool exposed = IsPinLineToBlackKing(file, rank);
    *this = saved;
    return exposed;
}

uint8_t TChessboard::ListWhiteMenInReachOf(uint8_t square, uint8_t* out) {
    const uint8_t code = m_aSquares[square];
    if (!code) return 0;
    const bool white = IsWhitePiece(code);
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t kind = code & 0x1F;
    uint8_t n = 0;
    auto add = [&](int tf, int tr, uint8_t mark) {
        if (IsOnBoard(tf, tr) && IsWhitePiece(m_aSquares[SquareOf(tf, tr)])) out[n++] = uint8_t(SquareOf(tf, tr) + mark);
    };
    if (kind == PK_PAWN) {
        const int dr = white ? 1 : -1;
        for (int df = -1; df <= 1; df += 2)
            add(f + df, r + dr, IsPinnedForDirection(*this, f, r, df, dr, white) ? 64 : 0);
    } else if (kind == PK_KNIGHT) {
        const bool pinned = white ? IsWhitePieceImmobilisedByPin(int8_t(f), int8_t(r))
                                  : IsBlackPieceImmobilisedByPin(int8_t(f), int8_t(r));
        for (const auto& j : kKnightJumpsAscending) add(f + j[0], r + j[1], pinned ? 64 : 0);
    } else if (kind == PK_KING) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) add(f + df, r + dr, 0);
    } else if (kind == PK_BISHOP || kind == PK_ROOK || kind == PK_QUEEN) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (!df && !dr) continue;
                const bool diagonal = df && dr;
                if (diagonal ? !(kind & PK_BISHOP) : !(kind & PK_ROOK)) continue;
                const uint8_t first = FirstOccupiedSquare(m_aSquares, f, r, df, dr);
                if (first == kNoSquare || !IsWhitePiece(m_aSquares[first])) continue;
                out[n++] = uint8_t(first + (IsPinnedForDirection(*this, f, r, df, dr, white) ? 64 : 0));
            }
    }
    return n;
}
