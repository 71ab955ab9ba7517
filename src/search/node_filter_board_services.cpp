// Board tests of the node move filter that the root-move filter and the
// quicker-mate deepening also ask.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/node_filter.h"

namespace {

constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool IsCentral(int file, int rank) { return file >= 2 && file <= 5 && rank >= 2 && rank <= 5; }

} // namespace

bool TChessboard::IsBlockedPawnStructure() {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_BP] == 0 || c[PC_WR] || c[PC_BR] || c[PC_WQ] || c[PC_BQ]) return false;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        const int f = FileOf(s), r = RankOf(s);
        if (code == WP) {
            if (r >= 7) return false;
            const uint8_t ahead = m_aSquares[SquareOf(f, r + 1)];
            if (ahead == 0 || ahead == WK) return false;
            for (int side : {-1, 1})
                if (IsOnBoard(f + side, r + 1) && IsBlackPiece(m_aSquares[SquareOf(f + side, r + 1)])) return false;
        } else if (code == WN) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if ((df || dr) && IsOnBoard(f + df, r + dr) && m_aSquares[SquareOf(f + df, r + dr)] != WP)
                        return false;
        }
    }
    return true;
}

bool TChessboard::IsBishopNearBlackKing(uint8_t bishop, uint8_t king) const {
    if (bishop >= 64 || king >= 64) return false;
    if (KingDistance(bishop, king) <= 2) return true;
    // Route test: one free diagonal walk reaches the box or its rim.
    for (const auto& d : kDiagonals) {
        int f = FileOf(bishop) + d[0], r = RankOf(bishop) + d[1];
        for (; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = SquareOf(f, r);
            if (KingDistance(s, king) <= 2) return true;
            if (m_aSquares[s]) break;
        }
    }
    return false;
}

bool TChessboard::CanBishopStepToCentre(uint8_t bishop) {
    if (bishop >= 64) return false;
    const uint8_t code = m_aSquares[bishop];
    const bool white = IsWhitePiece(code);
    if ((code & 0x1F) != PK_BISHOP && (code & 0x1F) != PK_QUEEN) return false;
    for (const auto& d : kDiagonals) {
        int f = FileOf(bishop) + d[0], r = RankOf(bishop) + d[1];
        for (; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t there = m_aSquares[s];
            if (there && IsWhitePiece(there) == white) break;
            if (IsCentral(f, r) && !(white ? DoesWhiteMoveBreakPin(bishop, s) : DoesBlackMoveBreakPin(bishop, s)))
                return true;
            if (there) break;
        }
    }
    return false;
}

// The tablebase answers live in the process-wide answer map; the search
// context keeps no per-position tablebase state to clear.
void TChessboard::ResetTablebaseState() {}

uint8_t TChessboard::FindRunningBlackPawn() {
    for (uint8_t s = 8; s < 32; ++s)
        if (m_aSquares[s] == BP && CanBlackPawnRunUnopposed(int8_t(FileOf(s)), int8_t(RankOf(s)))) return s;
    return kNoSquare;
}
