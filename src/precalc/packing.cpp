// Offers to pack a data file kept on disk into smaller forms: the run-length
// image, the LZW random-access file and the bucketed LZ4e file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "precalc/packed_buffer.h"

namespace {

// Source elements per block. Runs are cut at multiples of this, so the data at each table offset
// starts with a value byte and a block can be expanded without the one before it.
constexpr uint64_t kRunLengthBlock = 2048;

std::wstring Wide(const std::filesystem::path& path) { return path.wstring(); }

bool Polish() { return LanguageId.load() == 0; }

std::wstring Caption(TBoxKind kind) { return BoxCaption(kind, LanguageId.load()); }

// Writes the low byte first whatever the byte order of the host. The caller must have sized out to
// hold at + 4 bytes.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(v >> (8 * k));
}

} // namespace

// Lays out the image as total size, block count, one 32-bit offset per block, then the runs.
// Offsets count from the start of the runs, not of the image. Five bytes of value 7 become 7, 131.
// Value 255 is accepted, because run bytes end at 254.
bool BuildRunLengthImage(const uint8_t* data, uint64_t count, std::vector<uint8_t>& image) {
    // Rounds up, so 2049 elements take two blocks.
    const uint64_t blocks = (count + kRunLengthBlock - 1) / kRunLengthBlock;
    if (blocks > UINT32_MAX / 4 - 2) return false;
    std::vector<uint32_t> offsets{0};
    std::vector<uint8_t> runs;
    uint64_t last = kRunLengthBlock - 1;
    for (uint64_t s = 0; s < count; ++s) {
        const uint8_t v = data[s];
        // Such values cannot be told from run bytes.
        if (v >= 128 && v <= 254) return false;
        runs.push_back(v);
        uint64_t run = 1;
        // The run stops at 128 elements because its byte would otherwise pass 254, and at s ==
        // last because a run must not cross into the next block.
        while (s + 1 < count && data[s + 1] == v && run < 128 && s < last) {
            ++s;
            ++run;
        }
        // Maps lengths 2 to 128 onto 128 to 254. A single value gets no run byte.
        if (run >= 2) runs.push_back(uint8_t(run + 126));
        // The size test keeps a last block that ends exactly on the boundary from adding an offset
        // for a block that does not exist. With 4096 elements, s = 2047 adds the second offset and
        // s = 4095 adds none.
        if (s == last) {
            last += kRunLengthBlock;
            if (offsets.size() < blocks) offsets.push_back(uint32_t(runs.size()));
        }
        if (runs.size() > UINT32_MAX / 2) return false;
    }
    const uint64_t size = runs.size() + (blocks + 2) * 4;
    image.assign(size_t(size), 0);
    PutU32(image, 0, uint32_t(size));
    PutU32(image, 4, uint32_t(blocks));
    for (size_t k = 0; k < offsets.size(); ++k) PutU32(image, 8 + 4 * k, offsets[k]);
    std::memcpy(image.data() + (blocks + 2) * 4, runs.data(), runs.size());
    return true;
}

// Data still on disk are first loaded whole, and the register goes on working from memory even
// when the user then declines the packed file.
bool TGlobalRegister::PackRunLength(const std::filesystem::path& name) {
    const uint64_t count = GetIndexCount();
    if (m_pDiskFile && !m_pData) {
        // Asks for at least one byte, so a null result can only mean that memory ran out.
        uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(count ? count : 1)));
        if (!data) {
            WindowHost().ShowInformation(L"Not enough memory", Caption(TBoxKind::Error));
            return false;
        }
        bool read;
        {
            // The seek and the read share one file position, so the lock has to span both.
            std::lock_guard<std::mutex> guard(g_csRegisterDiskRead);
            read = fseeko(m_pDiskFile, 0, SEEK_SET) == 0 && std::fread(data, 1, size_t(count), m_pDiskFile) == count;
        }
        if (!read) {
            std::free(data);
            WindowHost().ShowInformation(Polish() ? L"B\u0142\u0105d odczytu danych" : L"Error reading data from disk",
                                         Caption(TBoxKind::Error));
            return false;
        }
        // The file is closed only after a complete read, so a failed one leaves the register
        // working from disk. From here m_pData owns the malloc block.
        std::fclose(m_pDiskFile);
        m_pDiskFile = nullptr;
        m_pData = data;
        m_nDataIndexCount = count;
        m_nStorageKind = SK_PLAIN;
    }
    // The image codes byte values: two-byte data would be read as half their values.
    if (!m_pData || m_nElementSize != 1) return false;
    std::vector<uint8_t> image;
    bool built;
    try {
        // The smaller count keeps the builder within the elements that m_pData holds.
        built = BuildRunLengthImage(m_pData, std::min(count, m_nDataIndexCount), image);
    } catch (const std::bad_alloc&) {
        WindowHost().ShowInformation(Polish() ? L"Wyst\u0105pi\u0142 b\u0142\u0105d" : L"An error occurred",
                                     Caption(TBoxKind::Information));
        return false;
    }
    if (!built) return false;
    char question[96];
    // Shows the image size as a percentage of the element count: 500 bytes for 2000 elements reads
    // 25.00%, so lower is better.
    std::snprintf(question, sizeof question, "Possible mem.save ratio = %0.2f%%. Continue?",
                  double(image.size()) * 100.0 / double(count ? count : 1));
    if (!WindowHost().AskYesNo(std::wstring(question, question + std::strlen(question)), Caption(TBoxKind::Question)))
        return false;
    std::filesystem::path target;
    if (!GetPackedFileName(name, target, false) || !WriteLz4eFile(image.data(), image.size(), target) ||
        !WriteDataChecksum(target, m_sType)) {
        WindowHost().ShowInformation(Polish() ? L"Wyst\u0105pi\u0142 b\u0142\u0105d" : L"An error occurred",
                                     Caption(TBoxKind::Information));
        return false;
    }
    return true;
}

