// The rook-and-minor-piece ending of the first pass: two white rooks and a
// minor piece against a black minor piece, the black king in a corner region.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

int EdgeValue(int x) { return std::min(x, 7 - x); }

// The black bishop, else the black knight; 255 none.
uint8_t BlackMinorSquare(const TChessboard& b) {
    for (const uint8_t code : {uint8_t(BB), uint8_t(BN)})
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aSquares[s] == code) return s;
    return 255;
}

// The white rooks: the piece-square table when valid, else square order.
int WhiteRooks(const TChessboard& b, uint8_t* out) {
    int n = 0;
    if (b.m_bPieceSquaresValid) {
        for (int i : {WPS_ROOK1, WPS_ROOK2})
            if (b.m_aWhitePieceSquares[i] < 64 && b.m_aSquares[b.m_aWhitePieceSquares[i]] == WR) out[n++] = b.m_aWhitePieceSquares[i];
        if (n) return n;
    }
    for (uint8_t s = 0; s < 64 && n < 10; ++s)
        if (b.m_aSquares[s] == WR) out[n++] = s;
    return n;
}

// A rook swinging onto the edge line beside the king: along its own line to
// the edge, then along the edge to the king, the squares empty and the
// arrival square not attacked by Black's pieces.
// byRank: the edge is a rank (edgeRank) and the rook walks down or up its file.
bool CanRookSwing(const TChessboard& b, uint8_t rook, bool byRank, int edge, int kingCoord) {
    const int rf = FileOf(rook), rr = RankOf(rook);
    if (byRank) {
        const int d = Sign(edge - rr);
        for (int r = rr + d; d && r >= 0 && r <= 7; r += d) {
            if (b.m_aSquares[SquareOf(rf, r)]) return false;
            if (r == edge) break;
        }
        for (int f = std::min(rf, kingCoord) + 1; f < std::max(rf, kingCoord); ++f)
            if (b.m_aSquares[SquareOf(f, edge)]) return false;
        return !b.IsSquareAttackedByBlackExceptKing(int8_t(rf), int8_t(edge));
    }
    const int d = Sign(edge - rf);
    for (int f = rf + d; d && f >= 0 && f <= 7; f += d) {
        if (b.m_aSquares[SquareOf(f, rr)]) return false;
        if (f == edge) break;
    }
    for (int r = std::min(rr, kingCoord) + 1; r < std::max(rr, kingCoord); ++r)
        if (b.m_aSquares[SquareOf(edge, r)]) return false;
    return !b.IsSquareAttackedByBlackExceptKing(int8_t(edge), int8_t(rr));
}

} // namespace

bool TChessboard::IsRookMinorEnding() {
    if (m_nWhiteChecker != 0xFF || m_nBlackChecker != 0xFF) return false;
    if (m_shStateFlags & STF_EDGE_DISTANCE) return false;
    if (std::max(EdgeValue(m_nBlackKingFile), EdgeValue(m_nBlackKingRank)) > 1) return false;
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WR] != 2 || c[PC_WQ] != 0 || c[PC_WB] + c[PC_WN] != 1) return false;
    if (c[PC_BB] + c[PC_BN] != 1 || c[PC_BR] != 0 || c[PC_BQ] != 0) return false;
    return CountRooksHoldingBlackKing() != 0;
}

uint8_t TChessboard::RookMinorValueA(uint8_t& rookSquare) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t minor = BlackMinorSquare(*this);
    if (minor < 64 && RankOf(minor) == kr) return uint8_t(kr);
    uint8_t rooks[10];
    const int n = WhiteRooks(*this, rooks);
    for (int i = 0; i < n; ++i) {
        const uint8_t r = rooks[i];
        if (std::abs(RankOf(r) - kr) > 1) continue;
        if (RankOf(r) == 0 || RankOf(r) == 7) return uint8_t(RankOf(r));
        if (r == rookSquare) continue;
        if (kr <= 1 && CanRookSwing(*this, r, true, 0, kf)) {
            rookSquare = r;
            return kr < 4 ? 0 : 7;
        }
        if (kr >= 6 && CanRookSwing(*this, r, true, 7, kf)) {
            rookSquare = r;
            return kr < 4 ? 0 : 7;
        }
    }
    return 255;
}

uint8_t TChessboard::RookMinorValueB(uint8_t& rookSquare) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t minor = BlackMinorSquare(*this);
    if (minor < 64 && FileOf(minor) == kf) return uint8_t(kf);
    uint8_t rooks[10];
    const int n = WhiteRooks(*this, rooks);
    for (int i = 0; i < n; ++i) {
        const uint8_t r = rooks[i];
        if (std::abs(FileOf(r) - kf) > 1) continue;
        if (FileOf(r) == 0 || FileOf(r) == 7) return uint8_t(FileOf(r));
        if (r == rookSquare) continue;
        if (kf <= 1 && CanRookSwing(*this, r, false, 0, kr)) {
            rookSquare = r;
            return kf < 4 ? 0 : 7;
        }
        if (kf >= 6 && CanRookSwing(*this, r, false, 7, kr)) {
            rookSquare = r;
            return kf < 4 ? 0 : 7;
        }
    }
    return 255;
}

uint8_t TChessboard::EvaluateRookMinorPlacement(uint8_t file, uint8_t rank) const {
    uint8_t bishop = 255, knight = 255;
    if (m_bPieceSquaresValid && m_aWhitePieceSquares[WPS_BISHOP1] < 64 && m_aSquares[m_aWhitePieceSquares[WPS_BISHOP1]] == WB)
        bishop = m_aWhitePieceSquares[WPS_BISHOP1];
    for (uint8_t s = 0; s < 64 && bishop == 255; ++s)
        if (m_aSquares[s] == WB) bishop = s;
    for (uint8_t s = 0; s < 64 && knight == 255; ++s)
        if (m_aSquares[s] == WN) knight = s;
    if (bishop < 64) {
        const int bf = FileOf(bishop), br = RankOf(bishop);
        // A diagonal toward the line, empty up to and including its square on it.
        auto reaches = [&](bool byFile, int target) {
            if ((byFile ? bf : br) == target) return true;
            for (int other : {-1, 1}) {
                const int df = byFile ? Sign(target - bf) : other, dr = byFile ? other : Sign(target - br);
                bool clear = true;
                int f = bf, r = br;
                do {
                    f += df;
                    r += dr;
                    if (!IsOnBoard(f, r) || m_aSquares[SquareOf(f, r)]) clear = false;
                } while (clear && (byFile ? f : r) != target);
                if (clear) return true;
            }
            return false;
        };
        return uint8_t((file < 8 && reaches(true, file) ? 1 : 0) + (rank < 8 && reaches(false, rank) ? 1 : 0));
    }
    if (knight < 64)
        return uint8_t((file < 8 && std::abs(FileOf(knight) - file) < 3 ? 1 : 0) +
                       (rank < 8 && std::abs(RankOf(knight) - rank) < 3 ? 1 : 0));
    return 0;
}

uint8_t TChessboard::CountRooksHoldingBlackKing() const {
    // A rook holds the king on its edge when it stands on the next line in,
    // safe from the king.
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t king = BlackKingSquare();
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] != WR) continue;
        const int f = FileOf(s), r = RankOf(s);
        const bool holds = (kr == 0 && r == 1) || (kr == 7 && r == 6) || (kf == 0 && f == 1) || (kf == 7 && f == 6);
        if (!holds) continue;
        if (KingDistance(s, king) <= 1 && !IsSquareAttackedByWhite(int8_t(f), int8_t(r))) continue;
        ++count;
    }
    return count;
}
