// A root-move worker's own copy of the position, and the listing of the set
// bits of a word.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "board/chessboard.h"
#include "problem/move_lists.h"

// What a root-move worker searches on: its own position with a clone of the
// source's search context. The holder owns both and frees them when it ends.
struct TWorkerPosition {
    std::unique_ptr<TChessboard> m_pBoard;
    uint32_t m_nCounter = 0;
    TMoveVector m_moves;

    TWorkerPosition() = default;
    TWorkerPosition(const TWorkerPosition&) = delete;
    TWorkerPosition& operator=(const TWorkerPosition&) = delete;
    ~TWorkerPosition() { Release(); }
    // Frees the position with its context.
    void Release();
};

// Fills the holder with a copy of the source and a clone of its context (a
// holder already filled is released first).
TWorkerPosition& CreateWorkerPosition(TWorkerPosition& holder, const TChessboard& source);

// The set holds exactly the values 1 << i for the bits i set in the word.
void SplitBitsIntoSet(uint32_t word, std::set<uint32_t>& bits);
