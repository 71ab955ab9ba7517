// The start-position analysis: once per solve of a long problem it measures
// the root, chooses the special heuristics and their parameters by a fixed
// chain of rules (some checked by trial searches), lets the problem's options
// and the table of known positions override them, and returns the position
// classes that become the root's m_shSearchFlags.
#include <cstdlib>

#include "board/trial_moves.h"
#include "heuristics/heuristic_analysis.h"
#include "heuristics/heuristic_setup.h"
#include "heuristics/tracked_piece.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

bool IsCornerSquare(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

bool AreOnOneDiagonal(int f1, int r1, int f2, int r2) { return std::abs(f1 - f2) == std::abs(r1 - r2); }

// Some root moves leave Black few answers.
bool HasRootMovesWithFewAnswers(const TAnswerCountMap& map) {
    const int limit = map.rbegin()->first / 5;
    size_t sum = 0;
    for (const auto& [key, moves] : map) {
        if (key < 0) continue;
        if (key > limit) break;
        sum += moves.size();
    }
    return sum > 0;
}

} // namespace

void TChessboard::ResetHeuristicAnalysisState() {
    TSearchContext& c = *m_pContext;
    c.m_pRootBoard = this;
    // The word after the root pointer is the thread's id here, which stop and
    // hand-over requests are aimed at: set to -1 it would read as "every
    // thread", and a stop aimed at this thread alone would miss it.
    // A freshly chosen set is relaxed from its first step again: a solve from
    // a reached position skips the per-solve reset, and a count carried over
    // would run past the pass letters and the per-step time stamps.
    c.m_nRelaxationStep = 0;
    c.ResetPlyTables();
    c.m_nKingRouteSquareCount = 0;
    c.m_bStrictKingOnEdge = 1;
    c.m_bDontLetKingMoveExceptions = 0;
    c.m_bEdgeFlightsOnce = 0;
    c.m_nKingNearCornerLimit = 0;
    c.m_nEdgeRelaxCaptureCount = 0;
    c.m_bEdgeRelaxCountPawns = 0;
    c.m_bEdgeRelaxOnAdvancedPawn = 0;
    c.m_bEdgeIncludesInnerCorners = 0;
    c.m_nDontLoseFiguresPawnMode = 0;
    c.m_bSaveQueenRookCheck = 1;
    c.m_bApplyDLFUDynamically = 1;
    c.m_bWatchedPawnAtRoot = 0;
    c.m_bWatchedListSetAtRoot = 0;
    c.m_nMainDiagonalPieceSquare = kNoSquare;
    c.m_nSingleQueenMateKind = kNoSquare;
    c.m_aSingleQueenFixedSquares.Clear();
    c.m_aSingleQueenFreePawnSquares.Clear();
    StoreVerifyHeuristics(c, -1); // "partially"
    c.m_pfnSubSearchFilter = nullptr;
    c.m_bExtEdgeStrict = 0;
    c.m_bEdgeProbesFailed = 0;
    c.m_bBlackPawnBarrier = 0;
    c.m_nWatchedHeavyAside = 0;
    // Marks that the search leaves behind; a solve from a reached position
    // skips the per-solve reset, so they start afresh here: the relaxation
    // switches of the figure-watch and key-figure rules, the save-queen mark,
    // the sea-snake level and the quicker-mate mark.
    c.m_bFigureUnblockFallback = 0;
    c.m_bKeyWhiteFigureRelaxed = 0;
    c.m_shSaveQueenRookMarker = 0;
    c.m_nSeaSnakeLevel = 0;
    c.m_bMateBeyondIteration = 0;
    if (TChessProblem* p = m_pProblem) {
        p->m_shLFQMDepth = -1;
        p->m_seaSnakePieces.clear();
        p->m_seaSnakeMoves.clear();
        p->m_seaSnakeStoredMoves.clear();
    }
}

