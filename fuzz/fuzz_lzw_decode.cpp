// The block LZW decoder on arbitrary bytes. The first byte picks the element
// type, block size and initial dictionary, the next two the wanted count; the
// rest is the coded block. Whatever decodes is coded again and must decode
// back to the same elements.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "precalc/lzw_codec.h"

using namespace RandomAccessLZWBuffer;

namespace {

// Sends the coded bytes through decode, encode and decode again, with the same pair of
// dictionaries for all three calls. The entry point turns a three-byte header into template
// arguments and a wanted count that fits the block size. Run keeps its dictionaries and buffers in
// static rigs, one per starting dictionary for each instantiation, so they are built on first use
// and later inputs work in the same memory.
template <typename T, uint32_t N>
void Run(bool plain, uint32_t wanted, const uint8_t* coded, size_t codedSize) {
    using Codec = CLzwBlockCodec<T, N>;
    using Dictionary = TLzwDictionary<T, N>;
    struct Rig {
        std::unique_ptr<Dictionary> initial = std::make_unique<Dictionary>();
        std::unique_ptr<Dictionary> work = std::make_unique<Dictionary>();
        std::vector<T> output = std::vector<T>(N);
        std::vector<T> again = std::vector<T>(N);
        // Four bytes for each element, 32768 for a block of 8192: twice the raw size of 16-bit
        // elements.
        std::vector<uint8_t> recoded = std::vector<uint8_t>(4 * N);
        explicit Rig(bool plainDictionary) {
            if (plainDictionary)
                Codec::InitPlainDictionary(*initial, Codec::kPlainLargestValue);
            else
                Codec::InitSeededDictionary(*initial, Codec::kUnknownMarker);
        }
    };
    static Rig plainRig(true), seededRig(false);
    Rig& rig = plain ? plainRig : seededRig;

    const uint32_t n = Codec::DecodeBlock(*rig.initial, *rig.work, coded, codedSize,
                                          rig.output.data(), N, wanted);
    if (n == 0) return;
    // More elements than wanted are accepted, but not more than N, the size of the output buffer.
    if (n < wanted || n > N) FuzzFail("decoded count out of range", std::to_string(n));
    const uint32_t bytes = Codec::EncodeBlock(*rig.initial, *rig.work, rig.recoded.data(),
                                              rig.recoded.size(), rig.output.data(), n);
    if (bytes == 0) FuzzFail("decoded elements do not code", std::to_string(n));
    // Asks for all n elements, so a short answer fails as well as a different one.
    const uint32_t back = Codec::DecodeBlock(*rig.initial, *rig.work, rig.recoded.data(), bytes,
                                             rig.again.data(), N, n);
    if (back != n || !std::equal(rig.again.begin(), rig.again.begin() + n, rig.output.begin()))
        FuzzFail("recoded block does not decode to the same elements", std::to_string(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t selector = data[0];
    const uint32_t raw = uint32_t(data[1]) | uint32_t(data[2]) << 8;
    const bool plain = (selector & 1) != 0;
    const uint8_t* coded = data + 3;
    const size_t codedSize = size - 3;
    switch ((selector >> 1) & 3) {
        // The remainder plus one keeps the count in 1 to 8192: raw 8191 asks for 8192, raw 8192
        // for 1.
        case 0: Run<uint8_t, 8192>(plain, 1 + raw % 8192, coded, codedSize); break;
        case 1: Run<uint8_t, 16384>(plain, 1 + raw % 16384, coded, codedSize); break;
        case 2: Run<uint16_t, 8192>(plain, 1 + raw % 8192, coded, codedSize); break;
        default: Run<uint16_t, 16384>(plain, 1 + raw % 16384, coded, codedSize); break;
    }
    return 0;
}
