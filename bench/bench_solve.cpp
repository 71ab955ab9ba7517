// Whole solves of the direct-mate test file, one benchmark per problem, on one
// thread: milliseconds per solve and the search's own node counter.
//   ./build/bench_solve [--file=FILE.cp] [benchmark options]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"
#include "platform/settings.h"

namespace {

std::string g_sFile = QUORVANE_SOURCE_DIR "/tests/data/direct_mates.cp";

// Asks nothing and writes no result lines: only the timings are wanted.
class TSilentWindow : public TSolveWindow {
public:
    bool AskYesNo(const std::wstring&, const std::wstring&) override { return true; }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override { problem.PrepareForSolving(0); }
};

void SolveOne(benchmark::State& state, int number) {
    TSilentWindow window;
    uint64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh problem each time: a solve moves the problem on to the
        // position after the key and fills its registers.
        TProblemMap problems;
        LoadProblemFile(g_sFile, problems, false);
        TChessProblem& problem = *problems.at(number);
        problem.m_nThreads = 1;
        problem.PrepareForSolving(0);
        std::vector<TChessMove> result;
        int64_t elapsed = 0;
        state.ResumeTiming();
        SolveProblem(problem, result, &window, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
        nodes = problem.m_nNodeCount.load();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["nodes"] = double(nodes);
}

} // namespace

int main(int argc, char** argv) {
    ComputeDerivedLimits(GetTotalPhysicalMemory());
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--file=", 7) == 0)
            g_sFile = argv[i] + 7;
        else
            rest.push_back(argv[i]);
    }
    TProblemMap problems;
    try {
        LoadProblemFile(g_sFile, problems, false);
    } catch (...) {
        std::fprintf(stderr, "cannot read %s\n", g_sFile.c_str());
        return 2;
    }
    for (const auto& [number, problem] : problems)
        benchmark::RegisterBenchmark(("Solve/problem_" + std::to_string(number)).c_str(), SolveOne, number)
            ->Unit(benchmark::kMillisecond);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