void TChessboard::MeasureRootForAnalysis(THeuristicAnalysisRun& run) {
    TSearchContext& c = *m_pContext;
    const uint8_t* n = m_aPieceCounts;
    run.m_bCanPromote = CanWhiteForcePromotion();
    c.m_bWhiteCanForcePromotion = run.m_bCanPromote;
    c.m_nRootBlackHeavyPieces = uint8_t(n[PC_BQ] + n[PC_BR]);
    c.m_nRootWhiteHeavyPieces = uint8_t(n[PC_WQ] + n[PC_WR]);
    c.m_nRootWhiteMinorPieces = uint8_t(n[PC_WB] + n[PC_WN]);
    c.m_nRootImmobileWhiteFigures = CountImmobileWhiteFigures();
    uint8_t trappedDetail = 0;
    run.m_bQueenTrapped = n[PC_WQ] != 0 && IsWhiteQueenTrapped(&trappedDetail);
    c.m_bWhiteQueenTrapped = run.m_bQueenTrapped;
    const int trapped = run.m_bQueenTrapped ? 1 : 0;
    run.m_nWQ = uint8_t(n[PC_WQ] - trapped);
    run.m_nWQR = uint8_t(n[PC_WQ] + n[PC_WR] - trapped);
    run.m_nWOff = uint8_t(n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] - trapped);
    CountPiecesAndPawns(run.m_nPieces, run.m_nPawns, run.m_nWPieces, run.m_nWPawns);
    run.m_nBPieces = uint8_t(run.m_nPieces - run.m_nWPieces);
    run.m_nBMen = uint8_t(run.m_nBPieces + n[PC_BP]);
    run.m_nMen = uint8_t(run.m_nPieces + run.m_nPawns);

    // Every heuristic the position carried before is dropped here. The state
    // word follows the new set at once: the rules' trial moves and searches
    // carry it into their positions, and a word left from the old set would
    // key their register entries under heuristics no longer in force.
    m_nSpecialHeuristics =
        DetectReductionToGlobalRegister() ? uint32_t(SH_REDUCTIONTOGLOBREGPOS) : 0u;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();

    const uint8_t king = BlackKingSquare();
    run.m_nBKFlights = trial_moves::CountBlackKingFlightsKingLifted(*this);

    c.m_nRootMobileBlackPieces = CountMobileBlackPieces(true);
    // The node filter prefers quiet bishop and king steps in long solves
    // where bishops face many black pawns that can still move.
    c.m_bBishopAgainstPawns =
        uint8_t(n[PC_WB] != 0 && m_shPliesLeft > 15 && CountOtherMobileBlackPawns(kNoSquare) > 2);
    UpdateWrongBishopFlag();
    run.m_nWMat = 9 * n[PC_WQ] + 5 * n[PC_WR] + 3 * (n[PC_WB] + n[PC_WN]) + n[PC_WP];
    run.m_nBMat = 9 * n[PC_BQ] + 5 * n[PC_BR] + 3 * (n[PC_BB] + n[PC_BN]) + n[PC_BP];
    c.m_shRootWhiteMaterial = uint16_t(run.m_nWMat);
    c.m_shRootBlackMaterial = uint16_t(run.m_nBMat);
    c.m_shRootWhitePawnsOnSeventh = CountWhitePawnsOnSeventh();

    run.m_nKingDist = uint8_t(KingDistance(WhiteKingSquare(), king));
    run.m_bBKCorner = IsCornerSquare(m_nBlackKingFile, m_nBlackKingRank);
    run.m_nBKEdgeDist = uint8_t(BlackKingEdgeDistance());
}

