// Per-thread search data: the stack of 600 positions on which the search makes
// its moves by copying, and the state that nodes, heuristics and make-moves
// share without locks. One context belongs to one thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/sea_snake.h"
#include "heuristics/tracked_piece.h"

// Result of every search node.
using TMateResult = uint8_t;
enum : uint8_t {
    MR_NO_MATE = 0,
    MR_MATE = 1,
    MR_NOT_SPLIT = 128,
    MR_STOPPED = 253,
    MR_NO_VERDICT = 254,
    MR_DOUBTFUL = 255,
};

struct TSchedulerRecord; // the scheduler's per-depth record, owned by node frames
namespace mini_search_memo::detail {
struct TMemo;
// Hands a thread's memo back to the shared spare store (search/mini_search_memo.cpp).
struct TMemoReturn {
    void operator()(TMemo* pMemo) const noexcept;
};
}
struct TSearchContext;

// The moves of a node split over threads. Every worker takes its moves only
// through TakeNextMoveIndex, so each move is searched by exactly one thread.
struct TSharedMoveList {
    TChessMove m_aMoves[kMaxMoves];
    uint8_t m_nCount = 0; // also m_nMoveCount
    uint8_t m_nNext = 0;  // also m_nNextIndex, m_nNextMove
    std::mutex m_mutex;

    // The next index, advanced while below the count; the count once every
    // move has been taken.
    uint8_t TakeNextMoveIndex();
};

// The SH_ZUGZWANGTRIANGLES pattern: 64 square bytes, 0xFE = any.
struct TZugzwangTrianglePattern {
    uint8_t m_aSquares[64];
};

// The per-thread part of a context: plain data, copied as one block when a
// context is cloned or saved.
struct TSearchThreadData {
    // also m_pOwnerPosition, m_pOwnerBoard (search context), m_pWorkerRootPosition, m_pOwnPosition
    const TChessboard* m_pStartBoard;
    // Root of the search: castling rights and the history tests stop here.
    const TChessboard* m_pRootBoard; // also m_pRootPosition
    uint16_t m_nThreadId;     // stop and hand-over requests are aimed at it
    TChessMove m_rootMove;    // also m_nCurrentRootMove

    // SH_ZUGZWANGTRIANGLES: the pattern, its probe search running (no pinned-
    // rook probe starts meanwhile), queen moves first at matching nodes.
    // also m_zugzwangTriangle (its box head is m_aZugzwangTriangleBox)
    TZugzwangTrianglePattern m_zugzwangTrianglePattern;
    uint8_t m_bZugzwangProbeActive;   // also m_bZugzwangTriangleSearch
    uint8_t m_bZugzwangTriangleFirst; // also m_bUseZugzwangTriangle
    // Facts about the last mate found.
    TChessMove m_zugzwangMateMove;     // also m_pinnedRookMove, m_mateMove
    uint8_t m_bMateTakesPromotedPiece; // also m_bMateTookPromotedPiece
    uint16_t m_shMoveCap; // 0xFFFF = no cap

    // Per-ply tables indexed by plies left. m_aStopPly: every made move sets
    // the new position's entry to 0; nodes raise it.
    // also m_aPlyResults, m_ashPlyDepth, m_aDepthSlot (whose entry q + 1 is entry q here),
    // m_ashPlyResults, m_aRepetitionPlies, m_ashRepetitionHorizon, m_ashInterruptLevel,
    // m_ashPlyResultDepth, m_aResultDepth, m_aPlyMateDepth, m_aDepthResultAtPly, m_aStopDepths,
    // m_aPlyDepth, m_aStopDepthByPly, m_aRepetitionPly, m_aPlyMaxima, m_aInterruptLevel
    int16_t m_aStopPly[kBoardStackSize];
    // also m_aPlyMoveIndexCopy, m_aPlyMoveIndexMark, m_aPlySlotIndex, m_aPlyMoveIndex2,
    // m_aMoveIndexAtPlyCopy, m_aPlyCurrentMoveIndex, m_aPlyFirstMoveInProgress,
    // m_aPlyReplyIndexShadow, m_aPlyMoveOrdinal
    uint8_t m_aSlotByPly[kBoardStackSize];
    // also m_aPlyMoveIndex, m_aMoveIndexAtPly, m_aPlyLastMoveInProgress, m_aPlyReplyIndex
    uint8_t m_aMoveIndexByPly[kBoardStackSize];
    // also m_aPlyMoveCount, m_aMoveCountAtPly, m_aPlyMoveCounts
    uint8_t m_aMoveCountByPly[kBoardStackSize];
    // also m_apPlyMoveList, m_apMoveListAtPly, m_aPlyMoveLists, m_aPlyMoveList, m_apPlyMoves
    TChessMove* m_apMoveListByPly[kBoardStackSize];

    // The mating move written by the mate finders that report one.
    TChessMove m_foundMateMove; // also m_nFoundMateMove, m_foundMove, m_mateInOneMove

    // The position test of a material sub-search (null outside one; the
    // service that installs one restores the previous value).
    bool (*m_pfnSubSearchFilter)(TChessboard&); // also m_pfnMaterialSearchFilter

    // Capture logs, three entries each, indexed by the loss counts of
    // m_nMoveRestriction taken before the capture.
    uint8_t m_aCapturedPieces[3];      // also m_aWhiteCapturePieces
    uint8_t m_aCaptureSquares[3];      // also m_aWhiteCaptureSquares
    uint8_t m_aBlackCapturedPieces[3]; // also m_aBlackCapturePieces
    uint8_t m_aBlackCaptureSquares[3];

    // Move-restriction lists.
    // also m_aRestrictedTargetSquares, m_nRestrictedTargetCount (its count),
    // m_separatedBishopSquares
    TSquareList m_aBishopCageWalls;
    // also m_aRestrictedLineSquares, m_nRestrictedLineCount (its count), m_separatedBishopArea
    TSquareList64 m_aBishopCageSquares;
    // The blockade classification (lists A and B): filled by the start-position
    // analysis and again when Black's make-move finds the single-queen pattern.
    // also m_blockadeSquares, m_aBlockadeSquares, m_blockadeListA
    TSquareList64 m_aSingleQueenFixedSquares;
    // also m_unblockedBlackPawnSquares, m_aLooseBlackPawns, m_blockadeListB
    TSquareList64 m_aSingleQueenFreePawnSquares;

