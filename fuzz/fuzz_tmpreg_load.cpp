// The register dump loader on arbitrary bytes, each loaded into a fresh
// register: a file that is no whole dump (a fault in the packing, the
// headers, the counts or a cut record) is refused and stores nothing; a
// whole dump, with or without an impossible piece, stores no more positions
// than it has records.
#include <span>
#include <string>

#include "fuzz_common.h"
#include "platform/settings.h"
#include "register/register_dump.h"
#include "register/temporary_register.h"

namespace {
// Loads into a fresh register and answers the number of positions stored.
uint64_t LoadFresh(const uint8_t* data, size_t size, TRegisterLoadStatistics& stats, bool& ok, bool& thrown) {
    TAggregatedTemporaryChessboardRegister reg;
    try {
        ok = LoadTemporaryRegisterFromMemory(reg, std::span<const uint8_t>(data, size), 0x400, &stats);
    } catch (const std::string&) {
        thrown = true;
    }
    return reg.GetElementCount();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A budget, so that the sub-registers store too.
    static const bool budget = (TempRegisterLimitMiB = 256, true);
    (void)budget;
    TRegisterLoadStatistics stats;
    bool ok = false;
    bool thrown = false;
    const uint64_t stored = LoadFresh(data, size, stats, ok, thrown);
    // The blocks the register gave back stay pooled for the process; free
    // them so that only real leaks are reported.
    DrainRegisterPools();
    if (thrown && (stored != 0 || stats.m_nTotal != 0))
        FuzzFail("a refused file stored positions", std::to_string(stored));
    if (stored > stats.m_nTotal)
        FuzzFail("more positions stored than records read", std::to_string(stored));
    // A refusal without a throw is an impossible piece in a record read.
    if (!thrown && !ok && stats.m_nTotal == 0) FuzzFail("refused without a record read", Hex(data, size));
    if (stats.m_nTotal > uint64_t(size) * 255 / kDumpRecordSize + 1) FuzzFail("records beyond the data", std::to_string(stats.m_nTotal));
    return 0;
}
