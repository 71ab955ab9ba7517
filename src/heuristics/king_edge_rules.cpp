// The cut-off rules that keep the black king where the heuristics want it:
// near a corner, on the edge (or not moving at all), or within the two outer
// rings. A reply that breaks the rule defeats White unless White still mates
// quickly, the rule was relaxed by material won, or an exemption applies.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/king_edge_predicates.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

using V = ECutOffVerdict;

// Judges a black reply against the active king rule and answers Pass, Harmless (White mates
// anyway) or Refutes. The entry points at the end choose a form by context flags; a form runs its
// exemptions first and leaves the costlier mate searches, mostly through RunLadder, for last.
// Helpers look back along m_pParent: p1 is the position after White's last move, p2 the one before
// it, so the board in p2 shows what was captured. A violation may also be deferred, with its
// deadline kept in the search context and the broken state in the position's flags.
constexpr int kCornerDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// The plies left serve as index into the board stack, so they must lie between 1 and
// kBoardStackSize - 1. On false, OnCopy works on the position itself.
bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

// A snapshot taken at construction: later changes to the board do not reach it, so build it anew
// after altering pieces.
struct TCounts {
    int Q, R, B, N, P, bQ, bR, bB, bN, bP;
    explicit TCounts(const TChessboard& b) {
        const uint8_t* n = b.m_aPieceCounts;
        Q = n[PC_WQ], R = n[PC_WR], B = n[PC_WB], N = n[PC_WN], P = n[PC_WP];
        bQ = n[PC_BQ], bR = n[PC_BR], bB = n[PC_BB], bN = n[PC_BN], bP = n[PC_BP];
    }
    int WhiteOfficers() const { return Q + R + B + N; }
    int BlackOfficers() const { return bQ + bR + bB + bN; }
};

int KingDistanceOfKings(const TChessboard& b) { return KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()); }

bool IsInner(int c) { return c >= 1 && c <= 6; }
bool IsInnerCorner(int f, int r) { return (f == 1 || f == 6) && (r == 1 || r == 6); }
// Squares (2, 2), (2, 5), (5, 2) and (5, 5), one diagonal step further in than the inner corners
// (1, 1), (1, 6), (6, 1) and (6, 6).
bool IsThirdRingCorner(int f, int r) { return (f == 2 || f == 5) && (r == 2 || r == 5); }

// The problem's start counts: pieces other than pawns (kings included) and
// pawns of each side, stored when the solve was prepared.
struct TStartCounts {
    int whitePieces = 0, whitePawns = 0, blackPieces = 0, blackPawns = 0;
    explicit TStartCounts(const TChessboard& b) {
        // Without a problem the start counts stay zero, and a gain is then simply the present
        // difference.
        if (!b.m_pProblem) return;
        const uint8_t* m = b.m_pProblem->m_startMaterial;
        whitePieces = m[2], whitePawns = m[3], blackPieces = m[4], blackPawns = m[5];
    }
};

// White's officer lead over Black's minus the lead at the start.
int OfficerBalanceGain(const TChessboard& b, int blackOfficers) {
    // Start counts include the kings, which cancel out in the difference. Starting with 5 against
    // 4 the lead is 1; with 4 officers against 1 now, the gain is 3 - 1 = 2. The black count is a
    // parameter so that EdgeForm can leave out a hanging piece.
    const TStartCounts s(b);
    return TCounts(b).WhiteOfficers() - blackOfficers - (s.whitePieces - s.blackPieces);
}

// The balance gain G of the relaxation; pawns count when the context says so.
int BalanceGain(const TChessboard& b, int blackOfficers) {
    int gain = OfficerBalanceGain(b, blackOfficers);
    // Pawns are measured the same way: 3 against 3 at the start and 3 against 2 now adds 1.
    if (b.m_pContext->m_bEdgeRelaxCountPawns) {
        const TCounts c(b);
        const TStartCounts s(b);
        gain += (c.P - c.bP) - (s.whitePawns - s.blackPawns);
    }
    return int16_t(gain);
}

