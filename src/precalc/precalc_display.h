// Precalculated data at search nodes and on the board: the node gate's rule,
// the plain probe of a position, and the outcome of every legal move of the
// displayed position.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <set>

#include "board/chess_types.h"

class TChessboard;
class TGlobalRegister;

// Plies left, material and heuristics let a node load data of its type.
bool MayNodeLoadPrecalculatedData(const TChessboard& board);
// The stored plies of White's mate in the board's position, 0xFFFF without data.
uint16_t ProbeGlobalRegisterMate(const TChessboard* pBoard);

struct TDisplayMoveEntry {
    static uint32_t WordOf(const TChessMove& m) {
        return uint32_t(m.m_nFrom) | uint32_t(m.m_nTo) << 8 | uint32_t(m.m_nPromotion) << 16 | uint32_t(uint8_t(m.m_nScore)) << 24;
    }
    TChessMove m_move;
    std::string m_sText;
    bool operator<(const TDisplayMoveEntry& other) const {
        const uint32_t a = WordOf(m_move), b = WordOf(other.m_move);
        return a != b ? a < b : m_sText < other.m_sText;
    }
};
// Scores: n White mates in n after the move, -n Black mates in n, 0x7FFF no
// forced mate, -0x8000 unknown.
inline constexpr int16_t kDisplayNoMate = 0x7FFF;
inline constexpr int16_t kDisplayUnknown = int16_t(-0x8000);
using TDisplayMoveMap = std::map<int16_t, std::set<TDisplayMoveEntry>>;

// Fills the map with the legal moves of the board by outcome; 1 when every
// outcome was settled, 0 otherwise (also below 2 plies left).
uint8_t EvaluateMovesForDisplay(TChessboard* pBoard, TGlobalRegister* pRegister, TDisplayMoveMap& map);
inline uint8_t EvaluateMovesByRegister(TChessboard* pBoard, TGlobalRegister* pRegister,
                                       TDisplayMoveMap& map) {
    return EvaluateMovesForDisplay(pBoard, pRegister, map);
}
