// The material rules of the start-position analysis: from the material and a
// few predicates of the root they switch the watched figures, the capture
// relaxation of the edge rules, FindForcedMate, the queen or rook saving, the
// promoted-figure rules, the receding-king rule and the queen-check rule.
// They run in order; a later rule sees what an earlier one set.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "board/piece_counts.h"
#include "heuristics/heuristic_analysis.h"
#include "heuristics/ffm_classification.h"
#include "search/search_context.h"

namespace {

// Rules set bits through this helper; the one place where a bit is cleared again is the end of
// ApplyMaterialRules.
void Add(TChessboard& b, uint32_t bits) { b.m_nSpecialHeuristics |= bits; }

// The verified FindForcedMate: kind "#1" with a relaxation count by material.
void SetUpVerifiedFindForcedMate(TChessboard& b, const THeuristicAnalysisRun& q) {
    TSearchContext& c = *b.m_pContext;
    const uint8_t* n = b.m_aPieceCounts;
    const int officers = WhiteOfficers(b);
    StoreVerifyHeuristics(c, 1);
    // Starting from 0 matters: a position that meets none of the tests below must not keep the
    // count of an earlier set-up.
    c.m_nFFMRelaxSteps = 0;
    if (q.m_nWMat <= q.m_nBMat / 2) {
        // The sum asks for more than two and a half times White's material, with the half rounded
        // down: 9 against 23 passes, since 4 + 18 = 22 is below 23, but 9 against 22 does not.
        if (n[PC_WQ] + n[PC_WR] == 0 && q.m_nKingDist == 2 && q.m_nWMat / 2 + 2 * q.m_nWMat < q.m_nBMat && q.m_nBKFlights == 0)
            c.m_nFFMRelaxSteps = 3;
        else if (officers == 1 && b.CountBlackPiecesNextToBlackKing() >= 2 && b.CountBlackPiecesNearBlackKing() >= 4)
            c.m_nFFMRelaxSteps = 1;
    } else if (q.m_nWMat + q.m_nWMat / 2 <= q.m_nBMat && officers <= 2 && q.m_nKingDist == 2) {
        // Reached when White has more than half of Black's material, yet Black still leads by
        // half: 10 against 15 fails the outer test (10 > 7) and passes this one (10 + 5 <= 15).
        c.m_nFFMRelaxSteps = 2;
    }
    c.m_nFFMKind = 3;
    c.m_nFFMStartKind = 3;
    Add(b, SH_FINDFORCEDMATE);
}

void ApplyFindForcedMateRule(TChessboard& b, const THeuristicAnalysisRun& q) {
    TSearchContext& c = *b.m_pContext;
    // Done ahead of the early returns, so that it also happens when the rule stays off.
    StoreFFMCycleTwice(c, 0);
    if (b.m_shPliesLeft < 11 || c.m_nRootMobileBlackPieces == 0 ||
        b.HasBlackOfficerAvoidingMateInOneAfterPass() == 0)
        return;
    const int16_t white = int16_t(q.m_nWMat), black = int16_t(q.m_nBMat);
    if (b.IsVerifiedFindForcedMateCase(white, black, q.m_nBKFlights)) {
        // The verified set-up takes precedence: it writes its own kind and step count, and no
        // level is chosen.
        SetUpVerifiedFindForcedMate(b, q);
        return;
    }
    const uint16_t classWord = b.ChooseFindForcedMateLevel(white, black, q.m_nBKFlights);
    if (classWord == 0) return;
    // In long problems a hemmed-in heavy piece and a mate through the filtered
    // moves veto it: the ordinary search finds that mate sooner.
    if (b.m_shPliesLeft > 23 && c.m_bApplyDLFUDynamically && b.IsFindForcedMateVetoCandidate() &&
        b.ConfirmFindForcedMateVeto(5, 1))
        return;
    b.SetUpFindForcedMate(classWord);
    Add(b, SH_FINDFORCEDMATE);
}

// SH_SAVEQUEEN/ROOK for a lone queen. False when a condition fails and the
// rook form is to be tried.
void ApplySaveQueenRule(TChessboard& b, const THeuristicAnalysisRun& q) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] != 1 || n[PC_WR] != 0 || q.m_nWMat >= 22) return;
    // Against four or more white officers Black needs an officer that is not blocked. A queen and
    // two knights, all blocked, give 1 - 1 + 2 - 2 = 0 and end the rule.
    if (q.m_nWOff >= 4) {
        const int free = n[PC_BQ] - b.CountBlockedBlackQueens() + n[PC_BR] - b.CountBlockedBlackRooks() + n[PC_BB] -
                         b.CountBlockedBlackBishops() + n[PC_BN] - b.CountBlockedBlackKnights();
        if (free == 0) return;
    }
    // With the black king in a corner and white minor pieces on the board, the rule goes on only
    // for a lone bishop, no knight and a king on rank index 0; the bishop is then located to
    // compare square colours.
    if (q.m_bBKCorner && n[PC_WB] + n[PC_WN] > 0) {
        if (b.m_nBlackKingRank != 0 || n[PC_WN] != 0 || n[PC_WB] != 1) return;
        uint8_t bishop = kNoSquare;
        for (uint8_t s = 0; s < 64 && bishop == kNoSquare; ++s)
            if (b.m_aSquares[s] == WB) bishop = s;
        if (bishop != kNoSquare && SquareColour(bishop) == SquareColour(b.BlackKingSquare()) && q.m_nBKFlights == 0)
            return;
    }
    if (b.HasSafeWhitePromotion()) return;
    // The queen is off the board just for the flight count, so squares that she alone covers count
    // as flights. The officer count and the tests below need her back, so no return may come in
    // between.
    const uint8_t queen = b.LiftWhiteQueen();
    const int flights = trial_moves::CountBlackKingFlightsKingLifted(b);
    if (queen < 64) b.PutPiece(queen, WQ);
    const int officers = WhiteOfficers(b);
    // Three officers and one flight fail here (1 < 3), but pass the next test (1 + 2 >= 3) when
    // fewer than three white pawns stand below the black king.
    bool add = officers <= 1 || flights >= officers;
    if (!add && b.CountWhitePawnsBelowBlackKing() < 3)
        add = flights + 2 >= officers || b.CountBlackOfficersAvoidingMateInOne() > officers;
    if (!add && officers <= 3 && n[PC_WQ] + n[PC_WR] == 1 && q.m_nKingDist > 2 && !b.HasBlackMoveAvoidingMateInOne())
        add = true;
    if (add) Add(b, SH_SAVEQUEEN_ROOK);
}

