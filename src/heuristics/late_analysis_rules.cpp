// Last rules of the start-position analysis (many men, non-empty answer map)
// and its closing work: the extended edge, the edge strictness check, the
// second sea-snake detection, conflicts between heuristics, the near-corner
// rule, then the register clean-up, the key-move position and the watched
// figures.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/heuristic_analysis.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// True when at least one of the given bits is set. A test that needs all bits of a mask has to
// compare the masked word itself, as the promoted-figure rule does.
inline bool Has(const TChessboard& b, uint32_t bits) { return (b.m_nSpecialHeuristics & bits) != 0; }
inline void Add(TChessboard& b, uint32_t bits) { b.m_nSpecialHeuristics |= bits; }
inline void Clear(TChessboard& b, uint32_t bits) { b.m_nSpecialHeuristics &= ~bits; }

constexpr uint32_t kKingBits = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
constexpr uint32_t kEdgeBits = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE;
constexpr uint32_t kPromotedBits = SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE;

// Lone black queen: the only free black figure, not attacked by White.
bool IsLoneFreeBlackQueen(TChessboard& b) {
    // A single free rook, bishop or knight ends the scan with false. Blocked officers are
    // tolerated, and pawns and the king are not looked at.
    int freeQueens = 0;
    uint8_t firstQueen = kNoSquare;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        TSquareList visited{}, lineRecord{};
        uint8_t count = 0;
        switch (code) {
        case BQ:
            if (firstQueen == kNoSquare) firstQueen = s;
            if (!b.IsBlackQueenBlocked(Fi(s), Ra(s), visited, lineRecord)) ++freeQueens;
            break;
        case BR:
            if (!b.IsBlackRookBlocked(Fi(s), Ra(s), count, lineRecord)) return false;
            break;
        case BB:
            if (!b.IsBlackBishopBlocked(Fi(s), Ra(s), count, lineRecord, 1)) return false;
            break;
        case BN:
            if (!b.AreKnightSquaresHeldByBlack(Fi(s), Ra(s), 1)) return false;
            break;
        default: break;
        }
    }
    // The count is tested first, so firstQueen is a real square whenever its file and rank are
    // taken.
    return freeQueens == 1 && !b.IsSquareAttackedByWhite(Fi(firstQueen), Ra(firstQueen));
}

} // namespace

