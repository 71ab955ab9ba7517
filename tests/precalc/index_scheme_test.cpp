// Index schemes: combination ranks, index counts, every index of small types
// decoding and re-encoding to itself, the board symmetries, equal-piece
// groups and the custom scheme.
#include <gtest/gtest.h>

#include <ctime>
#include <cstring>
#include <set>
#include <vector>

#include "board/chessboard.h"
#include "precalc/combination_mapping.h"
#include "precalc/global_register.h"
#include "support/sanitized_build.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TChessboard EmptyBoard() {
    TChessboard b;
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    return b;
}

template <unsigned N, unsigned K, unsigned Offset>
void CheckMappingRoundTrip(uint64_t expectedCount, uint64_t stride) {
    SCOPED_TRACE(testing::Message() << "N=" << N << " K=" << K);
    auto m = CMappingCombinationIndexIntoSet<N, K, unsigned char, Offset>::Create();
    ASSERT_TRUE(m);
    ASSERT_EQ(m->GetCombinationCount(), expectedCount);
    auto check = [&](uint64_t i) {
        uint8_t set[K];
        const uint8_t* row = m->GetSetByIndex(i);
        for (unsigned j = 0; j < K; ++j) {
            set[j] = uint8_t(row[j] + Offset);
            if (j) {
                ASSERT_LT(row[j - 1], row[j]);
            }
            ASSERT_LT(row[j], N);
        }
        ASSERT_EQ(m->GetIndexOfSet(set), i);
    };
    for (uint64_t i = 0; i < expectedCount; i += stride) check(i);
    check(expectedCount - 1);
}

} // namespace

TEST(CombinationMappingTest, ClosedFormRanks) {
    auto m64 = CMappingCombinationIndexIntoSet<64, 2, unsigned char, 0>::Create();
    auto m48 = CMappingCombinationIndexIntoSet<48, 2, unsigned char, 8>::Create();
    const uint8_t a[2] = {0, 1}, b[2] = {62, 63}, c[2] = {8, 9}, d[2] = {54, 55};
    EXPECT_EQ(m64->GetIndexOfSet(a), 0u);
    EXPECT_EQ(m64->GetIndexOfSet(b), 2015u);
    EXPECT_EQ(m48->GetIndexOfSet(c), 0u);
    EXPECT_EQ(m48->GetIndexOfSet(d), 1127u);
    // Two equal pawns: first row 0, 1 and last row 46, 47 (without the offset).
    EXPECT_EQ(m48->GetSetByIndex(0)[0], 0);
    EXPECT_EQ(m48->GetSetByIndex(0)[1], 1);
    EXPECT_EQ(m48->GetSetByIndex(1127)[0], 46);
    EXPECT_EQ(m48->GetSetByIndex(1127)[1], 47);
}

TEST(CombinationMappingTest, EveryInstanceRanksItsRows) {
    CheckMappingRoundTrip<64, 2, 0>(2016, 1);
    CheckMappingRoundTrip<48, 2, 8>(1128, 1);
    CheckMappingRoundTrip<64, 3, 0>(41664, 1);
    CheckMappingRoundTrip<48, 3, 8>(17296, 1);
    CheckMappingRoundTrip<64, 4, 0>(635376, kSanitizedBuild ? 13 : 1);
    CheckMappingRoundTrip<48, 4, 8>(194580, kSanitizedBuild ? 7 : 1);
    CheckMappingRoundTrip<64, 5, 0>(7624512, kSanitizedBuild ? 251 : 17);
    CheckMappingRoundTrip<48, 5, 8>(1712304, kSanitizedBuild ? 61 : 3);
}

TEST(CombinationMappingTest, NextCombinationSteps) {
    uint8_t a[2] = {0, 1};
    std::vector<std::pair<int, int>> seen;
    while (NextCombination(4, 2, a)) seen.emplace_back(a[0], a[1]);
    const std::vector<std::pair<int, int>> expected = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    EXPECT_EQ(seen, expected);
}

TEST(IndexSchemeTest, IndexCounts) {
    struct Case {
        const char* type;
        uint64_t count;
    };
    for (const Case& c : {Case{"Q", 40960}, Case{"P", 98304}, Case{"QR", 2621440}, Case{"Rp", 6291456},
                          Case{"QRq", 167772160}}) {
        TGlobalRegister r(PositionTypeCodeOfString(c.type));
        EXPECT_EQ(r.m_sType, c.type);
        EXPECT_EQ(r.GetIndexCount(), c.count) << c.type;
        EXPECT_EQ(r.GetManCount(), std::strlen(c.type) + 2);
    }
}