// What White's last move took (0 when the chain is too short).
uint8_t TakenByWhite(const TChessboard& b) {
    // White's target square is looked up in the position before the move, where the captured piece
    // still stands.
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    return p2 ? p2->m_aSquares[p1->m_move.m_nTo] : 0;
}

// A white capture ends the rule unless it was a recapture.
bool DoesWhiteCaptureEndRule(const TChessboard& b, bool seaSnakeClause) {
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    if (!p2) return false;
    const uint8_t to = p1->m_move.m_nTo;
    const uint8_t x = p2->m_aSquares[to];
    // Taking an officer qualifies at once; a pawn has to pass the further test below.
    bool holds = IsBlackPiece(x) && !IsBlackPawnKind(x);
    if (IsBlackPawnKind(x)) {
        // g is the position two plies before p2. A pawn that already stood on the square then does
        // not count, one that arrived since does; with too short a chain the capture counts.
        const TChessboard* g = p2->m_pParent ? p2->m_pParent->m_pParent : nullptr;
        holds = !g || !IsBlackPawnKind(g->m_aSquares[to]);
    }
    if (!holds) return false;
    // Too close to the root for an exchange to have begun: with 7 plies at the root and 5 left the
    // difference is 2, and the capture counts.
    if (int(b.m_shPliesAtRoot) - int(b.m_shPliesLeft) < 3 || p2->m_move.IsNull() || !p2->m_pParent) return true;
    // y is what Black's preceding move took. Zero means Black took nothing, so White's capture was
    // no answer to a loss.
    const uint8_t y = p2->m_pParent->m_aSquares[p2->m_move.m_nTo];
    if (y == 0) return true;
    // Under this heuristic a loss of a kind below PK_BISHOP is not held against White's capture.
    if (seaSnakeClause && b.HasSpecialHeuristic(SH_SEASNAKE) && (y & 0x1F) < PK_BISHOP) return true;
    return false;
}

// Runs the test on a copy with at most `plies` left in the position's own
// stack slot (parent kept), or on the position itself.
template <typename Test>
bool OnCopy(TChessboard& b, uint16_t plies, Test test) {
    // Limits the depth without touching the ply count of the caller's position. With 7 plies left
    // and a limit of 3 the copy gets 3; with 3 or fewer the test runs in place.
    if (b.m_shPliesLeft <= plies || !HasRoom(b)) return test(b);
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_shPliesLeft = plies;
    return test(copy);
}

// The ladders differ in reach and in the kind of search: A and B look at most 3 plies deep, C and
// D 5, E 9.
enum class ELadder { A, B, C, D, E };

// One short mate search chosen by the plies left: true when it found a mate.
bool RunLadder(TChessboard& b, ELadder ladder) {
    const uint16_t p = b.m_shPliesLeft;
    // With one ply left or none, the choice of ladder makes no difference.
    if (p <= 1) return b.HasMateInOne();
    switch (ladder) {
    case ELadder::A:
        return OnCopy(b, 3, [](TChessboard& c) { return c.IsMateInTwoByCheck(); });
    case ELadder::B:
        return OnCopy(b, 3, [](TChessboard& c) { return c.ShortMateSearchThreePlies(); });
    case ELadder::C:
        if (p <= 3) return b.IsMateInTwo();
        return OnCopy(b, 5, [](TChessboard& c) { return c.ShortMateSearchWithRegisterNode(); });
    case ELadder::D:
        if (p <= 3) return b.IsMateInTwo();
        return OnCopy(b, 5, [](TChessboard& c) { return c.IsMateInThreeByChecks(); });
    case ELadder::E:
        // E grows with the plies left: 3 takes the mate in two, 5 the register node search, 8 the
        // full register search in place, and 12 the same search on a copy cut to 9.
        if (p <= 3) return b.IsMateInTwo();
        if (p <= 5) return b.ShortMateSearchWithRegisterNode();
        return OnCopy(b, 9, [](TChessboard& c) { return c.ShortMateSearchWithRegister(); });
    }
    return false;
}

// Gives no Pass: a search that finds nothing counts as a refutation, so exemptions must be tested
// before the call.
V LadderVerdict(TChessboard& b, ELadder ladder) { return RunLadder(b, ladder) ? V::Harmless : V::Refutes; }

