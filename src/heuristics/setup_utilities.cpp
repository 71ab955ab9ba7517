// Small services of the start-position analysis and the root drivers.
#include <cstdlib>

#include "heuristics/heuristic_setup.h"

uint8_t RemoveMovesInVector(TChessboard*, uint8_t count, TChessMove* moves, const std::vector<TChessMove>& vector) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        bool listed = false;
        for (const TChessMove& m : vector)
            if (m.m_nFrom == moves[i].m_nFrom && m.m_nTo == moves[i].m_nTo &&
                m.PromotionKind() == moves[i].PromotionKind()) {
                listed = true;
                break;
            }
        if (!listed) moves[kept++] = moves[i];
    }
    return kept;
}

bool TChessboard::CanLeadingBlackPawnPromoteInTime() const {
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != BP) continue; // exact code: a marked pawn's push is refused, so it never promotes
        const int rank = RankOf(s);
        // From its start rank the double step saves one move.
        const int distance = rank == 6 ? 5 : rank;
        return m_shPliesLeft / 2 >= distance + 1;
    }
    return false;
}

bool TChessboard::CanReachBlackKingZoneAlongLine(uint8_t square) const {
    const int f = FileOf(square), r = RankOf(square);
    const int bf = m_nBlackKingFile, br = m_nBlackKingRank;
    const int df = std::abs(bf - f), dr = std::abs(br - r);
    if (df <= 1 && dr <= 1) return true;
    if (df > 1 && dr > 1) return false;
    // Along the rank (within one rank of the king) or along the file.
    const bool alongRank = df > dr;
    const int target = alongRank ? SquareOf(bf + Sign(f - bf), r) : SquareOf(f, br + Sign(r - br));
    if (m_aSquares[square] != WR) {
        const int step = alongRank ? Sign(FileOf(target) - f) : 8 * Sign(RankOf(target) - r);
        for (int s = square + step; s != target; s += step)
            if (m_aSquares[s] != 0) return false;
    }
    return m_aSquares[target] != WP;
}

TSquareList& TChessboard::FilterSquaresNearBlackKing(TSquareList& out, const TSquareList& in) const {
    out.Clear();
    // A square of 64 or more would read past the board.
    for (int i = 0; i < in.m_nCount; ++i)
        if (in.m_aSquares[i] < 64 && CanReachBlackKingZoneAlongLine(in.m_aSquares[i])) out.Insert(in.m_aSquares[i]);
    return out;
}

TSquareList& FilterSquaresWithRookOrQueen(const uint8_t* squares, TSquareList& out, const TSquareList& in) {
    out.Clear();
    for (int i = 0; i < in.m_nCount; ++i) {
        const uint8_t s = in.m_aSquares[i];
        // A square of 64 or more would read past the board.
        if (s < 64 && (squares[s] & 0x08)) out.Insert(s);
    }
    return out;
}
