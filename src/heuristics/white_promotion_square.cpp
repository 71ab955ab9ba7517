// What a white promotion on a square is worth at once; the white moves that
// bring a piece to bear on a black pawn's promotion square, and whether White
// has a move that Black cannot punish while the pawn waits on the 2nd rank.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Weighs promotions for both sides from White's view. The exchange test lifts the pawn off the
// board, reads who attacks and defends the square, puts the pawn back and only then scores. The
// generator collects moves after which a white piece bears on a first-rank square, by its own
// attack or by opening a line for a piece behind. The two boolean tests walk a move list until one
// move lands where Black cannot take.
inline uint8_t ValueAt(const TChessboard& b, int square) { return g_aPieceValue[b.m_aSquares[square] & 0x1F]; }

// Bits are tested, not equality, as in the generator's ray loop, so that a queen can pass for
// either direction; knight and king are shut out by their codes.
bool IsWhiteLineOf(uint8_t code, bool straight) {
    return IsWhitePiece(code) && (code & (straight ? PK_ROOK : PK_BISHOP)) && code != WN && code != WK;
}

// The first piece behind `s`, seen from `target` over the free line between
// them, is a white line piece of that line's kind.
bool HasWhiteLinePieceBehind(const TChessboard& b, int s, int target) {
    if (!AreAligned(s, target) || !IsBetweenEmpty(b.m_aSquares, s, target)) return false;
    const int sf = Sign(FileOf(s) - FileOf(target)), sr = Sign(RankOf(s) - RankOf(target));
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(s), RankOf(s), sf, sr);
    return behind != kNoSquare && IsWhiteLineOf(b.m_aSquares[behind], sf == 0 || sr == 0);
}

} // namespace

// out[0] tells whether the promotion pays and out[1] how much. Both are cleared first, so an early
// return without a score means no gain.
void TChessboard::EvaluateWhitePromotionExchange(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file,
                                                 int8_t rank) {
    out[0] = 0;
    out[1] = 0;
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), target = SquareOf(file, rank);
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != target) return;
    if (DoesWhiteMoveBreakPin(pawn, target)) return;

    // With the pawn gone from its square: who takes the new queen, and who
    // takes back.
    m_aSquares[pawn] = 0;
    uint8_t taker = kNoSquare;
    // Only a flag: two black attackers still give 1, so a + k tells which kinds of taker exist,
    // not how many.
    const int a = FindUnpinnedBlackAttackerExceptKing(file, rank, &taker) ? 1 : 0;
    const int k = KingDistance(BlackKingSquare(), target) == 1 ? 1 : 0;
    const bool guarded = IsSquareAttackedByWhite(file, rank);
    uint8_t white[32], black[32];
    const uint8_t nw = ListUnpinnedWhiteAttackersExceptKing(file, rank, white);
    const uint8_t nb = ListUnpinnedBlackAttackersExceptKing(file, rank, black);
    const bool kingDefends = KingDistance(WhiteKingSquare(), target) == 1;
    const uint8_t cheapestWhite = FindCheapestListedPiece(nw, white);
    const uint8_t cheapestBlack = FindCheapestListedPiece(nb, black);
    // A king as sole defender is priced at 10, so it passes the u < v test below only against a
    // dearer attacker.
    const int u = cheapestWhite < 64 ? ValueAt(*this, cheapestWhite) : (kingDefends ? 10 : 0);
    const int v = cheapestBlack < 64 ? ValueAt(*this, cheapestBlack) : 0;
    const int takerValue = a ? ValueAt(*this, taker) : 0;
    // The attackers had to be listed with this square empty, so that lines through it count; the
    // pawn must be back before any return below.
    m_aSquares[pawn] = WP;

    if (a == 0 && (k == 0 || guarded)) {
        out[0] = 1;
        out[1] = 8;
        return;
    }
    const bool defended = nw > 0 || kingDefends;
    if (a + k == 1) {
        // Only the black king could take an unguarded queen: nothing to win.
        if (a == 1 && defended) {
            out[0] = 1;
            out[1] = uint8_t(takerValue - 1);
        }
        return;
    }
    // Both a piece and the king can take here. With u = 3 and v = 5 the gain is 1; u < v also
    // keeps the result from falling below 0 in the unsigned byte.
    if (defended && u < v) {
        out[0] = 1;
        out[1] = uint8_t(v - u - 1);
    }
}

