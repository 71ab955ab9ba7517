// Queens and rooks about to be lost for want of a safe square: White's queen
// under attack, and the escape squares of a black queen or rook.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Sets a square's byte to 0 for the lifetime of the object.
class TSquareLift {
public:
    TSquareLift(TChessboard& b, uint8_t square) : m_board(b), m_nSquare(square), m_nCode(b.m_aSquares[square]) {
        // Only the square's byte changes: the piece counts and the recorded piece squares still
        // include the piece while the lift lasts.
        b.m_aSquares[square] = 0;
    }
    ~TSquareLift() { m_board.m_aSquares[m_nSquare] = m_nCode; }
    // A copy would write the saved byte back a second time, possibly over a later change.
    TSquareLift(const TSquareLift&) = delete;
    TSquareLift& operator=(const TSquareLift&) = delete;

private:
    TChessboard& m_board;
    uint8_t m_nSquare;
    uint8_t m_nCode;
};

// The moving piece must not shield squares behind its old place. With a white rook on a4 and a
// black queen on d4, f4 is attacked along the rank only once d4 is emptied.
bool IsAttackedByWhiteWithout(TChessboard& b, uint8_t square, uint8_t lifted) {
    const TSquareLift lift(b, lifted);
    return b.IsSquareAttackedByWhiteScanning(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// Black defends the square and White's cheapest taker is a piece Black is
// glad to trade (the queen, or for a rook also a rook).
bool IsEvenExchangeWithout(TChessboard& b, uint8_t square, uint8_t lifted, bool rookTrade) {
    const TSquareLift lift(b, lifted);
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    // With its old square lifted the moving piece cannot count as its own defender, and the black
    // king does not count as one either.
    if (!b.IsSquareAttackedByBlackExceptKing(f, r)) return false;
    const uint8_t cheapest = b.GetCheapestWhiteAttacker(f, r);
    return rookTrade ? IsWhiteStraightSlider(cheapest) : cheapest == WQ;
}

// The lift keeps the piece under test out of the list, so only other black pieces that are not
// pinned can keep the square open.
bool HasNoBlackTakerWithout(TChessboard& b, uint8_t square, uint8_t lifted) {
    const TSquareLift lift(b, lifted);
    uint8_t takers[32];
    return b.ListUnpinnedBlackAttackers(int8_t(FileOf(square)), int8_t(RankOf(square)), takers) == 0;
}

// A white piece on the first square of a line that the black piece may take:
// closed when a white pawn guards it, or White guards it and no black piece
// could take there.
bool IsWhitePieceOnLineCovered(TChessboard& b, uint8_t square, uint8_t lifted) {
    if (b.CanWhitePawnCaptureOnSquare(int8_t(FileOf(square)), int8_t(RankOf(square)))) return true;
    return IsAttackedByWhiteWithout(b, square, lifted) && HasNoBlackTakerWithout(b, square, lifted);
}

// The open lines from s in the given directions; Rook
// selects the rook variant.
template <bool Rook>
uint8_t CountOpenLines(TChessboard& b, uint8_t s, int ef, int er) {
    static constexpr int kRookDirs[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    const int(*dirs)[2] = Rook ? kRookDirs : kKingStepsByFile;
    const int n = Rook ? 4 : 8;
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        const int df = dirs[i][0], dr = dirs[i][1];
        // The step (ef, er) leads back to where the piece came from. A queen also skips the
        // opposite step, because CountBlackHeavyPieceEscapes walks that line itself.
        if (df == ef && dr == er) continue;
        if (!Rook && df == -ef && dr == -er) continue;
        int f = FileOf(s) + df, r = RankOf(s) + dr;
        if (!IsOnBoard(f, r)) continue;
        const uint8_t n0 = SquareOf(f, r), c0 = b.m_aSquares[n0];
        if (c0 & BLACK) continue;
        if (c0) {
            if (Rook ? c0 >= WR : c0 == WQ) {
                ++count;
                continue;
            }
            // An uncovered white piece does not end the line here; the walk goes on behind it.
            if (IsWhitePieceOnLineCovered(b, n0, s)) continue;
        }
        for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t m = SquareOf(f, r), c = b.m_aSquares[m];
            if (c & BLACK) break;
            if (Rook ? IsWhiteStraightSlider(c) : c == WQ) {
                ++count;
                break;
            }
            // An attacked empty square does not stop the walk, since the piece can pass over it.
            // The first square that is unattacked or offers an even exchange counts the line once
            // and ends it.
            if (!IsAttackedByWhiteWithout(b, m, s) || IsEvenExchangeWithout(b, m, s, Rook)) {
                ++count;
                break;
            }
            if (c) {
                if (Rook && c >= WR) ++count;
                break;
            }
        }
    }
    return count;
}

bool IsSafeForBlackPiece(TChessboard& b, uint8_t square, uint8_t from, bool rook) {
    return !IsAttackedByWhiteWithout(b, square, from) || IsEvenExchangeWithout(b, square, from, rook);
}

// The result counts directions, not squares: at most 8 for a queen and 4 for a rook. Each
// direction adds one at most, whichever of the tests below accepts it.
template <bool Rook>
uint8_t CountBlackHeavyPieceEscapes(TChessboard& b, uint8_t s) {
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (Rook && df && dr)) continue;
            const int nf = FileOf(s) + df, nr = RankOf(s) + dr;
            if (!IsOnBoard(nf, nr)) continue;
            const uint8_t n = SquareOf(nf, nr), code = b.m_aSquares[n];
            if (code & BLACK) continue;
            // The neighbour square must be acceptable and also lead on to another open line. For a
            // queen going from d4 to e4 the back step is (-1, 0), so the rank is left out there
            // and the loop below walks it from f4.
            if (IsSafeForBlackPiece(b, n, s, Rook) &&
                (Rook ? b.CountBlackRookFurtherEscapes(n, int8_t(-df), int8_t(-dr))
                      : b.CountBlackQueenFurtherEscapes(n, int8_t(-df), int8_t(-dr))) > 0) {
                ++count;
                continue;
            }
            if (code) {
                if (Rook ? code >= WR : code == WQ) {
                    ++count;
                    continue;
                }
                if (IsWhitePieceOnLineCovered(b, n, s)) continue;
            }
            // The rook looks just one square past the neighbour and asks only whether a black
            // piece stands there.
            if (Rook) {
                const int bf = nf + df, br = nr + dr;
                if (IsOnBoard(bf, br) && !(b.m_aSquares[SquareOf(bf, br)] & BLACK)) ++count;
                continue;
            }
            for (int f = nf + df, r = nr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t m = SquareOf(f, r), c = b.m_aSquares[m];
                if (c & BLACK) break;
                // Taking the white queen counts even when White guards her square.
                if (c == WQ || IsSafeForBlackPiece(b, m, s, false)) {
                    ++count;
                    break;
                }
                if (c) break;
            }
        }
    return count;
}

} // namespace

