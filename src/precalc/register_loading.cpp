// Filling a register from its data files: the choice among the plain file,
// the whole-file LZ4 image and the packed forms, the memory reservation with
// eviction of unused registers, and the update file of a generation. Every
// size read from a file is checked before it is used.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "precalc/packed_buffer.h"
#include "problem/text_utils.h"

namespace {

// Whole images must fit in this share of the physical memory.
uint64_t PhysicalLimit(bool bGeneration) {
    const uint64_t total = GetTotalPhysicalMemory();
    const uint64_t limit = bGeneration ? total / 4 * 3 : total / 2;
    return std::min<uint64_t>(limit, uint64_t(INT64_MAX));
}

// The data files are the program's own: a link, a FIFO or a folder under
// such a name is no data (logged once), never read through.
bool NamesFile(const std::filesystem::path& path) {
    if (path.empty()) return false;
    if (IsForeignAtOwnName(path)) {
        LogNotReadOwnFile(path);
        return false;
    }
    return FileExists(Utf8ToWide(path.string()));
}

uint64_t FileSizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? ~uint64_t(0) : size;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

void ShowQuotaMessage() {
    WindowHost().ShowUnownedInformation(L"Cannot load subregister: memory quota for data generation exceeded", L"Warning");
}

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The header of a packed file: size (bit 63 kept), element count, block size, flags.
struct TPackedFileHeader {
    uint64_t m_nSize = 0;
    uint64_t m_nCount = 0;
    uint32_t m_nBlockSize = 0;
    uint16_t m_nFlags = 0;
};

bool ReadPackedFileHeader(const std::filesystem::path& path, TPackedFileHeader& header) {
    std::FILE* f = OpenOwnFile(path, TOwnAccess::Read);
    if (!f) return false;
    uint8_t bytes[RandomAccessLZWBuffer::kPackedHeaderSize];
    const bool whole = std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
    std::fclose(f);
    if (!whole) return false;
    std::memcpy(&header.m_nSize, bytes, 8);
    std::memcpy(&header.m_nCount, bytes + 8, 8);
    header.m_nBlockSize = ReadU32(bytes + 16);
    std::memcpy(&header.m_nFlags, bytes + 24, 2);
    return true;
}

// Said when the data of a type look unfinished, in every language.
std::wstring IncompleteDataText(const std::string& type) {
    return L"Dane dla pozycji typu " + Wide(type) + L" wygl\u0105daj\u0105 na nie do ko\u0144ca wygenerowane.";
}

// Loads run inside painting and under the set's locks: the box is queued,
// once per type and cause in a run, so that it neither re-enters the paint
// nor stalls every navigation and solve start.
void ShowIncompleteData(const std::string& type, bool used) {
    const int language = LanguageId.load();
    PostNoticeOnce("incomplete:" + type + (used ? ":used" : ""), TBoxKind::Information,
                   IncompleteDataText(type), BoxCaption(TBoxKind::Warning, language));
}

// Data held only packed while neither form of using them is open: a line
// in the log and a box once per type, with the reason, instead of a type
// that silently has no data.
void ReportPackedDataUnused(const std::filesystem::path& packed, const std::string& type, int packedUse,
                            bool forcedDisk) {
    const std::string reason = forcedDisk ? "GlobalRegisterForceDiskAccess=1" : "not enough memory";
    const std::string setting = "UseDataPackedForRandomAccess=" + std::to_string(packedUse);
    const std::wstring wideSetting = Utf8ToWide(setting);
    WriteGuiLog("%s", ("Precalculated data file " + packed.string() +
                       " is not used: the data are only packed, " + setting + " and they cannot be unpacked into memory (" +
                       reason + ").")
                          .c_str());
    const std::wstring name = Utf8ToWide(packed.string()), t = Utf8ToWide(type);
    const std::wstring text = SelectTextByLanguage(
        L"Dane dla pozycji typu " + t + L" nie są używane: zawiera je tylko spakowany plik " + name +
            L", którego nie czyta się z dysku (" + wideSetting + L") i nie można go rozpakować do "
            L"pamięci (" + (forcedDisk ? L"GlobalRegisterForceDiskAccess=1" : L"za mało pamięci") + L").",
        L"The data for positions of type " + t + L" are not used: only the packed file " + name +
            L" holds them, which is not read from disk (" + wideSetting + L") and cannot be unpacked "
            L"into memory (" + (forcedDisk ? L"GlobalRegisterForceDiskAccess=1" : L"not enough memory") + L").",
        L"Дані для позицій типу " + t + L" не використовуються: їх містить лише стиснений файл " + name +
            L", який не читається з диска (" + wideSetting + L") і не може бути розпакований у "
            L"пам'ять (" + (forcedDisk ? L"GlobalRegisterForceDiskAccess=1" : L"замало пам'яті") + L").");
    const int language = LanguageId.load();
    PostNoticeOnce("packed-unused:" + type, TBoxKind::Warning, text, BoxCaption(TBoxKind::Warning, language));
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

} // namespace

bool ReadDataFileImage(const std::filesystem::path& path, uint64_t maxBytes, std::vector<uint8_t>& image) {
    image.clear();
    try {
        switch (DataFileKindOf(path)) {
        case TDataFileKind::Plain: {
            const uint64_t size = FileSizeOf(path);
            if (size == ~uint64_t(0) || size > maxBytes) return false;
            std::FILE* f = OpenOwnFile(path, TOwnAccess::Read);
            if (!f) return false;
            image.resize(size_t(size));
            const bool whole = std::fread(image.data(), 1, image.size(), f) == image.size();
            std::fclose(f);
            return whole;
        }
        case TDataFileKind::Lz4: {
            std::unique_ptr<char[]> buffer;
            int64_t length = 0;
            if (FileSizeOf(path) > maxBytes + maxBytes / 128 + (1u << 20) ||
                !IsOwnRegularFile(path) || !ReadWholeFile(Utf8ToWide(path.string()), buffer, length) || length < 16)
                return false;
            uint8_t* out = nullptr;
            uint64_t outSize = 0;
            const bool decoded =
                DecompressLz4(reinterpret_cast<const uint8_t*>(buffer.get()), size_t(length), &out, &outSize);
            if (decoded && outSize <= maxBytes) image.assign(out, out + outSize);
            std::free(out);
            return decoded && outSize <= maxBytes;
        }
        case TDataFileKind::PackedLzw: {
            using namespace RandomAccessLZWBuffer;
            TPackedFileHeader h;
            if (!ReadPackedFileHeader(path, h) || (h.m_nBlockSize != 8192 && h.m_nBlockSize != 16384)) return false;
            const bool plain = (h.m_nSize & kPackedPlainBit) != 0;
            const bool wide = (h.m_nFlags & 4) != 0;
            if (h.m_nCount > maxBytes / (wide ? 2 : 1)) return false;
            std::unique_ptr<CRandomAccessPackedBufferBase> buffer;
            if (h.m_nBlockSize == 8192)
                buffer = wide ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader8K16(plain))
                              : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader8K8(plain));
            else
                buffer = wide ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader16K16(plain))
                              : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader16K8(plain));
            if (!buffer->LoadFromFile(path, false)) return false;
            const std::pair<void*, uint64_t> all = buffer->UnpackAll();
            if (!all.first) return false;
            const uint8_t* bytes = static_cast<const uint8_t*>(all.first);
            image.assign(bytes, bytes + all.second * buffer->GetElementSize());
            std::free(all.first);
            return true;
        }
        case TDataFileKind::PackedLz4:
            break;
        }
    } catch (const std::bad_alloc&) {
        image.clear();
    }
    return false;
}