    // Watch list of SH_DONTLETFIGUREUNBLOCK.
    uint8_t m_nWatchedFigureCount;
    // also m_aWatchedFigureStartSquares, m_aWatchedFigureListSquares
    uint8_t m_aWatchedFigureSquares[8];
    uint8_t m_aWatchedFigureRootSquares[8];
    // also m_bWatchedBlackPawns, m_bWatchBlackPawns, m_bWatchedBlackPawn, m_bWatchedPawnTrace
    uint8_t m_bWatchedPawnAtRoot;
    // also m_bWatchSetAtRoot, m_bWatchedListFromRoot, m_bWatchedListAtRoot
    uint8_t m_bWatchedListSetAtRoot;
    // also m_shWatchStartPlies, m_shWatchedFiguresPly, m_shWatchedListPly
    uint16_t m_shWatchedListPlies;
    // the "EFF" parameter: a watched figure may step next to its square; also
    // m_bTrackWatchedFigures, m_bDontLetFigureUnblockEff, m_bWatchedFiguresInPosition,
    // m_bWatchedFigureMayStep
    uint8_t m_bFollowWatchedFigures;
    // Index of the watched figure the last black reply moved, set by the
    // cut-off test before it asks the mate tests against unblocking.
    uint8_t m_nWatchedFigureUnderTest; // also m_nExaminedWatchedFigure
    // Set when the relaxation dropped SH_DONTLETFIGUREUNBLOCK with the
    // heuristics fallback on; the black node then retries it per reply.
    // also m_bBlockedFiguresRetry, m_bDLFUDroppedWithFallback, m_bFigureWatchRelaxed
    uint8_t m_bFigureUnblockFallback;
    // Blocked black queens, rooks, bishops and knights the blocked-figure
    // analysis found at the root (0 until it stores them). Also called
    // m_aBlockedAtRoot.
    uint8_t m_nBlockedBlackQueens;
    uint8_t m_nBlockedBlackRooks;
    uint8_t m_nBlockedBlackBishops;
    uint8_t m_nBlockedBlackKnights;
    // The blocked count of one kind: 0 queens, 1 rooks, 2 bishops, 3 knights.
    uint8_t& BlockedBlackFigures(int kind) {
        switch (kind) {
        case 0: return m_nBlockedBlackQueens;
        case 1: return m_nBlockedBlackRooks;
        case 2: return m_nBlockedBlackBishops;
        default: return m_nBlockedBlackKnights;
        }
    }
    uint8_t BlockedBlackFigures(int kind) const { return const_cast<TSearchThreadData*>(this)->BlockedBlackFigures(kind); }

    // Special-heuristic state.
    uint8_t m_nKeySquare; // also m_nSearchKeySquare, m_nHeuristicKeySquare, m_nKeySquareParam
    // The lone undefended black pawn guarding the key square (0 none), and
    // the white move a key-square or queen-against-rooks search found.
    // Also called m_nKeySquareGuardPawn.
    uint8_t m_nKeySquareDefenderSquare;
    TChessMove m_keySquareMove; // also m_subSearchMove
    // also m_nKeyFigureSquare where the figure is chosen, m_nKeyFigureIndex,
    // m_nKeyFigureParamSquare, m_sqKeySquare
    uint8_t m_nKeyWhiteFigureSquare;
    // also m_nKeyLineBlackPieceSquare, m_nPinnedFigureSquare, m_nKeyBlackPieceSquare
    uint8_t m_nKeyFigureBlockerSquare; // also m_nKeyWhiteFigureTargetSquare
    // Squares the white king's route must avoid, with their count in m_nCount
    // (filled by the node move filter).
    // also m_whiteKingAvoidSquares, m_whiteKingForbiddenSquares, m_nKingRouteExcludedCount (its
    // count)
    TSquareList64 m_aKingRouteExcludedSquares;
    // the key figure works along files and ranks, else along diagonals; also m_bKeyFigureOnLines,
    // m_bKeyWhiteFigureOrthogonal
    uint8_t m_bKeyWhiteFigureIsRook;
    uint8_t m_bKeyFigureTrialRunning; // also m_bKeyFigureTestRunning
    // Strict form of SH_KEEPKINGONTHEEDGE ("STRICT").
    // also m_bKeepKingOnTheEdgeStrict, m_bKeepKingOnEdgeStrict, m_bStrictKingOnTheEdge,
    // m_bKeepKingOnEdgeAdded, m_bDontLetBlackKingMove, m_bKeepBlackKingStill
    uint8_t m_bStrictKingOnEdge; // also m_bDontLetKingMove
    // Deferred edge relaxation: the moves it is deferred by, and the
    // plies-left mark the black make-move derives from them.
    uint16_t m_shEdgeRelaxDeferMoves; // also m_shKingEdgeMoveAllowance, m_shEdgeRuleDelay, m_shDeferCheckMoves
    // also m_shDeferDeadline, m_shKingEdgePlyBound, m_shEdgeRuleDeadline
    uint16_t m_shEdgeRelaxCheckPly; // also m_shDeferCheckPly
    // captured pawns count toward the "C" relaxation; also m_bRelaxCountPawns, m_bRelaxCountsPawns
    uint8_t m_bEdgeRelaxCountPawns; // also m_bRelaxEdgeCountPawns
    // the dynamic relaxation touches only the extended edge; also m_bRelaxExtEdgeOnly
    uint8_t m_bEdgeRelaxExtEdgeOnly; // also m_bRelaxEdgeExtEdgeOnly
    // "A": relax the edge rules on an advanced pawn; also m_bRelaxOnAdvancedPawn
    uint8_t m_bEdgeRelaxOnAdvancedPawn; // also m_bRelaxEdgeOnAdvancedPawn
    // Root square of the piece bound to the main diagonal; 255 none.
    // Also called m_nMainDiagonalSquare.
    // also m_nDiagonalFigureRootSquare, m_nMainDiagonalBlackFigure, m_sqMainDiagonalFigure
    uint8_t m_nMainDiagonalPieceSquare;
    // The preliminary FindForcedMate pass (an initial pass under the edge
    // rules) runs with the real set saved in m_nSavedSpecialHeuristics.
    // also m_bFFMInitialEdgePass, m_bInitialEdgeHeuristicsPass, m_bSavedHeuristicSet,
    // m_bFFMSavedSet, m_bFFMEdgePrepass
    uint8_t m_bFFMPreliminaryPass;
    TSeaSnakeParameters m_seaSnakeParams; // also m_seaSnakeTrackedPiece, m_seaSnakeTrack
    int8_t m_nSeaSnakeLevel;
    uint8_t m_bAutoRelaxEdgeHeuristics; // also m_bAutoDynamicRelax, m_bAutoRelaxHeuristics, m_bAutoRelaxEdge
    uint8_t m_bNoEdgeRelaxOnQueenPromotion;
    uint8_t m_bEdgeRelaxForFFMAllowed; // read by the progress panel: stored with StoreEdgeRelaxForFFMAllowed
    uint32_t m_nSavedSpecialHeuristics; // also m_nFFMSavedHeuristics
    // also m_shSaveQueenPlyLimit, m_shSaveQueenRookPlyBound, m_shSaveQueenRookPly
    uint16_t m_shSaveQueenRookMarker;
    // also m_bDontLetPromotedStrict, m_bPromotedStrict, m_bPromotedPieceRuleStrict, m_bPromotedFigureStrict
    uint8_t m_bPromotedFigureRules;
    uint16_t m_shBlockBlackPawnsPly; // also m_shBlockBlackPawnsLevel
    uint8_t m_nMobileBlackOfficersAtRoot; // also m_nRootMobileBlackOfficers
    // black queens and rooks of the root; also m_nRootBlackMajorPieces, m_nBlackHeavyPiecesAtRoot
    uint8_t m_nRootBlackHeavyPieces;
    uint8_t m_nMobileBlackOfficerSquare; // the last officer the officer mobility counters found
    // also m_nSingleQueenMateSquares, m_aKingTargets, m_aSingleQueenMateSquares, m_nQueenSquareKey
    uint32_t m_nSingleQueenTargets;
    uint8_t m_nSingleQueenTargetIndex; // also m_nKingTargetStage, m_nQueenSquareStage
    uint8_t m_nSingleQueenMateKind; // also m_bKingTargetsFlag, m_bQueenSquareKeyUnset (when not 0)
    TSquareList m_aSeaSnakeTrackedSquares;
    uint8_t m_bBlackKingConfined;
    uint8_t m_nCapturableHeavyPieceSquare;
    // nesting of the special-heuristic cut-off test; also m_nCutOffTestNesting, m_nLogMuteCount
    uint8_t m_nCutOffNesting;
    // filled from the front; the caller keeps the count; also m_nFirstFlightSquare (its first
    // entry)
    uint8_t m_aBlackKingFlightSquares[8];

