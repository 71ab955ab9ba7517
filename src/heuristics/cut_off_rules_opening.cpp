// The first rules of the cut-off test: three moves to mate (the black king
// too free for the moves left) and save queen or rook (White may not lose
// its last heavy piece without a quick way back).
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

uint8_t LiftedKingFlights(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

int KingsDistance(const TChessboard& b) {
    return std::max(std::abs(b.m_nWhiteKingFile - b.m_nBlackKingFile), std::abs(b.m_nWhiteKingRank - b.m_nBlackKingRank));
}

bool ThreeMovesGroupOne(TChessboard& b, int heavy) {
    if (b.m_shPliesLeft != 5 || b.m_bPieceSquaresValid != 1 || heavy > 1 || !b.m_pParent) return false;
    // The flights the king needs now and before the last move, by its edge
    // distance; the cheap tests first, the flights counted only where they decide.
    const int e = b.BlackKingEdgeDistance();
    if (e == 0 || (heavy == 1 && e == 1 && b.m_aPieceCounts[PC_WQ] != 0)) return false;
    const int need = heavy == 0 ? (e >= 2 ? 5 : 6) : (e >= 2 ? 6 : 7);
    const int needBefore = heavy == 0 ? 5 : 6;
    for (int s = 32; s < 56; ++s)
        if (b.m_aSquares[s] == WP) return false;
    if (LiftedKingFlights(b) < need) return false;
    TChessboard parent = *b.m_pParent;
    return LiftedKingFlights(parent) >= needBefore;
}

bool ThreeMovesFormA(TChessboard& b, int heavy, int minor) {
    const TChessboard* outer = b.m_pContext ? b.m_pContext->m_pDeepeningOuterBoard : nullptr;
    const TChessboard* s = outer ? outer->m_pParent : nullptr;
    if (s && s->m_shPliesLeft + 5 >= s->m_shPliesAtRoot && CountMen(b) < 8) return false;
    const int w = (b.m_shPliesLeft + 1) / 2;
    const int e = b.BlackKingEdgeDistance();
    const int d = KingsDistance(b);
    const bool noPawns = b.m_aPieceCounts[PC_WP] == 0;
    if (e == 0) {
        if (minor + heavy > 1 || d < w + 2) return false;
        if (s && s->m_shPliesLeft + 7 >= s->m_shPliesAtRoot) return false;
        if (b.CountBlackPiecesNearBlackKing() != 0) return false;
        for (int r = b.m_nBlackKingRank + 1; r <= 6; ++r)
            if (b.m_aSquares[SquareOf(b.m_nBlackKingFile, r)] == BP) return false;
        if (b.CountWhitePawnsInWideBlackKingZone() != 0) return false;
        return noPawns || b.MinWhitePawnPromotionDistance() > w + 1;
    }
    if (w > d + e - 2) return false; // the cheap test first: every test here is pure
    if (b.CountBlackPiecesNextToBlackKing() > 1 || b.CountWhitePawnsInBlackKingZone() > 1 ||
        LiftedKingFlights(b) < 5 || b.CountBlackKingOuterRingFreeSquares() < 12)
        return false;
    return noPawns || w < b.MinWhitePawnPromotionDistance() + 3;
}

bool ThreeMovesFormB(TChessboard& b) {
    const int w = (b.m_shPliesLeft + 1) / 2;
    if (KingsDistance(b) - 2 < w || b.BlackKingEdgeDistance() < w || b.CountBlackPiecesNextToBlackKing() != 0) return false;
    if (b.MinWhitePawnPromotionDistance() < w) return false;
    int count = 0;
    for (int f = std::max(0, b.m_nBlackKingFile - 2); f <= std::min(7, b.m_nBlackKingFile + 2); ++f)
        for (int r = std::max(0, b.m_nBlackKingRank - 2); r <= std::min(7, b.m_nBlackKingRank + 2); ++r) {
            const uint8_t c = b.m_aSquares[SquareOf(f, r)];
            if (IsBlackPiece(c) && c != BK) ++count;
        }
    return count <= 1;
}

} // namespace

