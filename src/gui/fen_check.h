// Which FEN placements written in any text file are not yet among the start
// positions of the open problem file.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "problem/problem_file.h"

class TChessProblem;

// Placement text of a start position -> its problem.
using TPlacementIndex = std::unordered_map<std::string, TChessProblem*>;

// The index of every problem with a start position; the caller frees it with
// DestroyPositionHashSet.
TPlacementIndex* BuildPlacementIndex(const TProblemMap& problems);
void DestroyPositionHashSet(TPlacementIndex* index);

// The FEN placements of one line, in their order: eight ranks, one king of
// each colour, standing alone between blanks, tabs or line ends.
std::vector<std::string> FindFenPlacements(std::string_view line);

// Runs the check with its question and messages; the lines with missing
// placements go to `path` + ".FENNotFound.txt".
void CheckFenCodesAgainstOpenFile(const std::wstring& path);
