// Relaxation of the rules that hold the black king at the border: exceptions
// to the strict form first, then the plain form, then the weaker ext-edge or
// surround rule, chosen by the material and the squares around the king.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/relaxation_steps.h"
#include "search/search_context.h"

namespace {

// Weakens the flags in m_nSpecialHeuristics one step per call: the strict edge form first, then
// the plain edge rule, then the extended edge. RelaxStrictEdge may decline by returning false,
// while the other steps return an end code directly. Steps talk to each other through the search
// context: m_bEdgeToSurroundedPending, set in the strict step, makes the next RelaxEdge swap to
// the surround rule at once. The two TChessboard members at the end serve the choice of the
// extended edge, and one of them also writes to the context.
constexpr int kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

bool IsOn(const TChessboard& b, uint32_t bits) { return (b.m_nSpecialHeuristics & bits) != 0; }

// Takes the nearer border of the two axes: file 1 and rank 4 give min(1, 3) = 1.
int TableEdgeDistance(const TChessboard& b) {
    return std::min(kEdgeDistance[b.m_nBlackKingFile], kEdgeDistance[b.m_nBlackKingRank]);
}

bool IsBlackKingOnEdge(const TChessboard& b) {
    return IsEdgeCoordinate(b.m_nBlackKingFile) || IsEdgeCoordinate(b.m_nBlackKingRank);
}

// Black pieces on the squares next to the black king.
int CountBlackNeighbours(const TChessboard& b) {
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // The bounds test comes before the square lookup, since a king at the border has
            // neighbours outside m_aSquares; df and dr both 0 would count the king itself.
            const int f = b.m_nBlackKingFile + df, r = b.m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) ++count;
        }
    return count;
}

// The neighbour squares of the black king less `missing`, by its placement.
int NeighboursLess(const TChessboard& b, int missing) {
    // The corner is asked first because it also lies on the edge. With missing = 1 the results are
    // 2, 4 and 7 for corner, edge and inside.
    if (relaxation::IsBlackKingInCorner(b)) return 3 - missing;
    return (IsBlackKingOnEdge(b) ? 5 : 8) - missing;
}

uint8_t FirstWhiteQueen(const TChessboard& b) {
    // The lowest-numbered queen wins when there are several. Callers test the queen count first,
    // so kNoSquare does not reach them while counts and squares agree.
    for (uint8_t square = 0; square < 64; ++square)
        if (b.m_aSquares[square] == WQ) return square;
    return kNoSquare;
}

void ReplaceEdgeBySurround(TChessboard& b) {
    b.m_nSpecialHeuristics = (b.m_nSpecialHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
}

void AddExtEdge(TChessboard& b) {
    b.m_nSpecialHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
    // Called for its side effect, the return value being dropped: with a locked quarter centre it
    // sets m_bEdgeIncludesInnerCorners.
    b.IsQuadrantCentreLockedByPawns();
}

// The tests of the strict form's exceptions, in their order.
bool MayAllowStrictEdgeExceptions(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    // Pawns are left out of this test, so a queen with pawns still counts as a lone queen.
    const bool loneQueen = n[PC_WQ] == 1 && !n[PC_WR] && !n[PC_WB] && !n[PC_WN];
    if (loneQueen && BlackOfficers(b) >= 2 &&
        KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) == 2 &&
        b.BlackKingEdgeDistance() == 0 &&
        b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank) &&
        !b.HasBlackKingSecondStepFlight())
        return true;
    const int neighbours = CountBlackNeighbours(b);
    // An exact match: one neighbour square, no more and no fewer, lacks a black piece. A fully
    // enclosed king fails here.
    if (neighbours == NeighboursLess(b, 1)) return true;
    if (n[PC_WQ] && b.CountWhiteOfficerGuardsOfBlackKingZone() >= 2 &&
        b.CountWhitePieceSafeChecks(FirstWhiteQueen(b)) >= 2)
        return true;
    // With three officers or fewer on the board two gaps are accepted, again exactly: 1, 3 or 6
    // black neighbours.
    if (BlackOfficers(b) + WhiteOfficers(b) <= 3 && neighbours == NeighboursLess(b, 2)) return true;
    TSquareList mobile;
    mobile.Clear();
    // The count test guards the read of m_aSquares[0] that follows. The case wanted is a single
    // mobile black piece, a rook touching its king.
    if (b.ListMobileBlackPieces(0, &mobile) == 1 && mobile.m_nCount >= 1) {
        const uint8_t square = mobile.m_aSquares[0];
        if (square < 64 && b.m_aSquares[square] == BR && KingDistance(square, b.BlackKingSquare()) <= 1 &&
            n[PC_WQ] == 1 && b.CountMobileWhitePieces(1, 0) <= 2 && b.HasWhitePieceSafeCheckEx(FirstWhiteQueen(b)))
            return true;
    }
    // Last case, a black position with no move left outside the king's: exactly two white rooks
    // plus another officer, and an edge king without flights.
    return b.BlackKingEdgeDistance() == 0 && trial_moves::CountBlackKingFlightsKingLifted(b) == 0 && n[PC_WR] == 2 &&
           n[PC_WQ] + n[PC_WB] + n[PC_WN] >= 1 && b.HasWhiteHeavyPieceOnBlackKingLines() &&
           b.CountBlackPiecesNearBlackKing() >= 7 && !b.HasMobileBlackPiece();
}

