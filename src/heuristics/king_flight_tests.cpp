// The squares the white king can still step to. The in-place forms
// let the king shield a square behind it on a black line; the lifted form
// does not.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsWhiteKingFlight(const TChessboard& b, int f, int r) {
    return IsOnBoard(f, r) && !IsWhitePiece(b.m_aSquares[SquareOf(f, r)]) &&
           !b.IsSquareAttackedByBlack(int8_t(f), int8_t(r));
}

bool HasWhiteKingFlightInPlace(const TChessboard& b) {
    for (const auto& step : kKingStepsClockwise)
        if (IsWhiteKingFlight(b, b.m_nWhiteKingFile + step[0], b.m_nWhiteKingRank + step[1])) return true;
    return false;
}

} // namespace

uint8_t TChessboard::CountWhiteKingFlightSquares() const {
    uint8_t count = 0;
    for (const auto& step : kKingStepsClockwise)
        if (IsWhiteKingFlight(*this, m_nWhiteKingFile + step[0], m_nWhiteKingRank + step[1])) ++count;
    return count;
}

bool TChessboard::HasWhiteKingFreeNeighbour() const { return HasWhiteKingFlightInPlace(*this); }

bool TChessboard::HasWhiteKingFlightSquare() {
    return CanWhiteKingStepOut();
}
