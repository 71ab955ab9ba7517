// Free services of the special-heuristic set-up.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"

// Removes from the list every move that occurs in the vector (same from, to
// and promotion kind), keeping the order; returns the new count.
uint8_t RemoveMovesInVector(TChessboard* pPosition, uint8_t count, TChessMove* moves,
                            const std::vector<TChessMove>& vector);

// Reads a set of squares ("a1, b2 c3", separators: blank, tab, line end,
// comma, no-break space; squares may also follow each other directly) into
// `out`, each square once, in order of first appearance. Throws
// std::runtime_error("Error in ParseSetOfSquares: " + text) on anything else.
TSquareList64& ParseSetOfSquares(TSquareList64& out, const std::string& text);

// Set equality of two duplicate-free lists.
bool AreSquareListsEqual(const TSquareList& a, const TSquareList& b);

// Applies the hand-tuned heuristic texts of a known composition to the
// position, its search context and its problem; the state word is left to
// the caller. Never throws: an error is shown to the user and ends it.
void ApplyPredefinedAdditionalHeuristics(TChessboard& position);
// The same for the given texts, applied in the set's order.
void ApplyPredefinedHeuristicTexts(TChessboard& position, const std::set<std::string>& texts);

// Appends to the cleared out list each square of the in list (once) that
// holds a rook or a queen of either colour.
TSquareList& FilterSquaresWithRookOrQueen(const uint8_t* squares, TSquareList& out, const TSquareList& in);
inline TSquareList& FilterRooksAndQueens(const uint8_t* squares, TSquareList& out,
                                         const TSquareList& in) {
    return FilterSquaresWithRookOrQueen(squares, out, in);
}

// Three-way order of two squares for the queen-guarded-squares key: corner
// squares last, otherwise the more central first.
int CompareSquaresByCentrality(uint8_t a, uint8_t b);

// The squares of White's bishops (the piece table's when valid, else the
// board's); returns how many.
int ListWhiteBishopSquares(const TChessboard& position, uint8_t* out);
