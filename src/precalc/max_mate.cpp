// The largest value of a register's data and the indexes holding it, with
// the index cache of browsing queries and the browsing of those positions.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "precalc/position_type.h"
#include "problem/text_utils.h"
#include "register/register_keys.h"

namespace {

constexpr uint32_t kCacheChunkWords = 2048;
constexpr uint32_t kRunLengthBlock = 2048;
// An even size, so a 2-byte element never straddles two blocks.
constexpr size_t kDiskBlockBytes = 262144;
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// Lets a std::set hold whole boards, so two indexes that decode to the same 64 squares count as
// one key.
struct TSquareKeyLess {
    bool operator()(const std::array<uint8_t, 64>& a, const std::array<uint8_t, 64>& b) const {
        return IsChessboardKeyLess(a.data(), b.data());
    }
};

// Keeps one index per position where equal men swapped give two indexes.
class TPositionFilter {
public:
    // Without repeated men, or when groups are indexed as such, the filter is off and Take costs
    // no decoding. The register is held by reference and must outlive the filter.
    explicit TPositionFilter(const TGlobalRegister& r)
        : m_register(r), m_bActive(r.HasRepeatedLetter() && !r.m_bGroupsIndexed) {}
    // Each call has a memory: the first index of a placement is accepted and later ones are
    // refused, so ask once per index and only for real candidates. Fed in ascending order, it
    // keeps the lowest index. An index that cannot be decoded is refused too.
    bool Take(uint64_t index) {
        if (!m_bActive) return true;
        TChessboard board{};
        const bool decoded = m_register.m_bHalfBoard ? m_register.IndexToPositionHalfBoardOrCustom(index, board)
                                                     : m_register.IndexToPositionTriangleOrCustom(index, board);
        if (!decoded) return false;
        std::array<uint8_t, 64> key;
        std::memcpy(key.data(), board.m_aSquares, 64);
        return m_seen.insert(key).second;
    }

private:
    const TGlobalRegister& m_register;
    bool m_bActive;
    std::set<std::array<uint8_t, 64>, TSquareKeyLess> m_seen;
};

// The running maximum over the elements met in index order.
struct TMaxScan {
    uint16_t m_nMax = 0;
    std::vector<uint64_t> m_raw;
    uint64_t m_nRawLimit = 0;
    // A new maximum discards the indexes collected for the smaller one. Values 3, 5, 5, 4 at
    // indexes 1 to 4 leave maximum 5 with indexes 2 and 3. Zero is never collected, and a limit of
    // 0 yields the maximum alone.
    void See(uint64_t index, uint16_t value) {
        if (value > m_nMax) {
            m_nMax = value;
            m_raw.clear();
            if (m_nRawLimit) m_raw.push_back(index);
        } else if (value == m_nMax && value >= 1 && m_raw.size() < m_nRawLimit) {
            m_raw.push_back(index);
        }
    }
};

// The limit applies to the size of out, so indexes already in it count as well.
void MoveThroughFilter(TPositionFilter& filter, const std::vector<uint64_t>& raw, std::set<uint64_t>* out,
                       uint64_t limit) {
    if (!out) return;
    for (uint64_t index : raw) {
        if (out->size() >= limit) break;
        if (filter.Take(index)) out->insert(index);
    }
}

// Browsing state of the longest-mate positions (GUI thread only).
std::set<uint64_t> g_maxMateBrowsing;
// Must stay below the set: within one source file globals are initialized in order of definition,
// and this one calls end() on the set.
std::set<uint64_t>::iterator g_maxMateCursor = g_maxMateBrowsing.end();

} // namespace

std::string TGlobalRegister::GetMaxMateIndexCacheFileName() const {
    return (GetStartupDirectory() / "MaxMateIndexesCache" / (GetTypeFileNamePart(m_sType) + ".idx")).string();
}

