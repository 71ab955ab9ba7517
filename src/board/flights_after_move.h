// Whether a white move surely leaves the black king a flight, judged from
// the position before the move.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/chessboard.h"

namespace king_flights {

// The black king's steps that no white man takes now, read with the king
// lifted off its square so that a line through it counts as open. A plain
// move changes the attacks on such a step only by the man itself from its
// new square and by lines through the square it leaves, so a move that takes
// none of them away leaves the king a flight (a check that cannot mate, a
// quiet move that threatens no net). Castling, en passant and promotions
// change more and are never judged safe. Read once, at the first move asked
// about.
class TFlights {
public:
    explicit TFlights(TChessboard& board) : m_board(board) {}

    // Black surely keeps a step after the knight, bishop, rook or queen
    // `code` moves from `from` to `to`. Kept small: the mate-in-one test
    // calls it with a constant code at every leaf.
    bool Survive(uint8_t code, uint8_t from, uint8_t to, uint64_t occupied) {
        using namespace attack_tables;
        uint64_t left = StepsLeft(from, to);
        if (left == 0) return false;
        if (code == WN) return (left & ~kKnightZone[to]) != 0;
        const uint64_t lines =
            (code != WB ? kLineSets.straight[to] : 0) | (code != WR ? kLineSets.diagonal[to] : 0);
        if ((left & ~lines) != 0) return true;
        const uint64_t after = (occupied & ~Bit(from) & ~Bit(m_board.BlackKingSquare())) | Bit(to);
        for (; left != 0; left &= left - 1)
            if (kLines.between[std::countr_zero(left)][to] & after) return true;
        return false;
    }

    // The same for a move of any white man: pawn steps and captures and king
    // steps are told as well.
    bool SurviveAnyMove(uint8_t code, uint8_t from, uint8_t to, uint64_t occupied) {
        using namespace attack_tables;
        if (code == WN || code == WB || code == WR || code == WQ)
            return Survive(code, from, to, occupied);
        if (code == WK)
            return std::abs(FileOf(to) - FileOf(from)) <= 1 &&
                   (StepsLeft(from, to) & ~kKingZone[to]) != 0;
        if (code != WP || RankOf(to) == 7 ||
            (FileOf(to) != FileOf(from) && m_board.m_aSquares[to] == 0))
            return false;
        const uint64_t attacks =
            (FileOf(to) > 0 ? Bit(to + 7) : 0) | (FileOf(to) < 7 ? Bit(to + 9) : 0);
        return (StepsLeft(from, to) & ~attacks) != 0;
    }

private:
    // The open steps that neither the new square nor a line through the
    // vacated square (which may open onto a step in line with it) touches.
    uint64_t StepsLeft(uint8_t from, uint8_t to) {
        using namespace attack_tables;
        if (!m_bRead) Read();
        return m_open & ~Bit(to) & ~(kLineSets.straight[from] | kLineSets.diagonal[from]);
    }

    void Read() {
        const uint8_t king = m_board.BlackKingSquare();
        const uint8_t saved = m_board.m_aSquares[king];
        m_board.m_aSquares[king] = 0;
        m_open = m_board.SquaresOpenToBlackKing(attack_tables::kKingZone[king]);
        m_board.m_aSquares[king] = saved;
        m_bRead = true;
    }

    TChessboard& m_board;
    uint64_t m_open = 0;
    bool m_bRead = false;
};

} // namespace king_flights