// SH_DONTLEAVEMAINDIAGONAL: Black's only useful defender stands on a long
// diagonal between its cornered king and a white bishop, and White cannot
// simply take it.
void TChessboard::ApplyMainDiagonalRule(THeuristicAnalysisRun& run) {
    TSearchContext& c = *m_pContext;
    if (c.m_nRootMobileBlackPieces > 3) return;
    TSquareList defenders;
    defenders.Clear();
    if (ListBlackMenAvoidingMateInOne(&defenders) != 1 || defenders.m_nCount != 1) return;
    const uint8_t s = defenders.m_aSquares[0];
    run.m_bOneDefender = true;
    run.m_nDefenderSquare = s;
    const int sf = FileOf(s), sr = RankOf(s);
    if (sf != sr && sf + sr != 7) return;
    if (!IsBlackPiece(m_aSquares[s]) || (m_aSquares[s] & 0x84) != 0x84) return;
    if (!IsCornerSquare(m_nBlackKingFile, m_nBlackKingRank)) return;
    if (!AreOnOneDiagonal(sf, sr, m_nBlackKingFile, m_nBlackKingRank)) return;

    TChessMove moves[kMaxMoves];
    const uint8_t count =
        m_bPieceSquaresValid ? GenerateWhiteMovesToSquareByPieceList(moves, s) : GenerateWhiteMovesToSquare(moves, s);
    uint8_t bishop = kNoSquare;
    for (uint8_t i = 0; i < count && bishop == kNoSquare; ++i) {
        const uint8_t from = moves[i].m_nFrom;
        if (m_aSquares[from] == WB &&
            AreOnOneDiagonal(FileOf(from), RankOf(from), m_nBlackKingFile, m_nBlackKingRank))
            bishop = from;
    }
    TChessboard* const child = &c.m_aBoardStack[m_shPliesLeft];
    for (uint8_t i = 0; i < count; ++i) {
        *child = *this;
        child->m_pParent = this;
        TChessMove move = moves[i];
        if (!child->MakeWhiteMove(move)) continue;
        if (child->m_nBlackChecker != kNoSquare || child->CanBlackMove()) return;
    }
    if (bishop == kNoSquare) return;
    if (!IsSquareStrictlyBetween(int8_t(sf), int8_t(sr), m_nBlackKingFile, m_nBlackKingRank,
                                 int8_t(FileOf(bishop)), int8_t(RankOf(bishop))))
        return;
    m_nSpecialHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
    c.m_nMainDiagonalPieceSquare = s;
    if (m_pProblem) m_pProblem->m_bSafeMode = 1;
}

bool TChessboard::IsKeySquareFarFromBlackKing(uint32_t packedKey) const {
    // Up to four squares below a leading 255 byte; with four squares the
    // 255 has been shifted out, so the squares are read up to a 255 byte.
    if (packedKey == 255) return false;
    const uint8_t king = BlackKingSquare();
    for (int k = 0; k < 4; ++k, packedKey >>= 8) {
        const uint8_t square = uint8_t(packedKey & 0xFF);
        if (square == 255) break;
        if (square < 64 && KingDistance(square, king) > 2) return true;
    }
    return false;
}

// The further blockade, triangle-square and single-queen rules are not
// settled, so none of them fires; the safe-mode detector runs here, with the
// late rules' sea-snake count and trial cache, or with neither on the
// few-men path.
void TChessboard::ApplyBlockadeAndTriangleRules(uint8_t seaSnakeCount, TProbeCache* pCache) {
    if (!m_pProblem) return;
    ShouldForceSafeMode(seaSnakeCount != 0, pCache);
}

