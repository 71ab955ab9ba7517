// Four stages of the FindForcedMate candidate lists that need no threat
// search: 6th-rank pawn steps that threaten a checking promotion, check
// evasions that keep a threat, discovered-check moves of a battery's rear
// piece, and queen promotions. Each appends behind the moves present and
// leaves the position as it found it.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/ffm_generator_helpers.h"
#include "search/search_context.h"

using ffm_generators::IsListed;
using ffm_generators::LeavesWhitePinLine;

namespace {

// Temporarily empties a square byte.
class TEmptied {
public:
    TEmptied(TChessboard& b, uint8_t square) : m_b(b), m_nSquare(square), m_nCode(b.m_aSquares[square]) {
        b.m_aSquares[square] = 0;
    }
    ~TEmptied() { m_b.m_aSquares[m_nSquare] = m_nCode; }
    TEmptied(const TEmptied&) = delete;
    TEmptied& operator=(const TEmptied&) = delete;

private:
    TChessboard& m_b;
    uint8_t m_nSquare;
    uint8_t m_nCode;
};

bool IsBlackNonKing(uint8_t code) { return IsBlackPiece(code) && code != BK; }

// The promotion square q, reached from a pawn on `arrival`, gives a safe
// check: it sees the black king over empty squares, no black piece but the
// king covers it, and a king next to it finds it covered by White. The pawn
// has left `from` and `arrival`.
bool IsCheckingPromotionSquare(TChessboard& b, uint8_t from, uint8_t arrival, uint8_t q) {
    const uint8_t bk = b.BlackKingSquare();
    if (!AreAligned(q, bk)) return false;
    const TEmptied liftFrom(b, from);
    const TEmptied liftArrival(b, arrival);
    const int df = (FileOf(bk) > FileOf(q)) - (FileOf(bk) < FileOf(q));
    const int dr = (RankOf(bk) > RankOf(q)) - (RankOf(bk) < RankOf(q));
    for (int f = FileOf(q) + df, r = RankOf(q) + dr; SquareOf(f, r) != bk; f += df, r += dr)
        if (b.m_aSquares[SquareOf(f, r)] != 0) return false;
    uint8_t out[2];
    const int8_t qf = int8_t(FileOf(q)), qr = int8_t(RankOf(q));
    if (b.FindUnpinnedBlackAttackerExceptKing(qf, qr, out) != 0) return false;
    if (KingDistance(bk, q) == 1 && b.FindWhiteAttacker(qf, qr, out) == 0) return false;
    return true;
}

// The 6th-rank pawn on p steps or takes to a (7th rank) and then threatens a
// safe checking promotion.
bool IsSixthRankPawnMoveGood(TChessboard& b, uint8_t p, uint8_t a) {
    if (LeavesWhitePinLine(b, p, a)) return false;
    const uint8_t bk = b.BlackKingSquare();
    const int8_t af = int8_t(FileOf(a)), ar = int8_t(RankOf(a));
    {
        const TEmptied lift(b, p);
        uint8_t out[2];
        if (b.FindUnpinnedBlackAttackerExceptKing(af, ar, out) != 0) return false;
        if (KingDistance(bk, a) == 1 && b.FindWhiteAttacker(af, ar, out) == 0) return false;
    }
    // Any of the promotion squares will do: one that exists but fails does
    // not stop the next.
    const uint8_t up = uint8_t(a + 8);
    if (b.m_aSquares[up] == 0 && IsCheckingPromotionSquare(b, p, a, up)) return true;
    if (af > 0 && IsBlackNonKing(b.m_aSquares[a + 7]) && IsCheckingPromotionSquare(b, p, a, uint8_t(a + 7)))
        return true;
    return af < 7 && IsBlackNonKing(b.m_aSquares[a + 9]) && IsCheckingPromotionSquare(b, p, a, uint8_t(a + 9));
}

// Whether the queen promotion p -> a may be kept (check rule and the
// nearly immobile black queen).
bool IsPromotionKept(TChessboard& b, uint8_t p, uint8_t a, bool capture) {
    if (LeavesWhitePinLine(b, p, a)) return false;
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker != kNoSquare) {
        const uint8_t wk = b.WhiteKingSquare();
        const bool takesChecker = capture && checker == a;
        const bool blocks = RankOf(checker) == 7 && RankOf(wk) == 7 &&
                            ((checker < a && a < wk) || (wk < a && a < checker));
        if (!takesChecker && !blocks) return false;
    }
    uint8_t list[32];
    const uint8_t n = b.ListUnpinnedBlackAttackersExceptKing(int8_t(FileOf(a)), int8_t(RankOf(a)), list);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = list[i] & 63;
        if (b.m_aSquares[s] == BQ && b.IsBlackQueenNearlyImmobile(s)) return false;
    }
    return true;
}

} // namespace

