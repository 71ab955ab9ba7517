// Precalculated endgame data: one register per position type holds, for
// every position index of the type, the length of White's quickest forced
// mate. The set of loaded registers is searched by type code; it stays empty
// until data are loaded or generated, so every lookup misses.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "precalc/combination_mapping.h"
#include "precalc/position_type.h"

class TChessboard;
namespace RandomAccessLZWBuffer {
class CRandomAccessPackedBufferBase;
}

// Percentage of the physical memory for precalculated data; 0 switches it off.
extern uint8_t g_nMaxMemRatioForPrecalculatedData;

// Storage kinds of a register's data.
enum : uint8_t {
    SK_PLAIN = 0,
    SK_RUN_LENGTH = 1,
    SK_PACKED = 2,
};

// Probe answer for an unknown or unreadable value.
constexpr int16_t kPrecalcUnknown = -1;

// Bytes that precalculated data may take: the solve's budget, or before any
// solve set it the configured share of the physical memory.
// The quota of all loaded registers and announced loads (the quota
// g_nPrecalcMemoryBytes): the set's budget while a run or a test sets one,
// else the options' share of the physical memory.
uint64_t PrecalculatedDataMemoryQuota();

// Raises the capacity of a 16-bit vector to 16,384 entries, keeping its
// contents (the update file's value lists). Throws std::bad_alloc.
void ReserveShortVectorCapacity(std::vector<int16_t>& values);

class TGlobalRegister {
public:
    // Ordinary type from its code.
    explicit TGlobalRegister(uint64_t typeCode);
    // Custom type: the board and its fixed squares give the type string.
    TGlobalRegister(uint64_t typeCode, const TChessboard& board, const std::set<int8_t>& fixedSquares);
    // Empty register of the tools.
    TGlobalRegister();
    ~TGlobalRegister();
    TGlobalRegister(const TGlobalRegister&) = delete;
    TGlobalRegister& operator=(const TGlobalRegister&) = delete;

    bool IsLoaded() const { return m_bLoaded != 0; }
    bool UsesDiskAccess() const { return m_pDiskFile != nullptr; }
    RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* GetPackedBuffer() const { return m_pPackedBuffer; }
    bool IsPacked() const { return m_nStorageKind != SK_PLAIN; }

    // The board's stored value: plies of White's quickest mate (0 none), the
    // raw state 0..3 for 2-bit data, kPrecalcUnknown when unknown or unreadable.
    int16_t IsMateByIndex(const TChessboard* pBoard) const;
    // The value stored at an index, read as IsMateByIndex reads it.
    int16_t ReadValueByIndex(uint64_t index) const;
    // Stores a value in moves (2-bit data: ORs the state in).
    void SetMateByIndex(uint64_t index, int16_t value);

    uint64_t GetIndexCount() const;
    uint64_t GetMemoryUsage() const;
    uint8_t GetManCount() const;
    void ComputeIndexMultipliers(uint64_t* pMultipliers) const;
    uint8_t GetPawnFlags(uint8_t* pFlags) const;
    // Allocates zeroed data for every index (plain array or 2-bit states by
    // m_bBitData), refused when it would exceed the memory quota.
    bool AllocateData();

    // Packing kind 0 plain, 1 ".lz4", 2 ".packed.lzw", 3 ".packed.lz4".
    std::filesystem::path GetFileName(int packingKind, bool bDetails, bool bAlternativePath) const;

    // ---- Index schemes ----
    uint64_t GetPositionIndexHalfBoard(const TChessboard& board) const;
    uint64_t GetPositionIndexTriangle(const TChessboard& board) const;
    uint64_t PositionToIndexHalfBoard(const TChessboard& board) const;
    uint64_t PositionToIndexTriangle(const TChessboard& board) const;
    uint64_t GetPositionIndexCustom(const TChessboard& board) const;
    uint8_t GetCustomLetterSquare(const TChessboard& board, unsigned letterPos) const;
    // Decoders: false for an index that stands for no position (the board's
    // squares are then to be ignored).
    bool IndexToPositionHalfBoard(uint64_t index, TChessboard& board) const;
    bool IndexToPositionTriangle(uint64_t index, TChessboard& board) const;
    bool IndexToPositionHalfBoardNoLists(uint64_t index, TChessboard& board) const;
    bool IndexToPositionTriangleNoLists(uint64_t index, TChessboard& board) const;
    bool IndexToPositionHalfBoardOrCustom(uint64_t index, TChessboard& board) const;
    bool IndexToPositionTriangleOrCustom(uint64_t index, TChessboard& board) const;
    bool PlaceFixedMen(uint8_t* squares, TSquareList& list) const;

