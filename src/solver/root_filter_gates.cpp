// Position tests of the root-move filter: the unmateable bare king, the
// promotion test, and the gates that send a long problem's list to the node
// move filter instead of the filter's own ordering.
#include <algorithm>
#include <cstdlib>

#include "board/piece_counts.h"
#include "heuristics/forced_promotion.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

// Scans upwards, so the lowest matching square wins. KingRoomRuleFires asks only for a piece whose
// count is exactly one, which makes the first hit the only one.
uint8_t FindWhitePiece(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

// Names the king's own square as the piece to leave out of the count, so that the king does not
// shield the squares behind it from a line piece.
int FlightsWithKingLifted(TChessboard& b) {
    return b.CountBlackKingFlightSquaresAtWithoutPiece(b.m_nBlackKingFile, b.m_nBlackKingRank, b.BlackKingSquare());
}

// A promotion target is safe: neither the black king nor another unpinned
// black piece can take there.
bool IsPromotionTargetSafe(TChessboard& b, uint8_t target) {
    // The caller has already lifted the promoting pawn. Otherwise its own diagonal attack could
    // pass for cover of a capture target, and it would block a rook behind it on the file.
    const int8_t f = int8_t(FileOf(target)), r = int8_t(RankOf(target));
    const bool kingTakes = KingDistance(b.BlackKingSquare(), target) == 1 && !b.IsSquareAttackedByWhite(f, r);
    uint8_t attacker = 0;
    return !kingTakes && b.FindUnpinnedBlackAttackerExceptKing(f, r, &attacker) == 0;
}

// A capture target that is not safe still counts with a supporting pawn and
// fewer than two attackers, x-rays counted.
bool IsSupportedCaptureTarget(TChessboard& b, uint8_t target) {
    const int8_t f = int8_t(FileOf(target)), r = int8_t(RankOf(target));
    // The capturing pawn is off the board here, so the support has to come from another white
    // pawn. Only the number of attackers matters; the filled list is dropped.
    if (!b.CanWhitePawnCaptureOnSquare(f, r)) return false;
    uint8_t list[32];
    return b.ListUnpinnedBlackAttackersWithXRays(f, r, list) < 2;
}

// With the pawn back on its square: the step keeps the pawn's line to its king.
bool IsStepFreeOfPin(TChessboard& b, uint8_t from, uint8_t to) {
    // A pawn that shares no line with its king cannot be pinned, so the two costlier tests run
    // only for aligned squares.
    if (!AreAligned(from, b.WhiteKingSquare())) return true;
    if (!b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)))) return true;
    return !b.DoesWhiteMoveBreakPin(from, to);
}

bool IsPromotionUsable(TChessboard& b, uint8_t pawn, uint8_t target, bool capture) {
    // The board is changed for the two target tests and must be restored before any return. The
    // pin test comes after PutPiece because it needs the pawn on its starting square.
    const uint8_t code = b.LiftPiece(pawn);
    const bool safe = IsPromotionTargetSafe(b, target);
    const bool supported = !safe && capture && IsSupportedCaptureTarget(b, target);
    b.PutPiece(pawn, code);
    if (supported) return true;
    return safe && IsStepFreeOfPin(b, pawn, target);
}

bool IsCorner(int square) {
    return square == 0 || square == 7 || square == 56 || square == 63;
}

} // namespace

namespace root_filter {

// White may have nothing but bishops, or nothing at all, beside the king. Two or more bishops lift
// the verdict only when they cover both colours: three bishops on light squares still count as
// unable to mate.
bool IsBareKingUnmateable(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const bool bareBlack = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP] == 0;
    const bool onlyBishops = c[PC_WP] + c[PC_WN] + c[PC_WR] + c[PC_WQ] == 0;
    if (!bareBlack || !onlyBishops) return false;
    return !(c[PC_WB] >= 2 && b.HasWhiteBishopsOnBothColours());
}

bool HasUsablePromotion(TChessboard& b) {
    const bool inCheck = b.m_nWhiteChecker != kNoSquare;
    // In check only a single checker on the 8th rank that a pawn can take qualifies.
    if (inCheck && (b.m_nWhiteChecker >= 64 || RankOf(b.m_nWhiteChecker) != 7)) return false;
    // Squares 48 to 55 are the 7th rank. A single usable step of one pawn ends the scan.
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        if (b.m_aSquares[pawn] != WP) continue;
        const int f = FileOf(pawn);
        // While White is in check no push is tried; only the capture of the checker can qualify.
        if (!inCheck) {
            const uint8_t push = uint8_t(pawn + 8);
            if (b.m_aSquares[push] == 0 && IsPromotionUsable(b, pawn, push, false)) return true;
        }
        for (int side = -1; side <= 1; side += 2) {
            // Without the file test an a-pawn on 48 would get 48 + 8 - 1 = 55, which is h7, and an
            // h-pawn on 55 would reach 64, outside the board.
            if (f + side < 0 || f + side > 7) continue;
            const uint8_t target = uint8_t(pawn + 8 + side);
            const uint8_t code = b.m_aSquares[target];
            if (!IsBlackPiece(code) || code == BK) continue;
            if (inCheck && target != b.m_nWhiteChecker) continue;
            if (IsPromotionUsable(b, pawn, target, true)) return true;
        }
    }
    return false;
}

