// The online tablebase's answer for one position and its reader. The body is
// read by looking for quoted keys once a bounded, non-recursive check has
// found it well-formed JSON; every value is bounded and checked: a body that
// does not read cleanly is "unreadable" (count -1), never a guess.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "board/chess_types.h"

// Result codes of a position or a move, for the side to move.
enum : int8_t {
    LICHESS_WIN = 1,
    LICHESS_DRAW = 0,
    LICHESS_LOSS = -1,
    LICHESS_UNKNOWN = -2, // stored as the byte 254
};
inline constexpr int16_t kLiChessNoDtm = -32768;
inline constexpr uint8_t kLiChessNoDtz = 255;
// More entries than any legal position has moves: a longer list is unreadable.
inline constexpr int kLiChessMaxMoves = kMaxMoves;

struct TLiChessMove {
    uint8_t m_nFrom = 0; // a1 = 0 .. h8 = 63
    uint8_t m_nTo = 0;
    uint8_t m_nPromotion = 0; // 0, PK_BISHOP, PK_ROOK, PK_QUEEN or PK_KNIGHT
    uint8_t m_nReserved = 0;
    int8_t m_nWdl = LICHESS_UNKNOWN;
    int16_t m_shDtm = kLiChessNoDtm;
    uint8_t m_nDtz = kLiChessNoDtz;

    bool operator==(const TLiChessMove&) const = default;
};

struct TLiChessAnswer {
    int8_t m_nWdl = LICHESS_UNKNOWN;
    int16_t m_shDtm = kLiChessNoDtm;
    uint8_t m_nDtz = kLiChessNoDtz;
    // Number of entries in m_moves; -1 for an answer that could not be read
    // (then m_moves is empty).
    int16_t m_shMoveCount = -1;
    std::vector<TLiChessMove> m_moves; // also m_pMoves

    bool operator==(const TLiChessAnswer&) const = default;
};

// The answer stored while its query runs, and left when the query failed.
inline TLiChessAnswer LiChessPlaceholderAnswer() { return TLiChessAnswer{}; }

// "win" and "cursed-win" 1, "loss" and "blessed-loss" -1, "draw" 0, any
// other text -2. `text` starts at the value's opening quote; the closing
// quote is part of the match.
int8_t ParseLiChessCategory(std::string_view text);

// Distance to zeroing from the text at a value: null (or a value that is
// missing or not a number) 255; 0..254 as is; 255 and more 254; -1..-255
// the magnitude; below -255 255.
uint8_t ParseLiChessDtz(std::string_view text);

// Reads the service's answer body. Unknown answer (wdl -2, dtm and dtz
// unknown, count -1) when the body is not one well-formed JSON object (at
// most a few levels deep) or the position's result or distances are missing
// or out of range; count -1 with the values read so far when the object's
// own move list is missing or is not a list of moves, when any move entry
// does not read cleanly (a bad square, a bad promotion letter, a missing or
// out-of-range result or distance, more than kLiChessMaxMoves entries), or
// when a win comes with no move.
TLiChessAnswer ReadLiChessAnswer(std::string_view body);

// The test an answer passes before it is stored or after it is read from a
// cache file. bQueryRule adds the query's rule: an unknown result needs a
// known distance to mate.
bool IsValidLiChessAnswer(const TLiChessAnswer& answer, bool bQueryRule);
