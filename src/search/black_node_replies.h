// Black's replies for the black node and its register probe: every move of
// every black piece in square order, or the check evasions, with the pass of
// one-colour play. Kept within one reply array.
#pragma once

#include "board/chessboard.h"
#include "board/piece_scans.h"

namespace black_node {

// A single piece never adds more than this (a queen 27, a king with castling 10).
constexpr int kPieceRoom = 28;

inline bool HasOneColourPass(const TChessboard& position) {
    return (position.m_nMoveRestriction & MR_MODE) != 0 && position.m_nBlackChecker == kNoSquare;
}

inline void AppendPass(const TChessboard& position, TChessMove* moves, int& count) {
    const uint8_t king = position.BlackKingSquare();
    moves[count++] = TChessMove{king, king, 0, 0};
}

// All replies into `moves` (kMaxMoves entries), the pass included when one
// applies. -1 when even the legal replies would not fit: the caller must then
// not claim a mate.
inline int GenerateAllBlackReplies(TChessboard& position, TChessMove* moves) {
    if (position.m_nBlackChecker != kNoSquare) return position.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (uint64_t black = SquaresOfColour(position, BLACK); black != 0; black &= black - 1) {
        const int s = std::countr_zero(black);
        // Pseudo-legal lists of crowded positions can outgrow the array;
        // dropping the illegal moves early keeps every legal one.
        if (count > kMaxMoves - kPieceRoom - 1) {
            count = position.RemoveIllegalBlackMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom - 1) return -1;
        }
        count += position.GenerateBlackPieceMoves(uint8_t(s), moves + count);
    }
    if (HasOneColourPass(position)) AppendPass(position, moves, count);
    return count;
}

// The next batch of the light path, so that an escape is found before the
// rest is generated: the check evasions at once, else the moves of the next
// black piece that has any; the pass of one-colour play comes with every
// batch, the last and empty one included. `moreBatches` tells whether this
// batch came from a piece, so that another (at the end the empty one) follows.
inline int NextReplyBatch(TChessboard& node, TChessMove* replies, uint8_t& nextSquare, bool inCheck,
                          bool& moreBatches) {
    moreBatches = false;
    if (inCheck) return node.GenerateBlackCheckEvasions(replies);
    int count = 0;
    uint64_t black = nextSquare < 64 ? SquaresOfColour(node, BLACK) & (~0ull << nextSquare) : 0;
    nextSquare = 64;
    for (; black != 0; black &= black - 1) {
        const int s = std::countr_zero(black);
        count = node.GenerateBlackPieceMoves(uint8_t(s), replies);
        if (count > 0) {
            nextSquare = uint8_t(s + 1);
            // A batch from a piece may be followed by another, also when the
            // piece stood on h8: the last batch is the empty one.
            moreBatches = true;
            break;
        }
    }
    if (HasOneColourPass(node)) AppendPass(node, replies, count);
    return count;
}

} // namespace black_node