uint8_t TChessboard::AppendWhiteSixthRankPawnMoves(uint8_t count, TChessMove* moves) {
    const uint8_t listed = count;
    const bool inCheck = m_nWhiteChecker != kNoSquare;
    for (uint8_t p = 40; p < 48; ++p) {
        if (m_aSquares[p] != WP) continue;
        const int f = FileOf(p);
        uint8_t targets[3];
        int n = 0;
        if (!inCheck && m_aSquares[p + 8] == 0) targets[n++] = uint8_t(p + 8);
        if (f > 0 && IsBlackPiece(m_aSquares[p + 7]) && (!inCheck || m_nWhiteChecker == p + 7))
            targets[n++] = uint8_t(p + 7);
        if (f < 7 && IsBlackPiece(m_aSquares[p + 9]) && (!inCheck || m_nWhiteChecker == p + 9))
            targets[n++] = uint8_t(p + 9);
        for (int i = 0; i < n; ++i) {
            const TChessMove move = MakeMove(p, targets[i]);
            if (IsListed(moves, listed, move) || !IsSixthRankPawnMoveGood(*this, p, targets[i])) continue;
            if (count >= kMaxMoves) return count;
            moves[count++] = move;
        }
    }
    return count;
}

uint8_t TChessboard::AppendWhitePromotionMoves(uint8_t count, TChessMove* moves) {
    if (m_nWhiteChecker == 64) return count;
    for (uint8_t p = 48; p < 56; ++p) {
        if (m_aSquares[p] != WP) continue;
        const int f = FileOf(p);
        const bool push = m_aSquares[p + 8] == 0;
        const bool left = f > 0 && IsBlackPiece(m_aSquares[p + 7]);
        const bool right = f < 7 && IsBlackPiece(m_aSquares[p + 9]);
        const uint8_t targets[3] = {uint8_t(p + 8), uint8_t(p + 7), uint8_t(p + 9)};
        const bool present[3] = {push, left, right};
        for (int i = 0; i < 3; ++i) {
            if (!present[i] || !IsPromotionKept(*this, p, targets[i], i != 0)) continue;
            const TChessMove move = MakeMove(p, targets[i], PK_QUEEN);
            if (count < kMaxMoves && !IsListed(moves, count, move)) moves[count++] = move;
        }
    }
    return count;
}

