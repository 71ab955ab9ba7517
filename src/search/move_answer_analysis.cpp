// The per-move analysis of a White candidate at a long node: the move is
// played on the node's stack slot, tested for repetition, and every legal
// black reply is made and asked whether White mates within a short
// look-ahead. The replies that survive are counted and sorted into the
// record's categories. One template body serves the five forms.
#include "search/move_analysis.h"

#include <algorithm>

#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/special_heuristics.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/light_promotion_tests.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

struct TFormPlain {
    static constexpr bool kRecording = false, kCountAll = false, kRoot = false;
};
struct TFormRecording {
    static constexpr bool kRecording = true, kCountAll = false, kRoot = false;
};
struct TFormCountAll {
    static constexpr bool kRecording = false, kCountAll = true, kRoot = false;
};
struct TFormRecordingCountAll {
    static constexpr bool kRecording = true, kCountAll = true, kRoot = false;
};
struct TFormRoot {
    static constexpr bool kRecording = false, kCountAll = false, kRoot = true;
};

// The count-all forms rerun through their counting-once twins.
template <class F> struct TRerunForm {
    using Type = F;
};
template <> struct TRerunForm<TFormCountAll> {
    using Type = TFormPlain;
};
template <> struct TRerunForm<TFormRecordingCountAll> {
    using Type = TFormRecording;
};

constexpr uint8_t kPieceValue[32] = {0, 10, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 3};

inline uint8_t ValueOfCode(uint8_t code) { return kPieceValue[code & 0x1F]; }
inline bool IsPawnCode(uint8_t code) { return (code & 0x1F) == PK_PAWN; }
inline bool IsOfficerCode(uint8_t code) { return (code & 0x1F) >= PK_BISHOP; }
inline void Bump(uint8_t& counter) {
    if (counter < 255) ++counter;
}

int CountBlackPiecesNextToKing(const TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    int n = 0;
    for (int s = 0; s < 64; ++s)
        if (s != king && KingDistance(s, king) == 1 && IsBlackPiece(b.m_aSquares[s])) ++n;
    return n;
}

bool IsEdge(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}
bool IsCorner(int square) { return square == 0 || square == 7 || square == 56 || square == 63; }

// Equal placement and equal black castling rights (White's are not compared).
bool AreEqualPositions(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(a.m_aSquares, b.m_aSquares, 64) == 0 &&
           line_repetition::BlackCastlingRights(a) == line_repetition::BlackCastlingRights(b);
}

// A move that no repetition crosses: it left a pawn on its arrival square
// (a promotion leaves none) or it took a piece.
// A marked pawn (set-up mark) is no pawn here; it moves only by capturing.
inline bool IsUnmarkedPawnCode(uint8_t code) { return (code & 0x3F) == PK_PAWN; }

bool IsIrreversibleMove(const TChessboard& after) {
    const TChessMove& move = after.m_move;
    if (move.IsNull()) return false;
    return IsUnmarkedPawnCode(after.m_aSquares[move.m_nTo]) || after.m_pParent->m_aSquares[move.m_nTo] != 0;
}

// The earlier position of x at distance d, or null when the chain ends or an
// irreversible move lies in between.
const TChessboard* EarlierPosition(const TChessboard& x, int d) {
    const TChessboard* p = &x;
    for (int i = 0; i < d; ++i) {
        if (!p->m_pParent || IsIrreversibleMove(*p)) return nullptr;
        p = p->m_pParent;
    }
    return p;
}

int CountAncestors(const TChessboard& x, int limit) {
    int n = 0;
    for (const TChessboard* p = x.m_pParent; p && n < limit; p = p->m_pParent) ++n;
    return n;
}

// Walk over x's earlier positions at distances 4, 6, 8 ...: the first equal
// one with plies left inside the search (neither 0 nor above the search's).
bool RepeatsEarlierPosition(const TChessboard& x, uint16_t searchPlies) {
    for (int d = 4;; d += 2) {
        const TChessboard* e = EarlierPosition(x, d);
        if (!e) return false;
        if (!AreEqualPositions(*e, x)) continue;
        return ((e->m_shPliesLeft & 1) == (x.m_shPliesLeft & 1)) && e->m_shPliesLeft != 0 &&
               e->m_shPliesLeft <= searchPlies;
    }
}

// The tempo walk at distances 3, 5, 7, 9 (the other side to move). Returns
// the first equal position, or null; *passed tells whether the walk got past
// distance 9 without stopping.
const TChessboard* FindTempoPosition(const TChessboard& x, bool* passed) {
    *passed = false;
    for (int d = 3; d <= 9; d += 2) {
        const TChessboard* e = EarlierPosition(x, d);
        if (!e) return nullptr;
        if (AreEqualPositions(*e, x)) return e;
    }
    *passed = true;
    return nullptr;
}

bool IsPieceMoveIrreversible(const TChessboard& parent, const TChessboard& after, const TChessMove& move) {
    if (move.IsNull()) return false;
    return IsUnmarkedPawnCode(after.m_aSquares[move.m_nTo]) || parent.m_aSquares[move.m_nTo] != 0;
}

uint16_t SearchPlies(const TChessboard& b) { return b.m_pProblem ? b.m_pProblem->m_shSearchPlies : 0; }

// Black's replies in the child: the evasions in check, else every piece's
// moves plus the pass of one-colour play; never more than a list holds.
uint8_t GenerateReplies(TChessboard& c, TChessMove* replies) {
    const int n = trial_moves::GenerateBlackMoves(c, replies);
    if (n >= 0) return uint8_t(n);
    // Too many pseudo-legal moves for the list: the legal ones (the pass of
    // one-colour play included) fit.
    return c.GenerateLegalBlackMoves(replies);
}

