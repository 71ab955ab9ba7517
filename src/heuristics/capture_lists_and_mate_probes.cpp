// The captures of one white piece, the lookup of the tracked black piece,
// the slider aiming through one piece, and the probes that play one white
// move on the next ply and ask whether it mates (or forces mate next move).
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"

uint8_t TChessboard::GenerateWhitePiecePseudoMoves(uint8_t square, TChessMove* moves) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    switch (m_aSquares[square]) {
    case WK: return GenerateWhiteKingCaptures(f, r, moves);
    case WP: return GenerateWhitePawnCaptures(f, r, moves);
    case WB: return GenerateWhiteBishopCaptures(square, moves);
    case WR: return GenerateWhiteRookCaptures(square, moves);
    case WQ: {
        const uint8_t n = GenerateWhiteRookCaptures(square, moves);
        return uint8_t(n + GenerateWhiteBishopCaptures(square, moves + n));
    }
    case WN: return GenerateWhiteKnightCaptures(f, r, moves);
    default: return 0;
    }
}

uint8_t TChessboard::FindTrackedPieceSquare(const TTrackedPieceRecord& record) const {
    const uint8_t code = record.m_nPieceCode;
    if (record.m_bListMode) {
        // A count above 23 would read past the list, a listed 255 past the board.
        const uint8_t n = record.m_candidates.m_nCount < 23 ? record.m_candidates.m_nCount : 23;
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t s = record.m_candidates.m_aSquares[i];
            if (s < 64 && m_aSquares[s] == code) return s;
        }
        return kNoSquare;
    }
    const uint8_t first = uint8_t(record.m_nFirstSquare), second = record.m_nSecondSquare;
    const uint8_t passes[2][2] = {{second, first}, {first, second}};
    for (const auto& pass : passes) {
        const uint8_t centre = pass[0], other = pass[1];
        // No piece tracked (a negative first square reads as 255) or no second
        // square: 255 has no file or rank on the board, and the line tests
        // against it (its file reads as the h-file) would name a piece the
        // record does not track.
        if (centre >= 64 || other >= 64) continue;
        const int cf = FileOf(centre), cr = RankOf(centre);
        const int of = FileOf(other), orank = RankOf(other);
        // Every diagonal neighbour first, then the orthogonal ones.
        for (const bool diagonal : {true, false}) {
            if (!(code & (diagonal ? 0x04 : 0x08))) continue;
            for (int df = -1; df <= 1; ++df) {
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((df == 0 && dr == 0) || !IsOnBoard(cf + df, cr + dr)) continue;
                    if ((df != 0 && dr != 0) != diagonal) continue;
                    const int f = cf + df, r = cr + dr;
                    if (m_aSquares[SquareOf(f, r)] != code) continue;
                    const bool onOtherLine = f == of || r == orank;
                    if (onOtherLine == diagonal) return SquareOf(f, r);
                }
            }
        }
    }
    return kNoSquare;
}

bool TChessboard::DoesWhiteSliderAimThroughOnePiece(uint8_t square) const {
    const int df = m_nBlackKingFile - FileOf(square), dr = m_nBlackKingRank - RankOf(square);
    if (df == 0 && dr == 0) return false;
    const bool straight = df == 0 || dr == 0;
    if (!straight && std::abs(df) != std::abs(dr)) return false;
    const uint8_t mask = straight ? 0x48 : 0x44;
    if ((m_aSquares[square] & mask) != mask) return false;
    const int sf = Sign(df), sr = Sign(dr);
    const int king = BlackKingSquare();
    const uint8_t hit = FirstOccupiedSquare(m_aSquares, FileOf(square), RankOf(square), sf, sr);
    if (hit == kNoSquare || hit == king) return false; // gives check already
    const uint8_t blackMask = straight ? 0x88 : 0x84;
    if ((m_aSquares[hit] & blackMask) == blackMask) return false;
    return IsBetweenEmpty(m_aSquares, hit, king);
}

namespace {

// Plays the move on the next ply; 0 refused, else the child. Without the
// thread's stack or with plies past the stack the copy would be written
// outside it; with no ply left the move lies beyond the search (the child's
// plies would wrap to 65,535), and a mate by it would be claimed within
// plies it does not fit: nothing is played and no mate is claimed.
TChessboard* PlayWhite(TChessboard& b, TChessMove move) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft == 0 || b.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    TChessboard& child = trial_moves::ChildSlot(b);
    return child.MakeWhiteMove(move) ? &child : nullptr;
}

bool MatesInOneOrTwo(TChessboard& b, TChessMove move) {
    TChessboard* child = PlayWhite(b, move);
    if (!child || child->m_nBlackChecker == kNoSquare) return false;
    if (!child->CanBlackEscapeCheck()) return true;
    return b.m_shPliesLeft > 1 && child->DoesEveryBlackReplyAllowMateInOne<1>();
}

} // namespace

bool TChessboard::IsWhiteMoveMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    TChessboard* child = PlayWhite(*this, TChessMove{SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), 0, 0});
    return child && child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck();
}

bool TChessboard::DoesWhiteMoveMateInOneOrTwo(uint8_t from, uint8_t to) {
    return MatesInOneOrTwo(*this, TChessMove{from, to, 0, 0});
}

bool TChessboard::DoesWhiteFlaggedMoveMateInOneOrTwo(uint8_t from, uint8_t to, uint8_t flags) {
    return MatesInOneOrTwo(*this, TChessMove{from, to, flags, 0});
}

bool TChessboard::DoesWhiteCastlingMateInOneOrTwo(uint8_t, uint8_t, uint8_t to) {
    return MatesInOneOrTwo(*this, TChessMove{4, to, 0, 0});
}
