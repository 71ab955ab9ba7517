// The start-position analysis: the state of one run, shared by its rule
// stages, and the memo of its heuristic-set trials.
#pragma once

#include "heuristics/sea_snake.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "board/chessboard.h"
#include "solver/root_filter.h"

// The stored verdict of a trial: whether the bounded search refuted the set,
// and the ply bound it was searched with.
struct TProbeVerdict {
    uint8_t m_bRefuted = 0;
    uint8_t m_nPlyBound = 0;
};

// Trials of one run keyed by (heuristic set, heuristic state word), so that no
// set is searched twice.
struct TProbeCache : std::map<std::pair<uint32_t, uint32_t>, TProbeVerdict> {};

// Bits of the classification word (the root's m_shSearchFlags).
enum : uint16_t {
    AC_FEW_ANSWERS = 0x0001,
    AC_FEW_MEN = 0x0002,
    AC_FEW_NEIGHBOURS = 0x0008,
    AC_MANY_PIECES = 0x0020,
    AC_LONE_WHITE_BISHOP = 0x0080,
    AC_LIGHT_WHITE_FORCE = 0x0100,
    AC_BARE_BLACK_KING = 0x0400,
    AC_PRECALCULATED_DATA = 0x0800,
    AC_BLACK_IMMOBILE = 0x4000,
};

// One run of the analysis: the working quantities measured at the start
// (adjusted counts leave a trapped white queen out), the probe memo and the
// four cached probe answers (255 not asked yet).
struct THeuristicAnalysisRun {
    const TAnswerCountMap* m_pAnswerMap = nullptr;
    TProbeCache m_probeCache;
    std::vector<TSeaSnakeRouteStep> m_seaSnakeRoute;
    uint8_t m_nStrictAnswer0 = 255; // also StrictAnswer0
    uint8_t m_nStrictAnswer1 = 255; // also StrictAnswer1
    uint8_t m_nEdgeAnswer = 255;    // also EdgeAnswer
    uint8_t m_nExtAnswer = 255;     // also ExtAnswer

    bool m_bKeep800 = false;
    bool m_bCanPromote = false;   // also CanPromote
    bool m_bQueenTrapped = false; // also QueenTrapped
    uint8_t m_nWQ = 0;   // white queens
    uint8_t m_nWQR = 0;  // white queens and rooks
    uint8_t m_nWOff = 0; // white officers; also WOff
    uint8_t m_nPieces = 0, m_nPawns = 0, m_nWPieces = 0, m_nWPawns = 0; // also WPieces, WPawns
    uint8_t m_nBPieces = 0; // black men other than pawns, king included; also BPieces
    uint8_t m_nBMen = 0; // also BMen
    uint8_t m_nMen = 0;
    uint8_t m_nBKFlights = 0; // the black king lifted; also BKFlights
    int m_nWMat = 0, m_nBMat = 0; // also WMat, BMat
    uint8_t m_nKingDist = 0; // also KingDist
    bool m_bBKCorner = false; // also BKCorner
    uint8_t m_nBKEdgeDist = 0; // also BKEdgeDist
    bool m_bQGK = false;        // queen-guarded squares far from the black king
    bool m_bOneDefender = false;   // also OneDefender
    bool m_bFewNeighbours = false; // also FewNeighbours
    bool m_bStage2Ran = false;     // the endgame stage ran on the many-men path; also Stage2Ran
    uint16_t m_shClassWord = 0;
    uint8_t m_nDefenderSquare = 255; // the single defender's square, 255 none

    // Left by the black-king rules for the late rules.
    // the edge rule was not settled in its strict form; also NotEdge
    bool m_bNotEdge = true;
    // the promotion race switched the lost-figures rule on; also PawnsBeforePromo
    bool m_bPawnsBeforePromo = false;
    int m_nRing8 = 0;                 // black men on the squares next to the black king
    // the late rules' second sea-snake detection; also SeaSnakeFound
    uint8_t m_nSeaSnakeFound = 0;
};
