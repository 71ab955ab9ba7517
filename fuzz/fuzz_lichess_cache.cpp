// The tablebase cache reader on arbitrary bytes: records are handed over in
// file order, each one valid and written back to the bytes it came from; a
// file read to its end was used up exactly, a refused one was not.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "online/lichess_answer.h"
#include "online/lichess_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0;   // where the source reads next
    size_t consumed = 0; // the bytes of the records handed over
    const bool complete = ReadLiChessCacheRecords(
        [&](uint8_t* buffer, size_t room) {
            // Small and uneven reads, so that records cross the refills.
            const size_t n = std::min({room, size - offset, size_t(1 + (offset % 977))});
            std::memcpy(buffer, data + offset, n);
            offset += n;
            return n;
        },
        [&](std::string&& key, TLiChessAnswer&& answer) {
            if (!IsValidLiChessAnswer(answer, false)) FuzzFail("invalid record handed over", Hex(data, size));
            const std::vector<uint8_t> record = EncodeLiChessCacheRecord(key, answer);
            if (record.empty() || consumed + record.size() > size) FuzzFail("record beyond the data", Hex(data, size));
            std::vector<uint8_t> original(data + consumed, data + consumed + record.size());
            // The reserved byte of each move is not kept.
            for (size_t m = 0; m < answer.m_moves.size(); ++m) original[key.size() + 8 + 8 * m + 3] = 0;
            if (original != record) FuzzFail("record does not write back to its bytes", Hex(data, size));
            consumed += record.size();
        });
    if (complete && consumed != size) FuzzFail("complete read left bytes over", Hex(data, size));
    if (!complete && consumed >= size) FuzzFail("refused read used up every byte", Hex(data, size));
    return 0;
}
