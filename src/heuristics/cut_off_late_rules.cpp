// The late rules of the cut-off test: the black knight that must be caught,
// the key white figure, the reduction to precalculated data, the piece kept
// on the main diagonal, the sea snake's queen, the bishop against the
// sweeping rook and one-colour play; and the checking-mate tests they ask.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

constexpr ECutOffVerdict kPass = ECutOffVerdict::Pass;
constexpr ECutOffVerdict kFires = ECutOffVerdict::Refutes;
constexpr ECutOffVerdict kHarmless = ECutOffVerdict::Harmless;

int8_t F(int s) { return int8_t(FileOf(s)); }
int8_t R(int s) { return int8_t(RankOf(s)); }

bool IsCorner(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }
bool OnKingDiagonal(const TChessboard& b, int s) {
    return std::abs(RankOf(s) - b.m_nBlackKingRank) == std::abs(FileOf(s) - b.m_nBlackKingFile);
}

// Ladder L: a mate in one with one ply left, else a mate in two.
ECutOffVerdict HarmlessOnQuickMate(TChessboard& b) { return trial_moves::IsQuickMateForWhite(b) ? kHarmless : kFires; }

// The last move and the piece its mover stood on in the parent.
struct TReply {
    uint8_t from, to;
    const TChessboard* parent;
};
TReply ReplyOf(const TChessboard& b) { return TReply{b.m_move.m_nFrom, b.m_move.m_nTo, b.m_pParent}; }

// Black guards the square with the white king lifted off its own square.
bool IsGuardedWithWhiteKingLifted(TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByBlackWithSquareEmptied(F(s), R(s), b.WhiteKingSquare());
}

ECutOffVerdict LoneKnightForm(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_BP] != 0 || IsCorner(b.m_nBlackKingFile, b.m_nBlackKingRank)) return kPass;
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (b.BlackKingEdgeDistance() == 0 && KingDistance(wk, bk) == 2 && AreOnFileOrRank(wk, bk)) return kPass;
    if (c[PC_BN] == 0 || WhiteOfficers(b) > 1) return kPass;
    uint8_t y = 0;
    while (y < 64 && b.m_aSquares[y] != BN) ++y;
    if (y == 64) return kPass;
    if (c[PC_WR] > 0) {
        // Without a valid piece-square table its first entry may be unfilled:
        // the board gives White's first rook instead.
        uint8_t rook = kNoSquare;
        if (b.m_bPieceSquaresValid) {
            rook = b.m_aWhitePieceSquares[WPS_ROOK1];
        } else {
            for (uint8_t s = 0; s < 64 && rook == kNoSquare; ++s)
                if (b.m_aSquares[s] == WR) rook = s;
        }
        if (rook < 64 && AreOnFileOrRank(y, rook)) return kPass;
    }
    const int toKing = std::min(std::abs(FileOf(y) - FileOf(bk)), std::abs(RankOf(y) - RankOf(bk)));
    const int corner = std::min(g_aEdgeDistance[FileOf(y)], g_aEdgeDistance[RankOf(y)]);
    return toKing >= 3 && corner >= 2 && KingDistance(y, wk) >= 3 ? kFires : kPass;
}

ECutOffVerdict TracedForm(TChessboard& b) {
    if (b.m_aPieceCounts[PC_BN] == 0) return kPass;
    const TChessboard* root = b.m_pContext->m_pRootBoard;
    const uint8_t wk = b.WhiteKingSquare();
    for (uint8_t y = 0; y < 64; ++y) {
        if (b.m_aSquares[y] != BN) continue;
        if (std::find(b.m_aWatchedFigures, b.m_aWatchedFigures + 8, y) != b.m_aWatchedFigures + 8) continue;
        const uint8_t y0 = b.TraceSquareBackToRoot(y);
        if (!root || y0 >= 64 || root->m_aSquares[y0] != BN) continue;
        if ((FileOf(y0) < 4) == (FileOf(y) < 4)) continue;
        const bool kingCanTake = KingDistance(wk, y) == 1 && !IsGuardedWithWhiteKingLifted(b, y);
        if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != y) {
            if (kingCanTake) continue;
            return kFires;
        }
        if (kingCanTake) continue;
        uint8_t attacker = kNoSquare;
        if (b.FindUnpinnedWhiteAttackerExceptKing(F(y), R(y), &attacker)) continue;
        return kFires;
    }
    return kPass;
}

bool IsWhiteMoveLegal(TChessboard& b, TChessMove move) {
    if (!b.IsMovePseudoLegal(move)) return false;
    return b.RemoveIllegalWhiteMoves(&move, 1) == 1;
}

} // namespace

// ---- Predicates of the late rules ----

