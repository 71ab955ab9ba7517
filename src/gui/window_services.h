// Small services of the window: the typed problem number of the problem
// chooser, a text splitter, a text comparison and the material code of a
// position with a pawn on its promotion square.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TChessboard;
class TMainWindow;

// The chooser's text read as a decimal number (leading blanks and a sign
// allowed, no digits give 0).
int ParseTypedProblemNumber(const std::wstring& text);
// Enter in the problem chooser: goes to the typed problem; false (the
// chooser stays open) when the open file has no problem of that number.
bool GoToTypedProblem(TMainWindow& window, const std::wstring& typed);

// Every delimiter ends a piece (empty pieces included); a non-empty rest is
// the last piece.
void SplitByDelimiters(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiters);

// True when the lengths or any code unit differ.
bool WideStringDiffers(const std::wstring& text, const wchar_t* literal);

// The material code of a position with exactly one pawn on its promotion
// square and one king of each colour; throws ChessException otherwise.
uint64_t PromotionPositionTypeCode(const TChessboard& position);
