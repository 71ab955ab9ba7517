// Names of the special-heuristic bits and the texts of their parameters, as
// shown in texts and read from files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TChessboard;

// The name of a single named bit; "..." for 0, for several bits and for the
// unnamed bits.
const char* GetSpecialHeuristicName(uint32_t bit);

// The bit (0x1 .. 0x80000000) whose name equals the text without regard to
// case, tried from bit 0 up; -1 when no name matches ("..." gives 0x100,
// the first bit of that name).
int64_t FindSpecialHeuristicByName(std::string_view name);

// "E2" for square 12; the default text (empty when null) for 64 and above.
std::string Square2String(uint8_t square, const char* defaultText);
inline std::string SquareToText(uint8_t square, const char* defaultText) {
    return Square2String(square, defaultText);
}

// The parameters of one rule as read from the position, its problem and its
// search context ("ALMOST_STRICT", "EFF,C7,F7", "#2-Preliminary" ...); empty
// for a null position, a rule without parameters and any other value.
std::string GetSpecialHeuristicParameterText(uint32_t bit, const TChessboard* pPosition);

// One rule as the texts show it: the name, the parameters in parentheses
// when there are any, and the strict edge rule under its own name
// ("SH_DONTLETKINGMOVE", "SH_DONTLETKINGMOVE(excptns)").
std::string ShownSpecialHeuristic(uint32_t bit, const std::string& parameters);

// Text of the position's whole set: the shown rules joined by ", ", then
// "  QuickMode" when asked for and the pass allows it, and
// " (CannotApplyDLFUDynamically)" when the watched-figure rule may not be
// applied during the search. Replaces the out text and returns it.
std::string& SpecialHeuristicsToText(std::string& out, const TChessboard& position, int quickMode);