// The promotion square sees the black king along a line with the pawn's
// square emptied.
bool PromotionSquareSeesBlackKing(const TChessboard& b, uint8_t promotion, uint8_t pawn) {
    const uint8_t king = b.BlackKingSquare();
    if (!AreAligned(promotion, king) || promotion == king) return false;
    const int step = LineStep(promotion, king);
    for (int s = promotion + step; s != king; s += step)
        if (s != pawn && b.m_aSquares[s] != 0) return false;
    return true;
}

// Lifting a white piece opens no line between the white king and a black
// line piece, unless the piece moves along that line.
bool KeepsWhiteKingCovered(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t king = b.WhiteKingSquare();
    if (!AreAligned(from, king) || from == king) return true;
    if (AreAligned(to, king) && LineStep(king, from) == LineStep(king, to)) return true;
    return !b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}

// A black officer that landed on White's first rank and that the first white
// rook takes safely along that rank.
bool IsRookSweepTarget(TChessboard& B, uint8_t to) {
    uint8_t rook = kNoSquare;
    for (uint8_t s = 0; s < 64 && rook == kNoSquare; ++s)
        if (B.m_aSquares[s] == WR) rook = s;
    if (rook == kNoSquare || RankOf(rook) != 0 || rook == to) return false;
    const int step = rook < to ? 1 : -1;
    for (int s = rook + step; s != to; s += step)
        if (B.m_aSquares[s] != 0) return false;
    if (!KeepsWhiteKingCovered(B, rook, to)) return false;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    if (B.IsSquareAttackedByBlackExceptKingWithSquareEmptied(f, r, rook)) return false;
    return KingDistance(B.BlackKingSquare(), to) != 1 || B.IsSquareAttackedByWhiteWithSquareEmptied(f, r, rook);
}

// The search kinds of a form.
template <class F> bool MateInOne(TChessboard& b) {
    if constexpr (F::kRecording) return b.FindMateInOne();
    else return b.HasMateInOne();
}
template <class F> bool MateByChecks(TChessboard& b) {
    if constexpr (F::kRecording) return b.FindWhiteMateByChecks();
    else return b.HasWhiteMateByChecks();
}
template <class F> bool MateInTwo(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return b.HasMateInOne();
    if constexpr (F::kRecording) return b.FindMateInTwoAndStore();
    else return b.IsMateInTwo();
}
template <class F> bool DeepMate(TChessboard& b) {
    if constexpr (F::kRecording) return IsMateResult(b.FindMateWhiteNoProbe<0, 0>());
    else return IsMateResult(b.FindMateWhite<0, 0>(true));
}

// A copy of the reply position with `plies` plies left on the slot below
// it (its parent the child); the reply position itself when it has them.
// A deep search's copy also takes over the reply's stop-ply entry.
TChessboard& WithPlies(TChessboard& reply, TChessboard& child, uint16_t plies, bool bCopyStopPly = false) {
    if (reply.m_shPliesLeft == plies) return reply;
    TSearchContext& ctx = *reply.m_pContext;
    TChessboard& copy = ctx.m_aBoardStack[reply.m_shPliesLeft];
    copy = reply;
    copy.m_pParent = &child;
    copy.m_shPliesLeft = plies;
    if (bCopyStopPly) ctx.m_aStopPly[plies] = ctx.m_aStopPly[reply.m_shPliesLeft];
    return copy;
}

template <class F> class TMoveAnalyser {
public:
    TMoveAnalyser(TChessboard& node, TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                  bool bTestSafeCheckReply)
        : N(node), A(record), m_bQuick(bQuickLook), m_bCountUnpinned(bCountUnpinned),
          m_bTestSafeCheck(bTestSafeCheckReply && !F::kRoot), m_nP(node.m_shPliesLeft),
          m_nR(node.m_shPliesAtRoot) {}

    uint16_t Run();

private:
    uint16_t RunWithoutLookAhead(TChessboard& C, uint8_t count, const TChessMove* replies);
    bool Prepare(TChessboard& C);
    uint8_t ChooseLookAhead(TChessboard& C, uint8_t replyCount);
    bool IsReplyMated(TChessboard& C, TChessboard& B, const TChessMove& reply, uint8_t& dPrime);
    bool IsMateInRegister(TChessboard& B);
    void RecordMated(const TChessboard& B, const TChessMove& reply);
    void RecordSurvivor(TChessboard& C, TChessboard& B, const TChessMove& reply, uint8_t index,
                        uint8_t capturedValue);
    uint16_t Conclude(TChessboard& C, const TChessMove* replies, uint8_t count);
    bool FewWhiteOfficers();
    bool IsCheckingQueenWon(TChessboard& C, TChessboard& B, const TChessMove& reply);
    bool ProvesOfficerCaptureMated(TChessboard& C, const TChessMove& S);

    TChessboard& N;
    TWhiteMoveAnalysis& A;
    const bool m_bQuick, m_bCountUnpinned, m_bTestSafeCheck;
    const uint16_t m_nP, m_nR;
    bool m_bPromotionThreat = false;
    bool m_bBlackCapturedLast = false;
    int m_nFewWhiteOfficers = -1; // not yet computed
    uint16_t m_nTempo = 0;
    bool m_bTempoBefore = false;
    uint8_t m_nD = 3;
    int m_nSafeBlackMovers = -1; // not yet computed
    uint16_t m_nCounter = 0;
    uint8_t m_aSurvivors[kMaxMoves];
    uint8_t m_nSurvivorCount = 0;
    bool m_bNoSurvivingCapture = true;
    bool m_bAllAnswered = true;
    TSquareList m_breakthrough{};
};

template <class F> bool TMoveAnalyser<F>::FewWhiteOfficers() {
    if (m_nFewWhiteOfficers < 0) {
        const int officers = WhiteOfficers(N);
        bool few = officers <= 2;
        if (officers == 3)
            few = 3 - int(N.CountImmobileWhiteFigures()) - int(N.IsWhiteOfficerStoppingGuardedBlackPawn() ? 1 : 0) <= 2;
        m_nFewWhiteOfficers = few ? 1 : 0;
    }
    return m_nFewWhiteOfficers != 0;
}

