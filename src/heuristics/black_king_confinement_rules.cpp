// Rules of the start-position analysis that decide how tightly the search may
// confine the black king: the edge rule and its strict forms, the surrounded
// king, the lost-figures rule and the promotion race. The two edge rules and
// the surrounded-king rule replace each other.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/heuristic_setup.h"
#include "heuristics/heuristic_analysis.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

// Decides which confinement flag the black king gets in m_nSpecialHeuristics and how strict the
// edge rule is in the search context. ApplyBlackKingConfinementRules builds a TConfinementRules on
// the stack and runs it once over the measures of the analysis run. Run tries the edge rule off
// and on the edge, then makes one or two surround passes and ends with corrections in AfterPasses.
// Later steps read the flags, the strictness and m_bNotEdge left by earlier ones, so the order of
// the calls is part of the result.
uint8_t TChessboard::CountUnblockedBlackOfficers() const {
    const int officers = BlackOfficers(*this);
    const int blocked = m_pContext ? m_pContext->m_nBlockedFigureCount : 0;
    // A count left from another root must not wrap below zero.
    return uint8_t(std::max(0, officers - blocked));
}

// Tests white pieces in square order, skipping codes below WB and squares already listed, and
// appends those with at least one checking move. The result is the length of the whole list,
// entries put in by the caller included, and the scan stops once it holds 23.
uint8_t TChessboard::AddCheckingWhiteOfficers(TSquareList& list) {
    for (int s = 0; s < 64 && list.m_nCount < 23; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code < WB || list.Contains(uint8_t(s))) continue;
        TChessMove moves[kMaxMoves];
        if (GenerateCheckingMovesOfWhitePiece(uint8_t(s), moves) > 0) list.Insert(uint8_t(s));
    }
    return list.m_nCount;
}

namespace {

// Works on the live board, measures and context through references, but copies the king's file and
// rank at construction, so the king must stand on the same square whenever a rule reads them. The
// constructor dereferences m_pContext, which must not be null.
class TConfinementRules {
public:
    TConfinementRules(TChessboard& b, THeuristicAnalysisRun& m, TProbeCache* cache)
        : b(b), m(m), ctx(*b.m_pContext), m_pCache(cache), c(b.m_aPieceCounts),
          kf(b.m_nBlackKingFile), kr(b.m_nBlackKingRank) {}

    void Run();

private:
    TChessboard& b;
    THeuristicAnalysisRun& m;
    TSearchContext& ctx;
    TProbeCache* m_pCache;
    const uint8_t* c;
    const int kf, kr;
    bool m_bBoxed = false;
    // Refreshed at the start of each surround pass.
    bool m_bFortified = false;
    // Black men within two files and ranks of the king, the king himself not counted.
    int m_nBox5 = 0;

