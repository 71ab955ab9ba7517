// Position types: ordinary codes and strings, the custom (blockade) forms,
// range tops of free black pawns, file-name forms and dialog words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

TEST(PositionTypeTest, OrdinaryCodesAndStrings) {
    struct Case {
        const char* fen;
        const char* type;
        uint64_t code;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/K7", "", 0},
        {"7k/8/8/8/8/8/8/KQ6", "Q", 0x2},
        {"7k/8/8/8/3p4/8/8/KR6", "Rp", 0x54},
        {"6qk/8/8/8/8/8/8/KRQ5", "QRq", 0x24C},
        // Five men still have an ordinary code, a sixth gives none; the
        // letters follow the fixed kind order, not the board.
        {"n6k/8/8/8/8/1P6/8/KNBR4", "RBNPn", 0x468B2},
        {"n5bk/8/8/8/8/1P6/8/KNBR4", "RBNPbn", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen);
        EXPECT_EQ(p->BuildPositionTypeString(), c.type);
        EXPECT_EQ(p->GetPositionTypeCode(), c.code);
        if (c.code) {
            EXPECT_EQ(c.code % 2, 0u);
            EXPECT_EQ(PositionTypeStringOfCode(c.code), c.type);
            EXPECT_EQ(PositionTypeCodeOfString(c.type), c.code);
        }
    }
}

TEST(PositionTypeTest, FileNameForm) {
    EXPECT_EQ(GetTypeFileNamePart("QRq"), "QRq_");
    EXPECT_EQ(GetTypeFileNamePart("rp"), "r_p_");
    EXPECT_EQ(GetTypeFileNamePart("Qkp(e6)+Ka1+Pc3b4+pc4b5"), "Qk_p_(e6)+Ka1+Pc3b4+p_c4b5");
}

TEST(PositionTypeTest, NextWord) {
    {
        const std::string text = "   ";
        const char* cursor = nullptr;
        EXPECT_EQ(GetNextWord(text, cursor), "");
    }
    const std::string text = " alpha   beta";
    const char* cursor = nullptr;
    EXPECT_EQ(GetNextWord(text, cursor), "alpha");
    EXPECT_EQ(*cursor, ' ');
    EXPECT_EQ(GetNextWord(text, cursor), "beta");
    EXPECT_EQ(GetNextWord(text, cursor), "");
    EXPECT_EQ(GetNextWord(text, cursor), "");
}

// White king, pawns on b2, b3, g2 held in place, the black pawn on b4 fixed
// above them, the e5 pawn and the queen free.
constexpr const char* kBlockadeFen = "7k/8/8/4p3/1p6/1P6/1P4P1/K6Q";

TEST(PositionTypeTest, CustomCodeAndString) {
    TestPosition p(kBlockadeFen);
    TSquareList64 fixed{}, pawns{};
    p->ClassifyPiecesForBlockade(fixed, pawns);
    ASSERT_EQ(fixed.m_nCount, 5);
    ASSERT_TRUE(pawns.Contains(Sq("b4")));
    const uint64_t code = p->GetCustomPositionTypeCode(fixed, pawns);
    // ((((5*64 + a1)*16 + Q)*128 + 8 + b)*9 + 4th rank)*128 + 104 + e)*9 + top 7th rank, then *2 + 1.
    EXPECT_EQ(code, 13597703077u);
    EXPECT_EQ(code % 2, 1u);
    EXPECT_EQ(p->BuildCustomPositionTypeString(fixed, false), "Qkp(e7)+Ka1+Pb2g2b3+pb4");
    EXPECT_EQ(p->BuildCustomPositionTypeString(fixed, true), "Qkp+Ka1+Pb2g2b3+pb4");

    // Fixed men other than the king enter only by their count: moving the g2
    // pawn to h2 keeps the code and changes the string.
    TestPosition q("7k/8/8/4p3/1p6/1P6/1P5P/K6Q");
    TSquareList64 fixed2{}, pawns2{};
    q->ClassifyPiecesForBlockade(fixed2, pawns2);
    EXPECT_EQ(q->GetCustomPositionTypeCode(fixed2, pawns2), code);
    EXPECT_EQ(q->BuildCustomPositionTypeString(fixed2, false), "Qkp(e7)+Ka1+Pb2h2b3+pb4");

    // A pawn the set-up marked blocked is still a black pawn of the type.
    TestPosition m(kBlockadeFen);
    m->m_aSquares[Sq("b4")] = BP | MARK;
    TSquareList64 fixed3{}, pawns3{};
    m->ClassifyPiecesForBlockade(fixed3, pawns3);
    EXPECT_EQ(m->GetCustomPositionTypeCode(fixed3, pawns3), code);
    EXPECT_EQ(m->BuildCustomPositionTypeString(fixed3, false), "Qkp(e7)+Ka1+Pb2g2b3+pb4");
}

