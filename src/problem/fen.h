// Positions as FEN text: the writers, the reader, and the placement distance
// of the find-problem search. Castling and en passant are never stored in a
// position: the writers derive them from the root position and the parent
// chain, and the reader takes only the placement, reporting through two flags
// whether the other fields say something else.
#pragma once

#include <cstdint>
#include <string>

class TChessboard;

// Room for the longest text: placement of 71, the other fields with a
// six-character move number, and the terminator.
constexpr size_t kFenBufferSize = 96;

// Writes the FEN text (or the placement alone) into `buffer` (kFenBufferSize
// characters) and returns it. A move number of 0 is computed from the plies.
char* ToFEN(const TChessboard& board, char* buffer, bool bPlacementOnly, uint16_t moveNumber);
std::string ToFENString(const TChessboard& board, bool bPlacementOnly);

// Castling rights the position has: K, Q, k, q as bits 1, 2, 4, 8.
enum : uint8_t { CR_WHITE_KING = 1, CR_WHITE_QUEEN = 2, CR_BLACK_KING = 4, CR_BLACK_QUEEN = 8 };
uint8_t CastlingRightsOf(const TChessboard& board);

// Sets the position up from the placement of `text` (SetUpFromSquares with
// cleared heuristics); side, plies and the other fields stay as they are.
// bCastlingFlag: cleared, then set when the position allows a castling the
// text does not grant. bEnPassantFlag: set (never cleared) when the text
// names an en passant square. False for an invalid placement or position.
bool SetupFromFEN(TChessboard& board, const std::string& text, bool& bCastlingFlag, bool& bEnPassantFlag);

// Puts the men of a game's initial position on the 64 squares (every other
// square empty); the caller sets the position up from them.
void SetUpInitialGamePosition(TChessboard& start);

// SetupFromFEN on a scratch root position.
bool IsValidFEN(const std::string& text);

// Why SetupFromFEN refuses the placement of `text`: kImproperFenCode for an
// unreadable placement, else the set-up's own reason ("Illegal number of
// kings." and the like) and on a line of its own the rule in the language of
// the user interface ("No black king."); empty when the placement is taken.
inline constexpr const char* kImproperFenCode = "Improper FEN code";
std::string FenRefusalReason(const std::string& text);

// The first rule of a legal chess position that the 64 squares break, in the
// language of the user interface, or empty when none: a pawn on the first or
// eighth rank, a king count other than one of each colour, both kings in
// check, the side not to move in check, more than 16 men of one colour. The
// first three are those the set-up refuses, checked in its order.
std::string IllegalPositionRule(const uint8_t squares[64], bool whiteToMove);
// IllegalPositionRule of a placement's position; empty when the placement
// cannot be read or breaks no rule.
std::string FenPositionRule(const std::string& text, bool whiteToMove);
// The readers' refusal of a FEN word: kImproperFenCode, then on a line of its
// own the rule its position breaks, when it can be read at all.
std::string ImproperFenText(const std::string& text, bool whiteToMove);

// How many pieces stand differently from the placement; with bTryTransforms
// also against the mirrored and shifted placement (plus their cost).
uint8_t PlacementDistance(const TChessboard& board, const std::string& placement, bool bTryTransforms);
// The problem search's name for it.
inline uint8_t CountChangesToFEN(const TChessboard& board, const std::string& placement, bool bTryTransforms) {
    return PlacementDistance(board, placement, bTryTransforms);
}

// Placement shifts by one rank or file; `lost` counts the pieces that fell
// off. Up and Down give an empty text for a placement without "/".
std::string ShiftPlacementUp(const std::string& placement, int& lost);
std::string ShiftPlacementDown(const std::string& placement, int& lost);
std::string ShiftPlacementLeft(const std::string& placement, int& lost);
std::string ShiftPlacementRight(const std::string& placement, int& lost);

// Expands the rank starting at `index` into 8 piece codes (never more than 8
// squares) and returns the index of the next rank's first character.
size_t ExpandPlacementRank(const std::string& placement, size_t index, uint8_t squares[8]);

// Number of letters in the text, modulo 256.
uint8_t CountLetters(const std::string& text);