    // Search state.
    // The quicker-mate deepening.
    // 0 outside any deepening; also m_nQuickerMateNesting, m_bQuickerMateDeepening,
    // m_bInQuickerMateDeepening
    uint8_t m_nDeepeningNesting;
    // also m_pIterativeStartPosition, m_pDeepeningOuterPosition
    const TChessboard* m_pDeepeningOuterBoard;
    // also m_shDeepeningCut, m_shDeepeningMoveOffset (of the precalculated-data flag),
    // m_shQuickerMatePly, m_shQuickerMateDepth (the capture bookkeeping's name;
    // the problem's field of that name is its quicker-mate look-ahead)
    uint16_t m_shDeepeningCutMoves;
    // what a longer register or precalc mate may exceed the plies by; also
    // m_shQuickerMateMoveOffset, m_shQuickerMateCounter, m_shDeepeningOffset,
    // m_shQuickerMateExtraMoves, m_shAdditionalMoves, m_shQuickerMateAllowance,
    // m_shDeepeningExtension, m_shQuickerMateAdditionalMoves, m_shQuickerMateRangeMoves,
    // m_shDeepeningMovesCut, m_shQuickerMateOffset, m_shQuickerMateSlack,
    // m_shQuickerMateSpareMoves, m_shQuickerMateStep, m_shDeepeningMoveOffset (of the register
    // gates), m_shDeepeningShortfall
    uint16_t m_shDeepeningExtraMoves;
    // also m_bAddDeepeningOffset, m_bAdditionalMovesUsed, m_bQuickerMateExtraUsed,
    // m_bQuickerMateAllowanceUsed, m_bMateNeedsMoveOffset, m_bDeepeningExtensionUsed,
    // m_bQuickerMateWithAdditionalMoves, m_bQuickerMateRangeUsed, m_bDeepeningCutUsed,
    // m_bQuickerMateUsedExtraMoves, m_bQuickerMateWithinOffset, m_bLongerMateAccepted,
    // m_bQuickerMateSpareMovesUsed, m_bExtraMovesMate, m_bMateWithinAdditionalMoves,
    // m_bQuickerMateOffsetActive, m_bDeepeningShortfall
    uint8_t m_bMateBeyondIteration;
    uint8_t m_bLoneOfficerExtension; // also m_bDeepeningMaterialGate
    uint8_t m_bNoNullMoveProbe; // the deepening runs no null-move probe
    uint16_t m_shDeepeningStartPlies; // also m_shDeepeningOuterPlies
    // Small searches on the ply stack (the shortest-mate range search counts
    // its nesting and records its outermost position). While the nesting is
    // set no quicker-mate deepening starts.
    // also m_nShortestMateNesting, m_bNoQuickerMate, m_nShortMateNesting,
    // m_nShortestMateSearchNesting, m_nShortestMateRangeNesting, m_nShortProbeNesting
    uint8_t m_nMiniSearchNesting;
    // also m_pRangeSearchRoot, m_pShortProbeRoot, m_pShortMateRangeRoot, m_pShortMateOutermost
    const TChessboard* m_pMiniSearchOuterBoard;

    // no node stores into the temporary register; also m_bSkipRegisterStore.
    // A test switch (the searches without the register); the program never sets it.
    uint8_t m_bNoRegisterStore;
    // Set while the cut-off test's register-backed short searches run: their
    // stores wait for no scheduler cancel too, as their own rule gives (the
    // searches run inside them may have left early with a false "no mate").
    uint8_t m_bShortStoresRefuseCancelled;
    // Square of a white queen pinning a black rook, recorded once per search;
    // the scheduler is used only while it is negative (none).
    int8_t m_nPinningQueenSquare;
    // Four flag bytes; the second is the "Enable heur.fallback" setting.
    uint8_t m_bFlagByte0;
    uint8_t m_bHeuristicsFallback; // also m_bEnableHeuristicFallback, m_bHeuristicFallback
    uint8_t m_bFlagByte2;
    uint8_t m_bFlagByte3;
    // The start position's blocked black figures are analysed (set by the
    // heuristic set-up, cleared before a solve repeats its root search).
    uint8_t m_bBlockedFiguresAnalysed = 0;

    uint16_t m_shWorkerLevel; // set in scheduler workers: their moves log stays open
    uint8_t m_bSchedulerOff;  // also m_bNoScheduler
    uint8_t m_nPauseRequest; // 0 run, 1 pause, 2 or more leave the current move

    // FindForcedMate settings.
    uint8_t m_nFFMKind;
    int8_t m_nVerifyHeuristics; // read by the progress panel: stored with StoreVerifyHeuristics
    // The FindForcedMate cycle runs twice, first with every other heuristic
    // on; the search-context core calls it m_bFFMCycleTwice. One byte.
    // also m_bRunFFMCycleTwice, m_bRepeatFFMCycle, m_bFFMRunCycleTwice, m_bVerifiedFFMCycle,
    // m_bFirstFFMCycle, m_bFFMDoubleCycle, m_bFFMVerifiedFirstCycle
    uint8_t m_bFFMCycleTwice; // read by the progress panel: stored with StoreFFMCycleTwice
    // Black pieces the candidate generator leaves out of its pawn-stop test.
    uint8_t m_aIgnoredBlackPieceSquares[64];
    uint8_t m_nIgnoredBlackPieceCount;