bool TGlobalRegister::HasUnfinishedGeneration() const {
    // Blockade data keep 255 (unknown) for what a run has not settled.
    if (IsCustomType() || m_sType.empty()) return false;
    const bool bitMode = GetManCount() >= 6 || m_sType == "PPp";
    for (const bool alternative : {false, true}) {
        const std::filesystem::path data = GetFileName(0, false, alternative);
        if (data.empty()) continue;
        if (NamesFile(WithSuffix(data, ".SAVE_PENDING"))) return true;
        if (bitMode) {
            if (NamesFile(GetFileName(0, true, alternative))) return true;
            continue;
        }
        const std::filesystem::path iter = WithSuffix(data, ".iter");
        if (!NamesFile(iter)) continue;
        uint8_t bytes[4];
        std::FILE* f = OpenOwnFile(iter, TOwnAccess::Read);
        const bool read = f && std::fread(bytes, 1, 4, f) == 4;
        if (f) std::fclose(f);
        // Working values (127 unknown, bit 7 a pass mark) stay until the final pass.
        if (!read || int16_t(bytes[0] | (bytes[1] << 8)) < 255) return true;
    }
    return false;
}

bool ReserveRegisterMemory(uint64_t size, uint64_t typeCode) {
    TGlobalRegisterSet& set = g_globalRegisterSet;
    const uint64_t quota = PrecalculatedDataMemoryQuota();
    const bool generation = set.HasGenerationRunning();
    if (size >= quota) {
        if (generation) ShowQuotaMessage();
        return false;
    }
    std::lock_guard<std::recursive_mutex> setGuard(set.m_csSet);
    uint64_t used;
    {
        std::lock_guard<std::mutex> guard(g_csLoadQueue);
        const auto it = g_mapLoadQueue.find(typeCode);
        if (it != g_mapLoadQueue.end()) it->second = size;
        used = set.GetMemoryUsageExcept(typeCode);
    }
    int64_t headroom = int64_t(quota) - int64_t(used);
    if (headroom >= int64_t(size)) return true;
    const uint64_t workingSet = GetProcessWorkingSetSize();
    if (used > workingSet) {
        headroom = int64_t(quota) - int64_t((used + workingSet) / 2);
        if (headroom >= int64_t(size)) return true;
    }
    int64_t toFree = int64_t(size) - headroom;
    TRegisterLruOrder order;
    set.BuildLruOrder(order);
    std::set<TGlobalRegister*> evicted;
    for (int pass = 0; pass < 3 && toFree > 0; ++pass) {
        for (const auto& [tick, records] : order) {
            for (const TRegisterLruRecord& record : records) {
                if (toFree <= 0) break;
                TGlobalRegister* p = record.m_pRegister;
                if (!p || evicted.count(p)) continue;
                std::lock_guard<std::recursive_mutex> useGuard(set.m_csUse);
                const auto use = set.m_mapUse.find(p);
                if (use == set.m_mapUse.end() || use->second.m_nUseCount != 0) continue;
                {
                    std::lock_guard<std::mutex> guard(g_csLoadQueue);
                    if (g_mapLoadQueue.count(p->m_nTypeCode)) continue;
                }
                evicted.insert(p);
                const uint64_t memory = p->GetMemoryUsage();
                set.UnloadRegister(p, false);
                toFree -= int64_t(memory);
            }
            if (toFree <= 0) break;
        }
    }
    if (toFree <= 0) return true;
    if (generation) ShowQuotaMessage();
    return false;
}