// The rules run in a fixed order, and later ones read the heuristic bits and context switches that
// earlier ones left. Probes are costly, so answers are kept in q, where 255 stands for not yet
// asked. Moving a rule changes which combination the following ones see.
void TChessboard::ApplyLateRules(THeuristicAnalysisRun& q) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint8_t* c = m_aPieceCounts;
    const int whiteHeavy = c[PC_WQ] + c[PC_WR];
    TProbeCache* cache = (&q.m_probeCache);

    if (q.m_bQGK) Clear(*this, SH_AREKINGSNEAR);
    // The surrounded pattern is tried only while no king rule is chosen; a hit then steers the
    // extended-edge step below into its second branch.
    if (!Has(*this, kKingBits) && DetectSurroundedKingPattern(0)) Add(*this, SH_ASSERTBLACKKINGSURROUNDED);
    // Extended edge
    if (q.m_nBKEdgeDist == 1 && !q.m_bPawnsBeforePromo) {
        // Without a king rule, one queen or rook and a successful probe are enough. When
        // surrounding is the only king rule, the extra conditions below must hold before the
        // extended edge may replace or join it.
        if (!Has(*this, kKingBits)) {
            if (whiteHeavy > 0 && ProbeExtendedEdgeCached(0, &q.m_nExtAnswer, cache))
                Add(*this, SH_KEEPKINGWITHINEXTEDGE);
        } else if ((m_nSpecialHeuristics & kKingBits) == SH_ASSERTBLACKKINGSURROUNDED) {
            const uint8_t d = DetectQueenAgainstPawnShield();
            // Without a pawn-shield result, heavy pieces and a near king are added up: one rook
            // with the kings at distance 2 gives 1 + 1 = 2 and passes, while at distance 3 two
            // heavy pieces are needed.
            const bool goOn = d != 0 || ((q.m_nKingDist == 2 ? 1 : 0) + whiteHeavy >= 2 &&
                                         c[PC_WB] + c[PC_WN] > 0 && ctx.m_nMobileBlackOfficersAtRoot == 0 &&
                                         CountKingNeighboursOnWhiteRookLines() > 1);
            if (goOn) {
                // The corner switch is turned on before the probe and stays on if the probe
                // succeeds; the old value is kept to undo it on failure.
                const uint8_t oldInclCorner = ctx.m_bEdgeIncludesInnerCorners;
                if (d == 0) ctx.m_bEdgeIncludesInnerCorners = 1;
                // A local answer is used because m_nExtAnswer may belong to the other corner
                // setting; this probe should neither reuse nor overwrite it.
                uint8_t fresh = 255;
                if (ProbeExtendedEdgeCached(0, &fresh, cache)) {
                    Add(*this, SH_KEEPKINGWITHINEXTEDGE);
                    // A result of 255 keeps both rules together; any other result lets the
                    // extended edge take the place of surrounding.
                    if (d == 255) Add(*this, SH_ASSERTBLACKKINGSURROUNDED);
                    else Clear(*this, SH_ASSERTBLACKKINGSURROUNDED);
                } else {
                    ctx.m_bEdgeIncludesInnerCorners = oldInclCorner;
                }
            }
        }
    }
    if (q.m_nBKFlights <= 1 && Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 0 &&
        q.m_nWOff >= 2 && q.m_nKingDist <= 3 && CountWhitePawnsInWideBlackKingZone() >= 3 &&
        CountBlackPawnsNextToBlackKing() >= 2 &&
        ProbeExtendedEdgeCached(0, &q.m_nExtAnswer, cache)) {
        // The wider rule replaces the narrow one, so the two edge bits are not left set together
        // here. The probe stands last in the condition and runs only after the cheap counts have
        // passed.
        Add(*this, SH_KEEPKINGWITHINEXTEDGE);
        Clear(*this, SH_KEEPKINGONTHEEDGE);
    }
    // Lone black queen
    if (Has(*this, kEdgeBits) && whiteHeavy == 0 && !q.m_bCanPromote && IsLoneFreeBlackQueen(*this)) {
        // The zero in m_shEdgeRelaxDeferMoves also matters below: if the edge probes fail, the
        // edge rule is then given up instead of being kept.
        ctx.m_nEdgeRelaxCaptureCount = 1;
        ctx.m_shEdgeRelaxDeferMoves = 0;
        ctx.m_bEdgeRelaxExtEdgeOnly = 0;
    }
    // Edge strictness
    if (Has(*this, SH_KEEPKINGONTHEEDGE)) {
        if (ctx.m_bStrictKingOnEdge == 1) {
            const uint8_t exceptions = ctx.m_bDontLetKingMoveExceptions;
            // Each exceptions setting has its own answer slot, so a result found with exceptions
            // is not taken for one without them.
            uint8_t& answer = exceptions == 1 ? q.m_nStrictAnswer1 : q.m_nStrictAnswer0;
            if (!TryKeepKingOnTheEdgeCached(1, exceptions, &answer, cache)) {
                ctx.m_bStrictKingOnEdge = 0;
                // Off the edge, a failed strict test ends the rule at once. With the king already
                // on the edge the bit stays, and the loop below tries the rule without strictness.
                if (q.m_nBKEdgeDist != 0) Clear(*this, SH_KEEPKINGONTHEEDGE);
            }
        }
        // Each round either stops or clears the exceptions, so two rounds at most.
        for (int round = 0; round < 3 && Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 0; ++round) {
            // Tells whether the edge rule held in this round. For a king off the edge the first
            // probe is skipped, so only the inner-corner probe can set it.
            bool a = false;
            if (q.m_nBKEdgeDist == 0) {
                const uint8_t exceptions = ctx.m_bDontLetKingMoveExceptions;
                uint8_t& answer = exceptions == 1 ? q.m_nStrictAnswer1 : q.m_nEdgeAnswer;
                // Any value but 255 is an earlier answer and saves the probe.
                if (answer == 255) answer = ProbeKeepKingOnTheEdge(0, exceptions, 0, cache) ? 1 : 0;
                a = answer == 1;
            }
            if (ctx.m_bDontLetKingMoveExceptions == 0 && IsCornerInnerSquareFree()) {
                // The switch changes the question, so the probe is made again without an answer
                // slot and its result replaces the earlier one.
                ctx.m_bEdgeIncludesInnerCorners = 1;
                a = ProbeKeepKingOnTheEdge(0, 0, 0, cache);
            }
            if (a) break;
            // With exceptions on and a failed probe, round 0 clears them and goes on; round 1 then
            // uses m_nEdgeAnswer and, if that fails too, falls through to the replacement below.
            if (ctx.m_bDontLetKingMoveExceptions == 1) {
                ctx.m_bDontLetKingMoveExceptions = 0;
                continue;
            }
            // A non-zero deferral keeps the edge rule despite the failed probes. Otherwise it is
            // exchanged for surrounding when a mating set-up is feasible, and for the extended
            // edge when not.
            if (ctx.m_shEdgeRelaxDeferMoves == 0) {
                Clear(*this, SH_KEEPKINGONTHEEDGE);
                Add(*this, IsMatingSetupFeasible() ? SH_ASSERTBLACKKINGSURROUNDED : SH_KEEPKINGWITHINEXTEDGE);
            }
            break;
        }
    }
    if (!Has(*this, kEdgeBits) && q.m_nBKFlights <= 2 && !q.m_bPawnsBeforePromo && WhiteOfficers(*this) > 2)
        Add(*this, SH_ASSERTBLACKKINGSURROUNDED);
    // Second sea-snake detection
    q.m_nSeaSnakeFound = 0;
    if (!Has(*this, SH_SEASNAKE) && ctx.m_bSeaSnakeDetection && m_shPliesLeft >= 17) {
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(*this, moves);
        // With no moves the value stays 0, and the reply-based detection still gets its turn.
        if (n > 0) q.m_nSeaSnakeFound = DetectSeaSnakePattern(uint8_t(n), moves);
        if (q.m_nSeaSnakeFound == 0 && m_shPliesLeft > 15)
            q.m_nSeaSnakeFound = DetectSeaSnakeByReplies();
    }
    if (Has(*this, SH_DONTLETFIGUREUNBLOCK)) ProbeWatchedFigures(255, cache);
    if (Has(*this, SH_SEASNAKE) || q.m_nSeaSnakeFound != 0) Clear(*this, SH_FINDFORCEDMATE);
    // A king without a flight square stays on the edge, strictly
    const bool almostStrict = Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 1 &&
                              ctx.m_bDontLetKingMoveExceptions == 1;
    if ((Has(*this, SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE) || almostStrict) &&
        !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank)) {
        // Whichever rule led here, the outcome is the same: edge rule on, strict, no exceptions.
        // For a rule that was already strict, only the exceptions are removed.
        Clear(*this, SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE);
        Add(*this, SH_KEEPKINGONTHEEDGE);
        ctx.m_bStrictKingOnEdge = 1;
        ctx.m_bDontLetKingMoveExceptions = 0;
    }
    if (Has(*this, SH_DONTLOSEANYFIGURES)) Clear(*this, SH_SAVEQUEEN_ROOK);
    // The comparison asks for both bits, as Has would be true for one. When both are set, the
    // figure rule stays and the queen rule goes.
    if ((m_nSpecialHeuristics & kPromotedBits) == kPromotedBits) Clear(*this, SH_DONTLETPROMOTEDQUEENMOVE);
    // Promoted-figure verification; a repeat needs a relaxed edge, so it
    // runs at most twice
    for (int round = 0; round < 2 && Has(*this, kPromotedBits); ++round) {
        // The edge rule joins the probe only if Black has an officer besides the king; otherwise
        // the promoted-figure rule is tested alone.
        const uint32_t edge =
            (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] > 0 && Has(*this, SH_KEEPKINGONTHEEDGE)) ? uint32_t(SH_KEEPKINGONTHEEDGE)
                                                                                                 : 0;
        const uint32_t bit = Has(*this, SH_DONTLETPROMOTEDFIGUREMOVE) ? SH_DONTLETPROMOTEDFIGUREMOVE
                                                                       : SH_DONTLETPROMOTEDQUEENMOVE;
        // Zero rejects the rule and clears both bits, a positive value confirms it, and a negative
        // one allows another try if the edge can still be relaxed. If it cannot, the bits stay.
        const int8_t r = ProbePromotedFigureRule(bit, edge, cache);
        if (r == 0) {
            Clear(*this, kPromotedBits);
            break;
        }
        if (r > 0) break;
        if (ctx.m_bStrictKingOnEdge == 1 && q.m_nBKEdgeDist == 0) {
            // Clearing strictness makes this branch impossible in the next round, so the retry
            // happens once, with the edge rule still set but relaxed.
            ctx.m_bStrictKingOnEdge = 0;
            ctx.m_bDontLetKingMoveExceptions = 0;
            continue;
        }
        break;
    }
    if (problem.m_pZugzwangMoves && !problem.m_pZugzwangMoves->empty()) Add(*this, SH_ZUGZWANG);
    if (Has(*this, SH_DONTLETFIGUREUNBLOCK) && DetectQueenAgainstPawnShield() == 0) {
        const bool strictEdge = Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 1 &&
                                ctx.m_bEdgeRelaxOnKingFlight == 1;
        if ((q.m_nWOff > 1 && (Has(*this, SH_ASSERTBLACKKINGSURROUNDED) || strictEdge)) ||
            q.m_nWMat > q.m_nBMat)
            ctx.m_bFigureBlockadeMark = 1;
    }
    if (Has(*this, SH_DONTLETPROMOTEDQUEENMOVE) && (TestPromotedQueenMaterialCase() || TestPromotedQueenPawnCase()))
        ctx.m_bPromotedQueenEndgame = 1;
    if (Has(*this, SH_DONTLETPROMOTEDFIGUREMOVE) && q.m_nWOff == 1 && c[PC_WN] == 1 && c[PC_WP] == 0) {
        // This exchange comes after the endgame mark above, so a queen rule gained here does not
        // set m_bPromotedQueenEndgame.
        Clear(*this, SH_DONTLETPROMOTEDFIGUREMOVE);
        Add(*this, SH_DONTLETPROMOTEDQUEENMOVE);
    }
    if (Has(*this, SH_DONTLETPROMOTEDQUEENMOVE) && CountBlackPawnsNearPromotion(false) >= 5 && CanWhiteForcePromotion()) {
        Clear(*this, SH_DONTLETPROMOTEDQUEENMOVE);
        Add(*this, SH_DONTLETBLACKQUEENCHECKTWICE);
    }
    const uint8_t diagonalSquare = ctx.m_nMainDiagonalPieceSquare;
    const uint8_t keyFigure = ctx.m_nKeyWhiteFigureSquare;
    // Both squares may be unset, so the range tests come before the diagonal test. A key figure on
    // one diagonal with the main-diagonal piece leaves the field to that rule.
    if (Has(*this, SH_DONTLEAVEMAINDIAGONAL) && diagonalSquare < 64 && Has(*this, SH_KEYWHITEFIGURE) &&
        keyFigure < 64 && AreOnDiagonal(keyFigure, diagonalSquare))
        Clear(*this, SH_KEYWHITEFIGURE);
    // From here on the edge rule is off in this case, so the rook-defender rule below no longer
    // applies.
    if (Has(*this, SH_SINGLEQUEENMATE)) Clear(*this, SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_REDUCTIONTOGLOBREGPOS);
    if (ctx.m_nRootMobileBlackPieces == 0 && WhiteOfficers(*this) >= 2 && whiteHeavy >= 1)
        q.m_shClassWord |= 0x4000;
    // Rook behind the single defender
    if (q.m_bOneDefender && q.m_nDefenderSquare < 64 && m_aSquares[q.m_nDefenderSquare] == BR &&
        Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 1 && !TestWhiteQueenLines() && q.m_nRing8 == 0) {
        Clear(*this, SH_KEEPKINGONTHEEDGE);
        Add(*this, SH_ASSERTBLACKKINGSURROUNDED);
    }
    // White king march
    if (CanWhiteKingMarchToBlackKing(1) || CanReachWhiteKingMarchWithin(1, 0)) m_shStateFlags |= 0x4000;
    // Sweeping rook
    if (DetectSweepingWhiteRook()) {
        Add(*this, SH_SWEEPINGWHITEROOK);
        const uint8_t key = ctx.m_nKeyWhiteFigureSquare;
        // The two rules clash only when the key figure is itself a rook and is either White's only
        // one or on the first rank. Then exactly one of them is kept.
        if (Has(*this, SH_KEYWHITEFIGURE) && key < 64 && m_aSquares[key] == WR &&
            (c[PC_WR] == 1 || RankOf(key) == 0)) {
            if (IsSweepingRookPreferred())
                Clear(*this, SH_KEYWHITEFIGURE);
            else Clear(*this, SH_SWEEPINGWHITEROOK);
        }
    }
    if (Has(*this, SH_FINDFORCEDMATE) && ctx.m_nVerifyHeuristics != 1 && ctx.m_bFFMPreliminaryPass == 0)
        AdjustFindForcedMateForPromotion();
    if (problem.m_bSafeMode.load() == 0) {
        // Remembers whether the edge rule was there before the call. If the call adds it, the
        // promoted-figure rule was verified without it, so the pair is probed together; on failure
        // the promoted bits go and the edge stays.
        const bool hadEdge = Has(*this, SH_KEEPKINGONTHEEDGE);
        ApplyBlockadeAndTriangleRules(q.m_nSeaSnakeFound, cache);
        if (!hadEdge && Has(*this, SH_KEEPKINGONTHEEDGE) && Has(*this, kPromotedBits)) {
            const uint32_t bit = Has(*this, SH_DONTLETPROMOTEDFIGUREMOVE) ? SH_DONTLETPROMOTEDFIGUREMOVE
                                                                           : SH_DONTLETPROMOTEDQUEENMOVE;
            if (!ProbeHeuristicSet(bit | SH_KEEPKINGONTHEEDGE, cache, 0))
                Clear(*this, kPromotedBits);
        }
    }
    if (Has(*this, SH_KEEPKINGWITHINEXTEDGE) && IsStrictExtendedEdgeCase()) ctx.m_bExtEdgeStrict = 1;
    // Near corner
    if (const uint8_t limit = GetNearCornerLimit(); limit != 0) {
        // This rule comes last and overrides the choices above: both edge rules go, the
        // promoted-figure rule becomes the queen rule, and surrounding depends only on whether
        // White has four or more bishops.
        Add(*this, SH_KEEPKINGNEARCORNER | SH_DONTLETPROMOTEDQUEENMOVE);
        ctx.m_nKingNearCornerLimit = int8_t(limit);
        Clear(*this, SH_DONTLETPROMOTEDFIGUREMOVE | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE);
        if (c[PC_WB] >= 4) Add(*this, SH_ASSERTBLACKKINGSURROUNDED);
        else Clear(*this, SH_ASSERTBLACKKINGSURROUNDED);
    }
}

