// Working quantities of one start-position analysis, measured by the driver
// and the early rules and read by the later ones.
#pragma once

#include <cstdint>

struct TProbeCache;

struct TStartAnalysisQuantities {
    // Measurements of the root.
    uint8_t m_bCanPromote = 0;     // White can force a promotion
    uint8_t m_nWhiteQueens = 0;    // WQ: queens, less a trapped one
    uint8_t m_nWhiteOfficers = 0;  // WOff: officers, less a trapped queen
    uint8_t m_nBlackKingFlights = 0; // BKFlights, king lifted
    int16_t m_shWhiteMaterial = 0;   // WMat
    int16_t m_shBlackMaterial = 0;   // BMat
    uint8_t m_nKingDistance = 0;
    uint8_t m_nBlackKingEdgeDistance = 0; // 0 on the edge
    // The queen-guarded-square flag and the single defender of the
    // main-diagonal rule (its one listed square, 255 none).
    uint8_t m_bQueenGuardedKey = 0;
    uint8_t m_bOneDefender = 0;
    uint8_t m_nDefenderSquare = 255;
    // From the black-king rules.
    uint8_t m_bPawnsBeforePromo = 0;
    uint8_t m_nRing8 = 0; // black men next to the black king
    // Cached probe answers: 255 not asked yet, else 0 or 1.
    uint8_t m_nStrictAnswer0 = 255;
    uint8_t m_nStrictAnswer1 = 255;
    uint8_t m_nEdgeAnswer = 255;
    uint8_t m_nExtAnswer = 255;
    // Second sea-snake detection of the late rules.
    uint8_t m_nSeaSnakeFound = 0;
    TProbeCache* m_pProbeCache = nullptr;
    uint16_t m_shClassWord = 0; // the returned classification word
};
