// FindForcedMate forced on at the root (the test switch) must not change a
// solve's answer: forced on and then relaxed it gives exactly the keys of the
// plain search, and every key its own pass proves is a real key.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/forced_find_forced_mate.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/log_lines.h"
#include "support/problem_solving.h"
#include "support/sanitized_build.h"
#include "support/scoped_temp_dir.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const fs::path kDirectMates = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp";

// Problems whose plain solve stays below this many nodes make the quick set.
constexpr uint64_t kQuickNodes = 5000;

struct TForcedScope {
    explicit TForcedScope(const TForcedFindForcedMate& forced) { SetForcedFindForcedMate(forced); }
    ~TForcedScope() { SetForcedFindForcedMate(TForcedFindForcedMate{}); }
};

struct TPlainScope {
    const uint8_t m_nSaved = SpecialHeuristicsOff.load();
    TPlainScope() { SpecialHeuristicsOff = 1; }
    ~TPlainScope() { SpecialHeuristicsOff = m_nSaved; }
};

struct TSolved {
    std::set<std::string> m_keys;
    uint64_t m_nNodes = 0;
    uint8_t m_nRelaxationSteps = 0;
};

// A fresh copy of every problem per solve: nothing of an earlier solve is kept.
struct TProblemSource {
    std::string m_sText;
    std::vector<int> m_numbers;

    TProblemSource() {
        std::ifstream in(kDirectMates);
        std::stringstream s;
        s << in.rdbuf();
        m_sText = s.str();
        TProblemMap problems;
        ParseProblemFileText(m_sText, problems);
        for (const auto& [number, problem] : problems) m_numbers.push_back(number);
    }

    std::shared_ptr<TChessProblem> Make(int number) const {
        TProblemMap problems;
        ParseProblemFileText(m_sText, problems);
        auto problem = problems.at(number);
        problem->m_nThreads = 1;
        problem->m_solvedRegister.m_bNoFiles = 1;
        return problem;
    }
};

const TProblemSource& Source() {
    static const TProblemSource source;
    return source;
}

TSolved SolveCopy(std::shared_ptr<TChessProblem> problem) {
    TSolved solved;
    solved.m_keys = UciSet(Solve(*problem));
    solved.m_nNodes = problem->m_nNodeCount.load();
    if (problem->m_pStartPosition && problem->m_pStartPosition->m_pContext)
        solved.m_nRelaxationSteps = problem->m_pStartPosition->m_pContext->m_nRelaxationStep;
    return solved;
}

struct TReference {
    int m_nNumber;
    int m_nPlies;
    std::string m_sPlacement;
    TSolved m_plain;
};

// The plain solve of every quick problem of the file.
const std::vector<TReference>& QuickReferences() {
    static const std::vector<TReference> references = [] {
        std::vector<TReference> out;
        const TPlainScope plain;
        for (int number : Source().m_numbers) {
            auto problem = Source().Make(number);
            TReference r{number, problem->m_shPlies, ToFENString(*problem->m_pStartPosition, true), {}};
            r.m_plain = SolveCopy(problem);
            if (r.m_plain.m_nNodes <= kQuickNodes) out.push_back(r);
        }
        return out;
    }();
    return references;
}

using TKindVerify = std::tuple<int, int>;

class ForcedFindForcedMate : public ::testing::TestWithParam<TKindVerify> {
protected:
    TForcedFindForcedMate Forced(bool onlyItsPass) const {
        TForcedFindForcedMate f;
        f.m_nKind = int8_t(std::get<0>(GetParam()));
        f.m_nVerify = int8_t(std::get<1>(GetParam()));
        f.m_bOnlyFFMPass = onlyItsPass ? 1 : 0;
        return f;
    }
};

TEST_P(ForcedFindForcedMate, ForcedThenRelaxedGivesThePlainKeys) {
    const auto& references = QuickReferences();
    ASSERT_GE(references.size(), 25u);
    const TForcedScope forced(Forced(false));
    for (const TReference& r : references) {
        const TSolved solved = SolveCopy(Source().Make(r.m_nNumber));
        EXPECT_EQ(solved.m_keys, r.m_plain.m_keys) << "problem " << r.m_nNumber;
        // The root drivers hand FindForcedMate the problems of 4 plies and
        // more; its set is then relaxed at least once.
        if (r.m_nPlies > 3) {
            EXPECT_GE(solved.m_nRelaxationSteps, 1) << "problem " << r.m_nNumber;
        }
    }
}

