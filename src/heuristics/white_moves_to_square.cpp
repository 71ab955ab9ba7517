// White's moves that end on one square, in the four forms their callers need:
// the pseudo-legal attackers of the square (board scan or piece-square table),
// the moves by the ordinary rules cut down to what the check allows, and the
// legal captures. Each list keeps a fixed order that its callers rely on.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Pawn captures (queen, knight, rook, bishop onto the last rank) and en
// passant of the black double step that produced the position.
uint8_t WhitePawnMovesToSquare(const TChessboard& b, TChessMove* moves, int t) {
    // The occupant of t is not looked at for ordinary captures: they are listed as if something
    // could be taken there, also when t is empty or holds a white piece, so a caller that wants
    // playable moves must filter them.
    const int f = FileOf(t), r = RankOf(t);
    uint8_t n = 0;
    // A pawn capture lands on rank index 2 at the lowest. The early return also keeps t - 9 and t
    // - 7 inside the board array.
    if (r < 2 || b.m_aPieceCounts[PC_WP] == 0) return 0;
    auto capture = [&](int from) {
        if (r == 7) {
            static constexpr uint8_t kKinds[4] = {PK_QUEEN, PK_KNIGHT, PK_ROOK, PK_BISHOP};
            for (uint8_t kind : kKinds) PutMove(&moves[n++], from, t, kind);
        } else {
            PutMove(&moves[n++], from, t);
        }
    };
    // The file tests stop a wrap round the board edge: for a4 (24) the index t - 9 is 15, which is
    // h2 and no neighbour.
    if (f != 0 && b.m_aSquares[t - 9] == WP) capture(t - 9);
    if (f != 7 && b.m_aSquares[t - 7] == WP) capture(t - 7);
    // Here t is the square of the pawn to be taken, not the landing square. After e7-e5 (52 to 36)
    // with t = 36, white pawns on 35 and 37 are listed with the move to 44, so this entry does not
    // end on t.
    if (r == 4 && b.m_aSquares[t] == BP && b.m_pParent && b.m_move.m_nFrom == t + 16 &&
        b.m_move.m_nTo == t) {
        if (f != 0 && b.m_aSquares[t - 1] == WP) PutMove(&moves[n++], t - 1, t + 8);
        if (f != 7 && b.m_aSquares[t + 1] == WP) PutMove(&moves[n++], t + 1, t + 8);
    }
    return n;
}

// White knights a jump away from t, in ascending jump offset.
uint8_t WhiteKnightMovesToSquare(const TChessboard& b, TChessMove* moves, int t) {
    uint8_t n = 0;
    const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[t]];
    for (int i = 0; i < 8; ++i) {
        // The jump rows repeat their last offset to fill eight entries.
        if (i > 0 && jumps[i] == jumps[i - 1]) break;
        // The sum is used without a bounds test, so the row chosen for t must hold only jumps that
        // stay on the board.
        if (b.m_aSquares[t + jumps[i]] == WN) PutMove(&moves[n++], t + jumps[i], t);
    }
    return n;
}

// Walks from the piece on `from` towards t: true when t is reached over
// empty squares.
bool ReachesAlongLine(const uint8_t* squares, int from, int t) {
    // The two squares must differ and share a line, since the loop ends only at t or at a piece.
    // Reaching t is tested before occupancy, so a piece standing on t does not block the walk.
    const int step = LineStep(from, t);
    for (int q = from + step;; q += step) {
        if (q == t) return true;
        if (squares[q]) return false;
    }
}

} // namespace

// The order is pawns, knights, diagonals, files and ranks, king. Pins, checks and the colour of a
// piece on t are not considered.
uint8_t TChessboard::GenerateWhiteMovesToSquare(TChessMove* moves, uint8_t square) const {
    const int t = square, f = FileOf(t), r = RankOf(t);
    uint8_t n = WhitePawnMovesToSquare(*this, moves, t);
    if (m_aPieceCounts[PC_WN]) n = uint8_t(n + WhiteKnightMovesToSquare(*this, moves + n, t));
    static constexpr int8_t kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    static constexpr int8_t kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    auto lines = [&](const int8_t (*steps)[2], uint8_t mask) {
        for (int d = 0; d < 4; ++d) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, f, r, steps[d][0], steps[d][1]);
            // Only the first piece met in each direction is tested, so a slider behind another
            // piece is not listed. Both bits of the mask must be set, hence the comparison with
            // the mask itself and not with zero.
            if (s != kNoSquare && (m_aSquares[s] & mask) == mask) PutMove(&moves[n++], s, t);
        }
    };
    if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WQ]) lines(kDiagonal, 0x44);
    if (m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ]) lines(kStraight, 0x48);
    if (KingDistance(WhiteKingSquare(), t) <= 1) PutMove(&moves[n++], WhiteKingSquare(), t);
    return n;
}

