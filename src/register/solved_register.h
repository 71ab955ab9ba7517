// The solved-positions register of a problem: results that the window's
// analyses proved for positions of the problem (".cspdb" file) and the record
// of the problem's own solves (".cpdb" file). The class is also the common
// base of the temporary registers (counters, lock, memory limit, flags).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "board/chess_types.h"
#include "problem/chessboard_id.h"
#include "problem/move_lists.h"
#include "register/register_keys.h"

class TChessboard;
class TChessProblem;
class TAggregatedTemporaryChessboardRegister;

constexpr uint16_t kSolvedRegisterVersion = 991;
constexpr size_t kSolvedPositionRecordSize = 76;
constexpr size_t kProblemRecordHeaderSize = 48;
// Bounds for what the files may hold; a register never grows beyond the
// first, so every file it writes can be read back.
constexpr size_t kMaxSolvedPositionRecords = 1u << 20;
constexpr int32_t kMaxProblemRecordKeyMoves = 256; // a position has at most 218 legal moves

template <typename TValue>
struct TSubproblemRegisterInfo;

// One stored result; the layout of the last 12 bytes of a ".cspdb" record.
template <>
struct TSubproblemRegisterInfo<bool> {
    uint16_t m_shPlies = 0;
    uint16_t m_shVersion = kSolvedRegisterVersion;
    TChessMove m_move{0, 0, 0, 0};
    // Odd plies: 1 mate within the plies. Even plies: 1 the defence holds.
    uint8_t m_bVerdict = 0;
    uint8_t m_aPadding[3] = {0, 0, 0};
};
static_assert(sizeof(TSubproblemRegisterInfo<bool>) == 12);

// The record of the problem's solves; the fields in the order of the
// ".cpdb" header, followed by the key moves of the all-solutions record.
struct TSolvedProblemRecord {
    uint16_t m_shPlies = 0; // shared by both records
    uint8_t m_bFirstSolutionValid = 0;
    uint8_t m_bAllSolutionsValid = 0;
    uint32_t m_nFirstDate = 0; // YYYYMMDD, local time
    uint32_t m_nFirstTime = 0; // HHMMSS
    uint32_t m_nFirstMilliseconds = 0;
    uint32_t m_nFirstVersion = 0;
    uint32_t m_nFirstHasKeyMove = 0; // 0: the solve found no solution
    uint8_t m_aFirstKeyMove[4] = {0, 0, 0, 0}; // from, to, promotion kind, 0
    uint32_t m_nAllDate = 0;
    uint32_t m_nAllTime = 0;
    uint32_t m_nAllMilliseconds = 0;
    uint32_t m_nAllVersion = 0;
    int32_t m_nAllKeyMoveCount = 0;
    TMoveVector m_keyMoves;
};

template <typename TValue>
class TChessboardRegister;

template <>
class TChessboardRegister<bool> {
public:
    using TPositionMap = std::map<TChessboardRegisterItem, TSubproblemRegisterInfo<bool>, TChessboardKeyLess>;
    using TPlyMap = std::map<uint16_t, TPositionMap>;

    TChessboardRegister();
    virtual ~TChessboardRegister();
    TChessboardRegister(const TChessboardRegister&) = delete;
    TChessboardRegister& operator=(const TChessboardRegister&) = delete;

    virtual uint32_t GetElementCount();
    virtual uint32_t GetDoubtfulElementCount();
    virtual uint32_t RemoveAllDoubtful();

    // Adopts a new problem position: empties the register and, without a
    // problem, reads both files at once; with one, leaves the reading to the
    // window (m_bRegisterFilesPending).
    void SetProblemPosition(const TChessboard* position, TChessProblem* problem = nullptr);

    // Odd plies: a result with White to move. Throws the coherence text when it
    // contradicts a stored one.
    void Insert(uint16_t plies, const TChessboard& position, bool bThereIsMate, const TChessMove* move,
                bool bWriteFile);
    // Even plies: the outcome of a black defence.
    void InsertDefence(uint16_t plies, const TChessboard& position, bool bDefenceHolds, const TChessMove* move,
                       bool bWriteFile);
    // 1 mate within plies, 0 no mate within plies, 254 unknown.
    uint8_t FindMate(uint16_t plies, const TChessboard& position);
    // The register records a mate, or that there is none, for these plies.
    bool IsSolvedWithMate(uint16_t plies, const TChessboard& position) { return FindMate(plies, position) == 1; }
    bool IsSolvedWithoutMate(uint16_t plies, const TChessboard& position) { return FindMate(plies, position) == 0; }
    // 1 the defence holds within plies, 0 White mates within plies, 254
    // unknown; the stored move is written out with an answer of 0 or 1.
    uint8_t Find(uint16_t plies, const TChessboard& position, TChessMove* outMove);

