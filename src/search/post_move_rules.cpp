// The special-heuristic rules that refuse a white move. Called on the child
// (Black to move) after White's candidate was made; the rules either refuse
// the candidate or adjust the child's heuristic state for its subtree. The
// white node runs them behind its own gate; the other white nodes ask
// TChessboard::IsWhiteMoveRefusedByHeuristics.
#include "search/post_move_rules.h"
#include "board/piece_counts.h"
#include "board/piece_scans.h"

#include <algorithm>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {



// A black pawn whether or not the set-up marked it blocked.

uint8_t FirstBlackPawnSquare(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackPawnKind(b.m_aSquares[s])) return s;
    return kNoSquare;
}

bool IsBlackOfficer(uint8_t code) { return code == BQ || code == BR || code == BB || code == BN; }
bool IsWhiteOfficer(uint8_t code) { return code == WQ || code == WR || code == WB || code == WN; }

// What White's move took: the piece on its target square in the node's
// position (0 for none, also for en passant).
uint8_t CapturedByWhite(const TChessboard& child) {
    const uint8_t to = child.m_move.m_nTo;
    return child.m_pParent && to < 64 ? child.m_pParent->m_aSquares[to] : 0;
}

bool HasWhitePawnOnSeventh(const TChessboard& b) {
    for (int s = 48; s < 64; ++s)
        if (b.m_aSquares[s] == WP) return true;
    return false;
}

// The node's position (White to move): was White's previous move a capture
// of a black queen?
bool DidWhitePreviousMoveTakeQueen(const TChessboard& node) {
    const TChessboard* afterWhite = node.m_pParent;
    if (!afterWhite || !afterWhite->m_pParent) return false;
    const uint8_t to = afterWhite->m_move.m_nTo;
    return to < 64 && afterWhite->m_pParent->m_aSquares[to] == BQ;
}

// White has its queen back: Black has none and White just took one, or
// White was in check and its previous move took one.
bool HasWhiteWonQueenBack(const TChessboard& child, uint8_t captured) {
    const uint8_t* c = child.m_aPieceCounts;
    if (!c[PC_WQ] || c[PC_BQ]) return false;
    if (captured == BQ) return true;
    const TChessboard* node = child.m_pParent;
    return node && node->m_nWhiteChecker != kNoSquare && DidWhitePreviousMoveTakeQueen(*node);
}

// Edge lines of the black king: its file when a or h, its rank when 1 or 8.
bool IsOnBlackKingEdgeLine(const TChessboard& b, uint8_t square) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    return ((kf == 0 || kf == 7) && FileOf(square) == kf) || ((kr == 0 || kr == 7) && RankOf(square) == kr);
}

// The sweeping-rook rule; false rejects the move.
bool SweepingRookRuleKeeps(TChessboard& b, uint8_t captured) {
    TSearchContext& ctx = *b.m_pContext;
    const uint8_t from = b.m_move.m_nFrom, to = b.m_move.m_nTo;
    if (b.m_aSquares[to] != WR || RankOf(to) == 0) return true;
    const bool deepening = ctx.m_nDeepeningNesting != 0;
    if (deepening && !IsOnBlackKingEdgeLine(b, from)) return true;
    if (RankOf(from) > 0 && !IsOnBlackKingEdgeLine(b, from) && IsOnBlackKingEdgeLine(b, to)) return true;
    if (b.m_nBlackChecker != kNoSquare) return true;
    if (b.FindPinnedBlackPieceOnRank(to) != 0) return true;

    const int8_t toFile = int8_t(FileOf(to)), toRank = int8_t(RankOf(to));
    const uint8_t firstPawn = FirstBlackPawnSquare(b);
    if (captured == 0 && firstPawn != kNoSquare && RankOf(firstPawn) <= toRank) {
        const bool excused = toRank == b.m_nBlackKingRank && !b.IsMovedWhitePieceEnPrise() && deepening &&
                             (b.m_nBlackChecker != kNoSquare || b.HasMateInOneAfterBlackPass());
        if (!excused) return false;
    }

    uint8_t attacker = 0;
    if (b.FindUnpinnedBlackAttackerExceptKing(toFile, toRank, &attacker)) return false;
    if (KingDistance(to, b.BlackKingSquare()) == 1 && !b.IsSquareAttackedByWhite(toFile, toRank)) return false;

    // The pass needs the slot of the child's plies left; without it the test
    // is left out rather than written past the stack.
    if (IsBlackPawnKind(captured) && firstPawn != kNoSquare && RankOf(firstPawn) <= 1 && b.m_shPliesLeft < kBoardStackSize) {
        TChessboard& pass = ctx.m_aBoardStack[b.m_shPliesLeft];
        pass = b;
        pass.m_pParent = &b;
        if (pass.MakeBlackNullMoveIfNotInCheck() && !pass.HasMateInOne()) return false;
    }
    return true;
}