// Play the move and its own verdicts; false when the move cannot be played.
template <class F> bool TMoveAnalyser<F>::Prepare(TChessboard& C) {
    const TChessMove move = A.m_move;
    m_bBlackCapturedLast = N.m_pParent && !N.m_move.IsNull() && N.m_pParent->m_aSquares[N.m_move.m_nTo] != 0;
    C = N;
    C.m_pParent = &N;
    A.m_pChild = &C;
    TChessMove made = move;
    const bool ok = move.IsNull() ? C.MakeWhiteNullMoveIfNotInCheck() : C.MakeWhiteMove(made);
    if (!ok) return false;
    A.m_bGivesCheck = C.m_nBlackChecker != kNoSquare;
    if (A.m_bGivesCheck) A.m_bIndirectCheck = C.m_nBlackChecker == 64 || C.m_nBlackChecker != move.m_nTo;
    if (m_bCountUnpinned) {
        TSquareList list{};
        A.m_nUnpinnedWhitePieces = C.CollectUnpinnedWhiteRooksBishopsKnights(list).m_nCount;
    }
    return true;
}

template <class F> uint8_t TMoveAnalyser<F>::ChooseLookAhead(TChessboard& C, uint8_t replyCount) {
    const TChessMove move = A.m_move;
    const uint8_t to = move.m_nTo;
    const uint8_t arrival = C.m_aSquares[to];
    const uint8_t captured = move.IsNull() ? 0 : N.m_aSquares[to];
    const int P = m_nP, R = m_nR;
    const int cap = std::min(P - 2, 7);
    uint8_t D = 3;
    bool decided = false;
    // A pawn that promotes with check along an open line.
    if (arrival == WP && to >= 48 && to < 56 && C.m_aSquares[to + 8] == 0 &&
        !C.CanBlackTakeOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)))) {
        const uint8_t q = uint8_t(to + 8);
        const int8_t qf = int8_t(FileOf(q)), qr = int8_t(RankOf(q));
        const bool defended = C.IsSquareAttackedByBlackExceptKingWithSquareEmptied(qf, qr, to);
        const bool kingTakes =
            KingDistance(C.BlackKingSquare(), q) == 1 && !C.IsSquareAttackedByWhiteWithSquareEmptied(qf, qr, to);
        if (!defended && !kingTakes && PromotionSquareSeesBlackKing(C, q, to)) {
            D = uint8_t(cap);
            decided = true;
        }
    }
    // Many queens, a black rook or queen taken.
    if (!decided && C.m_aPieceCounts[PC_WQ] >= 4 && (captured & 8)) {
        D = uint8_t(cap);
        decided = true;
    }
    // A watched figure taken next to a targeted one.
    if (!decided && IsOfficerCode(captured) && KingDistance(N.WhiteKingSquare(), N.BlackKingSquare()) == 2 &&
        WhiteOfficers(N) <= 2 && N.m_pContext->m_nTargetFigureCount != 0 && N.IsWatchedFigureTargeted(to) &&
        !C.CanBlackTakeOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)))) {
        D = 7;
        decided = true;
    }
    if (!decided && m_bQuick) {
        D = m_bPromotionThreat ? 3 : 1;
        decided = true;
    }
    if (!decided) {
        const bool manyOfficers = F::kRoot && WhiteOfficers(N) + BlackOfficers(N) >= 11 && P >= 13;
        if (P >= 62 || manyOfficers) {
            D = m_bBlackCapturedLast ? 7 : 5;
        } else if (P == R) {
            const bool queens = N.m_aPieceCounts[PC_WQ] + N.m_aPieceCounts[PC_BQ] != 0;
            if (R >= 21 && C.m_nBlackChecker == kNoSquare && replyCount <= 10)
                D = 255;
            else if (R >= 23 && KingDistance(N.WhiteKingSquare(), N.BlackKingSquare()) == 2 && !queens &&
                     N.m_aPieceCounts[PC_WR] >= 2 && N.CountWhiteLinesNextToBlackKing() >= 2)
                D = 7;
        }
    }
    // Capture extension.
    if (captured != 0 && D < 5 && P >= 13 && !C.IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to)))) {
        D = uint8_t(D + 2);
        if (D < 5 && P == R - 2) D = uint8_t(D + 2);
    }
    // Cap in one-colour play and narrow levels.
    if (D > 3 && ((N.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && (N.m_nMoveRestriction & MR_MODE)) ||
                  (N.m_pProblem && N.m_pProblem->m_bNarrowLevels)))
        D = 3;
    return D;
}

