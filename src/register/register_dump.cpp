#include "register/register_dump.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "precalc/lz4_codec.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/text_utils.h"
#include "register/register_keys.h"
#include "search/search_results.h"
#include "register/temporary_register.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1048576;

const char* const kTextEmpty = "Error - data file is empty.";
const char* const kTextAllocating = "Error allocating memory";
const char* const kTextReading = "Error reading file";
const char* const kTextLz4 = "An error occurred during LZ4 decompression.";
const char* const kTextLoadShort = "Error reading file in TAggregatedTemporaryChessboardRegister::Load";
const char* const kTextHeaderWrite = "Cannot write in TAggregatedTemporaryChessboardRegister::SaveExact";
const char* const kTextRecordWrite = "Cannot write to file in TRegisterCombinedMap::SaveExact";

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

void MakeHeader(uint8_t* out, int64_t key) {
    std::memset(out, 0xFF, 4);
    uint64_t k = uint64_t(key);
    for (int i = 0; i < 8; ++i) out[4 + i] = uint8_t(k >> (8 * i));
}

bool IsContainerMagic(const uint8_t* p) {
    return (p[0] == 'L' && p[1] == 'Z' && p[2] == '4' && (p[3] == ' ' || p[3] == 'e')) ||
           (p[0] == 'l' && p[1] == 'z' && p[2] == '4' && (p[3] == ' ' || p[3] == 'e'));
}

// The largest ply count that is odd and not above the problem's plies.
uint16_t FirstRound(uint16_t plies) { return (plies & 1) ? plies : uint16_t(plies ? plies - 1 : 0); }

// Whether a stored entry is written in round n.
bool BelongsToRound(uint16_t movesMate, uint16_t movesNoMate, uint16_t n) {
    return n >= movesMate && (movesNoMate == n || (movesMate == n && movesNoMate <= n));
}

// ---- Writing ----

// Where the stream goes: a file or a memory buffer, with the byte count of
// the dump so far and its limit.
class TDumpSink {
public:
    TDumpSink(std::FILE* file, uint64_t limit, uint64_t& count) : m_pFile(file), m_nLimit(limit), m_nCount(count) {}
    TDumpSink(std::vector<uint8_t>& buffer, uint64_t limit, uint64_t& count)
        : m_pBuffer(&buffer), m_nLimit(limit), m_nCount(count) {}

    void Header(int64_t key) {
        uint8_t bytes[kDumpHeaderSize];
        MakeHeader(bytes, key);
        Put(bytes, sizeof bytes, kTextHeaderWrite);
    }
    // False once the count has reached the limit: the dump ends here.
    bool Record(const uint8_t* squares, uint16_t movesMate, uint16_t movesNoMate) {
        uint8_t bytes[kDumpRecordSize];
        PutU16(bytes, movesMate);
        PutU16(bytes + 2, movesNoMate);
        std::memcpy(bytes + 4, squares, 64);
        Put(bytes, sizeof bytes, kTextRecordWrite);
        return !Full();
    }
    bool Full() const { return m_nLimit < kDumpRecordSize || m_nCount >= m_nLimit - (kDumpRecordSize - 1); }

private:
    void Put(const uint8_t* bytes, size_t size, const char* error) {
        if (m_pFile) {
            if (std::fwrite(bytes, 1, size, m_pFile) != size) throw std::string(error);
        } else {
            m_pBuffer->insert(m_pBuffer->end(), bytes, bytes + size);
        }
        m_nCount += size;
    }

    std::FILE* m_pFile = nullptr;
    std::vector<uint8_t>* m_pBuffer = nullptr;
    uint64_t m_nLimit;
    uint64_t& m_nCount;
};