uint16_t TChessboard::PrepareHeuristicAnalysis(uint8_t, void* pAnswerCountMap) {
    TSearchContext& c = *m_pContext;
    TChessProblem* const problem = m_pProblem;
    THeuristicAnalysisRun run;
    run.m_pAnswerMap = static_cast<const TAnswerCountMap*>(pAnswerCountMap);

    // 1-2: start state and measurements.
    ResetHeuristicAnalysisState();
    run.m_bKeep800 = (m_shSearchFlags & AC_PRECALCULATED_DATA) != 0;
    MeasureRootForAnalysis(run);

    // 3-5: main diagonal, sea snake, single queen.
    ApplyMainDiagonalRule(run);
    {
        TSeaSnakeParameters record;
        run.m_seaSnakeRoute.clear();
        AnalyseSeaSnakeLine(record, c.m_seaSnakeAuxBlock, run.m_seaSnakeRoute);
        if (record.IsValid()) {
            m_nSpecialHeuristics |= SH_SEASNAKE;
            c.m_seaSnakeParams = record;
            // The king-region heuristics read the same record.
            c.m_trackedPiece = record.AsTrackedPiece();
        }
    }
    if (DetectSingleQueenMate()) ClassifyPiecesForBlockade(c.m_aSingleQueenFixedSquares, c.m_aSingleQueenFreePawnSquares);

    // Squares only the white queen guards, far from the black king.
    const uint8_t* n = m_aPieceCounts;
    const bool blackHasOfficer = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] != 0;
    if (!blackHasOfficer && n[PC_BP] != 0 &&
        ((run.m_nWOff == 1 && run.m_nWQ == 1) || (run.m_nWOff == 0 && run.m_bCanPromote)))
        run.m_bQGK = IsKeySquareFarFromBlackKing(MakeQueenGuardedSquaresKey());

    // 7-8.
    m_nSpecialHeuristics |= SH_3MOVESTOMATE;
    const int whiteMen = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] + n[PC_WP];
    if (whiteMen == 1 && n[PC_WB] == 1) run.m_shClassWord |= AC_LONE_WHITE_BISHOP;

    if (run.m_nMen <= 7) {
        // Few men; the endgame stage decides the word.
        uint16_t word = AnalyseEndgameHeuristics(1, run.m_bKeep800, &run.m_probeCache);
        word |= run.m_shClassWord & AC_LONE_WHITE_BISHOP;
        if (run.m_bQGK) m_nSpecialHeuristics &= ~uint32_t(SH_AREKINGSNEAR);
        if (n[PC_BQ] != 0 && HasSpecialHeuristic(SH_DONTLETBLACKQUEENCHECKTWICE) &&
            ShouldLimitBlackQueenChecks() == 0)
            m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETBLACKQUEENCHECKTWICE);
        ApplyBlockadeAndTriangleRules(0, nullptr);
        if (problem) problem->ApplySpecialHeuristicOptions(*this);
        run.m_shClassWord = word;
    } else {
        // Many men; the endgame stage runs for its effects only.
        const bool skipStage = run.m_nMen > 12 && run.m_nWPieces + run.m_nWPawns > 6 && run.m_nBPieces > 2 &&
                               run.m_nWPieces > 2;
        if (!skipStage) {
            AnalyseEndgameHeuristics(0, run.m_bKeep800, &run.m_probeCache);
            run.m_bStage2Ran = true;
            run.m_bFewNeighbours = HasBlackKingFewOwnNeighbours();
            if (run.m_bFewNeighbours && (run.m_nWOff == 0 || run.m_nBKFlights > 1))
                run.m_shClassWord |= AC_FEW_NEIGHBOURS;
        }
        if (run.m_nPieces >= 12) run.m_shClassWord |= AC_MANY_PIECES;
        if (IsWhiteForceLight()) run.m_shClassWord |= AC_LIGHT_WHITE_FORCE;
        if (run.m_nBMen == 1) run.m_shClassWord |= AC_BARE_BLACK_KING;

        // 11-12.
        ApplyMaterialRules(run);
        ApplyBlackKingConfinementRules(run, &run.m_probeCache);

        // The answer map (a missing one reads as empty rather than through a
        // null pointer).
        if (!run.m_pAnswerMap || run.m_pAnswerMap->empty()) {
            if (problem) problem->ApplySpecialHeuristicOptions(*this);
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            return run.m_shClassWord;
        }
        if (HasRootMovesWithFewAnswers(*run.m_pAnswerMap) ||
            (run.m_nBMat >= 15 && (3 * run.m_nWMat) / 2 <= run.m_nBMat))
            run.m_shClassWord |= AC_FEW_ANSWERS;

        // 14-16.1.
        ApplyLateRules(run);
        ApplyClosingRules(run);
    }

    // Finish.
    if (UsePredefinedIndications.load() != 0 || (problem && problem->m_bUsePredefinedSettings))
        ApplyPredefinedAdditionalHeuristics(*this);
    const bool mainPath = run.m_nMen > 7;
    if (mainPath && problem && problem->m_bSafeMode.load() == 0) SetSafeModeForSingleWhiteMan();
    if (problem && problem->m_pPassRecord && problem->m_pPassRecord->m_nPlainSearchPasses > 0) {
        m_nSpecialHeuristics = 0;
        m_nHeuristicStateWord = 0;
        m_nRootKind = 2;
    }
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    if (mainPath && run.m_bKeep800) run.m_shClassWord |= AC_PRECALCULATED_DATA;
    return run.m_shClassWord;
}
