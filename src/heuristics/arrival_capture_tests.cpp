// Capture tests of the reply ordering: can White take a black piece that
// arrives on a square, can a white piece win a black officer at once, the
// most White can take at once, and whether a white queen has a way out.
// Whatever is lifted is put back.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// Relies on the order of the piece codes: black officers sort from BB upwards, with king and pawn
// below. A change to the codes must keep that order.
bool IsBlackOfficerCode(uint8_t code) {
    return code >= BB;
} // exact code: above 130

// The white king steps onto t: next to it and t not covered by Black once
// the king has left its square.
bool WhiteKingTakes(TChessboard& b, uint8_t t, int maxDistance) {
    const uint8_t wk = b.WhiteKingSquare();
    if (KingDistance(wk, t) > maxDistance) return false;
    // The king's square is emptied because he would otherwise shield t from a line piece behind
    // him. With the king on e1 and a black rook on a1, f1 looks free until e1 is cleared.
    return !b.IsSquareAttackedByBlackWithSquareEmptied(Fi(t), Ra(t), wk);
}

// En passant on a black pawn that has just stepped two squares onto t.
bool WhiteTakesEnPassant(TChessboard& b, uint8_t t) {
    if (b.m_aSquares[t] != BP || RankOf(t) != 4 || !b.m_pParent || !b.IsWhiteToMove())
        return false;
    // A double step comes from two ranks higher, that is 16 squares: e7 is 52 and e5 is 36. The
    // last move must be exactly this one, since the right to capture en passant lasts a single
    // turn.
    if (b.m_move.m_nTo != t || b.m_move.m_nFrom != t + 16) return false;
    const int file = FileOf(t);
    for (int pf : {file - 1, file + 1}) {
        if (pf < 0 || pf > 7 || b.m_aSquares[SquareOf(pf, 4)] != WP) continue;
        const TChessMove ep = MakeMove(SquareOf(pf, 4), SquareOf(file, 5));
        // Two pawns leave the same rank at once, which can open a line to the white king that an
        // ordinary pin test would miss, so the whole move is tried.
        if (!b.DoesWhiteMoveExposeOwnKing(ep)) return true;
    }
    return false;
}

// A white piece on `from` moving in direction (df, dr) leaves its pin line.
bool LeavesPinLine(const TChessboard& b, uint8_t from, int df, int dr) {
    // A piece not aligned with its king cannot be pinned. For an aligned one, moving towards or
    // away from the king stays on the line; with king e1 and rook e4, (0, 1) and (0, -1) are free.
    // The pin itself is looked up only for the other directions.
    const uint8_t wk = b.WhiteKingSquare();
    if (!AreAligned(from, wk)) return false;
    const int kf = Sign(FileOf(from) - FileOf(wk)), kr = Sign(RankOf(from) - RankOf(wk));
    const bool parallel = (df == kf && dr == kr) || (df == -kf && dr == -kr);
    return !parallel && b.IsPinLineToWhiteKing(Fi(from), Ra(from));
}

// The white piece on a takes the black officer on t and keeps the gain.
bool WinsOfficer(TChessboard& b, uint8_t a, uint8_t t) {
    const uint8_t attacker = b.m_aSquares[a];
    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && attacker != WR) return false;
    // Taking a dearer officer counts as a gain even if it is defended. For an equal or cheaper one
    // the capture must be free of recapture.
    if (g_aPieceValue[b.m_aSquares[t] & 0x1F] > g_aPieceValue[attacker & 0x1F]) return true;
    uint8_t out = kNoSquare;
    // The attacker's square is emptied for this test, as a black line piece behind it may
    // recapture once it has left. The black king is left out of the search and handled by
    // distance.
    return b.FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(Fi(t), Ra(t), &out, a) == 0 &&
           KingDistance(b.BlackKingSquare(), t) > 1;
}

// Lifting the first of two pieces of a kind and putting it back swaps the
// pair in the piece-square table: keep the table as it was.
class TPieceTableKeeper {
public:
    // Must be created before the first lift. Its destructor then runs after the pieces are back,
    // when the function returns, and so has the last word on the table.
    explicit TPieceTableKeeper(TChessboard& b) : m_b(b) { std::memcpy(m_aSaved, b.m_aWhitePieceSquares, sizeof m_aSaved); }
    ~TPieceTableKeeper() { std::memcpy(m_b.m_aWhitePieceSquares, m_aSaved, sizeof m_aSaved); }
    TPieceTableKeeper(const TPieceTableKeeper&) = delete;
    TPieceTableKeeper& operator=(const TPieceTableKeeper&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_aSaved[sizeof(TChessboard::m_aWhitePieceSquares)];
};

} // namespace