// Every index of the type decodes to a position whose encoding is the index,
// or fails because two men share a square or the kings touch.
TEST(IndexSchemeTest, SmallTypesRoundTrip) {
    for (const char* type : {"Q", "R", "P", "p", "QR", "Rp"}) {
        SCOPED_TRACE(type);
        TGlobalRegister r(PositionTypeCodeOfString(type));
        const uint64_t count = r.GetIndexCount();
        // QR is walked whole (Rp in part); a sanitized build samples both.
        const uint64_t stride = (count > 3000000 ? 7 : 1) * (kSanitizedBuild && count > 1000000 ? 7 : 1);
        TChessboard b = EmptyBoard();
        uint64_t valid = 0;
        const double start = ThreadSeconds();
        for (uint64_t i = 0; i < count; i += stride) {
            const bool ok = r.m_bHalfBoard ? r.IndexToPositionHalfBoard(i, b) : r.IndexToPositionTriangle(i, b);
            if (!ok) continue;
            ++valid;
            const uint64_t back = r.m_bHalfBoard ? r.PositionToIndexHalfBoard(b) : r.PositionToIndexTriangle(b);
            if (back != i) FAIL() << "index " << i << " came back as " << back;
        }
        // Ten times this must stay well within a sanitized test's time
        // (processor time: the shared test machines are often loaded).
        EXPECT_LT(ThreadSeconds() - start, 0.4 * kSanitizerSlowdown);
        EXPECT_GT(valid, count / stride / 2);
        // Past the last index nothing decodes.
        EXPECT_FALSE(r.m_bHalfBoard ? r.IndexToPositionHalfBoard(count + 100, b)
                                    : r.IndexToPositionTriangle(count + 100, b));
    }
}

TEST(IndexSchemeTest, DecodingFillsKingsAndPieceLists) {
    TGlobalRegister r(PositionTypeCodeOfString("QR"));
    TChessboard b = EmptyBoard();
    // Index 0: both kings on a1, in either scheme.
    EXPECT_FALSE(r.IndexToPositionTriangle(0, b));
    TGlobalRegister rp(PositionTypeCodeOfString("Rp"));
    EXPECT_FALSE(rp.IndexToPositionHalfBoard(0, b));
    // Q d5, R c7, black king h8, white king c2 (triangle number 5).
    const uint64_t index = ((uint64_t(Sq("d5")) * 64 + Sq("c7")) * 64 + Sq("h8")) * 10 + 5;
    ASSERT_TRUE(r.IndexToPositionTriangle(index, b));
    EXPECT_EQ(b.m_aSquares[Sq("d5")], WQ);
    EXPECT_EQ(b.m_aSquares[Sq("c7")], WR);
    EXPECT_EQ(b.m_aSquares[Sq("h8")], BK);
    EXPECT_EQ(b.m_aSquares[Sq("c2")], WK);
    EXPECT_EQ(b.WhiteKingSquare(), Sq("c2"));
    EXPECT_EQ(b.BlackKingSquare(), Sq("h8"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_QUEEN], Sq("d5"));
    EXPECT_EQ(b.m_aWhitePieceSquares[WPS_ROOK1], Sq("c7"));
    int men = 0;
    for (uint8_t s : b.m_aSquares) men += s != 0;
    EXPECT_EQ(men, 4);
}

