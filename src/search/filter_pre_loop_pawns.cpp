// Pre-loop facts of the main pass: pawn endings, White's leading pawn, the
// black king's surroundings, the black pawns White's pieces can go after and
// the black officer a lone white piece should attack.
#include <cstring>

#include "board/piece_counts.h"
#include "search/board_scans.h"
#include "search/filter_pre_loop_stages.h"
#include "search/node_filter_predicates.h"

namespace {

// Computed on the main pass's entry: 0 or 1 (255 only before it).
bool IsLocked(const TNodeFilterFrame& f) { return f.bLockedPosition != 0 && f.bLockedPosition != 255; }

// Without a leading pawn just the rank, the file and the rival flag are set, so readers must test
// the pawn before they use the other facts.
void ComputeLeadingPawnFacts(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t l = f.nLeadingWhitePawn;
    if (l >= 64) {
        f.nLeadingPawnRank = -1;
        f.nLeadingPawnFile = 255;
        f.bLeadingPawnRivalMove = false;
        return;
    }
    const int8_t lf = int8_t(FileOf(l)), lr = int8_t(RankOf(l));
    f.nLeadingPawnRank = lr;
    f.nLeadingPawnFile = uint8_t(lf);
    f.bLeadingPawnRivalMove = node.HasOtherWhitePawnSafeMove(l);
    // The promotion facts are worked out only for a pawn on rank 6, so they are reset for pawns
    // farther back.
    f.bPromotionSquareGuarded = false;
    f.nPromotionSquareAttacker = 255;
    f.bPromotionSquareCovered = false;
    if (lr == 6) {
        // The pawn is lifted so that its own square does not block lines to the promotion square.
        // White's cover is asked in the same state, before the pawn goes back.
        const TPieceRemoval removal(&node, l);
        uint8_t attackers[32];
        f.bPromotionSquareGuarded = node.ListUnpinnedBlackAttackers(lf, 7, attackers) != 0;
        f.nPromotionSquareAttacker = f.bPromotionSquareGuarded ? attackers[0] : 255;
        if (f.bPromotionSquareGuarded) f.bPromotionSquareCovered = node.IsSquareAttackedByWhite(lf, 7);
        node.PutPiece(l, removal.m_nCode);
    }
    f.bLeadingPawnProtected = node.IsSquareAttackedByWhite(lf, lr);
    f.bLeadingPawnAttacked = node.IsSquareAttackedByBlack(lf, lr);
    // The rank test keeps l + 8 on the board.
    f.bLeadingPawnBlockedByOwn = lr < 7 && IsWhitePiece(node.m_aSquares[l + 8]);
}

// Applies to a White without pawns that has one officer or two minor pieces.
void ComputeOfficerTarget(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t* c = node.m_aPieceCounts;
    const int white = WhiteOfficers(node);
    const bool minorPair = white == 2 && c[PC_WQ] + c[PC_WR] == 0;
    // Cleared first, since each early return below means no target. The square and distance may
    // already be filled in by then, so only this flag says whether they count.
    f.bOfficerTargetValid = false;
    if (c[PC_WP] != 0 || BlackOfficers(node) == 0 || !(white == 1 || minorPair)) return;
    if (f.bBlackKingInCorner && node.IsBlackPieceNearCorneredKing()) return;
    const uint8_t t = node.FindFirstBlackOfficer();
    if (t >= 64) return;
    f.nOfficerTargetSquare = t;
    f.nOfficerTargetFile = uint8_t(FileOf(t));
    f.nOfficerTargetRank = uint8_t(RankOf(t));
    f.nOfficerTargetKingDistance = uint8_t(KingDistance(t, node.BlackKingSquare()));
    // An officer next to its king is covered by it, and one defended by another piece falls out in
    // the next test.
    if (f.nOfficerTargetKingDistance < 2) return;
    if (node.IsSquareAttackedByBlack(int8_t(FileOf(t)), int8_t(RankOf(t)))) return;
    f.bOfficerTargetValid = true;
    f.bOfficerTargetCovered = node.IsSquareAttackedByWhite(int8_t(FileOf(t)), int8_t(RankOf(t)));
    f.nOfficerTargetPiece = node.m_aSquares[t];
}

void ComputeKingRoutes(TChessboard& node, TNodeFilterFrame& f) {
    // 255 stands for no step, so a pawn without a route needs no entry of its own.
    std::memset(f.kingRouteFirstStep, 255, sizeof f.kingRouteFirstStep);
    std::memset(f.kingRouteDetourStep, 255, sizeof f.kingRouteDetourStep);
    f.looseBlackPawnsBlocked.Clear();
    f.looseBlackPawnsFree.Clear();
    f.kingRouteTargets.Clear();
    node.SplitLooseBlackPawns(f.looseBlackPawnsBlocked, f.looseBlackPawnsFree);
    const uint8_t king = node.WhiteKingSquare();
    for (const TSquareList* set : {&f.looseBlackPawnsBlocked, &f.looseBlackPawnsFree}) {
        for (int i = 0; i < set->m_nCount; ++i) {
            const uint8_t s = set->m_aSquares[i];
            if (s >= 64) continue;
            uint8_t route[64];
            if (!FindWhiteKingRoute(node, king, s, route, kNoSquare)) continue;
            // Entry 1 of the route is the king's first step; the pawn's square indexes the table.
            const uint8_t step = route[1];
            f.kingRouteFirstStep[s] = step;
            // The size test keeps the insertion within the list's array.
            if (node.IsBlackPawnChainDefended(s) && !f.kingRouteTargets.Contains(s) &&
                f.kingRouteTargets.m_nCount < sizeof f.kingRouteTargets.m_aSquares)
                f.kingRouteTargets.Insert(s);
            // When the first step would take a black piece that is not the target, a second route
            // is sought that avoids that square; the detour stays 255 if none exists.
            if (step != s && IsBlackPiece(node.m_aSquares[step])) {
                uint8_t detour[64];
                if (FindWhiteKingRoute(node, king, s, detour, step)) f.kingRouteDetourStep[s] = detour[1];
            }
        }
    }
}

} // namespace