// The look-ahead on the reply position; true when White mates in it.
template <class F>
bool TMoveAnalyser<F>::IsReplyMated(TChessboard& C, TChessboard& B, const TChessMove& reply, uint8_t& dPrime) {
    const int P = m_nP, R = m_nR;
    // Tempo rule: a lost tempo against a piece that can be won looks deeper.
    if (P >= 17 && (m_nTempo != 0 || m_bTempoBefore) && N.m_pContext->m_nDeepeningNesting == 0 &&
        !IsPawnCode(C.m_aSquares[reply.m_nFrom]) && m_nD < 7 && B.CanLastMovedPieceBeWon()) {
        if (m_nSafeBlackMovers < 0) {
            m_nSafeBlackMovers = C.CountBlackPiecesWithSafeMove();
            // The count used B's slot: make the reply again.
            B = C;
            B.m_pParent = &C;
            TChessMove again = reply;
            B.MakeBlackMove(again, false);
        }
        if (m_nSafeBlackMovers <= 1) dPrime = uint8_t(7 + 2 * (m_bTempoBefore ? 1 : 0));
    }
    const uint8_t whiteFrom = A.m_move.m_nFrom, whiteTo = A.m_move.m_nTo;
    const bool doubleStep = !A.m_move.IsNull() && N.m_aSquares[whiteFrom] == WP && whiteTo == whiteFrom + 16;
    const bool checksOnly =
        (dPrime == 1 && (R - P <= 2 || (P >= 23 && (R - P <= 4 || N.IsDeepFindForcedMateLevel())))) || doubleStep;
    if (checksOnly ? MateByChecks<F>(B) : MateInOne<F>(B)) return true;
    if (dPrime == 1) return false;
    const uint16_t left = B.m_shPliesLeft; // P - 2, odd
    if (dPrime == 3 || left <= 3) return MateInTwo<F>(WithPlies(B, C, std::min<uint16_t>(left, 3)));
    if (dPrime == 255) {
        TChessboard& deep = WithPlies(B, C, std::min<uint16_t>(left, 9), true);
        const uint8_t king = N.BlackKingSquare();
        const uint8_t saved = N.m_aSquares[king];
        N.m_aSquares[king] = 0;
        const uint8_t flights = N.CountBlackKingFlightSquares();
        N.m_aSquares[king] = saved;
        if (flights <= 1 && WhiteOfficers(N) > 1) {
            deep.m_nSpecialHeuristics = TSpecialHeuristics(deep.m_nSpecialHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
            deep.m_nHeuristicStateWord = deep.ComputeHeuristicStateWord();
        }
        const bool mated = DeepMate<F>(deep);
        if (&deep == &B) {
            B.m_nSpecialHeuristics = C.m_nSpecialHeuristics;
            B.m_nHeuristicStateWord = C.m_nHeuristicStateWord;
        }
        return mated;
    }
    // 5, 7 or 9 plies, never more than the reply position has.
    return DeepMate<F>(WithPlies(B, C, std::min<uint16_t>(left, dPrime), true));
}

// The mate search of a reached position reads the temporary register for
// the reply position before any look-ahead.
template <class F> bool TMoveAnalyser<F>::IsMateInRegister(TChessboard& B) {
    TChessProblem* problem = N.m_pProblem;
    if (!problem || !problem->m_bReachedPositionSearch || !short_mate_tests::ProbeConditionsHold(B)) return false;
    uint8_t answer;
    {
        TMoveRestrictionKeyMarker marker(B);
        answer = problem->m_tempRegister.Lookup(B.m_shPliesLeft, B, B.m_nSpecialHeuristics, B.m_nHeuristicStateWord);
    }
    if (answer != REG_MATE) return false;
    A.m_bRegisterMate = 1;
    return true;
}

template <class F> void TMoveAnalyser<F>::RecordMated(const TChessboard& B, const TChessMove& reply) {
    if (!reply.IsNull() && reply.m_nTo == A.m_move.m_nTo && KingDistance(reply.m_nTo, N.BlackKingSquare()) > 1)
        Bump(A.m_nDistantCapturesOfMovedPiece);
    if (!N.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) return;
    const uint8_t rook = N.m_pContext->m_sweepingRookSquares[0];
    const uint8_t target = N.m_pContext->m_sweepingRookSquares[1];
    const uint8_t king = B.BlackKingSquare();
    if (rook < 8 && B.m_aSquares[rook] == WR && RankOf(rook) != RankOf(king) && FileOf(rook) != FileOf(king) &&
        target >= 8 && target < 64 && B.m_aSquares[target] == 0)
        Bump(A.m_nSweepingRookMates);
}

template <class F>
void TMoveAnalyser<F>::RecordSurvivor(TChessboard& C, TChessboard& B, const TChessMove& reply, uint8_t index,
                                      uint8_t capturedValue) {
    const uint8_t to = reply.m_nTo, from = reply.m_nFrom;
    const uint8_t whiteTo = A.m_move.m_nTo;
    const bool pass = reply.IsNull();
    const uint8_t nodeKing = N.BlackKingSquare();
    m_bAllAnswered = false;
    if (!pass && to == whiteTo && !A.m_move.IsNull()) {
        m_bNoSurvivingCapture = false;
        Bump(A.m_nCapturesOfMovedPiece);
        if (KingDistance(to, nodeKing) > 1) Bump(A.m_nDistantCapturesOfMovedPiece);
    }
    if (reply.PromotionKind() != 0) {
        Bump(A.m_nPromotionReplies);
        const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
        if (!B.IsSquareAttackedByWhite(f, r) || B.IsSquareAttackedByBlack(f, r)) Bump(A.m_nSafePromotionReplies);
    }
    if (m_nSurvivorCount < kMaxMoves) m_aSurvivors[m_nSurvivorCount++] = index;
    ++m_nCounter;
    A.m_survivingReply = reply;
    const int16_t control = B.ScoreControlAroundBlackKing();
    A.m_shMinReplyControl = std::min(A.m_shMinReplyControl, control);
    if (!pass && to == whiteTo) A.m_shMinCaptureReplyControl = std::min(A.m_shMinCaptureReplyControl, control);
    if (m_nD == 255) {
        if (!pass && B.TestBlackPawnAdvancePath(to, 1)) {
            if (m_breakthrough.m_nCount < sizeof(m_breakthrough.m_aSquares)) m_breakthrough.Insert(from);
        } else {
            m_nD = 3;
            N.m_pContext->m_shLookAhead = 3;
        }
    }
    // A pass arrives on the black king's own square: it counts as a king reply.
    const uint8_t piece = B.m_aSquares[to];
    if (IsPawnCode(piece)) {
        Bump(A.m_nPawnReplies);
        if (N.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && N.DoesWatchedFigureGuardSquare(from))
            Bump(A.m_nGuardedPawnReplies);
    } else if (piece == BK) {
        Bump(A.m_nKingReplies);
        if (IsEdge(to) && !IsCorner(from)) Bump(A.m_nKingToEdgeReplies);
    } else {
        const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
        if (N.HasSpecialHeuristic(SH_SWEEPINGWHITEROOK) && r == 0 && !(IsBlackPiece(N.m_aSquares[from]) && IsPawnCode(N.m_aSquares[from])) &&
            IsRookSweepTarget(B, to))
            Bump(A.m_nSweepingRookTargets);
        if ((F::kCountAll || A.m_nStrongOfficerReplies == 0) &&
            (capturedValue > 1 || (!B.CanWhitePawnCaptureOnSquare(f, r) &&
                                   (!B.IsSquareAttackedByWhite(f, r) || B.IsSquareAttackedByBlack(f, r)))))
            Bump(A.m_nStrongOfficerReplies);
    }
    // A watched figure that gets away to a square White cannot reach; with
    // the "may step" option a step next to its start square is no escape.
    if (!pass && N.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
        const uint8_t index = C.FindWatchedFigureIndex(from);
        const uint8_t count = std::min<uint8_t>(N.m_pContext->m_nWatchedFigureCount, 8);
        if (index < count) {
            const uint8_t start = N.m_pContext->m_aWatchedFigureSquares[index];
            const bool away = N.m_pContext->m_bFollowWatchedFigures ? KingDistance(to, start) > 1 : to != start;
            if (away && !B.CanWhiteReachSquareLegally(int8_t(FileOf(to)), int8_t(RankOf(to))))
                Bump(A.m_nWatchedFigureEscapes);
        }
    }
    if (!A.m_bCheckingQueenWon && !pass && IsCheckingQueenWon(C, B, reply)) A.m_bCheckingQueenWon = 1;
    if (B.m_nWhiteChecker != kNoSquare) {
        A.m_bCheckReply = 1;
        // A pawn move is told by its start square: a pawn that promotes with
        // check is no piece check.
        if (!IsPawnCode(C.m_aSquares[reply.m_nFrom])) {
            A.m_bPieceCheckReply = 1;
            if (m_bTestSafeCheck && !A.m_bSafeCheckReply) A.m_bSafeCheckReply = !B.CanLastMovedPieceBeWon();
        }
    }
    if (!pass && IsOfficerCode(C.m_aSquares[to]) && IsWhitePiece(C.m_aSquares[to])) Bump(A.m_nOfficerCaptureReplies);
    const uint8_t h = A.m_nPromotingPawnSquare;
    if (h < 64 && A.m_move.m_nFrom != h) {
        if (to == h) {
            A.m_bPromotingPawnTaken = 1;
        } else if (!A.m_bPromotingPawnStopped && piece == BK && h + 8 < 64 && KingDistance(to, h + 8) <= 1 &&
                   !B.IsSquareAttackedByWhite(int8_t(FileOf(h + 8)), int8_t(RankOf(h + 8)))) {
            if (h < 48 || !B.CanWhitePawnOnSquarePromoteSafely(h)) A.m_bPromotingPawnStopped = 1;
        }
    }
    // A mate longer than the look-ahead that the exact table already knows.
    TChessProblem* problem = N.m_pProblem;
    if (m_nP != m_nR && problem && !problem->m_bReachedPositionSearch && short_mate_tests::ProbeConditionsHold(B)) {
        uint16_t mate = 0, noMate = 0;
        bool known;
        {
            TMoveRestrictionKeyMarker marker(B);
            known = problem->m_tempRegister.FindExactEntry(B, mate, noMate);
        }
        if (known && mate > 3 && B.m_shPliesLeft >= mate) A.m_bRegisterMate = 1;
    }
}

// The moved piece wins the white queen that gave check: the queen cannot
// get away with a safe check or a capture, and nothing else helps White.
template <class F>
bool TMoveAnalyser<F>::IsCheckingQueenWon(TChessboard& C, TChessboard& B, const TChessMove& reply) {
    const uint8_t q = C.m_nBlackChecker;
    if (q >= 64 || C.m_aSquares[q] != WQ || !FewWhiteOfficers()) return false;
    const uint8_t to = reply.m_nTo;
    if (to == q || B.m_aSquares[to] == BQ) return false;
    if (!B.DoesPieceAttackSquare(q, to)) return false;
    if (C.CanBlackTakeOnSquare(int8_t(FileOf(q)), int8_t(RankOf(q)))) return false;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    uint8_t out[40];
    const bool defended = B.ListBlackAttackersExceptKing(f, r, out) != 0;
    const bool kingGuards = KingDistance(B.BlackKingSquare(), to) == 1 && C.ListWhiteAttackersWithXRays(f, r, out) <= 1;
    if (!defended && !kingGuards) return false;
    return !B.HasWhitePieceSafeCheckEx(q) && !B.CanWhitePieceTakeBlackOfficer(q) && B.IsBlackMinorPieceLeavingRim();
}

// One of two surviving captures of a white officer is proven mated by a
// longer search; its counts are taken back.
template <class F> bool TMoveAnalyser<F>::ProvesOfficerCaptureMated(TChessboard& C, const TChessMove& S) {
    TChessboard& scratch = N.m_pContext->m_aBoardStack[m_nP - 1];
    scratch = C;
    scratch.m_pParent = &C;
    TChessMove made = S;
    if (scratch.MakeBlackMove(made, false) != 1) return false;
    const uint16_t k = m_nP > 29 ? 8 : 6;
    if (scratch.FindMateInMoves(k) != 1) return false;
    if (m_nP == m_nR && N.m_pProblem) N.m_pProblem->KeepMatePosition(scratch, uint16_t(2 * k - 1));
    return true;
}

template <class F> uint16_t TMoveAnalyser<F>::Conclude(TChessboard& C, const TChessMove* replies, uint8_t count) {
    TSearchContext& ctx = *N.m_pContext;
    TChessboard& scratch = ctx.m_aBoardStack[m_nP - 1];
    const TChessMove move = A.m_move;
    const bool whiteCaptured = !move.IsNull() && N.m_aSquares[move.m_nTo] != 0;
    if (m_nCounter == 1 && m_nSurvivorCount == 1) {
        const TChessMove S = replies[m_aSurvivors[0]];
        if (!S.IsNull()) {
            static constexpr uint8_t kRank[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};
            const uint8_t takenCode = C.m_aSquares[S.m_nTo];
            if (takenCode != 0 && kRank[takenCode & 0x1F] >= 2) {
                m_bNoSurvivingCapture = false;
                const int8_t f = int8_t(FileOf(S.m_nTo)), r = int8_t(RankOf(S.m_nTo));
                const bool promotion = move.PromotionKind() != 0 && C.CanWhitePawnCaptureOnSquare(f, r);
                const bool kingToRim =
                    IsEdge(S.m_nTo) && C.m_aSquares[S.m_nFrom] == BK && C.TestBlackKingStepTo(f, r);
                if (!promotion && !kingToRim) A.m_bMaterialLoss = 1;
            }
        }
        // Two plies below the root the only reply may lead to a position the
        // root-move filter recorded.
        TChessProblem* problem = N.m_pProblem;
        if (m_nP + 2 == m_nR && problem && !problem->m_filteredReplyPositions.empty()) {
            scratch = C;
            scratch.m_pParent = &C;
            TChessMove s = S;
            if (scratch.MakeBlackMove(s, false) == 1) {
                TSquareBytes squares;
                std::copy(scratch.m_aSquares, scratch.m_aSquares + 64, squares.begin());
                if (problem->m_filteredReplyPositions.count(squares)) m_nCounter = MA_KNOWN_POSITION;
            }
        }
        if (whiteCaptured) {
            A.m_bOnlyReplyUnblocks = 0;
        } else {
            scratch = C;
            scratch.m_pParent = &C;
            TChessMove s = S;
            const uint8_t v = scratch.MakeBlackMove(s, false);
            A.m_bOnlyReplyUnblocks = v == 255 ? 1 : (v == 1 && scratch.CheckUnblockedFigureAfterMove()) ? 1 : 0;
        }
    } else if (m_nCounter == 2 && m_bQuick) {
        const TWhiteMoveAnalysis inputs = A;
        A.Prepare(inputs.m_move, inputs.m_nPromotingPawnSquare, inputs.m_bNodeKingFlag, inputs.m_shKingControlScore);
        using Rerun = typename TRerunForm<F>::Type;
        return TMoveAnalyser<Rerun>(N, A, false, m_bCountUnpinned, m_bTestSafeCheck).Run();
    } else if (m_nCounter == 2 && m_nSurvivorCount == 2 && (N.m_shStateFlags & STF_ROOT_MARK) &&
               !(N.m_shSearchFlags & 0x2) && CountMen(N) >= 12 && CountBlackPiecesNextToKing(C) >= 2) {
        const TChessMove S[2] = {replies[m_aSurvivors[0]], replies[m_aSurvivors[1]]};
        auto takesOfficer = [&](const TChessMove& m) {
            const uint8_t code = C.m_aSquares[m.m_nTo];
            return !m.IsNull() && IsWhitePiece(code) && IsOfficerCode(code);
        };
        if (takesOfficer(S[0]) || takesOfficer(S[1])) {
            const int free = WhiteOfficers(N) - int(N.CountBlockedWhitePieces()) -
                             (N.IsWhiteOfficerStoppingGuardedBlackPawn() ? 1 : 0);
            for (int i = 0; i < 2 && free <= 2; ++i) {
                if (!takesOfficer(S[i]) || !ProvesOfficerCaptureMated(C, S[i])) continue;
                const uint16_t before = m_nCounter--;
                if (before == 2 && IsSameMove(A.m_survivingReply, S[i])) A.m_survivingReply = S[1 - i];
                // The counters are bytes: a count that is already 0 must not
                // wrap to 255 (a corrupted record).
                if (A.m_nOfficerCaptureReplies) --A.m_nOfficerCaptureReplies;
                // The piece the reply put on its arrival square.
                const uint8_t moved = S[i].PromotionKind() ? uint8_t(BLACK | S[i].PromotionKind())
                                                           : C.m_aSquares[S[i].m_nFrom];
                if (IsPawnCode(moved)) {
                    if (A.m_nPawnReplies) --A.m_nPawnReplies;
                    if (N.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && N.DoesWatchedFigureGuardSquare(S[i].m_nFrom) &&
                        A.m_nGuardedPawnReplies)
                        --A.m_nGuardedPawnReplies;
                } else if (moved == BK) {
                    if (A.m_nKingReplies) --A.m_nKingReplies;
                    if (IsEdge(S[i].m_nTo) && !IsCorner(S[i].m_nFrom) && A.m_nKingToEdgeReplies) --A.m_nKingToEdgeReplies;
                }
            }
        } else if (S[0].m_nFrom == S[1].m_nFrom && S[0].m_nFrom == C.BlackKingSquare() &&
                   !N.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) {
            const uint8_t g1 = C.FindBlockedBlackFiguresAfterReply(S[0]);
            const uint8_t g2 = C.FindBlockedBlackFiguresAfterReply(S[1]);
            if (g1 != 0 || g2 != 0) {
                const TChessMove& chosen = g1 <= g2 ? S[0] : S[1];
                const TChessMove& other = g1 <= g2 ? S[1] : S[0];
                scratch = C;
                scratch.m_pParent = &C;
                TChessMove made = chosen;
                if (scratch.MakeBlackMove(made, false) == 1 && scratch.FindForcingCheckLine(other.m_nTo))
                    A.m_bForcingCheckLine = 1;
            }
        }
    }
    // No legal reply in check: a mate, confirmed against the legal moves
    // (a reply refused by a heuristic is no proof).
    if (A.m_nReplies == 0 && C.m_nBlackChecker != kNoSquare) {
        TChessMove legal[kMaxMoves];
        if (C.GenerateLegalBlackMoves(legal) == 0) A.m_bMates = 1;
    }
    if (A.m_bMaterialLoss && m_bNoSurvivingCapture && C.CanBlackWinLoneWhiteHeavyPiece() <= 1) A.m_bMaterialLoss = 0;
    if (m_bAllAnswered) return 0;
    // Breakthrough verdict of the root's deep look-ahead.
    const uint8_t to = move.m_nTo;
    if (m_nD == 255 && !A.m_bMaterialLoss && C.m_nBlackChecker == kNoSquare &&
        !C.CanBlackCaptureOnSquareWithoutMate(int8_t(FileOf(to)), int8_t(RankOf(to))) &&
        !C.HasMateInOneAfterBlackPass()) {
        TChessMove list[kMaxMoves];
        std::copy(replies, replies + count, list);
        const uint8_t n = C.RemoveIllegalBlackMoves(list, count);
        const uint8_t king = C.BlackKingSquare();
        bool immobileMoved = false, failed = false;
        for (uint8_t i = 0; i < n && !failed; ++i) {
            const TChessMove r = list[i];
            if (!r.IsNull() && IsPawnCode(C.m_aSquares[r.m_nFrom]) &&
                (KingDistance(r.m_nFrom, king) == 1 || KingDistance(r.m_nTo, king) == 1)) {
                scratch = C;
                scratch.m_pParent = &C;
                TChessMove s = r;
                const uint8_t v = scratch.MakeBlackMove(s, false);
                if (v == 255 || !scratch.HasMateInOne()) failed = true;
            } else if (!immobileMoved) {
                const bool kingMove = r.IsNull() || C.m_aSquares[r.m_nFrom] == BK;
                immobileMoved = kingMove || !C.CanBlackFigureMove(r.m_nFrom);
            }
        }
        if (immobileMoved && !failed) {
            A.m_bPawnBreakthrough = 1;
            for (uint8_t i = 0; i < m_breakthrough.m_nCount; ++i) {
                const uint8_t q = m_breakthrough.m_aSquares[i];
                // The list is full at 23 squares: no write past it.
                if (q + 8 < 64 && IsBlackPiece(C.m_aSquares[q + 8]) && IsPawnCode(C.m_aSquares[q + 8]) &&
                    m_breakthrough.m_nCount < sizeof(m_breakthrough.m_aSquares))
                    m_breakthrough.Insert(uint8_t(q + 8));
            }
            A.m_pawnChain = m_breakthrough;
        }
    }
    return m_nCounter;
}

// Without room on the stack for the look-ahead: the legal replies are
// counted, every one surviving.
template <class F>
uint16_t TMoveAnalyser<F>::RunWithoutLookAhead(TChessboard& C, uint8_t count, const TChessMove* replies) {
    uint8_t legal = 0;
    TChessMove list[kMaxMoves];
    std::copy(replies, replies + count, list);
    legal = C.RemoveIllegalBlackMoves(list, count);
    A.m_nReplies = legal;
    if (legal == 0) {
        if (C.m_nBlackChecker != kNoSquare) A.m_bMates = 1;
        return 0;
    }
    A.m_survivingReply = list[legal - 1];
    return legal;
}

template <class F> uint16_t TMoveAnalyser<F>::Run() {
    TSearchContext* ctx = N.m_pContext;
    // The child needs slot P; the replies and their look-aheads the slots below.
    // Without them the move counts one surviving reply (searched in the usual
    // order) rather than being played past the stack.
    if (!ctx || !ctx->m_aBoardStack || m_nP < 1 || m_nP >= kBoardStackSize) return 1;
    TChessboard& C = ctx->m_aBoardStack[m_nP];
    if (!Prepare(C)) return MA_UNPLAYABLE;
    const TChessMove move = A.m_move;
    const uint8_t to = move.m_nTo;
    const uint16_t searchPlies = SearchPlies(N);

    // The move repeats a position of the line.
    const bool testRepetition =
        N.m_nRootKind >= 2 || (N.m_pProblem && N.m_pProblem->m_bTestRepetitions.load(std::memory_order_relaxed));
    if (testRepetition && RepeatsEarlierPosition(C, searchPlies)) {
        A.m_bRepetition = 1;
        return MA_REPETITION;
    }
    // The move's own verdict.
    if (!move.IsNull() && C.m_aSquares[to] == WP) {
        A.m_bMaterialLoss = C.CanBlackWinLoneWhiteHeavyPiece() != 0;
        if (to >= 48)
            for (uint8_t s = 48; s < 56 && !m_bPromotionThreat; ++s)
                if (C.m_aSquares[s] == WP && C.CanWhitePawnOnSquarePromoteSafely(s)) m_bPromotionThreat = true;
    } else {
        N.AnalyseWhiteMoveForFilter(A, C);
    }
    // Tempo tests, of the move and of White's move before it.
    const bool irreversible = IsPieceMoveIrreversible(N, C, move);
    if (!irreversible && CountAncestors(C, 3) >= 3) {
        bool passed = false;
        if (const TChessboard* e = FindTempoPosition(C, &passed))
            m_nTempo = ((e->m_shPliesLeft & 1) != (C.m_shPliesLeft & 1) && e->m_shPliesLeft <= searchPlies)
                           ? e->m_shPliesLeft
                           : 0;
        else
            m_nTempo = passed ? 1 : 0;
    }
    if (m_nTempo == 0) {
        const TChessboard* M = N.m_pParent;
        if (M && M->m_pParent && !IsPieceMoveIrreversible(*M->m_pParent, *M, M->m_move) && CountAncestors(*M, 3) >= 3) {
            bool passed = false;
            if (const TChessboard* e = FindTempoPosition(*M, &passed))
                m_bTempoBefore = (e->m_shPliesLeft & 1) != (M->m_shPliesLeft & 1) && e->m_shPliesLeft <= searchPlies &&
                                 e->m_shPliesLeft != 0;
            else
                m_bTempoBefore = passed;
        }
    }
    // Black's replies.
    TChessMove replies[kMaxMoves];
    uint8_t count = GenerateReplies(C, replies);
    if (m_nP == m_nR) count = C.RemoveIllegalBlackMoves(replies, count);
    // One ply left at the node: the reply positions have no ply for White, and
    // a look-ahead there would search with its plies wrapped below zero.
    if (m_nP < 3) return RunWithoutLookAhead(C, count, replies);

    m_nD = ChooseLookAhead(C, count);
    ctx->m_shLookAhead = m_nD == 255 ? 9 : m_nD;
    A.m_bAllRepliesAllowPromotion = 1;

    TChessboard& B = ctx->m_aBoardStack[m_nP - 1];
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove reply = replies[i];
        B = C;
        B.m_pParent = &C;
        TChessMove made = reply;
        const uint8_t verdict = B.MakeBlackMove(made, false);
        if (verdict == 255) {
            A.m_bRefuted = 1;
            A.m_bAllRepliesAllowPromotion = 0;
            Bump(A.m_nReplies);
            return uint16_t(m_nCounter + MA_REFUTED);
        }
        if (verdict == 0) continue;
        Bump(A.m_nReplies);
        if (A.m_bAllRepliesAllowPromotion && ((!reply.IsNull() && reply.m_nTo == to) || !B.HasPromotingWhitePawnMove()))
            A.m_bAllRepliesAllowPromotion = 0;
        // Precalculated data knows the reply position.
        // The defence analysis records search costs, which the data would hide.
        if ((B.m_shSearchFlags & SF_PRECALCULATED_DATA) && !(N.m_pProblem && N.m_pProblem->m_bDefenceAnalysis) &&
            B.IsFreeOfCastlingAndEnPassant()) {
            TGlobalRegisterHolder holder(B.GetNodeGlobalRegister());
            if (TGlobalRegister* reg = holder.Get()) {
                const int16_t v = reg->IsMateByIndex(&B);
                if (v == 0 || v > int(m_nP)) {
                    A.m_bRefuted = 1;
                    return uint16_t(m_nCounter + MA_REFUTED);
                }
                if (v > 0) continue; // answered
            }
        }
        const uint8_t capturedValue = reply.IsNull() ? 0 : ValueOfCode(C.m_aSquares[reply.m_nTo]);
        // Cut off: a repetition, or the special-heuristic test.
        if (RepeatsEarlierPosition(B, searchPlies) ||
            (N.m_nRootKind <= 1 && TestSpecialHeuristicsCutOff<0>(&B, nullptr) > 0)) {
            A.m_bCutOff = 1;
            A.m_bPieceCheckReply = 1;
            A.m_bCheckReply = 1;
            Bump(A.m_nStrongOfficerReplies);
            if (A.m_shCutOffCount < 0xFFFF) ++A.m_shCutOffCount;
            return uint16_t(m_nCounter + MA_CUT_OFF);
        }
        uint8_t dPrime = m_nD;
        if (IsMateInRegister(B) || IsReplyMated(C, B, reply, dPrime)) {
            RecordMated(B, reply);
            continue;
        }
        RecordSurvivor(C, B, reply, i, capturedValue);
    }
    return Conclude(C, replies, count);
}

} // namespace

