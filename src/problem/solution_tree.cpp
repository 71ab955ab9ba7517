/*
 * Grows, frees and prints a tree of moves in which each node owns its children. A pointer returned
 * by the adding methods stays valid until the node's parent or a higher ancestor is cleared or
 * destroyed. Printing recurses from the root, which writes no line of its own, and indents by one
 * tab per level.
 */
#include "problem/solution_tree.h"

#include "platform/file_ops.h"

TSolutionNode::TSolutionNode() : m_move{0, 0, 0, 0} {}

TSolutionNode::TSolutionNode(const TChessMove& move) : m_move(move) {}

TSolutionNode::~TSolutionNode() { ClearChildren(); }

void TSolutionNode::ClearChildren() {
    // Freed iteratively so that a very deep proof line cannot exhaust the stack.
    std::vector<TSolutionNode*> pending;
    pending.swap(m_children);
    while (!pending.empty()) {
        TSolutionNode* node = pending.back();
        pending.pop_back();
        // The node's children join the list before it is deleted. Emptying its own list then keeps
        // its destructor from freeing them a second time.
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        delete node;
    }
}

TSolutionNode* TSolutionNode::AddChild(const TChessMove& move) {
    // Making room first means a failed allocation throws before the child exists, so push_back
    // cannot throw and leak it.
    m_children.reserve(m_children.size() + 1);
    TSolutionNode* child = new TSolutionNode(move);
    m_children.push_back(child);
    return child;
}

TSolutionNode* TSolutionNode::AddRegisterLeaf() {
    return AddChild(TChessMove{kRegisterLeafSquare, kRegisterLeafSquare, 0, 0});
}

void TSolutionNode::AppendToFile(const std::filesystem::path& path) const {
    if (m_children.empty()) return;
    std::FILE* file = OpenOwnFile(path, TOwnAccess::Append);
    if (!file) return;
    std::fputs("----------------------------------------------------------\n", file);
    Print(file, 0);
    std::fclose(file);
}

void TSolutionNode::Print(std::FILE* file, int depth) const {
    if (IsRoot()) {
        for (const TSolutionNode* child : m_children) child->Print(file, depth);
        return;
    }
    for (int i = 0; i < depth; ++i) std::fputc('\t', file);
    if (IsRegisterLeaf()) {
        std::fputs("From temporary register\n", file);
        return;
    }
    const int from = m_move.m_nFrom & 63, to = m_move.m_nTo & 63;
    std::fprintf(file, "%c%d-%c%d\n", 'a' + FileOf(from), 1 + RankOf(from), 'a' + FileOf(to), 1 + RankOf(to));
    for (const TSolutionNode* child : m_children) child->Print(file, depth + 1);
}