// Reads the piece-square table without looking at m_bPieceSquaresValid, so the caller must know
// the table is current. The order differs from the board scan: after the knights come queen,
// rooks, bishops. At most one queen and two pieces of each other kind are looked up.
uint8_t TChessboard::GenerateWhiteMovesToSquareByPieceList(TChessMove* moves, uint8_t square) const {
    const int t = square;
    uint8_t n = WhitePawnMovesToSquare(*this, moves, t);
    auto slots = [&](int first, int count, auto reaches) {
        for (int i = 0; i < count && i < 2; ++i) {
            const int s = m_aWhitePieceSquares[first + i];
            if (s < 64 && s != t && reaches(s)) PutMove(&moves[n++], s, t);
        }
    };
    auto freeLine = [&](int s) { return IsBetweenEmpty(m_aSquares, s, t); };
    slots(WPS_KNIGHT1, m_aPieceCounts[PC_WN], [&](int s) { return IsKnightJump(s, t); });
    slots(WPS_QUEEN, m_aPieceCounts[PC_WQ] ? 1 : 0, [&](int s) { return AreAligned(s, t) && freeLine(s); });
    slots(WPS_ROOK1, m_aPieceCounts[PC_WR], [&](int s) { return AreOnFileOrRank(s, t) && freeLine(s); });
    slots(WPS_BISHOP1, m_aPieceCounts[PC_WB], [&](int s) { return AreOnDiagonal(s, t) && freeLine(s); });
    if (KingDistance(WhiteKingSquare(), t) <= 1) PutMove(&moves[n++], WhiteKingSquare(), t);
    return n;
}

