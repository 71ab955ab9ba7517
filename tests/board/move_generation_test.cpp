// Per-piece generators: the exact write order, edge squares, castling
// conditions, en passant, the in-check pawn variant, the incremental white
// generator, Black's legal list and the shape test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Texts(const TChessMove* moves, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

// Moves of the piece on `square` through the dispatcher of its colour.
std::vector<std::string> PieceMoves(TChessboard& b, const char* square) {
    TChessMove moves[kMaxMoves];
    uint8_t s = Sq(square);
    int n = IsWhitePiece(b.m_aSquares[s]) ? b.GenerateWhitePieceMoves(s, moves) : b.GenerateBlackPieceMoves(s, moves);
    return Texts(moves, n);
}

using Strings = std::vector<std::string>;

} // namespace

TEST(PieceMoveGeneration, QueenWritesStraightMovesThenDiagonals) {
    TestPosition tp("K7/7k/8/8/8/8/8/3Q4");
    const Strings straight = {"d1d2", "d1d3", "d1d4", "d1d5", "d1d6", "d1d7", "d1d8",
                              "d1e1", "d1f1", "d1g1", "d1h1", "d1c1", "d1b1", "d1a1"};
    const Strings diagonal = {"d1e2", "d1f3", "d1g4", "d1h5", "d1c2", "d1b3", "d1a4"};
    Strings all = straight;
    all.insert(all.end(), diagonal.begin(), diagonal.end());
    EXPECT_EQ(PieceMoves(*tp, "d1"), all);

    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateWhiteRookMoves(Sq("d1"), moves)), straight);
    EXPECT_EQ(Texts(moves, tp->GenerateWhiteBishopMoves(Sq("d1"), moves)), diagonal);
}

