// Empty form of the tables of known compositions: only the one position hint
// known so far; no main lines, predefined heuristics or additional entries.
#include "heuristics/predefined_compositions.h"

#include <map>

namespace {

using THints = std::vector<std::pair<std::string, std::string>>;

const std::map<std::string, THints>& PositionHints() {
    static const std::map<std::string, THints> table = {
        {"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", {{"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", "Ne2:d4"}}},
    };
    return table;
}

} // namespace

const std::vector<std::string>* FindPredefinedMainLines(const std::string&) { return nullptr; }

const std::vector<std::pair<std::string, std::string>>* FindPredefinedPositionHints(const std::string& placement) {
    const auto& table = PositionHints();
    auto it = table.find(placement);
    return it == table.end() ? nullptr : &it->second;
}

bool HasPredefinedCompositionEntry(const std::string& placement) {
    return FindPredefinedMainLines(placement) || FindPredefinedPositionHints(placement);
}