    // ---- Equal-piece groups ----
    bool SetUpGroupMappings();
    bool HasRepeatedLetter() const;

    // ---- Maximum mates ----
    // The largest stored value; fills the set (when given) with up to
    // `limit` indexes holding it.
    uint16_t FindMaxMateIndexes(std::set<uint64_t>* pIndexes, uint32_t limit, bool bUseCache);
    // The index cache of a browsing query: 0xFFFF when there is none.
    uint16_t ReadMaxMateIndexCache(std::set<uint64_t>& indexes) const;
    bool WriteMaxMateIndexCache(int16_t value, const std::set<uint64_t>& indexes) const;
    std::string GetMaxMateIndexCacheFileName() const;
    // Browsing of the positions holding the maximum (GUI thread only): the
    // board gets the position, the answer is its mate in moves (0 none);
    // positions refused by the square list (no black pawn on a listed
    // square) are skipped and counted. Previous answers 0xFFFF at the start.
    uint16_t NextMaxMatePosition(TChessboard& board, const TSquareList* pSquares, int64_t* pSkipped);
    uint16_t PreviousMaxMatePosition(TChessboard& board, const TSquareList* pSquares, int64_t* pSkipped);
    // Largest maximum mate of the types one promotion or one man fewer away.
    uint16_t GetMaxMateOfSubtypes(const TChessboard& board) const;
    // Largest maximum mate of the types left when free black pawns (at their
    // range tops) and men on the given squares are taken off.
    uint16_t GetMaxMateOfCaptureSubtypes(const TChessboard& board, const std::set<int8_t>& squares) const;

    // ---- Loading ----
    bool Load(bool bGenerationRunning, bool bQuickerMateDeepening);
    // The files of an ordinary type say its generation has not ended: a save
    // marker, a level file short of the final pass (byte types) or the
    // values file a 2-bit run renames only at its end.
    bool HasUnfinishedGeneration() const;
    bool LoadLz4File(const std::filesystem::path& path);
    bool LoadPackedLzwFile(const std::filesystem::path& path, bool bKeepOnDisk, bool bSkipQuota);
    // The packed file unpacked whole into a plain array (the packed buffer is
    // kept only when a generation may read from disk instead).
    bool LoadUnpackedFromPackedFile(const std::filesystem::path& lzw, const std::filesystem::path& lzwAlt, bool bDisk,
                                    bool bGenerationRunning);
    std::FILE* OpenUpdateFile(const std::filesystem::path& path, uint64_t size);
    // Writes the queued (index, mate length) pairs into the update file:
    // the write lists, or with false the pending ones; the lists stay.
    bool WriteBitDataValues(bool bFromWriteList);
    // The packing offers after a plain file was opened for disk access
    // (level 3; the setting AskForGlobalRegisterRecompression chooses which).
    void OfferPacking(const std::filesystem::path& name, int level);
    // Writes the run-length image of one-byte data (read from disk first
    // when kept there) after the user agreed to its size.
    bool PackRunLength(const std::filesystem::path& name);
    bool IsCustomType() const { return !m_setFixedSquares.empty() || m_sType.find('+') != std::string::npos; }

    std::filesystem::path m_wsFileName;
    std::string m_sType;
    uint64_t m_nTypeCode = 0;
    uint8_t m_abIsPawn[8] = {};
    uint64_t m_anIndexMultipliers[8] = {};
    uint8_t m_bLoaded = 0;
    uint8_t m_bHalfBoard = 0;
    uint8_t m_bPawnsOn48Squares = 0;
    uint8_t m_bHasX = 0;
    uint8_t m_bGroupsIndexed = 0;
    std::vector<std::unique_ptr<CMappingCombinationIndexIntoSetBase>> m_apGroupMappings;
    std::vector<uint8_t> m_anGroupSizes;
    std::vector<uint64_t> m_anGroupCombinations;
    std::FILE* m_pDiskFile = nullptr;
    uint8_t m_bGenerating = 0;
    // Loaded while a run of the type went on, so possibly from unfinished
    // files: the end of the run takes it out of the set.
    uint8_t m_bLoadedForOwnRun = 0;
    // The file whose data the register holds: a clean verification of the
    // type vouches for it (and for the other forms that decode to the same).
    std::filesystem::path m_loadedFile;
    uint8_t m_bBitData = 0;
    std::FILE* m_pUpdateFile = nullptr;
    std::mutex m_csUpdate;
    std::vector<uint64_t> m_vecPendingIndexes;
    std::vector<int16_t> m_vecPendingValues;
    std::vector<uint64_t> m_vecFlushIndexes;
    std::vector<int16_t> m_vecFlushValues;
    std::mutex m_csFlush;
    uint64_t m_nUpdateFilePos = 0;
    uint8_t m_nElementSize = 1;
    uint8_t m_nStorageKind = SK_PLAIN;
    uint32_t m_nRunLengthSize = 0;
    RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* m_pPackedBuffer = nullptr;
    uint8_t m_bOmitPawnRanges = 0;
    // Allocated with the C allocator; freed by the destructor.
    uint8_t* m_pData = nullptr;
    // Positions m_pData holds (plain and 2-bit forms); probes beyond it
    // answer unknown and writes beyond it are dropped.
    uint64_t m_nDataIndexCount = 0;
    std::set<int8_t> m_setFixedSquares;
    uint8_t* m_pSquareRemap = nullptr;
    std::vector<uint64_t> m_vecGenerationList;