TEST(PositionTypeTest, CustomCodeRefusesEightFreeMen) {
    TestPosition p("4k3/pppppp2/8/8/8/8/8/K6Q");
    TSquareList64 fixed{}, pawns{};
    p->ClassifyPiecesForBlockade(fixed, pawns);
    EXPECT_EQ(p->GetCustomPositionTypeCode(fixed, pawns), 0u);
}

TEST(PositionTypeTest, RegisterTypeCodeAtRootAndBelow) {
    TestPosition p(kBlockadeFen, 9);
    TSquareList64 fixed{}, pawns{};
    p->ClassifyPiecesForBlockade(fixed, pawns);
    const uint64_t custom = p->GetCustomPositionTypeCode(fixed, pawns);

    // Below the root without a single-queen pattern: no register type; the
    // node form still applies its material rules (which this position fails).
    p.m_pContext->m_nSingleQueenMateKind = 255;
    p->m_shPliesLeft = 7;
    TSquareList64 f{}, w{};
    EXPECT_EQ(p->GetRegisterTypeCode(f, w), 0u);
    EXPECT_EQ(f.m_nCount, 0);
    // A single-queen mating pattern leads to the custom code at any node.
    p.m_pContext->m_nSingleQueenMateKind = 1;
    EXPECT_EQ(p->GetRegisterTypeCode(f, w), custom);
    EXPECT_EQ(f.m_nCount, 5);
    TSquareList64 f2{}, w2{};
    EXPECT_EQ(p->GetRegisterTypeCodeAtNode(f2, w2), custom);
    EXPECT_EQ(p->GetPositionTypeString(), "Qkp(e7)+Ka1+Pb2g2b3+pb4");

    // Up to five men the ordinary code holds whatever the node.
    TestPosition q("7k/8/8/8/3p4/8/8/KR6", 3);
    TSquareList64 f3{}, w3{};
    EXPECT_EQ(q->GetRegisterTypeCode(f3, w3), 0x54u);
    EXPECT_EQ(q->GetPositionTypeString(), "Rp");
}

TEST(PositionTypeTest, BlackPawnRangeTops) {
    // Black pawns on e7, e4 and c4; a fixed white pawn on b5.
    TestPosition p("7k/4p3/8/1P6/2p1p3/8/8/K7");
    TSquareList64 fixed{};
    fixed.Insert(Sq("b5"));
    fixed.Insert(Sq("a1"));
    TSquareList64 tops{};
    // On the seventh rank the pawn is its own top.
    EXPECT_EQ(p->GetBlackPawnRangeTop(Sq("e7"), fixed, tops), 6);
    // The lower pawn of the file stops below the upper one's top.
    EXPECT_EQ(p->GetBlackPawnRangeTop(Sq("e4"), fixed, tops), 5);
    EXPECT_TRUE(tops.Contains(Sq("e7")));
    EXPECT_TRUE(tops.Contains(Sq("e6")));
    // A fixed white man beside the walk stops it there.
    EXPECT_EQ(p->GetBlackPawnRangeTop(Sq("c4"), fixed, tops), 4);
    // A fixed black man beside it does not: the walks from e4 pass d5 and f5.
    const struct {
        const char* fen;
        const char* fixedPawn;
    } beside[] = {{"7k/8/8/3p4/4p3/8/8/K7", "d5"}, {"7k/8/8/5p2/4p3/8/8/K7", "f5"}};
    for (const auto& c : beside) {
        TestPosition q(c.fen);
        TSquareList64 blackFixed{};
        blackFixed.Insert(Sq(c.fixedPawn));
        TSquareList64 freeTops{};
        EXPECT_EQ(q->GetBlackPawnRangeTop(Sq("e4"), blackFixed, freeTops), 6) << c.fixedPawn;
    }
}