    bool Has(uint32_t bit) const { return b.HasSpecialHeuristic(bit); }
    // Clears first and adds second, so a bit named in both arguments ends up set. The state word
    // is derived from the flags and is recomputed here to keep the two in step.
    void Change(uint32_t add, uint32_t clear) {
        b.m_nSpecialHeuristics = (b.m_nSpecialHeuristics & ~clear) | add;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    }
    // Turning m_bNotEdge off is what makes EdgeSettled true; without it the surround rule could
    // still replace the edge rule in the passes that follow.
    void StrictEdge() {
        Change(SH_KEEPKINGONTHEEDGE, SH_ASSERTBLACKKINGSURROUNDED);
        ctx.m_bStrictKingOnEdge = 1;
        m.m_bNotEdge = false;
    }
    // Leaves SH_KEEPKINGWITHINEXTEDGE as it is; SurroundExt is the form that clears it too.
    void Surround() { Change(SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE); }
    void SurroundExt() {
        Change(SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
    }
    // The edge rule is settled in its strict form.
    bool EdgeSettled() const { return Has(SH_KEEPKINGONTHEEDGE) && !m.m_bNotEdge; }

    // The answer with king-move exceptions and the one without are kept in separate slots, so that
    // one is not taken for the other.
    bool StrictProbe() {
        uint8_t& answer = ctx.m_bDontLetKingMoveExceptions ? m.m_nStrictAnswer1 : m.m_nStrictAnswer0;
        return b.ProbeKeepKingOnTheEdgeCached(1, ctx.m_bDontLetKingMoveExceptions, &answer,
                                              m_pCache);
    }
    bool ExceptionsProbe() { return b.ProbeStrictEdgeOnly(m_pCache); }
    bool PlainEdgeProbe() { return b.ProbeKeepKingOnTheEdge(1, 0, 0, m_pCache); }

    bool EnoughPlies() const { return b.m_shPliesLeft >= 9; }
    // A missing problem or a missing move list counts as empty.
    bool ZugzwangMovesEmpty() const {
        const TChessProblem* p = b.m_pProblem;
        return !p || !p->m_pZugzwangMoves || p->m_pZugzwangMoves->empty();
    }
    int WhiteQueens() const { return c[PC_WQ]; }
    int WhiteHeavy() const { return c[PC_WQ] + c[PC_WR]; }
    int WhiteOfficerCount() const { return WhiteOfficers(b); }

    void EdgeOffTheEdge();
    bool WalledKingCase(TSquareList& guards, bool& firstTestsPassed);
    bool PawnWallCase(const TSquareList& guards);
    void EdgeOnTheEdge();
    bool SurroundPass(bool firstPass);
    void FirstShape();
    void RecomputeNotEdge();
    void SurroundedKingDecision();
    bool OnEdgeSurroundCase();
    bool QueenNearKing();
    void AfterPasses();
};

void TConfinementRules::Run() {
    // Starts true and is only ever switched off by the rules, so it must be set before the first
    // of them runs.
    m.m_bNotEdge = true;
    m_bBoxed = b.IsBlackKingBoxedOnOneSide();
    m.m_nRing8 = 0;
    // One scan fills both counts. With the king on e4 it covers c2 to g6: a black man on e5 counts
    // in m_nBox5 and m_nRing8, one on e6 in m_nBox5 alone.
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r) {
            if (!IsOnBoard(f, r) || (f == kf && r == kr) || !IsBlackPiece(b.m_aSquares[SquareOf(f, r)])) continue;
            ++m_nBox5;
            if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) ++m.m_nRing8;
        }

    if (m.m_nBKEdgeDist != 0 && !(m.m_bStage2Ran && c[PC_BQ])) EdgeOffTheEdge();
    const bool battery =
        m.m_nWQ + c[PC_WR] >= 3 && b.TestWhiteHeavyPieceLines() && !b.IsBlackKingNearOwnAdvancedPawn();
    // The box test fails for a king on the edge, so a boxed king is off it and may already have
    // gone through EdgeOffTheEdge; this step then judges him again as if he stood on the edge.
    if ((m.m_nBKEdgeDist == 0 || m_bBoxed) && !battery) EdgeOnTheEdge();
    // The second pass gets false and so cannot ask for a third.
    if (SurroundPass(true)) SurroundPass(false);
    AfterPasses();
}

