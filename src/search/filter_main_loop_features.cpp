// Node features of the main scoring loop, computed once before the loop so
// that each move's stages only compare the child with them.
#include "search/filter_main_loop.h"

#include "board/piece_scans.h"
#include "search/light_promotion_tests.h"
#include "search/search_context.h"

namespace main_loop {

namespace {

// White takes the blocking black pawn on s at once.
bool CanTakeBlockingPawn(TChessboard& b, uint8_t s) {
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    const uint8_t king = b.WhiteKingSquare();
    const bool nextToKing = KingDistance(s, king) == 1;
    // With some other piece giving check, only the king's own capture is counted. Its square is
    // emptied for the attack test, because a black line running through the king would otherwise
    // seem to end there.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != s)
        return nextToKing && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, king);
    if (nextToKing && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, king)) return true;
    uint8_t attacker[2];
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, attacker)) return true;
    // En passant is the last resort and is open only right after the double step. With s = 36 the
    // last move must run from 52 to 36, and a white pawn on 35 or 37 lands on 44. An odd ply count
    // means White is to move.
    if (!IsBlackPawnKind(b.m_aSquares[s]) || r != 4 || !(b.m_shPliesLeft & 1)) return false;
    if (b.m_move.m_nTo != s || b.m_move.m_nFrom != s + 16) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int pf = f + side;
        if (pf < 0 || pf > 7 || b.m_aSquares[SquareOf(pf, r)] != WP) continue;
        const TChessMove capture{SquareOf(pf, r), uint8_t(s + 8), 0, 0};
        if (!b.DoesWhiteMoveExposeOwnKing(capture)) return true;
    }
    return false;
}

} // namespace

