// The move tree of the king-march look-ahead: the moves of the line it found,
// each with the tree of the moves that follow it. Built and destroyed within
// one collection of the squares the white king's route must avoid.
#pragma once

#include <vector>

#include "board/chess_types.h"

struct MoveTree {
    struct Record;
    std::vector<Record> m_records; // in the order added

    // Appends a record for the move and returns its (empty) child tree; the
    // reference holds until the next record is added to this tree.
    static MoveTree& AddChild(MoveTree& tree, const TChessMove& move);
    // Removes the record whose move has the move's from and to squares.
    static void RemoveChild(MoveTree& tree, const TChessMove& move);
};

struct MoveTree::Record {
    TChessMove m_move; // a white pass is a1-a1
    MoveTree m_children;
};