// Returns the stored maximum, or 0xFFFF when there is no usable cache; a real maximum is at most
// 0x7FFF, so the two cannot be confused. The file is a row of 8-byte words in the machine's byte
// order, the maximum first. The caller's set is changed only after the whole file has passed.
uint16_t TGlobalRegister::ReadMaxMateIndexCache(std::set<uint64_t>& indexes) const {
    const std::string name = GetMaxMateIndexCacheFileName();
    std::FILE* f = OpenOwnFile(name, TOwnAccess::Read);
    if (!f) return 0xFFFF;
    uint64_t first = 0;
    if (std::fread(&first, 8, 1, f) != 1) {
        std::fclose(f);
        return 0xFFFF;
    }
    // A cache is used only when it can be one written for this type: a
    // sign-extended positive maximum, then at least one and at most every
    // index of the type, strictly ascending, none past the last and none
    // with both kings on a1. Anything else is reported and a full scan runs
    // (an index past the data would be read beyond its end when browsed).
    const uint64_t count = GetIndexCount();
    const int64_t value = int64_t(first);
    bool sound = value >= 1 && value <= 0x7FFF && count > 1;
    std::vector<uint64_t> read, words(kCacheChunkWords);
    while (sound) {
        const size_t n = std::fread(words.data(), 8, words.size(), f);
        for (size_t i = 0; i < n && sound; ++i) {
            const uint64_t index = words[i];
            sound = index >= 1 && index < count && (read.empty() || index > read.back());
            if (sound) read.push_back(index);
        }
        // A short read is the only way out for a good file. When the words fill the last chunk
        // exactly, one more read returns 0 and ends the loop here.
        if (n < words.size()) {
            // A trailing part of a word is a damaged file too.
            sound = sound && std::feof(f) && !std::ferror(f) && std::fgetc(f) == EOF;
            break;
        }
    }
    if (sound) {
        long end = 0;
        // The size must match the words read: three indexes and the maximum make 32 bytes, so a
        // file of 35 is refused.
        sound = std::fseek(f, 0, SEEK_END) == 0 && (end = std::ftell(f)) >= 0 &&
                uint64_t(end) == 8 * (uint64_t(read.size()) + 1);
    }
    std::fclose(f);
    if (!sound || read.empty()) {
        WindowHost().ShowWarning(L"The index cache file seems damaged and is not used:\n\n" +
                                     std::wstring(name.begin(), name.end()),
                                 BoxCaption(TBoxKind::Warning, LanguageId.load()));
        return 0xFFFF;
    }
    indexes.insert(read.begin(), read.end());
    return uint16_t(first & 0xFFFF);
}

bool TGlobalRegister::WriteMaxMateIndexCache(int16_t value, const std::set<uint64_t>& indexes) const {
    std::FILE* f = OpenOwnFile(GetMaxMateIndexCacheFileName(), TOwnAccess::Write);
    if (!f) return false;
    const int64_t first = value;
    bool ok = std::fwrite(&first, 8, 1, f) == 1;
    std::vector<uint64_t> chunk;
    chunk.reserve(kCacheChunkWords);
    for (auto it = indexes.begin(); ok && it != indexes.end();) {
        chunk.clear();
        while (it != indexes.end() && chunk.size() < kCacheChunkWords) chunk.push_back(*it++);
        ok = std::fwrite(chunk.data(), 8, chunk.size(), f) == chunk.size();
    }
    // The file is closed first, whatever ok says. Buffered data may fail to reach the disk only at
    // this point, so the result of closing counts as well.
    return std::fclose(f) == 0 && ok;
}

