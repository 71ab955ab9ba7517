// Black's legal moves that end on one square: captures of a white piece there
// or interpositions. Read-only; the caller's list receives from, to and the
// promotion kind (the score byte is left alone).
#include "board/board_geometry.h"
#include "board/chessboard.h"

// Works backwards from the target: it looks outward for knights, sliders and pawns that could
// arrive, drops those held by a pin, and tries the king's step last. The target must be empty or
// hold a white piece, since only the pawn part looks at its occupant.
uint8_t TChessboard::GenerateLegalBlackMovesToSquare(uint8_t target, TChessMove* moves) {
    const int t = target, f = FileOf(t), r = RankOf(t);
    const int king = BlackKingSquare();
    uint8_t n = 0;
    auto pinned = [&](int from) { return DoesBlackMoveBreakPin(uint8_t(from), uint8_t(t)); };
    bool others = true;
    // With the checker on the target itself, others stays true, so pieces besides the king may
    // take it. The value 64 is no board square and leaves just the king step.
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != t) {
        // In check only an interposition or a king step can end on the target.
        others = m_nBlackChecker != 64 && IsSquareBetween(uint8_t(t), uint8_t(king), m_nBlackChecker);
    }
    if (others) {
        if (m_aPieceCounts[PC_BN]) {
            for (const auto& j : kKnightJumpsAscending) {
                const int jf = f + j[0], jr = r + j[1];
                // A knight's jump never stays on a pin line, so this pin test needs no target,
                // unlike the sliders' and pawns'.
                if (IsOnBoard(jf, jr) && m_aSquares[SquareOf(jf, jr)] == BN &&
                    !IsBlackPieceImmobilisedByPin(int8_t(jf), int8_t(jr)))
                    PutMove(&moves[n++], SquareOf(jf, jr), t);
            }
        }
        if (m_aPieceCounts[PC_BB] || m_aPieceCounts[PC_BQ]) {
            for (int df = -1; df <= 1; df += 2)
                for (int dr = -1; dr <= 1; dr += 2) {
                    // Only the first piece met on a ray can reach the target; whatever stands
                    // behind it is blocked.
                    const uint8_t p = FirstOccupiedSquare(m_aSquares, f, r, df, dr);
                    if (p != kNoSquare && IsBlackDiagonalSlider(m_aSquares[p]) && !pinned(p)) PutMove(&moves[n++], p, t);
                }
        }
        if (m_aPieceCounts[PC_BR] || m_aPieceCounts[PC_BQ]) {
            static constexpr int8_t kLines[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& l : kLines) {
                const uint8_t p = FirstOccupiedSquare(m_aSquares, f, r, l[0], l[1]);
                if (p != kNoSquare && IsBlackStraightSlider(m_aSquares[p]) && !pinned(p)) PutMove(&moves[n++], p, t);
            }
        }
        // The limit keeps the reads below on the board: 47 + 9 is 56.
        if (t <= 47 && m_aPieceCounts[PC_BP]) {
            if (!m_aSquares[t]) {
                // Exact codes: a marked pawn's push is refused.
                if (m_aSquares[t + 8] == BP) {
                    if (!pinned(t + 8)) PutMove(&moves[n++], t + 8, t);
                } else if (r == 4 && !m_aSquares[t + 8] && m_aSquares[t + 16] == BP &&
                           !pinned(t + 16)) {
                    // Double step: for t = 36 the pawn stands on 52 and 44 is empty.
                    PutMove(&moves[n++], t + 16, t);
                }
                // En passant: for t = 20 White has just played 12 to 28, and the capturers stand
                // on 27 and 29. Two pawns leave the same rank at once, which the ordinary pin test
                // does not cover.
                if (r == 2 && m_move.m_nFrom == t - 8 && m_move.m_nTo == t + 8 && m_aSquares[t + 8] == WP) {
                    // The capturing pawn's line to its king, with the taken pawn gone.
                    auto exposes = [&](int from) {
                        return WouldExposeBlackKingWithSquareEmptied(int8_t(FileOf(from)), int8_t(RankOf(from)),
                                                                     int8_t(f), int8_t(r), uint8_t(t + 8));
                    };
                    if (f > 0 && IsBlackPawnKind(m_aSquares[t + 7]) && !exposes(t + 7))
                        PutMove(&moves[n++], t + 7, t);
                    if (f < 7 && IsBlackPawnKind(m_aSquares[t + 9]) && !exposes(t + 9))
                        PutMove(&moves[n++], t + 9, t);
                }
            } else if (IsWhitePiece(m_aSquares[t])) {
                static constexpr uint8_t kKinds[4] = {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT};
                auto capture = [&](int from) {
                    if (!IsBlackPawnKind(m_aSquares[from]) || pinned(from)) return;
                    if (t < 8)
                        for (uint8_t kind : kKinds) PutMove(&moves[n++], from, t, kind);
                    else
                        PutMove(&moves[n++], from, t);
                };
                // The file tests stop wrapping: from t = 16 on the a-file, t + 7 would be 23 on
                // the h-file.
                if (f > 0) capture(t + 7);
                if (f < 7) capture(t + 9);
            }
        }
    }
    if (KingDistance(king, t) == 1) {
        const uint8_t code = m_aSquares[king];
        // The king is lifted so that it does not shield the square behind it from a checking
        // slider, then put back.
        m_aSquares[king] = 0;
        const bool attacked = IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r));
        m_aSquares[king] = code;
        if (!attacked) PutMove(&moves[n++], king, t);
    }
    return n;
}
