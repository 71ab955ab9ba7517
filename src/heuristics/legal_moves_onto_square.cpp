// Every legal white move that arrives on one square, for the node filter's
// tests of what happens when a square is occupied.
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsPinAllowed(const TChessboard& b, uint8_t from, uint8_t to) { return !b.DoesWhiteMoveBreakPin(from, to); }

// The white king stands on an open line of a black rook, bishop or queen.
bool IsWhiteKingOnOpenBlackLine(const uint8_t* sq, int king) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const uint8_t q = FirstOccupiedSquare(sq, FileOf(king), RankOf(king), df, dr);
            if (q == kNoSquare) continue;
            if ((df && dr) ? IsBlackDiagonalSlider(sq[q]) : IsBlackStraightSlider(sq[q])) return true;
        }
    return false;
}

uint8_t AddKingStep(TChessboard& b, uint8_t target, TChessMove* moves) {
    const uint8_t king = b.WhiteKingSquare();
    if (KingDistance(king, target) != 1) return 0;
    b.m_aSquares[king] = 0;
    const bool attacked = b.IsSquareAttackedByBlack(int8_t(FileOf(target)), int8_t(RankOf(target)));
    b.m_aSquares[king] = WK;
    if (attacked) return 0;
    PutMove(moves, king, target);
    return 1;
}

// A line piece on p of its kind reaching t over empty squares with a pin-allowed move.
bool ReachesAlongLine(const TChessboard& b, uint8_t p, uint8_t t, bool straight, bool diagonal) {
    if (p == t || !AreAligned(p, t)) return false;
    if (AreOnFileOrRank(p, t) ? !straight : !diagonal) return false;
    return IsBetweenEmpty(b.m_aSquares, p, t) && IsPinAllowed(b, p, t);
}

} // namespace

// Every line onto the white king is looked at, not only the line through the
// moved piece: an emptied square off that line (a pawn taken en passant that
// stood on a black bishop's diagonal to the king in a set-up position) opens a
// line too, and a move that opens it is not legal.
bool TChessboard::WouldExposeWhiteKingWithSquareEmptied(int8_t file, int8_t rank, int8_t toFile, int8_t toRank,
                                                        uint8_t emptied) {
    uint8_t sq[64];
    std::memcpy(sq, m_aSquares, 64);
    const uint8_t from = SquareOf(file, rank), to = SquareOf(toFile, toRank);
    sq[emptied] = 0;
    sq[to] = sq[from];
    sq[from] = 0;
    return IsWhiteKingOnOpenBlackLine(sq, WhiteKingSquare());
}

uint8_t TChessboard::GenerateLegalWhiteMovesOntoSquare(uint8_t target, TChessMove* moves) {
    const int tf = FileOf(target), tr = RankOf(target);
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != target) {
        if (m_nWhiteChecker == 64 || !IsSquareBetween(target, WhiteKingSquare(), m_nWhiteChecker))
            return AddKingStep(*this, target, moves);
    }
    uint8_t n = 0;
    for (const auto& j : kKnightJumpsAscending) {
        const int f = tf + j[0], r = tr + j[1];
        if (!IsOnBoard(f, r) || m_aSquares[SquareOf(f, r)] != WN) continue;
        if (!IsWhitePieceImmobilisedByPin(int8_t(f), int8_t(r))) PutMove(moves + n++, SquareOf(f, r), target);
    }
    if (m_bPieceSquaresValid) {
        if (m_aPieceCounts[PC_WQ] && ReachesAlongLine(*this, m_aWhitePieceSquares[WPS_QUEEN], target, true, true))
            PutMove(moves + n++, m_aWhitePieceSquares[WPS_QUEEN], target);
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (ReachesAlongLine(*this, m_aWhitePieceSquares[WPS_BISHOP1 + i], target, false, true))
                PutMove(moves + n++, m_aWhitePieceSquares[WPS_BISHOP1 + i], target);
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (ReachesAlongLine(*this, m_aWhitePieceSquares[WPS_ROOK1 + i], target, true, false))
                PutMove(moves + n++, m_aWhitePieceSquares[WPS_ROOK1 + i], target);
    } else {
        for (int i = 0; i < 8; ++i) {
            const auto& ray = kKingStepsDiagonalFirst[i];
            const uint8_t p = FirstOccupiedSquare(m_aSquares, tf, tr, ray[0], ray[1]);
            if (p == kNoSquare) continue;
            const uint8_t code = m_aSquares[p];
            if (!(i < 4 ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code))) continue;
            if (IsPinAllowed(*this, p, target)) PutMove(moves + n++, p, target);
        }
    }
    if (target >= 16 && m_aPieceCounts[PC_WP]) {
        const bool lastRank = tr == 7;
        const uint8_t code = m_aSquares[target];
        if (!code) {
            if (m_aSquares[target - 8] == WP) {
                if (IsPinAllowed(*this, uint8_t(target - 8), target))
                    n += PutMoveOrPromotions(moves + n, target - 8, target, lastRank);
            } else if (tr == 3 && !m_aSquares[target - 8] && m_aSquares[tf + 8] == WP &&
                       IsPinAllowed(*this, uint8_t(tf + 8), target)) {
                PutMove(moves + n++, tf + 8, target);
            }
            if (tr == 5 && m_move.m_nFrom == target + 8 && m_move.m_nTo == target - 8 &&
                IsBlackPawnKind(m_aSquares[target - 8])) {
                for (int side : {-1, 1}) {
                    if ((side < 0 && tf == 0) || (side > 0 && tf == 7)) continue;
                    const uint8_t from = uint8_t(target - 8 + side);
                    if (m_aSquares[from] != WP) continue;
                    if (!WouldExposeWhiteKingWithSquareEmptied(int8_t(FileOf(from)), int8_t(RankOf(from)), int8_t(tf),
                                                               int8_t(tr), uint8_t(target - 8)))
                        PutMove(moves + n++, from, target);
                }
            }
        } else if (IsBlackPiece(code)) {
            for (int side : {-1, 1}) {
                if ((side < 0 && tf == 0) || (side > 0 && tf == 7)) continue;
                const uint8_t from = uint8_t(target - 8 + side);
                if (m_aSquares[from] == WP && IsPinAllowed(*this, from, target))
                    n += PutMoveOrPromotions(moves + n, from, target, lastRank);
            }
        }
    }
    n += AddKingStep(*this, target, moves + n);
    return n;
}
