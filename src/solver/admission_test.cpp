#include "solver/admission_test.h"

#include <algorithm>

#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

constexpr uint16_t kStateLostFigure = 0x2000;

inline int KindOf(uint8_t code) { return code & 0x1F; }
inline bool IsBlackOfficer(uint8_t code) { return IsBlackPiece(code) && KindOf(code) >= PK_BISHOP; }
inline bool IsWhiteOfficer(uint8_t code) { return IsWhitePiece(code) && KindOf(code) >= PK_BISHOP; }
inline bool IsEdge(int line) { return line == 0 || line == 7; }
inline int Officers(const TChessboard& b, int colour) {
    return b.m_aPieceCounts[PC_WQ + colour] + b.m_aPieceCounts[PC_WR + colour] + b.m_aPieceCounts[PC_WB + colour] +
           b.m_aPieceCounts[PC_WN + colour];
}

// First black pawn in square order a1..h8, 255 when none.
uint8_t FirstBlackPawn(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if ((b.m_aSquares[s] & ~MARK) == BP) return s;
    return kNoSquare;
}

// A square on an edge file or rank that the black king shares.
bool IsKingEdgeLine(int square, int king) {
    return (FileOf(square) == FileOf(king) && IsEdge(FileOf(king))) ||
           (RankOf(square) == RankOf(king) && IsEdge(RankOf(king)));
}

bool CanBlackTake(TChessboard& c, uint8_t square) {
    uint8_t attacker = 0;
    return c.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), &attacker) != 0;
}

// Rule 1 of SH_SWEEPINGWHITEROOK; false refuses.
bool ApplySweepingRookRule(TChessboard& c, const TChessboard& p) {
    const TSearchContext& ctx = *c.m_pContext;
    const uint8_t from = c.m_move.m_nFrom, to = c.m_move.m_nTo;
    const int tf = FileOf(to), tr = RankOf(to);
    const uint8_t king = c.BlackKingSquare();
    const uint8_t captured = p.m_aSquares[to];

    const bool deepening = ctx.m_nDeepeningNesting != 0;
    if (c.m_aSquares[to] == WR && to >= 8 && (!deepening || IsKingEdgeLine(from, king))) {
        const bool skipped =
            (from >= 8 && !IsKingEdgeLine(from, king) && IsKingEdgeLine(to, king)) ||
            c.m_nBlackChecker != kNoSquare || c.FindPinnedBlackPieceOnRank(to) != 0;
        if (!skipped) {
            if (captured == 0 && (tr != c.m_nBlackKingRank || c.IsMovedWhitePieceEnPrise() || !deepening ||
                                  !c.HasMateInOneAfterBlackPass())) {
                const uint8_t pawn = FirstBlackPawn(c);
                if (pawn != kNoSquare && RankOf(pawn) <= tr) return false;
            }
            if (CanBlackTake(c, to)) return false;
            if (KingDistance(to, king) == 1 && !c.IsSquareAttackedByWhite(int8_t(tf), int8_t(tr))) return false;
            const uint8_t pawn = FirstBlackPawn(c);
            if ((captured & ~MARK) == BP && pawn != kNoSquare && RankOf(pawn) <= 1) {
                TChessboard& copy = c.m_pContext->m_aBoardStack[c.m_shPliesLeft];
                copy = c;
                copy.m_pParent = &c;
                if (copy.MakeBlackNullMoveIfNotInCheck() && !copy.HasMateInOne()) return false;
            }
        }
    }

    // Switch-off: a safe capture of a black officer leaves the rule nothing to keep.
    if (!IsBlackOfficer(captured)) return true;
    const bool recaptureRule =
        to >= 8 || (p.m_pParent && (p.m_move.m_nTo != to || (ctx.m_nFilterNesting == 0 && p.m_move.PromotionKind() == 0)));
    if (!recaptureRule || !c.HasFlightSquareFrom(c.m_nBlackKingFile, c.m_nBlackKingRank)) return true;
    const bool nextToKing = KingDistance(to, king) == 1;
    bool clear;
    if (c.m_nBlackChecker == kNoSquare || c.m_nBlackChecker == to)
        clear = (!nextToKing || c.IsSquareAttackedByWhite(int8_t(tf), int8_t(tr))) && !CanBlackTake(c, to);
    else
        clear = !(nextToKing && !c.IsSquareAttackedByWhiteWithSquareEmptied(int8_t(tf), int8_t(tr), king));
    if (clear) c.m_nSpecialHeuristics &= ~uint32_t(SH_SWEEPINGWHITEROOK);
    return true;
}