// A safe capture of a black officer with the king left a flight
// ends the sweeping-rook rule for the subtree. The state word is kept.
void ClearSweepingRookAfterOfficerCapture(TChessboard& b, uint8_t captured) {
    if (!IsBlackOfficer(captured)) return;
    const TChessboard& node = *b.m_pParent;
    const uint8_t to = b.m_move.m_nTo;
    if (RankOf(to) == 0) {
        if (!node.m_pParent) return;
        const bool plainRecapture =
            b.m_pContext->m_nFilterNesting == 0 && node.m_move.PromotionKind() == 0;
        if (to == node.m_move.m_nTo && !plainRecapture) return;
    }
    if (!b.HasFlightSquareFrom(b.m_nBlackKingFile, b.m_nBlackKingRank)) return;

    const int8_t toFile = int8_t(FileOf(to)), toRank = int8_t(RankOf(to));
    const uint8_t king = b.BlackKingSquare();
    const bool nextToKing = KingDistance(to, king) <= 1;
    bool safe;
    if (b.m_nBlackChecker == kNoSquare || b.m_nBlackChecker == to) {
        uint8_t attacker = 0;
        safe = (!nextToKing || b.IsSquareAttackedByWhite(toFile, toRank)) &&
               !b.FindUnpinnedBlackAttackerExceptKing(toFile, toRank, &attacker);
    } else {
        safe = !nextToKing || b.IsSquareAttackedByWhiteWithSquareEmptied(toFile, toRank, king);
    }
    if (safe) b.m_nSpecialHeuristics &= ~uint32_t(SH_SWEEPINGWHITEROOK);
}

// The king-surround rule; false rejects the move.
bool SurroundRuleKeeps(TChessboard& b, uint8_t captured, bool everyRook) {
    const TSearchContext& ctx = *b.m_pContext;
    if (ctx.m_bEdgeFlightsOnce) return !b.HasBlackKingMoreFlightsThanEdgeOnce(2);
    if (b.m_nBlackChecker == 64) return true;

    uint8_t limit = post_move_rules::SurroundLimit(b);
    const uint8_t* c = b.m_aPieceCounts;
    if (b.m_shSearchFlags & SF_PLAIN_FLIGHT_LIMIT) {
        const int near = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 3 ? 1 : 0;
        const bool more = (c[PC_WQ] || c[PC_WR]) && WhiteOfficers(b) + near > 2
                              ? b.HasBlackKingMoreFlightsThanEdgeOnce(limit)
                              : b.HasBlackKingMoreFlightsThan(limit);
        return !more;
    }
    if (b.m_nBlackChecker == kNoSquare && BlackOfficers(b) == 0 && WhiteOfficers(b) > 2) {
        ++limit;
        if (IsBlackPawnKind(captured)) ++limit;
    }
    // The pattern counts give back their first count when it stays within
    // the limit; most moves end here, after the fewest attack tests.
    if (!b.CanSurroundFlightsExceed(limit)) return true;
    if (b.m_nBlackChecker == kNoSquare) {
        const int heavy = c[PC_WQ] + (c[PC_WR] ? 1 : 0);
        const uint8_t flag = heavy >= 2 ? 1 : heavy == 1 ? (b.CanWhitePawnPromoteSafely() ? 1 : 0) : 0;
        const uint8_t n = b.CountBlackKingFlightsWithPatterns(limit, flag);
        return n <= limit || post_move_rules::KeepsFreeKingWithoutCheck(b, n, limit, flag, everyRook);
    }
    const uint8_t n = b.CountBlackKingFlightsWithPatterns(limit, 254);
    return n <= limit || post_move_rules::KeepsFreeKingInCheck(b);
}

