// Can the side to move give check by a legal move? Answered from the geometry
// of each piece and the enemy king, cheapest and most frequent candidates
// first, without building a move list or making a move. Squares changed for
// one walk are restored right after it.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/line_leaving_moves.h"

namespace {

// W: White is the side giving check.
template <bool W>
struct TChecker {
    static constexpr uint8_t kOwn = W ? WHITE : BLACK;
    static constexpr uint8_t kEnemy = W ? BLACK : WHITE;
    static constexpr uint8_t kPawn = W ? WP : BP;
    // A pawn by kind, the set-up's blocked mark (0x20) included: a marked pawn
    // keeps its captures, only its straight advance is refused.
    static bool IsPawnKind(uint8_t c) { return IsPawnKindOf(c, kPawn); }
    static constexpr uint8_t kKnight = W ? WN : BN;
    static constexpr uint8_t kEnemyPawn = W ? BP : WP;
    static constexpr int kForward = W ? 1 : -1;       // rank step of the own pawns
    static constexpr int kPromotingRank = W ? 6 : 1;  // pawns here promote next move
    static constexpr int kEnPassantRank = W ? 4 : 3;  // own pawns that may take en passant
    static constexpr int kHomeKingSquare = W ? 4 : 60;
    static constexpr int kHomeRank = W ? 0 : 7;

    static int EnemyKing(const TChessboard& b) { return W ? b.BlackKingSquare() : b.WhiteKingSquare(); }
    static bool IsLegal(const TChessboard& b, int from, int to) {
        return W ? !b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))
                 : !b.DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to));
    }
    static bool IsOwnSliderFirstBeyond(const TChessboard& b, int square, int fileStep, int rankStep) {
        const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
        const bool straight = fileStep == 0 || rankStep == 0;
        if (W)
            return straight ? b.IsWhiteRookOrQueenFirstOnRay(f, r, int8_t(fileStep), int8_t(rankStep))
                            : b.IsWhiteBishopOrQueenFirstOnRay(f, r, int8_t(fileStep), int8_t(rankStep));
        return straight ? b.IsBlackRookOrQueenFirstOnRay(f, r, int8_t(fileStep), int8_t(rankStep))
                        : b.IsBlackBishopOrQueenFirstOnRay(f, r, int8_t(fileStep), int8_t(rankStep));
    }
    static bool CanMoveOffLine(TChessboard& b, int square, int fileStep, int rankStep) {
        const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
        return W ? b.HasWhitePieceMoveOffDirection(f, r, int8_t(fileStep), int8_t(rankStep))
                 : b.CanBlackPieceMoveOffLine(f, r, int8_t(fileStep), int8_t(rankStep));
    }
    // The full exposure test of an en passant capture: the capturer's pin,
    // the diagonal through the taken pawn and the rank that both pawns leave.
    // The capturer's pin alone would count a capture that opens a diagonal
    // through the taken pawn onto the own king, an illegal move.
    static bool DoesEnPassantExposeOwnKing(TChessboard& b, int from, int to) {
        const TChessMove move = MakeMove(uint8_t(from), uint8_t(to));
        return W ? b.DoesWhiteMoveExposeOwnKing(move) : b.DoesBlackMoveExposeOwnKing(move);
    }
    static bool DoesEnPassantUnmask(TChessboard& b, int square) {
        return W ? b.DoesWhiteEnPassantUnmaskBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)))
                 : b.DoesBlackEnPassantUnmaskWhiteKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
    }
    // The square of the enemy pawn that has just made its double step, or -1.
    static int DoubleStepSquare(const TChessboard& b) {
        if (!b.m_pParent) return -1;
        const int from = b.m_move.m_nFrom, to = b.m_move.m_nTo;
        if (to >= 64 || b.m_aSquares[to] != kEnemyPawn) return -1;
        return (W ? from - to : to - from) == 16 ? to : -1;
    }
};

// The only piece between two aligned squares, or -1 (none or several).
int SingleSquareBetween(const uint8_t* sq, int a, int b) {
    const int step = LineStep(a, b);
    int found = -1;
    for (int q = a + step; q != b; q += step)
        if (sq[q]) {
            if (found >= 0) return -1;
            found = q;
        }
    return found;
}

