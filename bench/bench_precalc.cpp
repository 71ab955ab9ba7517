// Generation of precalculated data per type (the longest mate found is the
// counter "max_mate": KQK 10, KRK 16, KBNK 33), and probe throughput over
// the queen data with 1 and 16 threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

#include "platform/settings.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "platform/file_ops.h"
#include "support/test_position.h"

namespace {

using testing_support::TestPosition;

// A fresh folder that is the current and start-up directory meanwhile.
class TBenchDir {
public:
    TBenchDir() : m_oldCurrent(std::filesystem::current_path()), m_oldStartup(GetStartupDirectory()) {
        static std::atomic<int> counter{0};
        // The process id keeps concurrent runs apart, and the counter the folders of one run.
        m_dir = std::filesystem::temp_directory_path() /
                ("quorvane_bench_precalc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        SetStartupDirectory(m_dir);
    }
    ~TBenchDir() {
        SetStartupDirectory(m_oldStartup);
        // The process must leave the folder before it is removed; the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        std::filesystem::current_path(m_oldCurrent);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::filesystem::path m_oldCurrent, m_oldStartup, m_dir;
};

// Answers the longest mate found, or 0 when the generation fails or no register is found for the
// type.
uint16_t Generate(const char* type, unsigned threads) {
    UseDataPackedForRandomAccess = 0;
    GlobalRegisterForceDiskAccess = 0;
    g_globalRegisterSet.ReleaseRegisters(false);
    const std::string t = type;
    // The digit fills the last rank up to eight squares: Q gives KQ6, BN gives KBN5.
    TestPosition start("7k/8/8/8/8/8/8/K" + t + std::to_string(7 - t.size()));
    TChessboard* const own = start.m_problem.m_pStartPosition;
    // The problem borrows the start board for the generation only; its own pointer is put back
    // before either return.
    start.m_problem.m_pStartPosition = &*start;
    TGlobalRegister generation(PositionTypeCodeOfString(type));
    g_globalRegisterSet.MarkGeneration(type, true);
    const uint8_t result = GeneratePrecalcData(&generation, &start.m_problem, nullptr, nullptr, threads);
    g_globalRegisterSet.MarkGeneration(type, false);
    start.m_problem.m_pStartPosition = own;
    if (result != 1) return 0;
    TGlobalRegisterHolder holder(GetGlobalRegister(&*start));
    return holder.Get() ? holder.Get()->FindMaxMateIndexes(nullptr, 0, false) : 0;
}

void BM_Generate(benchmark::State& state, const char* type) {
    uint16_t longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<TBenchDir>();
        state.ResumeTiming();
        longest = Generate(type, unsigned(state.range(0)));
        state.PauseTiming();
        g_globalRegisterSet.ReleaseRegisters(false);
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["max_mate"] = longest;
}
// Arg is the thread count; Iterations(1) makes a run one whole generation.
BENCHMARK_CAPTURE(BM_Generate, KQK, "Q")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Generate, KRK, "R")->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Generate, KBNK, "BN")->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

// The queen data, generated once for the probes.
struct TProbeData {
    // Declared first, so the fresh folder is already current when the constructor body generates
    // the data.
    TBenchDir m_dir;
    TestPosition m_position{"7k/8/8/8/8/8/8/KQ6", 21};
    TGlobalRegister* m_pRegister = nullptr;
    TProbeData() {
        Generate("Q", 16);
        m_pRegister = GetGlobalRegister(&*m_position);
    }
};

TProbeData& ProbeData() {
    // The static is initialised once even when 16 threads arrive together, the others waiting;
    // never deleted, it keeps its folder current until the process ends.
    static TProbeData* data = new TProbeData;
    return *data;
}

void BM_Probe(benchmark::State& state) {
    TProbeData& data = ProbeData();
    TGlobalRegister* r = data.m_pRegister;
    if (!r) {
        state.SkipWithError("no queen data");
        return;
    }
    TChessboard board = *data.m_position;
    uint64_t index = uint64_t(state.thread_index()) * 7919u;
    const uint64_t count = r->GetIndexCount();
    for (auto _ : state) {
        // Large steps that wrap at count keep the index in range and the probes scattered: with a
        // count of 100000, thread 1 goes from 7919 to 12648.
        index = (index + 104729) % count;
        // An index without a position costs no lookup but still counts as an item below.
        if (!r->IndexToPositionTriangle(index, board)) continue;
        benchmark::DoNotOptimize(r->IsMateByIndex(&board));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Probe)->Threads(1)->Threads(16)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