// Watched and promoted figures after a reply the cut-off test marked: 0, or
// the bit of the rule that rejects the move.
uint32_t RefusingPromotedFigureRule(TChessboard& b, bool admission) {
    const TSearchContext& ctx = *b.m_pContext;
    if (b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
        // A count above the list's eight entries would read past it.
        const int count = std::min<int>(ctx.m_nWatchedFigureCount, 8);
        for (int i = 0; i < count; ++i) {
            const uint8_t square = b.m_aWatchedFigures[i];
            if (square != kNoSquare && square != ctx.m_aWatchedFigureSquares[i]) return SH_DONTLETFIGUREUNBLOCK;
        }
    }
    if (!(b.m_shStateFlags & STF_BLACK_PROMOTIONS)) return 0;

    const TChessboard& node = *b.m_pParent;
    const TChessboard& beforeBlack = *node.m_pParent;
    const TChessMove& black = node.m_move;
    const uint8_t square = black.m_nTo;
    // A move with no squares (255) would have them read off the board.
    if (square >= 64 || black.m_nFrom >= 64 || b.m_move.m_nTo == square) return 0;
    if (IsBlackPawnKind(beforeBlack.m_aSquares[black.m_nFrom])) return 0; // a promotion, not a move of the figure
    const uint8_t piece = node.m_aSquares[square];
    // The history walk follows the moves of the side that made the position's
    // own move: asked on the child it would trace White's moves, so ask the
    // node, whose move is Black's. The walk only reads.
    TChessboard& blackMoved = const_cast<TChessboard&>(node);
    if (b.HasSpecialHeuristic(SH_DONTLETPROMOTEDQUEENMOVE) && piece == BQ) {
        const uint8_t gate = !b.m_pProblem ? 0
                             : admission   ? uint8_t(b.m_pProblem->m_startMaterial[9] != 0)
                                           : b.m_pProblem->m_bCheckPromotedQueenHistory;
        if (gate == 0 || blackMoved.CheckBlackPawnHistoryOnSquare(square)) return SH_DONTLETPROMOTEDQUEENMOVE;
    }
    if (b.HasSpecialHeuristic(SH_DONTLETPROMOTEDFIGUREMOVE) && IsBlackPiece(piece) && piece != BK && !IsBlackPawnKind(piece) &&
        blackMoved.CheckBlackPawnHistoryOnSquare(square))
        return SH_DONTLETPROMOTEDFIGUREMOVE;
    return 0;
}

} // namespace

namespace post_move_rules {

uint8_t SurroundLimit(const TChessboard& child) {
    const uint8_t* c = child.m_aPieceCounts;
    const int officers = WhiteOfficers(child);
    int limit;
    if (child.m_nBlackChecker == kNoSquare)
        limit = child.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) && officers == 1 ? 3 : 2;
    else
        limit = 3;
    if (c[PC_WQ] >= 2 || (child.m_shSearchFlags & SF_BARE_BLACK_KING))
        limit += c[PC_WQ] >= 3 && officers < 5 ? 2 : 1;
    else if (c[PC_WR] && child.BlackKingEdgeDistance() == 0 && (c[PC_WQ] || HasWhitePawnOnSeventh(child)))
        ++limit;
    if (child.m_move.PromotionKind() == PK_QUEEN) ++limit;
    if (IsBlackOfficer(CapturedByWhite(child))) ++limit;
    return uint8_t(limit);
}

bool CanWhiteRookCutOffKing(const TChessboard& child, bool everyRook) {
    uint8_t rooks[10]; // two and every promoted one
    int count = 0;
    if (child.m_bPieceSquaresValid) {
        const int listed = std::min<int>(child.m_aPieceCounts[PC_WR], 2);
        for (int i = 0; i < listed; ++i) {
            const uint8_t s = child.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (s < 64 && child.m_aSquares[s] == WR) rooks[count++] = s;
        }
    } else {
        const int wanted = everyRook ? int(sizeof rooks) : 1;
        for (uint8_t s = 0; s < 64 && count < wanted; ++s)
            if (child.m_aSquares[s] == WR) rooks[count++] = s;
    }
    const uint8_t king = child.BlackKingSquare();
    // The rook reaches the square along one line and cuts the king off along the other.
    const auto counts = [&](uint8_t rook, uint8_t s) {
        if (s == king || s == rook || IsWhitePiece(child.m_aSquares[s])) return false;
        return child.IsLineBetweenEmpty(s, king) && child.IsLineBetweenEmpty(rook, s) &&
               !child.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
    };
    for (int i = 0; i < count; ++i) {
        const uint8_t rook = rooks[i];
        if (counts(rook, SquareOf(FileOf(rook), child.m_nBlackKingRank)) ||
            counts(rook, SquareOf(child.m_nBlackKingFile, RankOf(rook))))
            return true;
    }
    return false;
}

bool KeepsFreeKingWithoutCheck(TChessboard& child, uint8_t n, uint8_t limit, uint8_t flag, bool everyRook) {
    const uint8_t* c = child.m_aPieceCounts;
    if (HasWhiteWonQueenBack(child, CapturedByWhite(child))) return true;
    const int edge = child.BlackKingEdgeDistance();
    if (limit < 3 && n == limit + 1 && c[PC_WR] && edge == 1 && CanWhiteRookCutOffKing(child, everyRook) &&
        !child.HasBlackKingCentralFlight())
        return true;
    // A child without its node has no earlier flights to compare (a null read).
    if (const TChessboard* node = child.m_pParent) {
        // The node is shared with the caller's frame: lift the king on a copy.
        TChessboard lifted = *node;
        lifted.m_aSquares[lifted.BlackKingSquare()] = 0;
        if (lifted.CountBlackKingFlightSquares() > n) return true;
    }
    return c[PC_WQ] && edge <= 1 && child.IsBlackKingNeighbourPieceHanging() &&
           child.CountBlackKingFlightsEdgeHalf(limit, flag) <= limit;
}

