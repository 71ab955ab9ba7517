// The position-identifier text on arbitrary bytes; a decoded board encodes to
// an identifier that decodes to the same board.
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "problem/chessboard_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint8_t squares[64];
    std::memset(squares, 0xEE, sizeof(squares));
    if (!BoardFromIdText(squares, text)) return 0;
    std::string encoded;
    try {
        encoded = ToAlphanum6(TChessboardId(squares));
    } catch (...) {
        return 0; // a decodable text need not hold an encodable board
    }
    uint8_t again[64];
    if (!BoardFromIdText(again, encoded) || std::memcmp(again, squares, 64) != 0)
        FuzzFail("identifier does not round-trip", std::string(text) + "\n" + encoded);
    return 0;
}