TEST_P(ForcedFindForcedMate, KeysOfItsOwnPassAreRealKeys) {
    const TForcedScope forced(Forced(true));
    for (const TReference& r : QuickReferences()) {
        if (r.m_nPlies <= 3) continue; // no FindForcedMate root
        const TSolved solved = SolveCopy(Source().Make(r.m_nNumber));
        std::set<std::string> real;
        if (r.m_nPlies <= 5 && !solved.m_keys.empty()) { // the brute-force check for the short ones
            for (const std::string& key : brute_force::FindKeys(r.m_sPlacement, (r.m_nPlies + 1) / 2))
                real.insert(key);
        }
        for (const std::string& key : solved.m_keys) {
            EXPECT_TRUE(r.m_plain.m_keys.count(key)) << "problem " << r.m_nNumber << ": " << key;
            if (r.m_nPlies <= 5) {
                EXPECT_TRUE(real.count(key)) << "problem " << r.m_nNumber << ": " << key;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndVerify, ForcedFindForcedMate,
                         ::testing::Combine(::testing::Values(0, 2, 3, 5, 9), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<TKindVerify>& info) {
                             return "Kind" + std::to_string(std::get<0>(info.param)) + "Verify" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(ForcedFindForcedMateSwitch, ReachesTheRootPassesOfAShortProblem) {
    // A #3 gets no heuristic of its own: only the switch makes a set to relax.
    const int number = 20;
    const TSolved unforced = SolveCopy(Source().Make(number));
    EXPECT_EQ(unforced.m_nRelaxationSteps, 0);
    EXPECT_EQ(unforced.m_keys.size(), 12u);
    const TForcedScope forced(TForcedFindForcedMate{3, 0, 0});
    const TSolved solved = SolveCopy(Source().Make(number));
    EXPECT_GE(solved.m_nRelaxationSteps, 1);
    EXPECT_EQ(solved.m_keys, unforced.m_keys);
}

TEST(ForcedFindForcedMateSwitch, ThreadedRootDriverKeepsThePlainKeys) {
    // The longer problems of the quick set on two threads: the threaded driver
    // takes the switch the same way.
    const TForcedScope forced(TForcedFindForcedMate{3, 1, 0});
    int count = 0;
    for (const TReference& r : QuickReferences()) {
        if (r.m_nPlies < 5) continue;
        auto problem = Source().Make(r.m_nNumber);
        problem->m_nThreads = 2;
        // (The workers relax their own sets: the root's count says nothing here.)
        EXPECT_EQ(UciSet(Solve(*problem)), r.m_plain.m_keys) << "problem " << r.m_nNumber;
        ++count;
    }
    EXPECT_GE(count, 5);
}

TEST(ForcedFindForcedMateSwitch, SetsTheRootAndStaysOffOtherwise) {
    EXPECT_FALSE(GetForcedFindForcedMate().IsOn()); // the program's state
    // Values out of range switch it off.
    for (const auto& [kind, verify] : {std::pair{10, 1}, std::pair{-1, 1}, std::pair{3, 2}, std::pair{3, -2}}) {
        const TForcedScope forced(TForcedFindForcedMate{int8_t(kind), int8_t(verify), 0});
        EXPECT_FALSE(GetForcedFindForcedMate().IsOn()) << kind << "," << verify;
    }

    auto problem = MakeProblem("8/8/8/8/3N2b1/3P4/5K1p/7k", 6);
    problem->EnsureSearchContext();
    TChessboard& root = *problem->m_pStartPosition;
    root.m_shPliesLeft = root.m_shPliesAtRoot = problem->m_shPlies;
    root.m_nSpecialHeuristics = 0;
    EXPECT_FALSE(ApplyForcedFindForcedMate(root)); // switch off
    {
        const TForcedScope forced(TForcedFindForcedMate{5, 0, 1});
        {
            const TPlainScope plain; // the plain search gets no heuristic
            EXPECT_FALSE(ApplyForcedFindForcedMate(root));
        }
        EXPECT_EQ(root.m_nSpecialHeuristics, 0u);
        ASSERT_TRUE(ApplyForcedFindForcedMate(root));
        const TSearchContext& c = *root.m_pContext;
        EXPECT_TRUE(root.HasSpecialHeuristic(SH_FINDFORCEDMATE));
        EXPECT_EQ(c.m_nFFMKind, 5);
        EXPECT_EQ(c.m_nFFMStartKind, 5);
        EXPECT_EQ(c.m_nVerifyHeuristics, 0);
        EXPECT_EQ(c.m_bFFMPreliminaryPass, 0);
        EXPECT_EQ(c.m_bLetRelaxHeuristics, 0);
        EXPECT_EQ(c.m_bRunFinalPass, 0);
        root.m_shPliesLeft = 1; // too short for FindForcedMate
        root.m_nSpecialHeuristics = 0;
        EXPECT_FALSE(ApplyForcedFindForcedMate(root));
    }
}

// ---- Stop ----

std::atomic<int> g_ffmNodes{0};

struct TNodeCountScope {
    static void Count(const TChessboard&, const TFFMVariant&, uint16_t) { g_ffmNodes.fetch_add(1); }
    TNodeCountScope() { g_pfnFFMNodeEntryHook = &Count; }
    ~TNodeCountScope() { g_pfnFFMNodeEntryHook = nullptr; }
};

// A stop posted at any moment of a solve under FindForcedMate (the FFM pass
// only, on one thread and on two) ends it within 100 ms (more in a sanitized
// build). The moments are drawn from a fixed seed; the #9 lasts far longer.
TEST(ForcedFindForcedMateStop, StopAtRandomMomentsEndsTheSolveWithin100Milliseconds) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const char* const kLongNineMover = "1k2n2r/pbp3b1/1p3ppq/8/PN3nP1/1P2pP2/2Q1PN2/1B1RB1K1";
    const TForcedScope forced(TForcedFindForcedMate{3, 1, 1});
    const TNodeCountScope counting;
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> moment(0, 400);
    for (int threads : {1, 2}) {
        for (int k = 0; k < 3; ++k) {
            const int delay = moment(random);
            SCOPED_TRACE("threads " + std::to_string(threads) + ", stop after " + std::to_string(delay) + " ms");
            auto problem = MakeProblem(kLongNineMover, 9, true, 1, threads);
            g_ffmNodes = 0;
            std::atomic<bool> done{false};
            Clock::time_point end;
            std::string error;
            std::thread solve([&] {
                try {
                    Solve(*problem);
                } catch (const std::exception& e) {
                    error = e.what();
                }
                end = Clock::now();
                done = true;
            });
            std::this_thread::sleep_for(milliseconds(delay));
            const bool endedEarly = done.load();
            const Clock::time_point requested = Clock::now();
            problem->m_bStoppedFromOutside = 1;
            problem->RequestStop();
            for (int i = 0; i < 500 && !done.load(); ++i) std::this_thread::sleep_for(milliseconds(10));
            if (!done.load()) {
                solve.detach(); // a hang: fail without blocking the run
                FAIL() << "the solve did not end within 5 s of the stop";
            }
            solve.join();
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_FALSE(endedEarly) << "the solve ended before the stop";
            // A slow build or machine may still be setting the solve up.
            if (delay >= 50 * TimingScale()) {
                EXPECT_GT(g_ffmNodes.load(), 0) << "no FindForcedMate node ran";
            }
            if (!endedEarly) {
                EXPECT_LT(std::chrono::duration_cast<milliseconds>(end - requested).count(), 100 * TimingScale());
            }
        }
    }
}

// ---- The shared data sets (set QUORVANE_LONG_TESTS; skipped without the folder) ----

fs::path DataDir() {
    const char* dir = std::getenv("QUORVANE_DATA_DIR");
    return dir ? fs::path(dir) : fs::path();
}

uint8_t CastlingBits(const std::string& field) {
    uint8_t bits = 0;
    for (char c : field) {
        if (c == 'K') bits |= CR_WHITE_KING;
        if (c == 'Q') bits |= CR_WHITE_QUEEN;
        if (c == 'k') bits |= CR_BLACK_KING;
        if (c == 'q') bits |= CR_BLACK_QUEEN;
    }
    return bits;
}

// The first positions of mates2000's #4 and #5.
constexpr int kMates2000Lines = 20;

struct TDataProblem {
    std::string m_sName, m_sPlacement;
    int m_nMoves = 0;
};

// The lines a ".cp" problem can state: White to move, no en passant right,
// the castling rights the placement shows.
bool Expressible(const std::string& placement, int moves, const std::string& side, const std::string& castling,
                 const std::string& enPassant) {
    if (side != "w" || enPassant != "-" || moves < 1) return false;
    try {
        auto problem = MakeProblem(placement, moves);
        return CastlingRightsOf(*problem->m_pStartPosition) == CastlingBits(castling);
    } catch (...) {
        return false; // a placement the problem files cannot hold
    }
}

std::vector<TDataProblem> DataProblems() {
    std::vector<TDataProblem> out;
    {
        std::ifstream in(DataDir() / "composed.tsv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> columns;
            std::stringstream s(line);
            for (std::string c; std::getline(s, c, '\t');) columns.push_back(c);
            if (columns.size() < 3 || columns[1].size() < 2 || columns[1][0] != '#') continue;
            std::stringstream fen(columns[2]);
            std::string placement, side, castling, enPassant;
            fen >> placement >> side >> castling >> enPassant;
            const int moves = std::atoi(columns[1].c_str() + 1);
            if (moves <= 5 && Expressible(placement, moves, side, castling, enPassant))
                out.push_back({columns[0], placement, moves});
        }
    }
    std::ifstream in(DataDir() / "mates2000.epd");
    std::string line;
    int taken = 0;
    for (int number = 1; taken < kMates2000Lines && std::getline(in, line); ++number) {
        std::stringstream s(line);
        std::string placement, side, castling, enPassant;
        s >> placement >> side >> castling >> enPassant;
        const size_t bm = line.find("bm #");
        const int moves = bm == std::string::npos ? 0 : std::atoi(line.c_str() + bm + 4);
        if ((moves == 4 || moves == 5) && Expressible(placement, moves, side, castling, enPassant)) {
            out.push_back({"mates2000 line " + std::to_string(number), placement, moves});
            ++taken;
        }
    }
    return out;
}

TEST(ForcedFindForcedMateData, ComposedAndMates2000GiveThePlainKeys) {
    if (!std::getenv("QUORVANE_LONG_TESTS")) GTEST_SKIP() << "long (set QUORVANE_LONG_TESTS, or bench/ffm_compare.sh)";
    if (DataDir().empty() || !fs::exists(DataDir() / "composed.tsv")) GTEST_SKIP() << "no data folder";
    const std::vector<TDataProblem> problems = DataProblems();
    ASSERT_FALSE(problems.empty());
    for (const TDataProblem& p : problems) {
        std::set<std::string> plain;
        {
            const TPlainScope off;
            plain = UciSet(Solve(*MakeProblem(p.m_sPlacement, p.m_nMoves)));
        }
        for (int kind : {2, 3, 9}) {
            const TForcedScope forced(TForcedFindForcedMate{int8_t(kind), 1, 0});
            EXPECT_EQ(UciSet(Solve(*MakeProblem(p.m_sPlacement, p.m_nMoves))), plain) << p.m_sName << " kind " << kind;
        }
        const TForcedScope only(TForcedFindForcedMate{3, 1, 1});
        for (const std::string& key : UciSet(Solve(*MakeProblem(p.m_sPlacement, p.m_nMoves))))
            EXPECT_TRUE(plain.count(key)) << p.m_sName << ": " << key;
    }
}

} // namespace


namespace {

// Root lines of the search-tree log: the move (as UCI squares) and its pass text.
std::vector<std::pair<std::string, std::string>> RootLogLines(const fs::path& dir) {
    static const std::regex root(R"(\t1\.[KQRBN]?([a-h][1-8])[-:]([a-h][1-8])[QRBN]? \S+ Pass (\S+).*)");
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        for (const std::string& line : ReadLines(entry.path())) {
            std::smatch m;
            if (std::regex_match(line, m, root)) out.emplace_back(m[1].str() + m[2].str(), m[3].str());
        }
    }
    return out;
}

} // namespace

TEST(ForcedFindForcedMateSwitch, DecidedRootMovesAreNotSearchedAgainInTheFinalPass) {
    // The quick-proof pass proves every key of this #3. The heuristic pass
    // still hands every move to the FindForcedMate root; the final pass
    // searches only the moves still open.
    TScopedTempDir dir;
    const uint8_t savedLog = LogMoves.load();
    LogMoves = 1;
    std::set<std::string> keys;
    {
        const TForcedScope forced(TForcedFindForcedMate{3, 0, 0});
        keys = SolveCopy(Source().Make(20)).m_keys;
    }
    LogMoves = savedLog;
    ASSERT_EQ(keys.size(), 12u);
    std::set<std::string> quickPass, heuristicPass, finalPass; // heuristic: pass "1" and its letter
    for (const auto& [move, pass] : RootLogLines(dir.Path()))
        (pass == "0" ? quickPass : pass[0] == '1' ? heuristicPass : finalPass).insert(move);
    for (const std::string& key : keys) {
        EXPECT_TRUE(quickPass.count(key)) << key;
        EXPECT_FALSE(finalPass.count(key)) << key << " searched again after its proof";
    }
    EXPECT_FALSE(finalPass.empty());
}