    // also m_nNodeFilterNesting, m_nMoveFilterNesting, m_nFilterNodeMovesNesting, m_nFilterNesting2
    uint8_t m_nFilterNesting;
    uint8_t m_nReplyOrderingNesting; // also m_nSortBlackRepliesNesting, m_nReplySortNesting
    // also m_pReplySortOutermost, m_pReplyOrderingRoot, m_pOutermostOrderingPosition,
    // m_pReplyOrderingOutermost
    const TChessboard* m_pReplyOrderingOuterBoard;
    uint8_t m_bPromotionRecaptured; // also m_bCapturesPromotedPiece
    // Root measurement of the start analysis: White can force a promotion.
    uint8_t m_bWhiteCanForcePromotion; // also m_bRootCanForcePromotion

    // Worker hand-off: mode 0 ordinary; 1 or 2 the next white node takes its
    // candidates from m_pWorkerList; 3 from the shared list. Borrowed lists.
    // also m_nWorkerMoveCount, m_nNodeMoveCount (worker hand-off), m_nGivenMoveCount,
    // m_nAssignedMoveCount, m_nSharedRootMoveCount, m_nPresetMoveCount
    uint8_t m_nWorkerListCount;
    // also m_pWorkerMoves, m_pNodeMoves (worker hand-off), m_pGivenMoves, m_pAssignedMoves,
    // m_pSharedRootMoves, m_pPresetMoves, m_pWorkerMoveList
    TChessMove* m_pWorkerList;
    TSharedMoveList* m_pSharedMoveList;
    uint8_t m_nWorkerMode;

    int32_t m_nCutOffHeuristicBit; // SH bit of the last cut-off, for the log
    // the search-tree log is on for this context (1 from each solve); also m_bSearchTreeLog,
    // m_bSearchTreeLogOn, m_bLogSearchTree
    uint8_t m_bLogMoves;
    // Search-tree log of this thread and the thread id it was opened for.
    std::FILE* m_pMovesLog;       // also m_pSearchTreeLogFile, m_pSearchLogFile, m_pMovesLogFile
    uint32_t m_nMovesLogThreadId; // also m_nSearchTreeLogThreadId, m_nLogFileThreadId
    // Relaxation steps taken with White to move in this solve; the pass
    // letter of the log's key-move lines ('a' before the first).
    uint8_t m_nRelaxationStep; // also m_nRelaxationPass
    // also m_nProgressTime, m_nObserverReportTime, m_ullProgressTick, m_nObserverReportTick,
    // m_nProgressTicks, m_nLastObserverTick, m_nObserverTick, m_nObserverTime, m_nProgressTick
    uint64_t m_nLastProgressTick;
    uint8_t m_bSelfStopRequested; // also m_bOwnStopRaised

    // Heuristic parameters folded into the heuristic state word (0 at start).
    // SH_DONTLETFIGUREUNBLOCK may be applied during the search: set by the
    // start-position analysis, cleared when the relaxation drops the rule.
    // also m_bDLFUDynamic, m_bApplyUnblockDynamically, m_bFigureWatchAllowed
    uint8_t m_bApplyDLFUDynamically;
    uint8_t m_bDontLetKingMoveExceptions; // "ALMOST_STRICT"
    // edge rules also count b2, b7, g2, g7; also m_bEdgeInclB2B7G2G7
    uint8_t m_bEdgeIncludesInnerCorners; // also m_bEdgeInclCorner
    // "C": relax after this many captures, 0 off; also m_nRelaxOnCapturedFigures
    uint8_t m_nEdgeRelaxCaptureCount; // also m_nRelaxEdgeOnCaptures
    // strict SH_KEEPKINGWITHINEXTEDGE; also m_bExtEdgeMoveUnlessOnEdge, m_bMoveUnlessOnEdge
    uint8_t m_bExtEdgeStrict;
    int8_t m_anZugzwangTriangleParams[2]; // the two SH_ZUGZWANGTRIANGLES parameters
    // SH_SAVEQUEEN/ROOK saves a rook; also m_bSavedPieceIsRook
    uint8_t m_bSaveRook;
    // 1 "incl.pawns", 2 "incl.pawnsBeforePromo"; also m_nDontLoseFiguresMode,
    // m_nDontLoseFiguresLevel
    uint8_t m_nDontLoseFiguresPawnMode; // also m_nDontLoseFiguresPawns
    // Strict SH_ASSERTBLACKKINGSURROUNDED (at most two flights, the edge ones
    // counting once).
    // also m_bAssertBlackKingSurroundedStrict, m_bSurroundedStrict, m_bAssertSurroundedStrict
    uint8_t m_bEdgeFlightsOnce; // also m_bAssertBKSStrict
    // Parameter of SH_CAPTUREKNIGHT; the node filter computes its knight
    // values only in mode 0.
    uint8_t m_bCaptureKnightOnly; // also m_nCaptureKnightMode, m_bCaptureKnightByTrace
    // Knight number the progress panel shows beside SH_CAPTUREKNIGHT; 0
    // shows none. No search step sets it.
    uint16_t m_shCaptureKnight;
    // SH_KEEPKINGNEARCORNER: > 0 squares, <= 0 moves; also m_nNearCornerDistance
    int8_t m_nKingNearCornerLimit; // also m_nNearCornerLimit
    // Further parameters set by the start-position analysis and kept by the
    // heuristic settings record.
    // no deferred edge check while the balance cannot change; also m_bSkipDeferIfNoBalanceChange,
    // m_bSkipDeferIfBalanceFixed
    uint8_t m_bSkipDeferCheck;
    uint8_t m_nDontLoseFiguresAllowance; // extra white figure SH_DONTLOSEANYFIGURES may lose
    // FindForcedMate adds captures near the black king; also m_bAddCapturesNearBlackKing,
    // m_bFFMCapturesNearKing, m_bFFMAddCaptures, m_bFFMCapturesNearBlackKing
    uint8_t m_bFFMAddCapturesNearKing;
    // the SH_SAVEQUEEN/ROOK check is in force; also m_bSaveQueenByState
    uint8_t m_bSaveQueenRookCheck;
    uint8_t m_bEdgeRelaxOnKingFlight;    // the almost-strict edge rule gives way once the king has a flight

    // ---- Root drivers (solver/) ----
    // threads this context may use below it; also m_nRootWorkerCount, m_nThreadsPerLevel,
    // m_nThreadsPerSplit (search context), m_nLevelThreads
    uint8_t m_nThreadsAllowed;
    TChessMove m_nFFMRootMove;    // root move handed to the FindForcedMate root
    // heuristic set at the root of the current pass; also m_nRootSpecialHeuristics
    uint32_t m_nRootHeuristics;
    // the root drivers run the pass without heuristics; also m_bPassWithoutHeuristics, m_bRunPass2
    uint8_t m_bRunFinalPass; // also m_bRunPassWithoutHeuristics
    // "Let relax heuristics": sea-snake workers wait for level 0; also m_bRelaxHeuristics
    uint8_t m_bLetRelaxHeuristics;
    uint8_t m_bNoThreadRequest;   // the root driver may not ask for more threads
    uint8_t m_bKeyWhiteFigureRelaxed;
    // The threaded root driver's per-root-move bytes (result, bit 7 = open;
    // searchers; level) while its workers run, null otherwise; the workers
    // write them under m_pRootMoveLock, m_nRootMoveByteCount bytes each.
    const uint8_t* m_pRootMoveResults;
    const uint8_t* m_pRootMoveSearchers;
    const uint8_t* m_pRootMoveLevels;
    std::mutex* m_pRootMoveLock;
    uint16_t m_nRootMoveByteCount;
    void ClearRootMoveBytes() {
        m_pRootMoveResults = nullptr;
        m_pRootMoveSearchers = nullptr;
        m_pRootMoveLevels = nullptr;
        m_pRootMoveLock = nullptr;
        m_nRootMoveByteCount = 0;
    }

