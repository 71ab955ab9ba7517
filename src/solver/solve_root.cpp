// The single-threaded root driver: prepares the root, generates and filters
// White's first moves, tries cheap proofs first and then searches every open
// move in up to three passes (quick proof, heuristic pass, final pass),
// relaxing the special heuristics between them.
#include "solver/solve_root.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <thread>

#include "heuristics/forced_find_forced_mate.h"
#include "heuristics/heuristic_setup.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"
#include "search/ffm_candidates.h"
#include "search/ffm_root.h"
#include "search/node_filter.h"
#include "search/search_context.h"
#include "solver/admission_test.h"
#include "solver/quick_proof.h"
#include "platform/ticks.h"
#include "problem/move_entry.h"
#include "search/search_results.h"

// Only the low five bits of the promotion byte take part, so flag bits do not hide a duplicate:
// 0x85 and 0x05 differ by 0x80, which the mask drops, and the moves count as the same.
bool IsMoveInVector(const std::vector<TChessMove>& vector, uint8_t from, uint8_t to, uint8_t promotion) {
    for (const TChessMove& m : vector)
        if (m.m_nFrom == from && m.m_nTo == to && ((m.m_nPromotion ^ promotion) & 0x1F) == 0) return true;
    return false;
}

TChessMove GetLastMove(const std::vector<TChessMove>& vector) { return vector.back(); }

// Both conditions are needed: a marked move with score 0 is not counted. SolveRoot turns the
// result into the thread count it asks for.
uint8_t CountMarkedScoredMoves(const TChessboard&, uint8_t count, const TChessMove* moves) {
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i)
        if ((moves[i].m_nPromotion & kRootFilterMark) && moves[i].m_nScore != 0) ++n;
    return n;
}

namespace {

// Long notation of a root move, read on the root position. En passant is a
// capture too: an empty arrival square would write it as a quiet move.
void RootMoveText(const TChessboard& root, const TChessMove& move, char (&text)[kMoveTextSize + 1]) {
    // The buffer is one longer than kMoveTextSize, so clearing it whole leaves a terminating zero
    // behind the longest text.
    std::memset(text, 0, sizeof(text));
    const uint8_t piece = root.m_aSquares[move.m_nFrom];
    const bool enPassant = (piece & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo) &&
                           root.m_aSquares[move.m_nTo] == 0;
    MoveToText(move, text, piece, root.m_aSquares[move.m_nTo] != 0 || enPassant);
}

// The text lives on this stack frame, so the callback may read it only while it runs. The
// description is handed on as it comes and may be null.
void ReportSolution(TChessProblem& problem, const TChessboard& root, const TChessMove& move,
                    const wchar_t* description) {
    if (!problem.m_pfnResultCallback) return;
    char text[kMoveTextSize + 1];
    RootMoveText(root, move, text);
    problem.m_pfnResultCallback(MoveToUint32(move), text, problem.GetNumber(), description);
}

// The tests use >= because several solutions can arrive at once, from the root filter for
// instance. With only OF_STOPON3SOL set, two solutions let the solve go on and three or more end
// it.
bool StopRulesHold(const TChessProblem& problem, size_t solutions) {
    return ((problem.m_nOptionFlags & OF_STOPONDUAL) && solutions >= 2) ||
           ((problem.m_nOptionFlags & OF_STOPON3SOL) && solutions >= 3) || (problem.m_bStopOn4Sol && solutions >= 4);
}

// A request of this state aimed at this thread, confirmed under the lock.
bool ConfirmRequest(TChessProblem& problem, const TSearchContext& context, uint8_t state) {
    // State and addressee belong together. Reading both under the lock keeps another thread from
    // replacing the request between the two tests.
    problem.LockRunState();
    const bool holds = problem.m_nRunState.load() == state && IsAimedAt(problem, context);
    problem.UnlockRunState();
    return holds;
}

// The plain atomic read comes first, so the lock is taken only once a stop is really posted.
bool IsStopForThisThread(TChessProblem& problem, const TSearchContext& context) {
    return problem.m_nRunState.load() == RS_STOP && ConfirmRequest(problem, context, RS_STOP);
}

// Whether the root should consult precalculated data.
bool DecidePrecalculatedData(TChessboard& root, bool bTrueRoot) {
    // Two routes lead to the answer. Above 10 plies, with a memory share configured, the position
    // may ask the global register set for a register. Shorter solves, and positions that do not
    // qualify there, fall through to a look at a register that is already loaded.
    const uint16_t plies = root.m_shPliesLeft;
    const TSearchContext& context = *root.m_pContext;
    const bool whiteQueen = root.m_aPieceCounts[PC_WQ] != 0;
    bool typeCodeTest = true;
    if (plies > 10 && MaxMemRatioForPrecalculatedData.load() != 0) {
        // Kings are left out of the count, so the limit of five below means at most seven men on
        // the board. Bare kings return false at once.
        int pieces = 0;
        for (uint8_t code : root.m_aSquares)
            if (code && (code & 0x1F) != PK_KING) ++pieces;
        bool askRegister = false;
        if (pieces == 0) return false;
        if (pieces <= 5) {
            askRegister = true;
        } else {
            // The capture test has to look at the parent's board, because on this one the moved
            // piece already stands on the arrival square. Without a parent neither a capture nor a
            // promotion is assumed.
            const TChessboard* parent = root.m_pParent;
            const TChessMove& last = root.m_move;
            const bool captured = parent && !last.IsNull() && parent->m_aSquares[last.m_nTo] != 0;
            const bool promoted = parent && last.PromotionKind() != 0;
            if (root.HasSpecialHeuristic(SH_SINGLEQUEENMATE) ||
                ((bTrueRoot || captured || promoted) &&
                 (root.IsBlackBlockedWithoutWhiteQueen(false) || root.IsBlackBlockedWithoutWhiteQueen(true)))) {
                // The order of the cases matters: a true root always asks, then a missing white
                // queen refuses, then a move that was no capture asks. A capture on one of the
                // fixed squares asks only if the square is also among the free pawn squares.
                if (bTrueRoot) {
                    askRegister = true;
                } else if (!whiteQueen) {
                    return false;
                } else if (!captured) {
                    askRegister = true;
                } else if (context.m_aSingleQueenFixedSquares.Contains(last.m_nTo)) {
                    if (!context.m_aSingleQueenFreePawnSquares.Contains(last.m_nTo)) return false;
                    askRegister = true;
                } else {
                    askRegister = true;
                }
            }
        }
        if (askRegister) {
            TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &root);
            if (!reg) return false;
            // The packed buffer may be null, so it is tested before its location is asked for.
            auto* const packed = reg->GetPackedBuffer();
            const bool onDisk = reg->UsesDiskAccess() || (packed && packed->IsOnDisk());
            // A register on disk is used only from 13 plies up: 12 plies with disk access give
            // false, 13 give true. A register in memory has no such limit.
            const bool on = !(onDisk && plies < 13);
            // The answer is worked out before the release, since the register must not be touched
            // afterwards.
            g_globalRegisterSet.ReleaseRegister(reg, false);
            return on;
        }
        typeCodeTest = true;
    }
    // With 3 or 4 plies left a white queen is required, from 5 plies on it is not, and with 2 or
    // fewer the answer is false.
    if (typeCodeTest && plies > 2 && (plies > 4 || whiteQueen)) {
        const TGlobalRegister* reg = PeekGlobalRegister(root);
        return reg && reg->IsLoaded() && !reg->UsesDiskAccess();
    }
    return false;
}

