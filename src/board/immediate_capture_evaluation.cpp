// What Black wins at once after White's move, on the piece-value scale, with
// the lone white queen or rook that Black can take kept in the search
// context. Static but for one king step and the exchange on the attacker
// lists.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "precalc/exchange_lists.h"
#include "search/search_context.h"

// Used only where the black king takes a piece beside it during a
// discovered check.
const uint8_t g_aPieceRank[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// Edge squares fail this test; the king-step functions below look only at steps from an inner
// square to the edge.
bool IsInnerSquare(int s) { return FileOf(s) >= 1 && FileOf(s) <= 6 && RankOf(s) >= 1 && RankOf(s) <= 6; }

void SetCapturableSquare(TChessboard& b, uint8_t square) {
    // Without a context the square is not kept, but the callers' values are unaffected.
    if (b.m_pContext) b.m_pContext->m_nCapturableHeavyPieceSquare = square;
}

// A black pawn may take on s (pin rule kept).
bool CanBlackPawnTakeOn(const TChessboard& b, uint8_t s) {
    // A black pawn stands no higher than the seventh rank, so it can take no higher than the
    // sixth. For e4 (28) the pawns looked for are on d5 (35) and f5 (37); the file tests keep
    // these offsets from wrapping round the board.
    if (b.m_aPieceCounts[PC_BP] == 0 || RankOf(s) >= 6) return false;
    if (FileOf(s) > 0 && IsBlackPawnKind(b.m_aSquares[s + 7]) &&
        !b.DoesBlackMoveBreakPin(uint8_t(s + 7), s))
        return true;
    return FileOf(s) < 7 && IsBlackPawnKind(b.m_aSquares[s + 9]) &&
           !b.DoesBlackMoveBreakPin(uint8_t(s + 9), s);
}

// The lone-piece value wins unless the own value is higher; then the
// remembered square no longer stands.
uint8_t Combine(TChessboard& b, int own) {
    // The call stores the lone piece's square when it succeeds, so it must run before the reset
    // below. On a tie, such as 5 against 5, the own value is returned and the square is cleared.
    const uint8_t lone = b.CanBlackWinLoneWhiteHeavyPiece();
    if (lone > own) return lone;
    SetCapturableSquare(b, kNoSquare);
    return uint8_t(std::max(own, 0));
}

uint8_t OfficerCount(const TChessboard& b, int colour) {
    // `colour` is 0 for White and 1 for Black, added to the index of the white counter. Pawns and
    // kings are left out.
    return uint8_t(b.m_aPieceCounts[PC_WQ + colour] + b.m_aPieceCounts[PC_WR + colour] +
                   b.m_aPieceCounts[PC_WB + colour] + b.m_aPieceCounts[PC_WN + colour]);
}

// The square of White's only piece of `code`, from the piece table when it
// holds it, else by scan.
uint8_t FindWhitePiece(const TChessboard& b, uint8_t code, int slot) {
    if (b.m_bPieceSquaresValid) {
        const uint8_t s = b.m_aWhitePieceSquares[slot];
        // The slot is believed only if the board still shows the piece there.
        if (s < 64 && b.m_aSquares[s] == code) return s;
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return uint8_t(s);
    return kNoSquare;
}

uint8_t EvaluatePawnMove(TChessboard& b, uint8_t t) {
    uint8_t black[64], white[64];
    const uint8_t l = b.ListUnpinnedBlackAttackersWithXRays(Fi(t), Ra(t), black);
    if (l > 0) {
        const uint8_t w = b.ListUnpinnedWhiteAttackersWithXRays(Fi(t), Ra(t), white);
        if (w == 0) return Combine(b, 1);
        // With a single defender, an attacking pawn backed by a second attacker still wins the
        // pawn.
        if (w == 1 && l > 1) {
            const uint8_t cheapest = b.FindCheapestListedPiece(l, black);
            if (cheapest < 64 && IsBlackPawnKind(b.m_aSquares[cheapest])) return Combine(b, 1);
        }
    }
    // En passant: after e2-e4 the passed square is e3 (20) and the takers stand on d4 or f4. The
    // capture counts only if White does not attack the passed square, where the taker would land.
    if (t - b.m_move.m_nFrom == 16) {
        const uint8_t passed = uint8_t(t - 8);
        const bool passedFree = !b.IsSquareAttackedByWhite(Fi(passed), Ra(passed));
        if (FileOf(t) > 0 && IsBlackPawnKind(b.m_aSquares[t - 1]) &&
            !b.DoesBlackMoveBreakPin(uint8_t(t - 1), passed) && passedFree)
            return Combine(b, 1);
        if (FileOf(t) == 7 || !IsBlackPawnKind(b.m_aSquares[t + 1]) ||
            b.DoesBlackMoveBreakPin(uint8_t(t + 1), passed) || !passedFree)
            return b.CanBlackWinLoneWhiteHeavyPiece();
        return Combine(b, 1);
    }
    return b.CanBlackWinLoneWhiteHeavyPiece();
}

uint8_t EvaluateQueenOrPromotion(TChessboard& b, uint8_t t) {
    const int8_t f = Fi(t), r = Ra(t);
    uint8_t list[64];
    const bool promoted = (b.m_move.m_nPromotion & 0x1F) != 0;
    const uint8_t whiteOfficers = OfficerCount(b, 0);
    if (promoted && ((b.m_shSearchFlags & SF_FEW_NEIGHBOURS) || whiteOfficers > 0) &&
        (whiteOfficers > 1 || b.m_aPieceCounts[PC_WP] > 0) && OfficerCount(b, 1) == 1) {
        const uint8_t l = b.ListBlackAttackersWithXRays(f, r, list);
        if (l == 0) return b.CanBlackWinLoneWhiteHeavyPiece();
        // The king counts as a defender only against a single attacker, since it may not take back
        // on a square another piece still covers. The list of attackers is no longer needed, so
        // its buffer is reused.
        const uint8_t w = l == 1 ? b.ListUnpinnedWhiteAttackers(f, r, list) : b.ListUnpinnedWhiteAttackersExceptKing(f, r, list);
        return w == 0 ? 9 : b.CanBlackWinLoneWhiteHeavyPiece();
    }
    // Cheaper attackers win the piece whether or not it is defended. No lone-piece test is needed,
    // since 9 is the most it can return.
    if (CanBlackPawnTakeOn(b, t) || b.DoesFreeBlackKnightAttackSquare(f, r) ||
        b.DoesFreeBlackBishopAttackSquare(f, r))
        return 9;
    if (b.DoesFreeBlackRookAttackSquare(f, r))
        return b.IsSquareAttackedByWhite(f, r) ? Combine(b, 4) : 9;
    if (b.DoesFreeBlackQueenAttackSquare(f, r)) {
        uint8_t guard[4];
        if (!b.FindWhiteAttacker(f, r, guard)) return 9;
        // When the guard found is White's queen and Black has a second attacker, counting those
        // lined up behind the first, the full value stands.
        if (b.m_aSquares[guard[0] & 63] == WQ && b.ListBlackAttackersWithXRays(f, r, list) > 1) return 9;
    }
    if (KingDistance(t, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(f, r)) return 9;
    return 0;
}

uint8_t EvaluateRookMove(TChessboard& b, uint8_t t) {
    const int8_t f = Fi(t), r = Ra(t);
    if (CanBlackPawnTakeOn(b, t)) return Combine(b, 5);
    if (b.DoesFreeBlackKnightAttackSquare(f, r) || b.DoesFreeBlackBishopAttackSquare(f, r))
        return Combine(b, 2);
    uint8_t list[64];
    const uint8_t l = b.ListUnpinnedBlackAttackers(f, r, list);
    if (l == 0) return b.CanBlackWinLoneWhiteHeavyPiece();
    if (l > 1 && b.IsSquareAttackedByWhite(f, r)) return b.CanBlackWinLoneWhiteHeavyPiece();
    if (l == 1) {
        const uint8_t attacker = list[0] & 63;
        const uint8_t code = b.m_aSquares[attacker];
        // The sole attacker is lifted so that a white piece lined up behind it counts as a guard.
        // Only the board array changes, hence the scanning test, and the square must be restored
        // before any return.
        b.m_aSquares[attacker] = 0;
        const bool guarded = b.IsSquareAttackedByWhiteScanning(f, r);
        b.m_aSquares[attacker] = code;
        if (guarded) return b.CanBlackWinLoneWhiteHeavyPiece();
    }
    // If the king does the taking, a piece it leaves unprotected is deducted: leaving one worth 3
    // makes 5 - 3 = 2. Combine never returns less than 0.
    return Combine(b, 5 - b.TestBlackKingStepTo(f, r));
}

uint8_t EvaluateMinorOrKingMove(TChessboard& b, uint8_t t, uint8_t piece, bool evenTradeCounts) {
    const int8_t f = Fi(t), r = Ra(t);
    if (CanBlackPawnTakeOn(b, t)) return Combine(b, 3);
    TExchangeLists lists{};
    lists.m_pBoard = &b;
    uint8_t black[64], white[64];
    const uint8_t l = b.ListBlackAttackersWithXRays(f, r, black);
    if (l == 0) return b.CanBlackWinLoneWhiteHeavyPiece();
    const uint8_t w = b.ListWhiteAttackersWithXRays(f, r, white);
    if (w == 0) return Combine(b, 3);
    // Side A is White and side B Black; longer lists are cut to the size of the arrays.
    lists.m_nCountA = uint8_t(std::min<int>(w, sizeof(lists.m_aSquaresA)));
    lists.m_nCountB = uint8_t(std::min<int>(l, sizeof(lists.m_aSquaresB)));
    std::copy(white, white + lists.m_nCountA, lists.m_aSquaresA);
    std::copy(black, black + lists.m_nCountB, lists.m_aSquaresB);
    const int v = g_aPieceValue[piece & 0x1F];
    const uint8_t u = lists.TakeLeastValuableBlackCapturer();
    if (u == 0) return Combine(b, 0);
    const int gain = lists.EvaluateWhiteRecapture(u);
    // `gain` is what White gets back after the cheapest capture. For a piece worth 3, a gain of 3
    // nets 0, or 2 when the caller lets even trades count.
    const int net = std::max(v - gain, 0);
    if (net == 0 && gain == v && evenTradeCounts) return Combine(b, v - 1);
    return Combine(b, net);
}

} // namespace

uint8_t TChessboard::EvaluateBlackImmediateCapture(uint8_t evenTradeCounts) {
    SetCapturableSquare(*this, kNoSquare);
    const uint8_t t = m_move.m_nTo;
    if (t >= 64) return 0;
    const uint8_t piece = m_aSquares[t];
    if (m_nBlackChecker != kNoSquare) {
        // 64 stands for a double check, which no capture of the moved piece is credited with
        // answering.
        if (m_nBlackChecker == 64) return 0;
        if (m_nBlackChecker != t) {
            // Discovered check: only the king may take the moved piece.
            if (KingDistance(t, BlackKingSquare()) != 1 || IsSquareAttackedByWhite(Fi(t), Ra(t))) return 0;
            const uint8_t kind = piece & 0x1F;
            // With no queen or rook of either colour left, a minor piece counts its full 3 instead
            // of its table entry.
            const bool heavy = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] +
                                   m_aPieceCounts[PC_BR] != 0;
            if ((kind == PK_BISHOP || kind == PK_KNIGHT) && !heavy) return 3;
            return g_aPieceRank[kind];
        }
    }
    if (piece == WP) return EvaluatePawnMove(*this, t);
    // Promotions are caught here first, so a pawn promoted to a rook or minor piece does not reach
    // the tests below.
    if (piece == WQ || (m_move.m_nPromotion & 0x1F) != 0) return EvaluateQueenOrPromotion(*this, t);
    if (piece == WR) return EvaluateRookMove(*this, t);
    return EvaluateMinorOrKingMove(*this, t, piece, evenTradeCounts != 0);
}

uint8_t TChessboard::CanBlackWinLoneWhiteHeavyPiece() {
    uint8_t q, value;
    if (m_aPieceCounts[PC_WQ] == 1) {
        q = FindWhitePiece(*this, WQ, WPS_QUEEN);
        value = 9;
    } else if (m_aPieceCounts[PC_WQ] == 0 && m_aPieceCounts[PC_WR] == 1) {
        q = FindWhitePiece(*this, WR, WPS_ROOK1);
        if (q == kNoSquare) q = FindWhitePiece(*this, WR, WPS_ROOK2);
        value = 5;
    } else {
        return 0;
    }
    // The piece that just moved is left to the evaluation of the move itself.
    if (q == kNoSquare || q == m_move.m_nTo) return 0;
    // In check, only taking the checker counts; the 64 of a double check never equals a square.
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != q) return 0;
    bool wins = CanBlackPawnTakeOn(*this, q);
    if (!wins) {
        uint8_t found[4];
        wins = FindUnpinnedBlackAttacker(Fi(q), Ra(q), found) && !IsSquareAttackedByWhite(Fi(q), Ra(q));
    }
    if (!wins) return 0;
    SetCapturableSquare(*this, q);
    return value;
}