TEST(PieceMoveGeneration, RaysStopAtPiecesAndEdgesForBothColours) {
    struct Case {
        const char* fen;
        const char* square;
        Strings expected;
    };
    const Case cases[] = {
        // Rook: north, south, east, west; own piece excluded, enemy taken.
        {"7k/8/4P3/8/1p2R1n1/8/8/K7", "e4",
         {"e4e5", "e4e3", "e4e2", "e4e1", "e4f4", "e4g4", "e4d4", "e4c4", "e4b4"}},
        {"7K/8/4p3/8/1P2r1N1/8/8/k7", "e4",
         {"e4e5", "e4e3", "e4e2", "e4e1", "e4f4", "e4g4", "e4d4", "e4c4", "e4b4"}},
        // Rooks on the edge files never wrap round.
        {"7k/8/8/8/R6r/8/8/K7", "a4", {"a4a5", "a4a6", "a4a7", "a4a8", "a4a3", "a4a2", "a4b4", "a4c4", "a4d4", "a4e4",
                                        "a4f4", "a4g4", "a4h4"}},
        {"7k/8/8/8/R6r/8/8/K7", "h4", {"h4h5", "h4h6", "h4h7", "h4h3", "h4h2", "h4h1", "h4g4", "h4f4", "h4e4", "h4d4",
                                        "h4c4", "h4b4", "h4a4"}},
        // Bishop: north-east, north-west, south-east, south-west.
        {"7k/8/5P2/8/3B4/8/1p6/7K", "d4",
         {"d4e5", "d4c5", "d4b6", "d4a7", "d4e3", "d4f2", "d4g1", "d4c3", "d4b2"}},
        {"7k/8/8/8/8/8/8/B6K", "a1", {"a1b2", "a1c3", "a1d4", "a1e5", "a1f6", "a1g7", "a1h8"}},
        // Knight: -17, +15, -10, +6, -15, +17, -6, +10; own piece on e6 left out.
        {"7k/8/4P3/5p2/3N4/8/8/K7", "d4", {"d4c2", "d4c6", "d4b3", "d4b5", "d4e2", "d4f3", "d4f5"}},
        {"7k/8/8/8/8/8/8/N6K", "a1", {"a1b3", "a1c2"}},
        {"7n/8/8/8/8/8/8/K6k", "h8", {"h8g6", "h8f7"}},
        {"7k/8/8/8/7N/8/8/K7", "h4", {"h4g2", "h4g6", "h4f3", "h4f5"}},
        // King steps: S, SW, SE, N, NW, NE, W, E, attacked squares included.
        {"3r3k/8/8/8/4K3/8/8/8", "e4", {"e4e3", "e4d3", "e4f3", "e4e5", "e4d5", "e4f5", "e4d4", "e4f4"}},
        {"7k/8/8/8/8/8/P7/K7", "a1", {"a1b2", "a1b1"}},
        {"k7/p7/8/8/8/8/8/7K", "a8", {"a8b7", "a8b8"}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        EXPECT_EQ(PieceMoves(*tp, c.square), c.expected) << c.fen << " " << c.square;
    }
}

TEST(PieceMoveGeneration, PawnMovesInOrder) {
    struct Case {
        const char* fen;
        const char* square;
        Strings expected;
    };
    const Case cases[] = {
        // Seventh rank with both diagonals taken: push, west, east, each Q R B N.
        {"3r1n2/4P3/8/8/8/8/8/K6k", "e7",
         {"e7e8q", "e7e8r", "e7e8b", "e7e8n", "e7d8q", "e7d8r", "e7d8b", "e7d8n", "e7f8q", "e7f8r", "e7f8b", "e7f8n"}},
        {"k7/8/8/8/8/3b1n2/4P3/K7", "e2", {"e2e3", "e2e4", "e2d3", "e2f3"}},
        {"k7/8/8/8/4n3/8/4P3/K7", "e2", {"e2e3"}},
        {"k7/8/8/8/8/4n3/4P3/K7", "e2", {}},
        // No capture wraps round the board's edge.
        {"k7/8/p7/6p1/7P/8/8/K7", "h4", {"h4h5", "h4g5"}},
        {"k7/8/8/8/1p6/P6p/8/K7", "a3", {"a3a4", "a3b4"}},
        // Black mirror: promotions from the 2nd rank, double step from the 7th.
        {"K6k/8/8/8/8/8/4p3/3R1N2", "e2",
         {"e2e1q", "e2e1r", "e2e1b", "e2e1n", "e2d1q", "e2d1r", "e2d1b", "e2d1n", "e2f1q", "e2f1r", "e2f1b", "e2f1n"}},
        {"k7/4p3/3B1N2/8/8/8/8/K7", "e7", {"e7e6", "e7e5", "e7d6", "e7f6"}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        EXPECT_EQ(PieceMoves(*tp, c.square), c.expected) << c.fen << " " << c.square;
    }
}

TEST(PieceMoveGeneration, EnPassantOnlyRightAfterTheDoubleStep) {
    struct Case {
        const char* fen;
        const char* square;
        const char* lastFrom; // nullptr: no parent
        const char* lastTo;
        Strings expected;
    };
    const Case cases[] = {
        {"7k/8/8/3pPp2/8/8/8/K7", "e5", "d7", "d5", {"e5e6", "e5d6"}},
        {"7k/8/8/3pPp2/8/8/8/K7", "e5", "f7", "f5", {"e5e6", "e5f6"}},
        {"7k/8/8/3pPp2/8/8/8/K7", "e5", "d6", "d5", {"e5e6"}},
        {"7k/8/8/3pPp2/8/8/8/K7", "e5", nullptr, nullptr, {"e5e6"}},
        {"7k/8/8/8/2PpP3/8/8/K7", "d4", "e2", "e4", {"d4d3", "d4e3"}},
        {"7k/8/8/8/2PpP3/8/8/K7", "d4", "c2", "c4", {"d4d3", "d4c3"}},
        {"7k/8/8/8/2PpP3/8/8/K7", "d4", "c3", "c4", {"d4d3"}},
        {"7k/8/8/8/2PpP3/8/8/K7", "d4", nullptr, nullptr, {"d4d3"}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, IsWhitePiece(TestPosition(c.fen).m_board.m_aSquares[Sq(c.square)]) ? 1 : 2);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(PieceMoves(*tp, c.square), c.expected) << c.fen << " after " << (c.lastFrom ? c.lastFrom : "-");
    }
}

TEST(PieceMoveGeneration, CastlingAfterTheStepsKingSideFirst) {
    struct Case {
        const char* fen;
        Strings expected;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1g1", "e1c1"}},
        // b1 may be attacked; f1 and d1 may not.
        {"1r2k3/8/8/8/8/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1g1", "e1c1"}},
        {"4kr2/8/8/8/8/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1c1"}},
        {"3rk3/8/8/8/8/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1g1"}},
        {"2r1k3/8/8/8/8/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1g1"}},
        {"4k3/8/8/8/8/8/8/RN2K1NR", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1"}},
        // In check: no castling.
        {"4k3/8/8/8/4r3/8/8/R3K2R", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1"}},
        // A queen in the corner is no rook.
        {"4k3/8/8/8/8/8/8/Q3K2Q", {"e1e2", "e1d2", "e1f2", "e1d1", "e1f1"}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        EXPECT_EQ(PieceMoves(*tp, "e1"), c.expected) << c.fen;
    }

    TestPosition black("r3k2r/8/8/8/8/8/8/4K3", 2);
    EXPECT_EQ(PieceMoves(*black, "e8"), (Strings{"e8e7", "e8d7", "e8f7", "e8d8", "e8f8", "e8g8", "e8c8"}));
    TestPosition blackAttacked("r3k2r/8/8/8/8/8/8/4KR2", 2);
    EXPECT_EQ(PieceMoves(*blackAttacked, "e8"), (Strings{"e8e7", "e8d7", "e8f7", "e8d8", "e8f8", "e8c8"}));
}

namespace {

// Appends a position reached from `parent` by from-to (no capture) to a
// hand-built chain; the last one gets its derived fields anew.
void Step(TChessboard& child, const TChessboard& parent, const char* from, const char* to) {
    child = parent;
    child.m_aSquares[Sq(to)] = child.m_aSquares[Sq(from)];
    child.m_aSquares[Sq(from)] = 0;
    child.m_pParent = &parent;
    child.m_move = Mv(from, to);
    child.m_shPliesLeft = uint16_t(parent.m_shPliesLeft - 1);
    child.SetUpFromSquares(false);
}

} // namespace

TEST(PieceMoveGeneration, CastlingNeedsKingAndRookUnmovedSinceTheRoot) {
    // The h1 rook goes to h5 and comes back: same squares, no king-side castling.
    TestPosition tp("r3k2r/p7/8/8/8/8/8/R3K2R", 5);
    TChessboard chain[4];
    Step(chain[0], *tp, "h1", "h5");
    Step(chain[1], chain[0], "a7", "a6");
    Step(chain[2], chain[1], "h5", "h1");
    Step(chain[3], chain[2], "a6", "a5");
    EXPECT_EQ(PieceMoves(chain[3], "e1"), (Strings{"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1c1"}));
    // Black's rooks and king never moved.
    EXPECT_EQ(PieceMoves(chain[2], "e8"), (Strings{"e8e7", "e8d7", "e8f7", "e8d8", "e8f8", "e8g8", "e8c8"}));

    // The king went out and back: neither side.
    Step(chain[0], *tp, "e1", "e2");
    Step(chain[1], chain[0], "a7", "a6");
    Step(chain[2], chain[1], "e2", "e1");
    Step(chain[3], chain[2], "a6", "a5");
    EXPECT_EQ(PieceMoves(chain[3], "e1"), (Strings{"e1e2", "e1d2", "e1f2", "e1d1", "e1f1"}));

    // The root had no rook on h1 (it came from h2): never e1-g1.
    TestPosition fromH2("r3k2r/8/8/8/8/8/8/R3K2R", 5);
    fromH2.SetLastMove("h2", "h1");
    EXPECT_EQ(PieceMoves(*fromH2, "e1"), (Strings{"e1e2", "e1d2", "e1f2", "e1d1", "e1f1", "e1c1"}));
}

TEST(PieceMoveGeneration, WhitePawnInCheckWritesOnlyItsEvasions) {
    // The rook on a4 checks h4 along the 4th rank.
    TestPosition tp("4k3/8/8/2P5/r6K/1P4P1/3P1P2/8");
    ASSERT_EQ(tp->m_nWhiteChecker, Sq("a4"));
    EXPECT_EQ(PieceMoves(*tp, "b3"), (Strings{"b3a4", "b3b4"}));
    EXPECT_EQ(PieceMoves(*tp, "d2"), (Strings{"d2d4"}));
    EXPECT_EQ(PieceMoves(*tp, "f2"), (Strings{"f2f4"}));
    EXPECT_EQ(PieceMoves(*tp, "g3"), (Strings{"g3g4"}));
    EXPECT_EQ(PieceMoves(*tp, "c5"), (Strings{}));

    // The black pawn generator ignores the check.
    TestPosition black("4k3/p7/8/8/8/8/8/K3R3", 2);
    ASSERT_NE(black->m_nBlackChecker, 255);
    EXPECT_EQ(PieceMoves(*black, "a7"), (Strings{"a7a6", "a7a5"}));
}

TEST(PieceMoveGeneration, PawnEvasionsRespectPinsDoubleChecksAndEnPassant) {
    struct Case {
        const char* fen;
        const char* square;
        const char* lastFrom;
        const char* lastTo;
        Strings expected;
    };
    const Case cases[] = {
        // Capture of the checker off the pin line of the b2 pawn.
        {"4k3/8/8/8/8/r7/1P6/K7", "b2", nullptr, nullptr, {"b2a3"}},
        {"4k2b/8/8/8/8/r7/1P6/K7", "b2", nullptr, nullptr, {}},
        // Double check (rook e8 and knight d3): nothing.
        {"4r2k/8/8/8/8/3n4/2P5/4K3", "c2", nullptr, nullptr, {}},
        // Capture with promotion.
        {"1r2k3/P7/8/8/8/8/8/1K6", "a7", nullptr, nullptr, {"a7b8q", "a7b8r", "a7b8b", "a7b8n"}},
        // Blocking on the 8th rank promotes.
        {"K5rk/3P4/8/8/8/8/8/8", "d7", nullptr, nullptr, {"d7d8q", "d7d8r", "d7d8b", "d7d8n"}},
        // En passant of the checking pawn, either side; only after its double step.
        {"k7/8/8/3PpP2/3K4/8/8/8", "f5", "e7", "e5", {"f5e6"}},
        {"k7/8/8/3PpP2/3K4/8/8/8", "d5", "e7", "e5", {"d5e6"}},
        {"k7/8/8/3PpP2/3K4/8/8/8", "f5", "e6", "e5", {}},
        // Pinned on its file: the capture would leave the file.
        {"k4r2/8/8/4pP2/5K2/8/8/8", "f5", "e7", "e5", {}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        ASSERT_NE(tp->m_nWhiteChecker, 255) << c.fen;
        TChessMove moves[kMaxMoves];
        uint8_t s = Sq(c.square);
        EXPECT_EQ(Texts(moves, tp->GenerateWhitePawnEvasions(int8_t(FileOf(s)), int8_t(RankOf(s)), moves)), c.expected)
            << c.fen << " " << c.square;
        EXPECT_EQ(PieceMoves(*tp, c.square), c.expected) << c.fen << " " << c.square;
    }
}

TEST(PieceMoveGeneration, CaptureOnlyGenerators) {
    TChessMove moves[kMaxMoves];
    TestPosition rook("k2n4/8/8/8/1P1R2n1/8/8/3b3K");
    EXPECT_EQ(Texts(moves, rook->GenerateWhiteRookCaptures(Sq("d4"), moves)), (Strings{"d4d8", "d4d1", "d4g4"}));

    TestPosition bishop("k7/6p1/8/2P5/3B4/8/1n3r2/7K");
    EXPECT_EQ(Texts(moves, bishop->GenerateWhiteBishopCaptures(Sq("d4"), moves)), (Strings{"d4g7", "d4f2", "d4b2"}));

    TestPosition knight("k7/8/2p1p3/8/3N4/1P3p2/2p5/7K");
    EXPECT_EQ(Texts(moves, knight->GenerateWhiteKnightCaptures(3, 3, moves)), (Strings{"d4c2", "d4c6", "d4e6", "d4f3"}));

    TestPosition king("k7/8/8/3ppP2/4K3/3n4/8/8");
    EXPECT_EQ(Texts(moves, king->GenerateWhiteKingCaptures(4, 3, moves)), (Strings{"e4d3", "e4e5", "e4d5"}));

    // Pawn: promotions on both sides, no push; en passant after the double step.
    TestPosition seventh("3rkn2/4P3/8/8/8/8/8/K7");
    EXPECT_EQ(Texts(moves, seventh->GenerateWhitePawnCaptures(4, 6, moves)),
              (Strings{"e7d8q", "e7d8r", "e7d8b", "e7d8n", "e7f8q", "e7f8r", "e7f8b", "e7f8n"}));
    TestPosition passant("k7/8/3n4/4Pp2/8/8/8/K7");
    passant.SetLastMove("f7", "f5");
    EXPECT_EQ(Texts(moves, passant->GenerateWhitePawnCaptures(4, 4, moves)), (Strings{"e5d6", "e5f6"}));

    // In check only the capture of the checker remains (the knight on d3 checks e1).
    TestPosition quiet("k7/8/8/8/8/1n1b4/2P5/4K3");
    EXPECT_EQ(Texts(moves, quiet->GenerateWhitePawnCaptures(2, 1, moves)), (Strings{"c2b3", "c2d3"}));
    TestPosition check("k7/8/8/8/8/1b1n4/2P5/4K3");
    ASSERT_EQ(check->m_nWhiteChecker, Sq("d3"));
    EXPECT_EQ(Texts(moves, check->GenerateWhitePawnCaptures(2, 1, moves)), (Strings{"c2d3"}));
}

TEST(PieceMoveGeneration, GeneratorsLeaveTheScoreByte) {
    TestPosition tp("3r1n2/4P3/8/8/8/8/8/K6k");
    TChessMove moves[kMaxMoves];
    for (auto& m : moves) m.m_nScore = 77;
    int n = tp->GenerateWhitePieceMoves(Sq("e7"), moves);
    ASSERT_EQ(n, 12);
    for (int i = 0; i < n; ++i) EXPECT_EQ(moves[i].m_nScore, 77);
}

TEST(PieceMoveGeneration, NextWhitePieceMovesHandsOutOnePieceAtATime) {
    // a1 king, a2 pawn, h2 pawn blocked by h3.
    TestPosition tp("7k/8/8/8/8/7p/P6P/K7");
    TChessMove moves[kMaxMoves];
    uint8_t count = 0, square = 0;
    ASSERT_TRUE(tp->GenerateNextWhitePieceMoves(moves, count, square));
    EXPECT_EQ(Texts(moves, count), (Strings{"a1b2", "a1b1"}));
    EXPECT_EQ(square, 1);
    ASSERT_TRUE(tp->GenerateNextWhitePieceMoves(moves, count, square));
    EXPECT_EQ(Texts(moves, count), (Strings{"a2a3", "a2a4"}));
    EXPECT_EQ(square, 9);
    EXPECT_FALSE(tp->GenerateNextWhitePieceMoves(moves, count, square));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(square, 9);
    square = 64;
    EXPECT_FALSE(tp->GenerateNextWhitePieceMoves(moves, count, square));

    // In check: all evasions at once, added to the count.
    TestPosition check("k7/8/8/8/8/8/8/r3K3");
    TChessMove evasions[kMaxMoves];
    uint8_t expected = check->GenerateWhiteCheckEvasions(evasions);
    count = 3;
    square = 5;
    EXPECT_FALSE(check->GenerateNextWhitePieceMoves(moves, count, square));
    EXPECT_EQ(count, 3 + expected);
    EXPECT_EQ(square, 5);
    EXPECT_EQ(Texts(moves, expected), Texts(evasions, expected));
}

TEST(PieceMoveGeneration, LegalBlackMovesWithAndWithoutPass) {
    TChessMove moves[kMaxMoves];
    TestPosition tp("7k/p7/8/8/8/8/8/K7", 2);
    EXPECT_EQ(Texts(moves, tp->GenerateLegalBlackMoves(moves)), (Strings{"a7a6", "a7a5", "h8h7", "h8g7", "h8g8"}));
    tp->m_nMoveRestriction = 1;
    EXPECT_EQ(Texts(moves, tp->GenerateLegalBlackMoves(moves)),
              (Strings{"a7a6", "a7a5", "h8h7", "h8g7", "h8g8", "h8h8"}));

    // In check: evasions only, never the pass.
    TestPosition check("7k/p7/8/8/8/8/8/K6R", 2);
    check->m_nMoveRestriction = 1;
    EXPECT_EQ(Texts(moves, check->GenerateLegalBlackMoves(moves)), (Strings{"h8g7", "h8g8"}));

    // A pinned knight has no legal move; the king may not step into the rook's file.
    TestPosition pinned("4k3/4n3/8/8/8/8/8/K3R3", 2);
    EXPECT_EQ(Texts(moves, pinned->GenerateLegalBlackMoves(moves)), (Strings{"e8d7", "e8f7", "e8d8", "e8f8"}));
}

TEST(PieceMoveGeneration, IsMovePseudoLegal) {
    struct Case {
        const char* from;
        const char* to;
        bool expected;
    };
    TestPosition tp("r3k2r/3p4/4b3/8/8/2B5/4P3/R3K1NR");
    const Case cases[] = {
        {"e1", "f2", true},  {"e1", "c1", true},  {"e1", "g1", false}, {"e1", "e3", false}, {"g1", "f3", true},
        {"g1", "g3", false}, {"h1", "h8", true},  {"a1", "a8", true},  {"a1", "b2", false}, {"c3", "a5", true},
        {"c3", "g7", true},  {"c3", "h8", true}, {"e2", "e4", true},  {"e2", "e3", true},  {"e2", "d3", false},
        {"e2", "e5", false}, {"e2", "f3", false}, {"a8", "a1", true},  {"e8", "g8", true},  {"e8", "c8", true},
        {"d7", "d5", true},  {"d7", "d6", true},  {"d7", "c6", false}, {"d7", "e6", true},  {"e6", "b3", true},
        {"e6", "a2", true},  {"e6", "c8", false}, {"d4", "d5", false}, {"e1", "e1", false}, {"g1", "e2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tp->IsMovePseudoLegal(Mv(c.from, c.to)), c.expected) << c.from << c.to;

    // A pass only in one-colour play.
    tp->m_nMoveRestriction = 2;
    EXPECT_TRUE(tp->IsMovePseudoLegal(Mv("e1", "e1")));

    // En passant: only the diagonal step behind the pawn that just made its double step.
    TestPosition ep("4k3/8/4n3/3pP3/8/8/8/4K3");
    ep.SetLastMove("d7", "d5");
    EXPECT_TRUE(ep->IsMovePseudoLegal(Mv("e5", "d6")));
    EXPECT_FALSE(ep->IsMovePseudoLegal(Mv("e5", "f6")));
    EXPECT_FALSE(ep->IsMovePseudoLegal(Mv("e5", "e6")));
    TestPosition noEp("4k3/8/4n3/3pP3/8/8/8/4K3");
    noEp.SetLastMove("d6", "d5");
    EXPECT_FALSE(noEp->IsMovePseudoLegal(Mv("e5", "d6")));
    TestPosition blackEp("4k3/8/8/8/3Pp3/8/8/4K3", 2);
    blackEp.SetLastMove("d2", "d4");
    EXPECT_TRUE(blackEp->IsMovePseudoLegal(Mv("e4", "d3")));
    EXPECT_FALSE(blackEp->IsMovePseudoLegal(Mv("e4", "f3")));
}
