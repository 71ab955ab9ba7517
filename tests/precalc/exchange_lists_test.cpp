// The static exchange on one square: cheapest man first, hidden men joining,
// pinned men and a king onto a covered square left out.
#include <gtest/gtest.h>

#include <initializer_list>

#include "board/chessboard.h"
#include "precalc/exchange_lists.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Lists in the attacker-list form: square, +64 pinned, bit 7 behind the
// entry before it.
TExchangeLists MakeLists(const TChessboard& b, std::initializer_list<uint8_t> white, std::initializer_list<uint8_t> black) {
    TExchangeLists lists{};
    lists.m_pBoard = &b;
    for (uint8_t s : white) lists.m_aSquaresA[lists.m_nCountA++] = s;
    for (uint8_t s : black) lists.m_aSquaresB[lists.m_nCountB++] = s;
    return lists;
}

TEST(ExchangeLists, CheapestFirstWithHiddenAndPinnedMen) {
    {
        // A queen on d5 attacked by a pawn, defended by nothing.
        TestPosition tp("4k3/8/4p3/3Q4/8/8/8/K7", 8);
        TExchangeLists lists = MakeLists(*tp, {}, {Sq("e6")});
        EXPECT_EQ(lists.PopCheapestAttackerB(), 1);
        EXPECT_EQ(lists.GetExchangeGain(1), 0);
    }
    {
        // Rxd5 (a black queen), exd5, Qxd5: the queen behind the rook joins
        // once the rook has gone.
        TestPosition tp("4k3/8/4p3/3q4/8/8/3R4/K2Q4", 8);
        TExchangeLists lists = MakeLists(*tp, {Sq("d2"), uint8_t(Sq("d1") | 0x80)}, {Sq("e6")});
        EXPECT_EQ(lists.GetExchangeGain(9), 5);
    }
    {
        // Rxd5 with the rook alone: exd5 costs White the rook whatever Black
        // takes back with, a pinned pawn included.
        TestPosition tp("4k3/8/4p3/3q4/8/8/3R4/K7", 8);
        for (const uint8_t pawn : {uint8_t(Sq("e6")), uint8_t(Sq("e6") | 64)}) {
            TExchangeLists lists = MakeLists(*tp, {Sq("d2")}, {pawn});
            EXPECT_EQ(lists.GetExchangeGain(9), 4) << int(pawn);
            EXPECT_EQ(lists.m_nCountA, 0);
        }
    }
    {
        // A pinned white attacker never takes part.
        TestPosition tp("4k3/8/4p3/3n4/8/8/3R4/K7", 8);
        TExchangeLists lists = MakeLists(*tp, {uint8_t(Sq("d2") | 64)}, {Sq("e6")});
        EXPECT_EQ(lists.GetExchangeGain(3), 0);
    }
    {
        // The black king cannot take on a square White still covers.
        TestPosition tp("8/8/8/3k4/4P3/8/8/K7", 8);
        TExchangeLists lists = MakeLists(*tp, {Sq("e4")}, {Sq("d5")});
        EXPECT_EQ(lists.PopCheapestAttackerB(), 0);
        EXPECT_EQ(lists.m_nCountB, 1);
    }
}

} // namespace