// With one ply left only a checking move can mate, so quiet moves are not generated at all. That
// test comes before the one for a white king in check, which otherwise limits the list to
// evasions.
int GenerateRootMoves(TChessboard& root, int nPlies, TChessMove* moves, int capacity) {
    if (nPlies == 1) return root.GenerateWhiteCheckingMoves(moves);
    if (root.m_nWhiteChecker != kNoSquare) return root.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsWhitePiece(root.m_aSquares[s])) continue;
        count += root.GenerateWhitePieceMoves(s, moves + count);
        // A queen has at most 27 moves, so 32 free entries hold whatever the next piece adds. The
        // test after each piece keeps that room, and the array must be larger than kMaxMoves by
        // more than this reserve.
        if (count > capacity - 32) break; // more than any legal position has
    }
    return std::min(count, int(kMaxMoves));
}

// The depth of the problem's start position takes precedence over that of the given root, so a
// root reached later in the play gets a register of the same size basis.
uint32_t RegisterBucketCount(const TChessProblem& problem, const TChessboard& root) {
    const uint16_t plies =
        problem.GetStartPosition() ? problem.GetStartPosition()->m_shPliesAtRoot : root.m_shPliesAtRoot;
    // Dividing to MiB before multiplying keeps the product small. With 8 GiB of memory and a ratio
    // of 25 this is 8192 * 25 / 100 = 2048 MiB.
    const uint64_t budgetMiB = GetTotalPhysicalMemory() / (1024 * 1024) * MaxMemRatioForTempReg.load() / 100;
    return TemporaryRegisterBucketCount(plies, budgetMiB);
}

// Without solve settings the answer is false, so the register may be cleared. A clear flag of 0
// protects its entries at both places where SolveRoot would clear them.
bool KeepsRegisterOfEarlierStage(const TChessProblem& problem) {
    return problem.m_pSolveSettings && problem.m_pSolveSettings->m_nClearFlag == 0;
}