// Expects ApplyLateRules to have run on the same q, because it reads m_nSeaSnakeFound. It works on
// the chosen heuristics, the problem's register and the watched figures.
void TChessboard::ApplyClosingRules(THeuristicAnalysisRun& q) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    TProbeCache* cache = (&q.m_probeCache);
    const uint8_t* c = m_aPieceCounts;

    // Register clean-up
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    if (m_nRootKind >= 2 || problem.m_bSafeMode.load()) problem.m_tempRegister.RemoveDoubtful(0, 0);
    // A spare slot, not the root: each kept position's squares are copied
    // into the scratch board, which would overwrite the root's own.
    TChessboard& scratch = trial_moves::ChildSlot(*this);
    problem.RestoreKeptMatePositions(scratch);
    // Black pawn barrier
    ctx.m_bBlackPawnBarrier = DetectBlackPawnBarrier() ? 1 : 0;
    if (ctx.m_bBlackPawnBarrier && !Has(*this, SH_SAVEQUEEN_ROOK)) {
        Add(*this, SH_SAVEQUEEN_ROOK);
        ctx.m_bSaveQueenRookCheck = 0;
        WatchBlackOfficers();
        WatchBlackPawns();
    }
    if (Has(*this, SH_DONTLETFIGUREUNBLOCK)) {
        // Placed after the barrier step, so that pawns put on the watch list there are counted as
        // well.
        if (CountWatchedBlackPawns() != 0) ctx.m_bWatchedPawnAtRoot = 1;
        ctx.m_bWatchedListSetAtRoot = 1;
        ctx.m_shWatchedListPlies = m_shPliesLeft;
    }
    // Key-move position
    if (TChessboard* k = FindKeyMovePosition()) {
        // The key-move position picks its own key figure when the root has none. The root takes
        // over only the bit, and not when its key square is the one the parent's move went to.
        if (!Has(*this, SH_KEYWHITEFIGURE)) k->ChooseKeyWhiteFigure();
        const TChessboard* keyParent = k->m_pParent;
        if ((k->m_nSpecialHeuristics & SH_KEYWHITEFIGURE) && keyParent &&
            ctx.m_nKeyWhiteFigureSquare != keyParent->m_move.m_nTo)
            Add(*this, SH_KEYWHITEFIGURE);
        TSquareList blocked{};
        const uint8_t n = k->FindBlockedBlackFigures(blocked, 0);
        TSquareList watched{};
        // The square the key move went to is left out, since what stands there has just changed.
        for (uint8_t i = 0; i < n; ++i)
            if (blocked.m_aSquares[i] != k->m_move.m_nTo) watched.Insert(blocked.m_aSquares[i]);
        if (Has(*this, SH_DONTLETFIGUREUNBLOCK)) {
            // A list that already exists is extended square by square; without one, the whole list
            // is set in a single call.
            for (uint8_t i = 0; i < watched.m_nCount; ++i) AddDontLetFigureUnblockSquare(watched.m_aSquares[i]);
        } else {
            SetDontLetFigureUnblockList(watched.m_nCount, watched.m_aSquares);
        }
        if (Has(*this, SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge == 1 &&
            k->CountWhiteOfficersWithSafeMove() == 1 && k->CountBlackPiecesAvoidingMateInOne() <= 1)
            problem.m_bSafeMode = 1;
    }
    if (Has(*this, SH_KEYWHITEFIGURE) && Has(*this, SH_DONTLETFIGUREUNBLOCK) && !Has(*this, SH_SEASNAKE) &&
        q.m_nSeaSnakeFound == 0 && WhiteOfficers(*this) > 1 && CountWhiteOfficersWithSafeMove() == 0 &&
        CountBlackPiecesAvoidingMateInOne() > 1) {
        // The officers go on the watch list before the probe, so that it runs with them included.
        WatchBlackOfficers();
        ProbeWatchedFigures(255, cache);
        problem.m_bSafeMode = 1;
    }
    if (Has(*this, SH_DONTLETFIGUREUNBLOCK) && (Has(*this, SH_SEASNAKE) || q.m_nSeaSnakeFound != 0))
        RemoveSeaSnakeSquaresFromWatchedList();
    // The sea-snake record carries no edge-release mark (no analysis writes one), so the edge rules stay as
    // chosen with the pattern.
    if (Has(*this, SH_ASSERTBLACKKINGSURROUNDED) && q.m_nBMat > q.m_nWMat)
        TuneAssertBlackKingSurrounded();
    (void)c;
}