// Expects exactly one white queen or rook in total and at most one white minor piece, as
// AnyGateFires checks before the call. With no queen the code therefore takes the heavy piece to
// be a rook.
bool KingRoomRuleFires(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const int d = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    const bool regionBits = (b.m_shStateFlags & STF_EDGE_DISTANCE) != 0;
    const int around = b.CountBlackPiecesNextToBlackKing();
    const int zonePawns = b.CountWhitePawnsInBlackKingZone();
    const int blackMinors = c[PC_BB] + c[PC_BN];
    const bool blackHeavy = c[PC_BQ] + c[PC_BR] != 0;

    if (c[PC_WQ] == 1) {
        if (regionBits) {
            if (d > 3 && blackMinors <= 1 && !blackHeavy && zonePawns == 0 && around == 0) return true;
            if (c[PC_WB] == 0 && c[PC_WP] == 0 &&
                !b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE))
                return true;
        } else if (c[PC_WB] == 0 && c[PC_WN] <= 1 && blackMinors == 1 && !blackHeavy && d > 4 && zonePawns == 0 &&
                   around == 0) {
            return true;
        }
        if (c[PC_WB] == 1 && !blackHeavy && (regionBits || d > 3)) {
            const uint8_t bishop = FindWhitePiece(b, WB);
            const uint8_t king = b.BlackKingSquare();
            if (bishop != kNoSquare && (b.IsWhiteBishopTrappedByPawns(bishop) || !b.IsBishopNearBlackKing(bishop, king) ||
                                        !b.CanBishopStepToCentre(bishop))) {
                const uint8_t queen = FindWhitePiece(b, WQ);
                // One flight is enough when the queen stands two steps from the black king and no
                // black piece is next to him; otherwise two are needed.
                const int bound = (queen != kNoSquare && KingDistance(queen, king) == 2 && around == 0) ? 1 : 2;
                if (FlightsWithKingLifted(b) >= bound) return true;
            }
        }
        // A queen position that met no rule stops here and must not fall through to the rook
        // rules.
        return false;
    }
    // One white rook.
    if (zonePawns > 1) return false;
    if (regionBits) {
        const int flights = FlightsWithKingLifted(b);
        if (flights > 4) return true;
        // Five or more flights have fired already. Two to four need distance and few neighbours: 3
        // flights, distance 4 and 2 black pieces around fire, while 1 flight does not.
        return flights >= 2 && d > 3 && around <= flights;
    }
    return d > 4 && zonePawns == 0 && around < 2;
}

// The first gate that fires decides, so the order affects only the cost, and false means that none
// applied.
bool AnyGateFires(TChessboard& b, uint8_t count, const TChessMove* moves, bool promotingPawn, bool seaSnakeFound) {
    const uint8_t* c = b.m_aPieceCounts;
    const TChessProblem& problem = *b.m_pProblem;
    const TSearchContext& context = *b.m_pContext;

    if (CountMen(b) <= 5 || b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK | SH_CAPTUREKNIGHT)) return true;

    if (Officers(b, 0) == 0) {
        if (b.m_shPliesLeft & 1) {
            if (!forced_promotion::CanWhiteToMoveForcePromotion(b, promotingPawn, forced_promotion::kRootFilterRule))
                return true;
        } else if (!b.CanWhiteForcePromotion()) { // some black move stops every promotion
            return true;
        }
    } else {
        if (b.HasSpecialHeuristic(SH_KEYWHITEFIGURE)) return true;
        const uint16_t white = problem.m_shWhiteMaterial, black = problem.m_shBlackMaterial;
        // The division is in integers: white 10 gives 15, so black 15 fires; white 11 gives 33 / 2
        // = 16, so black 15 does not.
        if (black >= 15 && black >= white * 3 / 2 && !b.HasSpecialHeuristic(SH_ZUGZWANG)) return true;
        if (b.IsBlockedPawnStructure()) return true;
        const int heavy = c[PC_WQ] + c[PC_WR];
        const int minors = c[PC_WB] + c[PC_WN];
        if (heavy == 1 && minors <= 1 && KingRoomRuleFires(b)) return true;
        if (heavy == 0 && minors <= 1 && FlightsWithKingLifted(b) > 2) return true;
    }

    if ((b.m_shStateFlags & STF_KEY_SQUARE) || problem.m_bAnalysisMateSearch || context.m_bNoReorder ||
        b.IsBishopsAgainstRookPawnsOnly())
        return true;

    const uint16_t flags = b.m_shSearchFlags;
    // Flag 0x100 alone does not open this block; some other bit must be set as well. With 0x102
    // the edge test runs directly, with 0x101 only through the surrounded-king condition below.
    if ((flags & ~uint16_t(0x100)) != 0 && !seaSnakeFound) {
        bool edgeTest = !(flags & 0x01) && !(flags & 0x20);
        if (!edgeTest && b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) &&
            b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank) &&
            b.CountQualifyingQuietMoves(count, moves) == 0)
            edgeTest = true;
        if (edgeTest) {
            if (IsCorner(b.BlackKingSquare())) return true;
            const bool strictEdge = b.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && context.m_bStrictKingOnEdge;
            // Away from the corner the gate fires only if both the strict edge rule and the second
            // edge flag are off.
            if (!strictEdge && !context.m_bSecondEdgeKingFlag) return true;
        }
    }
    return false;
}

} // namespace root_filter