void ReserveShortVectorCapacity(std::vector<int16_t>& values) { values.reserve(16384); }

bool TGlobalRegister::Load(bool bGenerationRunning, bool bQuickerMateDeepening) {
    if (m_sType.empty()) return false;
    m_loadedFile.clear();
    // Unfinished data would answer "no mate" or a wrong length where the run
    // has not reached yet: the type stays without data, except for the run
    // that generates or checks it.
    const bool bOwnRun = g_globalRegisterSet.IsTypeGenerating(m_sType);
    m_bLoadedForOwnRun = bOwnRun ? 1 : 0;
    if (!bOwnRun && HasUnfinishedGeneration()) {
        ShowIncompleteData(m_sType, false);
        return false;
    }
    const std::filesystem::path plain = GetFileName(0, false, false), plainAlt = GetFileName(0, false, true);
    const std::filesystem::path lz4 = GetFileName(1, false, false), lz4Alt = GetFileName(1, false, true);
    const std::filesystem::path lzw = GetFileName(2, false, false), lzwAlt = GetFileName(2, false, true);
    const std::filesystem::path bucketed = GetFileName(3, false, false), bucketedAlt = GetFileName(3, false, true);
    uint64_t count = GetIndexCount();
    const uint64_t quota = PrecalculatedDataMemoryQuota();
    const uint64_t limit = PhysicalLimit(bGenerationRunning);
    bool bDisk = GlobalRegisterForceDiskAccess.load() != 0 && !bQuickerMateDeepening;

    if (!bDisk && !bGenerationRunning) {
        if (count >= quota) {
            bDisk = true;
        } else {
            std::lock_guard<std::recursive_mutex> setGuard(g_globalRegisterSet.m_csSet);
            uint64_t used;
            {
                std::lock_guard<std::mutex> guard(g_csLoadQueue);
                const auto it = g_mapLoadQueue.find(m_nTypeCode);
                if (it != g_mapLoadQueue.end()) it->second = count;
                used = g_globalRegisterSet.GetMemoryUsageExcept(m_nTypeCode);
            }
            if (int64_t(quota) - int64_t(used) < int64_t(count)) {
                const uint64_t workingSet = GetProcessWorkingSetSize();
                if (used <= workingSet || int64_t(quota) - int64_t((used + workingSet) / 2) < int64_t(count))
                    bDisk = true;
            }
        }
    }

    // A file that failed is not read (and reported) a second time.
    bool lz4Tried = false;
    auto tryLz4 = [&]() {
        if (lz4Tried) return false;
        lz4Tried = true;
        for (const auto& name : {lz4, lz4Alt})
            if (NamesFile(name)) {
                if (LoadLz4File(name)) return true;
                bDisk = true;
            }
        return false;
    };
    auto plainName = [&]() -> std::filesystem::path {
        if (NamesFile(plainAlt)) return plainAlt;
        if (NamesFile(plain)) return plain;
        return {};
    };

    std::filesystem::path file;
    if (!bDisk) {
        if (tryLz4()) return true;
        file = plainName();
    }
    if (file.empty()) {
        const uint8_t packedUse = UseDataPackedForRandomAccess.load();
        if (packedUse >= 2)
            for (const auto& name : {lzwAlt, lzw})
                if (NamesFile(name)) return LoadPackedLzwFile(name, bDisk, false);
        if (packedUse >= 3 && (NamesFile(bucketedAlt) || NamesFile(bucketed))) return false;
        if (bDisk) {
            if (tryLz4()) return true;
            file = plainName();
            if (file.empty() && !(bGenerationRunning && !m_bBitData)) {
                for (const auto& name : {lzwAlt, lzw})
                    if (NamesFile(name)) {
                        ReportPackedDataUnused(name, m_sType, packedUse, GlobalRegisterForceDiskAccess.load() != 0);
                        break;
                    }
                return false;
            }
        }
        if (file.empty()) return LoadUnpackedFromPackedFile(lzw, lzwAlt, bDisk, bGenerationRunning);
    }

    // ---- The plain file ----
    // The run of the type reads its own working files, which have no record.
    if (!bOwnRun && !IsDataFileIntact(file, m_sType)) return false;
    const int flags = ReadFirstByteOfFile(file);
    const bool ordinaryWide = !IsCustomType() && m_sType.size() >= 4;
    if (ordinaryWide) {
        m_bGroupsIndexed = flags >= 0 && (flags & 2) ? 1 : 0;
        if (m_bGroupsIndexed) {
            if (!SetUpGroupMappings()) return false;
            ComputeIndexMultipliers(m_anIndexMultipliers);
        }
    }
    m_nElementSize = ordinaryWide && flags >= 0 && (flags & 4) ? 2 : 1;
    count = GetIndexCount();
    const uint64_t size = FileSizeOf(file);
    // Without indexes an empty file would pass for a state file.
    if (size == count / 4 && count >= 4) {
        if (m_pUpdateFile) std::fclose(m_pUpdateFile);
        m_pUpdateFile = OpenOwnFile(GetFileName(0, true, false), TOwnAccess::Update);
        if (!m_pUpdateFile) return false;
        m_vecPendingIndexes.reserve(16384);
        ReserveShortVectorCapacity(m_vecPendingValues);
        m_vecFlushIndexes.reserve(16384);
        ReserveShortVectorCapacity(m_vecFlushValues);
        m_bBitData = 1;
        const int updateFlags = std::fgetc(m_pUpdateFile);
        if (updateFlags == EOF) {
            std::fclose(m_pUpdateFile);
            m_pUpdateFile = nullptr;
            m_bBitData = 0;
            return false;
        }
        m_nUpdateFilePos = 1;
        m_nElementSize = (updateFlags & 4) && m_sType.size() >= 4 ? 2 : 1;
    } else {
        m_bBitData = 0;
        if (size != uint64_t(m_nElementSize) * count)
            PostNoticeOnce("size:" + file.string(), TBoxKind::Warning,
                           L"Data file size and/or its header seems improper:\n\n" + file.wstring() +
                               L"\n\nFile size=" + std::to_wstring(size) + L"\nExpected file size=" +
                               std::to_wstring(uint64_t(m_nElementSize) * count),
                           BoxCaption(TBoxKind::Warning, LanguageId.load()));
    }
    // A file that cannot be measured has gone or cannot be read: no data rather than a read of it.
    if (size == ~uint64_t(0)) return false;

    if (size < quota / 4 || size == 0 || m_bBitData || bGenerationRunning) {
        std::FILE* f = OpenOwnFile(file, TOwnAccess::Read);
        if (!f) return false;
        const int b0 = std::fgetc(f);
        if (b0 == EOF) {
            std::fclose(f);
            return false;
        }
        if (m_bHalfBoard && ((b0 & 1) || m_bBitData)) m_bPawnsOn48Squares = 1;
        std::free(m_pData);
        m_pData = nullptr;
        m_nDataIndexCount = 0;
        uint8_t* data = nullptr;
        // The generation loops read and write their own type's data in memory:
        // for the type a run generates the disk preference gives way to the
        // memory load (its writes would otherwise go into no array).
        if (((size <= limit && (!bDisk || bOwnRun)) || m_bBitData) &&
            (m_bBitData || ReserveRegisterMemory(size, m_nTypeCode)) &&
            size <= SIZE_MAX)
            data = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (data) {
            data[0] = uint8_t(b0);
            const bool complete = std::fread(data + 1, 1, size_t(size - 1), f) == size - 1;
            std::fclose(f);
            if (!complete) {
                std::free(data);
                return false;
            }
            m_pData = data;
            m_nStorageKind = SK_PLAIN;
            m_loadedFile = file;
            m_bPawnsOn48Squares = data[0] & 1;
            if (!m_bBitData) m_nElementSize = ordinaryWide && (data[0] & 4) ? 2 : 1;
            // Probes stop at the end of what the file holds.
            const uint64_t held = m_bBitData ? size * 4 : size / m_nElementSize;
            m_nDataIndexCount = std::min(held, GetIndexCount());
            // Finished ordinary data never hold 255: the file is a run's working copy.
            const bool custom = IsCustomType();
            if (!m_bBitData && (custom ? !bGenerationRunning : !bOwnRun) && size > 1 && m_nElementSize == 1 &&
                std::memchr(data + 1, 255, size_t(size - 1))) {
                ShowIncompleteData(m_sType, custom);
                if (!custom) {
                    std::free(m_pData);
                    m_pData = nullptr;
                    m_nDataIndexCount = 0;
                    return false;
                }
            }
            return true;
        }
        std::fclose(f);
        if (m_bBitData) return false;
    }
    m_pDiskFile = OpenOwnFile(file, TOwnAccess::Read);
    if (m_pDiskFile) m_loadedFile = file;
    if (m_pDiskFile) OfferPacking(file, 3);
    return m_pDiskFile != nullptr;
}