uint8_t TChessboard::CountBlackQueenFurtherEscapes(uint8_t square, int8_t backFile, int8_t backRank) {
    return CountOpenLines<false>(*this, square, backFile, backRank);
}

uint8_t TChessboard::CountBlackRookFurtherEscapes(uint8_t square, int8_t backFile, int8_t backRank) {
    return CountOpenLines<true>(*this, square, backFile, backRank);
}

uint8_t TChessboard::CountBlackQueenEscapes(uint8_t square) { return CountBlackHeavyPieceEscapes<false>(*this, square); }

uint8_t TChessboard::CountBlackRookEscapes(uint8_t square) { return CountBlackHeavyPieceEscapes<true>(*this, square); }

// pOut must point to a valid byte. It is cleared first and becomes 1 only when the checker is the
// queen's sole attacker, Black defends it and White has no second attacker on it.
bool TChessboard::IsWhiteQueenTrapped(uint8_t* pOut) {
    *pOut = 0;
    if (!m_aPieceCounts[PC_WQ]) return false;
    uint8_t queen = kNoSquare;
    if (m_bPieceSquaresValid) {
        queen = m_aWhitePieceSquares[WPS_QUEEN];
    } else {
        // Without recorded squares the scan handles a single queen; with more the answer is false.
        if (m_aPieceCounts[PC_WQ] > 1) return false;
        for (uint8_t s = 0; s < 64 && queen == kNoSquare; ++s)
            if (m_aSquares[s] == WQ) queen = s;
        // A count out of step with the board: no square to read attackers of.
        if (queen == kNoSquare) return false;
    }
    uint8_t attackers[64];
    const uint8_t a = ListBlackAttackersWithXRays(int8_t(FileOf(queen)), int8_t(RankOf(queen)), attackers);
    if (a == 0) return false;
    // This value lies outside the board, so it has to be handled before the checker is used as a
    // square below.
    if (m_nWhiteChecker == 64) return true;
    if (m_nWhiteChecker == kNoSquare) {
        TChessMove moves[32];
        // The moves must be generated while the queen still stands on the board.
        uint8_t n = GenerateWhitePieceMoves(queen, moves);
        n = RemoveWhiteMovesLeavingPin(moves, n);
        // With the queen lifted, attacks through her old square show and she cannot guard her own
        // destination. Byte and count are restored together after the loop, which therefore ends
        // through its flag and not by a return.
        m_aSquares[queen] = 0;
        --m_aPieceCounts[PC_WQ];
        bool escape = false;
        for (int i = 0; i < n && !escape; ++i) {
            const uint8_t d = moves[i].m_nTo;
            const int8_t f = int8_t(FileOf(d)), r = int8_t(RankOf(d));
            uint8_t taker;
            if (FindUnpinnedBlackAttackerExceptKing(f, r, &taker)) continue;
            // Beside the black king the square needs another white guard, or the king simply takes
            // her. If no move is left, the flag stays false and the queen is trapped.
            escape = KingDistance(d, BlackKingSquare()) > 1 || IsSquareAttackedByWhite(f, r);
        }
        ++m_aPieceCounts[PC_WQ];
        m_aSquares[queen] = WQ;
        return !escape;
    }
    const uint8_t checker = m_nWhiteChecker;
    // In check, the queen's way out is to take the checker, which needs an open line to it.
    if (!AreAligned(queen, checker) || !IsLineBetweenEmpty(queen, checker)) return true;
    uint8_t defenders[64], whites[64];
    const uint8_t da = ListBlackAttackersWithXRays(int8_t(FileOf(checker)), int8_t(RankOf(checker)), defenders);
    const uint8_t wb = ListWhiteAttackersWithXRays(int8_t(FileOf(checker)), int8_t(RankOf(checker)), whites);
    // Nothing defends the checker, so the queen can take it without being retaken.
    if (da == 0) return false;
    // A checker pinned against its own king still checks; its entry carries
    // the pin mark.
    if (a == 1 && (attackers[0] & 63) == checker) {
        // The queen is one of White's attackers on the checker, so more than one means that
        // another piece can take it instead.
        if (wb > 1) return false;
        *pOut = 1;
        return true;
    }
    // White needs more attackers on the checker than Black has defenders: 2 against 2 is trapped.
    // With 3 against 2 the queen is trapped only if several black pieces attack her.
    if (wb <= da) return true;
    return a > 1;
}
