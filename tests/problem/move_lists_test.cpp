/*
 * Checks list helpers for moves and candidates, move text numbering, sort indications, running
 * problem sets and lookups by start position. Each test fills containers and compares the helpers'
 * results with literal values. Later checks often rest on what earlier calls stored, so the order
 * of steps matters. The global running set is cleared before and after its use, so no entry
 * outlives the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "problem/chess_problem.h"
#include "problem/move_lists.h"
#include "problem/problem_file.h"

namespace {

// Squares run along the ranks from 0 to 63: 12 is e2 and 28 is e4, as the texts in
// FoundMovesKeepTheirText show.
TChessMove M(uint8_t from, uint8_t to, uint8_t promotion = 0, int8_t score = 0) {
    return TChessMove{from, to, promotion, score};
}

TVariantMove Entry(const char* text) {
    TVariantMove entry;
    entry.m_sText = text;
    return entry;
}

} // namespace

TEST(MoveLists, UniqueVectorRefusesEqualMoves) {
    TMoveVector list;
    list.m_bUnique = 1;
    AddMoveToMoveList(list, M(52, 60, 12));
    AddMoveToMoveList(list, M(52, 60, 12 | 0x80, 5)); // flag bits and score differ only
    AddMoveToMoveList(list, M(52, 60, 16));           // another promotion kind
    AddMoveToMoveList(list, M(12, 28));
    // The first, third and fourth moves stay: 12 | 0x80 compares as 12, while 16 makes a new move
    // on the same squares.
    ASSERT_EQ(list.m_moves.size(), 3u);
    EXPECT_EQ(list.m_moves[1].m_nPromotion, 16);

    TMoveVector plain;
    AddMoveToMoveList(plain, M(12, 28));
    AddMoveToMoveList(plain, M(12, 28));
    EXPECT_EQ(plain.m_moves.size(), 2u);
}

TEST(MoveLists, FoundMovesKeepTheirText) {
    TAnnotatedMoveVector list;
    list.m_bUnique = 1;
    AddFoundMoveUnique(list, TAnnotatedMove{M(6, 21), "Ng1-f3"});
    AddFoundMoveUnique(list, TAnnotatedMove{M(6, 21, 0x20), "other"});
    AddFoundMoveUnique(list, TAnnotatedMove{M(12, 28), "e2-e4"});
    ASSERT_EQ(list.m_moves.size(), 2u);
    EXPECT_EQ(list.m_moves[0].m_sText, "Ng1-f3");
    EXPECT_EQ(list.m_moves[1].m_sText, "e2-e4");
}

TEST(MoveLists, DefenceCandidates) {
    std::vector<TDefenceCandidate> list;
    list.emplace_back(TAnnotatedMove{M(60, 61), "Ke8-f8"}, 1);
    list.emplace_back(TAnnotatedMove{M(52, 44), "e7-e6"}, 0);
    list.emplace_back(TAnnotatedMove{M(60, 61), "Ke8-f8"}, 0);
    EXPECT_EQ(CountUnrefutedCandidates(list), 2u);
    // The same move is stored twice, so the flag picks the entry: index 2 for flag 0, index 0 for
    // flag 1. Since 0 is a valid index, no match gives -1.
    EXPECT_EQ(FindDefenceCandidate(list, M(60, 61), 0), 2);
    EXPECT_EQ(FindDefenceCandidate(list, M(60, 61), 1), 0);
    EXPECT_EQ(FindDefenceCandidate(list, M(60, 62), 0), -1);

    swap(list[0], list[1]);
    EXPECT_EQ(list[0].m_sText, "e7-e6");
    EXPECT_EQ(list[0].m_nFlag, 0);
    EXPECT_EQ(list[1].m_sText, "Ke8-f8");
    EXPECT_EQ(list[1].m_nFlag, 1);

    TMoveWithByte record = MoveWithFlagOf(list[1]);
    EXPECT_TRUE(IsSameMove(record.m_move, M(60, 61)));
    EXPECT_EQ(record.m_nByte, 1);
}

TEST(MoveLists, CountOtherThanOddUpToSeven) {
    EXPECT_EQ(CountOtherThanOddUpToSeven({}), 0u);
    EXPECT_EQ(CountOtherThanOddUpToSeven({1, 3, 5, 7}), 0u);
    // Counted are 0, 2, 9 and 65535; 9 is odd but lies above seven.
    EXPECT_EQ(CountOtherThanOddUpToSeven({0, 1, 2, 7, 9, 65535}), 4u);
}

TEST(MoveLists, NumberWhiteMoveTexts) {
    struct Case {
        std::vector<const char*> before, after;
    };
    // Texts at even indexes get a number unless they already have one, and only texts numbered in
    // this call advance the count. In the third case "1. e4" is left alone, so Nf3 becomes "1.
    // Nf3" and the empty last text "2. ".
    const Case cases[] = {
        {{"e4", "e5", "0-0", "Nc6"}, {"1. e4", "e5", "2. 0-0", "Nc6"}},
        {{"1. e4", "e5", "2. Nf3"}, {"1. e4", "e5", "2. Nf3"}},
        {{"1. e4", "e5", "Nf3", "Nc6", ""}, {"1. e4", "e5", "1. Nf3", "Nc6", "2. "}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<TVariantMove> moves;
        for (const char* text : c.before) moves.push_back(Entry(text));
        NumberWhiteMoveTexts(moves);
        ASSERT_EQ(moves.size(), c.after.size());
        for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].m_sText, c.after[i]);
    }
}

TEST(MoveLists, InsertAndFindIndications) {
    TSortIndications indications;
    EXPECT_EQ(FindMoveIndications(indications, 1), nullptr);
    EXPECT_EQ(FindMoveIndications(indications, 0), nullptr);

    TSortIndication item;
    item.m_nTo = 28;
    item.m_shMoveNumber = 2;
    item.m_sPositionText = "8/8/8/8/8/8/8/KQk5";
    InsertSortIndication(indications, item);
    EXPECT_EQ(indications.HasUnnumberedIndications(), 0);
    EXPECT_EQ(indications.GetMostPositionLetters(), 3);
    EXPECT_EQ(FindMoveIndications(indications, 0), nullptr);

    item.m_shMoveNumber = 0;
    item.m_sPositionText = "k7/8/8/8/8/8/8/K7";
    InsertSortIndication(indications, item);
    EXPECT_EQ(indications.HasUnnumberedIndications(), 1);
    EXPECT_EQ(indications.GetMostPositionLetters(), 3); // keeps the larger count

    item.m_shMoveNumber = 2;
    item.m_nTo = 36;
    item.m_sPositionText = std::string(400, 'p');
    InsertSortIndication(indications, item);
    // The 400 letters are capped at 255; a wrapped byte would hold 400 - 256 = 144.
    EXPECT_EQ(indications.GetMostPositionLetters(), 255);

    const std::vector<TSortIndication>* second = FindMoveIndications(indications, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ((*second)[0].m_nTo, 28);
    EXPECT_EQ((*second)[1].m_nTo, 36);
}

TEST(MoveLists, RunningProblemSetsUnderConcurrentUse) {
    TRunningProblemSet set;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&set, t] {
            for (int i = 0; i < 2000; ++i) {
                // The threads' number ranges cannot overlap, because i stays below the step of
                // 10000. Each thread can therefore predict the state of its own numbers.
                set.Insert(t * 10000 + i);
                if (i % 2) {
                    EXPECT_EQ(EraseRunningProblem(set, t * 10000 + i), 1u);
                }
                // For odd i this looks up i - 1, which the round before inserted and left in
                // place; i itself has just been erased.
                EXPECT_TRUE(FindRunningProblem(set, t * 10000 + i - i % 2));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Each thread inserts 2000 numbers and erases the 1000 odd ones, so 4 * 1000 remain. The total
    // is settled only after every join.
    EXPECT_EQ(set.Count(), 4000u);
    EXPECT_EQ(EraseRunningProblem(set, 1), 0u);
    EXPECT_EQ(EraseRunningProblem(set, 0), 1u);

    g_runningProblems.Clear();
    EXPECT_TRUE(NoProblemRunning());
    g_runningProblems.Insert(7);
    g_runningProblems.Insert(7);
    EXPECT_EQ(CountRunningProblems(), 1u);
    EXPECT_FALSE(NoProblemRunning());
    EXPECT_FALSE(FindRunningProblem(g_stoppingProblems, 7));
    g_runningProblems.Clear();
}

TEST(MoveLists, CollectionLookupsByStartPosition) {
    TProblemMap problems;
    ParseProblemFileText("3 #2\n{\n\tDescription: first\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n"
                         "5 #3\n{\n\tDescription: other\n\tFEN: 6k1/8/8/8/8/8/8/6KR\n}\n"
                         "7 #4\n{\n\tDescription: same as 3\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n"
                         "9 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n",
                         problems);
    ASSERT_EQ(problems.size(), 4u);
    // Problems 3, 7 and 9 share this position, yet the result names just one other problem, and 9
    // appears in neither result.
    EXPECT_EQ(DescribeSameStartPosition(problems, 3), L"7. #4 same as 3");
    EXPECT_EQ(DescribeSameStartPosition(problems, 7), L"3. #2 first");
    EXPECT_EQ(DescribeSameStartPosition(problems, 5), L"");
    EXPECT_EQ(DescribeSameStartPosition(problems, 4), L"");

    auto index = BuildPositionIndex(problems);
    // Four problems give two keys. The shared placement must lead to problem 3, because the else
    // branch below accepts nothing but 5.
    EXPECT_EQ(index.size(), 2u);
    for (const auto& [placement, problem] : index) {
        if (problem->GetNumber() == 3) EXPECT_EQ(placement, "4k3/8/8/8/8/8/8/3QK3");
        else EXPECT_EQ(problem->GetNumber(), 5u);
    }
}
