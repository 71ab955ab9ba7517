// The packed-file loader on arbitrary bytes. The first byte picks the reader
// (element type, block size, dictionary) and whether the blocks stay on disk;
// the rest is the file. A refused file leaves an empty buffer; an accepted one
// answers every probe from inside its own buffers, and an unpack either gives
// every element or nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "fuzz_common.h"
#include "precalc/packed_buffer.h"

using namespace RandomAccessLZWBuffer;

namespace {

template <typename Buffer>
void Run(const std::filesystem::path& file, bool plain, bool disk) {
    Buffer buffer(plain);
    if (!buffer.LoadFromFile(file, disk)) {
        if (buffer.IsOnDisk() || buffer.GetMemoryUsage() != 8) FuzzFail("a refused file left data behind", "");
        return;
    }
    const uint64_t size = std::filesystem::file_size(file);
    if (buffer.GetPackedSize() != size + 8) FuzzFail("packed size differs from the file", std::to_string(size));
    // A spread of indexes, inside and beyond the element count.
    for (uint64_t i = 0; i < 64; ++i) (void)buffer.GetElement(i * 977, (i & 1) != 0);
    // Unpacking allocates the element count: only for small files.
    if (size <= 4096) {
        auto [array, elements] = buffer.UnpackAll();
        if (array == nullptr && elements != 0) FuzzFail("unpack result inconsistent", std::to_string(elements));
        std::free(array);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quorvane_fuzz_packed_" + std::to_string(getpid()));
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !written) return 0;
    const uint8_t selector = data[0];
    const bool plain = (selector & 1) != 0;
    const bool disk = (selector & 2) != 0;
    switch ((selector >> 2) & 3) {
        case 0: Run<CPackedReader8K8>(file, plain, disk); break;
        case 1: Run<CPackedReader16K8>(file, plain, disk); break;
        case 2: Run<CPackedReader8K16>(file, plain, disk); break;
        default: Run<CPackedReader16K16>(file, plain, disk); break;
    }
    return 0;
}
