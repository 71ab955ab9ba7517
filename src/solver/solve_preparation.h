// Preparation of a solve: the start position becomes the root of the search
// (TChessboard::PrepareSolvingStart, declared with the position), and the
// root workers' query whether the heuristics may be relaxed further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>

// The lowest relaxation level among the open root moves of a threaded solve
// (255 when no move is open). A move's level counts less by the number of
// workers searching it now, so a move just taken keeps the others waiting.
// TStart holds the root-move table: m_aRootMoves, m_aRootMoveResult (bit 7
// set = open), m_aRootMoveSearchers and m_aRootMoveLevel, guarded by
// m_rootMoveLock.
template <class TStart>
uint8_t GetLowestActiveRootMoveLevel(TStart& start) {
    std::lock_guard<decltype(start.m_rootMoveLock)> hold(start.m_rootMoveLock);
    uint8_t result = 255;
    const size_t count = std::size(start.m_aRootMoves);
    for (size_t i = 0; i < count; ++i) {
        if ((uint8_t(start.m_aRootMoveResult[i]) & 0x80) == 0) continue;
        const uint8_t level = uint8_t(start.m_aRootMoveLevel[i]);
        if (level >= result) continue;
        const uint8_t searchers = uint8_t(start.m_aRootMoveSearchers[i]);
        // Never below 0: a level smaller than its searcher count would wrap.
        result = searchers != 0 ? uint8_t(level > searchers ? level - searchers : 0) : level;
    }
    return result;
}
