// Two set-up decisions that hinge on whether White can force a promotion:
// whether the FindForcedMate cycle of kinds runs twice, and whether the
// position is locked the way the single-queen mate needs.
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "search/search_context.h"

namespace {

// Decides two search settings from material, king position and White's chance to force a
// promotion. DecideDoubleFFMCycle writes its result into the search context through
// MarkCycleTwice, which also takes the relax steps as the length of the first cycle.
// IsLockedForSingleQueenMate only returns its verdict. Both take a piece off the board for part of
// the work and restore it before they return.
void MarkCycleTwice(TSearchContext& c) {
    StoreFFMCycleTwice(c, 1);
    c.m_nFFMFirstCycleSteps = c.m_nFFMRelaxSteps;
}

uint8_t FirstSquareOf(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

} // namespace

void TChessboard::DecideDoubleFFMCycle() {
    TSearchContext& c = *m_pContext;
    const uint32_t h = m_nSpecialHeuristics;
    const uint32_t promoted = SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE;
    // A king held on the edge is settled here alone; the rules further down are never reached in
    // this case.
    if ((h & SH_KEEPKINGONTHEEDGE) && BlackKingEdgeDistance() == 0 && WhiteOfficers(*this) <= 2 &&
        KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 3) {
        MarkCycleTwice(c);
        const int16_t blackMaterial = int16_t(c.m_shRootBlackMaterial);
        if (c.m_nFFMFirstCycleSteps < 3 && (h & promoted) && blackMaterial >= 25 && CountBlackPawnsOnLowRanks(2) >= 3)
            c.m_nFFMFirstCycleSteps = 3;
        return;
    }
    if (!(h & SH_DONTLETBLACKQUEENCHECKTWICE) || !(h & promoted) || CountBlackPawnsOnLowRanks(1) < 3) return;
    if (CanWhiteForcePromotion(FP_BLACK_WITHOUT_CHECK)) return;
    const uint8_t king = BlackKingSquare();
    // The king is lifted so that it does not shield the squares behind it from a line piece; it
    // must be back before the early return below.
    m_aSquares[king] = 0;
    const uint8_t flights = CountBlackKingFlightSquares();
    m_aSquares[king] = BK;
    if (flights > 1) return;
    switch (m_aPieceCounts[PC_WQ]) {
    case 0: MarkCycleTwice(c); break;
    case 1: {
        const uint8_t q = FirstSquareOf(*this, WQ);
        // A single queen counts like none when it is attacked and has no safe move.
        if (q < 64 && IsSquareAttackedByBlackExceptKing(int8_t(FileOf(q)), int8_t(RankOf(q))) &&
            !HasWhitePieceSafeMove(q))
            MarkCycleTwice(c);
        break;
    }
    default: break;
    }
}

bool TChessboard::IsLockedForSingleQueenMate(uint8_t) {
    if (BlackOfficers(*this) <= 1) return false;
    const uint8_t* n = m_aPieceCounts;
    const bool queenOrPromotion =
        n[PC_WQ] == 1 || (n[PC_WQ] == 0 && IsWhiteToMove() && CanWhiteForcePromotion(FP_BLACK_WITHOUT_CHECK));
    const bool lonePawn = WhiteOfficers(*this) == 0 && n[PC_WP] == 1;
    if (!queenOrPromotion && !lonePawn) return false;
    const uint8_t queen = FirstSquareOf(*this, WQ);
    if (queen != kNoSquare) {
        // Square and count change together, so the blocked tests judge White without its queen and
        // see matching data; both are restored below.
        m_aSquares[queen] = 0;
        --m_aPieceCounts[PC_WQ];
    }
    TSquareList scratch;
    scratch.Clear();
    const bool locked = AreBlackPiecesBlockedStrict(scratch) && AreWhitePiecesBlockedByBlackPawns();
    if (queen != kNoSquare) {
        m_aSquares[queen] = WQ;
        ++m_aPieceCounts[PC_WQ];
    }
    return locked;
}