// The setting and the level both gate the offers: run-length needs 1, LZW 2 and LZ4e 3 in each.
void TGlobalRegister::OfferPacking(const std::filesystem::path& name, int level) {
    const int ask = AskForGlobalRegisterRecompression.load();
    if (ask == 0) return;
    const size_t letters = m_sType.size();
    if (level >= 1 && letters == 3 &&
        WindowHost().AskYesNo((Polish() ? L"Czy przygotowa\u0107 spakowan\u0105 wersj\u0119 (simple for random access) "
                                          L"danych pliku "
                                        : L"Should prepare a compressed version (simple for random access) of file ") +
                                  Wide(name),
                              Caption(TBoxKind::Question)) &&
        PackRunLength(name))
        WindowHost().ShowInformation(Polish() ? L"Gotowe" : L"Done", Caption(TBoxKind::Information));
    // Tested after the run-length offer, because PackRunLength may have just changed the storage
    // kind to SK_PLAIN.
    if (m_nStorageKind != SK_PLAIN) return;
    // Bit 2 marks indexed groups and bit 4 two-byte elements, so a register with both gets 6.
    const uint16_t flags = uint16_t((m_bGroupsIndexed ? 2 : 0) | (m_nElementSize == 2 ? 4 : 0));
    const uint64_t count = GetIndexCount();
    if (ask >= 2 && level >= 2 && letters >= 3 &&
        WindowHost().AskYesNo((Polish() ? L"Czy przygotowa\u0107 spakowan\u0105 wersj\u0119 (LZW for random access) "
                                          L"danych pliku "
                                        : L"Should prepare a compressed version (LZW for random access) of file") +
                                  Wide(name),
                              Caption(TBoxKind::Question))) {
        std::unique_ptr<RandomAccessLZWBuffer::CRandomAccessPackedBufferBase> packer;
        if (m_nElementSize == 2) packer = std::make_unique<RandomAccessLZWBuffer::CPackedWriter16>();
        else packer = std::make_unique<RandomAccessLZWBuffer::CPackedWriter8>();
        std::filesystem::path target;
        bool ok = GetPackedFileName(name, target, true);
        // The old checksum goes before the target is rewritten, so a packing that fails midway
        // leaves no checksum describing earlier contents.
        if (ok) RemoveDataChecksum(target);
        if (ok && !m_pDiskFile) {
            // No read past data that hold fewer elements than the type has.
            ok = m_pData && m_nDataIndexCount >= count && packer->PackFromData(count, m_pData) &&
                 packer->SaveToFile(target, true, flags);
        } else if (ok) {
            std::lock_guard<std::mutex> guard(g_csRegisterDiskRead);
            ok = fseeko(m_pDiskFile, 0, SEEK_SET) == 0 && packer->PackFile(target, m_pDiskFile, count, flags);
        }
        ok = ok && WriteDataChecksum(target, m_sType);
        if (!ok) WindowHost().ShowInformation(L"An error occurred.", Caption(TBoxKind::Information));
    }
    if (ask >= 3 && level >= 3 && letters >= 3 &&
        WindowHost().AskYesNo(L"Czy przygotowa\u0107 spakowan\u0105 wersj\u0119 (LZ4e for random access) danych pliku " +
                                  Wide(name),
                              Caption(TBoxKind::Question)) &&
        m_pDiskFile) {
        std::filesystem::path target;
        bool ok = GetPackedFileName(name, target, false);
        if (ok) {
            RemoveDataChecksum(target);
            std::lock_guard<std::mutex> guard(g_csRegisterDiskRead);
            // This packer takes bytes, not elements: 1000 two-byte entries are passed as 2000.
            ok = fseeko(m_pDiskFile, 0, SEEK_SET) == 0 &&
                 PackFileLz4eBuckets(target, m_pDiskFile, count * m_nElementSize, flags) && WriteDataChecksum(target, m_sType);
        }
        if (!ok)
            WindowHost().ShowInformation(Polish() ? L"Wyst\u0105pi\u0142 b\u0142\u0105d." : L"An error occurred.",
                                         Caption(TBoxKind::Information));
    }
}