// Deferral of a violation: true when it decides that the rule fires at once.
bool Defer(TChessboard& b, TCutOffCall& call) {
    TSearchContext& c = *b.m_pContext;
    const TCounts n(b);
    // With this flag, waiting needs something to wait for: black material that can be won, or a
    // white pawn near enough to promote.
    if (c.m_bSkipDeferCheck) {
        const int winnable = n.BlackOfficers() + (c.m_bEdgeRelaxCountPawns ? n.bP : 0);
        if (winnable == 0) {
            if (n.P == 0) return true;
            const uint8_t pawn = b.FindLastWhitePawnSquare();
            // For a deferral of 2 moves the pawn must stand on rank 5 or higher, as it needs two
            // steps to rank 7; from rank 4 the rule fires at once.
            if (pawn < 64 && pawn / 8 < 7 - int(c.m_shEdgeRelaxDeferMoves)) return true;
        }
    }
    if (call.m_pReply) {
        call.m_pReply->m_nPromotion |= kCutOffMark;
        // One move is two plies: 9 plies left and 3 moves of delay give check ply 3. The floor of
        // 1 keeps a long delay from turning into a huge unsigned number.
        const int deadline = int(b.m_shPliesLeft) - 2 * int(c.m_shEdgeRelaxDeferMoves);
        c.m_shEdgeRelaxCheckPly = uint16_t(std::max(1, deadline));
    }
    return false;
}

// Used once the position already carries the broken flag. With check ply 3 the reply passes at 5
// and at 3 plies left and refutes at 2.
V DeferredViolation(const TChessboard& b) {
    return b.m_shPliesLeft < b.m_pContext->m_shEdgeRelaxCheckPly ? V::Refutes : V::Pass;
}

// Without a root board the result equals no real square, so the king then counts as having left
// its root square.
uint8_t RootBlackKingSquare(const TChessboard& b) {
    const TChessboard* root = b.m_pContext->m_pRootBoard;
    return root ? root->BlackKingSquare() : kNoSquare;
}

// Black answered a check by interposing: the reply passes when the
// interposed piece can simply be taken (or the king cannot be reached).
bool DoesInterpositionPass(TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    const uint8_t t = b.m_move.m_nTo;
    // A checker value of 64 or more means there was no check to answer; a move onto the checker's
    // square captured it, which is no interposition.
    if (!p1 || p1->m_nBlackChecker >= 64 || t == p1->m_nBlackChecker) return false;
    const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
    if (b.IsSquareAttackedByBlackExceptKing(tf, tr)) return false;
    // No black piece but the king could recapture, and a king further than one step away cannot
    // either.
    if (KingDistance(b.BlackKingSquare(), t) != 1) return true;
    const uint8_t checker = p1->m_nBlackChecker;
    // The checker is lifted so that the question concerns the other white pieces. It must be put
    // back before returning, because this is the caller's own board.
    const uint8_t code = b.LiftPiece(checker);
    uint8_t found = 0;
    const uint8_t attackers = b.FindWhiteAttacker(tf, tr, &found);
    b.PutPiece(checker, code);
    return attackers == 0;
}

bool QueensOrBishopsCrowdKingZone(const TChessboard& b) {
    const uint8_t queens = b.CountWhiteQueensReachingBlackKingZone();
    return queens >= 3 || (queens == 2 && b.CountWhiteBishopsReachingBlackKingZone() >= 2);
}