uint8_t TChessboard::IsInterpositionHeldAfterExchange(uint8_t figure, uint8_t target, uint8_t defender) {
    if (!IsWhitePiece(m_aSquares[figure])) return 1;
    const bool whitePromotes = m_aSquares[figure] == WP && RankOf(target) == 7;
    TChessMove take = MakeMove(figure, target, whitePromotes ? PK_QUEEN : 0);
    if (!IsWhiteMoveLegal(*this, take)) return 1;
    TChessboard& afterTake = ChildSlot(*this);
    if (!afterTake.MakeWhiteMove(take)) return 1;
    const bool blackPromotes =
        IsBlackPawnKind(afterTake.m_aSquares[defender]) && RankOf(target) == 0;
    TChessMove retake = MakeMove(defender, target, blackPromotes ? PK_QUEEN : 0);
    TChessboard& afterRetake = ChildSlot(afterTake);
    const uint8_t made = afterRetake.MakeBlackMove(retake, false);
    if (made == 0) return 0;
    if (made != 1) return 1;
    return afterRetake.HasMateInOne() ? 0 : 1;
}

bool TChessboard::HasCheckingMateWithOnlyReplies(uint16_t cap) {
    if (m_shPliesLeft == 1) return false;
    const uint16_t c = m_shPliesLeft > 4 ? uint16_t(5) : std::min(m_shPliesLeft, cap);
    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        if (!child.MakeWhiteMove(checks[i])) continue;
        TChessMove only{};
        const uint8_t e = child.FindOnlyBlackReplyAgainstMateInOne(&only, kNoSquare);
        if (e == 0) continue;
        if (e >= 2) return true;
        TChessboard& grandchild = ChildSlot(child);
        // Below two plies c - 2 would wrap round to a search of 65,534 plies.
        if (grandchild.MakeBlackMove(only, false) == 1 && c >= 2 &&
            grandchild.HasMateByChecksWithOnlyReplies(uint16_t(c - 2)))
            return true;
    }
    return false;
}

bool TChessboard::IsBlackPawnNextToBlackKing() const {
    const int f0 = std::max(0, m_nBlackKingFile - 1), f1 = std::min(7, m_nBlackKingFile + 1);
    const int r0 = std::max(0, m_nBlackKingRank - 1), r1 = std::min(7, m_nBlackKingRank + 1);
    for (int r = r1; r >= r0; --r)
        for (int f = f0; f <= f1; ++f)
            if (IsBlackPawnKind(m_aSquares[SquareOf(f, r)])) return true;
    return false;
}

// ---- The rules ----