    // The slot of a man's weight in m_anIndexMultipliers: its letter's place
    // when the letter occurs once in the type (a man of a run of equal
    // letters may change its place among them), the black king after the
    // letters, the white king after it; 255 for none.
    uint8_t GetIndexSlotOfMan(uint8_t code) const;

private:
    void SetUpFromTypeString();
    template <bool bLists>
    bool DecodeOrdinary(uint64_t index, TChessboard& board, bool bTriangle) const;
    bool DecodeCustom(uint64_t index, TChessboard& board) const;
    uint64_t EncodeOrdinary(const TChessboard& board, bool bTriangle) const;
    int16_t ReadRunLength(uint64_t index) const;

    // Piece code of each letter and the number of letters, from m_sType.
    uint8_t m_aLetterCodes[8] = {};
    uint8_t m_nLetters = 0;
};

// The browsing set of the longest-mate positions and its cursor.
void ClearMaxMateBrowsing();
size_t GetMaxMateBrowsingSize();
// True when the cursor stands after the last (forward) or at the first
// (backward) position of a non-empty set.
bool IsMaxMateCursorAtEnd();

// Maximum mate of the type of the given letters (0 without data); the board
// lends its problem and context to the scratch position.
uint16_t GetMaxMateOfTypeString(const std::string& letters, const TChessboard& board);

// The run-length image of one-byte values (blocks of 2048 positions);
// false for data holding a value from 128 to 254.
bool BuildRunLengthImage(const uint8_t* data, uint64_t count, std::vector<uint8_t>& image);

// Whether a directory exists, asked once per path and run.
bool IsDirectoryCached(const std::filesystem::path& path);
// The packed file name of a data file name.
bool GetPackedFileName(const std::filesystem::path& source, std::filesystem::path& out, bool bLzw);
// The first byte of a file, -1 when it cannot be read or is empty.
int ReadFirstByteOfFile(const std::filesystem::path& name);
[[noreturn]] void ThrowNotImplemented();

struct TRegisterUseInfo {
    int32_t m_nUseCount = 0;
    uint64_t m_nLastUseTick = 0; // 0 = never released
};

// One register as the unloading order sees it.
struct TRegisterLruRecord {
    uint64_t m_nMemory; // all ones for a type whose load failed
    int32_t m_nUseCount;
    uint64_t m_nLastUse;
    TGlobalRegister* m_pRegister;
    bool operator<(const TRegisterLruRecord& other) const { return m_pRegister < other.m_pRegister; }
};
using TRegisterLruOrder = std::map<uint64_t, std::set<TRegisterLruRecord>>;

struct TRegisterSnapshotRecord {
    int64_t m_nMemory; // -1 for a type whose load failed
    int32_t m_nUseCount;
    uint64_t m_nLastUse;
    TGlobalRegister* m_pRegister;
};

class TGlobalRegisterSet {
public:
    // Counts a use of a register; false when it has no use entry (it is
    // being unloaded). Uncounted while a generation runs.
    bool AcquireUse(TGlobalRegister* pRegister);
    // Gives back a register taken by a lookup.
    void ReleaseRegister(TGlobalRegister* pRegister, bool bForce);
    // Looks a piece-set code up without loading it or counting a use (under
    // the set's lock when the code may be held); null when the set holds no
    // register for it.
    TGlobalRegister* PeekGlobalRegister(uint64_t typeCode);
    // The set holds the code's register loaded, in memory and unpacked. The
    // state is read under the set's lock: the register is not counted in
    // use, so another thread may take it out and free it.
    bool IsHeldPlainInMemory(uint64_t typeCode);
    // Enters (or replaces) the register of a piece-set code without a use
    // entry, so lookups that count uses do not hand it out.
    void PutRegister(uint64_t typeCode, TGlobalRegister* pRegister);
    // Takes a register out of the set, waits until nobody uses it (unless a
    // generation runs and bForce is clear) and destroys it.
    void UnloadRegister(TGlobalRegister* pRegister, bool bForce);
    // Drops the registers (with the flag only those without users, and types
    // whose load failed stay known) once no load is in progress; one still
    // in use is freed when its last user gives it back.
    void ReleaseRegisters(bool bOnlyUnused);