    bool IsAllSolutionsRecordValid(uint16_t plies);
    bool IsFirstSolutionRecordValid(uint16_t plies);
    TSolvedProblemRecord GetSolvedProblemRecord();
    void RecordFirstSolution(const TChessMove* keyMove, uint16_t plies, uint32_t milliseconds);
    bool RecordAllSolutions(const TMoveVector& keyMoves, uint16_t plies, uint32_t milliseconds);

    // The ".cspdb" file. A cut file gives the records before the cut (the
    // answer false when the cut falls after a record's key). A file whose
    // values would answer wrongly is reported (log and window) and its
    // ".BAK" read instead; when that does not load either, the answer is
    // false and the register stays as it was. A save replaces the file
    // whole or not at all.
    bool ReadSolvedPositions();
    bool WriteSolvedPositions();
    // The ".cpdb" file, with the same rule: a cut move list gives the
    // header's first-solution record (the answer false).
    bool ReadProblemRecordFile();
    bool WriteProblemRecordFile();

    // What a read of the file contents took: all of it (the answer true),
    // what stood before a cut (false), or nothing, the file being damaged.
    enum class TStoreRead { Read, ReadCut, Damaged };
    // The file contents in memory (the files are exactly these bytes).
    TStoreRead LoadSolvedPositions(std::span<const uint8_t> bytes);
    std::vector<uint8_t> SaveSolvedPositions();
    TStoreRead LoadProblemRecord(std::span<const uint8_t> bytes);
    std::vector<uint8_t> SaveProblemRecord();

    // Builds both file names from the position identifier (the window does so
    // when it first shows the problem).
    void BuildFileNames();
    const std::filesystem::path& GetSolvedPositionsFileName() const { return m_cspdbFileName; }
    const std::filesystem::path& GetProblemRecordFileName() const { return m_cpdbFileName; }
    const TChessboardId& GetProblemPositionId() const { return m_problemId; }
    // Positions stored under odd and even ply counts together.
    size_t GetRecordCount();

    // Sets the three memory members from the temporary-register budget.
    void SetMemoryLimit();

    // ---- Members shared with the temporary registers ----
    TPlyMap m_solvedPositions;
    uint8_t m_aProblemSquares[64] = {};
    uint8_t m_bPruneDominated = 1;
    uint8_t m_bNoFiles = 0;         // set in every temporary register
    uint8_t m_bKeepShortEntries = 1; // 0: entries of 3 plies or fewer are not stored
    TChessboardId m_problemId;
    TSolvedProblemRecord m_problemRecord;
    std::filesystem::path m_cspdbFileName;
    std::filesystem::path m_cpdbFileName;
    std::atomic<uint32_t> ElementsIn{0}; // entries under odd ply counts
    TReadWriteSpinLock m_registerLock;
    uint64_t m_nMemoryLimit = 0;  // bytes
    uint64_t m_nUsableMemory = 0; // bytes
    // entries; 0 before a limit is set; also m_nMaxElements, m_nElementCapacity
    uint32_t m_nCapacity = 0;
    // also m_pOwnerRegister, m_pAggregatedRegister
    TAggregatedTemporaryChessboardRegister* m_pOwner = nullptr;

protected:
    // Empties the map, the counter and the problem record.
    void ClearSolvedContents();

private:
    using TStoreLoader = TStoreRead (TChessboardRegister::*)(std::span<const uint8_t>);
    // Set by a read that found the file damaged, until a save replaced it.
    std::atomic<bool> m_bSolvedPositionsFileDamaged{false};
    std::atomic<bool> m_bProblemRecordFileDamaged{false};
    // One save at a time, so that an older snapshot never replaces a newer.
    std::mutex m_fileSaveLock;

    template <bool bMate>
    void InsertEntry(uint16_t plies, const TChessboardRegisterItem& key, bool verdict, const TChessMove* move,
                     bool bWriteFile);
    uint8_t FindEntry(uint16_t plies, const TChessboardRegisterItem& key, bool bOdd, TChessMove* outMove);
    bool HasRoomForEntry(bool bDefence);
    TAggregatedTemporaryChessboardRegister* OwningAggregate();
    std::vector<uint8_t> SerializeSolvedPositions() const;
    std::vector<uint8_t> SerializeProblemRecord() const;
    bool ReadStoreFile(const std::filesystem::path& path, size_t maxBytes, TStoreLoader load,
                       std::atomic<bool>& bDamaged);
    bool StoreBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::atomic<bool>& bDamaged);
};