void TConfinementRules::EdgeOffTheEdge() {
    // The lambda lets a failed test leave just this block; the fallback cases below it still run.
    [&] {
        // Goes on with no flight or one, and with two only if at most three outer ring squares are
        // open to the king.
        if (m.m_nBKFlights > 1 && !(m.m_nBKFlights == 2 && b.CountSafeOuterRingSquares() <= 3))
            return;
        TSquareList weak;
        weak.Clear();
        if (b.FindWeakLoneGuardOfKingZone(weak, 1).m_nCount) return;
        // Almost strict: Black's officers have nothing useful to do.
        if (EnoughPlies() && b.CountBlackOfficersWithUsefulMove() == 0 && ExceptionsProbe()) {
            // Only a king with two flights has the surround flag cleared here; with fewer the flag
            // stays as it was.
            Change(SH_KEEPKINGONTHEEDGE,
                   m.m_nBKFlights > 1 ? uint32_t(SH_ASSERTBLACKKINGSURROUNDED) : 0u);
            ctx.m_bStrictKingOnEdge = 1;
            ctx.m_bDontLetKingMoveExceptions = 1;
            m.m_bNotEdge = false;
            if (m.m_nBKFlights) ctx.m_bEdgeRelaxOnKingFlight = 1;
            return;
        }
        if (m.m_nBKFlights != 0) return;
        TSquareList guards;
        guards.Clear();
        bool firstTestsPassed = false;
        // WalledKingCase can fail and still have set firstTestsPassed and filled guards. That is
        // why the pawn-wall case is tried separately and needs this call before it.
        if (WalledKingCase(guards, firstTestsPassed)) StrictEdge();
        if (firstTestsPassed && PawnWallCase(guards)) StrictEdge();
    }();

    if (!Has(SH_KEEPKINGONTHEEDGE) && m.m_nBKFlights <= 1) {
        if (WhiteQueens() > 1) {
            StrictEdge();
        } else {
            // Each kind must be blocked to the last piece; a kind Black does not have passes with
            // zero against zero.
            const bool allBlocked = b.CountBlockedBlackQueens() == c[PC_BQ] && b.CountBlockedBlackRooks() == c[PC_BR] &&
                                    b.CountBlockedBlackBishops() == c[PC_BB] &&
                                    b.CountBlockedBlackKnights() == c[PC_BN];
            if (allBlocked && b.m_pContext->m_nRootMobileBlackPieces > 1 && ZugzwangMovesEmpty()) {
                // The edge rule is put on for the trial and taken off again if the trial fails;
                // the surround flag is given up only after success.
                Change(SH_KEEPKINGONTHEEDGE, 0);
                ctx.m_bStrictKingOnEdge = 1;
                if (StrictProbe()) {
                    m.m_bNotEdge = false;
                    Change(0, SH_ASSERTBLACKKINGSURROUNDED);
                } else {
                    Change(0, SH_KEEPKINGONTHEEDGE);
                }
            }
            if (!Has(SH_KEEPKINGONTHEEDGE) && m.m_nBKFlights == 0 && m.m_nBMat >= m.m_nWMat &&
                b.SumWatchedFigureValuesAttackingSquare(b.BlackKingSquare()) >= 5 &&
                b.CountBlackMenWithSafeMove() <= 2)
                StrictEdge();
        }
    }
    // The halving rounds down: with 21 for White, 63 / 2 gives 31, so Black needs at least 32. The
    // mate-threat search comes last and runs only when the cheap tests hold.
    if (!Has(SH_KEEPKINGONTHEEDGE) && m.m_nWMat > 20 && (3 * m.m_nWMat) / 2 < m.m_nBMat &&
        m.m_nBKFlights == 0 && b.HasWhiteQuietMoveThreateningMate())
        StrictEdge();
    if (!Has(SH_KEEPKINGONTHEEDGE) && 2 * m.m_nWMat < m.m_nBMat && m.m_nBKFlights == 0 && b.HasBlackSafeCheck())
        StrictEdge();
}

// The king walled in by its own men and White's guards; `firstTestsPassed`
// tells whether the pawn-wall case may follow.
bool TConfinementRules::WalledKingCase(TSquareList& guards, bool& firstTestsPassed) {
    const int n = b.CountBlackPiecesNextToBlackKing();
    const int k = b.CountWhiteGuardedSquaresAround(int8_t(kf), int8_t(kr));
    const int p = b.DetectPawnWedgeNearBlackKing();
    // Many black neighbours need enough white cover in return. With n = 4 and p = 1, k = 5 gives 6
    // and fails, while k = 6 gives 7 and passes.
    if (n > p + 2 && p + k < 7) return false;
    if (p + c[PC_WN] < 2) return false;
    if (m.m_nWOff + 2 * p <= 3 && WhiteHeavy() == 0 && !b.HasWhiteSafeCheckOrTrap()) return false;
    // Set before the guard tests, so their failure still leaves the pawn-wall case open.
    firstTestsPassed = true;
    b.ListWhiteGuardsOfKingNeighbours(guards);
    TSquareList heavy, beside;
    heavy.Clear();
    beside.Clear();
    FilterRooksAndQueens(b.m_aSquares, heavy, guards);
    const int close =
        heavy.m_nCount >= 2 ? b.FilterHeavyPiecesBesideBlackKing(beside, heavy).m_nCount : 0;
    // Without a pawn wedge, a sum of 11 is enough by itself; below that it takes five guards, two
    // heavy pieces beside the king and four slider guards together.
    if (p == 0 && n + k < 11) {
        TSquareList sliders;
        sliders.Clear();
        if (guards.m_nCount < 5 || close < 2 ||
            b.ListWhiteSliderGuardsOfKingNeighbours(sliders).m_nCount < 4)
            return false;
    }
    // Before stage 2 the shape alone decides; afterwards the edge probe must confirm it.
    return !m.m_bStage2Ran || PlainEdgeProbe();
}