// Closes the thread's search-tree log when the logging driver ends.
struct TMovesLogCloser {
    TSearchContext& m_context;
    // A destructor does this because SolveRoot has many early returns, and the log must be closed
    // on each of them.
    ~TMovesLogCloser() { m_context.CloseMovesLog(); }
};

} // namespace

// Takes the black bishop off the board when the bishops stand on opposite colours and the tests
// find play on White's bishop colour enough. The restriction and the board are written only after
// the last test. Nothing here puts the bishop back: SolveRoot keeps a copy of the root for that,
// and a child board is simply overwritten.
bool TChessboard::ApplyOneColorReduction() {
    if (!HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) || !m_bPieceSquaresValid || (m_nMoveRestriction & MR_MODE))
        return false;
    const bool reached = m_pProblem && m_pProblem->m_bReachedPositionSearch;
    // At the root itself the reduction is allowed only for a search of a reached position; deeper
    // nodes pass this test either way.
    if (m_shPliesLeft == m_shPliesAtRoot && !reached) return false;
    if (m_shPliesLeft <= 12 || m_nWhiteChecker != kNoSquare) return false;
    const uint8_t* c = m_aPieceCounts;
    // No queens, rooks or black knights may be left, and each side must have exactly one bishop.
    // White knights and pawns of both colours are allowed and get their own tests below.
    if (c[PC_WQ] || c[PC_BQ] || c[PC_WR] || c[PC_BR] || c[PC_BN] || c[PC_WB] != 1 || c[PC_BB] != 1) return false;

    uint8_t whiteBishop = kNoSquare, blackBishop = kNoSquare;
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aSquares[s] == WB) whiteBishop = s;
        if (m_aSquares[s] == BB) blackBishop = s;
    }
    if (whiteBishop == kNoSquare || blackBishop == kNoSquare) return false;
    // The parity of file plus rank tells the square colours apart: a1 gives 0 and h1 gives 1.
    auto colourOf = [](uint8_t s) { return (FileOf(s) + RankOf(s)) & 1; };
    const int colour = colourOf(whiteBishop);
    if (colourOf(blackBishop) == colour) return false;

    // Under this heuristic a watched figure has to stay on the board, so a watched bishop rules
    // the reduction out.
    if (HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK))
        for (uint8_t watched : m_aWatchedFigures)
            if (watched == blackBishop) return false;
    // With black pawns on the board the bishop needs at least five moves; four or fewer refuse. A
    // bishop has at most 13 moves, so the buffer is large enough.
    if (c[PC_BP]) {
        TChessMove bishopMoves[32];
        if (GenerateBlackPieceMoves(blackBishop, bishopMoves) <= 4) return false;
    }
    if (!IsBlackBishopOutOfPlay(blackBishop) || colourOf(WhiteKingSquare()) != colour ||
        !AreAllWhiteKnightsNeededAtBlackKing() || !ArePawnsFitForOneColorPlay(colour))
        return false;
    if (c[PC_WN]) {
        // One knight off the bishop's colour is enough to refuse.
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == WN && colourOf(s) != colour) return false;
        if (!AreWhiteKnightsSoleGuardsNearBlackKing()) return false;
    }

    // The mode comes from the colour left out: bishop colour 0 stores 2, colour 1 stores 1. It is
    // never 0, and a mode already set makes the first test of this method refuse a second
    // reduction.
    m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_MODE) | ((colour ^ 1) + 1));
    // The word is computed with the new restriction in place but with the bishop still on the
    // board.
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    LiftPiece(blackBishop);
    return true;
}