// A liftedSquare of 64 or more means that nothing is lifted. The answer is worked out while the
// piece is off the board and kept in result until it has been put back.
bool TChessboard::CanWhiteTakeArrivingBlackPiece(int8_t file, int8_t rank, uint8_t liftedSquare) {
    const bool lift = liftedSquare < 64;
    const TPieceTableKeeper table(*this);
    const uint8_t code = lift ? LiftPiece(liftedSquare) : 0;
    const uint8_t t = SquareOf(file, rank);
    bool result;
    // Taking on t does not answer a check given from another square, except when the king himself
    // moves there. If the checker stands on t, every way of taking is open.
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != t) {
        // Another checker: only the king can take.
        result = KingDistance(WhiteKingSquare(), t) == 1 && WhiteKingTakes(*this, t, 1);
    } else {
        uint8_t out = kNoSquare;
        result = WhiteKingTakes(*this, t, 1) || FindUnpinnedWhiteAttackerExceptKing(file, rank, &out) != 0 ||
                 WhiteTakesEnPassant(*this, t);
    }
    if (lift) PutPiece(liftedSquare, code);
    return result;
}

bool TChessboard::CanWhiteTakeOnSquareWithTwoLifted(int8_t file, int8_t rank, uint8_t square1, uint8_t square2) {
    const TPieceTableKeeper table(*this);
    // Both squares must lie on the board: there is no range test here, unlike for the single
    // lifted square. The pieces go back in the order they were lifted, and the keeper restores
    // their table slots whatever that order is.
    const uint8_t code1 = LiftPiece(square1);
    const uint8_t code2 = LiftPiece(square2);
    const uint8_t checker = m_nWhiteChecker;
    // The check record is blanked so that the capture tests run as if White were not in check,
    // then restored before the pieces return.
    m_nWhiteChecker = kNoSquare;
    const uint8_t t = SquareOf(file, rank);
    uint8_t out = kNoSquare;
    const bool result = WhiteKingTakes(*this, t, 1) || FindUnpinnedWhiteAttackerExceptKing(file, rank, &out) != 0 ||
                        WhiteTakesEnPassant(*this, t);
    m_nWhiteChecker = checker;
    PutPiece(square1, code1);
    PutPiece(square2, code2);
    return result;
}

bool TChessboard::CanWhitePieceTakeBlackOfficer(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    const int f = FileOf(square), r = RankOf(square);
    if (code == WK) {
        // The king is cleared from the squares alone, so lines through him are seen while his
        // recorded position stays valid. The loops end through found rather than a return, so that
        // the restore below is reached.
        m_aSquares[square] = 0;
        bool found = false;
        for (int df = -1; df <= 1 && !found; ++df)
            for (int dr = -1; dr <= 1 && !found; ++dr) {
                if ((df == 0 && dr == 0) || !IsOnBoard(f + df, r + dr)) continue;
                const uint8_t s = SquareOf(f + df, r + dr);
                found = IsBlackOfficerCode(m_aSquares[s]) && !IsSquareAttackedByBlack(Fi(s), Ra(s));
            }
        m_aSquares[square] = code;
        return found;
    }
    if (code == WP) {
        // A pawn on the last rank has no rank ahead of it, and the lookup of r + 1 would leave the
        // board.
        if (r == 7) return false;
        for (int df : {-1, 1}) {
            if (f + df < 0 || f + df > 7) continue;
            // A pawn skips WinsOfficer: its capture of an officer counts whether or not Black can
            // take back. Only a pin rules it out.
            if (IsBlackOfficerCode(m_aSquares[SquareOf(f + df, r + 1)]) && !LeavesPinLine(*this, square, df, 1))
                return true;
        }
        return false;
    }
    if (code == WB || code == WR || code == WQ) {
        // The step table holds four diagonal steps followed by four straight ones: a bishop uses 0
        // to 3, a rook 4 to 7, a queen all eight.
        const int first = code == WR ? 4 : 0, last = code == WB ? 4 : 8;
        for (int d = first; d < last; ++d) {
            const int df = kKingStepsDiagonalFirstPlus[d][0], dr = kKingStepsDiagonalFirstPlus[d][1];
            if (LeavesPinLine(*this, square, df, dr)) continue;
            int tf = f + df, tr = r + dr;
            while (IsOnBoard(tf, tr) && m_aSquares[SquareOf(tf, tr)] == 0) {
                tf += df;
                tr += dr;
            }
            if (!IsOnBoard(tf, tr)) continue;
            const uint8_t t = SquareOf(tf, tr);
            if (IsBlackOfficerCode(m_aSquares[t]) && WinsOfficer(*this, square, t)) return true;
        }
        return false;
    }
    if (code == WN) {
        // No knight jump stays on a pin line, so a pinned knight has no capture at all.
        if (AreAligned(square, WhiteKingSquare()) && IsPinLineToWhiteKing(Fi(square), Ra(square))) return false;
        for (const auto& j : kKnightJumpsClockwise) {
            if (!IsOnBoard(f + j[0], r + j[1])) continue;
            const uint8_t t = SquareOf(f + j[0], r + j[1]);
            if (IsBlackOfficerCode(m_aSquares[t]) && WinsOfficer(*this, square, t)) return true;
        }
    }
    return false;
}

