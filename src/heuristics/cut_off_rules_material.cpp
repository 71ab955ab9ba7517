// Cut-off rules about Black's promoted pieces, the key line and diagonal,
// a black queen that keeps checking, White's lost figures, and kings too far
// apart for the moves left.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

using V = ECutOffVerdict;

// Judges a black reply by what stood on its squares in the parent positions, by the piece counts
// and by short mate searches. The rules look for reasons to let the reply pass, with cheap tests
// mostly ahead of searches, and refute it when none is left. Both promoted-piece rules end in
// JudgeMovedQueen when the moved piece is a queen. Some exits also mark the reply in the caller's
// list. Helpers that lift the black king put it back before they return.
bool IsCorner(int f, int r) { return (f == 0 || f == 7) && (r == 0 || r == 7); }
bool IsBlackKingInCorner(const TChessboard& b) { return IsCorner(b.m_nBlackKingFile, b.m_nBlackKingRank); }

int KingsDistance(const TChessboard& b) { return KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()); }

// The move that led to the parent is White's last one. The mask drops the high bits, because the
// promotion byte can carry marks as well as a piece code.
uint8_t LastWhitePromotion(const TChessboard& b) { return b.m_pParent ? b.m_pParent->m_move.m_nPromotion & 0x1F : 0; }

// The mark is ORed in, so a promotion code already in the byte survives. Without a reply entry
// nothing happens.
void Mark(TCutOffCall& call, uint8_t mark) {
    if (call.m_pReply) call.m_pReply->m_nPromotion |= mark;
}

uint8_t LiftedKingFlights(TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    // With the king lifted, squares behind it on an attacker's line count as attacked instead of
    // shielded.
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

bool HasBlackKingFlightFromItsSquare(TChessboard& b) { return b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank); }

// White's short mate by the plies left, from five plies on on a five-ply copy.
// The callers have already found no mate in one, so the last ply is settled.
bool RunMateLadder(TChessboard& b) {
    const int p = b.m_shPliesLeft;
    const bool check = b.m_nWhiteChecker != kNoSquare;
    // With one ply left only a mate in one could help, and the callers have ruled that out.
    if (p <= 1) return false;
    // Three plies hold two white moves and five hold three, which sets the depth of each search.
    // The version used depends on whether White is in check.
    if (p <= 3) return check ? b.IsMateInTwo() : b.ShortMateSearchAfterOnlyReply();
    if (p <= 5) return check ? b.IsMateInThreeByChecks() : b.IsMateInThreeRestricted();
    if (!b.m_pContext || p >= kBoardStackSize) return true; // no room: assume the mate
    TChessboard& copy = b.m_pContext->m_aBoardStack[p];
    copy = b;
    // The search runs on a copy cut to five plies, so a position with nine plies left is still
    // searched for a mate in three only, and its own ply count stays untouched.
    copy.m_shPliesLeft = 5;
    return check ? copy.IsMateInThreeByChecks() : copy.IsMateInThreeRestricted();
}

// The lifted black king has room enough, and White did not just crown a queen.
bool HasKingRoom(TChessboard& b) {
    if (IsBlackKingInCorner(b) || LastWhitePromotion(b) == PK_QUEEN) return false;
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t k = b.ListBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    // The listing call above leaves its squares in the context, and entry 0 is read from there, so
    // nothing that refills the list may come in between. A single flight counts as room only if no
    // white x-ray reaches it.
    return k >= 2 || (k == 1 && !b.IsFlightSquareXRayedByWhite(b.m_pContext->m_aBlackKingFlightSquares[0]));
}

bool IsStrictForm(const TChessboard& b) {
    const TSearchContext& ctx = *b.m_pContext;
    return ctx.m_bPromotedFigureRules || (ctx.m_nRootHeuristics & SH_SWEEPINGWHITEROOK);
}

// The moved piece stands where White takes it, unless it took a heavy piece
// with a pinned-piece capture White cannot answer.
bool IsMovedPieceExposed(TChessboard& b) {
    const uint8_t t = b.m_move.m_nTo;
    if (!b.IsSquareAttackedByWhite(int8_t(FileOf(t)), int8_t(RankOf(t)))) return false;
    const uint8_t taken = b.m_pParent->m_aSquares[t];
    const bool exempt = IsWhitePiece(taken) && (taken & 0x08) && b.m_pParent->m_nBlackChecker == kNoSquare &&
                        b.IsPinnedPieceCaptureUnanswerable();
    return !exempt;
}