    // ---- Quicker-mate deepening and its probes (search/) ----
    // Head of the queen box of the pinned-rook probe: box squares S1..S4 (255
    // none), the pinned rook and its two interposing squares, the probe's ply
    // count. The pattern and the two flags above complete the record.
    uint8_t m_aZugzwangTriangleBox[8];
    // plies of the probe search running, -1 none; also m_shNullMoveProbePly, m_shProbePly,
    // m_shNullMoveProbeDepth
    int16_t m_shNullMoveProbePlies;
    uint16_t m_shPinningQueenPlies; // plies left where m_nPinningQueenSquare was set
    uint16_t m_shQuickerMateLimit;  // cap written by the node move filter's analyses
    // Black queens, rooks, bishops, knights of the root not found blocked.
    uint8_t m_aRootMobileBlackOfficerCounts[4];

    // ---- Root-move filter (solver/) ----
    uint8_t m_bRootFilterActive;    // 1 while the root-move filter runs
    uint8_t m_nTargetFigureCount;   // second figure list of the blocked-figure analysis
    uint8_t m_aTargetFigures[8];    // its start squares, compared with the watched figures'
    // Options and marks of the heuristic set-up that the root filter reads.
    uint8_t m_bNoReorder;
    uint8_t m_bSecondEdgeKingFlag;
    uint8_t m_bExtraRelaxationStep;
    uint8_t m_bSeaSnakeDetection; // also m_bSeaSnakeRequested, m_bDetectSeaSnake
    uint8_t m_bSeaSnakeLineMark;
    // Set by the heuristics dialog: the watched figures are the user's, and
    // the sea snake was chosen without moves to start after.
    uint8_t m_bWatchedFiguresFromDialog;
    uint8_t m_bSeaSnakeWithoutMoves;

    // ---- Black-defence root (search/defence_root.cpp) ----
    uint16_t m_shAnalysisRootPlies; // plies left of the position whose defence is analysed

    // ---- White-node satellites (search/) ----
    uint8_t m_nFallbackNesting; // non-zero while an edge-king retry or a relaxation's first pass runs

    // ---- Level spawners (solver/level_spawner.cpp) ----
    // In the context of a split's worker: the per-thread part and the stack of
    // the context it was cloned from; null elsewhere.
    const TSearchThreadData* m_pParentThreadData; // also m_pParentContext
    const TChessboard* m_pParentBoardStack;

    // ---- Thread scheduler (solver/thread_scheduler.cpp) ----
    // Set in a scheduler candidate's context: plies left of the launching node
    // (0 elsewhere), whether it runs the node's first candidate, the top of
    // its candidate's parent chain. Abandon requests counted by the scheduler.
    uint16_t m_shLaunchingNodePlies;
    uint8_t m_bFirstCandidateWorker;
    uint8_t m_bStopIssued;
    const TChessboard* m_pSearchRoot;
    // also m_nSchedulerCancelCount, m_nCancelCount, m_nAbandonCount, m_nSchedulerCancel,
    // m_nCandidateCancelled
    uint32_t m_nAbortCount;

    // ---- Tests after a black reply (search/reply_tests_*.cpp) ----
    // Black officers the analysis of the root found blocked.
    uint8_t m_nBlockedFigureCount; // also m_nBlockedBlackFigures
    uint8_t m_aBlockedFigureSquares[16];

    // ---- Tests after a black reply, part 2 (search/reply_tests_threats.cpp) ----
    // The move list the reply ordering hands to the safe-check and capture
    // tests (borrowed).
    TChessMove* m_pCurrentMoveList; // also m_pNodeMoves (the reply ordering's checks)
    uint8_t m_nCurrentMoveCount;    // also m_nNodeMoveCount (the reply ordering's checks)

    // ---- Light reply ordering (search/reply_ordering_light.cpp) ----
    // Square of the key white figure in the node the last reply ordering
    // started on (255 none); the key-figure cut-off rule reads it.
    // also m_nKeyFigureSquare of the reply orderings, m_nKeyWhiteFigureCurrentSquare,
    // m_nKeyWhiteFigureFoundSquare
    uint8_t m_sqKeyFigureOfNode;

    // ---- Short refutation probe after a black reply (board/short_mate_probe.cpp) ----
    // Last ply bound chosen by the probe; the full reply ordering reads it.
    uint16_t m_shShortProbeBound; // also m_shShortMateBound, m_shShortMateProbeDepth

    // ---- Relaxation of the special heuristics (heuristics/heuristic_relaxation.cpp) ----
    // Decisions one relaxation step hands to the next, the inputs the
    // start-position analysis leaves for it, and the FindForcedMate cycle.
    uint8_t m_bRestoreDLFU;                // the next step switches SH_DONTLETFIGUREUNBLOCK on again
    uint8_t m_bSwapDLFUAndKeyWhiteFigure;  // the next step exchanges it with SH_KEYWHITEFIGURE
    // the search has applied SH_DONTLETFIGUREUNBLOCK itself; also m_bFigureWatchByFilter
    uint8_t m_bDLFUAppliedDynamically;
    uint8_t m_bEdgeToSurroundedPending;    // the next edge relaxation gives SH_ASSERTBLACKKINGSURROUNDED
    uint8_t m_bDontLetKingMoveToSurrounded; // the strict edge rule may go straight to the surround rule
    uint8_t m_bPromotedQueenRuleRelaxable;
    uint8_t m_bQueenChecksRuleRelaxable; // also m_bQueenCheckRuleDoubtful, m_bBlackQueenCheckMark
    // black men with a legal move at the root (pawn pushes counted); also
    // m_nInitialMobileBlackPieces
    uint8_t m_nRootMobileBlackPieces;
    uint8_t m_bBlockedListFromSecondPass;  // blocked-figure analysis results
    uint8_t m_nUnblockedBlackOfficers;
    uint8_t m_aReleasableRookSquares[23];  // watched rooks the relaxation may release
    uint8_t m_nReleasableRookCount;
    uint8_t m_nSavedWatchedFigureCount;    // the count before the relaxation first shrank the list
    uint8_t m_nWatchedMinorCount;          // also m_nWatchedMinorFigureCount
    TSquareList m_aSeaSnakeTriggerSquares; // loose black pieces of the sea-snake analysis