// The race flag, the pawn lists, the lone-queen mode and the promotion flags are read from the
// frame, so they must be set before the call. The steps also build on each other: the defender
// search needs the material wins, and the two mode flags need the bishop and king distances.
void ComputeMainLoopNodeFeatures(TChessboard& node, TNodeFilterFrame& f) {
    const uint16_t plies = node.m_shPliesLeft;
    const uint8_t restriction = node.m_nMoveRestriction & MR_MODE;

    if (f.bBlackPawnRace) {
        // Without a white queen or without other pawns, the null list makes the analysis scan the
        // whole board instead.
        const bool listed = f.otherBlackPawns.m_nCount != 0 && node.m_aPieceCounts[PC_WQ] != 0;
        uint8_t out[7];
        f.nBlackPawnAttackSum = node.AnalyseBlackPawnTargets(listed ? &f.classifiedBlackPawns : nullptr, out);
        f.nAttackedBlackPawns = out[0];
        f.nWinnableBlackPawns = out[1];
        f.nUndefendedPawnKingDistance = out[2];
        f.nUnprotectedPawnKingDistance = out[3];
        f.nAttackedLowBlackPawns = out[4];
        f.nWinnableLowBlackPawns = out[5];
        f.nStuckLowBlackPawns = out[6];
    }
    const bool passedPawnListed = f.nBlackPassedPawn < 64 || f.winnableBlackPawns.m_nCount != 0 ||
                                  f.otherBlackPawns.m_nCount != 0;
    if (node.m_aPieceCounts[PC_WN] != 0 && node.m_aPieceCounts[PC_WQ] == 0 && node.m_aPieceCounts[PC_WR] == 0 &&
        passedPawnListed) {
        for (int s = 0; s < 64; ++s) {
            if (node.m_aSquares[s] != WN) continue;
            f.knightRatings[s] =
                node.RateWhiteKnightAgainstPawns(uint8_t(s), f.nBlackPassedPawn, f.winnableBlackPawns, f.otherBlackPawns);
            // One knight with a nonzero rating is enough to clear the flag. Entries for squares
            // without a white knight are not written here.
            if (f.knightRatings[s] != 0) f.bBlackPawnRacesKnights = false;
        }
    }

    // The counts are cleared first because the searches below are skipped at low ply counts or
    // under a move restriction, and a skipped search must read as no moves found.
    f.nMaterialWinMoves = f.nLargeGainMoves = f.nSmallGainMoves = 0;
    if (plies >= 15 && restriction == 0) f.nMaterialWinMoves = node.FindWhiteMaterialWins(9, f.materialWinMoves, 0);
    const uint8_t blackOfficers = uint8_t(node.m_aPieceCounts[PC_BQ] + node.m_aPieceCounts[PC_BR] +
                                          node.m_aPieceCounts[PC_BB] + node.m_aPieceCounts[PC_BN]);
    if (plies >= 13 && restriction == 0) {
        // A single bishop or knight starts neither search. Two officers, or a queen or rook, ask
        // for a gain of 10; with no officers left a gain of 1 is enough.
        if (blackOfficers >= 2 || node.m_aPieceCounts[PC_BQ] + node.m_aPieceCounts[PC_BR] != 0)
            f.nLargeGainMoves = node.FindWhiteCaptureGains(5, 10, 0, f.largeGainMoves);
        else if (blackOfficers == 0)
            f.nSmallGainMoves = node.FindWhiteCaptureGains(5, 1, 0, f.smallGainMoves);
    }
    f.nQueenPromotionFollowUp = 3;
    if (node.m_pParent && node.m_pParent->m_move.PromotionKind() == PK_QUEEN && node.CanWhiteGainMaterial(3, 2, 0))
        f.nQueenPromotionFollowUp = 1;
    f.nPromotionDefenderSquare =
        f.nMaterialWinMoves == 0 ? node.FindSinglePromotionDefender() : 255;
    node.ListBlockingBlackPawns(f.blockingBlackPawns);
    f.nTrappedWhitePieces = node.CountTrappedWhitePieces(nullptr);
    f.nBishopZoneDistanceBefore = 255;
    // The range test must precede the board lookup, as the minor's square may be 64 or more. The
    // queen is lifted during the measurement, so she does not block the bishop's lines.
    if (plies >= 17 && f.nLoneQueenMode != 0 && f.nBlackMinorSquare < 64 && node.m_aSquares[f.nBlackMinorSquare] == BB)
        f.nBishopZoneDistanceBefore = node.GetBlackBishopDistanceToKingZone(f.nBlackMinorSquare, WhiteQueenSquare(node));
    f.nKingWalkBefore = plies >= 17 ? node.GetWhiteKingApproachDistance() : 255;
    f.nRegionWidthBefore = f.nLoneQueenMode != 0 && plies >= 17 ? node.GetBlackKingRegionWidth()
                                                                : uint8_t(node.BlackKingEdgeDistance() + 1);
    const bool loneQueenFree = f.nLoneQueenMode != 0 && !f.bPromotionDecisive && !f.bPromotionNow &&
                               f.nBishopZoneDistanceBefore == 255;
    // The walk splits the free lone-queen case at 4 and 5. Below 17 plies it is 255, which counts
    // as far and selects the queen approach. A restriction of 1 or 2 sets the king walk on its
    // own, so both flags can be true together.
    f.bQueenApproachMode = loneQueenFree && f.nKingWalkBefore >= 5;
    f.bKingWalkMode = restriction == 1 || restriction == 2 || (loneQueenFree && f.nKingWalkBefore <= 4);

    f.bBlockingPawnCapture = false;
    if (f.bQueenApproachMode)
        for (int i = 0; i < f.blockingBlackPawns.m_nCount && !f.bBlockingPawnCapture; ++i)
            f.bBlockingPawnCapture = CanTakeBlockingPawn(node, f.blockingBlackPawns.m_aSquares[i]);

    f.bWhiteCheckCapture = restriction == 0 && CanWhiteTakeBlackOfficerSafely(node);
    f.nMainPromotingPawnSquare = light_promotion::FindSafeWhitePromotion(node);
    f.bOneColourTarget = restriction != 0 && node.CanWhiteCaptureBlackPiece();
}

} // namespace main_loop
