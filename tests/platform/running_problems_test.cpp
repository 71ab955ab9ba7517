/*
 * Checks the process-wide record of which problem numbers are being solved, then the translation
 * of tag names and main-variant keys between Polish, English and Ukrainian. The first two parts
 * work on globals, so their fixtures put these into a known state before a test and clean up
 * afterwards. Language ids 0, 1 and 2 double as column numbers of the theme table and as indexes
 * of the name sets built from it. The main-variant test needs no fixture because it works on maps
 * of its own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/running_problems.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"

namespace {

// Installs a headless host (counting menu refreshes) and leaves the registry
// empty before and after each test.
class RunningProblems : public ::testing::Test {
protected:
    void SetUp() override {
        g_pWindowHost.store(&m_host);
        Clear();
    }
    void TearDown() override {
        Clear();
        g_pWindowHost.store(nullptr);
    }
    // Writes the globals directly, because SetProblemSolving would also add to the host's menu
    // refresh count, which the tests compare. A current number of -1 stands for no current
    // problem.
    static void Clear() {
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        g_nCurrentProblemNumber.store(-1);
        g_bCurrentProblemSolving.store(0);
    }
    THeadlessWindowHost m_host;
};

TEST_F(RunningProblems, OnAndOffKeepBothSetsAndTheFlag) {
    EXPECT_FALSE(AnyProblemRunning());
    SetProblemSolving(true, 4);
    EXPECT_TRUE(AnyProblemRunning());
    EXPECT_FALSE(IsNoProblemBeingSolved());
    // The flag rises for number 4 while the current number is still -1.
    EXPECT_EQ(g_bCurrentProblemSolving.load(), 1);
    // Passing true does more than ask: a number found running is also entered in
    // g_stoppingProblems, which the next check reads.
    EXPECT_TRUE(IsProblemRunning(4, true));
    EXPECT_TRUE(FindRunningProblem(g_stoppingProblems, 4));

    SetProblemSolving(false, 4);
    EXPECT_FALSE(AnyProblemRunning());
    EXPECT_TRUE(IsNoProblemBeingSolved());
    EXPECT_FALSE(FindRunningProblem(g_stoppingProblems, 4));
    EXPECT_EQ(g_bCurrentProblemSolving.load(), 0);
    // One refresh for each of the two SetProblemSolving calls; the queries between them add none.
    EXPECT_EQ(m_host.m_nMenuRefreshes.load(), 2);
}

TEST_F(RunningProblems, MarkingAProblemThatIsNotRunningAddsNothing) {
    EXPECT_FALSE(IsProblemRunning(9, true));
    EXPECT_TRUE(g_stoppingProblems.IsEmpty());
}

TEST_F(RunningProblems, SwitchingOffAnAbsentNumberChangesNoSetButRefreshesMenus) {
    SetProblemSolving(true, 1);
    SetProblemSolving(false, 2);
    EXPECT_TRUE(FindRunningProblem(g_runningProblems, 1));
    EXPECT_EQ(CountRunningProblems(), 1u);
    EXPECT_TRUE(g_stoppingProblems.IsEmpty());
    EXPECT_EQ(m_host.m_nMenuRefreshes.load(), 2);
}

TEST_F(RunningProblems, CurrentProblemFollowsTheWindowsNumber) {
    SetCurrentProblemSolving(true); // no current problem: only the menus
    EXPECT_TRUE(IsNoProblemBeingSolved());
    EXPECT_FALSE(IsCurrentProblemBeingSolved());

    g_nCurrentProblemNumber.store(7);
    EXPECT_FALSE(IsCurrentProblemBeingSolved());
    SetCurrentProblemSolving(true);
    EXPECT_TRUE(IsCurrentProblemBeingSolved());
    EXPECT_TRUE(IsProblemRunning(7, false));
    // 7 stays in the running set while the current number is 8, so the answer depends on that
    // number and not on whether anything is being solved. Going back to 7 matters, since the call
    // that switches off acts on the current number.
    g_nCurrentProblemNumber.store(8);
    EXPECT_FALSE(IsCurrentProblemBeingSolved());
    g_nCurrentProblemNumber.store(7);
    SetCurrentProblemSolving(false);
    EXPECT_FALSE(IsCurrentProblemBeingSolved());
}

TEST_F(RunningProblems, SolverThreadsMarkThemselvesAtTheSameTime) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread has its own range, 0 to 199, 1000 to 1199 and so on, so the 800
                // numbers are distinct and a lost insertion would show in the count. Numbers with
                // an even i are marked as stopping too.
                SetProblemSolving(true, t * 1000 + i);
                IsProblemRunning(t * 1000 + i, i % 2 == 0);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(CountRunningProblems(), 800u);
    for (int t = 0; t < 4; ++t) {
        // Asks with false, since true would itself mark 199 and make the last check of this loop
        // fail.
        EXPECT_TRUE(IsProblemRunning(t * 1000 + 199, false));
        EXPECT_TRUE(FindRunningProblem(g_stoppingProblems, t * 1000 + 198));
        EXPECT_FALSE(FindRunningProblem(g_stoppingProblems, t * 1000 + 199));
    }
}

// ---- Tag names ----

// A small theme table of its own, indexed as at start-up; the process-wide
// table and sets are restored afterwards.
class TagNames : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedTable = g_problemThemes;
        for (int i = 0; i < 3; ++i) m_savedSets[i] = g_aThemeNameSets[i];
        // The last two rows share an English name, so a translation from English cannot tell them
        // apart.
        g_problemThemes = {
            {L"roszada", L"castling", L"рокіровка"},
            {L"wahadło", L"pendulum", L""},
            {L"unikanie pata", L"stalemate avoidance", L""},
            {L"zagrożenie patem", L"stalemate avoidance", L""},
        };
        for (auto& set : g_aThemeNameSets) set.clear();
        // Edits the table as well as filling the sets, so both have to be saved beforehand.
        IndexThemeTable(g_problemThemes, g_aThemeNameSets);
        std::lock_guard<std::mutex> guard(g_allTagNamesLock);
        g_allTagNames.clear();
    }
    void TearDown() override {
        g_problemThemes = m_savedTable;
        for (int i = 0; i < 3; ++i) g_aThemeNameSets[i] = m_savedSets[i];
        std::lock_guard<std::mutex> guard(g_allTagNamesLock);
        g_allTagNames.clear();
    }
    TThemeTable m_savedTable;
    std::set<std::wstring> m_savedSets[3];
};

TEST_F(TagNames, StartUpFillsEmptyUkrainianNamesWithEnglish) {
    EXPECT_EQ(g_problemThemes[1][2], L"pendulum");
    EXPECT_EQ(g_problemThemes[0][2], L"рокіровка");
    EXPECT_TRUE(g_aThemeNameSets[2].count(L"pendulum"));
    EXPECT_TRUE(g_aThemeNameSets[0].count(L"roszada"));
}

TEST_F(TagNames, TranslationReachesProblemFileSetAndEditCopy) {
    TChessProblem problem;
    problem.m_tags = {L"roszada", L"own tag", L"Castling"};
    AddToAllTagNames(L"roszada");
    std::set<std::wstring> editCopy = {L"roszada", L"own tag"};

    // Only exact names are themes: "roszada" becomes "castling", while "Castling" differs in the
    // case of one letter and stays, as does "own tag". The set of all names swaps its entry in the
    // same call.
    TranslateTagNames(problem, 1, &editCopy);
    EXPECT_EQ(problem.m_tags, (TTagSet{L"Castling", L"castling", L"own tag"}));
    EXPECT_EQ(editCopy, (std::set<std::wstring>{L"castling", L"own tag"}));
    EXPECT_TRUE(g_allTagNames.count(L"castling"));
    EXPECT_FALSE(g_allTagNames.count(L"roszada"));

    // Without the edit copy only the problem changes.
    TranslateTagNames(problem, 0, nullptr);
    EXPECT_EQ(problem.m_tags, (TTagSet{L"Castling", L"roszada", L"own tag"}));
    EXPECT_EQ(editCopy, (std::set<std::wstring>{L"castling", L"own tag"}));
}

TEST_F(TagNames, TranslationsBetweenTheLanguages) {
    struct TCase {
        TTagSet m_tags;
        int m_nLanguage;
        TTagSet m_expected;
    };
    // Going through English can lose the row: "zagrożenie patem" becomes "stalemate avoidance",
    // which returns to Polish as "unikanie pata". Tags that end up with the same name leave one
    // entry, as "roszada" and "castling" together do in either language.
    const TCase cases[] = {
        {{L"wahadło"}, 2, {L"pendulum"}},              // no Ukrainian name: the English one
        {{L"pendulum"}, 2, {L"pendulum"}},             // English and Ukrainian coincide
        {{L"pendulum"}, 1, {L"pendulum"}},
        {{L"zagrożenie patem"}, 1, {L"stalemate avoidance"}},
        {{L"stalemate avoidance"}, 0, {L"unikanie pata"}}, // the first row of that name
        {{L"roszada", L"castling"}, 1, {L"castling"}},
        {{L"roszada", L"castling"}, 0, {L"roszada"}},
        {{L"castling"}, 7, {L"castling"}},             // any other language id is English
        {{L"рокіровка"}, 0, {L"roszada"}},
    };
    for (const TCase& c : cases) {
        TChessProblem problem;
        problem.m_tags = c.m_tags;
        // The literal 0 selects the overload with an integer flag, where 0 leaves the installed
        // edit copy alone; nullptr would select the one taking a pointer to an edit copy.
        TranslateTagNames(problem, c.m_nLanguage, 0);
        EXPECT_EQ(problem.m_tags, c.m_expected) << "language " << c.m_nLanguage;
    }
}

TEST_F(TagNames, CurrentProblemFlagUsesTheInstalledEditCopy) {
    std::set<std::wstring> saved = {L"roszada"};
    std::set<std::wstring>* previous = g_pSavedCurrentProblemTags;
    g_pSavedCurrentProblemTags = &saved;
    TChessProblem problem;
    problem.m_tags = {L"roszada"};
    TranslateTagNames(problem, 1, 0);
    EXPECT_EQ(saved, (std::set<std::wstring>{L"roszada"}));
    TranslateTagNames(problem, 0, 1); // back, now as the current problem
    problem.m_tags = {L"roszada"};
    saved = {L"roszada"};
    TranslateTagNames(problem, 1, 1);
    EXPECT_EQ(saved, (std::set<std::wstring>{L"castling"}));
    // The set is a local variable, so the global must not keep its address past this test.
    g_pSavedCurrentProblemTags = previous;
}

TEST_F(TagNames, FileThemeSetIsRebuiltFromEveryProblem) {
    AddToAllTagNames(L"stale");
    {
        std::lock_guard<std::mutex> guard(g_allTagNamesLock);
        g_collectionTags = {L"stale"};
    }
    std::map<int, std::shared_ptr<TChessProblem>> collection;
    collection[1] = std::make_shared<TChessProblem>();
    collection[1]->m_tags = {L"a", L"b"};
    collection[3] = std::make_shared<TChessProblem>();
    collection[3]->m_tags = {L"b", L"c"};
    collection[4] = nullptr;
    RebuildFileThemeSet(collection);
    EXPECT_EQ(g_collectionTags, (std::set<std::wstring>{L"a", L"b", L"c"}));
    // The names read so far are another set, which it leaves alone.
    EXPECT_EQ(g_allTagNames, (std::set<std::wstring>{L"stale"}));
    std::lock_guard<std::mutex> guard(g_allTagNamesLock);
    // TearDown empties g_allTagNames but not this set.
    g_collectionTags.clear();
}

TVariantMap MapOf(std::initializer_list<std::wstring> names) {
    TVariantMap map;
    for (const std::wstring& name : names) {
        TProblemVariant variant;
        variant.m_sName = name;
        // Gives 1 to 3 moves by name length, so no variant is empty: "Main variant" has 12
        // characters and gets 1 move, "Wariant główny" has 14 and gets 3.
        variant.m_moves.resize(name.size() % 3 + 1);
        map.emplace(name, variant);
    }
    return map;
}

TEST(MainVariantKeys, RenamedIntoTheLanguageOnlyWhenItsNameIsFree) {
    const std::wstring pl = MainVariantName(0), en = MainVariantName(1), ua = MainVariantName(2);
    EXPECT_EQ(pl, L"Wariant główny");
    EXPECT_EQ(en, L"Main variant");
    EXPECT_EQ(ua, L"Основний варіант");

    TVariantMap both = MapOf({en, pl});
    RenameMainVariantKeys(both, 1);
    EXPECT_EQ(both.size(), 2u);
    RenameMainVariantKeys(both, 0);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_TRUE(both.count(en) && both.count(pl));

    TVariantMap single = MapOf({en, L"side line"});
    // Read before the rename, because afterwards single[en] would insert an empty variant under
    // the old name. For the same reason count(pl) is asserted before single[pl] is used.
    const size_t moves = single[en].m_moves.size();
    RenameMainVariantKeys(single, 0);
    ASSERT_EQ(single.size(), 2u);
    ASSERT_TRUE(single.count(pl));
    EXPECT_EQ(single[pl].m_sName, pl);
    EXPECT_EQ(single[pl].m_moves.size(), moves);
    EXPECT_FALSE(single.count(en));

    TVariantMap polishAndUkrainian = MapOf({ua, pl});
    RenameMainVariantKeys(polishAndUkrainian, 1); // Polish is tried first
    EXPECT_TRUE(polishAndUkrainian.count(en) && polishAndUkrainian.count(ua));
    EXPECT_FALSE(polishAndUkrainian.count(pl));

    TVariantMap none = MapOf({L"side line"});
    RenameMainVariantKeys(none, 0);
    EXPECT_EQ(none.size(), 1u);
    TVariantMap empty;
    RenameMainVariantKeys(empty, 0);
    EXPECT_TRUE(empty.empty());
}

} // namespace
