// Empty forms of heuristic predicates until their subsystem is built.
#include "board/chessboard.h"

// Empty form: no escape found, so the key-figure list keeps its checks.
bool TChessboard::HasBlackMoveAvoidingMateInOne() { return false; }

// Empty form: no escape found, so the key-figure list keeps its checks.
bool TChessboard::HasBlackMoveAvoidingQuickMate() { return false; }