bool TConfinementRules::PawnWallCase(const TSquareList& guards) {
    // With the king on rank index 4 or higher, the wall two ranks below him has an index of at
    // least 2. For a king on e5 it is a white pawn on e3 with another on d3 or f3, neither open to
    // an unpinned black attacker.
    if (guards.m_nCount < 2 || kr < 4) return false;
    const int pr = kr - 2;
    if (b.m_aSquares[SquareOf(kf, pr)] != WP) return false;
    uint8_t out = 0;
    auto safe = [&](int f) { return b.FindUnpinnedBlackAttacker(int8_t(f), int8_t(pr), &out) == 0; };
    if (!safe(kf)) return false;
    bool wall = false;
    for (int f : {kf - 1, kf + 1})
        if (!wall && f >= 0 && f <= 7 && b.m_aSquares[SquareOf(f, pr)] == WP) wall = safe(f);
    if (!wall || b.CanBlackWinListedGuard(guards)) return false;
    return !m.m_bStage2Ran || PlainEdgeProbe();
}

// Puts the edge rule on first and then settles its strictness. It leaves m_bNotEdge alone, so the
// rule chosen here can still give way to the surround rule in the later passes.
void TConfinementRules::EdgeOnTheEdge() {
    Change(SH_KEEPKINGONTHEEDGE, 0);
    const int loose = b.HasLooseBlackOfficer(0) + 2;
    if (!m.m_bBKCorner && !m.m_bCanPromote && m.m_nWQR == 0 && b.CountUnblockedBlackOfficers() >= loose &&
        b.CountBlackMenAvoidingMateInOne() >= loose && ZugzwangMovesEmpty()) {
        ctx.m_bStrictKingOnEdge = 0;
    } else {
        // Tries the strict form, then the strict form with exceptions, and falls back to the plain
        // rule when neither probe holds.
        ctx.m_bStrictKingOnEdge = 1;
        if (!StrictProbe()) {
            if (EnoughPlies() && b.CountBlackOfficersWithUsefulMove() == 0 && ExceptionsProbe())
                ctx.m_bDontLetKingMoveExceptions = 1;
            else
                ctx.m_bStrictKingOnEdge = 0;
        }
    }
    // A king who is only boxed, not on the edge, keeps the edge rule in its strict form or not at
    // all.
    if (m.m_nBKEdgeDist != 0 && ctx.m_bStrictKingOnEdge == 0) {
        Change(0, SH_KEEPKINGONTHEEDGE);
        return;
    }
    Change(0, SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED);
    // A second way to the strict form with exceptions, this time without a probe: at most one
    // flight and no useful officer move are enough.
    if (ctx.m_bStrictKingOnEdge == 0 && EnoughPlies() && m.m_nBKFlights <= 1 &&
        b.CountBlackOfficersWithUsefulMove() == 0) {
        ctx.m_bStrictKingOnEdge = 1;
        ctx.m_bDontLetKingMoveExceptions = 1;
    }
}

