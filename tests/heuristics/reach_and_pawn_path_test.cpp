// Reach tests of one piece kind onto a square, Black's moves onto a square,
// the first white officer attacking a square, the capture lists, the
// promotion safety tests and the pawn-path walks. Every case also checks that
// the position is left byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Compares the position with its starting bytes when the scope ends, also after an early return
// from a failed ASSERT. Declare it after the TestPosition, so that it is destroyed first and the
// reference still holds, and after every deliberate set-up write, which would otherwise count as a
// change.
class Unchanged {
public:
    explicit Unchanged(TChessboard& b) : m_b(b), m_before(b) {}
    ~Unchanged() { EXPECT_EQ(std::memcmp(&m_before, &m_b, sizeof(TChessboard)), 0); }

private:
    TChessboard& m_b;
    const TChessboard m_before;
};

// Gives the first n moves as text. Pass sorted = true where the order of the list is not part of
// the expectation, and false where it is.
std::vector<std::string> Texts(const TChessMove* moves, uint8_t n, bool sorted) {
    std::vector<std::string> out;
    for (uint8_t i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    if (sorted) std::sort(out.begin(), out.end());
    return out;
}

enum TReachKind { kKnight, kBishop, kRook, kQueen, kWhiteKnightMoves };

// `plies` decides who moves: 2 is Black, 1 is White. `square` is the target for the black kinds,
// but for kWhiteKnightMoves it is the square the knight stands on.
struct TReachCase {
    const char* label;
    const char* fen;
    int plies;
    TReachKind kind;
    const char* square;
    bool expected;
};

TEST(ReachTests, BlackPieceKindsAndWhiteKnightMobility) {
    // Several rows differ in one detail that flips the answer. The knight on c6 is pinned by the
    // bishop a4 against e8, so d4 is out of reach until a second knight on b3 is added. The knight
    // on b1 can jump to a3, c3 and d2; own pawns on all three leave it no move, and taking away
    // the c3 pawn frees one.
    const TReachCase cases[] = {
        {"knight pinned against its king", "4k3/8/2n5/8/B7/8/8/4K3", 2, kKnight, "d4", false},
        {"a second, free knight reaches", "4k3/8/2n5/8/B7/1n6/8/4K3", 2, kKnight, "d4", true},
        {"rook pinned on the file stays on it", "3k4/8/3r4/8/8/8/8/3RK3", 2, kRook, "d3", true},
        {"rook pinned on the file cannot leave it", "3k4/8/3r4/8/8/8/8/3RK3", 2, kRook, "a6", false},
        {"bishop test ignores a queen", "4k3/8/8/8/8/8/6q1/K7", 2, kBishop, "d5", false},
        {"queen test sees the queen", "4k3/8/8/8/8/8/6q1/K7", 2, kQueen, "d5", true},
        {"queen test ignores a bishop", "4k3/8/8/8/8/8/6b1/K7", 2, kQueen, "d5", false},
        {"a piece in between stops the line", "4k3/8/8/8/4P3/8/6b1/K7", 2, kBishop, "d5", false},
        {"white knight pinned has no move", "k3r3/8/8/8/8/8/4N3/4K3", 1, kWhiteKnightMoves, "e2", false},
        {"white knight boxed in by own pawns", "k7/8/8/8/8/P1P5/3P4/1N2K3", 1, kWhiteKnightMoves, "b1", false},
        {"white knight with one free jump", "k7/8/8/8/8/P7/3P4/1N2K3", 1, kWhiteKnightMoves, "b1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        Unchanged unchanged(*p);
        // Turns the text into zero-based indices: "d4" gives file 3 and rank 3.
        const int8_t f = int8_t(c.square[0] - 'a'), r = int8_t(c.square[1] - '1');
        bool got = false;
        switch (c.kind) {
        case kKnight: got = p->CanBlackKnightReachSquare(f, r); break;
        case kBishop: got = p->CanBlackBishopReachSquare(f, r); break;
        case kRook: got = p->CanBlackRookReachSquare(f, r); break;
        case kQueen: got = p->CanBlackQueenReachSquare(f, r); break;
        case kWhiteKnightMoves: got = p->CanWhiteKnightMove(f, r); break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

struct TMovesToSquareCase {
    const char* label;
    const char* fen; // Black to move
    const char* target;
    std::vector<std::string> expected; // in list order
    const char* lastFrom = nullptr;
    const char* lastTo = nullptr;
};

TEST(ReachTests, BlackMovesToSquareInListOrder) {
    // In the double-check rows the knight d6 and the rook e1 both attack e8, so only the king may
    // move. The rook a8 has a free way to c8, yet nothing is listed there, while f8 next to the
    // king gives e8f8. With the rook e1 alone checking, a5e5 steps in between, but a5-a1 does not
    // answer the check and is left out.
    const TMovesToSquareCase cases[] = {
        {"knight, bishop, rook, pawn, then king", "7b/8/2nkp3/r7/8/8/8/K7", "e5", {"c6e5", "h8e5", "a5e5", "e6e5", "d6e5"}},
        {"double step", "4k3/4p3/8/8/8/8/8/K7", "e5", {"e7e5"}},
        {"no double step over a piece", "4k3/4p3/4N3/8/8/8/8/K7", "e5", {}},
        {"en passant from both sides", "4k3/8/8/8/2pPp3/8/8/K7", "d3", {"c4d3", "e4d3"}, "d2", "d4"},
        {"promotions onto a white piece", "4k3/8/8/8/8/8/3p4/4R1K1", "e1", {"d2e1q", "d2e1r", "d2e1b", "d2e1n"}},
        {"double check, square two away", "r3k3/8/3N4/8/8/8/8/4R1K1", "c8", {}},
        {"double check, square next to the king", "r3k3/8/3N4/8/8/8/8/4R1K1", "f8", {"e8f8"}},
        {"single check, interposing square", "4k3/8/8/r7/8/8/8/4R1K1", "e5", {"a5e5"}},
        {"single check, square off the line", "4k3/8/8/r7/8/8/8/4R1K1", "a1", {}},
        {"single check, the checker's square", "4k3/8/8/8/8/8/8/r3R1K1", "e1", {"a1e1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 2);
        // En passant depends on the last move: after d2-d4 the pawns on c4 and e4 may both take on
        // d3. It has to be set before the copy below is taken, as it may change the position.
        if (c.lastFrom) p.SetLastMove(c.lastFrom, c.lastTo);
        Unchanged unchanged(*p);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->GenerateBlackMovesToSquare(Sq(c.target), moves);
        // Not sorted, because the order of the list is part of what is tested.
        EXPECT_EQ(Texts(moves, n, false), c.expected);
    }
}

TEST(ReachTests, FirstWhiteOfficerAttackingSquare) {
    struct TCase {
        const char* label;
        const char* fen;
        const char* target;
        const char* expected;     // nullptr: none
        const char* scanExpected; // without the piece table, when it differs
    } cases[] = {
        {"knight before queen", "4k3/8/8/8/3Q4/8/4N3/4K3", "c3", "e2", nullptr},
        // The table asks the rooks before the bishops; the scan the diagonals first.
        {"rook or bishop first", "4k3/8/8/8/8/8/8/R3K2B", "a8", "a1", "h1"},
        {"blocked lines and pawns do not count", "4k3/8/8/8/8/PP6/8/R3K3", "a8", nullptr, nullptr},
        {"rook along the rank", "4k3/8/8/8/8/8/8/R3K3", "d1", "a1", nullptr},
    };
    for (const auto& c : cases) {
        // Each case runs twice on the same placement, once with the piece table marked valid and
        // once without.
        for (const bool table : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (table ? " (piece table)" : " (scan)"));
            TestPosition p(c.fen, 1);
            // The table is filled before the flag declares it valid, and both writes come before
            // the copy that Unchanged keeps.
            p->UpdateWhitePieceSquares();
            p->m_bPieceSquaresValid = table ? 1 : 0;
            Unchanged unchanged(*p);
            // 255 is no file or rank, so an output left unwritten can't pass for a real square.
            uint8_t out[2] = {255, 255};
            const bool found = p->FindWhiteOfficerAttackingSquare(int8_t(c.target[0] - 'a'), int8_t(c.target[1] - '1'), out);
            // A null scanExpected means that both ways must find the same square. For a8 they
            // differ: the table gives the rook a1, the scan the bishop h1.
            const char* expected = !table && c.scanExpected ? c.scanExpected : c.expected;
            EXPECT_EQ(found, expected != nullptr);
            // The text is compared only when a square was both expected and found; a null
            // `expected` can't be compared with a string.
            if (expected && found) {
                EXPECT_EQ(SquareName(SquareOf(out[0], out[1])), expected);
            }
        }
    }
}

TEST(CaptureLists, PromotionByteAndChecks) {
    {
        TestPosition p("3r3k/2P5/8/8/8/8/8/3R2K1", 1);
        Unchanged unchanged(*p);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->ListWhiteCapturesOnSquare(Sq("d8"), moves);
        // The pawn capture appears once, with the knight as its promotion piece, where
        // GenerateBlackMovesToSquare lists four promotions. Sorting keeps the order out of this
        // test.
        EXPECT_EQ(Texts(moves, n, true), (std::vector<std::string>{"c7d8n", "d1d8"}));
    }
    {
        // A white piece pinned against its king is left out.
        TestPosition p("4k3/8/8/4r3/8/8/4B3/4K3", 1);
        Unchanged unchanged(*p);
        TChessMove moves[kMaxMoves];
        // The bishop e2 has a diagonal to d1 but is held on the e-file by the rook e5. The king on
        // e1 also touches d1, so a count of 0 shows that it isn't listed here either.
        EXPECT_EQ(p->ListWhiteCapturesOnSquare(Sq("d1"), moves), 0);
    }
    {
        // Double check: nothing, not even onto one of the checkers.
        TestPosition p("r3k3/8/3N4/8/8/8/8/4R1K1", 2);
        Unchanged unchanged(*p);
        // 64, one past the last square index, marks a double check. The assertion stops the case
        // if the set-up did not recognise one, since an empty list would then prove nothing.
        ASSERT_EQ(p->m_nBlackChecker, 64);
        TChessMove moves[kMaxMoves];
        EXPECT_EQ(p->ListBlackCapturesOnSquare(Sq("d6"), moves), 0);
    }
    {
        // A pawn goes diagonally only to take something: onto an empty
        // square only the pieces are listed.
        TestPosition p("4k3/8/8/4p3/8/5N2/3P4/4K3", 1);
        Unchanged unchanged(*p);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->ListWhiteCapturesOnSquare(Sq("e3"), moves);
        EXPECT_EQ(Texts(moves, n, true), (std::vector<std::string>{}));
        // The pawn could also reach d4 by its double step, but a push is no capture and isn't
        // counted.
        EXPECT_EQ(p->ListWhiteCapturesOnSquare(Sq("d4"), moves), 1) << "the knight only";
        // The pawn e5 attacks d4, but the square is empty, so Black's list follows the same rule.
        EXPECT_EQ(p->ListBlackCapturesOnSquare(Sq("d4"), moves), 0);
    }
    {
        TestPosition p("4k3/8/8/8/8/8/3p4/4R1K1", 2);
        Unchanged unchanged(*p);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->ListBlackCapturesOnSquare(Sq("e1"), moves);
        // The rook e1 gives check along the open e-file, so taking it is also the answer to the
        // check. As in White's list, the promotion is entered once, as a knight.
        EXPECT_EQ(Texts(moves, n, false), (std::vector<std::string>{"d2e1n"}));
    }
}

TEST(PromotionSafety, PawnLiftedForTheGuardTest) {
    struct TCase {
        const char* label;
        const char* fen; // White to move
        const char* from;
        const char* to;
        bool check; // IsWhitePromotionCheckSafe
        bool expected;
    } cases[] = {
        {"rook behind the pawn guards the square", "3k4/4P3/8/8/8/8/8/4R1K1", "e7", "e8", false, true},
        {"king next to an unguarded square", "3k4/4P3/8/8/8/8/8/6K1", "e7", "e8", false, false},
        {"a black piece takes", "2r4k/4P3/8/8/8/8/8/6K1", "e7", "e8", false, false},
        {"white in check from elsewhere", "4k3/2P5/8/8/8/8/8/r5K1", "c7", "c8", false, false},
        {"pawn pinned on a diagonal cannot push", "4b2k/3P4/8/8/K7/8/8/8", "d7", "d8", false, false},
        {"pawn pinned on a diagonal takes the pinner", "4b2k/3P4/8/8/K7/8/8/8", "d7", "e8", false, true},
        {"check along the rank", "k7/4P3/8/8/8/8/8/6K1", "e7", "e8", true, true},
        {"a black piece between target and king", "k1n5/4P3/8/8/8/8/8/6K1", "e7", "e8", true, false},
        {"target off the king's lines", "8/4P3/k7/8/8/8/8/6K1", "e7", "e8", true, false},
    };
    // Row by row, one method is asked: `check` picks the test that also wants a check on the black
    // king.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 1);
        Unchanged unchanged(*p);
        // Only the files come from the case; the ranks are fixed at 6 and 7, so every row must
        // start on the seventh rank and end on the eighth.
        const int8_t pf = int8_t(FileOf(Sq(c.from))), tf = int8_t(FileOf(Sq(c.to)));
        const bool got = c.check ? p->IsWhitePromotionCheckSafe(pf, 6, tf, 7) : p->IsWhitePromotionSafe(pf, 6, tf, 7);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PawnPaths, WhitePathWithoutPieceBlackPathAndBreak) {
    // One struct serves three tables, and `other` changes its meaning: the square of the lifted
    // piece in freePath, the target square in blackPath, and unused (null) in pawnBreak.
    struct TCase {
        const char* label;
        const char* fen;
        const char* pawn;
        const char* other; // lifted piece, target square or nullptr
        bool expected;
    };
    // The pawn d6 guards e5, so the path of the e4 pawn isn't free; naming d6 as the lifted piece
    // removes that guard and the answer turns true. In the other rows a1 is an empty square, so
    // nothing is lifted. A knight on e5 doesn't block the path, but a white pawn on e6 does.
    const TCase freePath[] = {
        {"seventh-rank pawn", "4k3/3pPp2/8/8/8/8/8/4K3", "e7", "a1", true},
        {"own knight in front does not block", "4k3/8/8/4N3/4P3/8/8/4K3", "e4", "a1", true},
        {"black pawn beside the path", "4k3/8/3p4/8/4P3/8/8/4K3", "e4", "a1", false},
        {"the lifted pawn is gone", "4k3/8/3p4/8/4P3/8/8/4K3", "e4", "d6", true},
        {"white pawn in front", "4k3/8/4P3/8/4P3/8/8/4K3", "e4", "a1", false},
    };
    for (const auto& c : freePath) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 1);
        Unchanged unchanged(*p);
        EXPECT_EQ(p->IsWhitePawnPathFreeWithoutPiece(Sq(c.pawn), Sq(c.other)), c.expected);
    }
    // The walk goes down the board and may change file by capturing. With the pawn d4 in front, d5
    // can't advance, yet it attacks c4 at once. With a knight on e4 it takes d5xe4, goes on to e3
    // and attacks f2 from there. d6 lies behind the pawn and can't be reached.
    const TCase blackPath[] = {
        {"blocked, nothing to take", "4k3/8/8/3p4/3P4/8/8/4K3", "d5", "d2", false},
        {"blocked, but attacks the square already", "4k3/8/8/3p4/3P4/8/8/4K3", "d5", "c4", true},
        {"capture opens the way", "4k3/8/8/3p4/3PN3/8/8/4K3", "d5", "f2", true},
        {"free file to the first rank", "4k3/8/8/3p4/8/8/8/4K3", "d5", "d1", true},
        {"square not below the pawn", "4k3/8/8/3p4/8/8/8/4K3", "d5", "d6", false},
    };
    for (const auto& c : blackPath) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 1);
        Unchanged unchanged(*p);
        const uint8_t t = Sq(c.other);
        EXPECT_EQ(p->CanBlackPawnPathReachSquare(int8_t(FileOf(t)), int8_t(RankOf(t)), Sq(c.pawn)), c.expected);
    }
    // King, bishop and pawn: no spare move, so the first black pawn must
    // stand on a neighbouring file and the second on file k itself.
    const TCase pawnBreak[] = {
        {"neighbouring file and the g-file", "4k3/8/6p1/3p4/4P3/8/8/2B1K3", "e4", nullptr, true},
        {"same file needs a spare move", "4k3/8/6p1/4p3/4P3/8/8/2B1K3", "e4", nullptr, false},
        {"second pawn off file k", "4k3/8/5p2/3p4/4P3/8/8/2B1K3", "e4", nullptr, false},
        {"a spare white pawn allows the same file", "4k3/8/6p1/4p3/4P3/8/P7/2B1K3", "e4", nullptr, true},
    };
    for (const auto& c : pawnBreak) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 1);
        Unchanged unchanged(*p);
        EXPECT_EQ(p->HasBlackPawnsForWhitePawnBreak(Sq(c.pawn)), c.expected);
    }
}

} // namespace