    // ---- Sea-snake analysis (heuristics/sea_snake_*.cpp) ----
    TSquareList64 m_aSeaSnakeIgnoredBlackPieces; // frozen black officers
    TSquareList m_aSeaSnakeExcludedAttackers;    // key white pieces
    TSquareList m_aSeaSnakeRootPawnSquares;      // pawn-chain squares
    TSquareList m_aSeaSnakePawnMateSquares;      // mates by a pawn push
    TSquareList m_aSeaSnakeBoxedBishopPawns;     // black pawns beside a boxed black bishop
    TSquareList m_aSeaSnakePawnSquares;          // white pawns that can no longer act
    uint8_t m_seaSnakeAuxBlock[kSeaSnakeAuxBlockSize];
    uint8_t m_bSeaSnakeIncomplete;  // an analysis failed after its tempo-piece step
    uint8_t m_bSeaSnakeParamsGiven; // the user entered the sea-snake squares; also m_bSeaSnakeChosen
    // Watched figures whose officers the unwatched safe-move count still examines.
    // Further black figures the watched list takes while it has room, chosen
    // at the root. Also called m_extraWatchedFigures.
    uint8_t m_aExtraWatchedFigures[23];
    uint8_t m_nExtraWatchedFigureCount;
    bool IsExtraWatchedFigure(uint8_t square) const {
        for (uint8_t i = 0; i < m_nExtraWatchedFigureCount && i < sizeof(m_aExtraWatchedFigures); ++i)
            if (m_aExtraWatchedFigures[i] == square) return true;
        return false;
    }
    // Adds a square once; a full list takes no more.
    void AddExtraWatchedFigure(uint8_t square) {
        if (IsExtraWatchedFigure(square) || m_nExtraWatchedFigureCount >= sizeof(m_aExtraWatchedFigures)) return;
        m_aExtraWatchedFigures[m_nExtraWatchedFigureCount++] = square;
    }

    // Sea-snake candidate generator: its released pieces and king-step targets.
    TSquareList m_aSeaSnakeReleasedPieces;
    // the king's tempo is taken from the tracked piece's square; also m_bSeaSnakeSquareParity
    uint8_t m_bPendulumCheckSeen;
    // squares whose pawns bear on the king's walk; also m_nSeaSnakeSquareCount (its count)
    TSquareList m_aSeaSnakeSquares;
    uint8_t m_bSeaSnakeDirectStep;   // the direct step in spite of black pawn targets
    uint8_t m_aKingStepTargets[kBoardStackSize / 2 + 1]; // by plies left / 2
    uint8_t m_nFFMStartKind;               // FindForcedMate cycle: first kind, steps per cycle
    // steps the relaxation may raise the kind above the start kind; also m_nFFMStepLimit, m_nFFMRelaxTimes
    uint8_t m_nFFMRelaxSteps;
    uint8_t m_nFFMFirstCycleSteps; // also m_nFFMFirstCycleStepLimit

    // ---- Start-position analysis and its trials (heuristics/heuristic_analysis.cpp) ----
    uint8_t m_nKingRouteSquareCount;      // squares of the white king's route map
    uint8_t m_bEdgeProbesFailed;          // the endgame stage's edge probes failed
    // More than two black pawns held back only by a white bishop: set by the
    // start-position analysis, read by the save-queen-or-rook and
    // watched-figure cut-off rules.
    uint8_t m_bBlackPawnBarrier;     // also m_bBishopHoldsBlackPawns
    uint8_t m_nRootWhiteHeavyPieces; // also m_nRootWhiteMajorPieces
    uint8_t m_nRootWhiteMinorPieces;
    uint8_t m_nRootImmobileWhiteFigures;
    uint8_t m_bWhiteQueenTrapped;
    uint16_t m_shRootWhiteMaterial;
    uint16_t m_shRootBlackMaterial;        // also m_shBlackMaterial
    uint16_t m_shRootWhitePawnsOnSeventh;
    uint8_t m_nLastTrialPlyBound;         // ply bound of the last trial search
    // During a one-figure trial: the other watched figures that are black
    // rooks or queens; 0 otherwise.
    uint8_t m_nWatchedHeavyAside; // also m_nSetAsideWatchedHeavyPieces
    // ---- Endgame stage of the start analysis (heuristics/endgame_heuristics.cpp) ----
    uint8_t m_bKeepWatchedList;   // the endgame stage leaves the watched list alone
    // left file of two connected passed black pawns; also m_nSetupMarkFile
    uint8_t m_nPassedPawnsFile;
    uint8_t m_bEndgameOnEdge;     // a small ending with the black king on the edge
    uint8_t m_bPromotedQueenEndgame;
    uint8_t m_bFigureBlockadeMark; // black figures watched against two knights

    // ---- White-king square tests (heuristics/king_placement.cpp) ----
    // The black piece the king-region heuristics follow, and the squares of
    // black pieces whose moves end a placement test with success.
    TTrackedPieceRecord m_trackedPiece; // also m_aSeaSnakeRecord
    TSquareList m_exitSquares;

    // ---- Start-position analysis: blocked figures and late rules (heuristics/) ----
    uint8_t m_nImmobileWhiteOfficers;    // white officers that cannot move, at the root
    // extra watched figures chosen while Black has a pawn move; also m_bExtraWatchedFiguresActive
    uint8_t m_bExtraWatchedWithPawnMove;
    // ---- Per-move analysis (search/move_answer_analysis.cpp) ----
    uint16_t m_shLookAhead; // look-ahead plies the last analysis chose
    // Rook square and target square of the sweeping white rook, 255 none; no
    // service sets them yet, so mated replies are not counted for the rook.
    uint8_t m_sweepingRookSquares[2];
    // ---- Node move filter: main-pass entry and the root proof (search/filter_pre_loop*.cpp) ----
    uint8_t m_bFirstPassChosen;    // the last filter call took the first-pass road
    // Raised while the problem search runs the root-move filter only to learn
    // the heuristics it chooses: the root proof is skipped then.
    uint8_t m_bNoRootProof; // also m_bAnalysisOnly
    uint8_t m_bRootProofRunning;   // folded into the heuristic state word while the proof runs
    uint16_t m_shProofStartPlies;  // plies left minus the depth being proved
    uint16_t m_shProofDepth;       // depth being proved, 0 when no proof runs

    // ---- Proof by the global register and the register-first refutation search ----
    uint16_t m_shRefutationBudget; // budget of the refutation node entered last
    // ---- First pass of the node move filter (search/filter_first_pass.cpp) ----
    // The candidate list the first pass publishes for the safe-check test
    // (valid only during that filter call).
    uint8_t m_nPublishedMoveCount; // also m_nNodeMoveCount (the node filter's list)
    TChessMove* m_pPublishedMoves; // also m_pNodeMoves (the node filter's list)

    // ---- Memo of the short mate searches (search/mini_search_memo.cpp) ----
    // Drawn afresh at each solve start, so that no answer outlives the
    // positions and settings it was found for.
    uint32_t m_nMiniSearchMemoEpoch;