// Runs a solve on the calling thread. The root must have its problem and context set, and it is
// changed: plies left, root kind, search flags and heuristics. A false bPrepareOnly or a root that
// is no true root of more than 3 plies leads on to the passes. Early returns skip the end report,
// so the caller must go by the result byte and the solution vector.
template <int LogMoves>
uint8_t SolveRoot(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions, bool bStopBeforeFinalPass,
                  bool bMayRequestThreads, bool bFreshRegister, bool bPrepareOnly, bool bReportEnd,
                  uint8_t nFirstRootKind) {
    TChessboard& root = *pRoot;
    TChessProblem& problem = *root.m_pProblem;
    TSearchContext& context = *root.m_pContext;
    const bool reached = problem.m_bReachedPositionSearch != 0;
    // Must be read before m_shPliesLeft is overwritten with nPlies below, or a call with another
    // depth would be judged wrongly.
    const bool trueRoot = root.m_shPliesLeft == root.m_shPliesAtRoot;
    const uint16_t plies = uint16_t(nPlies);

    // Context, register.
    if (trueRoot) {
        // A search of a reached position keeps the context as it stands; any other true root
        // starts from a reset one.
        if (!reached) context.ResetForSolve(true);
        context.m_pRootBoard = pRoot;
    }
    const bool clearOnStart = ClearRegisterOnStartSolving.load() != 0;
    if (clearOnStart && bFreshRegister && !KeepsRegisterOfEarlierStage(problem)) problem.m_tempRegister.Clear(0, false);
    const uint32_t bucketCount = RegisterBucketCount(problem, root);
    problem.m_tempRegister.Resize(bucketCount, true);

    // Start of state.
    problem.m_foundSolutions.m_moves.clear();
    context.m_bKeyWhiteFigureRelaxed = 0;
    root.m_shPliesLeft = plies;
    root.m_nRootKind = nFirstRootKind;
    // A pause or a stop the user asked for while the solve was starting holds.
    problem.EnterRunStateAtDriverStart();
    problem.m_nRunningWorkers = 0;
    context.m_nThreadId = 0;
    context.m_nThreadsAllowed = 1;
    // Left empty without logging. With logging it closes the log on whichever return is taken.
    std::optional<TMovesLogCloser> logCloser;
    if constexpr (LogMoves != 0) logCloser.emplace(TMovesLogCloser{context});
    const TPassCountSpan passCount(context, problem);
    uint8_t restrictedPasses = 0; // the relaxation steps of the account

    // Precalculated data.
    if (DecidePrecalculatedData(root, trueRoot))
        root.m_shSearchFlags |= SF_PRECALCULATED_DATA;
    else
        root.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);

    // Early thread request. After a No the problem's driver calls again with
    // the request forbidden, so it needs no mark of its own.
    if (bMayRequestThreads && plies >= 13 && (root.m_shSearchFlags & 0x20) && pSolutions && pSolutions->size() >= 4 &&
        !((*pSolutions)[0].m_nPromotion & 0x40))
        return 252;

    // Root moves.
    TChessMove moves[kMaxMoves + 64];
    // The 64 entries beyond kMaxMoves are the headroom GenerateRootMoves needs for its check after
    // each piece.
    uint8_t count = uint8_t(GenerateRootMoves(root, nPlies, moves, int(std::size(moves))));
    const bool solveMode1 = (problem.m_nSolveMode & SM_FIRST_SOLUTION) != 0;

    // Filter and preparations at the true root.
    if (nPlies > 3 && trueRoot) {
        // The filters put decided moves at the front, so this number is also the length of the
        // proven prefix. With 4 or 5 plies the moves are only sorted and it stays 0.
        int decided = 0;
        if (reached) {
            uint8_t filterDecided = 0, levelHint = 0, retry = 0;
            count = root.FilterNodeMoves(count, moves, filterDecided, levelHint, false, retry);
            decided = filterDecided;
        } else if (nPlies <= 5) {
            count = root.ScoreAndSortWhiteMoves(count, moves);
        } else {
            count = root.FilterRootMoves(count, moves, &decided);
        }
        if (!reached) ApplyForcedFindForcedMate(root); // test switch, off in the program
        if (!reached) {
            SetRootProgressRounds(problem, root);
        }
        // Takes effect at the first-kind test before the passes: if the heuristic pass would come
        // first, the 2 is kept and the solve starts with the final pass. Any other first kind
        // overwrites it.
        if (root.m_nSpecialHeuristics == 0 && !bMayRequestThreads) root.m_nRootKind = 2;

        if (decided > 0 && pSolutions) {
            for (int i = 0; i < decided && i < count; ++i)
                if (!IsMoveInVector(*pSolutions, moves[i].m_nFrom, moves[i].m_nTo, moves[i].m_nPromotion))
                    pSolutions->push_back(moves[i]);
            // Both returns come before the callback loop, so the caller finds these solutions in
            // the vector without a report from here.
            if (solveMode1) return 1;
            if (StopRulesHold(problem, pSolutions->size())) return 1;
            if (problem.m_pfnResultCallback) {
                // Runs over the whole vector, so solutions the caller passed in are reported as
                // well.
                for (const TChessMove& move : *pSolutions) {
                    problem.AddSolution(move);
                    ReportSolution(problem, root, move, nullptr);
                }
            }
            // Recorded keys leave the list, so the passes do not spend a search on them again.
            count = RemoveMovesInVector(&root, count, moves, *pSolutions);
        }
        if (bPrepareOnly) return 255;

        {
            // Without a solution vector the keys are dropped, but the heuristic
            // set changes all the same.
            std::vector<TChessMove> dropped;
            if (root.CollectSingleQueenMateMoves(pSolutions ? *pSolutions : dropped) && solveMode1) return 1;
        }

        const uint8_t marked = CountMarkedScoredMoves(root, count, moves);
        if (nPlies > 13 && marked > 1 && bMayRequestThreads && !context.m_bNoThreadRequest &&
            !problem.m_bThreadCountRenegotiated && !problem.m_bThreadRequestMade) {
            // Set before returning, so that the next call for this problem does not ask again but
            // goes on to solve.
            problem.m_bThreadCountRenegotiated = 1;
            problem.m_bThreadRequestMade = 1;
            // Five marked moves give 251. The cap of 127 gives 129 as the smallest value, well
            // clear of the result 1, and at least two marked moves are needed to get here, so 255
            // stays free for a prepared root.
            return uint8_t(256 - std::min<int>(marked, 127));
        }

        problem.m_nSolveStartTick = TickCount64();
        if (context.m_bZugzwangTriangleFirst && root.MatchesZugzwangTrianglePattern(context.m_zugzwangTrianglePattern))
            MoveZugzwangTriangleMovesFirst(root, count, moves);

        // Taken before the relaxation on the next line, so the context keeps the set as it was
        // until then.
        context.m_nRootHeuristics = root.m_nSpecialHeuristics;
        root.RelaxKeepKingOnTheEdgeForFindForcedMate();
        // Cleared so that the choice of key after the probe cannot pick up a move from earlier
        // work.
        context.m_zugzwangMateMove = TChessMove{0, 0, 0, 0};

        if (nPlies >= 21) {
            TChessMove probeMove{0, 0, 0, 0};
            if (root.ProbePinnedRookNullMove(&probeMove)) {
                // A move left in the context during the probe takes precedence over the one the
                // probe returns.
                const TChessMove key = context.m_zugzwangMateMove.IsNull() ? probeMove : context.m_zugzwangMateMove;
                if (pSolutions) {
                    if (!IsMoveInVector(*pSolutions, key.m_nFrom, key.m_nTo, key.m_nPromotion))
                        pSolutions->push_back(key);
                    if (solveMode1) return 1;
                    if (problem.GetStopRelaxHeuristicsOnFirstSolution()) problem.StopRelaxingHeuristics();
                    ReportSolution(problem, root, GetLastMove(*pSolutions), problem.GetDescription().c_str());
                    if (StopRulesHold(problem, pSolutions->size())) return 1;
                    count = RemoveMovesInVector(&root, count, moves, *pSolutions);
                }
            }
        }
    } else if (nPlies > 3) {
        root.m_nHeuristicStateWord = root.ComputeHeuristicStateWord();
    }
    // Pass set-up.
    uint8_t results[kMaxMoves + 64];
    // 255 has bit 7 set, so every move starts as open.
    std::memset(results, 255, sizeof(results));
    // Starts at the full count so that the first pass is not taken for finished. An empty list
    // ends the loop there, with result 0.
    int openCount = count;
    // When the register is not cleared for this call, the solve begins with the quick proof
    // whatever kind was asked for.
    const uint8_t firstKind = (clearOnStart && bFreshRegister) ? nFirstRootKind : 0;
    // The copy must be taken before the reduction, as it is the only place the lifted bishop is
    // kept.
    const TChessboard saved = root;
    bool reduced = root.ApplyOneColorReduction();
    if (bFreshRegister && !KeepsRegisterOfEarlierStage(problem)) {
        // Drops what the preparation may have entered. The kept mate positions are then put back
        // through a scratch copy, so the root is not disturbed.
        problem.m_tempRegister.Clear(0, false);
        problem.m_tempRegister.Resize(bucketCount, true);
        TChessboard scratch = root;
        problem.RestoreKeptMatePositions(scratch);
    }
    context.m_aMoveCountByPly[plies] = count;
    // The list lies on this call's stack, so the pointer must not be used after SolveRoot returns.
    context.m_apMoveListByPly[plies] = moves;
    if (!reached) problem.m_nRootMoveCount = count;

    // Puts the bishop of the one-colour reduction back; the passes' changes stay.
    auto undoReduction = [&]() {
        // The undo runs before the final pass, on returns from the passes and at the end. The flag
        // makes repeated calls harmless; without it a later call would bring back the old board
        // again.
        if (!reduced) return;
        // The current state is set aside first, because the assignment from the saved board
        // overwrites the root kind, heuristics and flags the passes have changed.
        const TChessboard now = root;
        root = saved;
        root.m_nRootKind = now.m_nRootKind;
        root.m_nSpecialHeuristics = now.m_nSpecialHeuristics;
        root.m_shSearchFlags = now.m_shSearchFlags;
        root.m_nHeuristicStateWord = root.ComputeHeuristicStateWord();
        reduced = false;
    };

    // The engine's progress display, after a move searched or recorded.
    auto reportProgress = [&]() {
        if (!pSolutions) return;
        if (TSearchObserverCallback observer = GetSearchObserverCallback()) {
            observer(&root, nullptr);
            context.m_nLastProgressTick = TickCount64();
        }
    };

    uint8_t result = 0;
    // Records move k; true when the solve ends here.
    auto record = [&](const TChessMove& move) -> bool {
        // Set before the duplicate test, so a key already in the vector still makes the solve
        // return 1.
        result = 1;
        if (root.m_nRootKind >= 1 && trueRoot) problem.SaveHeuristicSettings(root);
        if (!pSolutions || IsMoveInVector(*pSolutions, move.m_nFrom, move.m_nTo, move.m_nPromotion)) return false;
        pSolutions->push_back(move);
        // In first-solution mode the solve ends before the callback, and the move is found in the
        // vector only.
        if (solveMode1) return true;
        if (problem.GetStopRelaxHeuristicsOnFirstSolution()) problem.StopRelaxingHeuristics();
        ReportSolution(problem, root, move, problem.GetDescription().c_str());
        return StopRulesHold(problem, pSolutions->size());
    };

    // First kind.
    if (!(firstKind == 1 && root.m_nSpecialHeuristics == 0 && root.m_nRootKind == 2)) root.m_nRootKind = firstKind;

    // Passes.
    while (root.m_nRootKind <= 2) {
        // Reached when the caller asked for the final pass but the register was kept: the quick
        // proof runs first, and the heuristic pass is then passed over.
        if (nFirstRootKind == 2 && root.m_nRootKind == 1) root.m_nRootKind = 2;
        // With every heuristic switched off (the test switch) the heuristic
        // pass would only run the reply ordering's cut-offs and leave its
        // answers doubtful: the reference search is the final pass alone, as
        // on several threads.
        if (root.m_nRootKind == 1 && root.m_nSpecialHeuristics == 0 && SpecialHeuristicsOff.load() != 0)
            root.m_nRootKind = 2;
        if (root.m_nRootKind == 2) {
            // A caller that wants to stop here still gets further rounds while one of these two
            // heuristics is set.
            if (bStopBeforeFinalPass && !root.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED))
                break;
            undoReduction();
            if (root.m_nSpecialHeuristics) {
                // Has to come before the relaxation, since it identifies the doubtful entries by
                // the set and state word that produced them.
                problem.m_tempRegister.RemoveDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicStateWord);
                if (nPlies > 1 && ((problem.m_nSolveMode & SM_ALL_SOLUTIONS) || (pSolutions && pSolutions->empty()))) {
                    // Tries another heuristic pass with a weaker set. If nothing can be relaxed,
                    // the result 0 leads to the final pass; a result with bit 7 set adds a round
                    // to the progress display. Once a solution is known and not all are wanted,
                    // the other branch drops the heuristics at once.
                    root.m_nRootKind = 1;
                    const uint8_t relaxed = TryRelaxSpecialHeuristics(&root);
                    if (relaxed == 0) {
                        root.m_nRootKind = 2;
                    } else {
                        context.m_nRootHeuristics = root.m_nSpecialHeuristics;
                        if (int8_t(relaxed) < 0) ++problem.m_nProgressRounds;
                    }
                } else {
                    root.m_nSpecialHeuristics = 0;
                    root.m_nHeuristicStateWord = 0;
                }
            }
            if (root.m_nRootKind == 2 && !context.m_bRunFinalPass) break;
        }
        if (root.m_nSpecialHeuristics)
            problem.m_tempRegister.ProtectDoubtful(root.m_nSpecialHeuristics, root.m_nHeuristicStateWord);
        // Looks at the count of the pass before: with no move left open, another pass could not
        // change anything.
        if (openCount == 0) break;
        // With two or more plies the quick proof does not touch the counter, so it still holds the
        // full count here and a further pass follows even if every move was proved.
        if (root.m_nRootKind >= 1) openCount = 0;

        const uint8_t kind = root.m_nRootKind;
        SwitchPassCount(context, problem,
                        problem.m_passAccount.Slot(PassKindOf(root), root.m_nSpecialHeuristics,
                                                   root.m_nHeuristicStateWord, restrictedPasses));
        if (kind == 1) ++restrictedPasses;
        for (int i = 0; i < count; ++i) {
            // Requests of the window.
            int k = i;
            const uint8_t state = problem.m_nRunState.load();
            if (state != RS_RUN && IsAimedAt(problem, context)) {
                if (state == RS_HAND_OVER) {
                    if (ConfirmRequest(problem, context, RS_HAND_OVER)) {
                        if (problem.m_nHandOverMode != 0 && i > 0) {
                            // The interrupted move was not searched to its end:
                            // it is open again wherever it goes.
                            results[i - 1] = 255;
                            if (problem.m_nHandOverMode == 1) {
                                // Moves and results must change places together. For A B C D with
                                // B interrupted, i is 2: mode 1 gives A C B D, any other mode
                                // gives A C D B. The step back of i then makes C the next move.
                                std::swap(moves[i - 1], moves[i]);
                                std::swap(results[i - 1], results[i]);
                            } else {
                                std::rotate(moves + i - 1, moves + i, moves + count);
                                std::rotate(results + i - 1, results + i, results + count);
                            }
                            context.m_aMoveCountByPly[plies] = count;
                            context.m_apMoveListByPly[plies] = moves;
                            --i;
                        }
                        // Only the request served here goes: a stop posted since the
                        // first look would otherwise be lost.
                        problem.LockRunState();
                        if (problem.m_nRunState.load() == RS_HAND_OVER) problem.m_nRunState = RS_RUN;
                        problem.UnlockRunState();
                        const uint8_t select = problem.m_nHandOverSelect;
                        k = i;
                        // Selection 0 looks for the entered move behind the current one and keeps
                        // the current one if it is not there. From 2 on it jumps ahead: i = 3 and
                        // select = 3 give index 5, at most the last move. Selection 1 stays at i.
                        if (select == 0) {
                            const TChessMove& wanted = problem.m_enteredMove;
                            for (int j = i + 1; j < count; ++j) {
                                if (IsSameMove(moves[j], wanted)) {
                                    k = j;
                                    break;
                                }
                            }
                        } else if (select >= 2) {
                            k = std::min(i + select - 1, count - 1);
                        }
                    }
                } else if (state == RS_STOP) {
                    // Leaves only the move loop. The outer loop still steps on, and while the
                    // request stands each later pass meets it at its first move.
                    if (ConfirmRequest(problem, context, RS_STOP)) break;
                } else if (state == RS_PAUSE) {
                    // The wait ends on any change of state, so a stop posted during the pause is
                    // noticed right after it.
                    while (problem.m_nRunState.load() == RS_PAUSE && IsAimedAt(problem, context))
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (IsStopForThisThread(problem, context)) break;
                }
            }
            const TChessMove move = moves[k];

            // The FindForcedMate root and the SH_ZUGZWANG move list.
            if (kind >= 1) {
                if (root.HasSpecialHeuristic(SH_FINDFORCEDMATE) && nPlies > 3) {
                    context.m_nFFMRootMove = move;
                    context.m_rootMove = move;
                    context.m_aSlotByPly[plies] = context.m_aMoveIndexByPly[plies] = uint8_t(k);
                    // The assertion of a surrounded black king holds for this one search. Set and
                    // word are restored whatever the outcome, or the next root move would be
                    // searched under other heuristics.
                    const uint32_t savedSet = root.m_nSpecialHeuristics;
                    const uint32_t savedWord = root.m_nHeuristicStateWord;
                    root.TryAssertBlackKingSurrounded();
                    const uint8_t ffm = DispatchFindMateFFMRootByVerify<LogMoves>(&root);
                    root.m_nSpecialHeuristics = savedSet;
                    root.m_nHeuristicStateWord = savedWord;
                    if (ffm != 0) {
                        results[k] = 1;
                        if (record(move)) {
                            undoReduction();
                            return 1;
                        }
                        reportProgress();
                    } else {
                        // Not found here proves nothing, so the result byte stays as it was and
                        // the move counts as open for a later round.
                        ++openCount;
                    }
                    problem.IncrementProgress();
                    continue;
                }
                if (root.HasSpecialHeuristic(SH_ZUGZWANG) && !problem.IsZugzwangMoveListed(move) &&
                    !problem.HasZugzwangPassListed()) {
                    // A move outside the list is skipped, not refuted. Counting it as open makes
                    // sure a later pass can still search it.
                    ++openCount;
                    problem.IncrementProgress();
                    continue;
                }
            }

            // Decided moves keep their exact result in every later pass.
            if (!(results[k] & 0x80)) {
                if (kind >= 1) problem.IncrementProgress();
                continue;
            }

            // The child.
            TChessboard* const child = &context.m_aBoardStack[plies];
            *child = root;
            child->m_pParent = &root;
            TChessMove made = move;
            if (!child->MakeWhiteMove(made)) {
                // Bit 7 is set, but the open counter is not raised: a move that cannot be made
                // does not call for another pass.
                results[k] = 254;
                if (kind >= 1) problem.IncrementProgress();
                continue;
            }
            context.m_rootMove = move;
            context.m_aSlotByPly[plies] = context.m_aMoveIndexByPly[plies] = uint8_t(k);
            if constexpr (LogMoves != 0) child->LogSearchTreeMove(move, true);

            // With a single ply even the quick pass goes to the full search below.
            if (kind == 0 && nPlies >= 2) {
                // Quick proof.
                if (!QuickProveRootMove(*child)) continue;
                results[k] = 1;
                if (record(move)) {
                    undoReduction();
                    return 1;
                }
            } else {
                // Admission test and the full search.
                if (!AdmitWhiteMove<LogMoves != 0>(*child)) {
                    // Refusal by the admission test is no refutation either, so the move stays
                    // open.
                    ++openCount;
                    if (kind >= 1) problem.IncrementProgress();
                    continue;
                }
                if (root.HasSpecialHeuristic(SH_SEASNAKE)) {
                    child->DropKeyWhiteFigureAndFindForcedMate();
                    if (!root.IsSeaSnakeMoveAllowed(move)) {
                        ++openCount;
                        if (kind >= 1) problem.IncrementProgress();
                        continue;
                    }
                }
                // No undo is needed, as the next root move overwrites the child.
                if (kind == 1 && reached) child->ApplyOneColorReduction();
                uint8_t r = child->FindMateBlack<LogMoves, 0>();
                // Any value from 1 to 127 means solved and becomes 1. A 0 stays as a decided
                // failure, and values from 128 up stay open: 3 becomes 1, while 200 is searched
                // again in a later pass.
                if (r >= 1 && r <= 127) r = 1;
                // A move handed over meanwhile was not searched to its end.
                if (problem.m_nRunState.load() == RS_HAND_OVER && IsAimedAt(problem, context)) r = 255;
                results[k] = r;
                if (r == 1 && record(move)) {
                    undoReduction();
                    return 1;
                }
            }

            // Bookkeeping after the move.
            if (results[k] & 0x80) ++openCount;
            reportProgress();
            if (kind >= 1) problem.IncrementProgress();
        }

        // A request that came during the last move has no following move in this pass to serve it,
        // so it is cleared before the next pass begins.
        if (problem.m_nRunState.load() == RS_HAND_OVER && ConfirmRequest(problem, context, RS_HAND_OVER))
            problem.ClearMoveRequest();
        SwitchPassCount(context, problem, 0);
        // After a heuristic pass this gives 2, and the top of the loop may set it back to 1 after
        // a relaxation. The heuristic pass thus repeats with ever weaker sets until none is left
        // to relax.
        ++root.m_nRootKind;
    }

    // End.
    if (root.m_nRootKind > 2) root.m_nRootKind = 2;
    // The null text distinguishes this call from a reported solution. The move number is that of
    // the first listed move, or 0 for an empty list.
    if (bReportEnd && problem.m_pfnResultCallback)
        problem.m_pfnResultCallback(count ? MoveToUint32(moves[0]) : 0, nullptr, problem.GetNumber(), nullptr);
    undoReduction();
    return result;
}

