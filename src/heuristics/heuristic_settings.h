// Special-heuristic settings of one start position, kept by the problem and
// by the heuristics dialog and put back into a position of the same problem.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// A flat snapshot: the squares, the heuristic set with its state word, and the
// parameters of the heuristics kept in the search context and the problem.
struct THeuristicSettings {
    uint8_t m_aSquares[64] = {};
    // 0 empty, 1 ordinary, 255 taken with the caller's flag set. Compared as a
    // signed byte when a problem decides which record to keep.
    uint8_t m_nSource = 0;
    uint32_t m_nSpecialHeuristics = 0;
    uint32_t m_nHeuristicStateWord = 0;
    uint8_t m_bDontLetKingMove = 0;
    uint8_t m_bDontLetKingMoveExceptions = 0;
    uint8_t m_bAssertBKSStrict = 0;
    int8_t m_nNearCornerLimit = 0;
    uint8_t m_nWatchedFigureCount = 0;
    uint8_t m_aWatchedFigureSquares[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t m_aWatchedFigureRootSquares[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t m_bWatchBlackPawns = 0;
    uint8_t m_bWatchedListFromRoot = 0;
    uint8_t m_nKeyWhiteFigureSquare = 255;
    uint8_t m_nKeyLine = 255;          // problem
    uint16_t m_shKeyDiagonal = 0xFFFF; // problem
    uint16_t m_shDeferCheckMoves = 0;
    uint16_t m_shDeferCheckPly = 0;
    uint16_t m_shSaveQueenRookPly = 0;
    uint8_t m_bSaveRook = 0;
    uint8_t m_nRelaxEdgeOnCaptures = 0;
    uint8_t m_bRelaxEdgeCountPawns = 0;
    uint8_t m_bRelaxEdgeOnAdvancedPawn = 0;
    uint8_t m_bRelaxEdgeExtEdgeOnly = 0;
    uint8_t m_bSkipDeferCheck = 0;
    uint8_t m_bAutoRelaxEdge = 0;
    uint8_t m_bEdgeInclCorner = 0;
    uint8_t m_nDontLoseFiguresPawns = 0;
    uint8_t m_nDontLoseFiguresAllowance = 0;
    uint8_t m_bLetRelaxHeuristics = 0;
    uint8_t m_bHeuristicFallback = 0;
    uint8_t m_bRunPassWithoutHeuristics = 0;
    uint8_t m_bApplyDLFUDynamically = 0;
    uint8_t m_bPromotedFigureStrict = 0;
    uint8_t m_nFFMKind = 0;
    uint8_t m_nFFMRelaxTimes = 0;
    uint8_t m_nFFMStartKind = 0;
    uint8_t m_bFFMAddCapturesNearKing = 0;
    uint8_t m_nVerifyHeuristics = 0; // 1, 0 or 255 (partially)
    uint8_t m_bFFMCycleTwice = 0;
    uint8_t m_bFFMPreliminaryPass = 0;
    uint32_t m_nSavedSpecialHeuristics = 0;
    uint8_t m_nRootMobileBlackOfficers = 0;
    uint8_t m_nMainDiagonalPieceSquare = 255;
    uint8_t m_nKeyWhiteFigureTargetSquare = 255;
    uint8_t m_bSaveQueenRookCheck = 0;
    uint8_t m_bSafeMode = 0;           // problem
    int16_t m_shQuickerMateDepth = -1; // problem, plies; -1 off

    bool IsEmpty() const { return m_nSource == 0; }
    // Takes the snapshot; bFlag marks the record (source 255 instead of 1).
    // Without a search context or problem those fields keep their values.
    void ReadFrom(const TChessboard& position, bool bFlag);
    // Puts the record into the position, its context and its problem. False
    // for an empty record and for one taken on another start position; the
    // problem's safe mode and quicker-mate depth are written even then.
    bool WriteTo(TChessboard& position) const;
};