void ApplySaveRookRule(TChessboard& b, const THeuristicAnalysisRun& q) {
    const uint8_t* n = b.m_aPieceCounts;
    // A shut-in minor piece is subtracted from the total: a bishop and a knight, one of them shut
    // in, give 2 - 1 = 1, and the rule goes on.
    if (n[PC_WQ] != 0 || n[PC_WR] != 1 || n[PC_WB] + n[PC_WN] - b.HasWhiteMinorPieceShutIn() > 1) return;
    if (b.HasBlackOfficerLegalMove() == 0 && b.CountSafeOuterRingSquares() >= 6) {
        Add(b, SH_SAVEQUEEN_ROOK);
        return;
    }
    if (b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank) &&
        b.CountPromotableWhitePawnsOnSeventh() <= 1 && q.m_nBMat >= 18 &&
        b.CountBlackPawnsNearPromotion(false) >= 6)
        Add(b, SH_SAVEQUEEN_ROOK);
}

void ApplyPromotedFigureRule(TChessboard& b, const THeuristicAnalysisRun& q) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_BP] == 0 || !b.CanBlackPawnPromoteInTime()) return;
    // The queen form covers White with several officers, a queen without a material deficit, and
    // the case where neither side has anything that counts here. A single officer otherwise, or
    // none against a black queen or rook, takes the figure form.
    if (q.m_nWOff > 1 || (q.m_nWQ != 0 && q.m_nWMat >= q.m_nBMat)) Add(b, SH_DONTLETPROMOTEDQUEENMOVE);
    else if (q.m_nWOff == 1 || n[PC_BQ] + n[PC_BR] > 0) Add(b, SH_DONTLETPROMOTEDFIGUREMOVE);
    else Add(b, SH_DONTLETPROMOTEDQUEENMOVE);
}

} // namespace

