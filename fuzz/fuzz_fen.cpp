// The FEN reader on arbitrary bytes; an accepted placement writes back to the
// same squares.
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_common.h"
#include "problem/chess_exception.h"
#include "problem/fen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and reused, so each input meets the board as the previous one left it.
    static TFuzzRoot root;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool castling = false, enPassant = false;
    bool ok = false;
    try {
        // A throw leaves ok false, so the listed exceptions count as a refusal; one of another
        // type would escape and end the run.
        ok = SetupFromFEN(root.board, text, castling, enPassant);
    } catch (const ChessException&) {
    } catch (const std::string&) {
    } catch (const std::exception&) {
    }
    if (!ok) return 0;
    const std::string placement = ToFENString(root.board, true);
    uint8_t squares[64];
    // The second read writes into the same board, so the squares are copied first.
    std::memcpy(squares, root.board.m_aSquares, 64);
    bool again = false;
    try {
        // Here an exception counts as a failure, since the text is our own.
        again = SetupFromFEN(root.board, placement, castling, enPassant);
    } catch (...) {
    }
    if (!again || std::memcmp(squares, root.board.m_aSquares, 64) != 0)
        FuzzFail("written placement does not read back", text + "\n" + placement);
    return 0;
}