// A rough measure of closeness, not an attack test: it asks whether the piece gets at the king's
// neighbourhood, and a line may end beside him.
bool TChessboard::DoesWhitePieceBearOnBlackKing(int8_t file, int8_t rank) const {
    // Sliders are told by their kind bits, whatever their colour; kings,
    // knights and pawns by their full code.
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    const int bf = m_nBlackKingFile, br = m_nBlackKingRank;
    const int df = std::abs(file - bf), dr = std::abs(rank - br);
    // For a pawn on e5 the king may stand anywhere from c5 to g7.
    if (code == WP) return rank <= br && br <= rank + 2 && df <= 2;
    // These limits describe a knight that is near the king or one jump from a square beside him.
    // At distance (3, 2) a jump of (2, 1) leaves (1, 1); at (3, 3) no jump gets that close.
    if (code == WN) return std::max(df, dr) <= 3 && df + dr <= 5;
    if (code & 8) {
        if (df <= 1 && dr <= 1) return true;
        // Along its own file towards the king's rank, or along its rank
        // towards the king's file, up to the first piece in the way.
        if (df <= 1 || dr <= 1) {
            const bool onFile = df <= 1;
            const int sf = onFile ? 0 : Sign(bf - file), sr = onFile ? Sign(br - rank) : 0;
            for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr) {
                // Nearness is tested before the obstacle, so a piece on the last square does not
                // matter. A rook on d1 with the king on e8 reaches d7 if d2 to d6 are empty.
                if (onFile ? std::abs(r - br) <= 1 : std::abs(f - bf) <= 1) return true;
                if (m_aSquares[SquareOf(f, r)] != 0) break;
            }
        }
        // A rook is finished here, while a queen goes on to the diagonal tests.
        if (!(code & 4)) return false;
    }
    if (code & 4) {
        if (df == 0) return dr <= 2;
        if (dr == 0) return df <= 2;
        // A diagonal more than two squares off cannot pass next to the king. A bishop on a1 with
        // the king on g8 has distances 6 and 7; the walk succeeds on g7 if b2 to f6 are empty.
        if (std::abs(df - dr) > 2) return false;
        if (std::max(df, dr) <= 2) return true;
        const int sf = Sign(bf - file), sr = Sign(br - rank);
        for (int f = file + sf, r = rank + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (std::max(std::abs(f - bf), std::abs(r - br)) <= 1) return true;
            if (m_aSquares[SquareOf(f, r)] != 0) return false;
        }
    }
    return false;
}

