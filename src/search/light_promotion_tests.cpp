#include <cstdlib>

#include "search/light_promotion_tests.h"

namespace light_promotion {

namespace {

// Every square strictly between two aligned squares is empty, and they are aligned.
bool SeesAlongLine(const TChessboard& b, uint8_t a, uint8_t target) {
    return a != target && AreAligned(a, target) && b.IsLineBetweenEmpty(a, target);
}

enum class TTargets : uint8_t {
    ByCheck,     // White's check decides: only the checker, else push and captures
    NotInCheck,  // push and captures as if White were not in check
    CheckerOnly, // only the capture of the checker
};

// A capture on `target` backed by the second pawn two files away: Black
// has at most one attacker there, x-rays counted, with both pawns lifted.
bool IsCaptureSupported(TChessboard& b, uint8_t target, uint8_t secondPawn) {
    const int8_t f = int8_t(FileOf(target)), r = int8_t(RankOf(target));
    if (b.m_aSquares[secondPawn] != WP || !b.CanWhitePawnCaptureOnSquare(f, r)) return false;
    b.m_aSquares[secondPawn] = 0;
    uint8_t attackers[32];
    const uint8_t n = b.ListUnpinnedBlackAttackersWithXRays(f, r, attackers);
    b.m_aSquares[secondPawn] = WP;
    return n <= 1;
}

// A target counts when Black cannot take there and no pin keeps the pawn
// off it; a capture backed by the pawn on `secondPawn` (kNoSquare: no
// backing) counts as `backing` says. The pawn is lifted by the caller.
bool DoesTargetCount(TChessboard& b, uint8_t pawn, uint8_t target, bool checking, uint8_t secondPawn,
                     TBacking backing) {
    if (checking && !SeesAlongLine(b, target, b.BlackKingSquare())) return false;
    const bool free = !CanBlackTakeOn(b, target);
    const auto backed = [&] { return secondPawn != kNoSquare && IsCaptureSupported(b, target, secondPawn); };
    switch (backing) {
    case TBacking::OverPin: return (free && !IsPromotionPinned(b, pawn, target)) || backed();
    case TBacking::UnderPin: return (free || backed()) && !IsPromotionPinned(b, pawn, target);
    case TBacking::OnlyWhenTaken: break;
    }
    return free ? !IsPromotionPinned(b, pawn, target) : backed();
}

// The pawn two files from `pawn` on the side of `target`, which could also take there.
uint8_t SecondPawnSquare(uint8_t pawn, uint8_t target) {
    const int file = 2 * FileOf(target) - FileOf(pawn);
    return file >= 0 && file <= 7 ? SquareOf(file, RankOf(pawn)) : kNoSquare;
}

// backedChecker: the capture of a checker may be backed by a second pawn too.
bool TestPawn(TChessboard& b, uint8_t p, TTargets mode, bool checking, TBacking backing, bool backedChecker = false) {
    const int file = FileOf(p);
    const uint8_t checker = b.m_nWhiteChecker;
    if (mode == TTargets::CheckerOnly || (mode == TTargets::ByCheck && checker != kNoSquare)) {
        if (checker >= 64 || checker < 56) return false;
        if (!((file > 0 && checker == p + 7) || (file < 7 && checker == p + 9))) return false;
        b.m_aSquares[p] = 0;
        const bool ok = DoesTargetCount(b, p, checker, checking,
                                        backedChecker && !checking ? SecondPawnSquare(p, checker) : kNoSquare, backing);
        b.m_aSquares[p] = WP;
        return ok;
    }
    // Only the reduced light ordering backs the captures of its checking scan.
    const bool backCaptures = !checking || backing == TBacking::UnderPin;
    b.m_aSquares[p] = 0;
    bool ok = b.m_aSquares[p + 8] == 0 && DoesTargetCount(b, p, uint8_t(p + 8), checking, kNoSquare, backing);
    for (int side = -1; side <= 1 && !ok; side += 2) {
        if ((side < 0 && file == 0) || (side > 0 && file == 7)) continue;
        const uint8_t t = uint8_t(p + 8 + side);
        if (!IsBlackPiece(b.m_aSquares[t])) continue;
        ok = DoesTargetCount(b, p, t, checking, backCaptures ? SecondPawnSquare(p, t) : kNoSquare, backing);
    }
    b.m_aSquares[p] = WP;
    return ok;
}

uint8_t Scan(TChessboard& b, bool checking, TBacking backing, bool backedChecker = false) {
    for (uint8_t p = 48; p < 56; ++p)
        if (b.m_aSquares[p] == WP && TestPawn(b, p, TTargets::ByCheck, checking, backing, backedChecker)) return p;
    return 0;
}

} // namespace

bool CanBlackTakeOn(TChessboard& b, uint8_t s) {
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    const uint8_t king = b.BlackKingSquare();
    // Distance 0 too: a "capture" of the black king itself is no safe target.
    const bool next = KingDistance(king, s) <= 1;
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != s)
        return next && !b.IsSquareAttackedByWhiteWithSquareEmptied(f, r, king);
    if (next && !b.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t attacker[2];
    return b.FindUnpinnedBlackAttackerExceptKing(f, r, attacker) != 0;
}

bool CanWhiteTakeOn(TChessboard& b, uint8_t s) {
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    const uint8_t king = b.WhiteKingSquare();
    const bool next = KingDistance(king, s) == 1;
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != s)
        return next && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, king);
    if (next && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, king)) return true;
    uint8_t attacker[2];
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, attacker) != 0) return true;
    // En passant of a black pawn that has just made a double step.
    if (b.m_aSquares[s] != BP || r != 4 || (b.m_shPliesLeft & 1) == 0) return false;
    if (b.m_move.m_nTo != s || b.m_move.m_nFrom != s + 16) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int pf = f + side;
        if (pf < 0 || pf > 7 || b.m_aSquares[SquareOf(pf, r)] != WP) continue;
        const TChessMove capture{SquareOf(pf, r), uint8_t(s + 8), 0, 1};
        if (!b.DoesWhiteMoveExposeOwnKing(capture)) return true;
    }
    return false;
}