// One pass of the lost-figures and surrounded-king rules; true when the pass
// is to be run again.
bool TConfinementRules::SurroundPass(bool firstPass) {
    m_bFortified = b.IsBlackKingFortified(1);
    if (m.m_nBKEdgeDist != 0 && !b.HasPromotableWhitePawn(nullptr)) {
        const int minors = c[PC_WB] + c[PC_WN];
        const int fortified = m_bFortified ? 1 : 0;
        // A fortified king raises the rook limit from one to two. Light material goes to
        // FirstShape; the wider limits below lead straight to the surround rule and need at most
        // two flights.
        if ((m.m_nWQ + c[PC_WR] == 0 && minors <= 3) || (m.m_nWQ == 0 && c[PC_WR] <= fortified + 1 && minors <= 2)) {
            FirstShape();
        } else if (!EdgeSettled()) {
            const bool light =
                (m.m_nWQ + c[PC_WR] == 0 && minors <= 4) ||
                (m.m_nWQ == 0 && c[PC_WR] <= fortified + 1 &&
                 (minors <= 3 || minors <= fortified + BlackOfficers(b) - c[PC_WR] + 1));
            if (light && m.m_nBKFlights <= 2) Surround();
        }
    }

    if (m.m_nBKEdgeDist != 0 && m.m_nKingDist > 4 && m.m_nWOff == 2 && c[PC_WP] == 0 && !m.m_bFewNeighbours &&
        c[PC_WN] == 1 && c[PC_WQ] == 1 && m.m_nRing8 <= 1 && !m_bFortified && 2 * m.m_nBMat > 3 * m.m_nWMat)
        Change(SH_DONTLOSEANYFIGURES, 0);

    // Promotion race: White's lone heavy piece backs a pawn about to queen.
    m.m_bPawnsBeforePromo = false;
    bool pawnOnSeventh = false;
    // Squares 48 to 63 are the last two ranks; as no white pawn can stand on the eighth, this
    // finds one on the seventh.
    for (int s = 48; s < 64; ++s) pawnOnSeventh |= b.m_aSquares[s] == WP;
    if (m.m_nKingDist <= 3 && WhiteOfficerCount() == 1 && WhiteHeavy() == 1 && pawnOnSeventh && c[PC_WP] <= 2 &&
        m.m_nBMat > m.m_nWMat) {
        // Drops the confinement flags in favour of the lost-figures rule, though the steps further
        // down in this pass may set the surround flag again.
        Change(SH_DONTLOSEANYFIGURES, SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEEN_ROOK |
                                          SH_DONTLETBLACKQUEENCHECKTWICE | SH_ASSERTBLACKKINGSURROUNDED);
        ctx.m_nDontLoseFiguresPawnMode = 2;
        m.m_bPawnsBeforePromo = true;
        if (b.m_pProblem) b.m_pProblem->m_bSafeMode = 1;
    }

    if (m.m_bNotEdge) RecomputeNotEdge();
    SurroundedKingDecision();

    // A king with at most one flight and no edge rule falls under the surround rule by default.
    if (!Has(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE) && m.m_nBKFlights <= 1)
        Change(SH_ASSERTBLACKKINGSURROUNDED, 0);
    if (EnoughPlies() && (m.m_nBMen > 2 || m.m_nBKFlights != 0)) b.ChooseKeyWhiteFigure();

    if (Has(SH_KEEPKINGONTHEEDGE) && Has(SH_KEYWHITEFIGURE) && ctx.m_bStrictKingOnEdge == 1) {
        m.m_nStrictAnswer0 = 255; // the key figure changes what the strict trial finds
        if (!StrictProbe()) {
            ctx.m_bStrictKingOnEdge = 0;
            // On the edge the rule survives in its plain form. Off the edge it is dropped, and the
            // first pass asks for another so that the surround tests can run without it.
            if (m.m_nBKEdgeDist != 0) {
                Change(0, SH_KEEPKINGONTHEEDGE);
                return firstPass;
            }
        }
    }
    return false;
}

void TConfinementRules::FirstShape() {
    // The value selects the steps below: only kLost adds the lost-figures rule, and only kSurround
    // ignores the limit of two flights.
    enum { kLost, kFlight, kSurround } from = kLost;
    if (m.m_nWQR > 1) {
        from = kFlight;
    } else if (c[PC_BQ] + c[PC_BR] < 2 && m.m_nWOff != 1 && m.m_nBKFlights == 0 &&
               b.CountWhitePawnsInBlackKingZone() >= 3 - std::max(0, m.m_nWOff - 2)) {
        // Here more officers made up for missing pawns: two officers need three pawns in the
        // king's zone, four officers need only one.
        from = kSurround;
    } else if (!(c[PC_BQ] + c[PC_BR] < 2 && m.m_nWOff == 1) && m.m_nWOff >= 3 &&
               m.m_nKingDist <= 3 && b.CountWhitePawnsInWideBlackKingZone() >= 4 &&
               b.HasPawnChainNextToBlackKing()) {
        from = kFlight;
    }
    if (from == kLost && !m.m_bFewNeighbours) Change(SH_DONTLOSEANYFIGURES, 0);
    const bool skipSurround = from != kSurround && m.m_nBKFlights > 2;
    if (!skipSurround && !EdgeSettled()) Surround();
    if (c[PC_BP]) Change(SH_DONTLETPROMOTEDQUEENMOVE, 0);
}