// Strict form: the king may not move at all.
V StrictForm(TChessboard& b, TCutOffCall& call) {
    TSearchContext& c = *b.m_pContext;
    const TCounts n(b);
    const uint8_t t = b.m_move.m_nTo;
    const uint8_t k = b.BlackKingSquare();
    const uint8_t rootKing = RootBlackKingSquare(b);
    const int E = b.BlackKingEdgeDistance();
    (void)call;

    if (b.m_aSquares[t] != BK) {
        // A move by another piece matters only when the exceptions are on and the king has already
        // left its root square; otherwise the strict rule is not broken.
        if (!(c.m_bDontLetKingMoveExceptions && k != rootKing)) return V::Pass;
        if (b.IsBlackPawnAdvanceExempt()) return V::Pass;
        if (b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) &&
            std::find(b.m_aWatchedFigures, b.m_aWatchedFigures + 8, t) != b.m_aWatchedFigures + 8 &&
            b.CanLastMovedPieceBeWon())
            return V::Pass;
        if (DoesInterpositionPass(b)) return V::Pass;
        if (b.HasMateInOne()) return V::Harmless;
        // r: the last search's answer, 1 mate, 0 none, -1 not asked.
        int r = -1;
        // The long search is asked only after White has won an officer in this way. Its failure, r
        // = 0, later refutes unless the promotion test decides, while -1 leaves the search by
        // checks open.
        if (b.m_pParent && b.m_pParent->HasWhiteWonOfficerLeavingBlackBoxed()) r = b.FindMateIterative<13>() ? 1 : 0;
        const bool promoted = (b.m_move.m_nPromotion & 0x1F) != 0;
        // The mask keeps the promotion piece and drops the other bits of the field, where Defer
        // also sets its mark.
        const bool decided = r > 0 || (promoted && b.IsMateInTwoBySubSearch());
        if (!decided) {
            if (r == 0 || n.Q == 0 || E != 0) return V::Refutes;
            if (KingDistanceOfKings(b) > 2) return V::Refutes;
            r = b.HasWhiteMateByChecks() ? 1 : 0;
            if (r == 0) return V::Refutes;
        }
        // A promotion answered by a mate in two leaves r at -1 or 0 and so gives Pass; a mate
        // found through r gives Harmless.
        return r > 0 ? V::Harmless : V::Pass;
    }

    if (c.m_bDontLetKingMoveExceptions && b.DoesMoveTouchRootBlackKingSquare()) return V::Pass;
    // Both sides have just undone their moves, which brings the king back to its root square.
    if (t == rootKing && b.IsMoveBackToPreviousSquare() && b.m_pParent && b.m_pParent->IsMoveBackToPreviousSquare())
        return V::Pass;
    if (DoesWhiteCaptureEndRule(b, true)) return V::Pass;
    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && c.m_nDeepeningNesting != 0 && b.m_nBlackKingRank != 0 &&
        n.Q > 0 && E < 2)
        return V::Pass;
    const uint8_t from = b.m_move.m_nFrom;
    // The king has left the last rank and uncovered a pawn's promotion square: from 60 the pawn
    // stands on 52. The bound of 56 also keeps the index valid.
    if (from >= 56 && b.m_aSquares[from - 8] == WP &&
        !b.IsSquareAttackedByBlackExceptKing(int8_t(FileOf(from)), int8_t(RankOf(from)))) {
        if (b.IsSquareAttackedByWhite(int8_t(FileOf(from)), int8_t(RankOf(from)))) return V::Pass;
        if (n.BlackOfficers() < 2 && b.HasWhiteMoveExceptPiece(int8_t(FileOf(from)), int8_t(RankOf(from))))
            return V::Pass;
    }
    // Black had heavy pieces at the root and has none now, with at most one minor piece left,
    // while White is down in neither group. On the edge that is enough; further in White must mate
    // in one.
    if (int8_t(c.m_nRootBlackHeavyPieces) > 0 && n.bQ + n.bR == 0 && n.bB + n.bN < 2 &&
        n.Q + n.R >= int8_t(c.m_nRootWhiteHeavyPieces) && n.B + n.N >= int8_t(c.m_nRootWhiteMinorPieces)) {
        if (E == 0) return V::Pass;
        return b.HasMateInOne() ? V::Harmless : V::Refutes;
    }
    if (b.HasMateInOne()) return V::Harmless;
    // Ladder E, the deepest one, is kept for promotion threats, here and in the capture case
    // below.
    if (b.m_shPliesLeft > 1 && b.CanWhitePromoteWithCheckOrThreat()) return LadderVerdict(b, ELadder::E);
    const int kf = b.m_nBlackKingFile;
    // The king blocks the pawn straight ahead and has no flight, so captures to either side
    // remain: king on 60, pawn on 52, targets 59 and 61.
    if (b.m_nBlackKingRank == 7 && b.m_aSquares[k - 8] == WP && trial_moves::CountBlackKingFlightsKingLifted(b) == 0) {
        const uint8_t pawn = uint8_t(k - 8);
        for (int side = -1; side <= 1; side += 2) {
            const int f = kf + side;
            if (f < 0 || f > 7 || !IsBlackPiece(b.m_aSquares[SquareOf(f, 7)])) continue;
            // Both tests treat the pawn's square as empty, since the capture vacates it and may
            // open lines through it.
            if (b.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(f), 7, pawn) &&
                b.IsPromotionSquareUncontestedWithSquareEmptied(int8_t(f), 7, pawn))
                return LadderVerdict(b, ELadder::E);
        }
    }
    // With neither a queen nor a pawn sure to become one, the search is confined to checks. A mate
    // after an only reply is tried just with a rook, five plies or more and no black heavy piece.
    if (n.Q == 0 && king_edge::FindSafelyPromotingPawn(b) == kNoSquare) {
        if (RunLadder(b, ELadder::A)) return V::Harmless;
        if (b.m_shPliesLeft < 5 || n.Q + n.R == 0 || n.bQ + n.bR > 0) return V::Refutes;
        return b.HasForcedMateAfterOnlyReply() ? V::Harmless : V::Refutes;
    }
    // Black officers call for the shorter ladder B. An edge king with the white king two squares
    // away gets the deeper C all the same.
    const bool officerLadder = n.BlackOfficers() > 0 && !(E == 0 && KingDistanceOfKings(b) == 2);
    return LadderVerdict(b, officerLadder ? ELadder::B : ELadder::C);
}

