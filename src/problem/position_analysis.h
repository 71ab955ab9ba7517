// Position analyses of the window and its solver threads besides the mate
// search proper: threats, unique lines, Black's only defence, a simple
// evaluation for engine moves in a game, material verdicts of small endings.
// The position members are declared with TChessboard.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "board/chessboard.h"
#include "problem/move_lists.h"
#include "problem/move_notation.h"

// White's mating moves found by the threat analyses, by plies (1, 3, 5, 7).
struct TThreatMap : std::map<uint16_t, std::vector<TAnnotatedMove>> {};

// The square of the only pawn on its promotion rank (a white pawn on the
// eighth, a black one of any mark on the first): 255 for none, 64 for two
// or more.
uint8_t FindPawnOnPromotionRank(const TChessboard& position);
inline uint8_t FindPawnOnPromotionSquare(const TChessboard& position) {
    return FindPawnOnPromotionRank(position);
}

// Piece values by kind (king 10, pawn 1, bishop 3, rook 5, queen 9, knight 3).
int PieceValue(uint8_t code);

// Effective number of attackers of an attacker list: pinned entries (bit 6)
// do not count, and neither does an x-ray entry (bit 7) behind a pinned one.
int EffectiveAttackerCount(const uint8_t* list, uint8_t count);

// Position after a White move (Black to move): the black pawns that have a
// move after which White no longer mates quickly. Squares go to squares[0..],
// their count to squares[23]; returns squares.
uint8_t* ListBlackPawnsWithSavingMove(TChessboard& position, uint8_t* squares);

// Chooses the move of the side to move by EvaluateAfterMove and appends it to
// the list (unless the list is unique and holds it); false when no move was made.
bool ChooseEngineMove(TChessboard& position, TMoveVector& out);