// Corner, or a square beside a corner whose corner holds a black piece.
bool EdgeShouldIncludeInnerCorners(const TChessboard& b) {
    if (relaxation::IsBlackKingInCorner(b)) return true;
    const int f = b.m_nBlackKingFile, r = b.m_nBlackKingRank;
    const bool besideCorner = (IsEdgeCoordinate(f) && (r == 1 || r == 6)) || (IsEdgeCoordinate(r) && (f == 1 || f == 6));
    if (!besideCorner) return false;
    // Picks the corner of the king's own quarter: file 6, rank 7 leads to (7, 7), file 0, rank 1
    // to (0, 0).
    const uint8_t corner = SquareOf(f <= 3 ? 0 : 7, r <= 3 ? 0 : 7);
    return IsBlackPiece(b.m_aSquares[corner]);
}

// White pawns in the box around the black king that the pawn-box test counts.
int CountWhitePawnsInKingBox(const TChessboard& b) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    int r0 = std::max(kr - 3, 0);
    // Reached when the king is on rank 5: the box then starts at rank 1 instead of 2, so pawns on
    // that rank count too.
    if (r0 == 2) r0 = 1;
    int count = 0;
    for (int f = std::max(kf - 3, 0); f <= std::min(kf + 3, 7); ++f)
        for (int r = r0; r <= std::min(kr + 3, 7); ++r)
            if (b.m_aSquares[SquareOf(f, r)] == WP) ++count;
    return count;
}

// One square of the quarter's centre: a locked pawn pair, or a white pawn
// can take there.
bool IsCentreSquareLocked(TChessboard& b, int f, int r) {
    const auto at = [&](int file, int rank) -> uint8_t {
        return IsOnBoard(file, rank) ? b.m_aSquares[SquareOf(file, rank)] : 0;
    };
    // Black pawn on (f, r) and white pawn right below it. A white piece beside the white pawn or a
    // black piece beside the black pawn spoils the lock.
    if (IsBlackPawnKind(at(f, r)) && r >= 1 && at(f, r - 1) == WP &&
        !IsWhitePiece(at(f - 1, r - 1)) && !IsWhitePiece(at(f + 1, r - 1)) &&
        !IsBlackPiece(at(f - 1, r)) && !IsBlackPiece(at(f + 1, r)))
        return true;
    return b.CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r));
}

} // namespace

