// Working quantities of one run of the start-position analysis: measured once
// on the root, then read and partly updated by its groups of rules.
#pragma once

#include <cstdint>

struct TProbeCache; // the run's memo of heuristic-set trials

struct TStartAnalysisMeasures {
    // Measured at the start ("adjusted" counts leave a trapped white queen out).
    bool m_bCanPromote = false;   // White can force a promotion
    bool m_bQueenTrapped = false; // the white queen is trapped
    int m_nWQ = 0;                // white queens, adjusted
    int m_nWQR = 0;               // white queens and rooks, adjusted
    int m_nWOff = 0;              // white officers, adjusted
    int m_nPieces = 0;            // men other than pawns, kings included
    int m_nPawns = 0;
    int m_nWPieces = 0;           // White's men other than pawns, king included
    int m_nWPawns = 0;
    int m_nBPieces = 0;           // Black's men other than pawns, king included
    int m_nBMen = 0;              // all black men
    int m_nMen = 0;
    int m_nBKFlights = 0;         // black king's flights with the king lifted
    int m_nWMat = 0;              // material, queen 9, rook 5, minor 3, pawn 1
    int m_nBMat = 0;
    int m_nKingDist = 0;          // distance between the kings
    bool m_bBKCorner = false;     // the black king stands in a corner
    int m_nBKEdgeDist = 0;        // the black king's distance to the edge, 0 on it
    bool m_bQGK = false;          // queen-guarded key square far from the black king
    bool m_bOneDefender = false;  // a single black man avoids the mate in one
    bool m_bFewNeighbours = false;
    bool m_bStage2Ran = false;    // the endgame stage ran on the many-men path
    uint8_t m_nRootMobileBlackPieces = 0;

    // Cached answers of the edge trials, 255 not yet asked.
    uint8_t m_nStrictAnswer0 = 255; // strict edge trial without exceptions
    uint8_t m_nStrictAnswer1 = 255; // strict edge trial with exceptions
    uint8_t m_nEdgeAnswer = 255;    // loose edge trial
    uint8_t m_nExtAnswer = 255;     // extended-edge trial

    // Left by the black-king rules for the late rules.
    bool m_bNotEdge = true;          // the edge rule has not been settled in its strict form
    bool m_bPawnsBeforePromo = false; // the promotion race switched the lost-figures rule on
    int m_nRing8 = 0;                // black men on the squares next to the black king
};
