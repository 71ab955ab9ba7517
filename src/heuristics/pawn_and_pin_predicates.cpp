// Small pawn and pin questions of the candidate generator, the reply test,
// the set-up and the node filter.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace {

bool IsWhiteOfficer(uint8_t code) { return code == WB || code == WR || code == WQ || code == WN; }

} // namespace

bool TChessboard::CanBlackStopWhitePawn(int8_t file, int8_t rank, uint8_t square) {
    const TSearchContext* context = m_pContext;
    for (int8_t i = int8_t(rank + 1); i <= 7; ++i) {
        if (i >= rank + 2 && IsBlackPiece(m_aSquares[SquareOf(file, i)])) return true;
        uint8_t attackers[32];
        const uint8_t n = IsSquareAttackedByWhite(file, i) ? ListUnpinnedBlackAttackersExceptKing(file, i, attackers)
                                                            : ListUnpinnedBlackAttackers(file, i, attackers);
        for (uint8_t j = 0; j < n; ++j) {
            const uint8_t a = attackers[j];
            if (a == square) continue;
            bool ignored = false;
            if (context)
                for (uint8_t k = 0; k < context->m_nIgnoredBlackPieceCount && k < 64 && !ignored; ++k)
                    ignored = context->m_aIgnoredBlackPieceSquares[k] == a;
            if (!ignored) return true;
        }
    }
    return false;
}

uint8_t TChessboard::CountOtherMobileBlackPawns(uint8_t square) {
    const bool seaSnake = HasSpecialHeuristic(SH_SEASNAKE) && m_pContext;
    uint8_t count = 0;
    for (uint8_t s = 8; s < 64; ++s) {
        if (s == square || !IsBlackPawnKind(m_aSquares[s])) continue;
        const uint8_t below = uint8_t(s - 8);
        bool mobile = false;
        // A marked pawn may not advance, only take.
        if (m_aSquares[s] == BP && !m_aSquares[below] && !DoesBlackMoveBreakPin(s, below)) {
            // The push must not reach either square of the pendulum.
            mobile = !seaSnake || (below != m_pContext->m_seaSnakeParams.m_nPendulumSquare2 &&
                                   below != m_pContext->m_seaSnakeParams.m_nPendulumSquare1);
        }
        if (!mobile && FileOf(s) > 0 && IsWhitePiece(m_aSquares[s - 9])) mobile = !DoesBlackMoveBreakPin(s, uint8_t(s - 9));
        if (!mobile && FileOf(s) < 7 && IsWhitePiece(m_aSquares[s - 7])) mobile = !DoesBlackMoveBreakPin(s, uint8_t(s - 7));
        if (mobile) ++count;
    }
    return count;
}

bool TChessboard::DoesBlackPawnThreatenWhiteOfficer() {
    const uint8_t s = m_move.m_nTo;
    if (s >= 64 || !IsBlackPawnKind(m_aSquares[s])) return false;
    const int file = FileOf(s), rank = RankOf(s);
    // A pawn on the 1st rank (an edited position) has no squares below it:
    // s - 9 and s - 7 would be read outside the board.
    if (rank == 0) return false;
    if ((file > 0 && IsWhiteOfficer(m_aSquares[s - 9])) || (file < 7 && IsWhiteOfficer(m_aSquares[s - 7]))) return true;
    const uint8_t ahead = uint8_t(s - 8);
    // The threat by the push: only a plain pawn (0x82) advances.
    if (m_aSquares[s] != BP || m_aSquares[ahead] || rank <= 1) return false;
    const int8_t af = int8_t(FileOf(ahead)), ar = int8_t(RankOf(ahead));
    if (!IsSquareAttackedByBlack(af, ar)) {
        // White's king may still stop the push.
        const uint8_t king = WhiteKingSquare();
        const int d = KingDistance(king, ahead);
        if (d < 2) return false;
        if (d == 2) {
            TSquareList common;
            ListCommonNeighbourSquares(king, ahead, common);
            for (int i = 0; i < common.m_nCount; ++i) {
                const uint8_t q = common.m_aSquares[i];
                uint8_t attacker;
                if (FindBlackAttacker(int8_t(FileOf(q)), int8_t(RankOf(q)), &attacker)) continue;
                if (CountOtherMobileBlackPawns(s)) return false;
                break;
            }
        }
    }
    if (file > 0 && IsWhiteOfficer(m_aSquares[s - 17])) return true;
    if (file == 7) return false;
    return IsWhiteOfficer(m_aSquares[s - 15]);
}

uint8_t TChessboard::GetBlackPiecePinnedBy(uint8_t square, bool pawnCounts) const {
    const uint8_t code = m_aSquares[square];
    const int king = BlackKingSquare();
    if (!IsWhitePiece(code) || square == king || !AreAligned(square, king)) return 0;
    const bool straight = AreOnFileOrRank(square, king);
    // A rook or queen pins along a line, a bishop or queen along a diagonal.
    const uint8_t lineKind = straight ? PK_ROOK : PK_BISHOP;
    if (!(code & lineKind)) return 0;
    const int df = Sign(FileOf(king) - FileOf(square)), dr = Sign(RankOf(king) - RankOf(square));
    const uint8_t first = FirstPieceOnRay(int8_t(FileOf(square)), int8_t(RankOf(square)), int8_t(df), int8_t(dr));
    if (first == kNoSquare || first == king) return 0;
    // A piece that moves along the same line is not held by the pin.
    const uint8_t pinned = m_aSquares[first];
    if (!IsBlackPiece(pinned) || (pinned & lineKind)) return 0;
    if (IsBlackPawnKind(pinned) && !pawnCounts) return 0;
    return IsLineBetweenEmpty(first, uint8_t(king)) ? first : 0;
}
