// The watched-figure lists of SH_DONTLETFIGUREUNBLOCK.
#include <gtest/gtest.h>

#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// The three lists agree on entry i and every slot from the count up is free.
void ExpectLists(TestPosition& p, std::initializer_list<const char*> squares) {
    const TSearchContext& c = *p.m_pContext;
    // A fatal assertion leaves only this helper, so the calling test goes on. It stands first
    // because the loops below index the slots by the length of the expected list.
    ASSERT_EQ(c.m_nWatchedFigureCount, squares.size());
    int i = 0;
    for (const char* s : squares) {
        EXPECT_EQ(p->m_aWatchedFigures[i], Sq(s)) << i;
        EXPECT_EQ(c.m_aWatchedFigureSquares[i], Sq(s)) << i;
        EXPECT_EQ(c.m_aWatchedFigureRootSquares[i], Sq(s)) << i;
        ++i;
    }
    // The index carries on from the loop above, so entries and free slots together cover all 8
    // slots. A removal that lowers the count but leaves an old square behind is caught here.
    for (; i < 8; ++i) {
        EXPECT_EQ(p->m_aWatchedFigures[i], kNoSquare) << i;
        EXPECT_EQ(c.m_aWatchedFigureSquares[i], kNoSquare) << i;
        EXPECT_EQ(c.m_aWatchedFigureRootSquares[i], kNoSquare) << i;
    }
}

// Clears the slots in all three lists but not m_nWatchedFigureCount, so it suits only a new
// position whose count is still 0.
void FreeAllSlots(TestPosition& p) {
    for (int i = 0; i < 8; ++i)
        p->m_aWatchedFigures[i] = p.m_pContext->m_aWatchedFigureSquares[i] =
            p.m_pContext->m_aWatchedFigureRootSquares[i] = kNoSquare;
}

// Black has a rook on a8, a knight on c7, a bishop on f7 and a queen on d5 to watch, besides the
// king on e8.
constexpr const char* kFigures = "r3k3/2n2b2/8/3q4/8/8/8/4K3";

} // namespace

TEST(WatchedFigures, RemovingTheLastEntryFreesItsSlotForANewAddition) {
    TestPosition p(kFigures, 9);
    FreeAllSlots(p);
    // The return value is the slot the figure went into, counted from 0, or kNoSquare when nothing
    // was added.
    EXPECT_EQ(p->AddWatchedFigure(Sq("c7")), 0);
    EXPECT_EQ(p->AddWatchedFigure(Sq("f7")), 1);
    EXPECT_EQ(p->AddWatchedFigure(Sq("f7")), kNoSquare) << "already watched";
    p->RemoveWatchedFigure(1, nullptr);
    ExpectLists(p, {"c7"});
    EXPECT_EQ(p->AddWatchedFigure(Sq("f7")), 1);
    // Removing the first moves the later entries down.
    p->RemoveWatchedFigure(0, nullptr);
    // The bishop's entry sat in slot 1 and must now be in slot 0 of all three lists, with slot 1
    // free again.
    ExpectLists(p, {"f7"});
}

TEST(WatchedFigures, KeepOnlyOneFigure) {
    TestPosition p(kFigures, 9);
    FreeAllSlots(p);
    // The bishop on f7 is added third, so keeping only it also has to bring its entry from slot 2
    // to slot 0.
    for (const char* s : {"a8", "c7", "f7", "d5"}) p->AddWatchedFigure(Sq(s));
    p->KeepOnlyWatchedFigure(Sq("f7"));
    ExpectLists(p, {"f7"});
    // A square that is not watched empties the list.
    p->KeepOnlyWatchedFigure(Sq("e4"));
    ExpectLists(p, {});
    EXPECT_NE(p->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK, 0u) << "the rule itself stays";
}

TEST(WatchedFigures, SquareNextToAWatchedFigure) {
    TestPosition p(kFigures, 9);
    FreeAllSlots(p);
    p->AddWatchedFigure(Sq("c7"));
    // The figure's own square counts as adjacent, as do the diagonal neighbours b6 and d8. Two
    // files away (e7) or two ranks away (c5) is too far.
    EXPECT_TRUE(p->IsSquareAdjacentToWatchedFigure(Sq("c7")));
    EXPECT_TRUE(p->IsSquareAdjacentToWatchedFigure(Sq("b6")));
    EXPECT_TRUE(p->IsSquareAdjacentToWatchedFigure(Sq("d8")));
    EXPECT_FALSE(p->IsSquareAdjacentToWatchedFigure(Sq("e7")));
    EXPECT_FALSE(p->IsSquareAdjacentToWatchedFigure(Sq("c5")));
    // The knight stays on the list; only the rule's bit is cleared, and that alone must turn the
    // answer to false.
    p->m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_FALSE(p->IsSquareAdjacentToWatchedFigure(Sq("c7"))) << "the rule is off";
}

TEST(WatchedFigures, BulkAdditionsCountOnlyAcceptedFigures) {
    // Nine black officers: the ninth does not fit.
    TestPosition many("rnbqkbnr/1n6/8/8/8/8/8/4K3", 9);
    FreeAllSlots(many);
    EXPECT_EQ(many->WatchAllBlackOfficers(), 8);
    EXPECT_EQ(many.m_pContext->m_nWatchedFigureCount, 8);
    EXPECT_EQ(many->WatchAllBlackOfficers(), 0);
    // The state word is kept up to date as figures are added, so it must equal the one computed
    // afresh from the whole position.
    EXPECT_EQ(many->m_nHeuristicStateWord, many->ComputeHeuristicStateWord());

    TestPosition p("4k3/2n2pp1/3p4/3q4/8/8/8/4K3", 9);
    FreeAllSlots(p);
    p->AddWatchedFigure(Sq("d5"));
    // The knight on c7 is the one new entry: the queen is already listed, and the king on e8 is
    // not counted as an officer.
    EXPECT_EQ(p->WatchAllBlackOfficers(), 1) << "the queen is watched already";
    EXPECT_EQ(p->WatchAllBlackPawns(), 3);
    EXPECT_EQ(p->WatchAllBlackPawns(), 0);
    // Entries stand in the order they were added: the queen by hand, then the knight, then the
    // pawns.
    ExpectLists(p, {"d5", "c7", "d6", "f7", "g7"});
    EXPECT_EQ(p->m_nHeuristicStateWord, p->ComputeHeuristicStateWord());
}