// Edge form: the king may not leave the board's edge.
V EdgeForm(TChessboard& b, TCutOffCall& call) {
    TSearchContext& c = *b.m_pContext;
    const TCounts n(b);
    const int E = b.BlackKingEdgeDistance();
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const bool sweeping = b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK);
    const uint8_t x = TakenByWhite(b);
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;

    // A king still on the edge keeps the plain rule; the sweeping rook and the key rook ask for
    // more, so they go on.
    if (E == 0 && !sweeping && !c.m_bKeyWhiteFigureIsRook) return V::Pass;
    if (sweeping && !b.HasBlackOfficersWithoutFreshPromotion() && n.WhiteOfficers() > 0) return V::Pass;
    if (!c.m_bEdgeRelaxExtEdgeOnly) {
        // A count of zero switches the material relaxation off rather than meeting it at once.
        if (c.m_nEdgeRelaxCaptureCount != 0) {
            int blackOfficers = n.BlackOfficers();
            const uint8_t to = b.m_move.m_nTo;
            const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
            // A new black piece that hangs does not count for Black.
            if ((b.m_move.m_nPromotion & 0x1F) != 0 && b.IsSquareAttackedByWhite(tf, tr) &&
                !b.IsSquareAttackedByBlack(tf, tr))
                --blackOfficers;
            // Leaving a hanging new piece out of the black count raises the gain by one, which can
            // be what reaches the limit.
            if (BalanceGain(b, blackOfficers) >= int(c.m_nEdgeRelaxCaptureCount)) return V::Pass;
        }
        if (c.m_bEdgeRelaxOnAdvancedPawn && b.IsWhitePromotionUnpreventable()) return V::Pass;
    }
    // Black has no officers, White is ahead of the start balance and the king is one step in: the
    // rule is dropped if no inner neighbour square is free for it.
    if (n.BlackOfficers() == 0 && n.WhiteOfficers() >= 1 && OfficerBalanceGain(b, 0) >= 1 && E == 1) {
        bool freeSquare = false;
        for (int df = -1; df <= 1 && !freeSquare; ++df)
            for (int dr = -1; dr <= 1 && !freeSquare; ++dr) {
                const int f = kf + df, r = kr + dr;
                // Skips the king's own square, the border and squares held by black pieces; what
                // counts is an inner square White does not attack.
                if ((!df && !dr) || !IsInner(f) || !IsInner(r) || IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) continue;
                freeSquare = !b.IsSquareAttackedByWhite(int8_t(f), int8_t(r));
            }
        if (!freeSquare) return V::Pass;
        if (b.m_shPliesLeft >= 7 && n.WhiteOfficers() >= 2 && b.CanWhiteKeepBlackKingOnEdge()) return V::Pass;
    }

    bool violation = false, innerCorner = false;
    bool toKeyRookTest = true;
    // A king off the edge breaks the rule unless White has just taken an officer. An inner corner
    // may still be excused below.
    if (E != 0 && !(IsBlackPiece(x) && !IsBlackPawnKind(x))) {
        toKeyRookTest = false;
        // Allowed by the context flag, or considered when search flag 0x2 is clear. In the second
        // case the king must have come from the edge against a queenless White, or face a crowd of
        // queens and bishops.
        if ((c.m_bEdgeIncludesInnerCorners || !(b.m_shSearchFlags & 0x2)) && IsInnerCorner(kf, kr)) {
            innerCorner = true;
            if (c.m_bEdgeIncludesInnerCorners)
                toKeyRookTest = true;
            else if (n.Q == 0 && p2 && p2->BlackKingEdgeDistance() == 0)
                toKeyRookTest = true;
            else if (n.Q > 0 && n.Q + n.R >= 3 && QueensOrBishopsCrowdKingZone(b))
                toKeyRookTest = true;
        }
        if (!toKeyRookTest) violation = true;
    }
    if (toKeyRookTest) {
        const TChessboard* worker = c.m_pStartBoard;
        // Applies in the earlier part of the search: with 10 plies at the root it runs at 6 or
        // more left and stops at 5.
        if (worker && worker->HasSpecialHeuristic(SH_KEYWHITEFIGURE) && c.m_bKeyWhiteFigureIsRook &&
            b.m_shPliesAtRoot / 2 < b.m_shPliesLeft && c.m_nKeyWhiteFigureSquare < 64) {
            const int keyFile = FileOf(c.m_nKeyWhiteFigureSquare), keyRank = RankOf(c.m_nKeyWhiteFigureSquare);
            // The king must share a border file or border rank with the key rook's square. Being
            // on the same inner line does not satisfy this.
            if ((kf != keyFile || IsInner(kf)) && (kr != keyRank || IsInner(kr)) && !IsBlackPiece(x)) {
                TChessMove check;
                violation = !(E == 0 && b.FindRepetitionForcingCheck(&check));
            }
        }
        if (!violation) {
            const TChessboard* root = c.m_pRootBoard;
            // Without a violation so far, just one case remains: a sweeping rook whose black king
            // began on the edge.
            if (!sweeping || !root || root->BlackKingEdgeDistance() != 0) return V::Pass;
            // Staying on the root's border line passes: from (0, 4) to (0, 5) is fine, but ending
            // on (1, 0) after a root square of (0, 1) is a violation.
            if (E != 0 || !(kf != root->m_nBlackKingFile || IsInner(kf))) return V::Pass;
            if (kr == root->m_nBlackKingRank && !IsInner(kr)) return V::Pass;
            if (IsBlackPiece(x)) return V::Pass;
            violation = true;
        }
    }

    if (n.bQ == 1 && n.bR + n.bB + n.bN < 2 && n.Q + n.R > 0) {
        const uint8_t* q = std::find(b.m_aSquares, b.m_aSquares + 64, BQ);
        if (q != b.m_aSquares + 64) {
            // A lone black queen under attack with little else beside her excuses the king, as
            // White stands to win her.
            const int s = int(q - b.m_aSquares);
            if (b.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)))) return V::Pass;
        }
    }
    // Must come before Defer: a deferral already running is measured against its deadline instead
    // of being started again.
    if (b.m_shStateFlags & STF_KING_EDGE_BROKEN) return DeferredViolation(b);
    if (c.m_shEdgeRelaxDeferMoves != 0 && c.m_nEdgeRelaxCaptureCount != 0 && !c.m_bEdgeRelaxExtEdgeOnly)
        return Defer(b, call) ? V::Refutes : V::Pass;
    if (n.WhiteOfficers() >= 2) {
        // Saves the search by checks when the king has several flights and White has neither a
        // discovered check nor a safe queen square. A king on an inner corner does not get this
        // shortcut.
        const bool skipChecks = !innerCorner && b.CountBlackKingFlightsUpToTwo() > 1 &&
                                !b.CanWhiteGiveDiscoveredCheck() && !b.HasWhiteQueenSafeSquare();
        if (!skipChecks && b.HasWhiteMateByChecks()) return V::Harmless;
    }
    // White king two squares away counts like one heavy piece, so queen and rook with the king
    // near make 3 and go on; without the king they refute.
    if ((KingDistanceOfKings(b) == 2 ? 1 : 0) + n.Q + n.R < 3) return V::Refutes;
    if (b.CountBlackKingFlightsUpToTwo() > 1) return V::Refutes;
    return LadderVerdict(b, ELadder::D);
}

