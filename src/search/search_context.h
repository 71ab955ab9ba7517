// Per-thread search data: the stack of 600 positions on which the search makes
// its moves by copying, and the state that nodes, heuristics and make-moves
// share without locks. One context belongs to one thread.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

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

// The per-thread part of a context: plain data, copied as one block when a
// context is cloned or saved.
struct TSearchThreadData {
    const TChessboard* m_pStartBoard;
    // Root of the search: castling rights and the history tests stop here.
    const TChessboard* m_pRootBoard;
    uint16_t m_nThreadId;
    TChessMove m_rootMove;

    // Per-ply tables indexed by plies left. m_aStopPly: every made move sets
    // the new position's entry to 0; nodes raise it.
    int16_t m_aStopPly[kBoardStackSize];
    uint8_t m_aSlotByPly[kBoardStackSize];
    uint8_t m_aMoveIndexByPly[kBoardStackSize];
    uint8_t m_aMoveCountByPly[kBoardStackSize];
    TChessMove* m_apMoveListByPly[kBoardStackSize];

    // The mating move written by the mate finders that report one.
    TChessMove m_foundMateMove;

    // Capture logs, three entries each, indexed by the loss counts of
    // m_nMoveRestriction taken before the capture.
    uint8_t m_aCapturedPieces[3];
    uint8_t m_aCaptureSquares[3];
    uint8_t m_aBlackCapturedPieces[3];
    uint8_t m_aBlackCaptureSquares[3];

    // Move-restriction lists.
    TSquareList m_aBishopCageWalls;
    TSquareList64 m_aBishopCageSquares;
    TSquareList64 m_aSingleQueenFixedSquares;
    TSquareList64 m_aSingleQueenFreePawnSquares;

    // Watch list of SH_DONTLETFIGUREUNBLOCK.
    uint8_t m_nWatchedFigureCount;
    uint8_t m_aWatchedFigureSquares[8];
    uint8_t m_aWatchedFigureRootSquares[8];
    uint8_t m_bWatchedBlackPawns;
    uint8_t m_bWatchSetAtRoot;
    uint16_t m_shWatchStartPlies;
    uint8_t m_bWatchedFiguresInPosition;
    uint8_t m_bFollowWatchedFigures; // the "EFF" parameter

    // Special-heuristic state.
    uint8_t m_nKeySquare;
    uint8_t m_nKeyWhiteFigureSquare;
    uint8_t m_nKeyFigureBlockerSquare;
    uint8_t m_bKeyFigureOnLines;
    uint8_t m_bKeyFigureTrialRunning;
    uint8_t m_bDontLetKingMove; // strict form of SH_KEEPKINGONTHEEDGE
    uint16_t m_shKingEdgeMoveAllowance;
    uint16_t m_shKingEdgePlyBound;
    uint8_t m_bAutoRelaxEdgeHeuristics;
    uint8_t m_bNoEdgeRelaxOnQueenPromotion;
    uint8_t m_bEdgeRelaxForFFMAllowed;
    uint32_t m_nSavedSpecialHeuristics;
    uint16_t m_shSaveQueenRookMarker;
    uint8_t m_bPromotedFigureStrict;
    uint16_t m_shBlockBlackPawnsPly;
    uint8_t m_nMobileBlackOfficersAtRoot;
    uint8_t m_nBlackHeavyPiecesAtRoot;
    uint32_t m_nSingleQueenTargets;
    uint8_t m_nSingleQueenTargetIndex;
    uint8_t m_nSingleQueenMateKind;
    TSquareList m_aSeaSnakeTrackedSquares;
    uint8_t m_bBlackKingConfined;
    uint8_t m_nCapturableHeavyPieceSquare;

    // Search state.
    uint8_t m_bQuickerMateDeepening;
    uint16_t m_shQuickerMateDepth;
    uint8_t m_nQuickerMateNesting;
    uint8_t m_nReplyOrderingNesting;
    uint8_t m_bPromotionRecaptured;
    uint8_t m_nPauseRequest;
    uint8_t m_bSelfStopRequested;

    // Start values of a fresh thread.
    void InitThreadData();
    void ResetPlyTables();
};

struct TSearchContext : TSearchThreadData {
    TChessboard* m_aBoardStack; // 600 positions, owned

    // Allocates the zeroed position stack; throws std::runtime_error
    // ("Cannot allocate memory") when that fails.
    explicit TSearchContext(const TChessboard* pOwner);
    ~TSearchContext();
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;

    TSearchThreadData CopyConstructThreadData() const { return *this; }
    void AssignThreadData(const TSearchThreadData& source) {
        static_cast<TSearchThreadData&>(*this) = source;
    }
    static void DestroyThreadData(TSearchThreadData&) {}
};
