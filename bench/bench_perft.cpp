// Move-path counting by copy-make: the speed of generation and make-move.
#include <benchmark/benchmark.h>

#include "support/perft.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void RunPerft(benchmark::State& state, const char* fen, int plies) {
    // Set up once, ahead of the loop, so that the timing covers Perft alone.
    TestPosition position(fen, plies);
    const int depth = int(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = Perft(*position, depth);
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes"] = double(nodes);
    // nodes holds the count of one iteration, hence the product: 1000 nodes in each of 5
    // iterations over 2 seconds give 2500 per second, as kIsRate divides by the measured time.
    state.counters["nodes_per_second"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PerftStart(benchmark::State& state) {
    RunPerft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 101);
}
void BM_PerftKiwipete(benchmark::State& state) {
    RunPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", 101);
}

} // namespace

// Arg is the depth that RunPerft reads with range(0).
BENCHMARK(BM_PerftStart)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftKiwipete)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