void TConfinementRules::RecomputeNotEdge() {
    const bool settled =
        (m.m_nBKFlights == 0 && kr == 0 && b.CountBlackPawnsAroundBlackKing() >= 3) || m_bBoxed ||
        m.m_nPieces <= 6 ||
        (2 * m.m_nWMat <= m.m_nBMat && WhiteHeavy() > 0 && b.CountBlockedBlackQueens() == c[PC_BQ]) ||
        (m.m_bBKCorner && WhiteOfficerCount() > 3 && b.HasSafeWhiteHeavyPieceNextToBlackKing() &&
         b.CountWhitePiecesInBlackKingRegion() <= 1) ||
        b.CountBlackKingFlightsAfterKeyMove() == 0;
    if (settled) {
        m.m_bNotEdge = false;
        return;
    }
    if (m.m_nWMat >= m.m_nBMat) return;
    // A possible promotion counts as one more piece of force.
    const int force = c[PC_WQ] + c[PC_WR] + c[PC_WB] + (m.m_bCanPromote ? 1 : 0);
    if (force <= 1 && WhiteOfficerCount() <= 3 && b.ListWhiteGuardsOfBlackKingZone(nullptr) < 3) m.m_bNotEdge = false;
}

void TConfinementRules::SurroundedKingDecision() {
    if (m.m_nWMat > m.m_nBMat + 1 || m.m_nBKFlights > 4 || b.m_pContext->m_nRootMobileBlackPieces <= 1 ||
        b.CountBlackRooksGuardingKingZone() >= 2)
        return;
    if (m.m_nBKEdgeDist != 0) {
        if (Has(SH_SINGLEQUEENMATE) || EdgeSettled()) return;
        // With so few white men, a king with three or more flights is not treated as surrounded.
        if (WhiteOfficerCount() <= 1 && m.m_nWPieces + m.m_nWPawns <= 5 && m.m_nBKFlights > 2) return;
        Surround();
        return;
    }
    if (!m.m_bNotEdge || m.m_nBKFlights > 3 || b.IsBlackKingSurroundedByOwnPieces()) return;
    // With at most two white officers the rule needs m_nWQR to be exactly 2 and some black
    // freedom: two unblocked queens or rooks, or at least two pieces with a move that keeps them.
    if (m.m_nWOff <= 2) {
        const int unblocked = c[PC_BQ] - b.CountBlockedBlackQueens() + c[PC_BR] - b.CountBlockedBlackRooks();
        if (m.m_nWQR != 2 || (unblocked < 2 && b.CountBlackPiecesWithSafeMove() <= 1)) return;
    } else if (m.m_nWQR == 0 && b.CountBlackKingOuterRingFreeSquares() != 0) {
        return;
    }
    OnEdgeSurroundCase();
}