namespace relaxation {

uint8_t RelaxEdgeToSurrounded(TChessboard& b) {
    ReplaceEdgeBySurround(b);
    return EndWithOne(b);
}

// Tries the steps in order and writes result only when it returns true; on false the caller must
// not read it.
bool RelaxStrictEdge(TChessboard& b, bool bFigureUnblockRestored, uint8_t& result) {
    TSearchContext& c = *b.m_pContext;
    // The unblock rule is lifted for one step, and m_bRestoreDLFU asks for its return. A caller
    // passing bFigureUnblockRestored as true skips this and goes on to the king exceptions.
    if (IsOn(b, SH_DONTLETFIGUREUNBLOCK) && !bFigureUnblockRestored && WhiteOfficers(b) == 1 &&
        int8_t(c.m_nWatchedFigureCount) >= 3) {
        b.m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
        c.m_bRestoreDLFU = 1; // back on at the next step
        result = EndWithOne(b);
        return true;
    }
    // The context flag makes this a one-time step: once set, the next call falls through to the
    // edge test. StrictForm reads the same flag to let some king moves pass.
    if (!c.m_bDontLetKingMoveExceptions && MayAllowStrictEdgeExceptions(b)) {
        c.m_bDontLetKingMoveExceptions = 1;
        result = EndWithOne(b);
        return true;
    }
    if (b.BlackKingEdgeDistance() != 0) return false;

    // From here KeepKingOnTheEdge judges replies by EdgeForm.
    c.m_bStrictKingOnEdge = 0; // the edge rule stays in its plain form
    const uint8_t* n = b.m_aPieceCounts;
    // An empty branch means the edge flag stays, now in its plain form. Order matters: with at
    // most one mobile black piece at the root, the material is not looked at.
    if (c.m_nRootMobileBlackPieces <= 1) {
    } else if (!(b.m_shSearchFlags & 0x2) && n[PC_WQ] + n[PC_WR] == 2 && n[PC_WB] >= 1 &&
               !b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank)) {
        ReplaceEdgeBySurround(b);
    } else if (!b.IsMatingSetupFeasible()) {
    } else if (!n[PC_WP] && !n[PC_WR] && !n[PC_WB] && n[PC_WQ] && n[PC_WN]) {
        // Queen and knight without pawns, rooks or bishops: the plain edge rule gets one more
        // step, and the pending flag makes RelaxEdge bring in the surround rule afterwards.
        c.m_bEdgeToSurroundedPending = 1;
        c.m_bEdgeIncludesInnerCorners = EdgeShouldIncludeInnerCorners(b) ? 1 : 0;
    } else {
        ReplaceEdgeBySurround(b);
    }
    result = EndWithOne(b);
    return true;
}

uint8_t RelaxEdge(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    const uint8_t* n = b.m_aPieceCounts;
    if (c.m_bEdgeToSurroundedPending) return RelaxEdgeToSurrounded(b);
    // Cleared before the choice below, so a path that adds no flag leaves the king without an edge
    // rule.
    b.m_nSpecialHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE);
    const int d = TableEdgeDistance(b);
    const int officers = WhiteOfficers(b);
    // Holds -1 until asked, then 0 or 1, so the promotion test runs at most once through the
    // lambda.
    int forcedPromotion = -1; // asked once, when needed
    const auto canForcePromotion = [&] {
        if (forcedPromotion < 0) forcedPromotion = b.CanWhiteForcePromotion() ? 1 : 0;
        return forcedPromotion == 1;
    };

    if (d == 0 && officers == 0 && !canForcePromotion()) {
        // The pawn-box test.
        if (trial_moves::CountBlackKingFlightsKingLifted(b) > 1 || !n[PC_WP]) return UsualEnd(b);
        if (CountWhitePawnsInKingBox(b) >= 5) {
            b.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
            return EndWithOne(b);
        }
        return UsualEnd(b);
    }
    if (d <= 1) {
        if (!(b.m_shSearchFlags & 0x2)) {
            if (b.IsKingWithinExtEdgeUseful()) AddExtEdge(b);
        } else if ((n[PC_WQ] || n[PC_WR] || canForcePromotion()) &&
                   !(n[PC_WQ] && n[PC_WR] && n[PC_BR] && n[PC_BQ])) {
            // With search flag 0x2 set, a queen, rook or forced promotion is needed, but not while
            // both sides own queen and rook.
            AddExtEdge(b);
        }
    }
    if (!IsOn(b, SH_KEEPKINGWITHINEXTEDGE) && officers >= 2 && trial_moves::CountBlackKingFlightsKingLifted(b) <= 2 && CountMen(b) > 4) {
        // Officers are exactly two here, given the test above, and both minor. Bishop and knight
        // with kings three apart get no surround rule; with kings two apart they do.
        const bool minorPieceException =
            officers <= 2 && !n[PC_WQ] && !n[PC_WR] &&
            (KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) > 2 || (n[PC_WN] == 2 && !n[PC_WP]));
        if (!minorPieceException) b.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
    }
    // Second chance for the extended edge under flag 0x2, even if the material test refused it.
    // Repeating AddExtEdge changes nothing.
    if ((b.m_shSearchFlags & 0x2) && d <= 1 && !IsOn(b, SH_ASSERTBLACKKINGSURROUNDED)) AddExtEdge(b);
    if (!IsOn(b, SH_KEEPKINGWITHINEXTEDGE) && trial_moves::CountBlackKingFlightsKingLifted(b) <= 1)
        b.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
    return UsualEnd(b);
}