uint8_t TChessboard::GetWhiteBestCaptureValue() {
    // This asks only whether t can be taken, without weighing a recapture on a piece other than
    // the king. En passant matters just for a checking pawn, as the scan at the end leaves pawns
    // out.
    const auto captureTest = [this](uint8_t t) {
        uint8_t out = kNoSquare;
        return WhiteKingTakes(*this, t, 1) || FindUnpinnedWhiteAttackerExceptKing(Fi(t), Ra(t), &out) != 0 ||
               WhiteTakesEnPassant(*this, t);
    };
    int best = 0;
    if (IsWhiteToMove() && m_nWhiteChecker != kNoSquare) {
        const uint8_t wk = WhiteKingSquare();
        m_aSquares[wk] = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(wk) + df, r = RankOf(wk) + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t c = m_aSquares[SquareOf(f, r)];
                if (IsBlackPiece(c) && !IsSquareAttackedByBlack(int8_t(f), int8_t(r)))
                    best = std::max<int>(best, g_aPieceValue[c & 0x1F]);
            }
        m_aSquares[wk] = WK;
        // A checker value that names no square leaves nothing to capture, so only the king's own
        // captures count.
        if (m_nWhiteChecker >= 64) return uint8_t(best);
        const int checker = g_aPieceValue[m_aSquares[m_nWhiteChecker] & 0x1F];
        // If the king already takes something worth as much, capturing the checker cannot raise
        // the result and need not be tested.
        if (checker <= best) return uint8_t(best);
        return uint8_t(captureTest(m_nWhiteChecker) ? checker : best);
    }
    // Black pawns are passed over here, so the result is 0 when White can take only pawns. In the
    // check case above, a pawn can count.
    for (uint8_t s = 0; s < 64; ++s)
        // exact code: above 130
        if (m_aSquares[s] > BP && captureTest(s)) best = std::max<int>(best, g_aPieceValue[m_aSquares[s] & 0x1F]);
    return uint8_t(best);
}

bool TChessboard::CanWhiteQueenEscapeFromSquare(uint8_t square) {
    const int f0 = FileOf(square), r0 = RankOf(square);
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    const bool onKingLine = square != wk && AreAligned(square, wk);
    const int lf = Sign(f0 - FileOf(wk)), lr = Sign(r0 - RankOf(wk));
    // The pin lookup is done at most once, and only when a direction off the king's line comes up.
    bool pinChecked = false, pinned = false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(f0 + df, r0 + dr)) continue;
            // A pinned queen leaves only along its pin line.
            if (onKingLine && !((df == lf && dr == lr) || (df == -lf && dr == -lr))) {
                if (!pinChecked) {
                    pinned = IsPinLineToWhiteKing(int8_t(f0), int8_t(r0));
                    pinChecked = true;
                }
                if (pinned) continue;
            }
            for (int f = f0 + df, r = r0 + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t s = SquareOf(f, r), c = m_aSquares[s];
                // Taking the black queen counts as a way out at once, even if she is guarded.
                if (c == BQ) return true;
                if (IsWhitePiece(c)) break;
                uint8_t out[32];
                // The queen's old square is emptied because she may have been shielding s from a
                // black line piece. Next to the black king she also needs a second white attacker
                // behind her, hence a count above 1.
                const uint8_t takers = FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(int8_t(f), int8_t(r), out, square);
                // The queen itself is one of the white attackers counted.
                if (takers == 0 && (KingDistance(s, bk) > 1 || ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), out) > 1))
                    return true;
                if (c != 0) break;
            }
        }
    return false;
}

bool TChessboard::IsSquareAttackedByBlackAfterMove(int8_t file, int8_t rank, const TChessMove& move) {
    // The whole object is saved and copied back, which undoes the changes to squares and piece
    // counts in one step. A new early return must not skip that copy.
    TChessboard saved;
    std::memcpy(static_cast<void*>(&saved), static_cast<const void*>(this), sizeof saved);
    // The move on the squares alone: kings, counts and check bytes stay.
    const int from = move.m_nFrom, to = move.m_nTo;
    const uint8_t moving = m_aSquares[from];
    // Has to be read before the squares change: once the pawn has been placed on its arrival
    // square, that square no longer looks empty.
    const bool enPassant = (moving & 2) && FileOf(from) != FileOf(to) && m_aSquares[to] == 0;
    m_aSquares[from] = 0;
    // The promoted piece keeps the colour bits of the pawn and takes its kind bits from the move.
    m_aSquares[to] = move.PromotionKind() ? uint8_t((moving & 0xC0) | move.PromotionKind()) : moving;
    // The attack test skips kinds Black has none of: a new promoted piece
    // must be counted for the test (the record is restored below).
    if (move.PromotionKind() && (moving & BLACK)) {
        const int index = CountIndexOfKind(move.PromotionKind());
        if (index >= 0) ++m_aPieceCounts[index + 1];
    }
    if ((moving & 1) && std::abs(FileOf(to) - FileOf(from)) > 1) {
        // Castling to file 2 brings the rook from file 0 to file 3, the other side from file 7 to
        // file 5. For e1 to c1 that is square 0 to 3, for e1 to g1 square 7 to 5.
        const int rookFrom = FileOf(to) == 2 ? to - 2 : to + 1, rookTo = FileOf(to) == 2 ? to + 1 : to - 1;
        m_aSquares[rookFrom] = 0;
        m_aSquares[rookTo] = (moving & WHITE) ? uint8_t(WR) : uint8_t(BR);
    }
    // The captured pawn stands on the arrival file but the start rank: for e5 takes d6 it is
    // removed from d5.
    if (enPassant) m_aSquares[SquareOf(FileOf(to), RankOf(from))] = 0;
    const bool attacked = IsSquareAttackedByBlack(file, rank);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&saved), sizeof saved);
    return attacked;
}

