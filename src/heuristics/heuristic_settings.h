// Special-heuristic settings kept for the heuristics dialog and put back into
// a position.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/chessboard.h"

// Empty form of the heuristic settings record: it keeps only the squares, the
// active set and its state word (the parameters in the context are not kept).
struct THeuristicSettings {
    int8_t m_nRank = 0; // 0 = empty
    uint8_t m_aSquares[64] = {};
    TSpecialHeuristics m_nSpecialHeuristics = 0;
    uint32_t m_nHeuristicStateWord = 0;

    bool IsEmpty() const { return m_nRank == 0; }
    void ReadFrom(const TChessboard& position, bool /*bFlag*/) {
        std::memcpy(m_aSquares, position.m_aSquares, 64);
        m_nSpecialHeuristics = position.m_nSpecialHeuristics;
        m_nHeuristicStateWord = position.m_nHeuristicStateWord;
    }
    bool WriteTo(TChessboard& position) const {
        if (IsEmpty()) return false;
        position.m_nSpecialHeuristics = m_nSpecialHeuristics;
        position.m_nHeuristicStateWord = m_nHeuristicStateWord;
        return true;
    }
};