    // Start values of a fresh thread.
    void InitThreadData();
    // The per-ply tables: slot and move index 255, counts 0, lists null.
    void ResetPlyTables();
    // Reset before a solve; without keepRoot also clears the start and root.
    void ResetForSolve(bool bKeepRoot);
    // Reset of the mate search from a position reached on the board: the
    // solve reset with the root kept, but the counts that the start-position
    // analysis stored for the root stay as they are.
    void ResetThreadData();
    // The board mate search's name for it.
    void ResetForBoardMateSearch() { ResetThreadData(); }
};
static_assert(std::is_trivially_copyable_v<TSearchThreadData>);

// The pause byte is written by the window and the scheduler from other
// threads while the search reads it.
inline uint8_t LoadPauseRequest(const TSearchThreadData& data) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(data.m_nPauseRequest)).load(std::memory_order_acquire);
}
inline void StorePauseRequest(TSearchThreadData& data, uint8_t value) {
    std::atomic_ref<uint8_t>(data.m_nPauseRequest).store(value, std::memory_order_release);
}
// The scheduler cancelled this search (its abort count is raised from another
// thread); the count stays raised after the pause byte is lowered again.
inline bool IsSearchCancelled(const TSearchThreadData& data) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(data.m_nAbortCount)).load(std::memory_order_relaxed) != 0;
}

// The progress panel paints the shown board's FindForcedMate colours from
// three flags of its context while the search writes them: each store and
// the panel's read go through these (a relaxed byte store is a plain move).
inline int8_t LoadVerifyHeuristics(const TSearchThreadData& data) {
    return std::atomic_ref<int8_t>(const_cast<int8_t&>(data.m_nVerifyHeuristics)).load(std::memory_order_relaxed);
}
inline void StoreVerifyHeuristics(TSearchThreadData& data, int8_t value) {
    std::atomic_ref<int8_t>(data.m_nVerifyHeuristics).store(value, std::memory_order_relaxed);
}
inline uint8_t LoadFFMCycleTwice(const TSearchThreadData& data) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(data.m_bFFMCycleTwice)).load(std::memory_order_relaxed);
}
inline void StoreFFMCycleTwice(TSearchThreadData& data, uint8_t value) {
    std::atomic_ref<uint8_t>(data.m_bFFMCycleTwice).store(value, std::memory_order_relaxed);
}
inline uint8_t LoadEdgeRelaxForFFMAllowed(const TSearchThreadData& data) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(data.m_bEdgeRelaxForFFMAllowed))
        .load(std::memory_order_relaxed);
}
inline void StoreEdgeRelaxForFFMAllowed(TSearchThreadData& data, uint8_t value) {
    std::atomic_ref<uint8_t>(data.m_bEdgeRelaxForFFMAllowed).store(value, std::memory_order_relaxed);
}

// Copies the per-thread block while other threads may read or write some of
// the source's or the target's fields (the pause byte and abort count that
// the scheduler writes, the three flags the progress panel reads): those go
// atomically, the rest byte for byte.
inline void CopyThreadData(TSearchThreadData& to, const TSearchThreadData& from) {
    struct TShared {
        size_t m_nAt, m_nSize;
    };
    // In layout order.
    constexpr TShared kShared[] = {
        {offsetof(TSearchThreadData, m_bEdgeRelaxForFFMAllowed), sizeof(uint8_t)},
        {offsetof(TSearchThreadData, m_nPauseRequest), sizeof(uint8_t)},
        {offsetof(TSearchThreadData, m_nVerifyHeuristics), sizeof(int8_t)},
        {offsetof(TSearchThreadData, m_bFFMCycleTwice), sizeof(uint8_t)},
        {offsetof(TSearchThreadData, m_nAbortCount), sizeof(uint32_t)},
    };
    static_assert(kShared[0].m_nAt + kShared[0].m_nSize <= kShared[1].m_nAt &&
                  kShared[1].m_nAt + kShared[1].m_nSize <= kShared[2].m_nAt &&
                  kShared[2].m_nAt + kShared[2].m_nSize <= kShared[3].m_nAt &&
                  kShared[3].m_nAt + kShared[3].m_nSize <= kShared[4].m_nAt);
    auto* dst = reinterpret_cast<unsigned char*>(&to);
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    size_t at = 0;
    for (const TShared& field : kShared) {
        std::memcpy(dst + at, src + at, field.m_nAt - at);
        at = field.m_nAt + field.m_nSize;
    }
    std::memcpy(dst + at, src + at, sizeof(TSearchThreadData) - at);
    StoreEdgeRelaxForFFMAllowed(to, LoadEdgeRelaxForFFMAllowed(from));
    StorePauseRequest(to, LoadPauseRequest(from));
    StoreVerifyHeuristics(to, LoadVerifyHeuristics(from));
    StoreFFMCycleTwice(to, LoadFFMCycleTwice(from));
    std::atomic_ref<uint32_t>(to.m_nAbortCount)
        .store(std::atomic_ref<uint32_t>(const_cast<uint32_t&>(from.m_nAbortCount)).load(std::memory_order_relaxed),
               std::memory_order_relaxed);
}

// The context whose log receives the shared lines of the search-tree log, and
// the mutex that guards it.
extern TSearchContext* g_pSharedMovesLogOwner;
extern std::mutex g_sharedMovesLogOwnerMutex;

// One lock for every search-tree log of the process: opening a file, each
// line written to any of them, and closing.
extern std::mutex g_searchTreeLogLock;

// Test hook (null in the program): the move and result writers call it on
// entry with the position and the result code (-1 for a move line).
using TSearchTreeLineHook = void (*)(const TChessboard& position, int code);
extern std::atomic<TSearchTreeLineHook> g_pfnSearchTreeLineHook;

// A copy of a context's per-thread part: the plain block, the drivers'
// owned data, the scheduler-record map (the records shared, not copied), the
// heuristic route and flag, and deep copies of the solve vectors. Taken and
// assigned back around a nested solve or a relaxation count.
struct TSearchThreadPart {
    TSearchThreadData m_data;
    std::vector<uint32_t> m_driverEntries;
    uint8_t m_bDriverEntriesFlag = 0;
    std::map<uint16_t, TSchedulerRecord*> m_schedulerRecords;
    std::vector<std::array<uint8_t, 25>> m_driverRecords;
    std::vector<TSeaSnakeRouteStep> m_seaSnakeRoute;
    uint8_t m_bBishopAgainstPawns = 0;
    std::array<std::unique_ptr<std::vector<TChessMove>>, 3> m_apSolveVectors;
};

struct TSearchContext : TSearchThreadData {
    TChessboard* m_aBoardStack; // 600 positions, owned
    // A nested search's link: while the flag is set, the context reports
    // its progress on the line of the context it links to.
    uint16_t m_nLinkFlag = 0;
    TSearchContext* m_pLinkedContext = nullptr;

