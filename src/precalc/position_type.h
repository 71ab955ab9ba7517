// Position types of the precalculated data: the men besides the two kings,
// as a letter string (file names, index schemes) and as a 64-bit code (the
// key of the loaded data). Ordinary codes are even, custom (blockade) codes
// odd, 0 means no type.
#pragma once

#include <cstdint>
#include <string>

class TChessboard;

using TPositionType = std::string;

// Letter of each type digit: letter = kTypeLetters[digit - 1].
inline constexpr char kTypeLetters[] = "QRBNPqrbnpXx";

// Digit 1..12 of a type letter, 0 for any other character.
uint8_t TypeDigitOfLetter(char letter);
// The ordinary code of a letter string (its letters as given, any number).
uint64_t PositionTypeCodeOfString(const std::string& letters);
// The letters of an ordinary code, most significant digit first (at most seven).
TPositionType PositionTypeStringOfCode(uint64_t code);

// The type string as data file names carry it: an underscore after every
// black man's letter outside the range parentheses; in the fixed-men part
// only after a black kind letter that follows a plus sign.
std::string GetTypeFileNamePart(const std::string& type);

// Words of a dialog text: skips blanks and returns the next word, leaving the
// cursor on the blank after it or at the end; "" when only blanks remain.
// A null cursor starts at the beginning.
std::string GetNextWord(const std::string& text, const char*& cursor);

// Removes the data of the board's type from the process-wide set before they
// are rebuilt.
void ReleaseGlobalRegisterOfBoard(const TChessboard& board);
