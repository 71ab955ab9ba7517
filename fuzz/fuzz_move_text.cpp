// The long-notation move parser on arbitrary bytes; an accepted move writes
// back to a text that parses to the same move.
#include <stdexcept>
#include <string>

#include "board/chess_types.h"
#include "fuzz_common.h"
#include "problem/chess_exception.h"
#include "problem/move_notation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool white = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TChessMove move{};
    try {
        ParseMoveText(move, text, white);
    } catch (const ChessException&) {
        return 0;
    } catch (const std::string&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
    if (move.m_nFrom > 63 || move.m_nTo > 63) FuzzFail("square out of range", text);
    if (move.m_nFrom == move.m_nTo) return 0; // written as a pass, "-"
    char written[kMoveTextSize + 1] = {};
    MoveToText(move, written, WP, false);
    TChessMove again{};
    try {
        ParseMoveText(again, written, white);
    } catch (...) {
        FuzzFail("written move does not parse", text + "\n" + written);
    }
    if (!IsSameMove(again, move)) FuzzFail("written move parses differently", text + "\n" + written);
    return 0;
}