// Writes at most two moves: the knight alone if the target is a knight's jump from the promotion
// square, otherwise the queen and the one line piece that fits. The pawn's own square counts as
// empty, since it leaves it.
uint8_t TChessboard::GetPromotionMovesAttackingSquare(int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank,
                                                      int8_t targetFile, int8_t targetRank, TChessMove* moves) {
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), p = SquareOf(file, rank), t = SquareOf(targetFile, targetRank);
    const int df = std::abs(file - targetFile), dr = std::abs(rank - targetRank);
    if (df * dr == 2) {
        moves[0] = TChessMove{pawn, p, PK_KNIGHT, 0};
        return 1;
    }
    if (p == t || !AreAligned(p, t) || !IsBetweenEmptyExcept(m_aSquares, p, t, pawn)) return 0;
    moves[0] = TChessMove{pawn, p, PK_QUEEN, 0};
    moves[1] = TChessMove{pawn, p, uint8_t(df == 0 || dr == 0 ? PK_ROOK : PK_BISHOP), 0};
    return 2;
}

uint8_t TChessboard::GenerateWhiteMovesControllingPromotionSquare(int8_t file, TChessMove* moves) {
    const int t = SquareOf(file, 0);
    const uint8_t king = WhiteKingSquare();
    const bool inCheck = m_nWhiteChecker != kNoSquare;
    TChessMove own[kMaxMoves];
    int count = 0;
    auto add = [&](const TChessMove& m) {
        // Past the limit, moves are dropped silently. Entries are not compared, so a move that
        // both attacks and opens a line is listed twice, such as a rook going c3-e3 for e1 with a
        // bishop on b4.
        if (count < kMaxMoves) moves[count++] = TChessMove{m.m_nFrom, m.m_nTo, m.m_nPromotion, 0};
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code == WK || s == t) continue;
        const int sf = FileOf(s), sr = RankOf(s);
        // A pawn stepping along the king's file, or taking next to the king,
        // skips the pin test.
        bool pawnExempt = false;
        // The exemption only gets the pawn past the coarse test; its moves still have to pass
        // allowed or, in check, the legality filter.
        if (code == WP && sr < 7) {
            if (sf == FileOf(king) && !m_aSquares[s + 8]) pawnExempt = true;
            if (sr == RankOf(king) + 1 && std::abs(sf - FileOf(king)) == 1)
                for (int side = -1; side <= 1; side += 2) {
                    const int f = sf + side;
                    if (f >= 0 && f <= 7 && IsBlackPiece(m_aSquares[SquareOf(f, sr + 1)])) pawnExempt = true;
                }
        }
        if (!pawnExempt && IsWhitePieceImmobilisedByPin(int8_t(sf), int8_t(sr))) continue;
        // In check only moves whose moved piece itself attacks the target are kept; lines opened
        // for other pieces are not looked for.
        if (inCheck) {
            uint8_t n = GenerateWhitePieceMoves(uint8_t(s), own);
            n = RemoveIllegalWhiteMoves(own, n);
            for (uint8_t i = 0; i < n; ++i)
                if (DoesMovedPieceAttackSquare(own[i], uint8_t(t))) add(own[i]);
            continue;
        }
        auto allowed = [&](int to) { return !DoesWhiteMoveBreakPin(uint8_t(s), uint8_t(to)); };
        const uint8_t kind = code & 0x1F;
        if (kind == PK_PAWN) {
            // Pawns attack upwards, so one can bear on the first rank by its own attack only after
            // promoting.
            if (sr == 6) {
                TChessMove promotions[2];
                for (int df = -1; df <= 1; ++df) {
                    const int f = sf + df;
                    if (f < 0 || f > 7) continue;
                    const int to = SquareOf(f, 7);
                    if (df == 0 ? m_aSquares[to] != 0 : !IsBlackPiece(m_aSquares[to])) continue;
                    if (!allowed(to)) continue;
                    const uint8_t n =
                        GetPromotionMovesAttackingSquare(int8_t(sf), int8_t(sr), int8_t(f), 7, file, 0, promotions);
                    for (uint8_t i = 0; i < n; ++i) add(promotions[i]);
                }
            }
        } else if (kind == PK_KNIGHT) {
            for (int to = 0; to < 64; ++to) {
                const int a = std::abs(FileOf(to) - sf), b = std::abs(RankOf(to) - sr);
                const int c = std::abs(FileOf(to) - file), d = RankOf(to);
                if (a * b == 2 && c * d == 2 && !IsWhitePiece(m_aSquares[to]) && allowed(to))
                    add(TChessMove{uint8_t(s), uint8_t(to), 0, 0});
            }
        } else {
            const bool straight = (kind & PK_ROOK) != 0, diagonal = (kind & PK_BISHOP) != 0;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((!df && !dr) || ((df && dr) ? !diagonal : !straight)) continue;
                    for (int f = sf + df, r = sr + dr; IsOnBoard(f, r); f += df, r += dr) {
                        const int to = SquareOf(f, r);
                        const uint8_t there = m_aSquares[to];
                        if (IsWhitePiece(there)) break;
                        // The piece's old square counts as empty, so a rook going from e4 to e6
                        // still bears on e1 through e4. Landing on the target itself is not
                        // counted.
                        if (to != t && AreAligned(to, t) && IsBetweenEmptyExcept(m_aSquares, to, t, s)) {
                            const bool line = FileOf(to) == file || RankOf(to) == 0;
                            if ((line ? straight : diagonal) && allowed(to)) add(TChessMove{uint8_t(s), uint8_t(to), 0, 0});
                        }
                        if (there) break;
                    }
                }
        }
        // Moves that open a white line piece onto the target (never a queen's).
        if (kind == PK_QUEEN || !HasWhiteLinePieceBehind(*this, s, t)) continue;
        const bool onStraight = sf == file || sr == 0;
        // A rook on the file or rank, or a bishop on the diagonal, already bears on the target
        // from where it stands.
        if ((kind == PK_ROOK && onStraight) || (kind == PK_BISHOP && !onStraight)) continue;
        const uint8_t n = GenerateWhitePieceMoves(uint8_t(s), own);
        for (uint8_t i = 0; i < n; ++i) {
            const int to = own[i].m_nTo;
            if (!allowed(to)) continue;
            // Rooks here stand on a diagonal and bishops on a file or rank, so any move of theirs
            // leaves the line; a pawn step along the file does not.
            if (kind == PK_KNIGHT || kind == PK_PAWN) {
                const bool staysOnLine = onStraight ? (sf == file ? FileOf(to) == file : RankOf(to) == 0)
                                                    : IsSquareBetween(uint8_t(to), uint8_t(s), uint8_t(t));
                if (staysOnLine) continue;
            }
            add(own[i]);
        }
    }
    return uint8_t(count);
}

// An empty list gives false. The square tested is where the moved piece lands, even when it is the
// piece behind that gains the line to the target.
bool TChessboard::CanWhiteControlPromotionSquareSafely(int8_t file) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhiteMovesControllingPromotionSquare(file, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanBlackCaptureWithPieceRemoved(int8_t(FileOf(moves[i].m_nTo)), int8_t(RankOf(moves[i].m_nTo)),
                                             moves[i].m_nFrom))
            return true;
    return false;
}

// The same landing test, but on a list that need not touch any promotion square.
bool TChessboard::HasWhiteSafeMoveExceptPiece(uint8_t square) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhiteMovesExceptPiece(int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanBlackCaptureWithPieceRemoved(int8_t(FileOf(moves[i].m_nTo)), int8_t(RankOf(moves[i].m_nTo)),
                                             moves[i].m_nFrom))
            return true;
    return false;
}
