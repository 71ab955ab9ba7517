// White's checking moves onto one square after a black reply, and whether
// White can take there safely: with the king, or with a check that Black
// cannot simply answer by taking back.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The black pawn on the square below s has just made a double step over s.
bool IsEnPassantTarget(const TChessboard& b, int s) {
    return RankOf(s) == 5 && b.m_aSquares[s] == 0 && IsBlackPawnKind(b.m_aSquares[s - 8]) &&
           b.m_move.m_nFrom == s + 8 && b.m_move.m_nTo == s - 8;
}

// Moving the white king to s uncovers a white line onto the black king: the
// kings share a line with nothing between, a white slider of that line stands
// behind the white king, and s leaves the line.
bool DoesKingStepUncoverCheck(const TChessboard& b, int s) {
    const int wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (!AreAligned(wk, bk) || !IsBetweenEmpty(b.m_aSquares, wk, bk)) return false;
    const int df = Sign(FileOf(wk) - FileOf(bk)), dr = Sign(RankOf(wk) - RankOf(bk));
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(wk), RankOf(wk), df, dr);
    if (behind >= 64) return false;
    const bool slider = AreOnDiagonal(wk, bk) ? IsWhiteDiagonalSlider(b.m_aSquares[behind])
                                              : IsWhiteStraightSlider(b.m_aSquares[behind]);
    if (!slider) return false;
    const int sf = FileOf(s) - FileOf(bk), sr = RankOf(s) - RankOf(bk);
    return sf * dr != sr * df; // s off the line
}

// Moving the piece on m to s uncovers a white slider onto the black king.
bool DoesMoveOffUncoverCheck(const TChessboard& b, int m, int s) {
    const int bk = b.BlackKingSquare();
    if (!AreAligned(m, bk) || !IsBetweenEmpty(b.m_aSquares, m, bk)) return false;
    const int df = Sign(FileOf(m) - FileOf(bk)), dr = Sign(RankOf(m) - RankOf(bk));
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(m), RankOf(m), df, dr);
    if (behind >= 64) return false;
    const bool slider = AreOnDiagonal(m, bk) ? IsWhiteDiagonalSlider(b.m_aSquares[behind])
                                             : IsWhiteStraightSlider(b.m_aSquares[behind]);
    if (!slider) return false;
    const int sf = FileOf(s) - FileOf(bk), sr = RankOf(s) - RankOf(bk);
    return sf * dr != sr * df;
}

// The candidates that may go to s, in attacker-list order. Only legal moves:
// none onto a white piece, a pawn onto an empty s only as a legal en passant
// capture (a pawn's diagonal step is a capture), the king only onto a square
// that Black does not attack through it. 0 when White is in check from
// elsewhere.
template <class Visit>
void VisitCandidates(TChessboard& b, int s, Visit&& visit) {
    if (IsWhitePiece(b.m_aSquares[s])) return;
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != s) return;
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    uint8_t attackers[32];
    const uint8_t n = b.IsSquareAttackedByBlack(f, r) ? b.ListUnpinnedWhiteAttackersExceptKing(f, r, attackers)
                                                       : b.ListUnpinnedWhiteAttackers(f, r, attackers);
    for (uint8_t i = 0; i < n; ++i) {
        const int a = attackers[i] & 63;
        const uint8_t code = b.m_aSquares[a];
        if (code == WK) {
            if (b.IsSquareAttackedByBlackWithSquareEmptied(f, r, uint8_t(a))) continue;
        } else if (code == WP && b.m_aSquares[s] == 0) {
            if (!IsEnPassantTarget(b, s) || b.IsWhiteEnPassantCaptureIllegal(MakeMove(uint8_t(a), uint8_t(s))))
                continue;
        }
        if (visit(a, code)) return;
    }
}

} // namespace

uint8_t TChessboard::ListWhiteCheckingMovesToSquare(uint8_t square, TChessMove* moves) {
    if (square >= 64) return 0; // no square (255): nothing moves there
    const int s = square;
    uint8_t n = 0;
    auto add = [&](int from, uint8_t promotion) {
        const TChessMove m = MakeMove(uint8_t(from), uint8_t(s), promotion);
        if (!DoesWhiteMoveGiveCheck(m)) return false;
        moves[n++] = m;
        return true;
    };
    if (m_nWhiteChecker == 64) {
        // Only the king can move: onto s, out of both checks, uncovering a check.
        const int wk = WhiteKingSquare();
        if (KingDistance(wk, s) == 1 && !IsWhitePiece(m_aSquares[s]) &&
            !IsSquareAttackedByBlackWithSquareEmptied(int8_t(FileOf(s)), int8_t(RankOf(s)), uint8_t(wk)) &&
            DoesKingStepUncoverCheck(*this, s)) {
            moves[0] = MakeMove(uint8_t(wk), uint8_t(s));
            return 1;
        }
        return 0;
    }
    VisitCandidates(*this, s, [&](int a, uint8_t code) {
        if (code == WP && RankOf(s) == 7) {
            if (add(a, PK_QUEEN)) {
                add(a, PK_ROOK);
                add(a, PK_BISHOP);
            }
            add(a, PK_KNIGHT);
        } else {
            add(a, 0);
        }
        return false;
    });
    return n;
}

