#include "heuristics/special_heuristic_names.h"

namespace {

// Indexed by bit number; unnamed bits read "..." so that lists can skip them
// by their leading '.'.
constexpr const char* kNames[32] = {
    "SH_AREKINGSNEAR",
    "SH_SWEEPINGWHITEROOK",
    "SH_KEEPKINGONTHEEDGE",
    "SH_ONECOLORPLAYPOSSIBLE",
    "SH_ZUGZWANGTRIANGLES",
    "SH_DONTLEAVEMAINDIAGONAL",
    "SH_KEEPKINGWITHINEXTEDGE",
    "SH_DONTLETFIGUREUNBLOCK",
    "...",
    "SH_FINDFORCEDMATE",
    "SH_DONTRECEDEBLACKKING",
    "SH_DONTLETPROMOTEDQUEENMOVE",
    "SH_KEYLINE",
    "SH_KEYDIAGONAL",
    "SH_SAVEQUEEN/ROOK",
    "SH_DONTLOSEANYFIGURES",
    "SH_DONTLETBLACKQUEENCHECKTWICE",
    "SH_USEBLOCKBLACKPAWNSLEVEL",
    "SH_KEYSQUARE",
    "SH_ASSERTBLACKKINGSURROUNDED",
    "SH_SINGLEQUEENMATE",
    "SH_3MOVESTOMATE",
    "SH_KEYWHITEFIGURE",
    "SH_CAPTUREKNIGHT",
    "SH_SKIPWORSTWHITEMOVES",
    "SH_DONTLETPROMOTEDFIGUREMOVE",
    "SH_KEEPKINGNEARCORNER",
    "SH_SEASNAKE",
    "...",
    "...",
    "SH_REDUCTIONTOGLOBREGPOS",
    "SH_ZUGZWANG",
};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

} // namespace

const char* GetSpecialHeuristicName(uint32_t bit) {
    if (bit == 0 || (bit & (bit - 1)) != 0) return "...";
    int index = 0;
    while (!(bit & 1u)) {
        bit >>= 1;
        ++index;
    }
    return kNames[index];
}

int64_t FindSpecialHeuristicByName(std::string_view name) {
    for (int index = 0; index < 32; ++index) {
        if (kNames[index][0] == '.') continue;
        if (EqualsIgnoringCase(name, kNames[index])) return int64_t(1) << index;
    }
    return -1;
}