    // Owned data of the solving drivers; copied with the context as a whole.
    std::vector<uint32_t> m_driverEntries;
    uint8_t m_bDriverEntriesFlag = 0;
    // This thread's scheduler records by plies left (borrowed; guarded by
    // m_csSchedulerRecords because the scheduler's threads look up parents).
    std::map<uint16_t, TSchedulerRecord*> m_schedulerRecords;
    mutable std::mutex m_csSchedulerRecords; // also m_schedulerLock
    std::vector<std::array<uint8_t, 25>> m_driverRecords;
    // The white king's route of the sea-snake pattern, first step first.
    std::vector<TSeaSnakeRouteStep> m_seaSnakeRoute;
    // A spare move list; the single-queen detection empties it.
    std::vector<TChessMove> m_vAuxMoves;
    // The three vectors of the solve drivers. Owned by this context only: a
    // clone starts without them, so no vector has two owners.
    std::array<std::unique_ptr<std::vector<TChessMove>>, 3> m_apSolveVectors;

    uint64_t m_nPrivateCounter = 0; // not copied by clones
    // Keys found at the true root by the single-queen target search; it only
    // grows, so whoever starts a solve empties it. Not copied by clones.
    std::vector<TChessMove> m_aTargetSearchKeys; // also m_rootMateMoves

    // Allocates the zeroed position stack; throws std::runtime_error
    // ("Cannot allocate memory") when that fails.
    explicit TSearchContext(const TChessboard* pOwner);
    ~TSearchContext();
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;

    // A copy of the per-thread part, assigned back after a nested solve or a
    // relaxation count. The per-ply move lists are left out: they point into
    // frames that are gone by the time the copy is put back.
    TSearchThreadPart CopyConstructThreadData() const;
    // Puts such a copy back: everything but the solve vectors, which stay
    // with the context (the copy's are freed with it).
    void AssignThreadData(const TSearchThreadPart& source);
    void AssignThreadData(const TSearchThreadData& source) { CopyThreadData(*this, source); }
    // The copy frees its own vectors; a context's part goes with the context.
    static void DestroyThreadData(TSearchThreadPart&) {}
    static void DestroyThreadData(TSearchThreadData&) {}
    // The whole per-thread part of another context: the driver data, a copy
    // of its scheduler-record map (records shared) and the plain block.
    void AssignThreadData(const TSearchContext& source);

    // A new context for newRoot with a copy of this stack (all 600 positions
    // pointing at the clone) and of the per-thread part.
    TSearchContext* Clone(const TChessboard* pNewRoot) const;
    // The per-ply tables and the solve vectors.
    void ResetPlyTables();
    // One ply's progress entries (move index, move count, slot) and move
    // list, for the window's view of a running line. True when the ply is the
    // last with a list and the threaded driver's root-move results are set.
    static bool GetPlyProgress(const TSearchContext* pContext, uint16_t ply, uint16_t& moveIndex, uint16_t& moveCount,
                               uint8_t& slot, const TChessMove*& moves);
    static bool ReadPlyMoveInfo(const TSearchContext* pContext, uint16_t ply, uint16_t& moveIndex,
                                uint16_t& moveCount, uint8_t& slot, const TChessMove*& moves) {
        return GetPlyProgress(pContext, ply, moveIndex, moveCount, slot, moves);
    }
    // The record of the nearest ply above pliesLeft, or null. The caller holds
    // m_csSchedulerRecords.
    TSchedulerRecord* FindSchedulerRecordAbove(uint16_t pliesLeft) const;
    // Opens this thread's search-tree log "MovesLogger_problem<N>_thread<T>.log"
    // in the start-up directory, for appending (the writers call it before a
    // move line, holding g_searchTreeLogLock). A file that cannot be opened
    // leaves m_pMovesLog null: no log, the search goes on. (The node blocks
    // name it OpenSearchTreeLog.)
    void OpenMovesLog();
    // End of a logging driver: closes the file this context opened, drops an
    // inherited one, under g_searchTreeLogLock.
    void CloseMovesLog();
    // Name of a search-tree log, relative to the start-up directory.
    static std::string MovesLogFileName(uint32_t problemNumber, uint32_t threadId);

    // ---- Node move filter: bishops against many mobile black pawns (written by the heuristic set-up) ----
    uint8_t m_bBishopAgainstPawns = 0;

    // ---- Node counts (search/) ----
    // What this thread counted into a problem's node counter, and the part
    // not added there yet: a probe whose nodes must not count takes back its
    // own, never another thread's (writing the counter back to its value at
    // entry would lose the nodes other threads counted meanwhile). Root workers and split workers add in
    // batches (one counter written by every thread at every node held up a
    // 16-thread solve) and add the rest when their search ends. Not copied by
    // clones, nor saved with the per-thread part.
    static constexpr uint64_t kNodeCountBatch = 4096;
    uint64_t m_nCountedNodes = 0;
    uint64_t m_nUnaddedNodes = 0;
    uint8_t m_bBatchedNodeCount = 0;
    void CountNodes(std::atomic<uint64_t>& counter, uint64_t n) {
        m_nCountedNodes += n;
        if (!m_bBatchedNodeCount) {
            counter.fetch_add(n, std::memory_order_relaxed);
            return;
        }
        m_nUnaddedNodes += n;
        if (m_nUnaddedNodes >= kNodeCountBatch) AddCountedNodes(counter);
    }
    void AddCountedNodes(std::atomic<uint64_t>& counter) {
        if (m_nUnaddedNodes == 0) return;
        counter.fetch_add(m_nUnaddedNodes, std::memory_order_relaxed);
        m_nUnaddedNodes = 0;
    }
    // Back to `saved` counted nodes, what was added already included.
    void TakeBackCountedNodes(std::atomic<uint64_t>& counter, uint64_t saved) {
        const uint64_t surplus = m_nCountedNodes - saved;
        m_nCountedNodes = saved;
        if (surplus <= m_nUnaddedNodes) {
            m_nUnaddedNodes -= surplus;
            return;
        }
        counter.fetch_sub(surplus - m_nUnaddedNodes, std::memory_order_relaxed);
        m_nUnaddedNodes = 0;
    }

    // ---- Pass account (solver/pass_account.cpp) ----
    // Every node this thread searched and has not yet added to the problem's
    // pass account, the entry they go to (clones inherit it) and the
    // thread's processor clock at the last addition (0: none on this thread).
    uint64_t m_nPassNodes = 0;
    int16_t m_nPassSlot = 0;
    uint64_t m_nPassCpuMark = 0;

    // ---- Memo of the short mate searches (search/mini_search_memo.cpp) ----
    // This thread's memo (made on first use, never copied) and its count of
    // temporary-register lookups: a search that looked up the register is
    // not remembered, as the register grows while the search runs.
    std::unique_ptr<mini_search_memo::detail::TMemo, mini_search_memo::detail::TMemoReturn> m_pMiniSearchMemo;
    uint64_t m_nTemporaryRegisterReads = 0;

private:
    bool m_bOwnsMovesLog = false; // this context opened m_pMovesLog
    void CloseOwnMovesLog();
};