// The first case that applies decides; true when one applied.
bool TConfinementRules::OnEdgeSurroundCase() {
    // No black man near the king and three white guards: the case is decided by leaving flags and
    // strictness untouched.
    if (m_nBox5 == 0 && b.CountWhiteOfficerGuardsOfBlackKingZone() >= 3) return true;
    const int ring = m.m_nBKFlights + b.CountBlackKingOuterRingFreeSquaresInPlace();
    // A trapped queen does not count among the officers here.
    if (c[PC_WR] >= 2 && m.m_nWOff == c[PC_WR] && m.m_nWMat < m.m_nBMat) {
        ctx.m_bStrictKingOnEdge = 0;
        return true;
    }
    if (WhiteQueens() > 1) {
        SurroundExt();
        return true;
    }
    // A single queen ends the search for a case either way; if she is neither near the king nor on
    // his line, nothing changes.
    if (WhiteQueens() == 1) {
        if (QueenNearKing()) {
            SurroundExt();
        } else {
            uint8_t first = kNoSquare;
            for (int s = 0; s < 64 && first == kNoSquare; ++s)
                if (b.m_aSquares[s] == WQ) first = uint8_t(s);
            if (b.IsQueenOnBlackKingLine(first)) SurroundExt();
        }
        return true;
    }
    if (b.ListWhiteGuardsOfBlackKingZone(nullptr) <= 1 && m.m_nBKFlights >= 3 && m.m_nRing8 >= 2) {
        const uint8_t king = b.BlackKingSquare();
        // The king is taken off so that he does not shield the squares behind him from white
        // lines.
        trial_moves::TLiftedSquare lifted(b, king);
        int open = 0;
        for (int f = kf - 1; f <= kf + 1; ++f)
            for (int r = kr - 1; r <= kr + 1; ++r) {
                // Edge squares do not count as open. A king on a4 can gain only b3, b4 and b5, and
                // one in a corner has a single candidate, too few for the two required.
                if ((f == kf && r == kr) || f < 1 || f > 6 || r < 1 || r > 6) continue;
                if (!IsBlackPiece(b.m_aSquares[SquareOf(f, r)]) && !b.IsSquareAttackedByWhiteScanning(int8_t(f), int8_t(r)))
                    ++open;
            }
        if (open >= 2) {
            SurroundExt();
            return true;
        }
    }
    // The flights were added to ring above and are subtracted again, so the test is on the outer
    // ring alone: four free squares there loosen the edge rule.
    if (ring - m.m_nBKFlights > 3 && !Has(SH_FINDFORCEDMATE)) {
        ctx.m_bStrictKingOnEdge = 0;
        return true;
    }
    if (b.CountBlackPawnsAroundBlackKing() >= 4) {
        ctx.m_bStrictKingOnEdge = 0;
        return true;
    }
    if (m.m_nKingDist <= 4) {
        SurroundExt();
        return true;
    }
    TSquareList attackers;
    attackers.Clear();
    b.ListWhiteOfficerAttackersOfBlackKingZone(&attackers);
    // Officers already listed as attackers are not added twice. Two attackers and one other
    // officer with a check make three, and the decision passes to Black's defenders.
    if (b.AddCheckingWhiteOfficers(attackers) < 3) {
        SurroundExt();
        return true;
    }
    TSquareList reaching;
    reaching.Clear();
    if (b.ListBlackOfficersReachingKingZone(reaching) == 0)
        ctx.m_bStrictKingOnEdge = 0;
    else
        SurroundExt();
    return true;
}

// The single white queen within two squares of the black king, or with a
// free walk to the squares beside it.
bool TConfinementRules::QueenNearKing() {
    uint8_t q = kNoSquare;
    // The stored square is used only if the board confirms a queen on it; otherwise the board is
    // scanned.
    if (b.m_bPieceSquaresValid && b.m_aWhitePieceSquares[WPS_QUEEN] < 64 &&
        b.m_aSquares[b.m_aWhitePieceSquares[WPS_QUEEN]] == WQ)
        q = b.m_aWhitePieceSquares[WPS_QUEEN];
    for (int s = 0; s < 64 && q == kNoSquare; ++s)
        if (b.m_aSquares[s] == WQ) q = uint8_t(s);
    if (q == kNoSquare) return false;
    const int qf = FileOf(q), qr = RankOf(q);
    if (KingDistance(q, b.BlackKingSquare()) <= 2) return true;
    auto empty = [&](int f, int r) { return b.m_aSquares[SquareOf(f, r)] == 0; };
    // Along the queen's file to the rank next to the king's, on her side.
    if (std::abs(qf - kf) <= 1 && qr != kr) {
        // The target square itself is not tested for a piece. With the king on e1 and the queen on
        // d8, d7 to d3 must be empty, while d2 may be occupied.
        const int target = kr + Sign(qr - kr), step = Sign(target - qr);
        bool free = true;
        for (int r = qr + step; r != target && free; r += step) free = empty(qf, r);
        if (free) return true;
    }
    if (std::abs(qr - kr) <= 1 && qf != kf) {
        const int target = kf + Sign(qf - kf), step = Sign(target - qf);
        bool free = true;
        for (int f = qf + step; f != target && free; f += step) free = empty(f, qr);
        if (free) return true;
    }
    // The bound of two keeps only diagonals that can touch the king's box. From a6 towards a king
    // on e1 the walk goes b5, c4, d3 and succeeds on e2, even if e2 is occupied, because the box
    // is tested before the square's content.
    if (std::abs(std::abs(qf - kf) - std::abs(qr - kr)) <= 2) {
        const int df = Sign(kf - qf), dr = Sign(kr - qr);
        if (df != 0 && dr != 0) {
            for (int f = qf + df, r = qr + dr; IsOnBoard(f, r); f += df, r += dr) {
                if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) return true;
                if (!empty(f, r)) break;
            }
        }
    }
    return false;
}

