// White's move for the GUI side without the search's extras: the move
// restriction and every board field are kept right, but no special heuristic,
// register or precalculated data is consulted or changed.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kA1 = 0, kC1 = 2, kD1 = 3, kF1 = 5, kG1 = 6, kH1 = 7;

// Restriction mode 3: the arrival square, Black's last departure and the
// squares crossed must keep clear of the two lists of the context.
bool IsRefusedBySeparatedBishopMode(const TChessboard& b, uint8_t moving, uint8_t from, uint8_t to) {
    const TSearchContext& ctx = *b.m_pContext;
    const TSquareList& targets = ctx.m_aBishopCageWalls;
    const TSquareList64& lines = ctx.m_aBishopCageSquares;
    if (targets.Contains(to) || lines.Contains(to)) return true;
    if (b.m_pParent && b.m_pParent->m_pParent && targets.m_nCount != 0 && targets.Contains(b.m_move.m_nFrom))
        return true;
    if (moving == WK || moving == WN || !AreAligned(from, to)) return false;
    const int step = Sign(RankOf(to) - RankOf(from)) * 8 + Sign(FileOf(to) - FileOf(from));
    for (int s = from + step; s != to; s += step)
        if (lines.Contains(uint8_t(s))) return true;
    return false;
}

} // namespace

bool TChessboard::MakeWhiteMoveRestrictedOutsideSearch(TChessMove& move) {
    uint8_t* const squares = m_aSquares;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64) return false;
    const uint8_t moving = squares[from];
    // A move read from a file may fit no white piece: played, it would
    // empty or overwrite the arrival square.
    if (!IsWhitePiece(moving)) return false;

    const uint8_t mode = m_nMoveRestriction & MR_MODE;
    if (mode == 1 || mode == 2) {
        // Mode 1 keeps to the light squares, mode 2 to the dark ones; a
        // double step would let a pawn pass a square of the other colour.
        if (((FileOf(to) + RankOf(to)) ^ mode) & 1) return false;
        if (moving == WP && to == from + 16) return false;
    } else if (mode == 3 && IsRefusedBySeparatedBishopMode(*this, moving, from, to)) {
        return false;
    }

    const bool enPassant = moving == WP && squares[to] == 0 && FileOf(from) != FileOf(to);
    uint8_t captured = PlaceWhiteMove(move, moving);

    switch (moving) {
    case WK: {
        const int fileStep = FileOf(to) - FileOf(from);
        if (FileOf(from) == 4 && (fileStep == 2 || fileStep == -2)) {
            const bool kingSide = fileStep > 0;
            const uint8_t corner = kingSide ? kH1 : kA1, rookTo = kingSide ? kF1 : kD1;
            // Only from e1: a king two files off elsewhere on the e-file
            // would drag the h1 or a1 rook along as if it castled.
            if (to != (kingSide ? kG1 : kC1)) return false;
            // Castling rights come from the root and the line's history.
            if (!m_pParent || !m_pParent->IsSquareUntouchedSinceRoot(corner)) return false;
            squares[rookTo] = squares[corner];
            squares[corner] = 0;
            if (m_aWhitePieceSquares[WPS_ROOK1] == corner)
                m_aWhitePieceSquares[WPS_ROOK1] = rookTo;
            else
                m_aWhitePieceSquares[WPS_ROOK2] = rookTo;
        }
        if (IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) return false;
        m_nWhiteKingFile = int8_t(FileOf(to));
        m_nWhiteKingRank = int8_t(RankOf(to));
        break;
    }
    case WP:
        if (enPassant) {
            squares[SquareOf(FileOf(to), RankOf(from))] = 0;
            captured = BP;
        }
        if (!IsOwnKingSafeAfterMove(move)) return false;
        break;
    default: {
        MoveWhiteOfficerSquare(*this, moving, from, to);
        if (!IsOwnKingSafeAfterMove(move)) return false;
        break;
    }
    }

    if (captured && !RecordWhiteCapture(move, captured, moving & 0x1F)) {
        // The search refuses a capture that leaves too little to mate, before
        // the wrong-bishop step; here the move stands with its marks. Only
        // the clearing half of that step can apply: White then has no pawn,
        // so a pawn capture promoted to a bishop, which stands on the rook
        // file's own corner colour when it arrives there.
        m_shSearchFlags |= SF_BARE_BLACK_KING;
        if ((moving & 0x1F) == PK_PAWN && FileOf(to) != 0 && FileOf(to) != 7)
            m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
    }

    m_move = move;
    if (m_shPliesLeft != 0) ComputeCheckerAfterMove(move);
    m_nWhiteChecker = kNoSquare;
    // At 0 the count stays: a wrapped count would index the ply stack far
    // beyond its end.
    if (m_shPliesLeft != 0) --m_shPliesLeft;
    return true;
}
