// Operations on problem collections besides the collection's own: file
// times, the directory and name of a path, and the lookup of problems by
// their start position.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "problem/problem_file.h"

// The file's last-write time as a 64-bit count; 0 when it cannot be opened.
uint64_t GetFileLastWriteTime(const std::wstring& path);

// Splits at the last '/' or '\\': the directory is "." without one, the
// file name the whole path.
void SplitCollectionPath(const std::wstring& path, std::wstring& directory, std::wstring& fileName);

// The 64 squares of a problem's start position (two problems with equal
// squares hold the same position whatever else differs); null when it has none.
const uint8_t* StartSquaresOf(const TChessProblem& problem);

// Mate length in moves of a problem's stipulation.
int MateLengthOf(const TChessProblem& problem);

// Problem numbers by start position, kept in step while problems are taken
// out of or put into a collection.
class TSamePositionIndex {
public:
    explicit TSamePositionIndex(const TProblemMap& problems);
    // The lowest number with these squares.
    std::optional<int> First(const uint8_t* squares) const;
    void Add(int number, const uint8_t* squares);
    void Remove(int number, const uint8_t* squares);

private:
    std::unordered_map<std::string, std::set<int>> m_numbers;
};