bool TGlobalRegister::LoadLz4File(const std::filesystem::path& path) {
    if (!g_globalRegisterSet.IsTypeGenerating(m_sType) && !IsDataFileIntact(path, m_sType)) return false;
    const uint64_t count = GetIndexCount();
    const uint64_t limit = PhysicalLimit(g_globalRegisterSet.HasGenerationRunning());
    if (count == 0 || count > limit || !ReserveRegisterMemory(count, m_nTypeCode)) return false;
    std::free(m_pData);
    m_pData = nullptr;
    m_nDataIndexCount = 0;
    // A compressed image is never larger than the plain one by more than
    // the coding's worst case: a larger file is refused before it is read.
    // A file that does not decode is named in a box and the log: refused
    // unseen, the type reads as one without data.
    const auto damaged = [this, &path] {
        ReportDamagedDataFile(path, m_sType);
        return false;
    };
    // Not the program's own file (a link, a FIFO): no data, never damaged data.
    if (!NamesFile(path)) return false;
    const uint64_t fileSize = FileSizeOf(path);
    if (fileSize == ~uint64_t(0) || fileSize > count + count / 128 + (1u << 20)) return damaged();
    std::unique_ptr<char[]> buffer;
    int64_t length = 0;
    if (!ReadWholeFile(Utf8ToWide(path.string()), buffer, length) || length < 16) return damaged();
    const uint8_t* const image = reinterpret_cast<const uint8_t*>(buffer.get());
    const bool container = image[0] == 'l' && image[1] == 'z' && image[2] == '4' && (image[3] == ' ' || image[3] == 'e');
    if (!container && !(image[0] == 'L' && image[1] == 'Z' && image[2] == '4')) return damaged();
    const uint64_t declared = ReadU32(image + (!container && image[3] == '2' ? 12 : 4));
    // The image of this type's plain file: a larger declared size is a damaged file.
    if (declared == 0 || declared > count) return damaged();
    uint8_t* out = nullptr;
    uint64_t outSize = 0;
    if (!DecompressLz4(image, size_t(length), &out, &outSize) || outSize != declared) {
        std::free(out);
        return damaged();
    }
    m_pData = out;
    m_nElementSize = 1;
    m_nDataIndexCount = outSize;
    m_nStorageKind = SK_PLAIN;
    m_loadedFile = path;
    // A developer's copy of the decoded image (never more than was decoded).
    if (CustomizedVersion.load() && WindowHost().AreControlAndShiftDown()) {
        std::filesystem::path copy = path;
        copy += ".unpacked";
        if (std::FILE* f = OpenOwnFile(copy, TOwnAccess::Write)) {
            std::fwrite(out, 1, size_t(std::min(count, outSize)), f);
            std::fclose(f);
        }
    }
    return true;
}

