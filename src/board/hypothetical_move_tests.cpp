// Tests on a move tried in place: the move is put on the board, the question
// asked, and the whole position copied back, so the piece-square table and
// every derived field are exactly as before whatever the answer.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/won_target_rule.h"

namespace {

// Lifts the piece on `square` when there is one.
void Clear(TChessboard& b, uint8_t square) {
    if (b.m_aSquares[square]) b.LiftPiece(square);
}

// Puts `code` on `to` after lifting whatever stood on `from` and `to`.
void Relocate(TChessboard& b, uint8_t from, uint8_t to, uint8_t code) {
    Clear(b, from);
    Clear(b, to);
    b.PutPiece(to, code);
}

// Puts a promoted piece on `to`. A white piece beyond the table's slots (a
// second queen, a third rook, bishops of one colour) would be missed by the
// attack tests that read the table: they scan the board instead until the
// position is copied back.
void PutPromoted(TChessboard& b, uint8_t to, uint8_t code) {
    b.PutPiece(to, code);
    if (!b.m_bPieceSquaresValid || !IsWhitePiece(code)) return;
    const uint8_t* c = b.m_aPieceCounts;
    const bool overflow = (code == WQ && c[PC_WQ] > 1) || (code == WR && c[PC_WR] > 2) || (code == WN && c[PC_WN] > 2) ||
                          (code == WB && (c[PC_WB] > 2 || (c[PC_WB] == 2 && SquareColour(b.m_aWhitePieceSquares[WPS_BISHOP1]) ==
                                                                             SquareColour(b.m_aWhitePieceSquares[WPS_BISHOP2]))));
    if (overflow) b.m_bPieceSquaresValid = 0;
}

bool IsWhiteOfficer(uint8_t code) { return code == WQ || code == WR || code == WB || code == WN; }

// Black can take one of White's officers, the one on `except` left aside.
bool CanBlackTakeOfficer(TChessboard& b, uint8_t except) {
    uint64_t seen = 0;
    auto tryTake = [&](uint8_t s) {
        if (s >= 64 || s == except || (seen >> s) & 1 || !IsWhiteOfficer(b.m_aSquares[s])) return false;
        seen |= uint64_t(1) << s;
        return b.CanBlackCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s)));
    };
    if (b.m_bPieceSquaresValid) {
        if (b.m_aPieceCounts[PC_WQ] != 0 && tryTake(b.m_aWhitePieceSquares[WPS_QUEEN])) return true;
        static constexpr struct {
            uint8_t count, slot;
        } kKinds[] = {{PC_WR, WPS_ROOK1}, {PC_WB, WPS_BISHOP1}, {PC_WN, WPS_KNIGHT1}};
        for (const auto& kind : kKinds) {
            const int n = b.m_aPieceCounts[kind.count] < 2 ? b.m_aPieceCounts[kind.count] : 2;
            for (int i = 0; i < n; ++i)
                if (tryTake(b.m_aWhitePieceSquares[kind.slot + i])) return true;
        }
        return false;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (tryTake(s)) return true;
    return false;
}

} // namespace

bool TChessboard::CanBlackCaptureAfterWhiteMove(uint8_t square, const TChessMove& move) {
    const TChessboard saved = *this;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t moving = m_aSquares[from];
    const bool enPassant = moving == WP && FileOf(from) != FileOf(to) && m_aSquares[to] == 0;
    const uint8_t arriving = move.PromotionKind() ? uint8_t(move.PromotionKind() | WHITE) : moving;
    Clear(*this, from);
    Clear(*this, to);
    if (moving == WK && std::abs(FileOf(to) - FileOf(from)) == 2) {
        const bool kingSide = FileOf(to) == 6;
        const uint8_t rookFrom = kingSide ? 7 : 0, rookTo = kingSide ? 5 : 3;
        if (m_aSquares[rookFrom] == WR) Relocate(*this, rookFrom, rookTo, WR);
    }
    if (enPassant) {
        const uint8_t captured = SquareOf(FileOf(to), RankOf(from));
        if (IsBlackPawnKind(m_aSquares[captured])) LiftPiece(captured);
    }
    if (arriving != moving)
        PutPromoted(*this, to, arriving);
    else
        PutPiece(to, arriving);

    uint8_t attackers[40];
    const uint8_t n = ListWhiteAttackersExceptKing(m_nBlackKingFile, m_nBlackKingRank, attackers);
    m_nBlackChecker = n == 0 ? kNoSquare : n == 1 ? uint8_t(attackers[0] & 63) : uint8_t(64);
    const bool takes = CanBlackCaptureOnSquare(int8_t(FileOf(square)), int8_t(RankOf(square)));
    *this = saved;
    return takes;
}

bool TChessboard::CanWhiteWinPieceAfterMove(int8_t file, int8_t rank, uint8_t from, uint8_t to) {
    const TChessboard saved = *this;
    Relocate(*this, from, to, m_aSquares[from]);
    const bool wins = IsBlackPieceWonByWhite(*this, SquareOf(file, rank));
    *this = saved;
    return wins;
}

bool TChessboard::CanBlackCaptureWhiteOfficer() { return CanBlackTakeOfficer(*this, kNoSquare); }

bool TChessboard::CanBlackCaptureWhiteOfficerExcept(uint8_t square) { return CanBlackTakeOfficer(*this, square); }

bool TChessboard::CanBlackCaptureWhiteOfficerAfterMove(uint8_t from, uint8_t to) {
    const TChessboard saved = *this;
    const uint8_t moving = m_aSquares[from];
    uint8_t arriving = moving;
    if (moving == WP && RankOf(to) == 7) arriving = WQ;
    if (IsBlackPawnKind(moving) && RankOf(to) == 0) arriving = BQ;
    Clear(*this, from);
    Clear(*this, to);
    PutPromoted(*this, to, arriving);
    // A new queen is not asked about: it stands where it just arrived.
    const bool takes = arriving == moving ? CanBlackCaptureWhiteOfficer() : CanBlackCaptureWhiteOfficerExcept(to);
    *this = saved;
    return takes;
}