TEST(PositionTypeTest, ReleaseRegisterOfBoard) {
    TestPosition p("7k/8/8/8/8/8/8/KQ6");
    g_globalRegisterSet.PutRegister(0x2, new TGlobalRegister(0x2));
    ASSERT_NE(g_globalRegisterSet.PeekGlobalRegister(0x2), nullptr);
    ReleaseGlobalRegisterOfBoard(*p);
    EXPECT_EQ(g_globalRegisterSet.PeekGlobalRegister(0x2), nullptr);
    EXPECT_EQ(PeekGlobalRegister(*p), nullptr);
}

// A root blockade: without the queen Black's bishop and knight are walled in
// and the white king and knight stand behind black pawns that the bishop holds.
namespace {
const char* const kRootBlockadeFen = "7n/5p1k/5Pp1/6P1/4Q3/8/p1p5/KbN5";
} // namespace

TEST(PositionTypeTest, RootBlockadeGetsACustomType) {
    const char* fen = kRootBlockadeFen;
    TestPosition p(fen, 9);
    p.m_pContext->m_nSingleQueenMateKind = 255;
    TSquareList64 fixed{}, pawns{};
    const uint64_t code = p->GetRegisterTypeCode(fixed, pawns);
    EXPECT_EQ(fixed.m_nCount, 8);
    EXPECT_EQ(code % 2, 1u);
    EXPECT_EQ(code, p->GetCustomPositionTypeCode(fixed, pawns));
    EXPECT_EQ(p->GetPositionTypeString(), "Qkp(f7)p(g6)+Ka1+Nc1+Pg5f6+bb1+nh8+pa2c2");
    // The queen was only lifted for the tests.
    EXPECT_EQ(p->m_aSquares[Sq("e4")], WQ);
    EXPECT_EQ(p->m_aPieceCounts[PC_WQ], 1);

    // Seven plies or fewer, or a node below the root: no type.
    for (int plies : {7, 5}) {
        TestPosition q(fen, plies);
        q.m_pContext->m_nSingleQueenMateKind = 255;
        TSquareList64 f{}, w{};
        EXPECT_EQ(q->GetRegisterTypeCode(f, w), 0u) << plies;
        EXPECT_EQ(q->GetRegisterTypeCodeAtNode(f, w), code) << plies;
    }
    p->m_shPliesLeft = 7;
    TSquareList64 f{}, w{};
    EXPECT_EQ(p->GetRegisterTypeCode(f, w), 0u);
    // Without the queen there is nothing to lift.
    TestPosition noQueen("7n/5p1k/5Pp1/6P1/8/8/p1p5/KbN5", 9);
    noQueen.m_pContext->m_nSingleQueenMateKind = 255;
    EXPECT_EQ(noQueen->GetRegisterTypeCode(f, w), 0u);
}

// Below the root the blockade's register is found only by the any-ply lookup.
TEST(PositionTypeTest, AnyPlyLookupFindsTheBlockadeRegisterBelowTheRoot) {
    TestPosition p(kRootBlockadeFen, 5);
    p.m_pContext->m_nSingleQueenMateKind = 255;
    TSquareList64 f{}, w{};
    const uint64_t code = p->GetRegisterTypeCodeAtNode(f, w);
    ASSERT_NE(code, 0u);
    g_globalRegisterSet.ReleaseRegisters(false);
    TGlobalRegister* r = new TGlobalRegister(code);
    g_globalRegisterSet.PutRegister(code, r);
    {
        std::lock_guard<std::recursive_mutex> guard(g_globalRegisterSet.m_csUse);
        g_globalRegisterSet.m_mapUse[r] = {0, 0};
    }
    EXPECT_EQ(GetGlobalRegister(&*p), nullptr);
    {
        TGlobalRegisterHolder holder(GetGlobalRegisterAnyPly(&*p));
        EXPECT_EQ(holder.Get(), r);
        EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 1);
    }
    EXPECT_EQ(g_globalRegisterSet.GetUseCount(r), 0);
    g_globalRegisterSet.ReleaseRegisters(false);
}
