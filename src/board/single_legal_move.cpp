// Black, to move and not in check, has exactly one legal move: king steps by
// the attack test, castling and en passant played out, every other move by
// the pin test alone.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

bool TChessboard::HasBlackExactlyOneLegalMove() {
    const int king = BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    int legal = 0;
    TChessMove moves[2 * trial_moves::kPieceRoom];
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code)) continue;
        const uint8_t n = GenerateBlackPieceMoves(s, moves);
        for (uint8_t i = 0; i < n; ++i) {
            const int from = moves[i].m_nFrom, to = moves[i].m_nTo;
            bool ok;
            if (code == BK && KingDistance(from, to) == 1) {
                // Black is not in check: no line runs through the king's square.
                ok = !IsSquareAttackedByWhite(int8_t(FileOf(to)), int8_t(RankOf(to)));
            } else if (code == BK || (IsBlackPawnKind(code) && FileOf(from) != FileOf(to) &&
                                      m_aSquares[to] == 0)) {
                // Castling and en passant: played out on a copy. Without a
                // context there is no stack slot to play it on ("not exactly
                // one" proves nothing); at 0 plies the make-move refuses every
                // move, so the move is not counted, as playing it would give.
                if (!m_pContext) return false;
                if (m_shPliesLeft == 0) {
                    ok = false;
                } else {
                    TChessboard& child = trial_moves::ChildSlot(*this);
                    TChessMove played = moves[i];
                    ok = child.MakeBlackMove(played, false) != 0;
                }
            } else {
                const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
                const bool alongLine = (ff - tf) * (fr - kr) == (fr - tr) * (ff - kf);
                ok = !AreAligned(from, king) || alongLine || !IsPinLineToBlackKing(int8_t(ff), int8_t(fr));
            }
            if (ok && ++legal > 1) return false;
        }
    }
    return legal == 1;
}