bool TGlobalRegister::LoadPackedLzwFile(const std::filesystem::path& path, bool bKeepOnDisk, bool bSkipQuota) {
    using namespace RandomAccessLZWBuffer;
    if (!g_globalRegisterSet.IsTypeGenerating(m_sType) && !IsDataFileIntact(path, m_sType)) return false;
    // A file whose layout does not hold is named in a box and the log:
    // refused unseen, the type reads as one without data.
    const auto damaged = [this, &path] {
        ReportDamagedDataFile(path, m_sType);
        return false;
    };
    TPackedFileHeader h;
    if (!ReadPackedFileHeader(path, h)) return damaged();
    const bool plain = (h.m_nSize & kPackedPlainBit) != 0;
    const uint64_t size = h.m_nSize & ~kPackedPlainBit;
    const uint64_t count = h.m_nCount;
    const uint32_t blockSize = h.m_nBlockSize;
    const uint16_t flags = h.m_nFlags;
    // The buffer checks the rest of the layout.
    if (blockSize != 8192 && blockSize != 16384) return damaged();
    if (size != FileSizeOf(path) || size < kPackedHeaderSize) return damaged();
    const uint64_t blocks = count / blockSize + (count % blockSize != 0);
    if (blocks > (size - kPackedHeaderSize) / 8) return damaged();

    m_bGroupsIndexed = (flags & 2) ? 1 : 0;
    if (m_bGroupsIndexed) {
        if (!SetUpGroupMappings()) return false;
        ComputeIndexMultipliers(m_anIndexMultipliers);
    }
    const bool wide = (flags & 4) && m_sType.size() >= 4;
    m_nElementSize = wide ? 2 : 1;
    std::unique_ptr<CRandomAccessPackedBufferBase> buffer;
    if (blockSize == 8192)
        buffer = wide ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader8K16(plain))
                      : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader8K8(plain));
    else
        buffer = wide ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader16K16(plain))
                      : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedReader16K8(plain));
    if (!buffer->LoadFromFile(path, bKeepOnDisk || size > PrecalculatedDataMemoryQuota() / 4)) return damaged();
    // The quota is asked for what the loaded buffer really holds.
    if (!bSkipQuota && !ReserveRegisterMemory(buffer->GetMemoryUsage(), m_nTypeCode)) return false;
    delete m_pPackedBuffer;
    m_pPackedBuffer = buffer.release();
    m_bBitData = 0;
    m_nStorageKind = SK_PACKED;
    m_loadedFile = path;
    return true;
}