    // Counts a generation or verification of a type in or out; when the last
    // run of a type ends, what the runs loaded of it leaves the set.
    void MarkGeneration(const std::string& typeString, bool bBegin);
    void MarkPositionTypeInUse(const std::string& typeString, bool bBegin) {
        MarkGeneration(typeString, bBegin);
    }
    // Takes the registers of the type that its run loaded or wrote (and a
    // failed load of it) out of the set and frees them once their users have
    // given them back.
    void DropRegistersOfType(const std::string& typeString);
    bool HasGenerationRunning() const { return m_nGenerationsRunning.load() != 0; }
    // A generation or verification of this type is running.
    bool IsTypeGenerating(const std::string& typeString);

    uint64_t GetTotalMemoryUsage();
    // Caller holds m_csSet and the load-queue lock.
    uint64_t GetMemoryUsageExcept(uint64_t typeCode);
    void BuildLruOrder(TRegisterLruOrder& out);
    void GetSnapshot(std::map<std::string, TRegisterSnapshotRecord>& out);

    // The common lookup: the present register with one use taken, or the
    // type loaded by this thread; null for a type without data.
    // With `pBusy`, a type being loaded by another thread is not waited
    // for: null, and *pBusy set. A type this thread is loading further up its
    // own stack (a box's event loop inside the load) is never waited for.
    TGlobalRegister* LookUpOrLoad(uint64_t key, const TChessboard& board, const TSquareList64& fixed,
                                  bool bQuickerMateDeepening, bool* pBusy = nullptr);
    // The present register of the type with one use taken, never loading;
    // *pUntried set when the set holds no entry for the type (neither data
    // nor a failed load).
    TGlobalRegister* AcquireIfLoaded(uint64_t key, bool* pUntried);
    // Use count of a register; -1 without use entry (tests and status).
    int32_t GetUseCount(TGlobalRegister* pRegister);

    // Process-wide memory budget of the precalculated data in bytes, set by
    // the solve driver (0 for a problem that names NOGLOBREG). Until a solve
    // sets it the options' percentage of the physical memory holds.
    static constexpr uint64_t kBudgetFromOptions = ~uint64_t(0);
    std::atomic<uint64_t> m_nMemoryBudget{kBudgetFromOptions};
    void SetMemoryBudget(uint64_t bytes) { m_nMemoryBudget.store(bytes); }

    std::atomic<uint8_t> m_nGenerationsRunning{0}; // also m_bNoLru
    std::map<std::string, uint64_t> m_mapGeneratedTypes;
    std::recursive_mutex m_csSet;
    std::recursive_mutex m_csUse;
    std::map<uint64_t, TGlobalRegister*> m_mapRegisters;
    std::map<TGlobalRegister*, TRegisterUseInfo> m_mapUse;
    // Registers taken out of the set while in use: freed by the last release
    // (freeing them at once would leave their holders with freed memory).
    std::set<TGlobalRegister*> m_setOrphans;

private:
    friend void ReleaseGlobalRegisterOfBoard(const TChessboard& board);
    // Takes the entries the predicate chooses out of the set (once no load
    // is in progress) and frees their registers, one still in use at its
    // last release.
    void TakeOutRegisters(const std::function<bool(uint64_t, TGlobalRegister*)>& taken);
    // One bit per piece-set code that has a register in the map (codes share
    // bits): the search peeks at most nodes, and a code whose bit is clear is
    // answered without the lock. A load recorded as no register (a null
    // entry) sets no bit, so types without data stay lock-free too.
    static uint64_t PresenceBit(uint64_t typeCode) { return uint64_t(1) << ((typeCode * 0x9E3779B97F4A7C15ull) >> 58); }
    void UpdatePresentCodes() {
        uint64_t present = 0;
        for (const auto& entry : m_mapRegisters)
            if (entry.second) present |= PresenceBit(entry.first);
        m_nPresentCodes.store(present, std::memory_order_release);
    }
    std::atomic<uint64_t> m_nPresentCodes{0};
};