namespace cut_off_rule {

ECutOffVerdict CaptureKnight(TChessboard& b, TCutOffCall&) {
    return b.m_pContext->m_bCaptureKnightOnly ? TracedForm(b) : LoneKnightForm(b);
}

ECutOffVerdict KeyWhiteFigure(TChessboard& b, TCutOffCall&) {
    const TSearchContext& ctx = *b.m_pContext;
    // Where the figure stands in the node being ordered: it may have left its
    // start square, and none is found once it has left the king's line.
    const int k = int8_t(ctx.m_sqKeyFigureOfNode);
    const uint8_t l = ctx.m_nKeyFigureBlockerSquare;
    const TReply reply = ReplyOf(b);
    const uint8_t t = reply.to;
    auto finalStep = [&b] { return b.HasMateInOne() ? kHarmless : kFires; };
    if (!reply.parent || t >= 64) return kPass;
    const TChessboard& parent = *reply.parent;
    if (k < 0) {
        if (parent.m_aSquares[t] == 0 || t == reply.from || !parent.m_pParent || parent.m_move.m_nTo != t)
            return kPass;
        const TChessboard& before = *parent.m_pParent;
        const uint8_t f0 =
            before.HasSpecialHeuristic(SH_KEYWHITEFIGURE) ? before.FindKeyWhiteFigureSquare().m_nSquare : kNoSquare;
        if (f0 >= 64 || parent.m_move.m_nFrom != f0) return kPass;
        // By code: a blocked-marked pawn (0xA2) taking is no pawn here.
        if (parent.m_aSquares[reply.from] == BP ||
            !b.IsSquareAttackedByWhite(F(t), R(t)))
            return finalStep();
        return kPass;
    }
    if (t == k) return finalStep();
    // No line piece recorded: its square reads as empty.
    const uint8_t onLine = l < 64 ? b.m_aSquares[l] : 0;
    if (t == l || !IsSquareBetween(t, uint8_t(k), b.BlackKingSquare()) || b.m_aSquares[t] == onLine) return kPass;
    uint8_t guards[32];
    const uint8_t n = b.ListUnpinnedBlackAttackers(F(t), R(t), guards);
    if (n == 0) return kPass;
    if (n == 1 && !(b.m_shPliesLeft > 1 && b.IsInterpositionHeldAfterExchange(uint8_t(k), t, guards[0] & 63) == 1))
        return kPass;
    if (IsBlackPiece(onLine) && !b.IsSquareAttackedByBlack(F(l), R(l))) return kPass;
    if (b.HasWhiteMateByChecks() || b.HasCheckingMateWithOnlyReplies(5)) return kHarmless;
    return kFires;
}

ECutOffVerdict ReductionOrTriangles(TChessboard& b, TCutOffCall&) {
    const uint8_t* c = b.m_aPieceCounts;
    if (b.m_shPliesLeft < 18 || c[PC_BP] > 3 || BlackOfficers(b) + WhiteOfficers(b) > 4 || c[PC_WN] > 1 ||
        b.IsBlackPawnNextToBlackKing())
        return kPass;
    // The probe drops far pawns for good; this test must leave the position as it found it.
    const TChessboard saved = b;
    const bool noMate = b.ProbeGlobalRegisterForNoMate();
    b = saved;
    return noMate ? kFires : kPass;
}

ECutOffVerdict DontLeaveMainDiagonal(TChessboard& b, TCutOffCall&) {
    const TSearchContext& ctx = *b.m_pContext;
    if (ctx.m_nMainDiagonalPieceSquare == 0xFF || !b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) || !ctx.m_bStrictKingOnEdge)
        return kPass;
    const TReply reply = ReplyOf(b);
    const uint8_t t = reply.to;
    if (t >= 64) return kPass;
    const uint8_t cur = b.TrackSquareSinceRoot(ctx.m_nMainDiagonalPieceSquare);
    if (cur < 64 && !OnKingDiagonal(b, cur)) {
        const bool takeable = b.CanWhitePawnCaptureOnSquare(F(t), R(t)) ||
                              (b.IsSquareAttackedByWhite(F(t), R(t)) && !b.IsSquareAttackedByBlack(F(t), R(t)));
        if (!takeable) return b.HasWhiteMateByChecks() ? kHarmless : kFires;
    }
    if (reply.parent && reply.parent->m_aSquares[t] == WB && (t == b.BlackKingSquare() || OnKingDiagonal(b, t))) {
        if (!b.IsSquareAttackedByWhite(F(t), R(t))) return kFires;
        if (t == cur) return kPass;
        return HarmlessOnQuickMate(b);
    }
    return kPass;
}

ECutOffVerdict SeaSnake(TChessboard& b, TCutOffCall&) {
    const TSearchContext& ctx = *b.m_pContext;
    if (ctx.m_nDeepeningNesting != 0) return kHarmless;
    const uint8_t t = b.m_move.m_nTo;
    if (t >= 64 || b.m_aSquares[t] != BQ || b.IsSquareAttackedByWhite(F(t), R(t))) return kPass;
    if (b.HasMateInOne()) return kHarmless;
    if (ctx.m_nSeaSnakeLevel != 0) return HarmlessOnQuickMate(b);
    return kFires;
}

ECutOffVerdict SweepingWhiteRook(TChessboard& b, TCutOffCall&) {
    const TReply reply = ReplyOf(b);
    const uint8_t s = reply.from, t = reply.to;
    if (!reply.parent || s >= 64 || t >= 64 || reply.parent->m_aSquares[s] != BB) return kPass;
    if (SquareColour(t) == SquareColour(b.BlackKingSquare())) return kPass;
    uint8_t b0 = s;
    for (const TChessboard* p = reply.parent; p && p->m_pParent; p = p->m_pParent)
        if (p->m_move.m_nTo == b0) b0 = p->m_move.m_nFrom;
    const TChessboard* root = b.m_pContext->m_pRootBoard;
    if (root && IsBlackPawnKind(root->m_aSquares[b0])) return HarmlessOnQuickMate(b);
    uint8_t n0 = kNoSquare;
    if (root) {
        const uint8_t rootKing = root->BlackKingSquare();
        if (KingDistance(b0, rootKing) == 1 && AreOnFileOrRank(b0, rootKing))
            n0 = root->FindDiagonalNeighbourNextToBlackKing(b0);
    }
    if (t == b0 || AreOnDiagonal(t, b0)) return kPass;
    if (n0 < 64 && (t == n0 || AreOnDiagonal(t, n0))) return kPass;
    if (b.CanWhiteReachSquareLegally(F(t), R(t))) return kPass;
    return HarmlessOnQuickMate(b);
}

ECutOffVerdict OneColorPlay(TChessboard& b, TCutOffCall&) {
    if ((b.m_nMoveRestriction & MR_MODE) == 0 || !b.IsLastMovedPieceBlackPromotedPiece()) return kPass;
    return b.HasMateInOne() ? kPass : kFires;
}

} // namespace cut_off_rule