// The round-n records of one hash table in bucket order, each bucket under
// its lock. False when the limit was reached.
bool SaveRecordsOfRound(const TRegisterCombinedMap& table, TDumpSink& sink, uint16_t n) {
    bool full = false;
    table.ForEachBucketLocked([&](const TRegisterEntry* entries, size_t count) {
        for (size_t i = 0; i < count && !full; ++i) {
            const TRegisterEntry& e = entries[i];
            if (!BelongsToRound(e.MovesMate, e.MovesNoMate, n)) continue;
            if (!sink.Record(e.m_aSquares, e.MovesMate, e.MovesNoMate)) full = true;
        }
        return !full;
    });
    return !full;
}

// Round n of the whole register: the exact table, then every sub-register
// in key order, each after its section header; `records` writes one table.
// Each table is held shared while it is written: an autosave runs beside the
// search, whose RemoveDoubtful would otherwise hand the blocks being read
// back to the pools.
template <class Records>
bool SaveRound(TAggregatedTemporaryChessboardRegister& reg, TDumpSink& sink, Records records) {
    const auto locked = [&](auto& table) {
        TSharedLockGuard hold(table.m_tableLock);
        return records(std::as_const(table.ExactTable()));
    };
    sink.Header(0);
    if (!locked(static_cast<TTemporaryChessboardRegister<0>&>(reg))) return false;
    // Sub-registers may be created meanwhile by the search threads: walk a
    // copy of the list of keys. A clear of the search may delete them while
    // an autosave runs beside it, so each is written under the register lock.
    for (const auto& [key, unused] : reg.SubRegisterSnapshot()) {
        sink.Header(key);
        bool fitted = true;
        reg.VisitSubRegister(key, [&](TTemporaryChessboardRegister<1>& sub) { fitted = locked(sub); });
        if (!fitted) return false;
    }
    return true;
}

// Round n into memory, each table by SaveExactToBuffer.
bool SaveRoundToBuffer(TAggregatedTemporaryChessboardRegister& reg, std::vector<uint8_t>& buffer, uint64_t size,
                       uint64_t& count, uint16_t n) {
    TDumpSink headers(buffer, size, count);
    return SaveRound(reg, headers, [&](const TRegisterCombinedMap& table) {
        return table.SaveExactToBuffer(buffer, size, count, n);
    });
}

std::function<void()> g_autoSavePackHook;
std::mutex g_autoSavePackHookLock;

// The packing of an autosave's stream, on a thread of its own that owns the
// stream: it reads nothing of the register, and a stop of the solve does
// not wait for it (the thread is left to finish and drop its result; the
// previous dump stays whole). Packed in place, the 1.1 million entries of
// the autosave stop test (a 75 MB stream) held a stop 1.3 to 1.7 s; the
// walk before it takes some 0.2 s and is not polled.
struct TAutoSavePackJob {
    std::vector<uint8_t> m_buffer;
    uint8_t* m_pPacked = nullptr;
    uint64_t m_nPackedSize = 0;
    bool m_bPacked = false;
    std::atomic<bool> m_bDone{false};
    std::function<void()> m_hook;
    ~TAutoSavePackJob() { std::free(m_pPacked); }
};

void RunAutoSavePackJob(const std::shared_ptr<TAutoSavePackJob>& job) {
    try {
        if (job->m_hook) job->m_hook();
        job->m_bPacked = PackLz4Container(job->m_buffer.data(), job->m_buffer.size(), &job->m_pPacked,
                                          &job->m_nPackedSize);
    } catch (...) {
        // No thread for a chunk, or no memory: written uncompressed.
        job->m_bPacked = false;
    }
    std::vector<uint8_t>().swap(job->m_buffer);
    job->m_bDone = true;
}