// At most one register is constructed at a time.
extern std::recursive_mutex g_csRegisterLoader;
// Types whose load is in progress, with the bytes their loader announced.
extern std::map<uint64_t, uint64_t> g_mapLoadQueue;
extern std::mutex g_csLoadQueue;
extern std::mutex g_csGeneratedTypes;
// Seek and read of the data files kept on disk, for every register.
extern std::mutex g_csRegisterDiskRead;
// The reply to the question about using data from disk: 255 not asked yet.
extern std::atomic<uint8_t> g_nUseDiskDataAnswer;

// Makes room within the quota for a register about to take `size` bytes,
// unloading unused registers, least recently used first.
bool ReserveRegisterMemory(uint64_t size, uint64_t typeCode);
// The image a data file of any form decodes to (the plain file's bytes, the
// LZ4 image, the packed file's elements); false when it cannot be read or
// decoded, or holds more than `maxBytes`.
bool ReadDataFileImage(const std::filesystem::path& path, uint64_t maxBytes, std::vector<uint8_t>& image);
// Milliseconds of a steady clock (never 0 after start-up).
uint64_t GetTickCount64();
// Bytes the process holds in physical memory.
uint64_t GetProcessWorkingSetSize();

extern TGlobalRegisterSet g_globalRegisterSet; // also g_pGlobalRegisterSet
// Bytes held by every global register and every pending load, under their locks.
inline uint64_t GetGlobalRegisterMemory() { return g_globalRegisterSet.GetTotalMemoryUsage(); }

// A run of a type (a generation or a check) counted in for its scope: the
// run reads the type's files whatever their state.
class TTypeRunMark {
public:
    explicit TTypeRunMark(std::string type) : m_sType(std::move(type)) {
        g_globalRegisterSet.MarkGeneration(m_sType, true);
    }
    ~TTypeRunMark() { g_globalRegisterSet.MarkGeneration(m_sType, false); }
    TTypeRunMark(const TTypeRunMark&) = delete;
    TTypeRunMark& operator=(const TTypeRunMark&) = delete;

private:
    std::string m_sType;
};

// The board's search is in a step of the quicker-mate deepening: the
// lookups then load the data into memory whatever the disk setting.
bool IsQuickerMateDeepeningStep(const TChessboard& board);
TGlobalRegister* GetGlobalRegister(const TChessboard* pPosition);
inline TGlobalRegister* LoadGlobalRegisterForPosition(const TChessboard* pPosition) {
    return GetGlobalRegister(pPosition);
}
// For the window (painting, and the load it asks for after the paint):
// the register the set already holds, with a use, or null; *pUntried tells
// that a load may still be tried (GetGlobalRegisterUnlessBusy).
TGlobalRegister* AcquireLoadedGlobalRegister(const TChessboard* pPosition, bool* pUntried);
// GetGlobalRegister that waits for no other load: null with *pBusy set
// while another thread (or this thread further up) loads the type.
TGlobalRegister* GetGlobalRegisterUnlessBusy(const TChessboard* pPosition, bool* pBusy);
// The register the process-wide set holds for the position's piece set, or
// null; nothing is loaded and no use is counted, so it is never released.
TGlobalRegister* PeekGlobalRegister(const TChessboard& position);
TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet* pSet, const TChessboard* pPosition);
// As GetGlobalRegister, with the custom type taken as at a search node
// (blockade codes whatever the plies).
TGlobalRegister* GetGlobalRegisterAnyPly(const TChessboard* pPosition);
// The register of the board's material, loaded when needed; null when the
// type has no data.
TGlobalRegister* GetGlobalRegisterByMaterial(const TChessboard* pPosition);
TGlobalRegister* GetGlobalRegisterByMaterialInSearch(const TChessboard* pPosition);

// Scope guard of a register taken by a lookup: gives it back on destruction.
class TGlobalRegisterHolder {
public:
    explicit TGlobalRegisterHolder(TGlobalRegister* pRegister, TGlobalRegisterSet* pSet = &g_globalRegisterSet)
        : m_pRegister(pRegister), m_pSet(pSet) {}
    ~TGlobalRegisterHolder() {
        if (m_pRegister && m_pSet) m_pSet->ReleaseRegister(m_pRegister, false);
    }
    TGlobalRegisterHolder(const TGlobalRegisterHolder&) = delete;
    TGlobalRegisterHolder& operator=(const TGlobalRegisterHolder&) = delete;
    TGlobalRegister* Get() const { return m_pRegister; }

private:
    TGlobalRegister* m_pRegister;
    TGlobalRegisterSet* m_pSet;
};