TEST(IndexSchemeTest, BoardSymmetries) {
    struct Case {
        const char* type;
        const char* fen;
        const char* mirroredFen; // the position the index stands for
    };
    const Case cases[] = {
        // Half-board: king on the h-file mirrors onto the a-file.
        {"Rp", "8/8/2k5/8/1p6/8/8/5R1K", "8/8/5k2/8/6p1/8/8/K1R5"},
        // Triangle: f6 mirrors both ways onto c3, no transposition.
        {"QR", "8/8/5K2/8/1Q6/8/7R/k7", "7k/R7/8/6Q1/8/2K5/8/8"},
        // Triangle: b3 is transposed onto c2.
        {"QR", "7k/8/8/8/8/1K6/8/2Q1R3", "7k/8/8/R7/8/Q7/2K5/8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TGlobalRegister r(PositionTypeCodeOfString(c.type));
        TestPosition p(c.fen);
        const uint64_t index = r.m_bHalfBoard ? r.GetPositionIndexHalfBoard(*p) : r.GetPositionIndexTriangle(*p);
        TChessboard b = EmptyBoard();
        ASSERT_TRUE(r.m_bHalfBoard ? r.IndexToPositionHalfBoard(index, b) : r.IndexToPositionTriangle(index, b));
        TestPosition expected(c.mirroredFen);
        EXPECT_EQ(std::memcmp(b.m_aSquares, expected->m_aSquares, 64), 0);
    }
}

// Without groups two equal rooks have a digit each, taken in ascending square
// order; the index with the digits swapped is the same position's twin.
TEST(IndexSchemeTest, EqualMenWithoutGroupsHaveTwins) {
    TGlobalRegister r(PositionTypeCodeOfString("RR"));
    TestPosition p("7k/8/8/2R5/8/8/5R2/1K6");
    const uint64_t kingPart = uint64_t(Sq("h8")) * 10 + 1;
    const uint64_t index = r.GetPositionIndexTriangle(*p);
    EXPECT_EQ(index, (uint64_t(Sq("f2")) * 64 + Sq("c5")) * 640 + kingPart);
    const uint64_t twin = (uint64_t(Sq("c5")) * 64 + Sq("f2")) * 640 + kingPart;
    TChessboard a = EmptyBoard(), b = EmptyBoard();
    ASSERT_TRUE(r.IndexToPositionTriangle(index, a));
    ASSERT_TRUE(r.IndexToPositionTriangle(twin, b));
    EXPECT_EQ(std::memcmp(a.m_aSquares, b.m_aSquares, 64), 0);
    EXPECT_EQ(std::memcmp(a.m_aSquares, p->m_aSquares, 64), 0);
}

TEST(GroupMappingTest, WhichRunsBecomeGroups) {
    struct Case {
        const char* type;
        bool built;
        std::vector<uint8_t> sizes;
    };
    const Case cases[] = {
        {"QQr", false, {0, 0, 0}},         // five men: every man has its own digit
        {"QRBN", false, {0, 0, 0, 0}},     // six men, no equal letters
        {"QQrr", true, {2, 0, 2, 0}},
        {"RPPP", true, {0, 3, 0, 0}},
        {"QQQQQ", true, {5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TGlobalRegister r(PositionTypeCodeOfString(c.type));
        EXPECT_EQ(r.SetUpGroupMappings(), c.built);
        ASSERT_EQ(r.m_anGroupSizes, c.sizes);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(r.m_apGroupMappings[i] != nullptr, c.sizes[i] != 0);
            EXPECT_EQ(r.m_anGroupCombinations[i], c.sizes[i] ? Binomial(r.m_abIsPawn[i] ? 48 : 64, c.sizes[i]) : 0);
        }
    }
}

// With groups indexed a group is one digit: the count shrinks by the
// group's symmetry and indexes still decode and re-encode to themselves.
TEST(GroupMappingTest, GroupedTypesRoundTrip) {
    struct Case {
        const char* type;
        uint64_t count;
    };
    for (const Case& c : {Case{"QQrr", 10ull * 64 * 2016 * 2016}, Case{"RPPP", 32ull * 64 * 64 * 17296}}) {
        SCOPED_TRACE(c.type);
        TGlobalRegister r(PositionTypeCodeOfString(c.type));
        ASSERT_TRUE(r.SetUpGroupMappings());
        r.m_bGroupsIndexed = 1;
        r.ComputeIndexMultipliers(r.m_anIndexMultipliers);
        const uint64_t count = r.GetIndexCount();
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(r.m_anIndexMultipliers[0] * (r.m_bHalfBoard ? 64 : 2016), count);
        TChessboard b = EmptyBoard();
        uint64_t valid = 0;
        for (uint64_t i = 12345; i < count; i += count / 20011) {
            if (!(r.m_bHalfBoard ? r.IndexToPositionHalfBoard(i, b) : r.IndexToPositionTriangle(i, b))) continue;
            ++valid;
            ASSERT_EQ(r.m_bHalfBoard ? r.PositionToIndexHalfBoard(b) : r.PositionToIndexTriangle(b), i);
        }
        EXPECT_GT(valid, 5000u);
    }
}

TEST(GroupMappingTest, GroupIsSortedAfterMirroring) {
    TGlobalRegister r(PositionTypeCodeOfString("QQrr"));
    ASSERT_TRUE(r.SetUpGroupMappings());
    r.m_bGroupsIndexed = 1;
    // White king on g7: mirrored both ways the queens c2 and h3 change order.
    TestPosition p("r7/6K1/8/8/8/7Q/2Q5/k6r");
    const uint64_t index = r.GetPositionIndexTriangle(*p);
    TChessboard b = EmptyBoard();
    ASSERT_TRUE(r.IndexToPositionTriangle(index, b));
    EXPECT_EQ(b.m_aSquares[Sq("b2")], WK);
    EXPECT_EQ(b.m_aSquares[Sq("f7")], WQ);
    EXPECT_EQ(b.m_aSquares[Sq("a6")], WQ);
    EXPECT_EQ(r.PositionToIndexTriangle(b), index);
}

TEST(GroupMappingTest, RepeatedLetters) {
    TGlobalRegister a(PositionTypeCodeOfString("QRq"));
    TGlobalRegister b(PositionTypeCodeOfString("QRR"));
    EXPECT_FALSE(a.HasRepeatedLetter());
    EXPECT_TRUE(b.HasRepeatedLetter());
    TGlobalRegister c;
    c.m_sType = "QrQ";
    EXPECT_TRUE(c.HasRepeatedLetter());
}

TEST(IndexSchemeTest, MultipliersMatchTheEncoders) {
    TGlobalRegister qr(PositionTypeCodeOfString("QR"));
    const uint64_t* m = qr.m_anIndexMultipliers;
    EXPECT_EQ(m[0], 40960u);
    EXPECT_EQ(m[1], 640u);
    EXPECT_EQ(m[2], 10u);
    EXPECT_EQ(m[3], 1u);
    TestPosition p("7k/8/8/2R5/8/3Q4/8/2K5");
    EXPECT_EQ(qr.GetPositionIndexTriangle(*p), m[0] * Sq("d3") + m[1] * Sq("c5") + m[2] * Sq("h8") + 2);

    TGlobalRegister rp(PositionTypeCodeOfString("Rp"));
    const uint64_t* n = rp.m_anIndexMultipliers;
    EXPECT_EQ(n[0], 48u * 64 * 32);
    EXPECT_EQ(n[1], 64u * 32);
    TestPosition q("7k/8/8/2R5/8/3p4/8/2K5");
    EXPECT_EQ(rp.GetPositionIndexHalfBoard(*q), n[0] * Sq("c5") + n[1] * (Sq("d3") - 8) + n[2] * Sq("h8") + 2);
}

// The blockade of the position-type tests as a custom register.
TEST(IndexSchemeTest, CustomSchemeRoundTrip) {
    TestPosition p("7k/8/8/4p3/1p6/1P6/1P4P1/K6Q");
    TSquareList64 fixed{}, pawns{};
    p->ClassifyPiecesForBlockade(fixed, pawns);
    std::set<int8_t> fixedSet;
    for (int i = 0; i < fixed.m_nCount; ++i) fixedSet.insert(int8_t(fixed.m_aSquares[i]));
    TGlobalRegister r(p->GetCustomPositionTypeCode(fixed, pawns), *p, fixedSet);
    EXPECT_EQ(r.m_sType, "Qkp(e7)+Ka1+Pb2g2b3+pb4");
    EXPECT_EQ(r.GetManCount(), 8);
    // Queen and king on 59 free squares each, the pawn on e7 down to e1.
    EXPECT_EQ(r.GetIndexCount(), 59u * 59 * 7);

    const uint64_t index = r.GetPositionIndexHalfBoard(*p);
    EXPECT_EQ(index, (uint64_t(r.m_pSquareRemap[Sq("h1")]) * 59 + r.m_pSquareRemap[Sq("h8")]) * 7 + 2);
    TChessboard b = EmptyBoard();
    ASSERT_TRUE(r.IndexToPositionHalfBoardOrCustom(index, b));
    EXPECT_EQ(std::memcmp(b.m_aSquares, p->m_aSquares, 64), 0);

    uint64_t valid = 0;
    for (uint64_t i = 0; i < r.GetIndexCount(); ++i) {
        ASSERT_TRUE(r.IndexToPositionHalfBoardOrCustom(i, b));
        for (int8_t s : fixedSet) ASSERT_EQ(b.m_aSquares[s], p->m_aSquares[s]);
        int men = 0, pawnRank = -1;
        for (int s = 0; s < 64; ++s) {
            men += b.m_aSquares[s] != 0;
            if (b.m_aSquares[s] == BP && !fixedSet.count(int8_t(s))) pawnRank = RankOf(s);
        }
        // Free men may share a square, and the scheme counts the first rank.
        if (men != 8 || pawnRank < 1) continue;
        for (int s = 0; s < 64; ++s)
            if (b.m_aSquares[s] == WK) b.m_nWhiteKingFile = int8_t(FileOf(s)), b.m_nWhiteKingRank = int8_t(RankOf(s));
            else if (b.m_aSquares[s] == BK) b.m_nBlackKingFile = int8_t(FileOf(s)), b.m_nBlackKingRank = int8_t(RankOf(s));
        ++valid;
        ASSERT_EQ(r.GetPositionIndexCustom(b), i);
    }
    EXPECT_GT(valid, 59u * 58 * 5);
}