bool TGlobalRegister::LoadUnpackedFromPackedFile(const std::filesystem::path& lzw, const std::filesystem::path& lzwAlt,
                                                 bool bDisk, bool bGenerationRunning) {
    if (UseDataPackedForRandomAccess.load() >= 2) return false;
    const std::filesystem::path* loaded = nullptr;
    if (NamesFile(lzwAlt) && LoadPackedLzwFile(lzwAlt, bDisk, false)) loaded = &lzwAlt;
    if (!loaded && NamesFile(lzw) && LoadPackedLzwFile(lzw, bDisk, bGenerationRunning)) loaded = &lzw;
    if (!loaded || !m_pPackedBuffer) return false;
    // An array beyond the physical memory is granted here and the process
    // killed while it is filled: such an array counts as not available.
    TPackedFileHeader h;
    const uint64_t bytes =
        ReadPackedFileHeader(*loaded, h) && h.m_nCount <= UINT64_MAX / 2 ? h.m_nCount * m_pPackedBuffer->GetElementSize() : UINT64_MAX;
    std::pair<void*, uint64_t> unpacked{nullptr, 0};
    if (bytes <= PhysicalLimit(bGenerationRunning)) unpacked = m_pPackedBuffer->UnpackAll();
    // Blocks that do not decode: the data are dropped, and the user is told which file.
    if (!unpacked.first && m_pPackedBuffer->TakeDamageNote()) ReportDamagedDataFile(*loaded, m_sType);
    if (!unpacked.first) {
        bool keepPacked = false;
        if (bGenerationRunning) {
            uint8_t answer = g_nUseDiskDataAnswer.load();
            if (answer == 255) {
                answer = WindowHost().AskYesNo(
                             L"Not enough memory to load all the data unpacked.\n\nLet program use some data from disk and decompress?",
                             BoxCaption(TBoxKind::Information, LanguageId.load()))
                             ? 1
                             : 0;
                g_nUseDiskDataAnswer = answer;
            }
            keepPacked = answer == 1;
        }
        if (!keepPacked) {
            delete m_pPackedBuffer;
            m_pPackedBuffer = nullptr;
            m_nStorageKind = SK_PLAIN;
        }
        return keepPacked;
    }
    std::free(m_pData);
    m_pData = static_cast<uint8_t*>(unpacked.first);
    m_nDataIndexCount = std::min(unpacked.second, GetIndexCount());
    if (AskIfSaveAfterDecompressAllToMem.load()) {
        const std::filesystem::path target = GetFileName(0, false, false);
        const int language = LanguageId.load();
        if (WindowHost().AskYesNo(L"Save full decompressed data file " + target.wstring() + L"?",
                                  BoxCaption(TBoxKind::Question, language))) {
            const uint64_t size = unpacked.second * m_pPackedBuffer->GetElementSize();
            RemoveDataChecksum(target);
            std::FILE* out = OpenOwnFile(target, TOwnAccess::Write);
            bool saved = out && std::fwrite(m_pData, 1, size_t(size), out) == size;
            if (out) saved = std::fclose(out) == 0 && saved;
            // Unpacked from a file that passed its check: the copy gets its record.
            saved = saved && WriteDataChecksum(target, m_sType);
            if (saved)
                WindowHost().ShowInformation(L"File saved.", L"Info");
            else
                WindowHost().ShowInformation(L"Error saving file " + target.wstring(),
                                             BoxCaption(TBoxKind::Information, language));
        }
    }
    delete m_pPackedBuffer;
    m_pPackedBuffer = nullptr;
    m_nStorageKind = SK_PLAIN;
    return true;
}