// Returns the largest value and, if pIndexes is given, the indexes holding it; 0 means that no
// positive value was found. With both a set and bUseCache, a good cache replaces the set without
// any scan. Otherwise the limit is lifted, since a cache has to hold all the indexes and not just
// the first few.
uint16_t TGlobalRegister::FindMaxMateIndexes(std::set<uint64_t>* pIndexes, uint32_t limit, bool bUseCache) {
    uint64_t wanted = limit;
    if (bUseCache && pIndexes) {
        std::set<uint64_t> cached;
        const uint16_t value = ReadMaxMateIndexCache(cached);
        if (value != 0xFFFF) {
            *pIndexes = std::move(cached);
            return value;
        }
        wanted = kUnlimited;
    }
    if (!pIndexes) wanted = 0;
    TPositionFilter filter(*this);
    const uint64_t count = GetIndexCount();

    if (m_pDiskFile) {
        TMaxScan scan;
        // Collects more candidates than wanted, because the filter may drop some: a limit of 100
        // collects up to 800. The test against the 32-bit range makes very large limits unlimited.
        scan.m_nRawLimit = wanted == kUnlimited || wanted > std::numeric_limits<uint32_t>::max() / 8 ? kUnlimited
                                                                                                     : 8 * wanted;
        {
            // The file has a single read position, so the seek and all the reads must run under
            // one lock; another reader in between would shift the index count.
            std::lock_guard<std::mutex> guard(g_csRegisterDiskRead);
            const unsigned width = m_nElementSize == 2 ? 2 : 1;
            std::vector<uint8_t> block(kDiskBlockBytes);
            if (fseeko(m_pDiskFile, 0, SEEK_SET) == 0) {
                uint64_t index = 0;
                for (;;) {
                    const size_t n = std::fread(block.data(), 1, block.size(), m_pDiskFile) / width;
                    for (size_t k = 0; k < n; ++k, ++index) {
                        // Index 0 stands for both kings on a1 and is no position, so its element
                        // is passed over here and in the plain and run-length scans.
                        if (index == 0) continue;
                        const uint16_t v = width == 2 ? uint16_t(block[2 * k] | (block[2 * k + 1] << 8)) : block[k];
                        // Unknown values must not win the maximum: 255 is skipped for bytes, and a
                        // negative 16-bit value is lowered to 0, which See ignores.
                        if (width == 1 && v == 255) continue;
                        scan.See(index, width == 2 ? uint16_t(std::max<int16_t>(int16_t(v), 0)) : v);
                    }
                    if (n * width < block.size()) break;
                }
            }
            MoveThroughFilter(filter, scan.m_raw, pIndexes, wanted);
            // An empty set is not written, because ReadMaxMateIndexCache rejects a file without
            // indexes.
            if (bUseCache && pIndexes && !pIndexes->empty()) WriteMaxMateIndexCache(int16_t(scan.m_nMax), *pIndexes);
        }
        return scan.m_nMax;
    }
    // Two-bit data holds working states of a generation instead of mate lengths, so it has no
    // maximum to report.
    if (m_bBitData) return 0;

    switch (m_nStorageKind) {
    case SK_PLAIN: {
        if (!m_pData) return 0;
        const uint64_t n = std::min(count, m_nDataIndexCount);
        // Unknown becomes -1 and so stays below the starting maximum of 0. The 2-byte value is
        // copied out because m_pData is a byte buffer.
        auto element = [&](uint64_t i) -> int {
            if (m_nElementSize == 2) {
                uint16_t v;
                std::memcpy(&v, m_pData + 2 * i, 2);
                return int16_t(v);
            }
            return m_pData[i] == 255 ? -1 : m_pData[i];
        };
        int m = 0;
        // The maximum is settled in a first pass, so the second can stop as soon as enough indexes
        // are found.
        for (uint64_t i = 1; i < n; ++i) m = std::max(m, element(i));
        if (m >= 1 && pIndexes)
            for (uint64_t i = 1; i < n && pIndexes->size() < wanted; ++i)
                if (element(i) == m && filter.Take(i)) pIndexes->insert(i);
        return uint16_t(m);
    }
    case SK_RUN_LENGTH: {
        if (!m_pData || m_nRunLengthSize < 8) return 0;
        uint32_t header[2];
        std::memcpy(header, m_pData, 8);
        const uint64_t total = std::min<uint64_t>(header[0], m_nRunLengthSize);
        const uint64_t blocks = header[1];
        // Two header words and one offset word per block come before the coded bytes: 3 blocks put
        // the data at byte 20. The 64-bit arithmetic keeps a huge block count from wrapping past
        // the test.
        const uint64_t area = (blocks + 2) * 4;
        if (area > total) return 0;
        uint8_t m = 0;
        // Reading the literals is enough, as a run only repeats a value that stood before it.
        for (uint64_t p = area; p < total; ++p)
            if (m_pData[p] < 0x80) m = std::max(m, m_pData[p]);
        if (m < 1 || !pIndexes) return m;
        // Blocks start at their offsets; a literal covers one position, a
        // run byte 0x80 + k repeats the previous value k + 1 times.
        for (uint64_t block = 0; block < blocks && pIndexes->size() < wanted; ++block) {
            uint32_t offset;
            std::memcpy(&offset, m_pData + 8 + block * 4, 4);
            // Offsets count from the start of the coded area. One that points past the data fails
            // the loop test and the block yields nothing.
            uint64_t p = area + offset;
            uint64_t pos = 0;
            uint8_t last = 0;
            while (p < total && pos < kRunLengthBlock && pIndexes->size() < wanted) {
                const uint8_t b = m_pData[p++];
                // Byte 0xFF is not a run but a literal for one position. For the bytes 5, 0x82 the
                // literal covers position 0 and the run repeats 5 over positions 1 to 3.
                const bool run = b >= 0x80 && b <= 0xFE;
                const uint64_t covered = run ? uint64_t(b - 0x80u) + 1 : 1;
                const uint8_t value = run ? last : b;
                if (value == m)
                    for (uint64_t k = 0; k < covered && pos + k < kRunLengthBlock && pIndexes->size() < wanted; ++k) {
                        const uint64_t index = block * kRunLengthBlock + pos + k;
                        if (index != 0 && index < count && filter.Take(index)) pIndexes->insert(index);
                    }
                pos += covered;
                last = value;
            }
        }
        return m;
    }
    case SK_PACKED: {
        if (!m_pPackedBuffer) return 0;
        std::set<uint64_t> raw;
        const uint32_t rawLimit = wanted == kUnlimited ? std::numeric_limits<uint32_t>::max() : uint32_t(wanted);
        const uint16_t m = m_pPackedBuffer->FindMaxValueIndexes(raw, rawLimit);
        if (pIndexes) {
            // The set hands the indexes over in ascending order, so the lowest index of each
            // placement is the one kept.
            MoveThroughFilter(filter, std::vector<uint64_t>(raw.begin(), raw.end()), pIndexes, wanted);
            if (bUseCache && !pIndexes->empty()) WriteMaxMateIndexCache(int16_t(m), *pIndexes);
        }
        return m;
    }
    // Throws a std::string, which a handler for std::exception does not catch.
    default: throw std::string("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
    }
}

// Call this before browsing another register: the set is refilled only when empty, so the old
// indexes would otherwise be decoded with the new register. The cursor is reset because clearing
// invalidates iterators into the set.
void ClearMaxMateBrowsing() {
    g_maxMateBrowsing.clear();
    g_maxMateCursor = g_maxMateBrowsing.end();
}

size_t GetMaxMateBrowsingSize() { return g_maxMateBrowsing.size(); }

// An empty set gives false, which tells "nothing loaded" from "all entries passed".
bool IsMaxMateCursorAtEnd() { return !g_maxMateBrowsing.empty() && g_maxMateCursor == g_maxMateBrowsing.end(); }


namespace {

void FillBrowsingWhenEmpty(TGlobalRegister& r) {
    if (!g_maxMateBrowsing.empty()) return;
    r.FindMaxMateIndexes(&g_maxMateBrowsing, 2048, true);
    // The fill may replace the whole set, so the cursor has to be taken anew. A set that stays
    // empty is searched for again on the next call.
    g_maxMateCursor = g_maxMateBrowsing.begin();
}

// One index back over the browsing set; false when already at the first.
bool StepMaxMateCursorBack(std::set<uint64_t>::iterator& cursor) {
    if (cursor == g_maxMateBrowsing.begin()) return false;
    --cursor;
    return true;
}

// Every listed square must hold a black pawn kind; a square number of 64 or more refuses the
// position. A null or empty list accepts everything, and entries after the 23rd are not looked at.
bool Accepted(const TChessboard& board, const TSquareList* pSquares) {
    if (!pSquares) return true;
    for (unsigned k = 0; k < pSquares->m_nCount && k < 23; ++k) {
        const uint8_t square = pSquares->m_aSquares[k];
        if (square >= 64 || !IsBlackPawnKind(board.m_aSquares[square])) return false;
    }
    return true;
}

// Turns plies into full moves: 1 ply gives 1, 5 plies give 5 / 2 + 1 = 3, and 0 stays 0.
uint16_t MovesOf(int16_t plies) { return plies == 0 ? 0 : uint16_t(int16_t(plies / 2 + 1)); }

bool Decode(const TGlobalRegister& r, uint64_t index, TChessboard& board) {
    return r.m_bHalfBoard ? r.IndexToPositionHalfBoardOrCustom(index, board)
                          : r.IndexToPositionTriangleOrCustom(index, board);
}

} // namespace

// Shows the next accepted position and returns its mate length in moves, or 0 at the end of the
// set. The cursor is left one past the position shown, which PreviousMaxMatePosition relies on.
// The board is also written for positions that are then refused, and pSkipped is added to, not
// reset.
uint16_t TGlobalRegister::NextMaxMatePosition(TChessboard& board, const TSquareList* pSquares, int64_t* pSkipped) {
    FillBrowsingWhenEmpty(*this);
    while (g_maxMateCursor != g_maxMateBrowsing.end()) {
        const uint64_t index = *g_maxMateCursor++;
        Decode(*this, index, board);
        if (!Accepted(board, pSquares)) {
            if (pSkipped) ++*pSkipped;
            continue;
        }
        return MovesOf(ReadValueByIndex(index));
    }
    return 0;
}

uint16_t TGlobalRegister::PreviousMaxMatePosition(TChessboard& board, const TSquareList* pSquares, int64_t* pSkipped) {
    FillBrowsingWhenEmpty(*this);
    // The cursor stands after the position shown; at the first one nothing
    // changes.
    auto shown = g_maxMateCursor;
    // Right after a fill the cursor is at the first entry and nothing has been shown, so this
    // returns 0xFFFF as well.
    if (!StepMaxMateCursorBack(shown)) return 0xFFFF;
    int64_t skipped = 0;
    // The search starts one entry before the position shown. The count rises only after a refusal,
    // as an accepted position returns first.
    for (auto c = shown; StepMaxMateCursorBack(c); ++skipped) {
        const uint64_t index = *c;
        // Decoding goes to a copy, so the board, the cursor and pSkipped stay as they were when no
        // earlier position is accepted.
        TChessboard trial = board;
        Decode(*this, index, trial);
        if (Accepted(trial, pSquares)) {
            board = trial;
            // Restores the rule that the cursor stands after the position shown: going back from
            // the third entry to the second leaves it on the third, which the next forward step
            // then shows.
            g_maxMateCursor = std::next(c);
            if (pSkipped) *pSkipped += skipped;
            return MovesOf(ReadValueByIndex(index));
        }
    }
    return 0xFFFF;
}
