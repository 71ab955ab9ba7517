// Text forms of a single move: long notation written and read, figure
// letters, and small comparisons of moves.
#pragma once

#include <string>

#include "board/chess_types.h"

// Buffer sizes, terminator included.
constexpr size_t kMoveTextSize = 7;        // MoveToText: "Ng1:f3", "e7-e8Q", "0-0-0"
constexpr size_t kMoveTextOnBoardSize = 8; // MoveToTextOnBoard: a stray promotion byte may follow "Ke7-e8"


// Comparison functions for qsort over TChessMove arrays: lowest score first,
// the score read as a signed or as an unsigned byte.
int CompareMovesByScore(const void* a, const void* b);
int CompareMovesByScoreUnsigned(const void* a, const void* b);
// The same order for an array sort of the records themselves: signed score
// byte of a minus that of b.
int CompareMovesBySignedScore(const TChessMove& a, const TChessMove& b);

// Letter of a piece kind (low five bits): K B R Q N, blank for a pawn, "E"
// for anything else.
char PieceKindLetter(uint8_t kind);

// Kind of a figure letter, international or Polish (H queen, W rook,
// G bishop, S knight), either case. Throws std::string
// "Unknown figure letter: X" for any other character.
uint8_t FigureLetterToKind(char letter);
// The same without throwing: 0 for a character that is no figure letter.
uint8_t FigureLetterToKindOrZero(char letter);

// Long notation into `text` (kMoveTextSize characters): "e2-e4", "Ng1:f3",
// "e7-e8Q", "0-0", "0-0-0"; "-" for a pass, empty for squares above 63.
// Only the low five bits of movingPiece are used.
void MoveToText(const TChessMove& move, char* text, uint8_t movingPiece, bool bCapture);

// Long notation derived from the squares before the move (or none), into
// `text` (kMoveTextOnBoardSize characters); with no text it is printed to
// standard output. Squares above 63 give an empty text.
void MoveToTextOnBoard(const TChessMove& move, char* text, const uint8_t* squares);

// Reads a move in long notation or "0-0" / "0-0-0"; the side matters for
// castling only. Throws ChessException ("Empty string", "Improper string
// length", "Improper full description of move"); an unknown promotion
// letter passes FigureLetterToKind's std::string through.
void ParseMoveText(TChessMove& move, const std::string& text, bool bWhiteToMove);

// A move with its text (usually the long notation).
struct TAnnotatedMove {
    TChessMove m_move;
    std::string m_sText;

    const char* GetText() const { return m_sText.c_str(); }
};