// The promoted black queen has moved: it fires unless White still mates soon.
V JudgeMovedQueen(TChessboard& b, TCutOffCall& call) {
    // Both calling rules have checked the parent and the context, which are used from here on
    // without a test.
    TSearchContext& ctx = *b.m_pContext;
    if (IsStrictForm(b)) {
        if (IsMovedPieceExposed(b)) {
            // An exposed queen is not refuted in the strict form, but its reply is marked.
            Mark(call, 0x80);
            return V::Pass;
        }
        // This test has to come before the mate ladder, which takes a missing mate in one for
        // granted.
        if (b.HasMateInOne()) return V::Pass;
        if (HasKingRoom(b)) return V::Refutes;
        return RunMateLadder(b) ? V::Pass : V::Refutes;
    }
    // Black is down to one officer at most, after having at least two mobile ones at the root.
    if (BlackOfficers(b) <= 1 && ctx.m_nMobileBlackOfficersAtRoot >= 2) return V::Pass;
    if (IsMovedPieceExposed(b)) return V::Pass;
    const int wo = WhiteOfficers(b);
    if (wo < 3 && !ctx.m_bWhiteCanForcePromotion && b.HasWhiteNewQueenOrSafePromotion(1) &&
        b.IsLoneQueenMatePlausible())
        return V::Pass;
    if (b.HasMateInOne()) return V::Pass;
    // The ladder is tried only when the king is short of room. A king with room goes on to the
    // tests below.
    if (!HasKingRoom(b) && RunMateLadder(b)) return V::Pass;
    const uint8_t* n = b.m_aPieceCounts;
    // Inside a deepening search the pass is granted on the pattern alone. Outside it, the
    // iterative search must confirm the mate.
    if (b.m_nWhiteChecker == kNoSquare && b.BlackKingEdgeDistance() == 0 && b.HasWhiteRecentQueenPromotion(3) &&
        (wo <= 3 || (wo == 4 && n[PC_WQ] + n[PC_WR] == 1)) && b.HasWhiteQueenSafeCheck() &&
        (ctx.m_nDeepeningNesting != 0 || b.FindMateIterative<11>()))
        return V::Pass;
    return b.HasWhiteForcingCheckSequence(7) ? V::Pass : V::Refutes;
}

// A promoted piece next to its king counts only against a thin White.
bool IsNearKingAllowed(const TChessboard& b) {
    return KingDistance(b.m_move.m_nTo, b.BlackKingSquare()) > 1 || WhiteOfficers(b) <= 1;
}

} // namespace

