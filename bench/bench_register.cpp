// Lookups and inserts of the temporary register with 1 and 16 threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "platform/settings.h"
#include "register/temporary_register.h"

namespace {

// Each 3-bit group of id picks the piece for one of squares 0 to 7, so ids below 2^24 give
// different boards: id 10 puts WN on square 0 and WP on square 1.
TChessboard MakeBoard(uint32_t id) {
    static const uint8_t kCodes[8] = {0, WP, WN, WB, WR, WQ, BP, BN};
    TChessboard b{};
    for (int k = 0; k < 8; ++k) b.m_aSquares[k] = kCodes[(id >> (3 * k)) & 7];
    b.m_aSquares[60] = BK;
    b.m_aSquares[62] = WK;
    return b;
}

constexpr uint32_t kStored = 1u << 18;

// One register shared by the threads of a run, filled once.
TAggregatedTemporaryChessboardRegister& SharedRegister() {
    // The lambda runs once, before the timed loop of whichever thread comes first; the others wait
    // for the full register.
    static TAggregatedTemporaryChessboardRegister* reg = [] {
        TempRegisterLimitMiB.store(4096);
        auto* r = new TAggregatedTemporaryChessboardRegister;
        r->Resize(1u << 17, true);
        for (uint32_t i = 0; i < kStored; ++i) r->Insert(i % 2 ? 9 : 11, MakeBoard(i), i % 2 != 0);
        return r;
    }();
    return *reg;
}

void BM_Lookup(benchmark::State& state) {
    TAggregatedTemporaryChessboardRegister& reg = SharedRegister();
    uint32_t i = uint32_t(state.thread_index()) * 7919u;
    for (auto _ : state) {
        const TChessboard b = MakeBoard(i++ % (2 * kStored)); // half of them unknown
        benchmark::DoNotOptimize(reg.Lookup(9, b, 0x4, 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup)->Threads(1)->Threads(16)->UseRealTime();

void BM_Insert(benchmark::State& state) {
    TAggregatedTemporaryChessboardRegister& reg = SharedRegister();
    // Starts past the stored ids and apart per thread: thread 1 at 1262147. The mask below keeps
    // the 24 bits MakeBoard reads, so ids wrap round.
    uint32_t i = kStored + uint32_t(state.thread_index()) * 1000003u;
    for (auto _ : state) {
        const TChessboard b = MakeBoard(i++ & 0xFFFFFF);
        reg.Insert(7, b, false);
    }
    state.SetItemsProcessed(state.iterations());
}
// Registered after BM_Lookup, which therefore runs before these inserts add to the shared
// register.
BENCHMARK(BM_Insert)->Threads(1)->Threads(16)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