uint16_t TChessboard::AnalyseCandidateMove(TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                           bool bTestSafeCheckReply) {
    return TMoveAnalyser<TFormPlain>(*this, record, bQuickLook, bCountUnpinned, bTestSafeCheckReply).Run();
}

uint16_t TChessboard::AnalyseCandidateMoveRecording(TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                                    bool bTestSafeCheckReply) {
    return TMoveAnalyser<TFormRecording>(*this, record, bQuickLook, bCountUnpinned, bTestSafeCheckReply).Run();
}

uint16_t TChessboard::AnalyseCandidateMoveCountAll(TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                                   bool bTestSafeCheckReply) {
    return TMoveAnalyser<TFormCountAll>(*this, record, bQuickLook, bCountUnpinned, bTestSafeCheckReply).Run();
}

uint16_t TChessboard::AnalyseCandidateMoveRecordingCountAll(TWhiteMoveAnalysis& record, bool bQuickLook,
                                                            bool bCountUnpinned, bool bTestSafeCheckReply) {
    return TMoveAnalyser<TFormRecordingCountAll>(*this, record, bQuickLook, bCountUnpinned, bTestSafeCheckReply)
        .Run();
}

uint16_t TChessboard::AnalyseRootCandidateMove(TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned) {
    return TMoveAnalyser<TFormRoot>(*this, record, bQuickLook, bCountUnpinned, false).Run();
}

TGlobalRegister* TChessboard::GetNodeGlobalRegister() const {
    return GetGlobalRegisterForNode(&g_globalRegisterSet, this);
}

bool TChessboard::IsWatchedFigureTargeted(uint8_t square) const {
    // No context to read the lists from (a null read); a square off the board
    // (255) would match an empty watched entry.
    if (!m_pContext || square >= 64) return false;
    const TSearchContext& ctx = *m_pContext;
    // Counts above the lists' eight entries would read past them.
    const uint8_t watched = std::min<uint8_t>(ctx.m_nWatchedFigureCount, 8);
    const uint8_t targets = std::min<uint8_t>(ctx.m_nTargetFigureCount, 8);
    for (uint8_t i = 0; i < watched; ++i) {
        if (m_aWatchedFigures[i] != square) continue;
        // The entry's index names the figure's start square.
        for (uint8_t j = 0; j < targets; ++j)
            if (ctx.m_aTargetFigures[j] == ctx.m_aWatchedFigureSquares[i]) return true;
        return false;
    }
    return false;
}

bool TChessboard::CanWhitePawnOnSquarePromoteSafely(uint8_t square) {
    return light_promotion::HasSafeWhitePromotionFrom(*this, square);
}