void TConfinementRules::AfterPasses() {
    const uint8_t key = ctx.m_nKeyWhiteFigureSquare;
    // A key rook on the same edge line as the king turns the surround rule back into the edge
    // rule. The range test on key must come before the board is indexed with it.
    if (Has(SH_KEYWHITEFIGURE) && Has(SH_ASSERTBLACKKINGSURROUNDED) && key < 64 && b.m_aSquares[key] == WR &&
        ((FileOf(key) == kf && (kf == 0 || kf == 7)) || (RankOf(key) == kr && (kr == 0 || kr == 7))))
        Change(SH_KEEPKINGONTHEEDGE, SH_ASSERTBLACKKINGSURROUNDED);
    if (Has(SH_ASSERTBLACKKINGSURROUNDED) && !b.DetectQueenAndKnightPattern())
        Change(0, SH_DONTRECEDEBLACKKING);

    if (m.m_nBKEdgeDist == 0 && Has(SH_KEEPKINGONTHEEDGE) && !m.m_bBKCorner) {
        // The key figure is left out of the officer count when White has no queen or rook, so four
        // officers then count as three and the edge rule stays.
        const int keyOff = Has(SH_KEYWHITEFIGURE) && WhiteHeavy() == 0 ? 1 : 0;
        if (m.m_nWOff - keyOff >= 4 && m.m_nBKFlights <= 2 && m.m_bNotEdge &&
            !b.IsLoneMobileBlackHeavyPieceWithoutFlight()) {
            const int guards = b.CountWhiteOfficerGuardsOfBlackKingZone();
            if (c[PC_BQ] + c[PC_BR] > 0 || guards >= 3 || m.m_nWMat > 3 * m.m_nBMat ||
                (WhiteHeavy() > 1 && b.HasWhiteMoveWithMateThreat())) {
                if (m_nBox5 == 0 && guards >= 3)
                    ctx.m_bStrictKingOnEdge = 0;
                else
                    Change(SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE);
            }
        }
    }
    // Runs after the switches above, so that a king without flights does not end up with no
    // confinement rule while m_nWQR is below 3.
    if (m.m_nBKFlights == 0 && m.m_nWQR < 3 && !Has(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE))
        Change(SH_ASSERTBLACKKINGSURROUNDED, 0);

    if (Has(SH_KEYWHITEFIGURE)) {
        TSquareList blocked;
        blocked.Clear();
        const uint8_t n = b.FindBlockedBlackFigures(blocked, 0);
        // At most eight blocked figures are handed on. With three or more heavy pieces Black also
        // needs material: against 30 for White, at least 21.
        if (n >= 1 && (m.m_nWQ + c[PC_WR] <= 2 || 3 * m.m_nBMat > 2 * m.m_nWMat))
            b.SetDontLetFigureUnblockList(std::min<uint8_t>(n, 8), blocked.m_aSquares);
    }
}

} // namespace

void TChessboard::ApplyBlackKingConfinementRules(THeuristicAnalysisRun& measures, TProbeCache* pCache) {
    // The rules bind a reference to the context, so without one the board is left unchanged.
    if (!m_pContext) return;
    TConfinementRules(*this, measures, pCache).Run();
    // A run can end without a call of Change, so the word is brought up to date once more.
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
}
