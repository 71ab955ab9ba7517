// The maximum-mate index cache reader on arbitrary bytes, as the cache of a
// king and rook against king type: a refused file leaves the set as it was;
// an accepted one gives a positive maximum and ascending indexes of the type
// only, and writes back to the same bytes.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_common.h"
#include "platform/file_ops.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"

namespace {

namespace fs = std::filesystem;

bool WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
    std::vector<uint8_t> out;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
        std::fclose(f);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("quorvane_fuzz_idx_" + std::to_string(getpid()));
        fs::create_directories(d / "MaxMateIndexesCache");
        SetStartupDirectory(d);
        return d;
    }();
    static TGlobalRegister reg(PositionTypeCodeOfString("R"));
    // A host of this run only: the warnings of refused files do not pile up.
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    struct TRestore {
        ~TRestore() { g_pWindowHost.store(nullptr); }
    } restore;
    const std::string name = reg.GetMaxMateIndexCacheFileName();
    if (!WriteFile(name, data, size)) FuzzFail("cannot write the cache file", name);
    std::set<uint64_t> indexes{0};
    const uint16_t value = reg.ReadMaxMateIndexCache(indexes);
    if (value == 0xFFFF) {
        if (indexes != std::set<uint64_t>{0}) FuzzFail("a refused cache changed the set", Hex(data, size));
        return 0;
    }
    indexes.erase(0);
    if (value == 0 || value > 0x7FFF) FuzzFail("a maximum out of range was accepted", Hex(data, size));
    if (indexes.empty() || *indexes.rbegin() >= reg.GetIndexCount())
        FuzzFail("an index outside the type was accepted", Hex(data, size));
    if (size != 8 * (indexes.size() + 1)) FuzzFail("a cache with other words was accepted", Hex(data, size));
    if (!reg.WriteMaxMateIndexCache(int16_t(value), indexes)) FuzzFail("cannot write the cache back", name);
    const std::vector<uint8_t> again = ReadFile(name);
    if (again != std::vector<uint8_t>(data, data + size)) FuzzFail("cache does not round-trip", Hex(data, size));
    return 0;
}