uint8_t TChessboard::LiftWhiteQueen() {
    uint8_t queen = kNoSquare;
    // The stored square is used only if the list is valid and a queen really stands there;
    // otherwise the scan takes the lowest-numbered queen. Without a queen the board stays
    // unchanged and kNoSquare is returned, so a caller must test the result before putting her
    // back.
    if (m_bPieceSquaresValid && m_aWhitePieceSquares[WPS_QUEEN] < 64 && m_aSquares[m_aWhitePieceSquares[WPS_QUEEN]] == WQ)
        queen = m_aWhitePieceSquares[WPS_QUEEN];
    for (uint8_t s = 0; s < 64 && queen == kNoSquare; ++s)
        if (m_aSquares[s] == WQ) queen = s;
    if (queen != kNoSquare) LiftPiece(queen);
    return queen;
}

void TChessboard::ApplyMaterialRules(THeuristicAnalysisRun& q) {
    TSearchContext& c = *m_pContext;
    const uint8_t* n = m_aPieceCounts;

    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && m_shPliesLeft >= 7 &&
        (q.m_nWQR <= 2 || q.m_nBMat > (2 * q.m_nWMat) / 3) &&
        (c.m_nWatchedFigureCount > 0 || c.m_nExtraWatchedFigureCount != 0))
        ActivateDontLetFigureUnblock();

    // Capture relaxation of the edge rules: queen against a rook, alone or with minor pieces.
    if (BlackOfficers(*this) == 1 && n[PC_BR] == 1 && q.m_nWOff == 1 && q.m_nWQ == 1) {
        c.m_nEdgeRelaxCaptureCount = 1;
        c.m_shEdgeRelaxDeferMoves = 0;
    } else if (n[PC_WQ] == 1 && n[PC_WR] + n[PC_WB] + n[PC_WN] == 0 && n[PC_BR] == 1 && n[PC_BQ] == 0 &&
               n[PC_BB] + n[PC_BN] >= 1) {
        // One more than the number of Black's minor pieces, to include the rook: rook, bishop and
        // knight give 3. When neither branch applies, both context fields keep their values.
        c.m_nEdgeRelaxCaptureCount = uint8_t(n[PC_BB] + n[PC_BN] + 1);
        c.m_shEdgeRelaxDeferMoves = 0;
    }

    ApplyFindForcedMateRule(*this, q);

    // Must follow the FindForcedMate rule, whose flag it reads; the reset keeps a former run's
    // value from surviving.
    c.m_bFFMPreliminaryPass = 0;
    if (HasSpecialHeuristic(SH_FINDFORCEDMATE) && c.m_nVerifyHeuristics == -1 && m_shPliesLeft >= 61 &&
        q.m_nBKEdgeDist <= 1)
        c.m_bFFMPreliminaryPass = 1;

    ApplySaveQueenRule(*this, q);
    ApplySaveRookRule(*this, q);
    ApplyPromotedFigureRule(*this, q);

    if (q.m_nWQ + n[PC_WR] == 0 && n[PC_BQ] + n[PC_BR] == 0 && !HasPromotableWhitePawn(nullptr) && q.m_nKingDist == 2 &&
        q.m_nBKEdgeDist != 0 && CountWhitePawnsInBlackKingZone() <= 3 && !q.m_bFewNeighbours)
        m_nSpecialHeuristics |= SH_DONTRECEDEBLACKKING;
    if (q.m_nBKEdgeDist > 1 && DetectQueenAndKnightPattern())
        m_nSpecialHeuristics |= SH_DONTRECEDEBLACKKING;

    if (int(n[PC_BQ]) - int(c.m_nBlockedBlackQueens) > 0) m_nSpecialHeuristics |= SH_DONTLETBLACKQUEENCHECKTWICE;
    if (n[PC_BQ]) {
        // A verdict of 0 withdraws the flag, even one set before this call; a negative one keeps
        // it but marks it relaxable, and a positive one changes nothing.
        const int8_t verdict = ShouldLimitBlackQueenChecks();
        if (verdict == 0) m_nSpecialHeuristics &= ~TSpecialHeuristics(SH_DONTLETBLACKQUEENCHECKTWICE);
        else if (verdict < 0) c.m_bQueenChecksRuleRelaxable = 1;
    }
}
