// What the window shows about a played move: its short notation, whether it
// mates and how well, and why a line ends without mate.
//
// Each function takes the position reached by the move: its m_move is the
// move and its m_pParent the position before it.
#pragma once

#include <cstdint>
#include <string>

#include "board/chessboard.h"

// Short notation of m_move: Nf3, Nbd2, N1d2, Nb1-d2, N:f3, e4, ed5, e:d5,
// ed8Q, 0-0. Empty without a parent; "-" for a pass.
std::string ShortMoveText(const TChessboard& position);
inline std::string MoveToShortText(const TChessboard& position) {
    return ShortMoveText(position);
}

// The other pieces that could have made the same move, appended to `out`
// (the caller empties it first); returns the count.
uint8_t CollectAmbiguousMovers(const TChessboard& position, TSquareList& out);

// 0 no mate; else 1, or with classify and Black mated 1 plain, 2 model,
// 3 ideal.
uint8_t IsCheckmate(const TChessboard& position, bool classify);
// Black to move and mated: 0 plain, 1 model, 2 ideal mate.
uint8_t ClassifyMate(const TChessboard& position);

// Of the side to move: 0 not in check, 1 check, 2 double check.
uint8_t GetCheckKind(const TChessboard& position);
// Recomputes both checker bytes and the black king's edge distance; false
// (only the checker bytes changed) when both kings are in check.
bool UpdateCheckState(TChessboard& position);

// "Last move, no mate. " with Black's defences when the line has no ply
// left; empty otherwise. In the user's language.
std::wstring LastMoveAnalysisText(const TChessboard& position);
inline std::wstring GetNoMoreMovesText(const TChessboard& position) {
    return LastMoveAnalysisText(position);
}
