// The LZ4-format decoder on arbitrary bytes; whatever decodes is coded again
// as plain and extended blocks and must decode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "precalc/lz4_codec.h"

namespace {

void CheckRecode(const uint8_t* decoded, uint64_t size, bool extended) {
    uint8_t* block = nullptr;
    uint64_t blockSize = 0;
    const bool packed = extended ? CompressLz4eBlock(decoded, size, &block, &blockSize, true)
                                 : CompressLz4Block(decoded, size, &block, &blockSize);
    if (!packed) FuzzFail("decoded bytes do not compress", std::to_string(size));
    uint8_t* again = nullptr;
    uint64_t againSize = 0;
    if (!DecompressLz4(block, blockSize, &again, &againSize) || againSize != size ||
        (size > 0 && std::memcmp(again, decoded, size) != 0))
        FuzzFail("recoded block does not decode to the same bytes", std::to_string(size));
    std::free(block);
    std::free(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* out = nullptr;
    uint64_t outSize = 0;
    if (!DecompressLz4(data, size, &out, &outSize)) {
        if (out != nullptr || outSize != 0) FuzzFail("failed decode left output", "");
        return 0;
    }
    // The encoders favour ratio over speed; keep each run short.
    if (outSize <= (1u << 20)) CheckRecode(out, outSize, false);
    if (outSize <= (1u << 16)) CheckRecode(out, outSize, true);
    std::free(out);
    return 0;
}
