// The black-king-surrounded rule of the cut-off test: after a black reply,
// White gives the line up when the black king has more room than the
// heuristic allows and White has none of a fixed list of immediate
// resources (mate in one, a confining double check, a promotion against the
// king's zone, a discovered check by the king, a guarding queen, a
// recapture, ...). Changes made to the position for a test are undone
// before the rule decides.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/queen_zone_reach.h"
#include "heuristics/special_heuristics.h"
#include "search/post_move_rules.h"
#include "search/reply_tests_b.h"
#include "search/search_context.h"

namespace {

bool IsOfficerCode(uint8_t code) { return (code & 0x1F) >= PK_BISHOP; }
bool IsRookOrQueenCode(uint8_t code) { return (code & PK_ROOK) != 0; }
bool IsQueenCode(uint8_t code) { return (code & PK_QUEEN) == PK_QUEEN; }

// What the move that led to `after` took (0 for none, a pass or no parent).
uint8_t CapturedBy(const TChessboard* after) {
    if (!after || !after->m_pParent) return 0;
    const TChessMove& m = after->m_move;
    if (m.m_nFrom == m.m_nTo || m.m_nTo >= 64) return 0;
    return after->m_pParent->m_aSquares[m.m_nTo];
}

int WhiteOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return int8_t(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN]);
}
int BlackOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return int8_t(c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]);
}

// A queen arriving on t would bear on the black king or its zone.
bool WouldQueenThreatenKing(const TChessboard& b, uint8_t t) {
    const uint8_t king = b.BlackKingSquare();
    if (t != king && AreAligned(t, king) && IsBetweenEmpty(b.m_aSquares, t, king)) return true;
    return DoesQueenReachBlackKingZone(b, t);
}

// Black has an answer on t to a promotion there (the pawn is lifted).
bool CanBlackAnswerOn(TChessboard& b, uint8_t t) {
    const uint8_t king = b.BlackKingSquare();
    const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != t)
        return KingDistance(t, king) == 1 && !b.IsSquareAttackedByWhiteWithSquareEmptied(f, r, king);
    if (KingDistance(t, king) <= 1 && !b.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t attacker;
    return b.FindUnpinnedBlackAttackerExceptKing(f, r, &attacker) != 0;
}

// A white pawn on the seventh rank has a legal promotion that threatens the
// black king's zone and that Black cannot answer on the promotion square.
bool HasUnansweredPromotionThreat(TChessboard& b) {
    const uint8_t checker = b.m_nWhiteChecker;
    for (int s = 48; s < 64; ++s) {
        if (b.m_aSquares[s] != WP) continue;
        const int f = FileOf(s);
        uint8_t targets[3];
        int n = 0;
        if (checker != kNoSquare) {
            if (checker >= 56 && checker <= 63 && ((f > 0 && checker == s + 7) || (f < 7 && checker == s + 9)))
                targets[n++] = checker;
        } else {
            if (b.m_aSquares[s + 8] == 0) targets[n++] = uint8_t(s + 8);
            if (f > 0 && IsBlackPiece(b.m_aSquares[s + 7])) targets[n++] = uint8_t(s + 7);
            if (f < 7 && IsBlackPiece(b.m_aSquares[s + 9])) targets[n++] = uint8_t(s + 9);
        }
        for (int i = 0; i < n; ++i) {
            const uint8_t t = targets[i];
            bool unanswered;
            {
                const trial_moves::TLiftedSquare lifted(b, uint8_t(s));
                unanswered = WouldQueenThreatenKing(b, t) && !CanBlackAnswerOn(b, t);
            }
            if (unanswered && reply_tests::MayWhitePieceGoTo(b, s, t)) return true;
        }
    }
    return false;
}

// In check with few black officers: the first black officer from a1 is the
// checker, White can take it, and taking it forces a promotion.
bool CanTakeLoneCheckerAndPromote(TChessboard& b) {
    const uint8_t checker = b.m_nWhiteChecker;
    if (checker >= 64) return false;
    int first = 0;
    // The first square with a code of a black bishop or above.
    while (first < 64 && b.m_aSquares[first] < BB) ++first;
    if (first != checker) return false;
    const int8_t f = int8_t(FileOf(checker)), r = int8_t(RankOf(checker));
    const uint8_t whiteKing = b.WhiteKingSquare();
    uint8_t attacker;
    const bool takeable = (KingDistance(checker, whiteKing) == 1 &&
                           !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, whiteKing)) ||
                          b.FindUnpinnedWhiteAttackerExceptKing(f, r, &attacker) != 0;
    return takeable && b.CanWhiteCaptureAndForcePromotion(checker);
}