uint8_t RelaxExtEdge(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    // The strict form is given up first and the flag stays, so the rule goes on as
    // OutOfExtEdgeForm; a later call removes it.
    if (c.m_bExtEdgeStrict) {
        c.m_bExtEdgeStrict = 0;
        return UsualEnd(b);
    }
    b.m_nSpecialHeuristics &= ~uint32_t(SH_KEEPKINGWITHINEXTEDGE);
    if (trial_moves::CountBlackKingFlightsKingLifted(b) <= 1 || b.IsBlockedPawnWallPattern() != 0)
        b.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
    return UsualEnd(b);
}

} // namespace relaxation

bool TChessboard::IsKingWithinExtEdgeUseful() {
    const uint8_t* n = m_aPieceCounts;
    uint8_t pieces = 0, pawns = 0, whitePieces = 0, whitePawns = 0;
    CountPiecesAndPawns(pieces, pawns, whitePieces, whitePawns);
    bool materialTests = false;
    if ((pieces + pawns <= 12 || whitePieces + whitePawns <= 5) && CountWhitePiecesNearBlackKing() < 3)
        materialTests = n[PC_WQ] || n[PC_WR] || CanWhiteForcePromotion();
    if (materialTests) {
        // One of these reasons is enough. If each fails, the decision falls to the square count
        // below.
        if (Material(*this, 0) > Material(*this, 1) || !n[PC_BQ] ||
            trial_moves::CountBlackKingFlightsKingLifted(*this) < 2 ||
            CountBlackKingOuterRingFreeSquaresInPlace() < 4 || CountBlackNeighbours(*this) <= 1)
            return true;
    }
    // A queen or rook ends it here, so the square count is reached with minor pieces and pawns
    // alone.
    if (whitePieces > 3 || n[PC_WQ] || n[PC_WR]) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    int open = 0;
    for (int f = std::max(kf - 3, 0); f <= std::min(kf + 3, 7); ++f)
        for (int r = std::max(kr - 3, 0); r <= std::min(kr + 3, 7); ++r) {
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            // The king's own square stays a candidate; squares of other black pieces do not.
            if (IsBlackPiece(code) && code != BK) continue;
            if (!IsSquareAttackedByWhite(int8_t(f), int8_t(r))) ++open;
        }
    // A corner king's box has 4 x 4 = 16 squares and needs 7 open; elsewhere on the edge it has 20
    // to 28 and needs 9.
    if (relaxation::IsBlackKingInCorner(*this)) return open >= 7;
    if (BlackKingEdgeDistance() != 0) return false;
    return open >= 9;
}

bool TChessboard::IsQuadrantCentreLockedByPawns() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (kf == 3 || kf == 4 || kr == 3) return false;
    // For a king on file 6, rank 7 the squares tested are (4, 5), (5, 4) and (4, 4); (5, 5),
    // nearest the king, is not asked.
    const int outerFile = kf <= 2 ? 2 : 5, innerFile = kf <= 2 ? 3 : 4;
    const int outerRank = kr <= 2 ? 2 : 5, innerRank = kr <= 2 ? 3 : 4;
    if (!IsCentreSquareLocked(*this, innerFile, outerRank) || !IsCentreSquareLocked(*this, outerFile, innerRank) ||
        !IsCentreSquareLocked(*this, innerFile, innerRank))
        return false;
    m_pContext->m_bEdgeIncludesInnerCorners = 1;
    return true;
}