// White's move before Black's last one (the move that produced P's parent)
// captured a queen.
bool PreviousWhiteMoveTookQueen(const TChessboard& p) {
    const TChessboard* before = p.m_pParent;
    if (!before || !before->m_pParent || before->m_move.m_nTo > 63) return false;
    return (before->m_pParent->m_aSquares[before->m_move.m_nTo] & ~MARK) == BQ;
}

bool IsQueenExchange(const TChessboard& c, const TChessboard& p) {
    if (!c.m_aPieceCounts[PC_WQ] || c.m_aPieceCounts[PC_BQ]) return false;
    return p.m_aSquares[c.m_move.m_nTo] == BQ || (p.m_nWhiteChecker != kNoSquare && PreviousWhiteMoveTookQueen(p));
}

// A white rook reaching in one move a square of the black king's rank or file
// from which the line to the king is open and which Black does not attack.
bool HasRookCheckSquare(TChessboard& c) {
    uint8_t rooks[16];
    int count = 0;
    if (c.m_bPieceSquaresValid) {
        for (int i : {WPS_ROOK1, WPS_ROOK2})
            if (c.m_aWhitePieceSquares[i] < 64 && c.m_aSquares[c.m_aWhitePieceSquares[i]] == WR)
                rooks[count++] = c.m_aWhitePieceSquares[i];
    } else {
        for (uint8_t s = 0; s < 64 && count < 16; ++s)
            if (c.m_aSquares[s] == WR) rooks[count++] = s;
    }
    const uint8_t king = c.BlackKingSquare();
    for (int i = 0; i < count; ++i) {
        const uint8_t rook = rooks[i];
        const uint8_t targets[2] = {SquareOf(FileOf(rook), RankOf(king)), SquareOf(FileOf(king), RankOf(rook))};
        for (uint8_t t : targets) {
            if (t == rook || t == king || IsWhitePiece(c.m_aSquares[t])) continue;
            if (!c.IsLineBetweenEmpty(rook, t) || !c.IsLineBetweenEmpty(t, king)) continue;
            if (c.IsSquareAttackedByBlack(int8_t(FileOf(t)), int8_t(RankOf(t)))) continue;
            return true;
        }
    }
    return false;
}