// The square must already be empty, otherwise the answer is 0. Entry i of attackers belongs to
// entry i of targets, and both arrays need room for five pairs: a queen, two rooks and two
// bishops.
uint8_t TChessboard::ListBlackPiecesWonThroughVacatedSquare(uint8_t square, uint8_t* targets, uint8_t* attackers) {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] == 0 || m_aSquares[square] != 0) return 0;
    const int s = square;
    const uint8_t wk = WhiteKingSquare();
    uint8_t n = 0;
    // A slider pinned against its king keeps only its pin line.
    auto pinnedOff = [&](int slider, int step) {
        // A pinned slider may still move towards its king or the pinning piece. With the king on
        // e1 and the slider on e4 the pin step is -8, so steps of 8 and -8 pass.
        if (!AreAligned(slider, wk)) return false;
        const int pin = LineStep(slider, wk);
        return pin != step && pin != -step && IsPinLineToWhiteKing(Fi(slider), Ra(slider));
    };
    auto judge = [&](int slider, int t) {
        const uint8_t code = m_aSquares[t];
        if (!IsBlackPiece(code) || IsBlackPawnKind(code)) return;
        if (WinsOfficer(*this, uint8_t(slider), uint8_t(t))) {
            targets[n] = uint8_t(t);
            attackers[n] = uint8_t(slider);
            ++n;
        }
    };
    if (m_bPieceSquaresValid) {
        // Three places are enough for each list: the queen plus two rooks, or the queen plus two
        // bishops. The loops below stop at two table slots per kind, whatever the count says.
        int straight[3], diagonal[3], ns = 0, nd = 0;
        auto enter = [](int* list, int& count, int square) {
            for (int i = 0; i < count; ++i)
                if (list[i] == square) return;
            list[count++] = square;
        };
        const uint8_t* table = m_aWhitePieceSquares;
        auto candidate = [&](int q, bool isStraight) {
            if (q >= 64 || q == s) return;
            if (isStraight ? !AreOnFileOrRank(q, s) : !AreOnDiagonal(q, s)) return;
            if (pinnedOff(q, LineStep(q, s))) return;
            if (isStraight)
                enter(straight, ns, q);
            else
                enter(diagonal, nd, q);
        };
        if (c[PC_WQ]) candidate(table[WPS_QUEEN], true);
        for (int i = 0; i < c[PC_WR] && i < 2; ++i) candidate(table[WPS_ROOK1 + i], true);
        if (c[PC_WQ]) candidate(table[WPS_QUEEN], false);
        for (int i = 0; i < c[PC_WB] && i < 2; ++i) candidate(table[WPS_BISHOP1 + i], false);
        // From the candidate towards s, across it and beyond: the first piece.
        auto walk = [&](int q) {
            const int fs = Sign(FileOf(s) - FileOf(q)), rs = Sign(RankOf(s) - RankOf(q));
            const uint8_t t = FirstOccupiedSquare(m_aSquares, FileOf(q), RankOf(q), fs, rs);
            if (t != kNoSquare) judge(q, t);
        };
        for (int i = 0; i < ns; ++i) walk(straight[i]);
        for (int i = 0; i < nd; ++i) walk(diagonal[i]);
        return n;
    }
    // Without a valid table the sliders are found from the empty square itself: the nearest piece
    // in one direction is the attacker, the nearest in the opposite direction its target.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const uint8_t q = FirstOccupiedSquare(m_aSquares, FileOf(s), RankOf(s), df, dr);
            if (q == kNoSquare) continue;
            // The mask joins the white bit 0x40 with the line kind, 4 for diagonal and 8 for
            // straight, so a queen passes both and a black slider neither.
            const uint8_t mask = (df && dr) ? 0x44 : 0x48;
            if ((m_aSquares[q] & mask) != mask || pinnedOff(q, LineStep(q, s))) continue;
            const uint8_t t = FirstOccupiedSquare(m_aSquares, FileOf(s), RankOf(s), -df, -dr);
            if (t != kNoSquare) judge(q, t);
        }
    return n;
}
