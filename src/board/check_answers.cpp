// The checking-move test for a side that is itself in check: only an answer
// to the check can be played, so only those answers are examined for a check
// of their own (directly or by opening a line).
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// W: White answers the check and wants to check the black king.
template <bool W>
struct TAnswerer {
    static constexpr uint8_t kOwn = W ? WHITE : BLACK;
    static constexpr uint8_t kPawn = W ? WP : BP;
    static constexpr uint8_t kEnemyPawn = W ? BP : WP;
    // A pawn by kind, the set-up's blocked mark (0x20) included: a marked
    // pawn keeps its captures, en passant too.
    static bool IsPawnKind(uint8_t c) { return IsPawnKindOf(c, kPawn); }
    static constexpr int kForward = W ? 1 : -1;
    static constexpr int kLastRank = W ? 7 : 0;
    static constexpr int kEnPassantRank = W ? 4 : 3;

    static int OwnKing(const TChessboard& b) { return W ? b.WhiteKingSquare() : b.BlackKingSquare(); }
    static int EnemyKing(const TChessboard& b) { return W ? b.BlackKingSquare() : b.WhiteKingSquare(); }
    static uint8_t Checker(const TChessboard& b) { return W ? b.m_nWhiteChecker : b.m_nBlackChecker; }
    static bool IsAttackedByEnemy(const TChessboard& b, int square) {
        return W ? b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)))
                 : b.IsSquareAttackedByWhite(int8_t(FileOf(square)), int8_t(RankOf(square)));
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
};

// The piece `code`, moved to `to`, attacks the enemy king from
// there by its kind. A pawn that reaches the last rank is judged as a pawn,
// so a promoting answer never checks by its kind (only by unmasking).
template <bool W>
bool ChecksFrom(const TChessboard& b, uint8_t code, int to, int king) {
    using A = TAnswerer<W>;
    const uint8_t* sq = b.m_aSquares;
    const int df = std::abs(FileOf(to) - FileOf(king)), dr = std::abs(RankOf(to) - RankOf(king));
    switch (code & 0x1F) {
    case PK_PAWN: return df == 1 && RankOf(king) - RankOf(to) == A::kForward;
    case PK_KNIGHT: return df * dr == 2;
    case PK_BISHOP: return df == dr && IsBetweenEmpty(sq, to, king);
    case PK_ROOK: return (df == 0 || dr == 0) && IsBetweenEmpty(sq, to, king);
    case PK_QUEEN: return AreAligned(to, king) && IsBetweenEmpty(sq, to, king);
    default: return false;
    }
}

// Moving from `from` to `to` opens a line from an own slider behind `from`
// onto the enemy king.
template <bool W>
bool Unmasks(const TChessboard& b, int from, int to, int king) {
    using A = TAnswerer<W>;
    if (!AreAligned(from, king) || !IsBetweenEmpty(b.m_aSquares, from, king)) return false;
    const int kf = FileOf(king), kr = RankOf(king);
    const int fs = Sign(FileOf(from) - kf), rs = Sign(RankOf(from) - kr);
    // The target on the line through the king and `from` keeps it closed.
    if ((FileOf(to) - kf) * rs == (RankOf(to) - kr) * fs) return false;
    return A::IsOwnSliderFirstBeyond(b, from, fs, rs);
}

template <bool W>
bool CanCaptureCheckerWithCheck(TChessboard& b, int checker, int ownKing, int king) {
    using A = TAnswerer<W>;
    uint8_t capturers[32];
    const int8_t cf = int8_t(FileOf(checker)), cr = int8_t(RankOf(checker));
    const uint8_t n = W ? b.ListUnpinnedWhiteAttackers(cf, cr, capturers) : b.ListUnpinnedBlackAttackers(cf, cr, capturers);
    for (int i = 0; i < n; ++i) {
        const int from = capturers[i] & 63;
        if (from == ownKing) {
            const uint8_t code = b.m_aSquares[ownKing];
            b.m_aSquares[ownKing] = 0;
            const bool defended = A::IsAttackedByEnemy(b, checker);
            b.m_aSquares[ownKing] = code;
            if (!defended && Unmasks<W>(b, from, checker, king)) return true;
            continue;
        }
        if (ChecksFrom<W>(b, b.m_aSquares[from], checker, king) || Unmasks<W>(b, from, checker, king))
            return true;
    }
    return false;
}