// Slider on `from` (diagonal or straight kind): a check by one move.
template <bool W>
bool CanSliderCheck(const TChessboard& b, int from, int king, bool diagonal) {
    using C = TChecker<W>;
    const uint8_t* sq = b.m_aSquares;
    const bool onLine = diagonal ? AreOnDiagonal(from, king) : AreOnFileOrRank(from, king);
    if (onLine) {
        // Only the capture of a single enemy blocker changes anything.
        const int blocker = SingleSquareBetween(sq, from, king);
        return blocker >= 0 && (sq[blocker] & C::kEnemy) && C::IsLegal(b, from, blocker);
    }
    const int ff = FileOf(from), fr = RankOf(from), kf = FileOf(king), kr = RankOf(king);
    int crossings[2][2];
    if (diagonal) {
        if ((std::abs(ff - kf) + std::abs(fr - kr)) & 1) return false; // squares of different colours
        const int fromDiff = ff - fr, fromSum = ff + fr, kingDiff = kf - kr, kingSum = kf + kr;
        crossings[0][0] = (fromDiff + kingSum) / 2;
        crossings[0][1] = (kingSum - fromDiff) / 2;
        crossings[1][0] = (kingDiff + fromSum) / 2;
        crossings[1][1] = (fromSum - kingDiff) / 2;
    } else {
        crossings[0][0] = ff;
        crossings[0][1] = kr;
        crossings[1][0] = kf;
        crossings[1][1] = fr;
    }
    for (const auto& x : crossings) {
        if (!IsOnBoard(x[0], x[1])) continue;
        const int to = SquareOf(x[0], x[1]);
        if ((sq[to] & C::kOwn) || !IsBetweenEmpty(sq, from, to) || !IsBetweenEmpty(sq, to, king)) continue;
        if (C::IsLegal(b, from, to)) return true;
    }
    return false;
}

template <bool W>
bool CanKnightCheck(const TChessboard& b, int from, int king) {
    using C = TChecker<W>;
    const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[from]];
    for (int i = 0; i < 8; ++i) {
        const int to = from + jumps[i];
        if (b.m_aSquares[to] & C::kOwn) continue;
        const int df = std::abs(FileOf(to) - FileOf(king)), dr = std::abs(RankOf(to) - RankOf(king));
        if (df * dr == 2 && C::IsLegal(b, from, to)) return true;
    }
    return false;
}

// A pawn one move from promotion: the push and the two captures, as a queen
// and then (enemy king two or three ranks from the promotion rank) as a knight.
template <bool W>
bool CanPromotionCheck(TChessboard& b, int from, int king) {
    using C = TChecker<W>;
    uint8_t* sq = b.m_aSquares;
    const int f = FileOf(from), kf = FileOf(king), kr = RankOf(king);
    const int ahead = from + 8 * C::kForward;
    int targets[3];
    int n = 0;
    const uint8_t pawn = sq[from];
    if (!sq[ahead] && pawn == C::kPawn) targets[n++] = ahead;
    if (f > 0 && (sq[ahead - 1] & C::kEnemy) && ahead - 1 != king) targets[n++] = ahead - 1;
    if (f < 7 && (sq[ahead + 1] & C::kEnemy) && ahead + 1 != king) targets[n++] = ahead + 1;

    for (int i = 0; i < n; ++i) {
        const int to = targets[i];
        if (!(FileOf(to) == kf || RankOf(to) == kr || AreOnDiagonal(to, king))) continue;
        sq[from] = 0;
        const bool clear = IsBetweenEmpty(sq, to, king);
        sq[from] = pawn;
        if (clear && C::IsLegal(b, from, to)) return true;
    }
    if (kr != C::kPromotingRank && kr != C::kPromotingRank - C::kForward) return false;
    for (int i = 0; i < n; ++i) {
        const int to = targets[i];
        const int df = std::abs(FileOf(to) - kf), dr = std::abs(RankOf(to) - kr);
        if (df * dr == 2 && C::IsLegal(b, from, to)) return true;
    }
    return false;
}

// Pawn checks onto the two squares from which a pawn attacks the enemy king.
template <bool W>
bool CanPawnCheckNextToKing(const TChessboard& b, int king) {
    using C = TChecker<W>;
    const uint8_t* sq = b.m_aSquares;
    const int kf = FileOf(king), kr = RankOf(king);
    if (W ? kr < 2 : kr > 4) return false;
    const int tr = kr - C::kForward;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = kf + side;
        if (tf < 0 || tf > 7) continue;
        const int t = SquareOf(tf, tr);
        const int pr = tr - C::kForward; // rank of a pawn one move away
        if (sq[t] & C::kEnemy) {
            for (int cs = -1; cs <= 1; cs += 2) {
                if (!IsOnBoard(tf + cs, pr)) continue;
                const int p = SquareOf(tf + cs, pr);
                if (C::IsPawnKind(sq[p]) && C::IsLegal(b, p, t)) return true;
            }
        } else if (!sq[t]) {
            const int p = SquareOf(tf, pr);
            if (sq[p] == C::kPawn) { // exact code: a marked pawn may not push
                if (C::IsLegal(b, p, t)) return true;
            } else if (!sq[p] && kr == (W ? 4 : 3)) {
                const int p2 = p - 8 * C::kForward;
                if (sq[p2] == C::kPawn && C::IsLegal(b, p2, t)) return true;
            }
        }
    }
    return false;
}