namespace cut_off_rule {

ECutOffVerdict ThreeMovesToMate(TChessboard& b, TCutOffCall&) {
    const uint8_t* c = b.m_aPieceCounts;
    const int heavy = c[PC_WQ] + c[PC_WR];
    const int minor = c[PC_WB] + c[PC_WN];
    if (ThreeMovesGroupOne(b, heavy)) return ECutOffVerdict::Refutes;
    if (heavy > 1 || b.m_shPliesLeft >= 15) return ECutOffVerdict::Pass;
    if (minor == 0 || (heavy == 0 && minor <= 2)) {
        if (ThreeMovesFormA(b, heavy, minor)) return ECutOffVerdict::Refutes;
    } else if (minor == 1 && b.m_shPliesLeft < 9) {
        if (ThreeMovesFormB(b)) return ECutOffVerdict::Refutes;
    }
    return ECutOffVerdict::Pass;
}

ECutOffVerdict SaveQueenOrRook(TChessboard& b, TCutOffCall& call) {
    if (!b.m_pParent || !b.m_pContext) return ECutOffVerdict::Pass;
    TSearchContext& ctx = *b.m_pContext;
    TChessboard& parent = const_cast<TChessboard&>(*b.m_pParent); // lives in the ply stack
    const uint8_t* n = b.m_aPieceCounts;
    const uint8_t taken = parent.m_aSquares[b.m_move.m_nTo];
    const bool tookHeavy = IsWhitePiece(taken) && (taken & 0x08);
    const int blackOfficers = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];

    if (!ctx.m_bSaveQueenRookCheck) {
        // Capture form.
        if (!IsWhitePiece(taken)) return ECutOffVerdict::Pass;
        const bool parentQueen = parent.m_aPieceCounts[PC_WQ] > 0;
        const uint8_t kind = parentQueen ? WQ : WR;
        if ((taken & kind) != kind) {
            if (parentQueen || !ctx.m_bBlackPawnBarrier || taken != WB) return ECutOffVerdict::Pass;
            if (blackOfficers <= 1 && LiftedKingFlights(b) < 2) return ECutOffVerdict::Pass;
        }
        if (b.HasWhiteMateByChecks() || b.CanWhiteRecaptureIntoRegisterWin()) return ECutOffVerdict::Harmless;
        return ECutOffVerdict::Refutes;
    }

    // Armed-state form.
    const int p = b.m_shPliesLeft;
    if (b.m_shStateFlags & STF_SAVE_QUEEN_ROOK_A) {
        const int limit = ctx.m_shSaveQueenRookMarker;
        if (p >= limit) return ECutOffVerdict::Pass;
        if (limit - p >= 3) {
            b.m_shStateFlags &= uint16_t(~STF_SAVE_QUEEN_ROOK_A);
            parent.m_shStateFlags &= uint16_t(~STF_SAVE_QUEEN_ROOK_A);
            b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
            parent.m_nHeuristicStateWord = parent.ComputeHeuristicStateWord();
        } else {
            const bool gone = ctx.m_bSaveRook ? n[PC_WQ] + n[PC_WR] == 0 : n[PC_WQ] == 0;
            return gone && !b.IsKnownMateInTemporaryRegister() ? ECutOffVerdict::Refutes : ECutOffVerdict::Pass;
        }
    }
    if (!(n[PC_WQ] + n[PC_WR] == 0 || (n[PC_WQ] == 0 && parent.m_aPieceCounts[PC_WQ] > 0)))
        return ECutOffVerdict::Pass;
    if (!((tookHeavy && n[PC_WQ] == 0) || (b.m_shStateFlags & STF_SAVE_QUEEN_ROOK_B))) return ECutOffVerdict::Pass;
    if (LiftedKingFlights(b) <= 2) {
        if (b.HasMateInOne()) return ECutOffVerdict::Harmless;
        // Mate within ten moves, by the capped checking-move entry.
        if (!b.CanWhiteForcePromotion() && b.FindMateWithinMoves(10))
            return ECutOffVerdict::Harmless;
    }
    // Arm.
    if (b.CanWhiteRecaptureIntoRegisterWin()) {
        parent.m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_SAVEQUEEN_ROOK);
        parent.m_nHeuristicStateWord = parent.ComputeHeuristicStateWord();
    } else if (b.CanWhiteLeaveBlackShortOfMoves() == 0) {
        uint8_t moves = b.CountWhiteMovesToForcedPromotion(p >= 4);
        if (moves == 255) moves = b.CountWhiteMovesToPromotionAfterKingCapture(b.m_move.m_nTo);
        if (moves == 255) return ECutOffVerdict::Refutes;
        ctx.m_bSaveRook = taken == WR ? 1 : 0;
        if (call.m_pReply) call.m_pReply->m_nPromotion |= kCutOffMark;
        ctx.m_shSaveQueenRookMarker = uint16_t(p > 2 * moves ? p - 2 * moves : 1);
    } else if (!(b.m_shStateFlags & STF_SAVE_QUEEN_ROOK_B)) {
        if (call.m_pReply) call.m_pReply->m_nPromotion |= kCutOffMark;
        ctx.m_shSaveQueenRookMarker = 0;
    }
    return ECutOffVerdict::Pass;
}

} // namespace cut_off_rule