uint8_t TChessboard::AppendWhiteDiscoveredChecks(uint8_t count, TChessMove* moves) {
    if (m_nWhiteChecker != kNoSquare) return count;
    const uint8_t listed = count;
    uint8_t sliders[16];
    int n = 0;
    if (m_bPieceSquaresValid) {
        const uint8_t* c = m_aPieceCounts;
        if (c[PC_WR] >= 1) sliders[n++] = m_aWhitePieceSquares[WPS_ROOK1];
        if (c[PC_WR] >= 2) sliders[n++] = m_aWhitePieceSquares[WPS_ROOK2];
        if (c[PC_WB] >= 1) sliders[n++] = m_aWhitePieceSquares[WPS_BISHOP1];
        if (c[PC_WB] >= 2) sliders[n++] = m_aWhitePieceSquares[WPS_BISHOP2];
        if (c[PC_WQ] >= 1) sliders[n++] = m_aWhitePieceSquares[WPS_QUEEN];
    } else {
        for (uint8_t code : {uint8_t(WR), uint8_t(WB), uint8_t(WQ)})
            for (uint8_t s = 0; s < 64 && n < 16; ++s)
                if (m_aSquares[s] == code) sliders[n++] = s;
    }
    const uint8_t bk = BlackKingSquare();
    for (int i = 0; i < n; ++i) {
        const uint8_t s = sliders[i];
        if (s >= 64) continue;
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code)) continue;
        const bool straight = AreOnFileOrRank(s, bk) && (code & 0x08) != 0;
        const bool diagonal = AreOnDiagonal(s, bk) && (code & 0x04) != 0;
        if (!straight && !diagonal) continue;
        const int df = (FileOf(bk) > FileOf(s)) - (FileOf(bk) < FileOf(s));
        const int dr = (RankOf(bk) > RankOf(s)) - (RankOf(bk) < RankOf(s));
        int between = 0;
        uint8_t front = kNoSquare;
        for (int f = FileOf(s) + df, r = RankOf(s) + dr; SquareOf(f, r) != bk; f += df, r += dr)
            if (m_aSquares[SquareOf(f, r)] != 0) {
                ++between;
                front = SquareOf(f, r);
            }
        if (between != 1 || !IsWhitePiece(m_aSquares[front])) continue;
        if (!CanBlackCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        for (int f = FileOf(front) - df, r = RankOf(front) - dr; f >= 0 && f < 8 && r >= 0 && r < 8; f -= df, r -= dr) {
            const uint8_t u = SquareOf(f, r);
            if (u == s) continue;
            if (m_aSquares[u] != 0) break;
            const TChessMove move = MakeMove(s, u);
            if (IsListed(moves, listed, move) || CanBlackCaptureOnSquare(int8_t(f), int8_t(r))) continue;
            // The rear piece may itself be pinned to the white king on another
            // line: such a move is illegal, and a stage that lists only
            // illegal moves would end the ordering's candidate run before the
            // later stages' legal moves.
            if (LeavesWhitePinLine(*this, s, u)) continue;
            if (count >= kMaxMoves) return count;
            moves[count++] = move;
        }
    }
    return count;
}

uint8_t TChessboard::AppendWhiteEvasionsWithCounterThreat(uint8_t count, TChessMove* moves) {
    const uint8_t listed = count;
    TChessMove evasions[kMaxMoves];
    // An evasion that breaks a pin is refused by the make-move below.
    const uint8_t n = GenerateWhiteCheckEvasions(evasions);
    TSearchContext& ctx = *m_pContext;
    for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
        const TChessMove evasion = evasions[i];
        if (IsListed(moves, listed, evasion)) continue;
        TChessboard& child = ctx.m_aBoardStack[m_shPliesLeft];
        child = *this;
        child.m_pParent = this;
        TChessMove played = evasion;
        if (!child.MakeWhiteMove(played)) continue;
        if (child.m_nBlackChecker != kNoSquare) {
            moves[count++] = evasion;
            continue;
        }
        TChessboard& pass = ctx.m_aBoardStack[child.m_shPliesLeft];
        pass = child;
        pass.m_pParent = &child;
        --pass.m_shPliesLeft;
        const uint8_t bk = child.BlackKingSquare();
        pass.m_move.m_nFrom = bk;
        pass.m_move.m_nTo = bk;
        pass.m_move.m_nPromotion = 0;
        ctx.m_aStopPly[pass.m_shPliesLeft] = 0;
        pass.m_nWhiteChecker = child.m_nWhiteChecker;
        bool threat = false;
        for (uint8_t p = 48; p < 56 && !threat; ++p) {
            if (pass.m_aSquares[p] != WP) continue;
            const int8_t f = int8_t(FileOf(p));
            threat = (pass.m_aSquares[p + 8] == 0 && pass.IsSafeCheckingPromotion(f, 6, f, 7)) ||
                     (f > 0 && IsBlackPiece(pass.m_aSquares[p + 7]) &&
                      pass.IsSafeCheckingPromotion(f, 6, int8_t(f - 1), 7)) ||
                     (f < 7 && IsBlackPiece(pass.m_aSquares[p + 9]) &&
                      pass.IsSafeCheckingPromotion(f, 6, int8_t(f + 1), 7));
        }
        if (threat) moves[count++] = evasion;
    }
    return count;
}