// Extended edge, form "out of ext.edge": the king may not go deeper than the
// second ring.
V OutOfExtEdgeForm(TChessboard& b, TCutOffCall& call) {
    TSearchContext& c = *b.m_pContext;
    const TCounts n(b);
    const int E = b.BlackKingEdgeDistance();
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;

    if (E < 2 || (p1 && (p1->m_move.m_nPromotion & 0x1F) == PK_QUEEN)) return V::Pass;
    const int relaxAt = c.m_nEdgeRelaxCaptureCount;
    if (relaxAt != 0) {
        int gain = BalanceGain(b, n.BlackOfficers());
        // One short of the limit: a piece about to be won may make up the difference. With limit 2
        // and gain 1, a lone black rook attacked and undefended lifts the gain to 2 and the reply
        // passes.
        if (gain == relaxAt - 1) {
            uint8_t s = kNoSquare;
            // The candidate is Black's last officer or a piece just promoted; with neither, s
            // stays kNoSquare and the test is skipped.
            if (n.BlackOfficers() == 1)
                s = b.FindNextBlackOfficerSquare(kNoSquare);
            else if ((b.m_move.m_nPromotion & 0x1F) != 0)
                s = b.m_move.m_nTo;
            if (s < 64) {
                const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
                // An unattacked piece counts only if a single white queen can win it with check.
                // One that is attacked but defended adds nothing.
                if (!b.IsSquareAttackedByWhite(sf, sr)) {
                    if (n.BlackOfficers() == 1 && n.Q == 1 && b.CanWhiteQueenWinPieceWithCheck(sf, sr)) ++gain;
                } else if (!b.IsSquareAttackedByBlack(sf, sr)) {
                    ++gain;
                }
            }
            // Asked only if the gain is still one short, so a won piece and an advanced pawn are
            // not both added.
            if (gain == relaxAt - 1) gain += king_edge::CountAdvancedPawn(b);
        }
        if (gain >= relaxAt) return V::Pass;
    }
    if (c.m_bEdgeRelaxOnAdvancedPawn && b.IsWhitePromotionUnpreventable()) return V::Pass;
    if (n.BlackOfficers() == 0 && n.WhiteOfficers() > 0 && IsThirdRingCorner(kf, kr)) return V::Pass;
    // The exemptions below are not reached once the rule is marked as broken; the deadline alone
    // then decides.
    if (b.m_shStateFlags & STF_KING_EDGE_BROKEN) return DeferredViolation(b);

    if (c.m_bEdgeIncludesInnerCorners && IsThirdRingCorner(kf, kr)) return V::Pass;
    if (!(b.m_shSearchFlags & 0x2)) {
        // Without a queen, the corner of the third ring is excused when the king has just stepped
        // there from the two outer rings.
        if (n.Q == 0 && IsThirdRingCorner(kf, kr) && p2 && p2->BlackKingEdgeDistance() < 2) return V::Pass;
        if (n.Q > 0 && n.Q + n.R >= 3 && QueensOrBishopsCrowdKingZone(b)) return V::Pass;
    }
    if (b.m_aSquares[b.m_move.m_nTo] != BK && b.CanLastMovedPieceBeWon()) return V::Pass;
    if (b.CountBlackKingTwoStepEscapes(2) == 0) return V::Pass;
    if (b.HasMateInOne()) return V::Harmless;
    if (n.Q + n.R >= 2) {
        // Heavy pieces alone with a distant white king, or black officers mobile at the root, make
        // the search not worth its cost. Finding no mate is not final here, as the violation may
        // still be deferred.
        const bool skipLadder =
            (n.B + n.N == 0 && KingDistanceOfKings(b) > 2) || c.m_nMobileBlackOfficersAtRoot != 0;
        if (!skipLadder && RunLadder(b, ELadder::D)) return V::Harmless;
    }
    if (c.m_shEdgeRelaxDeferMoves == 0 || relaxAt == 0) return V::Refutes;
    return Defer(b, call) ? V::Refutes : V::Pass;
}

