// The online tablebase's moves of a position grouped by their verdict, as the
// position-details tab lists them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/chess_types.h"

class TChessboard;
struct TLiChessAnswer;

struct TTablebaseMoveEntry {
    TChessMove m_move;
    std::string m_sText; // long notation
    uint8_t m_nExtra;    // the byte the answer keeps with the move
};

// Keyed by the signed verdict: 0x8000 no information, 0x8001 loss without a
// distance, 0x7FFF win without a distance, 0 draw; otherwise a distance in
// plies, negative for a move that loses.
using TTablebaseMoveMap = std::map<int16_t, std::vector<TTablebaseMoveEntry>>;

inline constexpr int16_t kTablebaseNoInfo = int16_t(-32768);
inline constexpr int16_t kTablebaseLoss = int16_t(-32767);
inline constexpr int16_t kTablebaseWin = 32767;

// The key of one move's result byte and distance (0x8000: none given) for the
// side to move.
int16_t TablebaseMoveKey(int8_t result, int16_t distance, bool whiteToMove);

// Appends the answer's moves to the map; false for no answer or an answer
// that could not be read.
bool GroupTablebaseMoves(const TLiChessAnswer* answer, TTablebaseMoveMap& map, const TChessboard& position);
