// Pre-loop facts of the main pass: can White promote a pawn at once, or force
// a promotion against every black reply?
#include <cstdlib>

#include "board/trial_moves.h"
#include "search/filter_pre_loop_stages.h"

namespace {

bool IsCapturable(uint8_t code) { return IsBlackPiece(code) && code != BK; }

// Black can take a white piece that has just arrived on x. With a white
// check on the black king from elsewhere only the king can take.
bool CanBlackTakeOn(TChessboard& b, uint8_t x, bool blackInCheckElsewhere) {
    const int8_t xf = int8_t(FileOf(x)), xr = int8_t(RankOf(x));
    const bool nextToKing = KingDistance(x, b.BlackKingSquare()) == 1;
    if (blackInCheckElsewhere)
        return nextToKing && !b.IsSquareAttackedByWhiteWithSquareEmptied(xf, xr, b.BlackKingSquare());
    if (nextToKing && !b.IsSquareAttackedByWhite(xf, xr)) return true;
    uint8_t attacker = 0;
    return b.FindUnpinnedBlackAttackerExceptKing(xf, xr, &attacker) != 0;
}

// Once the pawn stands on x, the black king is in check from a white piece
// elsewhere (the examined pawn is lifted, so a discovered line counts). The
// black piece a capture takes stays on x: the pawn will stand there and
// block the same lines.
bool IsBlackCheckedElsewhere(TChessboard& b) {
    return b.IsSquareAttackedByWhite(b.m_nBlackKingFile, b.m_nBlackKingRank);
}

// The capture onto t by the lifted pawn from p promotes safely.
bool IsCapturePromotionSafe(TChessboard& b, uint8_t p, uint8_t t) {
    const bool takeable = CanBlackTakeOn(b, t, IsBlackCheckedElsewhere(b));
    if (!takeable) return !IsWhitePawnPinnedForStep(b, p, t);
    const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
    if (!b.CanWhitePawnCaptureOnSquare(tf, tr)) return false;
    uint8_t second = kNoSquare;
    if (FileOf(t) > 0 && b.m_aSquares[t - 9] == WP) second = uint8_t(t - 9);
    else if (FileOf(t) < 7 && b.m_aSquares[t - 7] == WP) second = uint8_t(t - 7);
    if (second == kNoSquare) return false;
    const TPieceRemoval removal(&b, second);
    uint8_t attackers[32];
    const bool few = b.ListUnpinnedBlackAttackersWithXRays(tf, tr, attackers) < 2;
    b.PutPiece(second, removal.m_nCode);
    return few;
}

// The 7th-rank pawn on p promotes safely (examined with the pawn lifted).
bool DoesPawnPromoteSafely(TChessboard& b, uint8_t p) {
    const int pf = FileOf(p);
    if (b.m_nWhiteChecker == kNoSquare) {
        const uint8_t front = uint8_t(p + 8);
        if (b.m_aSquares[front] == 0 && !CanBlackTakeOn(b, front, IsBlackCheckedElsewhere(b)) &&
            !IsWhitePawnPinnedForStep(b, p, front))
            return true;
        if (pf > 0 && IsCapturable(b.m_aSquares[p + 7]) && IsCapturePromotionSafe(b, p, uint8_t(p + 7))) return true;
        if (pf < 7 && IsCapturable(b.m_aSquares[p + 9]) && IsCapturePromotionSafe(b, p, uint8_t(p + 9))) return true;
        return false;
    }
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker >= 64 || RankOf(checker) != 7) return false;
    if (!((pf > 0 && checker == p + 7) || (pf < 7 && checker == p + 9))) return false;
    return !CanBlackTakeOn(b, checker, IsBlackCheckedElsewhere(b)) && !IsWhitePawnPinnedForStep(b, p, checker);
}

bool HasSafeSeventhRankPromotion(TChessboard& b) {
    for (uint8_t p = 48; p < 56; ++p) {
        if (b.m_aSquares[p] != WP) continue;
        const TPieceRemoval removal(&b, p);
        const bool safe = DoesPawnPromoteSafely(b, p);
        b.PutPiece(p, removal.m_nCode);
        if (safe) return true;
    }
    return false;
}

