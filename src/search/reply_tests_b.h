// Shared steps of the tests the reply orderings apply after a black reply:
// the quick pin test of a piece that wants to go to a square, and the slot of
// the position stack in which trial moves are played.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace reply_tests {

// Whether the piece on p may go to t without exposing its king on k. A piece
// on the edge can only be pinned along that edge, and a move along the line
// to the king keeps it covered; the rest is the pin-line test. kingOnEdge is
// passed in because the black king's edge state comes from the state flags.
template <bool White>
bool MayPieceGoTo(const TChessboard& b, int p, int t, int k, bool kingOnEdge) {
    if (!AreAligned(p, k) || p == k) return true;
    const int pf = FileOf(p), pr = RankOf(p), kf = FileOf(k), kr = RankOf(k);
    const bool pEdgeFile = IsEdgeCoordinate(pf), pEdgeRank = IsEdgeCoordinate(pr);
    if (pEdgeFile || pEdgeRank) {
        const bool alongEdge = (pEdgeFile && pf == kf) || (pEdgeRank && pr == kr);
        if (!kingOnEdge || !alongEdge) return true;
    }
    if ((pf - FileOf(t)) * (pr - kr) == (pr - RankOf(t)) * (pf - kf)) return true;
    if constexpr (White)
        return !b.IsPinLineToWhiteKing(int8_t(pf), int8_t(pr));
    else
        return !b.IsPinLineToBlackKing(int8_t(pf), int8_t(pr));
}

inline bool MayWhitePieceGoTo(const TChessboard& b, int p, int t) {
    const int k = b.WhiteKingSquare();
    return MayPieceGoTo<true>(b, p, t, k, IsEdgeCoordinate(FileOf(k)) || IsEdgeCoordinate(RankOf(k)));
}

// The black king counts as on the edge when its edge distance bits are 0.
inline bool MayBlackPieceGoTo(const TChessboard& b, int p, int t) {
    return MayPieceGoTo<false>(b, p, t, b.BlackKingSquare(), b.BlackKingEdgeDistance() == 0);
}

// The child slot of a position, filled with a copy whose parent it is.
inline TChessboard* ChildSlot(const TChessboard& b) {
    TChessboard* child = &b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    *child = b;
    child->m_pParent = &b;
    return child;
}

// Lifts a piece for a test and puts it back with the counts and the officer
// table exactly as they were (lifting and putting back may swap two entries).
class TLiftedPiece {
public:
    TLiftedPiece(TChessboard& b, uint8_t square)
        : m_b(b), m_nSquare(square), m_nCode(square < 64 ? b.m_aSquares[square] : 0) {
        std::memcpy(m_aCounts, b.m_aPieceCounts, sizeof(m_aCounts));
        std::memcpy(m_aOfficers, b.m_aWhitePieceSquares, sizeof(m_aOfficers));
        if (m_nCode) b.LiftPiece(square);
    }
    ~TLiftedPiece() {
        if (m_nCode) m_b.PutPiece(m_nSquare, m_nCode);
        std::memcpy(m_b.m_aPieceCounts, m_aCounts, sizeof(m_aCounts));
        std::memcpy(m_b.m_aWhitePieceSquares, m_aOfficers, sizeof(m_aOfficers));
    }
    TLiftedPiece(const TLiftedPiece&) = delete;
    TLiftedPiece& operator=(const TLiftedPiece&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    uint8_t m_nCode;
    uint8_t m_aCounts[10];
    uint8_t m_aOfficers[7];
};

inline uint8_t PieceValue(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

} // namespace reply_tests