// Rule 2 of SH_ASSERTBLACKKINGSURROUNDED; false refuses.
bool ApplyKingSurroundedRule(TChessboard& c, const TChessboard& p) {
    const TSearchContext& ctx = *c.m_pContext;
    if (ctx.m_bEdgeFlightsOnce) return !c.HasBlackKingMoreFlightsThanEdgeOnce(2);
    if (c.m_nBlackChecker == 64) return true;

    const TChessMove& m = c.m_move;
    const uint8_t captured = p.m_aSquares[m.m_nTo];
    const int wq = c.m_aPieceCounts[PC_WQ], wr = c.m_aPieceCounts[PC_WR];
    const int whiteOfficers = Officers(c, 0);
    const int edgeField = (c.m_shStateFlags >> 3) & 3;
    bool pawnOnLastRanks = false;
    for (int s = 48; s < 64; ++s) pawnOnLastRanks |= c.m_aSquares[s] == WP;
    const bool q = wq >= 2 || (c.m_shSearchFlags & 0x400) || (wr && edgeField == 0 && (wq || pawnOnLastRanks));
    const bool manyQueens = wq >= 3 && whiteOfficers < 5;
    const bool inCheck = c.m_nBlackChecker != kNoSquare;
    int a;
    if (!inCheck) {
        a = c.HasSpecialHeuristic(SH_SAVEQUEEN_ROOK) && whiteOfficers == 1 ? 3 : 2;
        if (q) a += manyQueens ? 2 : 1;
    } else {
        a = q ? (manyQueens ? 5 : 4) : 3;
    }
    if (m.PromotionKind() == PK_QUEEN) ++a;
    if (IsBlackOfficer(captured)) ++a;

    if (c.m_shSearchFlags & 0x2) {
        const int near = KingDistance(c.WhiteKingSquare(), c.BlackKingSquare()) <= 3 ? 1 : 0;
        if ((wq || wr) && whiteOfficers + near >= 3) return !c.HasBlackKingMoreFlightsThanEdgeOnce(uint8_t(a));
        return !c.HasBlackKingMoreFlightsThan(uint8_t(a));
    }

    if (!inCheck) {
        if (Officers(c, 1) == 0 && whiteOfficers >= 3) {
            ++a;
            if ((captured & ~MARK) == BP) ++a;
        }
        const int h = wq + (wr ? 1 : 0);
        const bool flag = h >= 2 || (h == 1 && c.CanWhitePawnPromoteSafely());
        const int f = c.CountBlackKingFlightsWithPatterns(uint8_t(a), flag);
        if (f <= a) return true;
        if (IsQueenExchange(c, p)) return true;
        if (a < 3 && f - a <= 1 && wr && edgeField == 1 && HasRookCheckSquare(c) && !c.HasBlackKingCentralFlight())
            return true;
        TChessboard before = p; // the king is lifted on a copy: P stays untouched
        before.m_aSquares[before.BlackKingSquare()] = 0;
        const int b = before.CountBlackKingFlightSquares();
        if (f < b) return true;
        return !(wq == 0 || (c.m_shStateFlags & 0x10) || !c.IsBlackKingNeighbourPieceHanging() ||
                 c.CountBlackKingFlightsEdgeHalf(uint8_t(a), flag) > a);
    }

    const int f = c.CountBlackKingFlightsWithPatterns(uint8_t(a), 254);
    if (f <= a || IsQueenExchange(c, p)) return true;
    const uint8_t checker = c.m_nBlackChecker;
    if (checker < 64 && c.m_aSquares[checker] == WQ) {
        if (checker == m.m_nTo && RankOf(m.m_nFrom) == 7 && p.m_pParent &&
            p.m_pParent->m_move.PromotionKind() == PK_QUEEN)
            return true;
        if (whiteOfficers + (edgeField == 0 ? 1 : 0) >= 4) return true;
    }
    return false;
}

// Rule 3: under the strict edge rule a bishop keeps to the black king's diagonals.
bool ApplyMainDiagonalRule(const TChessboard& c) {
    const uint8_t from = c.m_move.m_nFrom, to = c.m_move.m_nTo, king = c.BlackKingSquare();
    if (c.m_aSquares[to] != WB) return true;
    return !(AreOnDiagonal(from, king) && !AreOnDiagonal(to, king));
}

bool StartHadNoBlackQueen(const TChessboard& c) {
    const TChessboard* start = nullptr;
    if (c.m_pProblem && c.m_pProblem->m_pStartPosition) start = c.m_pProblem->m_pStartPosition;
    else if (c.m_pContext) start = c.m_pContext->m_pStartBoard;
    return !start || start->m_aPieceCounts[PC_BQ] == 0;
}

// Rule 4: watched and promoted black figures; false refuses. The caller has
// checked the mark of Black's last move.
bool ApplyFigureRules(TChessboard& c, TChessboard& p, int32_t& bit) {
    const TSearchContext& ctx = *c.m_pContext;
    if (c.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
        const int n = std::min<int>(ctx.m_nWatchedFigureCount, 8);
        for (int i = 0; i < n; ++i) {
            if (c.m_aWatchedFigures[i] != kNoSquare && c.m_aWatchedFigures[i] != ctx.m_aWatchedFigureSquares[i]) {
                bit = SH_DONTLETFIGUREUNBLOCK;
                return false;
            }
        }
    }
    if ((c.m_shStateFlags & STF_BLACK_PROMOTIONS) == 0) return true;
    const uint8_t s = p.m_move.m_nTo, from = p.m_move.m_nFrom;
    if (s > 63 || from > 63) return true;
    const bool capturedThere = c.m_move.m_nTo == s;
    const uint8_t moved = p.m_pParent ? p.m_pParent->m_aSquares[from] : p.m_aSquares[s];
    if (c.HasSpecialHeuristic(SH_DONTLETPROMOTEDQUEENMOVE) && p.m_aSquares[s] == BQ && (moved & ~MARK) != BP &&
        (StartHadNoBlackQueen(c) || p.CheckBlackPawnHistoryOnSquare(s)) && !capturedThere) {
        bit = SH_DONTLETPROMOTEDQUEENMOVE;
        return false;
    }
    if (c.HasSpecialHeuristic(SH_DONTLETPROMOTEDFIGUREMOVE) && IsBlackPiece(moved) && KindOf(moved) != PK_KING &&
        KindOf(moved) != PK_PAWN && p.CheckBlackPawnHistoryOnSquare(s) && !capturedThere) {
        bit = SH_DONTLETPROMOTEDFIGUREMOVE;
        return false;
    }
    return true;
}