std::FILE* TGlobalRegister::OpenUpdateFile(const std::filesystem::path& path, uint64_t size) {
    try {
        m_vecPendingIndexes.reserve(16384);
        ReserveShortVectorCapacity(m_vecPendingValues);
        m_vecFlushIndexes.reserve(16384);
        ReserveShortVectorCapacity(m_vecFlushValues);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (IsForeignAtOwnName(path)) {
        LogNotSavedOwnFile(path);
        return nullptr;
    }
    std::FILE* f = OpenOwnFile(path, TOwnAccess::Update);
    if (!f) {
        f = OpenOwnFile(path, TOwnAccess::Write);
        if (!f) return nullptr;
        constexpr uint64_t kPiece = 1 << 20;
        std::vector<uint8_t> zeros;
        try {
            zeros.assign(size_t(std::min(size, kPiece)), 0);
        } catch (const std::bad_alloc&) {
            std::fclose(f);
            RemoveOwnFile(path);
            return nullptr;
        }
        for (uint64_t left = size; left > 0;) {
            const size_t piece = size_t(std::min(left, kPiece));
            if (std::fwrite(zeros.data(), 1, piece, f) != piece) {
                std::fclose(f);
                RemoveOwnFile(path);
                return nullptr;
            }
            left -= piece;
        }
        std::fclose(f);
        f = OpenOwnFile(path, TOwnAccess::Update);
        if (!f) return nullptr;
    }
    if (m_pUpdateFile) std::fclose(m_pUpdateFile);
    m_pUpdateFile = f;
    m_nUpdateFilePos = 0;
    std::fseek(f, 0, SEEK_SET);
    return f;
}