namespace cut_off_rule {

ECutOffVerdict DontLetPromotedQueenMove(TChessboard& b, TCutOffCall& call) {
    if (!b.m_pParent || !b.m_pContext || (b.m_shStateFlags & STF_BLACK_PROMOTIONS) == 0) return V::Pass;
    const uint8_t t = b.m_move.m_nTo;
    // A pawn on the departure square means this move is the promotion itself, not a later move of
    // the promoted queen.
    if (b.m_aSquares[t] != BQ || IsBlackPawnKind(b.m_pParent->m_aSquares[b.m_move.m_nFrom]))
        return V::Pass;
    // The pawn history of the queen is checked only if the problem asks for it. Otherwise any
    // black queen that moves is judged while the promotion flag is set.
    if (b.m_pProblem && b.m_pProblem->m_bCheckPromotedQueenHistory && !b.CheckBlackPawnHistoryOnSquare(t))
        return V::Pass;
    if (!IsNearKingAllowed(b)) return V::Pass;
    return JudgeMovedQueen(b, call);
}

ECutOffVerdict DontLetPromotedFigureMove(TChessboard& b, TCutOffCall& call) {
    if (!b.m_pParent || !b.m_pContext || (b.m_shStateFlags & STF_BLACK_PROMOTIONS) == 0) return V::Pass;
    const uint8_t t = b.m_move.m_nTo;
    const uint8_t before = b.m_pParent->m_aSquares[b.m_move.m_nFrom];
    if (before == BK || IsBlackPawnKind(before)) return V::Pass;
    if (!b.IsPieceFromBlackPawn(t) || !IsNearKingAllowed(b)) return V::Pass;
    if (b.m_aSquares[t] == BQ) {
        // The queen is judged by the other rule's test, so the log gets that rule's number instead
        // of this one's.
        call.m_nRecorded = SH_DONTLETPROMOTEDQUEENMOVE;
        return JudgeMovedQueen(b, call);
    }
    const uint8_t taken = b.m_pParent->m_aSquares[t];
    // White can take the piece, and it captured nothing with a code of 4 or more in the low five
    // bits. A move to an empty square gives 0 and qualifies.
    if (b.IsSquareAttackedByWhite(int8_t(FileOf(t)), int8_t(RankOf(t))) && (taken & 0x1F) < 4) {
        if (IsStrictForm(b)) Mark(call, 0x80);
        return V::Pass;
    }
    if (!b.m_pContext->m_bWhiteCanForcePromotion && b.HasWhiteNewQueenOrSafePromotion(1)) return V::Pass;
    // Harmless ends the whole test, whereas Pass would let a later rule still refute a reply that
    // allows mate in one.
    if (b.HasMateInOne()) return V::Harmless;
    return V::Refutes;
}

ECutOffVerdict KeyLine(TChessboard& b, TCutOffCall&) {
    // Any value above 7 switches the rule off, and a missing problem is given 255 for that reason.
    const int file = b.m_pProblem ? b.m_pProblem->m_nHeuristicParamByte : 255;
    const uint8_t piece = b.m_aSquares[b.m_move.m_nTo];
    // Both ends of the move must be on the key file, so a piece that enters, leaves or crosses it
    // is not caught.
    if (file > 7 || FileOf(b.m_move.m_nFrom) != file || FileOf(b.m_move.m_nTo) != file) return V::Pass;
    return IsBlackPiece(piece) && (piece & 0x08) ? V::Refutes : V::Pass;
}

ECutOffVerdict KeyDiagonal(TChessboard& b, TCutOffCall&) {
    if (!b.m_pProblem) return V::Pass;
    const uint16_t pair = b.m_pProblem->m_shKeyDiagonal;
    // The value packs two squares, one per byte. 0x3F00 would name squares 0 and 63, while a byte
    // of 64 or more turns the rule off.
    if ((pair & 0xFF) >= 64 || (pair >> 8) >= 64) return V::Pass;
    const uint8_t piece = b.m_aSquares[b.m_move.m_nTo];
    if (!IsBlackPiece(piece) || !(piece & 0x04)) return V::Pass;
    return AreSquaresOnSameDiagonal(b.m_move.m_nFrom, pair) && AreSquaresOnSameDiagonal(b.m_move.m_nTo, pair)
               ? V::Refutes
               : V::Pass;
}

ECutOffVerdict DontLetBlackQueenCheckTwice(TChessboard& b, TCutOffCall&) {
    const uint8_t s = b.m_move.m_nFrom, t = b.m_move.m_nTo;
    const TChessboard* p1 = b.m_pParent;
    // Going back from this reply, p2 is the position after Black's previous reply and p4 the one
    // after the reply before that.
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    const TChessboard* p3 = p2 ? p2->m_pParent : nullptr;
    const TChessboard* p4 = p3 ? p3->m_pParent : nullptr;
    if (b.m_nWhiteChecker == kNoSquare || b.m_aSquares[t] != BQ || !p3) return V::Pass;
    // The previous reply must have given check too, either from the square the queen has just left
    // or with the code 64, which names no single checker.
    if (p2->m_nWhiteChecker == kNoSquare || (p2->m_nWhiteChecker != 64 && p2->m_nWhiteChecker != s)) return V::Pass;
    const int tf = FileOf(t), tr = RankOf(t);
    // A single step onto an edge square is let through.
    if ((tf == 0 || tf == 7 || tr == 0 || tr == 7) && KingDistance(s, t) < 2) return V::Pass;
    const int q = b.m_aPieceCounts[PC_WQ];
    // With two white queens or the kings close together, two checks in a row are not enough: the
    // reply before them must have checked as well.
    if (q >= 2 || KingsDistance(b) <= 2) {
        if (!p4 || !p4->m_pParent || p4->m_nWhiteChecker == kNoSquare) return V::Pass;
    }
    if (b.TestQueenPawnMatePatternOnH7() && !b.IsBlackQueenCheckingRepeatedly(4)) return V::Pass;
    if (b.IsLastMovedPieceCheaplyWon()) return V::Pass;
    uint8_t attacker;
    if (q >= 2 && b.FindUnpinnedWhiteAttackerExceptKing(int8_t(tf), int8_t(tr), &attacker)) return V::Pass;
    return V::Refutes;
}

ECutOffVerdict DontLoseAnyFigures(TChessboard& b, TCutOffCall& call) {
    // With this flag bit set the flight question alone decides, before the parent or the context
    // is needed.
    if (b.m_shStateFlags & 0x2000) return HasBlackKingFlightFromItsSquare(b) ? V::Refutes : V::Pass;
    if (!b.m_pParent || !b.m_pContext) return V::Pass;
    const TSearchContext& ctx = *b.m_pContext;
    const uint8_t t = b.m_move.m_nTo;
    // The parent still shows what Black captured. An empty square there means nothing was lost and
    // the rule does not apply.
    const uint8_t x = b.m_pParent->m_aSquares[t];
    if (!IsWhitePiece(x)) return V::Pass;
    const uint8_t* n = b.m_aPieceCounts;
    const int wo = WhiteOfficers(b);
    const int mode = ctx.m_nDontLoseFiguresPawnMode;
    if (mode == 0) {
        const int start = b.m_pProblem ? b.m_pProblem->m_nStartWhitePieces : 0;
        // In mode 0 White may be down the allowance plus one. Starting from 5 with allowance 1,
        // three officers still pass and two go on.
        if (wo >= start - int(ctx.m_nDontLoseFiguresAllowance) - 1) return V::Pass;
    }
    // A lost pawn counts in mode 1, and in mode 2 only from rank 5 up, counted from 0.
    if (x == WP && !(mode == 1 || (mode == 2 && RankOf(t) >= 5))) return V::Pass;
    // A black officer on this square before White's last move means White had just captured it
    // there. The reply only completes an exchange, so nothing is held against it.
    const TChessboard* p2 = b.m_pParent->m_pParent;
    // exact code: a black officer is 0x84 to 0x9F here
    if (p2 && p2->m_aSquares[t] >= 0x84 && p2->m_aSquares[t] <= 0x9F) return V::Pass;
    if (b.HasMateInOne()) return V::Harmless;

    // A search sets v to 1 for a mate found, which ends the test as harmless, or to 0, which leads
    // on to the flight step just as the flag does.
    int v = -1;
    bool toFlightStep = false;
    const int bo = BlackOfficers(b);
    if (x == WP) {
        if (n[PC_WQ] + n[PC_WR] == 0)
            toFlightStep = true;
        else if (bo == 0)
            return V::Pass;
        else
            v = int8_t(b.FindMateIterativeEdgeRelaxed<11>());
    } else if (bo >= 2) {
        toFlightStep = true;
    } else if (bo == 1) {
        // Exactly one black officer is left. If White can win it, a mate search is worth trying.
        // If not, the flight step decides.
        uint8_t o = 0;
        while (o < 64 && b.m_aSquares[o] < 0x84) ++o; // exact code: 0x84 or more
        bool winnable = false;
        if (o < 64) {
            const int8_t of = int8_t(FileOf(o)), orank = int8_t(RankOf(o));
            const uint8_t wk = b.WhiteKingSquare();
            // The white king's own square is treated as empty here, so the king does not hide a
            // guard behind it.
            const bool besideKing =
                KingDistance(o, wk) == 1 && !b.IsSquareAttackedByBlackWithSquareEmptied(of, orank, wk);
            const bool checkedByOther = b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != o;
            uint8_t attacker;
            // With a check from elsewhere, only the king's capture of the officer is considered.
            if (checkedByOther)
                winnable = besideKing;
            else
                winnable = besideKing || b.FindUnpinnedWhiteAttackerExceptKing(of, orank, &attacker) != 0;
        }
        if (winnable)
            v = int8_t(b.FindMateIterativeEdgeRelaxed<9>());
        else
            toFlightStep = true;
    } else {
        v = int8_t(b.FindMateIterativeEdgeRelaxed<9>());
    }
    if (!toFlightStep) {
        if (v > 0) return V::Harmless;
        if (v < 0) return V::Pass;
    }
    // Flight step.
    if (!HasBlackKingFlightFromItsSquare(b) && wo > 0 &&
        (n[PC_WQ] + n[PC_WR] > 0 || n[PC_WB] + n[PC_WN] >= 2 || n[PC_WP] >= 2)) {
        // The king has no flight and White keeps a queen or rook, two minor pieces or two pawns,
        // so the reply is marked rather than refuted.
        Mark(call, 0x80);
        return V::Pass;
    }
    // The flights are counted again with the king lifted. The reply escapes refutation only if
    // fewer than two remain, White has at least two officers and a suitable check exists.
    if (LiftedKingFlights(b) >= 2 || wo <= 1 || !b.HasWhiteSafeCheckEx(255, 0)) return V::Refutes;
    Mark(call, 0x80);
    return V::Pass;
}

ECutOffVerdict AreKingsNear(TChessboard& b, TCutOffCall&) {
    if (LastWhitePromotion(b) != 0 || !b.m_pContext) return V::Pass;
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] == 1 && n[PC_WR] + n[PC_WB] + n[PC_WN] == 0) {
        if (b.IsWhitePromotionUnpreventable()) return V::Pass;
    } else if (n[PC_WQ] != 0) {
        // Beyond this point White has either no queen at all or a queen as its only officer.
        return V::Pass;
    }
    const int w = (b.m_shPliesLeft + 1) / 2;
    // Five plies give w = 3, so without extra moves kings up to four apart pass and those five
    // apart are examined further.
    if (KingsDistance(b) <= w + b.m_pContext->m_shDeepeningExtraMoves + 1 || b.CanWhiteStillPromoteOrWin())
        return V::Pass;
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int e = b.BlackKingEdgeDistance();
    if (e == 0 && kr >= 2) {
        TSquareList guards;
        // The rectangle covers the king's file and its neighbours below it, clipped to the board.
        // A king on (0, 7) gives files 0 to 1 and ranks 4 to 6, and one on (0, 4) gives ranks 1 to
        // 3.
        if (b.IsWhitePawnInRectangle(int8_t(std::max(0, kf - 1)), int8_t(kr > 5 ? kr - 3 : 1),
                                     int8_t(std::min(7, kf + 1)), int8_t(kr - 1)) &&
            b.ListWhiteGuardsOfBlackKingZone(&guards) >= 3)
            return V::Pass;
    }
    const bool corner = IsBlackKingInCorner(b);
    // A lone white queen faces a lone rook here. Only a king in a corner or on the edge gets the
    // special treatment.
    if (n[PC_WQ] > 0 && n[PC_BR] == 1 && n[PC_BQ] + n[PC_BB] + n[PC_BN] == 0) {
        int c = -1; // undecided
        if (!corner) {
            if (e == 0) {
                c = b.HasMateInOne() ? 1 : 0;
                if (c == 0) return V::Refutes;
            }
        }
        if (corner || e == 0) {
            uint8_t rook = 0;
            while (rook < 64 && b.m_aSquares[rook] != BR) ++rook;
            // With the rook beside its king, a mate in one found above makes the reply harmless.
            // In a corner that question was not asked, so the rule only passes.
            if (rook < 64 && KingDistance(rook, b.BlackKingSquare()) == 1) return c == 1 ? V::Harmless : V::Pass;
            if (c == 0) return V::Refutes;
        }
    }
    // A king with a flight outside the corner is refuted without a mate test. Otherwise mate in
    // one is White's last resource.
    if (!corner && HasBlackKingFlightFromItsSquare(b)) return V::Refutes;
    return b.HasMateInOne() ? V::Harmless : V::Refutes;
}

} // namespace cut_off_rule