// Extended edge, form "move unless on the edge": inside the inner six by six
// the king may neither move on inside nor wait.
V MoveUnlessOnEdgeForm(TChessboard& b) {
    const TCounts n(b);
    const uint8_t t = b.m_move.m_nTo;
    const uint8_t k = b.BlackKingSquare();
    if (b.m_aSquares[t] != BK) {
        // Waiting breaks this form only for a king that stands inside and has moved from its root
        // square.
        if (!IsInner(FileOf(k)) || !IsInner(RankOf(k)) || k == RootBlackKingSquare(b)) return V::Pass;
        if (DoesInterpositionPass(b)) return V::Pass;
        if (b.IsLastMovedPieceWinnable()) return V::Pass;
        return b.HasMateInOne() ? V::Harmless : V::Refutes;
    }
    // Together with the inner file, the bounds 9 and 54 describe the inner six by six, from (1, 1)
    // to (6, 6). A king move ending outside it passes.
    if (!IsInner(FileOf(t)) || t < 9 || t > 54 || b.DoesMoveTouchRootBlackKingSquare()) return V::Pass;
    if (DoesWhiteCaptureEndRule(b, false)) return V::Pass;
    if (b.HasMateInOne()) return V::Harmless;
    // Same choice as in the strict form, but without the extra try after an only reply and without
    // regard to the distance between the kings.
    if (n.Q == 0 && king_edge::FindSafelyPromotingPawn(b) == kNoSquare) return LadderVerdict(b, ELadder::A);
    return LadderVerdict(b, n.BlackOfficers() > 0 ? ELadder::B : ELadder::C);
}

} // namespace

