// The loaders of precalculated data files on arbitrary bytes, as the files of
// king and queen against king. The first byte picks the file form (plain,
// ".lz4" or ".packed.lzw") and whether the data stay on disk; the rest is the
// file, written with a matching checksum record so that the loader's own
// checks of the bytes are reached. A refused file gives no register; a loaded
// one answers every index, inside and beyond the type, from its own data or
// as unknown.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz_common.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"

namespace {

namespace fs = std::filesystem;

struct TSetUp {
    fs::path m_dir;
    TFuzzRoot m_root;
    TSetUp() {
        m_dir = fs::temp_directory_path() / ("quorvane_fuzz_data_" + std::to_string(getpid()));
        fs::create_directories(m_dir / "Precalc");
        SetStartupDirectory(m_dir);
        g_globalRegisterSet.m_nMemoryBudget = 1 << 22;
        TChessboard& b = m_root.board;
        b.m_aSquares[0] = WK;
        b.m_aSquares[1] = WQ;
        b.m_aSquares[63] = BK;
        if (!b.TrySetUpFromSquares(false)) FuzzFail("cannot set up the probe position", "");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static TSetUp setUp;
    static const char* const endings[] = {"", ".lz4", ".packed.lzw", ".lz4"};
    const uint8_t selector = data[0];
    std::error_code error;
    for (const char* ending : {"", ".lz4", ".packed.lzw"}) {
        const fs::path old = setUp.m_dir / "Precalc" / (std::string("Q.precalc") + ending);
        fs::remove(old, error);
        RemoveDataChecksum(old);
    }
    const fs::path file = setUp.m_dir / "Precalc" / (std::string("Q.precalc") + endings[selector & 3]);
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool ok = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
        if (std::fclose(f) != 0 || !ok) return 0;
    } else {
        return 0;
    }
    if (!WriteDataChecksum(file, "Q")) FuzzFail("cannot write the checksum record", "");
    GlobalRegisterForceDiskAccess = (selector & 4) ? 1 : 0;
    UseDataPackedForRandomAccess = (selector & 8) ? 2 : 0;
    THeadlessWindowHost host;
    g_pWindowHost.store(&host);
    {
        TGlobalRegisterHolder holder(GetGlobalRegister(&setUp.m_root.board));
        if (TGlobalRegister* r = holder.Get()) {
            const uint64_t count = r->GetIndexCount();
            for (uint64_t i = 0; i < 64; ++i) {
                const int16_t value = r->ReadValueByIndex(i * 997 % (count + 100));
                if (value < -1) FuzzFail("a value below the unknown mark", Hex(data, size));
            }
            (void)r->IsMateByIndex(&setUp.m_root.board);
        }
    }
    g_globalRegisterSet.ReleaseRegisters(false);
    g_pWindowHost.store(nullptr);
    return 0;
}