// The template body is visible only here, and the header declares both forms extern, so other
// units link against these two instantiations.
template uint8_t SolveRoot<0>(TChessboard*, int, std::vector<TChessMove>*, bool, bool, bool, bool, bool, uint8_t);
template uint8_t SolveRoot<1>(TChessboard*, int, std::vector<TChessMove>*, bool, bool, bool, bool, bool, uint8_t);

// ---- Shared with the threaded driver and its workers ----

bool DecideRootPrecalculatedData(TChessboard& root, bool bTrueRoot) { return DecidePrecalculatedData(root, bTrueRoot); }

// A wrapper with external linkage, since the helper itself sits in the unnamed namespace; the two
// functions below do the same for theirs.
uint32_t RootRegisterBucketCount(const TChessProblem& problem, const TChessboard& root) {
    return RegisterBucketCount(problem, root);
}

bool AreStopRulesMet(const TChessProblem& problem, size_t solutions) { return StopRulesHold(problem, solutions); }

void ReportRootSolution(TChessProblem& problem, const TChessboard& root, const TChessMove& move,
                        const wchar_t* description) {
    ReportSolution(problem, root, move, description);
}

template <int LogMoves>
uint8_t DispatchFindMateFFMRootByVerify(TChessboard* pPosition) {
    // The choice is known only at run time while the dispatcher takes it as a template argument,
    // so each value gets its own call. Anything other than 1 or 0 runs the -1 form.
    const int verify = ChooseFFMRootVerify(*pPosition->m_pContext);
    if (verify == 1) return DispatchFindMateFFMRoot<1, LogMoves>(pPosition);
    if (verify == 0) return DispatchFindMateFFMRoot<0, LogMoves>(pPosition);
    return DispatchFindMateFFMRoot<-1, LogMoves>(pPosition);
}

template uint8_t DispatchFindMateFFMRootByVerify<0>(TChessboard*);
template uint8_t DispatchFindMateFFMRootByVerify<1>(TChessboard*);

void SetRootProgressRounds(TChessProblem& problem, TChessboard& root) {
    // Marked steps are left out of the estimate. With 5 steps, 2 of them marked, a final pass and
    // heuristics set, the sum is 5 - 2 + 1 + 1 = 5. The heuristics must be set up before this is
    // called.
    const TChessboard::TRelaxationCount relax = root.CountPossibleHeuristicRelaxations(false);
    problem.m_nProgressRounds = uint64_t(int(relax.m_nSteps) - int(relax.m_nMarkedSteps) +
                                         (root.m_pContext->m_bRunFinalPass ? 1 : 0) +
                                         (root.m_nSpecialHeuristics ? 1 : 0));
}
