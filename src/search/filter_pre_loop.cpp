// The pre-loop analysis of the filter's main pass: per-node facts the main
// scoring loop reads for every candidate move. This file holds the entry,
// the first group (queen-ending targets, king and pawn facts) and the last
// (check, a white piece en prise, king distances).
#include <cstdlib>
#include <cstring>

#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "search/filter_pre_loop_stages.h"
#include "search/node_filter_predicates.h"
#include "search/search_context.h"

namespace {

// Fills the per-node frame that the scoring loop later reads for each move, in five groups run by
// ComputeMainPassPreLoopValues. The first group sorts the black pawns and finds the passed one,
// and the pawn-ending group builds on those results, so the order matters. The last group records
// the checking piece and the distances between the kings, against which king moves are measured.
// Two pin tests, one per colour, combine cheap geometry with the board's own pin-line query. Some
// analyses lift a piece off the node's board and put it back before they return.
bool IsEdgeSquare(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// The piece and its king share a rank, file or diagonal, and the step leaves it.
bool LeavesKingLine(uint8_t square, uint8_t to, uint8_t king) {
    if (square == king || !AreAligned(square, king)) return false;
    // Compares the two offsets from the king by cross product. With the king on file 4, rank 0 and
    // the piece on file 4, rank 3, a step to rank 2 gives 0 = 0 and stays on the line; file 5,
    // rank 2 gives 0 against 3 and leaves it.
    const int df = FileOf(square) - FileOf(king), dr = RankOf(square) - RankOf(king);
    const int tf = FileOf(to) - FileOf(king), tr = RankOf(to) - RankOf(king);
    // `to` stays on the line when it is on the same ray or its extension.
    return df * tr != dr * tf;
}

// A ray from the king that meets an edge square without running along that edge ends there, so no
// pinning piece fits behind. Only a shared edge line leaves room for one.
bool SharesEdgeLine(uint8_t square, uint8_t king) {
    const int f = FileOf(square), r = RankOf(square);
    return ((f == 0 || f == 7) && FileOf(king) == f) || ((r == 0 || r == 7) && RankOf(king) == r);
}

void ComputeLoneQueenTargets(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t p = node.FindRunawayBlackPawn();
    if (p == kNoSquare) {
        // With no such pawn just the stop square is written, so the pawn flags mean something only
        // beside a real stop square.
        f.nRunawayPawnStopSquare = kNoSquare;
    } else {
        const int8_t pf = int8_t(FileOf(p)), pr = int8_t(RankOf(p));
        f.bRunawayPawnUndefended = !node.IsSquareAttackedByBlackExceptKing(pf, pr);
        const uint8_t q = WhiteQueenSquare(node);
        // From rank 6 up no black pawn can stand above the queen to attack her, so the scan is
        // skipped.
        bool queenSafe = node.m_aPieceCounts[PC_BP] == 0 || q == kNoSquare || RankOf(q) >= 6;
        if (!queenSafe) {
            queenSafe = true;
            for (int side = -1; side <= 1; side += 2) {
                // Black pawns capture downwards, so an attacker stands one rank above the queen on
                // a neighbouring file. A pawn pinned against its king does not count.
                const int cf = FileOf(q) + side, cr = RankOf(q) + 1;
                if (!IsOnBoard(cf, cr)) continue;
                const uint8_t c = SquareOf(cf, cr);
                if ((node.m_aSquares[c] & uint8_t(~MARK)) == BP && !IsBlackPiecePinnedForStep(node, c, q)) queenSafe = false;
            }
        }
        // A pawn next to its king is covered by it, so White needs two attackers there; farther
        // away one is enough.
        bool reached = KingDistance(p, node.BlackKingSquare()) >= 2;
        if (!reached) {
            uint8_t attackers[32];
            reached = node.ListWhiteAttackersWithXRays(pf, pr, attackers) >= 2;
        }
        f.bRunawayPawnWinnable =
            queenSafe && node.IsSquareAttackedByWhite(pf, pr) && f.bRunawayPawnUndefended && reached;
        f.nRunawayPawnStopSquare = uint8_t(p - 8);
    }
    // A knight is preferred to a bishop when Black has both.
    uint8_t minor = kNoSquare;
    if (node.m_aPieceCounts[PC_BN]) minor = FirstSquareHolding(node, BN);
    else if (node.m_aPieceCounts[PC_BB]) minor = FirstSquareHolding(node, BB);
    f.nBlackMinorSquare = minor;
    if (minor != kNoSquare)
        f.bBlackMinorUndefended = !node.IsSquareAttackedByBlack(int8_t(FileOf(minor)), int8_t(RankOf(minor)));
}

} // namespace

// The pawn must stand on square 8 or higher, since the square in front is read as s - 8; the
// caller turns lower ones away.
void AnalyseBlackPassedPawn(TChessboard& node, TNodeFilterFrame& f, uint8_t s) {
    const uint8_t* c = node.m_aPieceCounts;
    f.nBlackPassedPawnFile = uint8_t(FileOf(s));
    f.nBlackPassedPawnRank = uint8_t(RankOf(s));
    // Only a White without queen, rook and bishop is tested, and White's king must be far off: for
    // a pawn on rank 3, at least 5 steps. The flag is raised only here, so the caller clears it
    // first.
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] == 0 && RankOf(s) + 1 < KingDistance(node.WhiteKingSquare(), s))
        f.bBlackPawnRacesKnights = node.CanBlackPawnOutrunWhitePawns(s);
    f.bBlackPawnUnstoppable = !node.CanWhiteOfficerStopBlackPawn(s);
    const int8_t pf = int8_t(FileOf(s)), pr = int8_t(RankOf(s));
    uint8_t n = 0;
    uint8_t attackers[32];
    // Attackers of the next square are counted only when that step promotes. The pawn is lifted
    // meanwhile, so lines through its square are seen, and must be put back.
    if (s < 16 && node.m_aSquares[s]) {
        const TPieceRemoval removal(&node, s);
        n = node.ListUnpinnedWhiteAttackers(pf, int8_t(pr - 1), attackers);
        node.PutPiece(s, removal.m_nCode);
    }
    bool canAdvance = n < 2 && node.m_aSquares[s - 8] == 0 && !IsBlackPiecePinnedForStep(node, s, uint8_t(s - 8));
    // One attacker does not stop the pawn if it is the white king and Black covers the square,
    // since the king may not step onto a guarded square.
    if (canAdvance && n == 1)
        canAdvance = node.m_aSquares[attackers[0] & 63] == WK &&
                     node.IsSquareAttackedByBlackWithSquareEmptied(pf, int8_t(pr - 1), s);
    f.bPassedPawnAdvanceBlocked = !canAdvance;
    f.bPassedPawnAttacked = node.IsSquareAttackedByWhite(pf, pr);
}