// Packs `buffer` (taken) for an autosave. False with `abandoned` set when the
// solve was stopped for every thread meanwhile; false alone when packing
// failed. On success the caller owns *packed.
bool PackForAutoSave(std::vector<uint8_t>& buffer, const TChessProblem& problem, uint8_t** packed,
                     uint64_t* packedSize, bool& abandoned) {
    auto job = std::make_shared<TAutoSavePackJob>();
    job->m_buffer.swap(buffer);
    {
        std::lock_guard<std::mutex> hold(g_autoSavePackHookLock);
        job->m_hook = g_autoSavePackHook;
    }
    std::thread packer;
    try {
        packer = std::thread(RunAutoSavePackJob, job);
    } catch (const std::system_error&) {
        RunAutoSavePackJob(job); // no thread: packed here, as before
    }
    while (!job->m_bDone.load()) {
        if (IsStopOfEveryThread(&problem)) {
            packer.detach();
            abandoned = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (packer.joinable()) packer.join();
    if (!job->m_bPacked) return false;
    *packed = job->m_pPacked;
    *packedSize = job->m_nPackedSize;
    job->m_pPacked = nullptr;
    return true;
}

// Room for the whole stream of an autosave, taken before the walk: growing
// the buffer as it fills copies it whole each time it doubles, which for a
// large register kept a stop waiting for hundreds of milliseconds. Every
// entry is written in one round at most; each round has a header per table.
size_t AutoSaveBufferReserve(TAggregatedTemporaryChessboardRegister& reg, uint64_t bufferLimit, int rounds) {
    const uint64_t tables = 1 + reg.SubRegisterSnapshot().size();
    const uint64_t stream = uint64_t(reg.GetElementCount()) * kDumpRecordSize +
                            tables * kDumpHeaderSize * uint64_t(std::max(rounds, 1));
    return size_t(std::min<uint64_t>(bufferLimit, std::max<uint64_t>(stream, 64 * kMiB)));
}

void Show(const TDumpMessageSink& window, bool bQuiet, const std::string& text, const std::string& caption) {
    if (!bQuiet && window) window(text, caption);
}

std::string PathText(const fs::path& path) { return path.string(); }

// The dump's messages and captions, in the language of the user interface.
std::string InformationCaption() { return SelectTextByLanguage("Informacja", "Information", "Інформація"); }
std::string WarningCaption() { return SelectTextByLanguage("Ostrzeżenie", "Warning", "Увага"); }
std::string NoCompressionText() {
    return SelectTextByLanguage("Kompresja zostanie pominięta - brak pamięci na przydzielenie bufora.",
                                "Compression will be skipped - not enough memory to allocate buffer.",
                                "Стиснення буде пропущено - недостатньо пам'яті для виділення буфера.");
}
std::string OpenErrorText() {
    return SelectTextByLanguage("Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу ");
}
std::string WriteErrorText() {
    return SelectTextByLanguage("Błąd zapisu do pliku ", "Error writing to file ", "Помилка запису у файл ");
}
std::string CreatedText(const fs::path& path, int firstMoves, int stoppedMoves) {
    std::string text = SelectTextByLanguage("Utworzono plik: ", "File created: ", "Файл створено: ") + PathText(path);
    if (stoppedMoves > 0)
        text += SelectTextByLanguage("\n\nPozycje, które zmieściły się w wymaganym rozmiarze, są od #",
                                     "\n\nPositions that fitted in the required size start from #",
                                     "\n\nПозиції, що вмістилися у потрібний розмір, починаються від #") +
                std::to_string(firstMoves) + SelectTextByLanguage(" do #", " to #", " до #") +
                std::to_string(stoppedMoves) + ".";
    return text;
}

// ---- Reading ----

// A byte source: the rest of a file or a memory range.
class TByteSource {
public:
    explicit TByteSource(std::FILE* file) : m_pFile(file) {}
    TByteSource(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    size_t Read(uint8_t* out, size_t size) {
        if (m_pFile) return std::fread(out, 1, size, m_pFile);
        size_t n = std::min(size, m_nSize - m_nPos);
        std::memcpy(out, m_pData + m_nPos, n);
        m_nPos += n;
        return n;
    }

private:
    std::FILE* m_pFile = nullptr;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
};

struct TDumpRecord {
    int64_t m_nKey;
    uint16_t m_nMovesMate;
    uint16_t m_nMovesNoMate;
    const uint8_t* m_pSquares;
};

// Only real black piece kinds: king, pawn, bishop, rook, queen, knight.
bool HasValidBlackCodes(const uint8_t* squares) {
    for (int i = 0; i < 64; ++i) {
        const uint8_t code = squares[i];
        if (code < 128) continue;
        const uint8_t kind = code & 31;
        if (kind != 1 && kind != 2 && kind != 4 && kind != 8 && kind != 12 && kind != 16) return false;
    }
    return true;
}

// Why a stream is no register dump. Any other file read as records would
// store its bytes as mates and no-mates.
std::string NotADumpText() {
    return SelectTextByLanguage(
        "Błąd - to nie jest plik danych tymczasowych (nie zaczyna się nagłówkiem sekcji).",
        "Error - this is not a temporary data file (it does not begin with a section header).",
        "Помилка - це не файл тимчасових даних (він не починається із заголовка секції).");
}
std::string CutRecordText() {
    return SelectTextByLanguage("Błąd - plik kończy się w środku rekordu (plik obcięty lub uszkodzony).",
                                "Error - the file ends inside a record (the file is cut short or damaged).",
                                "Помилка - файл закінчується посередині запису (файл обрізаний або пошкоджений).");
}
std::string BadCountsText() {
    return SelectTextByLanguage("Błąd - rekord bez poprawnej liczby ruchów (plik uszkodzony).",
                                "Error - a record holds no valid move count (the file is damaged).",
                                "Помилка - запис не містить правильної кількості ходів (файл пошкоджений).");
}

// Walks the stream and hands every record to `visit`. The stream must be
// what the writer makes: the exact table's header first, then whole headers
// and records, each record with an odd larger count (the round it was
// written in); anything else throws its reason.
template <typename TVisit>
void ParseStream(TByteSource& source, TVisit&& visit) {
    uint8_t piece[kDumpRecordSize];
    int64_t key = 0;
    bool first = true;
    bool headerSeen = false;
    for (;;) {
        const size_t got = source.Read(piece, 4);
        if (got == 0) break;
        if (got < 4) throw CutRecordText();
        if (GetU32(piece) == 0xFFFFFFFFu) {
            if (source.Read(piece + 4, kDumpHeaderSize - 4) != kDumpHeaderSize - 4) throw std::string(kTextLoadShort);
            key = int64_t(GetU64(piece + 4));
            if (!headerSeen && key != 0) throw NotADumpText();
            headerSeen = true;
            first = false;
            continue;
        }
        if (source.Read(piece + 4, kDumpRecordSize - 4) != kDumpRecordSize - 4) throw CutRecordText();
        if (first) {
            first = false;
            // Old files may begin with an empty record.
            if (std::all_of(piece, piece + 66, [](uint8_t b) { return b == 0; })) continue;
        }
        if (!headerSeen) throw NotADumpText();
        if ((std::max(GetU16(piece), GetU16(piece + 2)) & 1) == 0) throw BadCountsText();
        visit(TDumpRecord{key, GetU16(piece), GetU16(piece + 2), piece + 4});
    }
    if (!headerSeen) throw NotADumpText();
}

void CountRecord(TRegisterLoadStatistics& s, const TDumpRecord& r) {
    ++s.m_nTotal;
    const uint16_t v = std::max(r.m_nMovesMate, r.m_nMovesNoMate);
    if (v != 0) {
        if (v < s.m_nMinPlies) s.m_nMinPlies = v;
        if (v > s.m_nMaxPlies) s.m_nMaxPlies = v;
    }
    if (r.m_nMovesMate != 0) ++(r.m_nKey != 0 ? s.m_nMateNotDoubtful : s.m_nMate);
    if (r.m_nMovesNoMate != 0) ++(r.m_nKey != 0 ? s.m_nMateDoubtful : s.m_nNoMate);
}

void StoreRecord(TAggregatedTemporaryChessboardRegister& reg, TChessboard& position, const TDumpRecord& r) {
    std::memcpy(position.m_aSquares, r.m_pSquares, 64);
    const uint32_t set = uint32_t(uint64_t(r.m_nKey));
    const uint32_t state = uint32_t(uint64_t(r.m_nKey) >> 32);
    if (r.m_nMovesMate != 0) {
        if (r.m_nKey != 0)
            reg.InsertDoubtfulVerdict(r.m_nMovesMate, position, set, state, false);
        else if (reg.HasRoomForInsert())
            reg.InsertExactRepairing(r.m_nMovesMate, position, true);
    }
    if (r.m_nMovesNoMate != 0) {
        if (r.m_nKey != 0)
            reg.InsertDoubtfulVerdict(r.m_nMovesNoMate, position, set, state, true);
        else if (reg.HasRoomForInsert())
            reg.InsertExactRepairing(r.m_nMovesNoMate, position, false);
    }
}

// Largest unpacked stream accepted: half the memory (the dump itself is
// built in at most a quarter), never more than a 32-bit size.
uint64_t MaxUnpackedSize() {
    uint64_t memory = GetTotalPhysicalMemory();
    if (memory == 0) memory = uint64_t(4) << 30;
    return std::min<uint64_t>(memory / 2, 0xFFFFFFFFu);
}

// The container's sizes checked before the codec allocates anything: the
// file must hold the whole container and the unpacked size must be one the
// packed bytes can give (a sequence byte stands for at most 255 bytes).
void CheckContainer(const uint8_t* data, uint64_t size) {
    uint64_t unpacked = 0;
    if (data[0] == 'L') {
        if (size < 16 || GetU32(data + 8) != size) throw std::string(kTextLz4);
        unpacked = GetU32(data + 4);
    } else {
        if (size < 32 || uint64_t(GetU32(data + 8)) != size - 32) throw std::string(kTextLz4);
        const uint32_t chunks = GetU32(data + 12);
        if (chunks == 0 || chunks > (size - 32) / 17) throw std::string(kTextLz4);
        unpacked = GetU32(data + 4);
    }
    if (unpacked > size * 255 || unpacked > MaxUnpackedSize()) throw std::string(kTextLz4);
}

struct TFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using TMallocBytes = std::unique_ptr<uint8_t, TFreeDeleter>;

// Unpacks a whole container; the stream's bytes stay owned by `out`.
std::span<const uint8_t> Unpack(const uint8_t* data, uint64_t size, TMallocBytes& out) {
    CheckContainer(data, size);
    uint8_t* raw = nullptr;
    uint64_t rawSize = 0;
    const bool ok = UnpackLz4Container(data, size, &raw, &rawSize);
    out.reset(raw);
    if (!ok || !raw) throw std::string(kTextLz4);
    return {raw, size_t(rawSize)};
}

void WriteUnpackedCopy(std::span<const uint8_t> bytes) {
    if (std::FILE* f = OpenOwnFile("UncompressedTmpRegLoadData.tmpReg", TOwnAccess::Write)) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The whole stream is checked first, so that a refused file stores nothing
// (the register is the problem's own: a half-read file would stay in it).
// Then every record is counted and stored as it is read; a record with an
// impossible piece makes the answer false, and reading goes on.
bool LoadStream(TAggregatedTemporaryChessboardRegister& reg, const std::function<TByteSource()>& openStream,
                uint32_t bucketCount, TRegisterLoadStatistics* statistics, bool bLogging) {
    {
        TByteSource check = openStream();
        ParseStream(check, [](const TDumpRecord&) {});
    }
    if (bucketCount != 0) reg.Resize(bucketCount, true);
    TRegisterLoadStatistics counted;
    TRegisterLoadStatistics& s = statistics ? *statistics : counted;
    bool valid = true;
    TChessboard position{};
    std::memset(position.m_aWatchedFigures, 255, sizeof position.m_aWatchedFigures);
    position.m_pProblem = reg.m_pProblem;
    TByteSource source = openStream();
    ParseStream(source, [&](const TDumpRecord& r) {
        CountRecord(s, r);
        if (!HasValidBlackCodes(r.m_pSquares)) valid = false;
        StoreRecord(reg, position, r);
        if (bLogging)
            WriteTmpRegLoadLine(r.m_nMovesMate, r.m_nMovesNoMate, uint32_t(uint64_t(r.m_nKey)),
                                uint32_t(uint64_t(r.m_nKey) >> 32), r.m_pSquares);
    });
    return valid;
}

bool LoadBytes(TAggregatedTemporaryChessboardRegister& reg, std::span<const uint8_t> bytes, uint32_t bucketCount,
               TRegisterLoadStatistics* statistics, bool bLogging) {
    if (bytes.size() < 4) throw std::string(kTextEmpty);
    TMallocBytes unpacked;
    std::span<const uint8_t> stream = bytes;
    if (IsContainerMagic(bytes.data())) {
        stream = Unpack(bytes.data(), bytes.size(), unpacked);
        if (bLogging) WriteUnpackedCopy(stream);
    }
    return LoadStream(
        reg, [stream] { return TByteSource(stream.data(), stream.size()); }, bucketCount, statistics, bLogging);
}

std::mutex g_tmpRegLoadLogLock;
std::FILE* g_pTmpRegLoadLog = nullptr;
uint64_t g_nTmpRegLoadLines = 0;

} // namespace

// ---- Dump ----

bool TRegisterCombinedMap::SaveExact(std::FILE* file, uint64_t limit, uint64_t& count, uint16_t n) const {
    TDumpSink sink(file, limit, count);
    return SaveRecordsOfRound(*this, sink, n);
}

bool TRegisterCombinedMap::SaveExactToBuffer(std::vector<uint8_t>& buffer, uint64_t bufferSize, uint64_t& count,
                                             uint16_t n) const {
    TDumpSink sink(buffer, bufferSize, count);
    return SaveRecordsOfRound(*this, sink, n);
}

bool TAggregatedTemporaryChessboardRegister::SaveExact(std::FILE* file, uint64_t limit, uint64_t& count,
                                                       uint16_t n) {
    TDumpSink headers(file, limit, count);
    return SaveRound(*this, headers, [&](const TRegisterCombinedMap& table) {
        return table.SaveExact(file, limit, count, n);
    });
}

std::string DumpStreamToString(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies, uint64_t limit,
                               bool* bComplete) {
    std::vector<uint8_t> buffer;
    uint64_t count = 0;
    bool complete = true;
    for (int n = FirstRound(plies); n >= 1 && complete; n -= 2)
        complete = SaveRoundToBuffer(reg, buffer, limit, count, uint16_t(n));
    if (bComplete) *bComplete = complete;
    return std::string(buffer.begin(), buffer.end());
}

void SetAutoSavePackHookForTests(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(g_autoSavePackHookLock);
    g_autoSavePackHook = std::move(hook);
}

uint8_t DumpTemporaryRegister(const TDumpMessageSink& window, TChessProblem& problem, const fs::path& path,
                              bool bCompress, bool bQuiet, uint32_t maxSizeMB, bool bOwnFile) {
    const int64_t sizeMB = bQuiet ? int64_t(AutoSaveMB.load()) : int64_t(maxSizeMB);
    const uint64_t limit = uint64_t(std::max<int64_t>(sizeMB, 0)) * kMiB;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    const int firstRound = FirstRound(problem.m_shPlies);
    int stoppedAt = -1; // the round at which the dump stopped early
    uint8_t result = 1;
    // Written beside the file and renamed over it when whole: a crash or a
    // full disk never leaves a cut dump under the name.
    bool opened = false, writeFailed = false;
    const std::function<bool(std::FILE*)> write = [&](std::FILE* file) {
        opened = true;
        try {
            bool written = false;
            if (bCompress) {
                // Built in memory, packed, written as one container.
                const uint64_t memory = GetTotalPhysicalMemory();
                const uint64_t bufferLimit = std::min(memory ? memory / 4 : limit, limit * 5);
                std::vector<uint8_t> buffer;
                uint64_t count = 0;
                bool haveBuffer = true;
                try {
                    const size_t small = size_t(std::min<uint64_t>(bufferLimit, 64 * kMiB));
                    if (bQuiet) {
                        try {
                            buffer.reserve(AutoSaveBufferReserve(reg, bufferLimit, (firstRound + 1) / 2));
                        } catch (const std::bad_alloc&) {
                            // Grown as it fills, as a user's dump is.
                        } catch (const std::length_error&) {
                        }
                    }
                    if (buffer.capacity() < small) buffer.reserve(small);
                    for (int n = firstRound; n >= 1; n -= 2)
                        if (!SaveRoundToBuffer(reg, buffer, bufferLimit, count, uint16_t(n))) {
                            stoppedAt = n;
                            break;
                        }
                } catch (const std::bad_alloc&) {
                    haveBuffer = false;
                } catch (const std::length_error&) {
                    haveBuffer = false;
                }
                uint8_t* packed = nullptr;
                uint64_t packedSize = 0;
                bool packedOk = false;
                if (haveBuffer && bQuiet) {
                    bool abandoned = false;
                    packedOk = PackForAutoSave(buffer, problem, &packed, &packedSize, abandoned);
                    if (abandoned) return false;
                } else if (haveBuffer) {
                    try {
                        packedOk =
                            PackLz4Container(buffer.data(), buffer.size(), &packed, &packedSize);
                    } catch (const std::exception&) {
                        // No thread for a chunk, or no memory: written uncompressed.
                    }
                }
                if (!packedOk) {
                    std::free(packed);
                    packed = nullptr;
                }
                std::vector<uint8_t>().swap(buffer);
                if (packed && packedSize > 0) {
                    const size_t put = std::fwrite(packed, 1, size_t(packedSize), file);
                    std::free(packed);
                    if (put != packedSize) throw std::string("Error writing");
                    written = true;
                } else {
                    std::free(packed);
                    result = 255;
                    stoppedAt = -1;
                    Show(window, bQuiet, NoCompressionText(), WarningCaption());
                }
            }
            if (!written) {
                uint64_t count = 0;
                for (int n = firstRound; n >= 1; n -= 2)
                    if (!reg.SaveExact(file, limit, count, uint16_t(n))) {
                        stoppedAt = n;
                        break;
                    }
            }
        } catch (const std::string&) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    const TOwnFileReplace outcome = bOwnFile ? ReplaceOwnFileAtomically(path, write)
                                    : ReplaceFileAtomically(path, write) ? TOwnFileReplace::Replaced
                                                                          : TOwnFileReplace::Failed;
    // A name that holds no regular file of ours is not opened: the box is the
    // failed open's, and the log line says why.
    if (outcome == TOwnFileReplace::NotARegularFile) {
        LogNotSavedOwnFile(path);
        Show(window, bQuiet, OpenErrorText() + PathText(path), InformationCaption());
        return 0;
    }
    const bool saved = outcome == TOwnFileReplace::Replaced;
    if (!saved) {
        if (!opened)
            Show(window, bQuiet, OpenErrorText() + PathText(path), InformationCaption());
        else if (writeFailed)
            Show(window, bQuiet, WriteErrorText() + PathText(path), InformationCaption());
        return 0;
    }
    if (!bQuiet)
        Show(window, bQuiet,
             CreatedText(path, (problem.m_shPlies + 1) / 2, stoppedAt >= 0 ? stoppedAt / 2 + 1 : 0),
             InformationCaption());
    return result;
}

// ---- Load ----

bool TAggregatedTemporaryChessboardRegister::Load(std::FILE* file, uint32_t bucketCount, uint64_t fileLength,
                                                  TRegisterLoadStatistics* statistics, bool bLogging) {
    TAggregatedTemporaryChessboardRegister& reg = *this;
    const long start = std::ftell(file);
    uint8_t magic[4];
    if (std::fread(magic, 1, 4, file) < 4) throw std::string(kTextEmpty);
    if (IsContainerMagic(magic)) {
        // The packed file is read whole; its length decides the allocation.
        if (fileLength < 4 || fileLength > MaxUnpackedSize() + 64) throw std::string(kTextAllocating);
        std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[size_t(fileLength) + 16]);
        if (!packed) throw std::string(kTextAllocating);
        std::memcpy(packed.get(), magic, 4);
        const size_t rest = size_t(fileLength - 4);
        if (std::fread(packed.get() + 4, 1, rest, file) != rest) throw std::string(kTextReading);
        TMallocBytes unpacked;
        std::span<const uint8_t> stream = Unpack(packed.get(), fileLength, unpacked);
        packed.reset();
        if (bLogging) WriteUnpackedCopy(stream);
        return LoadStream(
            reg, [stream] { return TByteSource(stream.data(), stream.size()); }, bucketCount, statistics, bLogging);
    }
    return LoadStream(
        reg,
        [file, start] {
            if (start < 0 || std::fseek(file, start, SEEK_SET) != 0) throw std::string(kTextReading);
            return TByteSource(file);
        },
        bucketCount, statistics, bLogging);
}

bool LoadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const fs::path& path,
                               uint32_t bucketCount, TRegisterLoadStatistics* statistics) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::string(kTextReading);
    std::error_code ec;
    const uint64_t length = fs::file_size(path, ec);
    try {
        const bool ok = reg.Load(file, bucketCount, ec ? 0 : length, statistics, LogToFileTmpRegLoad.load() != 0);
        std::fclose(file);
        return ok;
    } catch (...) {
        std::fclose(file);
        throw;
    }
}

bool LoadTemporaryRegisterFromMemory(TAggregatedTemporaryChessboardRegister& reg, std::span<const uint8_t> bytes,
                                     uint32_t bucketCount, TRegisterLoadStatistics* statistics, bool bLogging) {
    return LoadBytes(reg, bytes, bucketCount, statistics, bLogging);
}

int LogTmpRegLoadLine(uint16_t movesMate, uint16_t movesNoMate, uint32_t heuristicSet, uint32_t stateWord,
                      const uint8_t* squares) {
    // Locked: the start-up thread and the GUI thread both load registers,
    // and two loads at once would race on the handle and the line count.
    std::lock_guard<std::mutex> lock(g_tmpRegLoadLogLock);
    if (!g_pTmpRegLoadLog) g_pTmpRegLoadLog = OpenOwnFile("TmpRegLoad.log", TOwnAccess::Append);
    if (!g_pTmpRegLoadLog) return 0;
    TChessboard board{};
    std::memcpy(board.m_aSquares, squares, 64);
    const std::string fen = ToFENString(board, true);
    if (g_nTmpRegLoadLines == 0)
        std::fputs("nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n", g_pTmpRegLoadLog);
    std::fprintf(g_pTmpRegLoadLog, "%d,%d,%d,%d,%s\n", int(int16_t(movesMate)), int(int16_t(movesNoMate)),
                 int(heuristicSet), int(stateWord), fen.c_str());
    if ((++g_nTmpRegLoadLines & 0xFFFF) == 0) {
        const int result = std::fclose(g_pTmpRegLoadLog);
        g_pTmpRegLoadLog = nullptr;
        return result;
    }
    return std::fflush(g_pTmpRegLoadLog);
}