// En passant onto the square that checks the enemy king on its second rank.
template <bool W>
bool CanEnPassantCheckDirectly(TChessboard& b, int king) {
    using C = TChecker<W>;
    if (RankOf(king) != (W ? 6 : 1)) return false;
    const int victim = C::DoubleStepSquare(b);
    if (victim < 0 || std::abs(FileOf(victim) - FileOf(king)) != 1) return false;
    const int landing = victim + 8 * C::kForward;
    for (int side = -1; side <= 1; side += 2) {
        const int f = FileOf(victim) + side;
        if (f < 0 || f > 7) continue;
        const int p = victim + side;
        if (C::IsPawnKind(b.m_aSquares[p]) && !C::DoesEnPassantExposeOwnKing(b, p, landing)) return true;
    }
    return false;
}

// The piece on `from` masks an own slider of the line's kind from the enemy
// king and can step off that line.
template <bool W>
bool CanDiscoverCheck(TChessboard& b, int from, int king) {
    using C = TChecker<W>;
    if (!AreAligned(from, king) || !IsBetweenEmpty(b.m_aSquares, from, king)) return false;
    const int fs = Sign(FileOf(from) - FileOf(king)), rs = Sign(RankOf(from) - RankOf(king));
    return C::IsOwnSliderFirstBeyond(b, from, fs, rs) && C::CanMoveOffLine(b, from, fs, rs);
}

// An own pawn beside the enemy pawn that has just made its double step takes
// it en passant and so opens a line onto the enemy king.
template <bool W>
bool CanEnPassantUnmask(TChessboard& b, int from) {
    using C = TChecker<W>;
    const int victim = C::DoubleStepSquare(b);
    if (victim < 0 || RankOf(victim) != RankOf(from) || std::abs(victim - from) != 1) return false;
    return C::DoesEnPassantUnmask(b, from) &&
           !C::DoesEnPassantExposeOwnKing(b, from, victim + 8 * C::kForward);
}

// Castling whose rook lands on a line to the enemy king.
template <bool W>
bool CanCastlingCheck(const TChessboard& b, int king) {
    using C = TChecker<W>;
    const uint8_t* sq = b.m_aSquares;
    const int home = C::kHomeKingSquare;
    if (RankOf(king) == C::kHomeRank)
        return IsBetweenEmpty(sq, home, king) &&
               (line_moves::CanCastleKingSide<W>(b) || line_moves::CanCastleQueenSide<W>(b));
    if (FileOf(king) == 3 && IsBetweenEmpty(sq, king, home - 1) && line_moves::CanCastleQueenSide<W>(b)) return true;
    return FileOf(king) == 5 && IsBetweenEmpty(sq, king, home + 1) && line_moves::CanCastleKingSide<W>(b);
}

// Direct checks of the officers (pawns and the king give none here).
template <bool W>
bool CanPieceCheckDirectly(TChessboard& b, int s, int king) {
    switch (b.m_aSquares[s] & 0x1F) {
    case PK_BISHOP: return CanSliderCheck<W>(b, s, king, true);
    case PK_ROOK: return CanSliderCheck<W>(b, s, king, false);
    case PK_QUEEN: return W ? b.CanWhiteQueenGiveCheck(uint8_t(s)) : b.CanBlackQueenGiveCheck(uint8_t(s));
    case PK_KNIGHT: return CanKnightCheck<W>(b, s, king);
    default: return false;
    }
}

template <bool W>
bool CanGiveCheck(TChessboard& b) {
    using C = TChecker<W>;
    if ((W ? b.m_nWhiteChecker : b.m_nBlackChecker) != 255)
        return W ? b.CanWhiteGiveCheckInCheck() : b.CanBlackGiveCheckInCheck();
    const int king = C::EnemyKing(b);
    if (CanPawnCheckNextToKing<W>(b, king)) return true;
    if (CanEnPassantCheckDirectly<W>(b, king)) return true;

    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (!(code & C::kOwn)) continue;
        const uint8_t kind = code & 0x1F;
        if (kind == PK_PAWN) {
            if (RankOf(s) == C::kPromotingRank && CanPromotionCheck<W>(b, s, king)) return true;
        } else if (CanPieceCheckDirectly<W>(b, s, king)) {
            return true;
        }
        if (kind == PK_QUEEN) continue;
        if (CanDiscoverCheck<W>(b, s, king)) return true;
        if (kind == PK_PAWN && RankOf(s) == C::kEnPassantRank && CanEnPassantUnmask<W>(b, s)) return true;
        if (kind == PK_KING && s == C::kHomeKingSquare && CanCastlingCheck<W>(b, king)) return true;
    }
    return false;
}