// The cheap geometric tests come first and rule out most squares; the board is asked for a real
// pin line only when they leave the question open.
bool IsBlackPiecePinnedForStep(const TChessboard& b, uint8_t square, uint8_t to) {
    const uint8_t king = b.BlackKingSquare();
    if (!LeavesKingLine(square, to, king)) return false;
    if (IsEdgeSquare(FileOf(square), RankOf(square)) && (b.BlackKingEdgeDistance() != 0 || !SharesEdgeLine(square, king)))
        return false;
    return b.IsPinLineToBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// The white counterpart, without the test of the king's own edge distance.
bool IsWhitePawnPinnedForStep(const TChessboard& b, uint8_t square, uint8_t to) {
    const uint8_t king = b.WhiteKingSquare();
    if (!LeavesKingLine(square, to, king)) return false;
    if (IsEdgeSquare(FileOf(square), RankOf(square)) && !SharesEdgeLine(square, king)) return false;
    return b.IsPinLineToWhiteKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

void ComputeQueenEndingAndPawnFacts(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t* c = node.m_aPieceCounts;
    if (f.nLoneQueenMode != 0) ComputeLoneQueenTargets(node, f);

    const uint8_t bk = node.BlackKingSquare();
    f.bBlackKingInCorner = bk == 0 || bk == 7 || bk == 56 || bk == 63;
    f.nBlackKingEdgeState = uint8_t(node.BlackKingEdgeDistance());
    f.nLeadingWhitePawn = node.FindLeadingWhitePawn();
    f.bTwoKnightsEnding = c[PC_WN] == 2 && c[PC_WP] == 0 && WhiteOfficers(node) == 2 && BlackOfficers(node) == 0;

    f.winnableBlackPawns.Clear();
    f.otherBlackPawns.Clear();
    // With fewer than three white officers the pawns are classified; with more they are sorted by
    // mobility. Both fill the same lists, so later stages need not know which ran.
    if (WhiteOfficers(node) < 3)
        node.ClassifyBlackPawns(f.winnableBlackPawns, f.blackPawnMarks, f.otherBlackPawns);
    else
        node.CollectBlackPawnsByMobility(f.winnableBlackPawns, f.blackPawnMarks, f.otherBlackPawns);

    const uint8_t s = node.FindFreeRunningBlackPawn();
    f.nBlackPassedPawn = s;
    f.bBlackPawnRacesKnights = false;
    // A pawn on the first rank cannot be legal; its square in front would lie off the board.
    if (s == kNoSquare || s < 8) {
        // Rank 255 marks that no passed pawn exists; the flags are cleared so that nothing from
        // another node shows through.
        f.nBlackPassedPawnFile = 7;
        f.nBlackPassedPawnRank = 255;
        f.bBlackPawnUnstoppable = false;
        f.bPassedPawnAdvanceBlocked = false;
        f.bPassedPawnAttacked = false;
        return;
    }
    AnalyseBlackPassedPawn(node, f, s);
}

void ComputeCheckAndKingDistanceFacts(TChessboard& node, TNodeFilterFrame& f) {
    // 0 means no check; the checker's file and rank are then not written.
    f.nWhiteCheckerPiece = 0;
    if (node.m_nWhiteChecker != 0xFF)
        f.nWhiteCheckerPiece = node.GetCheckingPiece(f.nWhiteCheckerFile, f.nWhiteCheckerRank);
    std::memset(f.nodeSquareCache, 255, sizeof f.nodeSquareCache);
    // The value is looked up only for a real square, with the bits above the low five masked off
    // the piece code.
    f.nHeavyPieceEnPriseSquare = node.FindWhiteHeavyPieceEnPrise();
    f.nHeavyPieceEnPriseValue = f.nHeavyPieceEnPriseSquare < 64
                                    ? g_aPieceValue[node.m_aSquares[f.nHeavyPieceEnPriseSquare] & 0x1F]
                                    : 0;
    f.bRescored = false;
    f.nBlackPiecesNearWhiteKing = CountBlackPiecesAround(node.m_aSquares, node.m_nWhiteKingFile, node.m_nWhiteKingRank);
    const int df = std::abs(node.m_nWhiteKingFile - node.m_nBlackKingFile);
    const int dr = std::abs(node.m_nWhiteKingRank - node.m_nBlackKingRank);
    // The first distance is the number of king steps, the second the sum of both offsets: 3 files
    // and 1 rank apart give 3 and 4.
    f.nKingsDistance = uint8_t(df > dr ? df : dr);
    f.nKingsManhattan = uint8_t(df + dr);
    // -1 stays unless both heuristics are on; the route query starts from -1 as well.
    f.nKingsNearValue = -1;
    if (node.HasSpecialHeuristic(SH_AREKINGSNEAR) && node.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) {
        int8_t route[2] = {-1, -1};
        node.FindWhiteKingRouteToBlackKing(route);
        f.nKingsNearValue = route[1];
    }
}

void ComputeMainPassPreLoopValues(TChessboard& node, TNodeFilterFrame& f) {
    // 255 means not yet worked out. It is settled before the groups run, because the pawn-ending
    // group reads it.
    if (f.bLockedPosition == 255) f.bLockedPosition = node.IsLockedPositionWithSingleFlight() ? 1 : 0;
    if (node.m_pContext) node.m_pContext->m_bFirstPassChosen = 0;
    ComputeQueenEndingAndPawnFacts(node, f);
    ComputeImmediatePromotionFacts(node, f);
    ComputePawnEndingAndTargetFacts(node, f);
    ComputeCaptureKnightValues(node, f);
    ComputeCheckAndKingDistanceFacts(node, f);
}