bool IsPromotionPinned(const TChessboard& b, uint8_t p, uint8_t t) {
    const uint8_t k = b.WhiteKingSquare();
    if (!AreAligned(p, k)) return false;
    const int fk = FileOf(k), rk = RankOf(k), fp = FileOf(p), rp = RankOf(p);
    if ((fp - fk) * (RankOf(t) - rk) == (rp - rk) * (FileOf(t) - fk)) return false;
    if (!IsOnBoard(fp + Sign(fp - fk), rp + Sign(rp - rk))) return false;
    return b.IsPinLineToWhiteKing(int8_t(fp), int8_t(rp));
}

uint8_t FindSafeWhitePromotion(TChessboard& b, bool backedCaptureOfChecker, TBacking backing) {
    return Scan(b, false, backing, backedCaptureOfChecker);
}

bool HasSafeWhitePromotionFrom(TChessboard& b, uint8_t p, bool backedCaptureOfChecker, TBacking backing) {
    return RankOf(p) == 6 && b.m_aSquares[p] == WP &&
           TestPawn(b, p, TTargets::ByCheck, false, backing, backedCaptureOfChecker);
}

uint8_t FindSafeCheckingWhitePromotion(TChessboard& b, TBacking backing) { return Scan(b, true, backing); }

bool FindSafeWhitePromotionPastCheck(TChessboard& b, TBacking backing, bool backedChecker) {
    for (uint8_t p = 48; p < 56; ++p) {
        if (b.m_aSquares[p] != WP) continue;
        const bool nearKing = b.m_nWhiteChecker != kNoSquare && std::abs(FileOf(p) - b.m_nBlackKingFile) <= 2 &&
                              b.m_nBlackKingRank >= 5 &&
                              !b.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(FileOf(p)), 7, p);
        if (TestPawn(b, p, nearKing ? TTargets::CheckerOnly : TTargets::NotInCheck, false, backing, backedChecker))
            return true;
    }
    return false;
}

} // namespace light_promotion

// A square the new queen keeps is kept by any lesser piece too.
uint8_t TChessboard::BestWhitePromotionValue() {
    return light_promotion::FindSafeWhitePromotion(*this, true) != 0 ? 9 : 0;
}
