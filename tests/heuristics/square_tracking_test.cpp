// Following root squares along the line of play by the stored moves only.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// A chain of positions whose moves are the given "e2e4"-style texts; only
// the parent links and the moves are filled.
class TChain {
public:
    explicit TChain(const std::string& moves) {
        std::istringstream in(moves);
        std::vector<std::string> texts;
        for (std::string m; in >> m;) texts.push_back(m);
        m_nodes.resize(texts.size() + 1);
        for (TChessboard& b : m_nodes) std::memset(static_cast<void*>(&b), 0, sizeof b);
        for (size_t i = 0; i < texts.size(); ++i) {
            m_nodes[i + 1].m_pParent = &m_nodes[i];
            m_nodes[i + 1].m_move = Mv(texts[i].substr(0, 2).c_str(), texts[i].substr(2, 2).c_str());
        }
    }
    const TChessboard& Leaf() const { return m_nodes.back(); }

private:
    std::vector<TChessboard> m_nodes;
};

std::string Name(uint8_t s) { return s == 255 ? "--" : SquareName(s); }

} // namespace

TEST(SquareTracking, ForwardFromRootAndFromKeyMove) {
    struct Case {
        const char* moves;
        const char* square;
        const char* sinceRoot;
        const char* sinceKey;
    };
    const Case cases[] = {
        // The root and the root's child.
        {"", "e2", "e2", "e2"},
        {"e2e4", "e2", "e4", "e2"},
        // Moved, then taken; the key move is not replayed.
        {"g1f3 b8c6 f3e5 c6e5", "g1", "--", "g1"},
        {"g1f3 b8c6 f3e5 c6e5", "b8", "e5", "e5"},
        // The first arrival on the square takes the piece (also on an empty square).
        {"b2a1 a1b2", "a1", "--", "b2"},
        {"e7e5 b2a1 a1b2", "a1", "--", "--"},
        // Followed to its last square, or back home.
        {"g1f3 g8f6 f3g5 f6g8 g5f3 g8f6 f3g1", "g1", "g1", "--"},
        {"g1f3 g8f6 f3g5 f6g8 g5f3 g8f6 f3g1", "g8", "f6", "f6"},
        // Castling: the rook is not followed, the king is.
        {"e1g1", "h1", "h1", "h1"},
        {"e1g1", "e1", "g1", "e1"},
        {"d2d3 e1g1", "e1", "g1", "g1"},
        // A promoted pawn is followed; a pass changes nothing; en passant is not seen.
        {"a7a8", "a7", "a8", "a7"},
        {"e1e1 e8e8", "e1", "e1", "e1"},
        {"e2e4 d4e3", "e2", "e4", "e2"},
    };
    for (const Case& c : cases) {
        TChain chain(c.moves);
        EXPECT_EQ(Name(chain.Leaf().TrackSquareSinceRoot(Sq(c.square))), c.sinceRoot) << c.moves << " " << c.square;
        EXPECT_EQ(Name(chain.Leaf().TrackSquareSinceKeyMove(Sq(c.square))), c.sinceKey) << c.moves << " " << c.square;
    }
    TChain chain("e2e4");
    EXPECT_EQ(chain.Leaf().TrackSquareSinceRoot(255), 255);
}

TEST(SquareTracking, BackToRoot) {
    struct Case {
        const char* moves;
        const char* square;
        const char* root;
    };
    const Case cases[] = {
        {"", "e4", "e4"},
        {"g1f3 g8f6 f3g5", "g5", "g1"},
        {"g1f3 g8f6 f3g5", "f6", "g8"},
        {"g1f3 g8f6 f3g5", "d4", "d4"},
        // A capture: the piece now there came from the capturer's square.
        {"g1f3 b8c6 f3e5 c6e5", "e5", "b8"},
        {"e1g1", "f1", "f1"},
    };
    for (const Case& c : cases) {
        TChain chain(c.moves);
        EXPECT_EQ(Name(chain.Leaf().TraceSquareBackToRoot(Sq(c.square))), c.root) << c.moves << " " << c.square;
    }
}

TEST(SquareTracking, LongestLineOfTheBoardStack) {
    std::string moves;
    for (int i = 0; i < 300; ++i) moves += i % 2 ? " g8f6 f6g8" : " g1f3 f3g1";
    TChain chain(moves);
    EXPECT_EQ(Name(chain.Leaf().TrackSquareSinceRoot(Sq("g1"))), "g1");
    EXPECT_EQ(Name(chain.Leaf().TrackSquareSinceKeyMove(Sq("f3"))), "g1");
}