// Relies on the pawn lists, passed pawn and corner flag set by the first group, and on the
// promotion flag being settled. Within it the merged pawn list must exist before the targets,
// hunts and rook file are worked out.
void ComputePawnEndingAndTargetFacts(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t* c = node.m_aPieceCounts;
    f.bPawnEnding = WhiteOfficers(node) == 0 && BlackOfficers(node) == 0;
    f.bPawnEndingPromotion = f.bPromotionNow && f.bPawnEnding && node.CanPromotedQueenSurvive();
    // Both lists are emptied for every node, but the keys are written only in a pawn ending; the
    // king term checks for that before it reads them.
    f.looseBlackPawns.Clear();
    f.looseWhitePawns.Clear();
    if (f.bPawnEnding) {
        f.nLooseBlackPawnKey = node.FindNearestLooseBlackPawn(f.looseBlackPawns, f.nLooseBlackPawnKingKey);
        f.nLooseWhitePawnKey = node.FindFarthestLooseWhitePawn(f.looseWhitePawns);
    }

    ComputeLeadingPawnFacts(node, f);

    // Considered only when White has no queen or rook and at most two minor pieces, and Black has
    // an officer; the flag then needs fewer than two black pieces around the king.
    f.bBlackKingFewNeighbours = false;
    if (c[PC_WR] == 0 && c[PC_WQ] == 0 && c[PC_WB] + c[PC_WN] <= 2 && BlackOfficers(node) >= 1)
        f.bBlackKingFewNeighbours =
            CountBlackPiecesAround(node.m_aSquares, node.m_nBlackKingFile, node.m_nBlackKingRank) < 2;

    // One white rook, with no other officer on either side, against at least one black pawn.
    f.bRookPawnPattern = false;
    if (WhiteOfficers(node) == 1 && c[PC_WR] == 1 && BlackOfficers(node) == 0 && c[PC_BP] >= 1)
        f.bRookPawnPattern = node.FindRookPawnPattern(f.rookPawnFiles);

    f.blackPawnTargets.Clear();
    // The union of the winnable and the other black pawns; king scoring also uses it to find the
    // lowest pawn.
    f.classifiedBlackPawns = f.winnableBlackPawns;
    f.classifiedBlackPawns.Merge(f.otherBlackPawns);
    CollectBlackPawnTargets(node.m_aSquares, f.classifiedBlackPawns, f.blackPawnTargets);

    if (f.bBlackPawnRace && WhiteOfficers(node) == 1 && c[PC_BP] >= 2 && node.CanWinTwoBlackPawns(f.blackPawnTargets))
        f.bTwoBlackPawnsWinnable = true;

    // The passed pawn may be missing from the targets, yet king scoring reads its entry, so it
    // starts at 0; the loop below can still raise it to 1.
    if (f.nBlackPassedPawn < 64) f.blackPawnHuntResult[f.nBlackPassedPawn] = 0;
    // Only a lone white officer is sent hunting. With none or several there is no hunter, and each
    // target's result becomes 0.
    const uint8_t hunter = WhiteOfficers(node) == 1 ? FindFirstWhiteOfficer(node) : kNoSquare;
    for (int i = 0; i < f.blackPawnTargets.m_nCount; ++i) {
        const uint8_t s = f.blackPawnTargets.m_aSquares[i];
        if (s >= 64) continue;
        f.blackPawnHuntResult[s] = hunter < 64 && node.CanWhitePieceWinBlackPawn(s, hunter, 3) ? 1 : 0;
    }

    // In a locked position, or with no black pawns to measure, the distance question is not asked.
    if (IsLocked(f) ||
        (f.nBlackPassedPawn == kNoSquare && f.winnableBlackPawns.m_nCount == 0 && f.otherBlackPawns.m_nCount == 0))
        f.bBlackPawnsFarFromKing = false;
    else
        f.bBlackPawnsFarFromKing = node.AreBlackPawnsFarFromKing(f.classifiedBlackPawns) != 0;

    f.nRookCutFile = f.bBlackPawnRace ? node.FindRookCutFile(f.classifiedBlackPawns) : 0;

    ComputeOfficerTarget(node, f);

    // Route finding is kept for locked positions, so elsewhere the route tables are not refreshed.
    if (IsLocked(f)) ComputeKingRoutes(node, f);
}