template <bool W>
bool CanTakeCheckerEnPassantWithCheck(TChessboard& b, int checker, int king) {
    using A = TAnswerer<W>;
    if (!b.m_pParent || b.m_move.m_nTo != checker || RankOf(checker) != A::kEnPassantRank) return false;
    if (b.m_aSquares[checker] != A::kEnemyPawn || b.m_move.m_nFrom != checker + 16 * A::kForward) return false;
    const int landing = checker + 8 * A::kForward;
    for (int side = -1; side <= 1; side += 2) {
        const int f = FileOf(checker) + side;
        if (f < 0 || f > 7) continue;
        const int from = checker + side;
        if (!A::IsPawnKind(b.m_aSquares[from])) continue;
        // The full exposure test: the capturer's pin alone misses a diagonal
        // through the taken pawn onto the own king.
        const TChessMove move = MakeMove(uint8_t(from), uint8_t(landing));
        if (W ? b.DoesWhiteMoveExposeOwnKing(move) : b.DoesBlackMoveExposeOwnKing(move)) continue;
        if (RankOf(king) == RankOf(landing) + A::kForward && std::abs(FileOf(king) - FileOf(checker)) == 1) return true;
        if (W ? b.DoesWhiteEnPassantUnmaskBlackKing(int8_t(f), int8_t(RankOf(from)))
              : b.DoesBlackEnPassantUnmaskWhiteKing(int8_t(f), int8_t(RankOf(from))))
            return true;
    }
    return false;
}

template <bool W>
bool CanInterposeWithCheck(TChessboard& b, int checker, int ownKing, int king) {
    const uint8_t kind = b.m_aSquares[checker] & 0x1F;
    if (kind != PK_BISHOP && kind != PK_ROOK && kind != PK_QUEEN) return false;
    const int step = LineStep(ownKing, checker);
    uint8_t pairs[32];
    for (int t = ownKing + step; t != checker; t += step) {
        const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
        const uint8_t n = W ? b.ListWhitePiecesReachingSquare(f, r, pairs) : b.ListBlackPiecesReachingSquare(f, r, pairs);
        for (int i = 0; i < n; ++i) {
            const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
            if (ChecksFrom<W>(b, b.m_aSquares[from], t, king) || Unmasks<W>(b, from, t, king)) return true;
        }
    }
    return false;
}

template <bool W>
bool CanGiveCheckInCheck(TChessboard& b) {
    using A = TAnswerer<W>;
    const int checker = A::Checker(b);
    const int ownKing = A::OwnKing(b), king = A::EnemyKing(b);
    if (checker < 64) {
        if (CanCaptureCheckerWithCheck<W>(b, checker, ownKing, king)) return true;
        if (CanTakeCheckerEnPassantWithCheck<W>(b, checker, king)) return true;
        if (CanInterposeWithCheck<W>(b, checker, ownKing, king)) return true;
    }
    // A king step that unmasks an own slider.
    if (!AreAligned(ownKing, king) || !IsBetweenEmpty(b.m_aSquares, ownKing, king)) return false;
    const int fs = Sign(FileOf(ownKing) - FileOf(king)), rs = Sign(RankOf(ownKing) - RankOf(king));
    if (!A::IsOwnSliderFirstBeyond(b, ownKing, fs, rs)) return false;
    const int8_t f = int8_t(FileOf(ownKing)), r = int8_t(RankOf(ownKing));
    return W ? b.HasWhitePieceMoveOffDirection(f, r, int8_t(fs), int8_t(rs))
             : b.CanBlackPieceMoveOffLine(f, r, int8_t(fs), int8_t(rs));
}

} // namespace

bool TChessboard::CanBlackGiveCheckInCheck() { return CanGiveCheckInCheck<false>(*this); }

bool TChessboard::CanWhiteGiveCheckInCheck() { return CanGiveCheckInCheck<true>(*this); }