bool TChessboard::CanWhiteMoveToSquareWithCheck(uint8_t square, uint8_t) {
    if (square >= 64) return false; // no square (255): nothing moves there
    const int s = square;
    if (m_nWhiteChecker == 64) {
        TChessMove kingMove[1];
        return ListWhiteCheckingMovesToSquare(square, kingMove) != 0;
    }
    bool found = false;
    VisitCandidates(*this, s, [&](int a, uint8_t code) {
        if (code == WP && RankOf(s) == 7)
            found = DoesWhiteMoveGiveCheck(MakeMove(uint8_t(a), uint8_t(s), PK_QUEEN)) ||
                    DoesWhiteMoveGiveCheck(MakeMove(uint8_t(a), uint8_t(s), PK_KNIGHT));
        else
            found = DoesWhiteMoveGiveCheck(MakeMove(uint8_t(a), uint8_t(s)));
        return found;
    });
    return found;
}

bool TChessboard::CanWhiteCoverSquare(int8_t file, int8_t rank) {
    const int s = SquareOf(file, rank);
    const int wk = WhiteKingSquare();
    if (KingDistance(wk, s) <= 1 && !IsWhitePiece(m_aSquares[s]) &&
        !IsSquareAttackedByBlackWithSquareEmptied(file, rank, uint8_t(wk)))
        return true;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != s) return false;

    TChessMove moves[64];
    const uint8_t n = ListWhiteCheckingMovesToSquare(uint8_t(s), moves);
    uint8_t movers[64];
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (count == 0 || movers[count - 1] != moves[i].m_nFrom) movers[count++] = moves[i].m_nFrom;

    const int bk = BlackKingSquare();
    uint8_t found;
    // A pawn beside s takes a pawn on s en passant and lands above it.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const int m = movers[i];
        if (m_aSquares[m] != WP || RankOf(m) != RankOf(s) || s + 8 >= 64) {
            movers[kept++] = uint8_t(m);
            continue;
        }
        const int landing = s + 8;
        const TChessMove capture = MakeMove(uint8_t(m), uint8_t(landing));
        if (DoesWhiteMoveExposeOwnKing(capture)) continue;
        const uint8_t pawn = LiftPiece(uint8_t(m));
        bool safe = DoesWhiteMoveDiscoverCheck(capture);
        bool answer = false;
        const uint8_t taken = LiftPiece(uint8_t(s));
        if (!safe) safe = !FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(landing)), int8_t(RankOf(landing)), &found);
        if (safe) {
            if (KingDistance(bk, landing) > 1) {
                answer = true;
            } else {
                m_aSquares[bk] = 0;
                answer = IsSquareAttackedByWhiteScanning(int8_t(FileOf(landing)), int8_t(RankOf(landing)));
                m_aSquares[bk] = BK;
            }
        }
        PutPiece(uint8_t(s), taken);
        PutPiece(uint8_t(m), pawn);
        if (answer) return true;
    }
    count = kept;
    if (count == 0) return false;

    for (uint8_t i = 0; i < count; ++i) {
        const int m = movers[i];
        const uint8_t code = m_aSquares[m];
        bool safe;
        if (code == WP && m_aSquares[s] == 0 && FileOf(m) != FileOf(s)) {
            safe = DoesWhiteMoveDiscoverCheck(MakeMove(uint8_t(m), uint8_t(s)));
        } else {
            safe = DoesMoveOffUncoverCheck(*this, m, s);
        }
        if (!safe) {
            // With the mover gone, no black piece but the king takes back.
            const uint8_t lifted = LiftPiece(uint8_t(m));
            safe = !FindUnpinnedBlackAttackerExceptKing(file, rank, &found);
            PutPiece(uint8_t(m), lifted);
        }
        if (safe) return count > 1 || KingDistance(bk, s) > 1;
    }
    return false;
}