// The 6th-rank pawn on p walks in against the black king on the 8th rank.
bool DoesPawnWalkInBesideKing(TChessboard& b, uint8_t p) {
    if (b.m_nBlackKingRank != 7 || std::abs(FileOf(p) - b.m_nBlackKingFile) != 1) return false;
    const int8_t pf = int8_t(FileOf(p));
    const TPieceRemoval removal(&b, p);
    uint8_t found = 0;
    const bool walks = b.IsSquareAttackedByWhite(pf, 6) && b.IsSquareAttackedByWhite(pf, 7) &&
                       !IsWhitePawnPinnedForStep(b, p, uint8_t(p + 8)) && !b.FindBlackAttackerExceptKing(pf, 6, &found) &&
                       !b.FindBlackAttackerExceptKing(pf, 7, &found);
    b.PutPiece(p, removal.m_nCode);
    return walks;
}

// Playing the 6th-rank pawn on p below the promotion square c leaves Black
// without a move and without a way onto c.
bool DoesPawnStepForcePromotion(TChessboard& b, uint8_t p, uint8_t c) {
    const uint8_t below = uint8_t(c - 8);
    if (b.IsSquareAttackedByBlack(int8_t(FileOf(below)), int8_t(RankOf(below)))) return false;
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove move = MakeMove(p, below);
    if (!child.MakeWhiteMove(move)) return false;
    const int8_t cf = int8_t(FileOf(c)), cr = int8_t(RankOf(c));
    return !child.IsSquareAttackedByBlack(cf, cr) && !child.CanBlackReachSquareLegally(cf, cr) && !child.CanBlackMove();
}

bool HasForcingSixthRankPawn(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return false;
    for (uint8_t p = 40; p < 48; ++p) {
        if (b.m_aSquares[p] != WP) continue;
        if (DoesPawnWalkInBesideKing(b, p)) return true;
        const int pf = FileOf(p);
        uint8_t candidates[3];
        int n = 0;
        if (pf > 0 && IsBlackPiece(b.m_aSquares[p + 7]) && b.m_aSquares[p + 15] == 0) candidates[n++] = uint8_t(p + 15);
        if (pf < 7 && IsBlackPiece(b.m_aSquares[p + 9]) && b.m_aSquares[p + 17] == 0) candidates[n++] = uint8_t(p + 17);
        if (b.m_aSquares[p + 8] == 0 && b.m_aSquares[p + 16] == 0) candidates[n++] = uint8_t(p + 16);
        for (int i = 0; i < n; ++i)
            if (DoesPawnStepForcePromotion(b, p, candidates[i])) return true;
    }
    return false;
}

// Black to move: every legal black move leaves White a forced promotion.
bool DoesEveryBlackMoveAllowPromotion(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WP] == 0) return false;
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateBlackMoves(b, moves);
    if (count <= 0) return false;
    bool made = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t result = child.MakeBlackMove(moves[i], false);
        if (result == 0) continue;
        if (result == 255 || !child.CanWhiteForcePromotion()) return false;
        made = true;
    }
    return made;
}

} // namespace

void ComputeImmediatePromotionFacts(TChessboard& node, TNodeFilterFrame& f) {
    bool now = false;
    if (node.IsWhiteToMove()) {
        now = HasSafeSeventhRankPromotion(node);
        if (!now) now = node.m_nWhiteChecker != kNoSquare ? node.HasUnstoppableWhitePawn() : HasForcingSixthRankPawn(node);
    } else {
        now = DoesEveryBlackMoveAllowPromotion(node);
    }
    f.bPromotionNow = now;
    if (now) {
        f.bPromotionDecisive = true;
        f.bPromotionAtStake = true;
        return;
    }
    f.bPromotionDecisive = node.CanPassedWhitePawnPromoteInTime();
    f.bPromotionAtStake = f.bPromotionDecisive;
    if (!f.bPromotionAtStake && f.nLoneQueenMode != 0 && f.nBlackMinorSquare < 64)
        f.bPromotionAtStake = node.CanWhitePawnPromoteWithoutPiece(f.nBlackMinorSquare) ||
                              node.CanPassedPawnPromoteWithoutPiece(f.nBlackMinorSquare);
}
