// Tree of the White moves of a proof found by the node move filter; written
// to a log file as indented text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "board/chess_types.h"

class TSolutionNode {
public:
    // Marks of the move: a1-a1 the root, b2-b2 a line settled by a register answer.
    static constexpr uint8_t kRootSquare = 0;
    static constexpr uint8_t kRegisterLeafSquare = 9;

    TChessMove m_move;
    std::vector<TSolutionNode*> m_children; // owned, in the order added

    TSolutionNode();
    explicit TSolutionNode(const TChessMove& move);
    ~TSolutionNode();
    TSolutionNode(const TSolutionNode&) = delete;
    TSolutionNode& operator=(const TSolutionNode&) = delete;

    void ClearChildren();
    void DeleteChildren() { ClearChildren(); }
    // Appends a child for `move` and returns it (owned by this node).
    TSolutionNode* AddChild(const TChessMove& move);
    TSolutionNode* AddRegisterLeaf();
    TSolutionNode* AddRegisterMarker() { return AddRegisterLeaf(); }

    bool IsRoot() const { return m_move.m_nFrom == kRootSquare && m_move.m_nTo == kRootSquare; }
    bool IsRegisterLeaf() const {
        return m_move.m_nFrom == kRegisterLeafSquare && m_move.m_nTo == kRegisterLeafSquare;
    }

    // Appends a dash line and the tree to the text file; nothing without children.
    void AppendToFile(const std::filesystem::path& path) const;
    void Print(std::FILE* file, int depth) const;
};