// The start analysis's names for the watch-all additions.
uint8_t TChessboard::WatchBlackOfficers() { return WatchAllBlackOfficers(); }

uint8_t TChessboard::WatchBlackPawns() { return WatchAllBlackPawns(); }

bool TChessboard::IsCornerInnerSquareFree() {
    if (BlackKingEdgeDistance() != 0) return false;
    const int king = BlackKingSquare();
    static constexpr uint8_t kCorners[4] = {0, 7, 56, 63};
    static constexpr uint8_t kInner[4] = {9, 14, 49, 54}; // b2, g2, b7, g7
    for (int i = 0; i < 4; ++i) {
        // The corners are seven files or ranks apart, so the king is within two of one at most and
        // the first hit decides. A king on f8 is two from h8 and gets g7; one on e8 is near no
        // corner and gives false.
        if (KingDistance(king, kCorners[i]) > 2) continue;
        const uint8_t inner = kInner[i];
        return m_aSquares[inner] == 0 && !IsSquareAttackedByWhite(Fi(inner), Ra(inner));
    }
    return false;
}

bool TChessboard::IsStrictExtendedEdgeCase() {
    const uint8_t* c = m_aPieceCounts;
    // The queen is counted among the four officers, so queen, rook and two bishops are just
    // enough. The king must stand exactly one step from the edge.
    if (c[PC_WQ] == 0 || c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] < 4 || BlackKingEdgeDistance() != 1) return false;
    // Flights are counted with the king lifted, so squares it would shield from a white line piece
    // are not taken for escapes.
    return trial_moves::CountBlackKingFlightsKingLifted(*this) < 3;
}

// The tuning of the surrounded-king heuristic has no rule to build from, so
// it leaves the heuristic as the rules chose it.
void TChessboard::TuneAssertBlackKingSurrounded() {}