// Restricts the list by the check only: pinned pieces and king steps onto attacked squares can
// still appear, so legality must be tested afterwards. When the checker stands on t the full list
// is built, as any piece may take it.
uint8_t TChessboard::GenerateWhiteMovesToSquareRespectingCheck(uint8_t square, TChessMove* moves) const {
    const int t = square, f = FileOf(t), r = RankOf(t);
    const int king = WhiteKingSquare();
    auto kingStepOnly = [&]() -> uint8_t {
        if (KingDistance(king, t) != 1) return 0;
        PutMove(moves, king, t);
        return 1;
    };
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != t) {
        // Only the king can answer a double check; a single check elsewhere
        // lets pieces interpose on t.
        if (m_nWhiteChecker == 64) return kingStepOnly();
        // With the king on e1 and a single checking rook on e8, t = e4 lies between them and the
        // full list follows; for t = d4 only a king step is left.
        if (!IsSquareBetween(uint8_t(t), uint8_t(king), m_nWhiteChecker)) return kingStepOnly();
    }
    uint8_t n = 0;
    if (m_aPieceCounts[PC_WN]) n = uint8_t(n + WhiteKnightMovesToSquare(*this, moves + n, t));

    // The order depends on this flag: the table gives queen, bishops, rooks, while the scan gives
    // all diagonals before files and ranks and takes a queen wherever its line falls.
    if (m_bPieceSquaresValid) {
        auto slot = [&](int s, bool onLine) {
            if (s < 64 && s != t && onLine && ReachesAlongLine(m_aSquares, s, t)) PutMove(&moves[n++], s, t);
        };
        if (m_aPieceCounts[PC_WQ]) {
            const int q = m_aWhitePieceSquares[WPS_QUEEN];
            // The arguments are evaluated before slot runs its own range test, so the square has
            // to be checked here too before the geometry helper sees it.
            slot(q, q < 64 && AreAligned(q, t));
        }
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i) {
            const int s = m_aWhitePieceSquares[WPS_BISHOP1 + i];
            slot(s, s < 64 && AreOnDiagonal(s, t));
        }
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i) {
            const int s = m_aWhitePieceSquares[WPS_ROOK1 + i];
            slot(s, s < 64 && AreOnFileOrRank(s, t));
        }
    } else {
        auto lines = [&](const int8_t (*steps)[2], uint8_t mask) {
            for (int d = 0; d < 4; ++d) {
                const uint8_t s = FirstOccupiedSquare(m_aSquares, f, r, steps[d][0], steps[d][1]);
                if (s != kNoSquare && (m_aSquares[s] & mask) == mask) PutMove(&moves[n++], s, t);
            }
        };
        static constexpr int8_t kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        static constexpr int8_t kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        if (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WQ]) lines(kDiagonal, 0x44);
        if (m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ]) lines(kStraight, 0x48);
    }

    if (t >= 16 && m_aPieceCounts[PC_WP]) {
        const uint8_t there = m_aSquares[t];
        auto pawnMove = [&](int from) {
            if (r == 7)
                n = uint8_t(n + PutPromotions(&moves[n], from, t));
            else
                PutMove(&moves[n++], from, t);
        };
        if (there == 0) {
            // The double step is tried only when the square below t is empty. For e4 (28) that
            // means 20 empty and a pawn on f + 8 = 12; f + 24 is then t again.
            if (m_aSquares[t - 8] == WP)
                pawnMove(t - 8);
            else if (r == 3 && m_aSquares[t - 8] == 0 && m_aSquares[f + 8] == WP)
                PutMove(&moves[n++], f + 8, f + 24);
            // Unlike in WhitePawnMovesToSquare, t is the landing square here: after e7-e5 (52 to
            // 36) the capture is found for t = 44, from 35 or 37.
            if (r == 5 && m_aSquares[t - 8] == BP && m_move.m_nFrom == t + 8 &&
                m_move.m_nTo == t - 8) {
                if (f != 0 && m_aSquares[t - 9] == WP) PutMove(&moves[n++], t - 9, t);
                if (f != 7 && m_aSquares[t - 7] == WP) PutMove(&moves[n++], t - 7, t);
            }
        } else if (IsBlackPiece(there)) {
            if (f != 0 && m_aSquares[t - 9] == WP) pawnMove(t - 9);
            if (f != 7 && m_aSquares[t - 7] == WP) pawnMove(t - 7);
        }
    }
    if (KingDistance(king, t) == 1) PutMove(&moves[n++], king, t);
    return n;
}

// Gives one entry per attacking piece. The board is changed for a moment while a king capture is
// tested, so the method is not const.
uint8_t TChessboard::GenerateLegalWhiteCapturesOnSquare(uint8_t square, TChessMove* moves) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    const uint8_t king = WhiteKingSquare();
    // A double check is stored as 64, which equals no board square, so it also takes this branch.
    // A checker on the square itself goes on to the general list.
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != square) {
        // A check from elsewhere: only the king can capture.
        if (KingDistance(king, square) != 1) return 0;
        const uint8_t code = m_aSquares[king];
        // The king is lifted so that it does not shield the target from a line piece behind it:
        // with the king on e1 and a rook on h1, d1 would otherwise look uncovered. It is put back
        // before either return.
        m_aSquares[king] = 0;
        const bool attacked = IsSquareAttackedByBlack(f, r);
        m_aSquares[king] = code;
        if (attacked) return 0;
        PutMove(moves, king, square);
        return 1;
    }
    uint8_t list[32];
    const uint8_t count = ListUnpinnedWhiteAttackers(f, r, list);
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) {
        // The mask reduces the entry to a square index from 0 to 63.
        const uint8_t from = list[i] & 63;
        const bool pawn = m_aSquares[from] == WP;
        // A pawn goes diagonally only to take something.
        if (pawn && m_aSquares[square] == 0) continue;
        // A capture onto the last rank is listed once, as a knight promotion, not in the four
        // kinds that WhitePawnMovesToSquare writes.
        PutMove(&moves[n++], from, square, pawn && square >= 56 ? PK_KNIGHT : 0);
    }
    return n;
}
