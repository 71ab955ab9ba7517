// Built-in tables of known compositions, keyed by the placement field of the
// start position's FEN.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

// Hand-tuned heuristic option texts of known compositions, in byte order.
// Null when the placement has none.
const std::set<std::string>* FindPredefinedHeuristicTexts(const std::string& placement);

// Main lines of a composition: sort-indication lists (texts with ",") or
// variant lines. Null when the table has no entry.
const std::vector<std::string>* FindPredefinedMainLines(const std::string& placement);
// (position placement, sort-indication text) hints. Null when none.
const std::vector<std::pair<std::string, std::string>>* FindPredefinedPositionHints(const std::string& placement);
// Whether any of the four tables has an entry for the placement.
bool HasPredefinedCompositionEntry(const std::string& placement);