uint8_t TChessboard::TestBlackKingStepTo(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return 0;
    const uint8_t s = SquareOf(file, rank);
    const uint8_t king = BlackKingSquare();
    // If another black piece also attacks the square, the king need not be the one to take, so
    // nothing is charged.
    if (IsInnerSquare(s) || KingDistance(s, king) != 1 || IsSquareAttackedByBlackExceptKing(file, rank)) return 0;
    // The step is played on the children's slot; without a board stack, or past its end, there is none.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft == 0 || m_shPliesLeft >= kBoardStackSize) return 0;
    // Whatever the child slot held is overwritten; this position itself stays as it was.
    TChessboard& child = m_pContext->m_aBoardStack[m_shPliesLeft];
    child = *this;
    child.m_pParent = this;
    TChessMove step{king, s, 0, 0};
    return child.MakeBlackMove(step, false) == 1 ? child.ValueOfPieceLeftByKingStep() : 0;
}

uint8_t TChessboard::ValueOfPieceLeftByKingStep() {
    const uint8_t n = m_move.m_nTo, o = m_move.m_nFrom;
    // Runs on the position after the king's step, so m_move is that step.
    if (n >= 64 || o >= 64 || m_aSquares[n] != BK || IsInnerSquare(n) || !IsInnerSquare(o)) return 0;
    uint8_t best = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(o) + df, r = RankOf(o) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!IsBlackPiece(code) || (code & 0x1F) == PK_PAWN || (code & 0x1F) == PK_KING) continue;
            // The piece must have lost the king's protection, be attacked and have no other guard.
            // After king b7 to a8, a piece on c6 is two steps away and can count, while one on b8
            // is still protected.
            if (KingDistance(s, n) <= 1 || !IsSquareAttackedByWhite(int8_t(f), int8_t(r)) ||
                IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r)))
                continue;
            best = std::max(best, g_aPieceValue[code & 0x1F]);
        }
    return best;
}