// A white queen still guards the squares next to the black king, or wins a
// piece beside it that Black cannot take back.
bool HasQueenResource(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WQ] >= 1) {
        if (b.m_bPieceSquaresValid) {
            const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
            if (q < 64 && b.TestPieceGuardingBlackKingZone(q)) return true;
        } else {
            for (int s = 0; s < 64; ++s)
                if (b.m_aSquares[s] == WQ && b.TestPieceGuardingBlackKingZone(uint8_t(s))) return true;
        }
    }
    if (b.m_aPieceCounts[PC_WQ] < 1 || b.CountBlackGuardsOfKingNeighbours() != 0) return false;
    const uint8_t square = b.m_bPieceSquaresValid
                               ? b.FindSafeWhiteQueenCaptureNearBlackKing()
                               : b.FindSafeWhiteQueenCaptureNearBlackKingScanning();
    return square != kNoSquare;
}

// Black's reply took a white knight that was giving check, next to where the
// white piece that moved last came from, and White did not guard that square.
bool TookCheckingKnight(const TChessboard& b) {
    const TChessboard* b1 = b.m_pParent;
    const TChessboard* b2 = b1 ? b1->m_pParent : nullptr;
    const uint8_t to = b.m_move.m_nTo;
    if (!b2 || to >= 64 || b1->m_aSquares[to] != WN) return false;
    if (b1->m_nBlackChecker != to && b1->m_nBlackChecker != 64) return false;
    const uint8_t from = b1->m_move.m_nFrom;
    if (from >= 64 || KingDistance(from, b.BlackKingSquare()) > 1) return false;
    return !b2->IsSquareAttackedByWhite(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

ECutOffVerdict StrictForm(TChessboard& b) {
    if (trial_moves::CountBlackKingFlightsKingLifted(b) <= 2) return ECutOffVerdict::Pass;
    return b.HasMateInOne() ? ECutOffVerdict::Pass : ECutOffVerdict::Refutes;
}

ECutOffVerdict SearchFlagForm(TChessboard& b) {
    if (b.m_shSearchFlags & SF_BARE_BLACK_KING) return ECutOffVerdict::Pass;
    const uint8_t* c = b.m_aPieceCounts;
    const uint8_t mode = c[PC_WQ] + c[PC_WR] >= 1 && WhiteOfficers(b) >= 3 ? 1 : 0;
    if (!b.CanSurroundFlightsExceed(3) || b.CountBlackKingFlightsForSurround(3, mode) <= 3)
        return ECutOffVerdict::Pass;
    if (IsRookOrQueenCode(CapturedBy(b.m_pParent))) return ECutOffVerdict::Pass;
    return b.HasWhiteDoubleCheckConfiningKing(0) ? ECutOffVerdict::Pass : ECutOffVerdict::Refutes;
}

ECutOffVerdict NormalForm(TChessboard& b) {
    using V = ECutOffVerdict;
    const uint8_t* c = b.m_aPieceCounts;
    const int q = c[PC_WQ], rooks = c[PC_WR];
    const int nW = WhiteOfficers(b), nB = BlackOfficers(b);
    const int kings = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    const TChessboard* b1 = b.m_pParent;
    const TChessboard* b2 = b1 ? b1->m_pParent : nullptr;
    const TChessboard* b3 = b2 ? b2->m_pParent : nullptr;
    const TChessboard* b4 = b3 ? b3->m_pParent : nullptr;
    const uint8_t lastTook = CapturedBy(b1);

    // The room the king may have: more against a bare king, and more again
    // when the kings are close.
    int limit = 3;
    if (nB == 0 && nW >= 3) limit = (lastTook ? 5 : 4) + (kings <= 3 ? 1 : 0);
    if (q >= 3 && nW < 5) ++limit;
    if (!b.CanSurroundFlightsExceed(uint8_t(limit))) return V::Pass;
    const uint8_t n = q >= 3 ? b.CountBlackKingFlightsForSurroundEdgeHalf(uint8_t(limit), 255)
                             : b.CountBlackKingFlightsForSurround(uint8_t(limit), 255);
    if (n <= limit) return V::Pass;
    if (b.CanLastMovedPieceBeWon()) return V::Pass;

    const bool loneQueen = q == 1 && rooks + c[PC_WB] + c[PC_WN] == 0;
    if (!(b.m_shSearchFlags & SF_NO_REJECTION_STAGE) && nB <= 3 && !loneQueen) {
        if (IsRookOrQueenCode(lastTook)) return V::Pass;
        if (IsOfficerCode(lastTook) && b4 && IsOfficerCode(CapturedBy(b3))) return V::Pass;
        if (b.HasWhiteJustPromotedOrSafePromotion()) return V::Pass;
    }
    const TChessMove& reply = b.m_move;
    if (b1 && reply.m_nFrom != reply.m_nTo && reply.m_nTo < 64 && b1->m_aSquares[reply.m_nTo] != 0) {
        if (b.m_shPliesLeft <= 1) return V::Pass;
        if (b.CanWhiteRecaptureLikeForLike()) return V::Pass;
    }
    if (nB + int8_t(c[PC_BP]) <= 0 && b.CountBlackKingOuterRingFreeSquares() <= 3) return V::Pass;
    if (b.HasWhiteDoubleCheckConfiningKing(0)) return V::Pass;
    if (HasUnansweredPromotionThreat(b)) return V::Pass;
    if (kings <= 3) {
        uint8_t steps[8];
        const uint8_t count = b.ListWhiteKingDiscoveringSquares(steps);
        for (int i = 0; i < count; ++i)
            if (KingDistance(steps[i], b.BlackKingSquare()) == 2) return V::Pass;
    }
    if (b.m_nWhiteChecker != kNoSquare && nB <= 1 && CanTakeLoneCheckerAndPromote(b)) return V::Pass;
    if (!b.HasSpecialHeuristic(SH_SEASNAKE) && kings == 3 && b.HasWhiteKingApproachLeavingBlackNoMove())
        return V::Pass;
    if (b.m_shPliesLeft != 1 && nW >= 2 && HasQueenResource(b)) return V::Pass;
    if (q >= 1 && nW >= 4) {
        if (b.m_shPliesLeft <= 1) return V::Pass;
        if (b.HasWhiteQueenSafeCheck()) return V::Pass;
    }
    if (TookCheckingKnight(b)) return V::Pass;
    if (nW >= 3 && b.m_shPliesLeft <= 1) return V::Pass;

    if (q + rooks >= 3) return trial_moves::IsQuickMateByCheckForWhite(b) ? V::Harmless : V::Refutes;
    if (q == 0 || c[PC_BQ] >= 1) return V::Refutes;
    // A queen exchange just made or just answered keeps the line.
    if (IsQueenCode(lastTook)) return V::Pass;
    if (!b2 || b2->m_nWhiteChecker == kNoSquare || !b4) return V::Refutes;
    return IsQueenCode(CapturedBy(b3)) ? V::Pass : V::Refutes;
}

} // namespace

bool TChessboard::HasWhiteKingApproachLeavingBlackNoMove() {
    const uint8_t blackKing = BlackKingSquare(), whiteKing = WhiteKingSquare();
    if (KingDistance(whiteKing, blackKing) != 3) return false;
    const uint8_t replyFrom = m_move.m_nFrom;
    const bool replyByKing = m_pParent && replyFrom < 64 && m_pParent->m_aSquares[replyFrom] == BK;
    const int8_t kingFile = m_nWhiteKingFile, kingRank = m_nWhiteKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kingFile + df, r = kingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const uint8_t step = SquareOf(f, r);
            if (KingDistance(step, blackKing) != 2 || IsWhitePiece(m_aSquares[step])) continue;
            bool guarded;
            {
                const trial_moves::TLiftedSquare lifted(*this, whiteKing);
                guarded = IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r));
            }
            if (guarded) continue;

            // The king steps there in place (a black piece on the square taken off).
            const uint8_t taken = m_aSquares[step] ? LiftPiece(step) : 0;
            m_aSquares[whiteKing] = 0;
            m_aSquares[step] = WK;
            m_nWhiteKingFile = int8_t(f);
            m_nWhiteKingRank = int8_t(r);

            const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
            bool stalemated = false;
            if (flights == 0 ||
                (flights == 1 && (!replyByKing || !IsSquareAttackedByWhite(int8_t(FileOf(replyFrom)),
                                                                           int8_t(RankOf(replyFrom)))))) {
                --m_shPliesLeft;
                stalemated = !CanBlackMove();
                ++m_shPliesLeft;
            }

            m_nWhiteKingFile = kingFile;
            m_nWhiteKingRank = kingRank;
            m_aSquares[whiteKing] = WK;
            m_aSquares[step] = 0;
            if (taken) PutPiece(step, taken);
            if (stalemated) return true;
        }
    return false;
}

namespace cut_off_rule {

ECutOffVerdict AssertBlackKingSurrounded(TChessboard& position, TCutOffCall&) {
    if (!position.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED)) return ECutOffVerdict::Pass;
    const TSearchContext& context = *position.m_pContext;
    if (position.HasSpecialHeuristic(SH_FINDFORCEDMATE) && context.m_bFFMCycleTwice) return ECutOffVerdict::Pass;
    if (context.m_bEdgeFlightsOnce) return StrictForm(position);
    if (position.m_shSearchFlags & SF_PLAIN_FLIGHT_LIMIT) return SearchFlagForm(position);
    return NormalForm(position);
}

} // namespace cut_off_rule