template <bool LogMoves, bool WriteLine>
bool Refuse(TChessboard& c, int32_t bit) {
    if constexpr (LogMoves) {
        c.m_pContext->m_nCutOffHeuristicBit = bit;
        if constexpr (WriteLine) c.LogSearchTreeResult(255);
    }
    return false;
}

} // namespace

template <bool LogMoves, bool WriteLine>
bool AdmitWhiteMove(TChessboard& c) {
    // The parent is only read, but its predicates are non-const members.
    TChessboard* pp = const_cast<TChessboard*>(c.m_pParent);
    if (!pp || !c.m_pContext || c.m_nRootKind != 1) return true;
    TChessboard& p = *pp;
    if (!p.HasSpecialHeuristic(kAdmissionTestHeuristics)) return true;
    TSearchContext& ctx = *c.m_pContext;

    if (c.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && (Officers(c, 1) > 0 || Officers(c, 0) == 0) &&
        !ApplySweepingRookRule(c, p))
        return Refuse<LogMoves, WriteLine>(c, SH_SWEEPINGWHITEROOK);

    if (c.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED) &&
        !(c.HasSpecialHeuristic(SH_FINDFORCEDMATE) && ctx.m_bFFMWholeCycleTwice) && !ApplyKingSurroundedRule(c, p))
        return Refuse<LogMoves, WriteLine>(c, SH_ASSERTBLACKKINGSURROUNDED);

    if ((c.m_nSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL)) ==
            (SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL) &&
        ctx.m_bStrictKingOnEdge && !ApplyMainDiagonalRule(c))
        return Refuse<LogMoves, WriteLine>(c, SH_DONTLEAVEMAINDIAGONAL);

    if ((p.m_move.m_nPromotion & 0x80) && ctx.m_bPromotedFigureRules) {
        int32_t bit = 0;
        if (!ApplyFigureRules(c, p, bit)) return Refuse<LogMoves, WriteLine>(c, bit);
    }

    // Black has just won a white officer: the child remembers the loss.
    if (c.HasSpecialHeuristic(SH_DONTLOSEANYFIGURES) && p.m_pParent && p.m_move.m_nTo < 64 &&
        IsWhiteOfficer(p.m_pParent->m_aSquares[p.m_move.m_nTo]))
        c.m_shStateFlags |= kStateLostFigure;
    return true;
}

template bool AdmitWhiteMove<false, false>(TChessboard&);
template bool AdmitWhiteMove<true, true>(TChessboard&);
template bool AdmitWhiteMove<true, false>(TChessboard&);

uint8_t TChessboard::GetZugzwangTriangleQueenMoves(TChessMove* moves, const uint8_t* boxSquares) {
    if (m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_BR] == 0 || !boxSquares) {
        m_nSpecialHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        return 0;
    }
    uint8_t queen = m_bPieceSquaresValid ? m_aWhitePieceSquares[WPS_QUEEN] : kNoSquare;
    if (queen > 63 || m_aSquares[queen] != WQ) {
        queen = kNoSquare;
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == WQ) queen = s;
    }
    if (queen > 63) return 0;
    moves[0] = moves[1] = TChessMove{queen, queen, 0, 0};
    const uint8_t s1 = boxSquares[0], s2 = boxSquares[1], s3 = boxSquares[2], s4 = boxSquares[3];
    if (queen != s4) {
        const uint8_t target = queen == s1 ? s4 : s1;
        if (target > 63) return 0;
        moves[0].m_nTo = target;
        return 1;
    }
    uint8_t count = 0;
    for (uint8_t target : {s3, s2})
        if (target < 64) moves[count++].m_nTo = target;
    if (count == 2 && !DoesQueenMoveForceZugzwangTriangle(moves[0])) std::swap(moves[0], moves[1]);
    return count;
}
