// Built-in tables of known compositions, keyed by the placement field of the
// start position's FEN (as ToFENString writes it with the placement flag).
// The tables are filled before main and never change, so any thread may read
// them without a lock.
#pragma once

#include <map>
#include <set>
#include <string>

// Hand-tuned heuristic option texts of a composition ("SafeMode",
// "LFQMDepth(#4)", ...), in byte order.
using TPredefinedHeuristicsTable = std::map<std::string, std::set<std::string>>;
// Main lines of a composition's solution, in byte order: a text with a comma
// is a sort-indication list, any other text one line of moves.
using TKnownSolutionsTable = std::map<std::string, std::set<std::string>>;
// Position-bound move hints: placement -> (board pattern -> White move).
using THintMap = std::map<std::string, std::string>;
using TPositionHintsTable = std::map<std::string, THintMap>;

extern const TPredefinedHeuristicsTable g_predefinedHeuristics;
extern const TKnownSolutionsTable g_knownSolutions;
extern const TPositionHintsTable g_positionHints;

// The entries of one placement, or null when the table has none.
const std::set<std::string>* FindPredefinedHeuristicTexts(const std::string& placement);
const std::set<std::string>* FindPredefinedMainLines(const std::string& placement);
const THintMap* FindPredefinedPositionHints(const std::string& placement);

// Whether any of the three tables has the placement as a key.
bool HasPredefinedSettings(const std::string& placement);
