// Moves typed, pasted or picked in the window, made on the board.
//
// Every move from a position P is played on the slot of P's search context
// numbered by P's plies left: P is copied there with its parent set to P and
// the move is made on the copy, which is the new position. P never changes.
//
// The operations that read or change one position take it as their first
// argument.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/chessboard.h"

struct TVariantMove;

// Told of each move that MakeMove has made: (the move's four bytes as one
// 32-bit value, -1).
using TMoveMadeCallback = std::function<void(uint32_t move, int32_t arg)>;

// The window's map of found moves as a move list changes it.
class TFoundMovesState {
public:
    virtual ~TFoundMovesState() = default;
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // Called for each move made: drops the last found move when it is this
    // one, else clears the list.
    virtual void RemoveFoundMove(uint32_t move, int32_t arg) = 0;
};

// The four bytes of a move as MakeMove's callback gets them.
uint32_t MoveToUint32(const TChessMove& move);

// Whether the move is among the moves of its piece and can be made.
bool TryMove(const TChessboard& position, const TChessMove& move);

// Plays a move given in long notation ("Ng1-f3", "e7-e8Q"), castling
// notation ("0-0", "0-0-0") or short notation ("Nf3", "Nbd2", "e4", "ed").
// Returns the new position (a slot of the position's context) or nullptr.
TChessboard* MakeMove(const TChessboard& position, std::string_view text,
                      const TMoveMadeCallback& callback = nullptr);

// The long notation of a short-notation move, or nothing when the text is
// not short notation or names no square. Throws the narrow exceptions of
// FigureLetterToKind and FindPosFrom.
std::optional<std::string> ExpandShortMoveText(const TChessboard& position, std::string_view text);

// The square the piece (a code, or a kind that gets the side to move's
// colour) comes from to reach `target`; `disambiguation` is a file letter, a
// rank digit or a blank. Throws std::runtime_error "Error in FindPosFrom()".
uint8_t FindPosFrom(const TChessboard& position, uint8_t piece, uint8_t target, char disambiguation);

// Plays a numbered move list ("1. e2-e4 e7-e5 2. Ng1-f3"). On failure the
// found moves and the overwritten slots get their old contents back.
// The result is the last position reached (the position itself for a list
// without moves) or nullptr.
const TChessboard* PlayMoveList(const TChessboard& position, std::string_view text,
                                TFoundMovesState* foundMoves = nullptr);

// The move reader of the dialogs: long notation only, every wrong move
// reported by ChessException.
TChessMove ParseMoveDescription(const TChessboard& position, TChessMove& move, std::string_view text);

// Quick check of a stored variant move against the position.
bool IsPlausibleMove(const TChessboard& position, const TVariantMove& entry);

// Ranks 1, 2, 7 and 8 of the initial array; ranks 3 to 6 are left alone.
void SetUpInitialArray(TChessboard& position);

// Piece palette columns: 0 king, 1 queen, 2 rook, 3 bishop, 4 knight, 5 (and
// 6) pawn. Throws std::runtime_error for other values.
uint8_t ColumnToPiece(int column);
// The column of the palette's selected piece kind; 255 for none (0).
uint8_t PieceToColumn(uint8_t selectedKind);

bool HasSaneFields(const TChessboard& position);
// Whether moves can be generated in the position: the window may show one
// that is no legal set-up (a file or the clipboard holds one), and the
// generators take a pawn on its promotion rank to have a square beyond it.
bool IsPositionPlayable(const TChessboard& position);
// A pawn on its promotion rank or a black pawn on rank 1: 255 none, its
// square, 64 for several.
uint8_t FindUnpromotedPawn(const uint8_t* squares);
// The position and its ancestors.
int CountPositionsInLine(const TChessboard* current);
// The window shows a position other than its problem's start.
bool IsShowingOtherPosition(bool otherPositionFlag, const TChessboard* current, const TChessboard* problemStart);
