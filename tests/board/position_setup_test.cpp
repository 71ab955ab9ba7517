/*
 * Checks the basic chess types and the derivation of a playable position from bare squares. The
 * first group tests square parsing, lookup tables, move sorting, square lists and mirroring
 * without setting a position up. The second fills a board from a placement, runs SetUpFromSquares
 * or its non-throwing twin, and reads the derived state: king squares, piece counts, the table of
 * white officer squares and the checker codes. Set-up has to come first there, because temporary
 * moves and promotion updates adjust those counts and entries instead of deriving them again from
 * the squares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_exception.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Fills in squares and watched figures but derives nothing: counts, king squares and checker codes
// mean nothing until a set-up call. That lets a test still edit m_aSquares by hand or hold an
// illegal placement.
TChessboard Board(const char* fen) {
    TChessboard b{};
    FillSquares(b, fen);
    std::memset(b.m_aWatchedFigures, 255, 8);
    return b;
}

} // namespace

// Squares run from a1 = 0 along the ranks, so e2 is 1 * 8 + 4 = 12. Either letter case is accepted
// and text after the second character is ignored.
TEST(ChessTypes, String2Square) {
    EXPECT_EQ(String2Square("E2"), 12);
    EXPECT_EQ(String2Square("h8"), 63);
    EXPECT_EQ(String2Square("a1xyz"), 0);
    for (const char* bad : {"i1", "a9", "a0", "a", ""}) {
        try {
            // The call must throw; reaching the next statement is the failure. The message ends
            // with the rejected text itself.
            String2Square(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Error in String2Square() ") + bad);
        }
    }
}

TEST(ChessTypes, LetterTablesAndValues) {
    EXPECT_EQ(g_aLetterOfPieceCode[0], 'E');
    EXPECT_EQ(g_aLetterOfPieceCode[0x80], 'e');
    EXPECT_EQ(g_aLetterOfPieceCode[0x01], 'K');
    EXPECT_EQ(g_aLetterOfPieceCode[0x61], 'E');
    EXPECT_EQ(g_aLetterOfPieceCode[BN], 'n');
    EXPECT_EQ(g_aPieceCodeOfLetter[uint8_t('q')], BQ);
    EXPECT_EQ(g_aPieceCodeOfLetter[uint8_t('x')], 0);
    // The mask strips the high bits, colour included, so white and black pieces share one value
    // entry.
    EXPECT_EQ(g_aPieceValue[WQ & 0x1F], 9);
    EXPECT_EQ(g_aPieceValue[BN & 0x1F], 3);
}

// Rows hold eight offsets even where fewer jumps exist: from a1 only 10 (c2) and 17 (b3) stay on
// the board, and the last one is repeated. A loop may thus take all eight without a bounds test,
// but will see some targets more than once.
TEST(ChessTypes, KnightJumpRowsListOnBoardJumpsInAscendingOrder) {
    const int8_t a1[8] = {10, 17, 17, 17, 17, 17, 17, 17};
    const int8_t e4[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    EXPECT_EQ(0, std::memcmp(g_aKnightJumps[g_aKnightJumpRow[0]], a1, 8));
    EXPECT_EQ(0, std::memcmp(g_aKnightJumps[g_aKnightJumpRow[Sq("e4")]], e4, 8));
    for (int sq = 0; sq < 64; ++sq) {
        for (int i = 0; i < 8; ++i) {
            int to = sq + g_aKnightJumps[g_aKnightJumpRow[sq]][i];
            ASSERT_TRUE(to >= 0 && to < 64);
            // File and rank distances of a knight jump are 1 and 2, so their product is 2. This
            // catches jumps that wrap round the edge: h1 plus 10 is b3, still on the board, but
            // gives 6 * 2 = 12.
            EXPECT_EQ(std::abs(FileOf(to) - FileOf(sq)) * std::abs(RankOf(to) - RankOf(sq)), 2);
        }
    }
}

TEST(ChessTypes, SortMovesByScoreAscendingAndStable) {
    TChessMove moves[5] = {{1, 2, 0, 5}, {2, 3, 0, -3}, {3, 4, 0, 0}, {4, 5, 0, -128}, {5, 6, 0, 127}};
    SortMovesByScore(moves, moves + 5);
    const int8_t expected[5] = {-128, -3, 0, 5, 127};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(moves[i].m_nScore, expected[i]);

    // Every length up to beyond the move-list capacity against the library's
    // stable sort, with many equal scores: a narrow range with the extreme
    // ones (127 is also what a short list is padded with), the same range
    // without them, as the orderings give it, and scores spread over most of
    // the range.
    enum { kExtremes, kNarrow, kSpread };
    for (const int kind : {kExtremes, kNarrow, kSpread})
        for (int n : {2, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 200, 248}) {
            TChessMove many[248];
            for (int i = 0; i < n; ++i) {
                // Eleven different values, -5 to 5, so any list longer than eleven moves must
                // contain ties.
                const int8_t near = int8_t((i * 37) % 11 - 5);
                // The narrow kind runs from -105 to -95, which still fits int8_t. In the spread
                // kind 73 and 201 share no factor, so scores first repeat at i = 201 and only the
                // length of 248 has ties. In the extreme kind the test for 7 comes first: i = 35
                // gets 127, not -128.
                const int8_t score = kind == kNarrow   ? int8_t(near - 100)
                                     : kind == kSpread ? int8_t((i * 73) % 201 - 100)
                                     : i % 7 == 0      ? int8_t(127)
                                     : i % 5 == 0      ? int8_t(-128)
                                                       : near;
                // From and to together encode the index, as 65 becomes 1 and 1, so two moves with
                // equal scores remain distinguishable and a swap between them shows up.
                many[i] = TChessMove{uint8_t(i % 64), uint8_t(i / 64), 0, score};
            }
            TChessMove expected[248];
            std::copy(many, many + n, expected);
            std::stable_sort(expected, expected + n, [](const TChessMove& a, const TChessMove& b) {
                return a.m_nScore < b.m_nScore;
            });
            SortMovesByScore(many, many + n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(many[i].m_nScore, expected[i].m_nScore) << kind << " " << n << " " << i;
                ASSERT_EQ(many[i].m_nFrom, expected[i].m_nFrom)
                    << n << " " << i << ": equal scores keep their order";
                ASSERT_EQ(many[i].m_nTo, expected[i].m_nTo) << n << " " << i;
            }
        }
}

TEST(ChessTypes, SquareLists) {
    TSquareList list{};
    list.Clear();
    uint8_t* first = list.Insert(12);
    list.Insert(20);
    // Inserting a square already present returns the address of its existing entry and leaves the
    // count alone.
    EXPECT_EQ(list.Insert(12), first);
    EXPECT_EQ(list.m_nCount, 2);
    EXPECT_TRUE(list.Contains(20));
    EXPECT_FALSE(list.Contains(21));

    TSquareList other{};
    other.m_nCount = 3;
    other.m_aSquares[0] = 5;
    other.m_aSquares[1] = 5;
    other.m_aSquares[2] = 20;
    TSquareList empty{};
    empty.Merge(other);
    EXPECT_EQ(empty.m_nCount, 3) << "an empty list takes the other whole";
    // A list with entries takes over only squares it lacks: 12, 20 merged with 5, 5, 20 gives 12,
    // 20, 5. The whole copy into an empty list above keeps the double 5, so a merged list isn't
    // necessarily free of duplicates.
    list.Merge(other);
    EXPECT_EQ(list.m_nCount, 3);
    EXPECT_EQ(list.m_aSquares[2], 5);
}

TEST(ChessTypes, Geometry) {
    EXPECT_TRUE(IsSquareBetween(Sq("e4"), Sq("e1"), Sq("e8")));
    // The end squares themselves don't count as between.
    EXPECT_FALSE(IsSquareBetween(Sq("e1"), Sq("e1"), Sq("e8")));
    EXPECT_TRUE(IsSquareBetween(Sq("d4"), Sq("a1"), Sq("h8")));
    EXPECT_FALSE(IsSquareBetween(Sq("d5"), Sq("a1"), Sq("h8")));
    // The second argument packs two squares, the first in the low byte and the second in the high
    // byte.
    EXPECT_TRUE(AreSquaresOnSameDiagonal(Sq("c3"), uint16_t(Sq("a1") | (Sq("h8") << 8))));
    EXPECT_TRUE(AreSquaresOnSameDiagonal(Sq("h1"), uint16_t(Sq("a3") | (Sq("a3") << 8))));
}

TEST(ChessTypes, FlipBoardAndSwapColours) {
    TChessboard b = Board("8/3p4/8/8/8/8/8/4K3");
    b.m_aSquares[Sq("a5")] = 0xA2; // marked pawn keeps its mark
    TChessboard flipped = b;
    flipped.FlipBoardAndSwapColours();
    EXPECT_EQ(flipped.m_aSquares[Sq("e8")], BK);
    EXPECT_EQ(flipped.m_aSquares[Sq("d2")], WP);
    // The rank is mirrored and the file kept, so a5 lands on a4. Only the colour bit changes, 0x80
    // to 0x40; the remaining 0x22 of 0xA2 carries over into 0x62.
    EXPECT_EQ(flipped.m_aSquares[Sq("a4")], 0x62);
    flipped.FlipBoardAndSwapColours();
    EXPECT_EQ(0, std::memcmp(flipped.m_aSquares, b.m_aSquares, 64));
}

// The first placement breaks two rules, a pawn on the 8th rank and a second white king, and
// expects the pawn message: pawns are checked before kings are counted.
TEST(PositionSetUp, FailuresInOrderWithTheirMessages) {
    struct Case {
        const char* fen;
        const char* message;
    } cases[] = {
        {"P3k3/8/8/8/8/8/8/K3K3", "Pawns cannot occupy 1st nor 8th line of the chessboard."},
        {"4k3/8/8/8/8/8/8/K3K3", "Illegal number of kings."},
        {"8/8/8/8/8/8/8/4K3", "Illegal number of kings."},
        {"8/8/8/8/8/8/4k3/4K3", "Both kings attacked."},
        {"4k3/8/8/8/8/8/8/3pK3", "Pawns cannot occupy 1st nor 8th line of the chessboard."},
    };
    for (const auto& c : cases) {
        TChessboard b = Board(c.fen);
        EXPECT_FALSE(b.TrySetUpFromSquares(true)) << c.fen;
        try {
            // Runs on the same board after the failed try, so that failure must leave the squares
            // in a state where the same fault is found again.
            b.SetUpFromSquares(true);
            ADD_FAILURE() << c.fen;
        } catch (const ChessException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.fen;
        }
    }
}

TEST(PositionSetUp, DerivedFields) {
    TChessboard b = Board("r3k2r/pp6/8/8/8/2N5/PP2B3/R1B1K2R");
    b.m_nMoveRestriction = 0xFF;
    b.m_nSpecialHeuristics = 5;
    b.m_shSearchFlags = 7;
    // False keeps the heuristics and search flags set above; the second set-up, with true, zeroes
    // both.
    ASSERT_TRUE(b.SetUpFromSquares(false));
    EXPECT_EQ(b.m_nSpecialHeuristics, 5u);
    EXPECT_EQ(b.m_shSearchFlags, 7);
    // 0xFF to 0xC3 clears bits 2 to 5 and keeps the two at either end.
    EXPECT_EQ(b.m_nMoveRestriction, 0xC3) << "only the loss counters are cleared";
    EXPECT_EQ(b.WhiteKingSquare(), Sq("e1"));
    EXPECT_EQ(b.BlackKingSquare(), Sq("e8"));
    EXPECT_EQ(b.m_aPieceCounts[PC_WR], 2);
    EXPECT_EQ(b.m_aPieceCounts[PC_BR], 2);
    EXPECT_EQ(b.m_aPieceCounts[PC_WP], 2);
    EXPECT_EQ(b.m_aPieceCounts[PC_BP], 2);
    EXPECT_EQ(b.m_aPieceCounts[PC_WN], 1);
    EXPECT_TRUE(b.m_bPieceSquaresValid);
    // Entries of one kind follow ascending squares after a set-up: a1 before h1, c1 before e2.
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK1], Sq("a1"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK2], Sq("h1"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_BISHOP1], Sq("c1"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_BISHOP2], Sq("e2"));
    EXPECT_EQ(b.m_nWhiteChecker, 255);
    EXPECT_EQ(b.m_nBlackChecker, 255);
    ASSERT_TRUE(b.SetUpFromSquares(true));
    EXPECT_EQ(b.m_nSpecialHeuristics, 0u);
    EXPECT_EQ(b.m_shSearchFlags, 0);
}

// The table has two entries each for rooks and bishops, and the bishops must stand on different
// colours. Extra officers make it invalid without making the position illegal, so set-up still
// succeeds and the flag alone tells whether the entries can be relied on.
TEST(PositionSetUp, OfficerTableValidity) {
    struct Case {
        const char* fen;
        bool valid;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KB2", true},   // c1 and f1: both colours
        {"4k3/8/8/8/8/4B3/8/2B1K3", false}, // c1 and e3: both dark
        {"4k3/8/8/8/8/8/8/Q2QK3", false},   // two queens
        {"4k3/8/8/8/8/8/8/RR1RK3", false},  // three rooks
        {"4k3/8/8/8/8/8/8/4K3", true},
    };
    for (const auto& c : cases) {
        TChessboard b = Board(c.fen);
        ASSERT_TRUE(b.SetUpFromSquares(true));
        EXPECT_EQ(bool(b.m_bPieceSquaresValid), c.valid) << c.fen;
    }
}

// The distance is the smallest of those to the four edges, counted from 0. For d5, file 3 and rank
// 4, these are 3, 4, 4 and 3, hence 3.
TEST(PositionSetUp, EdgeDistanceBits) {
    for (auto [square, expected] : {std::pair{"a4", 0}, {"d5", 3}, {"b7", 1}, {"c3", 2}}) {
        TChessboard b{};
        b.m_aSquares[Sq("e1")] = WK;
        b.m_aSquares[Sq(square)] = BK;
        ASSERT_TRUE(b.SetUpFromSquares(true));
        EXPECT_EQ(b.BlackKingEdgeDistance(), expected) << square;
    }
}

TEST(PositionSetUp, CheckerCodes) {
    // Single checker reports its square; knight plus bishop report 64.
    TChessboard single = Board("4k3/8/8/8/8/8/8/R3K3");
    single.m_aSquares[Sq("a1")] = 0;
    single.m_aSquares[Sq("a8")] = WR;
    ASSERT_TRUE(single.SetUpFromSquares(true));
    EXPECT_EQ(single.m_nBlackChecker, Sq("a8"));

    TChessboard twice = Board("4k3/8/3N4/8/B7/8/8/4K3");
    ASSERT_TRUE(twice.SetUpFromSquares(true));
    // 64 lies just past h8 = 63, so the code for several checkers can't be mistaken for a square;
    // 255 stands for no check.
    EXPECT_EQ(twice.m_nBlackChecker, 64);

    // A white king next to the square sets the code but is never listed.
    TChessboard kingOnly = Board("8/8/8/3k4/8/8/8/4K3");
    ASSERT_TRUE(kingOnly.SetUpFromSquares(true));
    uint8_t pairs[32];
    uint64_t count = 0;
    // File 4, rank 1 is e2, next to the king on e1. Code and count can therefore disagree, and an
    // empty list doesn't mean that the square is unattacked.
    EXPECT_EQ(kingOnly.ComputeWhiteCheckerCode(4, 1, pairs, &count), Sq("e1"));
    EXPECT_EQ(count, 0u);

    // Order of the listed attackers: pawns, knights, diagonals, lines.
    TChessboard many = Board("4k3/6B1/3R4/1N6/8/2P5/8/4K3");
    ASSERT_TRUE(many.SetUpFromSquares(true));
    count = 0;
    // The square asked about is d4. Attackers are written as pairs of file and rank, so four of
    // them fill eight bytes.
    EXPECT_EQ(many.ComputeWhiteCheckerCode(3, 3, pairs, &count), 64);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(SquareOf(pairs[0], pairs[1]), Sq("c3"));
    EXPECT_EQ(SquareOf(pairs[2], pairs[3]), Sq("b5"));
    EXPECT_EQ(SquareOf(pairs[4], pairs[5]), Sq("g7"));
    EXPECT_EQ(SquareOf(pairs[6], pairs[7]), Sq("d6"));
}

// Squares, counts and the officer table's listed entries as before; the
// entries may come back in another order, and a slot beyond a count may keep
// a stale square.
void ExpectSamePosition(const TChessboard& b, const TChessboard& before, const char* what) {
    EXPECT_EQ(0, std::memcmp(b.m_aSquares, before.m_aSquares, 64)) << what;
    EXPECT_EQ(0, std::memcmp(b.m_aPieceCounts, before.m_aPieceCounts, 10)) << what;
    EXPECT_EQ(b.m_bPieceSquaresValid, before.m_bPieceSquaresValid) << what;
    EXPECT_EQ(b.m_nWhiteKingFile, before.m_nWhiteKingFile) << what;
    EXPECT_EQ(b.m_nBlackKingFile, before.m_nBlackKingFile) << what;
    const struct {
        int entry, count;
    } kinds[] = {{WPS_ROOK1, PC_WR}, {WPS_BISHOP1, PC_WB}, {WPS_KNIGHT1, PC_WN}};
    for (const auto& k : kinds) {
        const int n = before.m_aPieceCounts[k.count];
        std::vector<uint8_t> got(b.m_aWhitePieceSquares + k.entry, b.m_aWhitePieceSquares + k.entry + n);
        std::vector<uint8_t> was(before.m_aWhitePieceSquares + k.entry, before.m_aWhitePieceSquares + k.entry + n);
        // Sorting both sides makes the comparison independent of entry order.
        std::sort(got.begin(), got.end());
        std::sort(was.begin(), was.end());
        EXPECT_EQ(got, was) << what << " entry " << k.entry;
    }
}

TEST(PositionSetUp, TemporaryMoveRestoresThePosition) {
    TChessboard b = Board("3rk3/4P3/8/8/8/8/8/R3K2R");
    ASSERT_TRUE(b.SetUpFromSquares(true));
    const TChessboard before = b;
    {
        // The constructor plays the move and the destructor takes it back, so the inner braces
        // decide when the position is restored. A promotion kind of 0 on a pawn reaching the last
        // rank yields a queen.
        TTemporaryMove promotion(&b, Sq("e7"), Sq("d8"), 0);
        EXPECT_EQ(b.m_aSquares[Sq("d8")], WQ);
        EXPECT_EQ(b.m_aPieceCounts[PC_WQ], 1);
        EXPECT_EQ(b.m_aPieceCounts[PC_WP], 0);
        EXPECT_EQ(b.m_aPieceCounts[PC_BR], 0);
    }
    ExpectSamePosition(b, before, "e7xd8");
    {
        TTemporaryMove rook(&b, Sq("a1"), Sq("a5"), 0);
        // Lifting the rook off a1 moves h1 up into the first entry, and the rook put down on a5 is
        // appended as the second.
        EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK1], Sq("h1"));
        EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK2], Sq("a5"));
        EXPECT_TRUE(b.IsSquareAttackedByWhite(0, 6));
    }
    // Taking back is the removal and the put-back of the steps: the rook
    // that left the first entry comes back as the second.
    ExpectSamePosition(b, before, "Ra1-a5");
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK1], Sq("h1"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK2], Sq("a1"));
    for (uint8_t kind : {PK_ROOK, PK_BISHOP, PK_KNIGHT}) {
        { TTemporaryMove promotion(&b, Sq("e7"), Sq("e8"), kind); }
        // The rook entries are still in swapped order here while the saved copy has a1 first; only
        // the sorted comparison accepts that.
        ExpectSamePosition(b, before, "e8 under-promotion");
    }
    TChessboard taken = Board("4k3/8/8/8/8/8/8/R3K1rR");
    ASSERT_TRUE(taken.SetUpFromSquares(true));
    const TChessboard untouched = taken;
    { TTemporaryMove capture(&taken, Sq("g1"), Sq("h1"), 0); }
    ExpectSamePosition(taken, untouched, "g1xh1");
}

TEST(PositionSetUp, PromotionCountsAndOfficerTable) {
    // Promotion to a bishop on c8 (light) beside a light bishop on f1: table invalid.
    TChessboard light = Board("7k/2P5/8/8/8/8/8/4KB2");
    ASSERT_TRUE(light.SetUpFromSquares(true));
    // The pawn isn't moved on the squares here; the update works from the move and touches counts
    // and table. The bishop count stays right even when the table becomes invalid.
    light.UpdateCountsAfterWhitePromotion(Mv("c7", "c8", PK_BISHOP));
    EXPECT_FALSE(light.m_bPieceSquaresValid);
    EXPECT_EQ(light.m_aPieceCounts[PC_WB], 2);
    // Beside a dark bishop on c1 it becomes the second entry.
    TChessboard dark = Board("7k/2P5/8/8/8/8/8/2B1K3");
    ASSERT_TRUE(dark.SetUpFromSquares(true));
    dark.UpdateCountsAfterWhitePromotion(Mv("c7", "c8", PK_BISHOP));
    EXPECT_TRUE(dark.m_bPieceSquaresValid);
    EXPECT_EQ(dark.m_aWhitePieceSquares[WPS_BISHOP2], Sq("c8"));
    EXPECT_EQ(dark.m_aPieceCounts[PC_WP], 0);

    TChessboard black = Board("7k/8/8/8/8/8/3p4/K7");
    ASSERT_TRUE(black.SetUpFromSquares(true));
    // The officer table lists white pieces, so for Black the counts are what changes.
    black.UpdateCountsAfterBlackPromotion(Mv("d2", "d1", PK_KNIGHT));
    EXPECT_EQ(black.m_aPieceCounts[PC_BP], 0);
    EXPECT_EQ(black.m_aPieceCounts[PC_BN], 1);
}

TEST(PositionSetUp, RemoveSingleWhiteMinorPiece) {
    // The knight on e4 screens a rook on e1 from the king on e8: kept.
    TChessboard kept = Board("4k3/8/8/8/4N3/8/8/K3R3");
    ASSERT_TRUE(kept.SetUpFromSquares(true));
    uint8_t square = 99;
    // Taking the knight off would open the e-file to the black king. A refusal returns 0 and
    // leaves the output square as it was, which the 99 proves.
    EXPECT_EQ(kept.RemoveSingleWhiteMinorPiece(square), 0);
    EXPECT_EQ(square, 99);
    // A black piece between knight and rook: taken off.
    TChessboard taken = Board("4k3/8/8/8/4N3/4p3/8/K3R3");
    ASSERT_TRUE(taken.SetUpFromSquares(true));
    EXPECT_EQ(taken.RemoveSingleWhiteMinorPiece(square), WN);
    EXPECT_EQ(square, Sq("e4"));
    EXPECT_EQ(taken.m_aSquares[Sq("e4")], 0);
    EXPECT_EQ(taken.m_aPieceCounts[PC_WN], 0);
    // Two minor pieces: nothing happens.
    TChessboard two = Board("4k3/8/8/8/4N3/8/8/K1B1R3");
    ASSERT_TRUE(two.SetUpFromSquares(true));
    EXPECT_EQ(two.RemoveSingleWhiteMinorPiece(square), 0);
}

// Colour follows from file plus rank: c1 (2) and e3 (6) are even and dark, f1 (5) is odd and
// light.
TEST(PositionSetUp, BishopColours) {
    TChessboard both = Board("4k3/8/8/8/8/8/8/2B1KB2");
    ASSERT_TRUE(both.SetUpFromSquares(true));
    EXPECT_TRUE(both.HasWhiteBishopsOnBothColours());
    EXPECT_FALSE(both.AreWhiteBishopsOnSameColour());
    TChessboard same = Board("4k3/8/8/8/8/4B3/8/2B1K3");
    ASSERT_TRUE(same.SetUpFromSquares(true));
    EXPECT_FALSE(same.HasWhiteBishopsOnBothColours());
    EXPECT_TRUE(same.AreWhiteBishopsOnSameColour());
}
