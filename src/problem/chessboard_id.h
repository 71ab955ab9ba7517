// Compact reversible code of the 64 squares of a position, its six-bit text
// form and the file names made from it. Only the placement is coded: no side
// to move, castling or counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class TChessboardId {
public:
    static constexpr int kByteCount = 40;
    static constexpr int kMaxBits = kByteCount * 8;

    // Bits written so far; bit k is bit (k mod 8) of byte k / 8.
    int16_t m_shBitCount;
    uint8_t m_aBits[kByteCount];

    TChessboardId() { Clear(); }
    // Empty square: one 0 bit; a piece: a 1 bit and its 4-bit short code,
    // lowest bit first. Throws std::runtime_error "Unknown figure code" for a
    // code outside the twelve pieces.
    explicit TChessboardId(const uint8_t* squares);

    void Clear();
    // Throws std::runtime_error "Exception in TChessboardId" when full.
    void AppendBit(bool bit);
    // Decodes the 64 squares; bits after the 64th square are ignored. Throws
    // std::runtime_error "Unknown figure short code" or "Wrong chessboard id".
    void ToBoard(uint8_t* out) const;

    bool operator==(const TChessboardId& other) const;
};

// Six bits per character: 0-9, a-z, A-Z, "(", ")".
std::string ToAlphanum6(const TChessboardId& id);
// False for any character outside that alphabet or a text too long for the
// bit string; `id` then holds the bits appended so far.
bool FromAlphanum6(TChessboardId& id, std::string_view text);
// Text to 64 squares. Safe on arbitrary bytes: every failure gives false and
// leaves `out` untouched.
bool BoardFromIdText(uint8_t* out, std::string_view text);

// Five bits per character: 0-9, a-v; at most 255 characters.
std::string ToAlphanum5(const uint8_t* bits, std::size_t bitCount);
// One bit per letter of the text (1 for upper case), written by ToAlphanum5;
// empty when the text has no letter. Keeps file names apart on file systems
// that ignore case.
std::string CaseMaskToAlphanum5(std::string_view text);

// Files named after a position, relative to the start-up directory (the
// program's current directory).
std::filesystem::path GetLiChessCacheFileName(const TChessboardId& id);
std::filesystem::path GetCspdbFileName(const TChessboardId& id);
std::filesystem::path GetCpdbFileName(const TChessboardId& id);