bool KeepsFreeKingInCheck(const TChessboard& child) {
    if (HasWhiteWonQueenBack(child, CapturedByWhite(child))) return true;
    const uint8_t checker = child.m_nBlackChecker;
    if (checker >= 64 || child.m_aSquares[checker] != WQ) return false;
    const TChessboard* node = child.m_pParent;
    if (checker == child.m_move.m_nTo && RankOf(child.m_move.m_nFrom) == 7 && node && node->m_pParent &&
        node->m_pParent->m_move.PromotionKind() == PK_QUEEN)
        return true;
    return WhiteOfficers(child) + (child.BlackKingEdgeDistance() == 0 ? 1 : 0) >= 4;
}

} // namespace post_move_rules

bool TChessboard::ApplyPostMoveRules(uint32_t* pRule) {
    const uint32_t rule = HasSpecialHeuristic(kPostMoveRuleHeuristics) && m_nRootKind == 1
                              ? post_move_rules::RefusingRule(*this, TPostMoveRuleForm::kWhiteNode)
                              : 0;
    if (pRule) *pRule = rule;
    return rule == 0;
}

uint32_t TChessboard::RefusingPostMoveRule() {
    if (!HasSpecialHeuristic(kPostMoveRuleHeuristics) || m_nRootKind != 1) return 0;
    return post_move_rules::RefusingRule(*this, TPostMoveRuleForm::kAdmission);
}

bool TChessboard::IsWhiteMoveRefusedByHeuristics() {
    // Nothing is refused, and the child is left alone, without heuristics.
    if (m_nSpecialHeuristics == 0 || SpecialHeuristicsOff.load(std::memory_order_relaxed) != 0) return false;
    return post_move_rules::RefusingRule(*this, TPostMoveRuleForm::kRefusal) != 0;
}

uint32_t post_move_rules::RefusingRule(TChessboard& b, TPostMoveRuleForm form) {
    const bool admission = form == TPostMoveRuleForm::kAdmission;
    // A position outside a search has no node or context to read from.
    if (!b.m_pParent || !b.m_pContext || b.m_move.m_nFrom >= 64 || b.m_move.m_nTo >= 64) return 0;
    const TSearchContext& ctx = *b.m_pContext;
    const TChessboard& node = *b.m_pParent;
    const uint8_t captured = CapturedByWhite(b);

    if (b.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && (BlackOfficers(b) > 0 || WhiteOfficers(b) == 0)) {
        if (!SweepingRookRuleKeeps(b, captured)) return SH_SWEEPINGWHITEROOK;
        ClearSweepingRookAfterOfficerCapture(b, captured);
    }

    if (b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) &&
        !(b.HasSpecialHeuristic(SH_FINDFORCEDMATE) && ctx.m_bFFMCycleTwice) && !SurroundRuleKeeps(b, captured, form != TPostMoveRuleForm::kWhiteNode))
        return SH_ASSERTBLACKKINGSURROUNDED;

    constexpr uint32_t kStrictEdge = SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL;
    // The refusal form watches the bishop standing on the arrival square, a
    // promoted one too; the others the bishop that moved.
    const bool bishop = form == TPostMoveRuleForm::kRefusal ? b.m_aSquares[b.m_move.m_nTo] == WB
                                                            : node.m_aSquares[b.m_move.m_nFrom] == WB;
    if ((b.m_nSpecialHeuristics & kStrictEdge) == kStrictEdge && ctx.m_bStrictKingOnEdge && bishop) {
        const uint8_t king = b.BlackKingSquare();
        if (AreOnDiagonal(b.m_move.m_nFrom, king) && !AreOnDiagonal(b.m_move.m_nTo, king))
            return SH_DONTLEAVEMAINDIAGONAL;
    }

    // The promoted-figure rules read the position before Black's move and its
    // arrival square: without them a null or an off-board square would be read.
    if (node.m_pParent && (node.m_move.m_nPromotion & kCutOffReplyMark) && node.m_move.m_nTo < 64) {
        if (ctx.m_bPromotedFigureRules) {
            if (const uint32_t rule = RefusingPromotedFigureRule(b, admission)) return rule;
        }
        if (!admission && b.HasSpecialHeuristic(SH_DONTLOSEANYFIGURES) &&
            IsWhiteOfficer(node.m_pParent->m_aSquares[node.m_move.m_nTo]))
            b.m_shStateFlags |= STF_WHITE_OFFICER_LOST;
    }
    if (admission && node.m_pParent && node.m_move.m_nTo < 64 && b.HasSpecialHeuristic(SH_DONTLOSEANYFIGURES) &&
        IsWhiteOfficer(node.m_pParent->m_aSquares[node.m_move.m_nTo]))
        b.m_shStateFlags |= STF_WHITE_OFFICER_LOST;
    return 0;
}
