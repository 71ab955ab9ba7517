// One body for each single-move mate test, instantiated without and with
// storing the mating move in the context's m_foundMateMove (the storing twins
// live with the heuristics).
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace single_move_mates {

// Plays the move on the next ply slot with the restricted make-move; true
// when it was made and Black is mated. The make-move writes byte 3.
bool DoesCopiedMoveMate(TChessboard& board, TChessMove& move);

// from-to without promotion on a copy; with Store the whole move is kept.
template <bool Store> bool MateAt(TChessboard& board, uint8_t from, uint8_t to);

// A rook (WR), bishop (WB) or knight (WN) that checks the black king
// directly from the destination; a quiet check is tested in place. The
// caller guarantees that White is not in check.
template <uint8_t PieceCode, bool Store>
bool PieceCheckMate(TChessboard& board, int8_t fromFile, int8_t fromRank, int8_t toFile,
                    int8_t toRank);

} // namespace single_move_mates