namespace cut_off_rule {

ECutOffVerdict KeepKingNearCorner(TChessboard& position, TCutOffCall&) {
    const int n = position.m_pContext->m_nKingNearCornerLimit;
    const int df = kCornerDistance[position.m_nBlackKingFile], dr = kCornerDistance[position.m_nBlackKingRank];
    // The sign picks the measure. A king on (4, 3) has distances 3 and 3: limit 4 compares the sum
    // 6, limit -2 the larger distance 3, and both call it far. Limit 0 leaves just the corner
    // squares.
    const bool far = n > 0 ? df + dr > n : std::max(df, dr) > -n;
    // The mate test runs only for a king that is too far, and a mate gives Pass here rather than
    // Harmless.
    return far && !position.HasMateInOne() ? V::Refutes : V::Pass;
}

ECutOffVerdict KeepKingOnTheEdge(TChessboard& position, TCutOffCall& call) {
    const TSearchContext& c = *position.m_pContext;
    // The strict form needs its context flag, which RelaxStrictEdge clears; the state bit or a
    // doubled forced-mate cycle also sends the reply to the plain form.
    const bool strict = c.m_bStrictKingOnEdge && !(position.m_shStateFlags & 0x8000) &&
                        !(position.HasSpecialHeuristic(SH_FINDFORCEDMATE) && c.m_bFFMCycleTwice);
    return strict ? StrictForm(position, call) : EdgeForm(position, call);
}

ECutOffVerdict KeepKingWithinExtEdge(TChessboard& position, TCutOffCall& call) {
    if (position.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && !position.HasBlackOfficersWithoutFreshPromotion() &&
        TCounts(position).WhiteOfficers() > 0)
        return V::Pass;
    // RelaxExtEdge clears this flag as its first step, which moves the rule from the stricter form
    // to the one that refutes only beyond the second ring.
    return position.m_pContext->m_bExtEdgeStrict ? MoveUnlessOnEdgeForm(position) : OutOfExtEdgeForm(position, call);
}

} // namespace cut_off_rule