template <bool W>
bool CanQueenCheck(const TChessboard& b, int from) {
    using C = TChecker<W>;
    const int king = C::EnemyKing(b);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(from) + df, r = RankOf(from) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const int to = SquareOf(f, r);
                const uint8_t code = b.m_aSquares[to];
                if (code & C::kOwn) break;
                if (to != king && AreAligned(to, king) && IsBetweenEmpty(b.m_aSquares, to, king) &&
                    C::IsLegal(b, from, to))
                    return true;
                if (code) break;
            }
        }
    return false;
}

// W: the side taking en passant. The own pawn on `from` takes the enemy pawn
// that has just made its double step beside it.
template <bool W>
bool EnPassantUnmasksEnemyKing(TChessboard& b, int from) {
    uint8_t* sq = b.m_aSquares;
    const int victim = b.m_move.m_nTo;
    const int king = W ? b.BlackKingSquare() : b.WhiteKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    const int pf = FileOf(from), pr = RankOf(from);
    const uint8_t straight = W ? 0x48 : 0x88, diagonal = W ? 0x44 : 0x84;
    auto firstBeyondIs = [&](int square, uint8_t mask) {
        const uint8_t first = FirstOccupiedSquare(sq, FileOf(square), RankOf(square), Sign(FileOf(square) - kf),
                                                  Sign(RankOf(square) - kr));
        return first != kNoSquare && (sq[first] & mask) == mask;
    };

    if (kr == pr) {
        // Both pawns leave the king's rank.
        const uint8_t victimCode = sq[victim];
        sq[victim] = 0;
        const bool clear = IsBetweenEmpty(sq, king, from);
        sq[victim] = victimCode;
        const int farther = std::abs(pf - kf) > std::abs(FileOf(victim) - kf) ? from : victim;
        if (clear && firstBeyondIs(farther, straight)) return true;
    } else if (kf == pf) {
        if (IsBetweenEmpty(sq, king, from) && firstBeyondIs(from, straight)) return true;
    } else if (AreOnDiagonal(from, king)) {
        // The landed pawn also stands there for the walk beyond: landing beyond
        // the capturer closes the diagonal, and an empty square there would
        // call a legal capture illegal.
        const int landing = victim + (W ? 8 : -8);
        const uint8_t pawn = W ? WP : BP;
        if (b.IsPathClearWithPieceOnSquare(int8_t(kf), int8_t(kr), int8_t(pf), int8_t(pr), pawn, uint8_t(landing))) {
            sq[landing] = pawn;
            const bool hit = firstBeyondIs(from, diagonal);
            sq[landing] = 0;
            if (hit) return true;
        }
    }
    return AreOnDiagonal(victim, king) && IsBetweenEmpty(sq, king, victim) && firstBeyondIs(victim, diagonal);
}

} // namespace

bool TChessboard::CanBlackGiveCheck() { return CanGiveCheck<false>(*this); }

bool TChessboard::CanWhiteGiveCheck() { return CanGiveCheck<true>(*this); }

bool TChessboard::CanBlackPieceGiveDirectCheck() {
    if (!m_aPieceCounts[PC_BN] && !m_aPieceCounts[PC_BB] && !m_aPieceCounts[PC_BR] && !m_aPieceCounts[PC_BQ])
        return false;
    const int king = WhiteKingSquare();
    for (int s = 0; s < 64; ++s)
        if ((m_aSquares[s] & BLACK) && CanPieceCheckDirectly<false>(*this, s, king)) return true;
    return false;
}

bool TChessboard::CanWhiteQueenGiveCheck(uint8_t square) const { return CanQueenCheck<true>(*this, square); }

bool TChessboard::DoesBlackEnPassantUnmaskWhiteKing(int8_t file, int8_t rank) {
    return EnPassantUnmasksEnemyKing<false>(*this, SquareOf(file, rank));
}

bool TChessboard::DoesWhiteEnPassantUnmaskBlackKing(int8_t file, int8_t rank) {
    return EnPassantUnmasksEnemyKing<true>(*this, SquareOf(file, rank));
}
