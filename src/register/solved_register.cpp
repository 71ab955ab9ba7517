#include "register/solved_register.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"

namespace fs = std::filesystem;

namespace {

TChessboardRegisterItem KeyOf(const uint8_t* squares) { return TChessboardRegisterItem(squares); }

bool SameMoveKind(const uint8_t* recorded, const TChessMove& move) {
    return recorded[0] == move.m_nFrom && recorded[1] == move.m_nTo && (recorded[2] & 0x1F) == (move.m_nPromotion & 0x1F);
}

std::string IncoherenceText(const char* polishFunction) {
    if (LanguageId.load() == 0) return std::string("Sprzeczna informacja w ") + polishFunction;
    return "Incoherent information in TChessboardRegister::Insert()";
}

// Local date and time as the decimal numbers YYYYMMDD and HHMMSS.
void LocalDateAndTime(uint32_t& date, uint32_t& time) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    date = uint32_t((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
    time = uint32_t(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
}

// ---- Little-endian fields ----

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutMove(std::vector<uint8_t>& out, const TChessMove& m) {
    out.push_back(m.m_nFrom);
    out.push_back(m.m_nTo);
    out.push_back(m.m_nPromotion);
    out.push_back(uint8_t(m.m_nScore));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
TChessMove GetMove(const uint8_t* p) { return TChessMove{p[0], p[1], p[2], int8_t(p[3])}; }

enum class TFileRead { Missing, Read, Unreadable };

TFileRead ReadFileBytes(const fs::path& path, size_t maxSize, std::vector<uint8_t>& out) {
    if (path.empty()) return TFileRead::Missing;
    // The stores' names are the program's own: what stands there and is not
    // its regular file (a link to a user's file, a FIFO) is no store.
    if (IsForeignAtOwnName(path)) LogNotReadOwnFile(path);
    if (!IsOwnRegularFile(path)) return TFileRead::Missing;
    std::FILE* f = OpenOwnFile(path, TOwnAccess::Read, true);
    if (!f) return TFileRead::Unreadable;
    struct stat opened {};
    const uintmax_t size = ::fstat(::fileno(f), &opened) == 0 ? uintmax_t(opened.st_size) : ~uintmax_t(0);
    // Larger than any register may hold: not a file our writer made.
    if (size > maxSize) {
        std::fclose(f);
        return TFileRead::Unreadable;
    }
    out.resize(size_t(size));
    const size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
    // A file that grew or shrank since it was sized is read as it was sized.
    std::fclose(f);
    out.resize(got);
    return TFileRead::Read;
}

} // namespace

// ---- Construction and the common virtual operations ----

TChessboardRegister<bool>::TChessboardRegister() { SetMemoryLimit(); }
TChessboardRegister<bool>::~TChessboardRegister() = default;

uint32_t TChessboardRegister<bool>::GetElementCount() { return ElementsIn.load(); }
uint32_t TChessboardRegister<bool>::GetDoubtfulElementCount() { return 0; }
uint32_t TChessboardRegister<bool>::RemoveAllDoubtful() { return 0; }

void TChessboardRegister<bool>::ClearSolvedContents() {
    m_solvedPositions.clear();
    ElementsIn.store(0);
    m_problemRecord.m_bFirstSolutionValid = 0;
    m_problemRecord.m_bAllSolutionsValid = 0;
    m_problemRecord.m_nAllKeyMoveCount = 0;
    m_problemRecord.m_keyMoves.m_moves.clear();
    m_bKeepShortEntries = 1;
}

size_t TChessboardRegister<bool>::GetRecordCount() {
    TSharedLockGuard hold(m_registerLock);
    size_t n = 0;
    for (const auto& [plies, positions] : m_solvedPositions) n += positions.size();
    return n;
}

void TChessboardRegister<bool>::BuildFileNames() {
    // What the last read found damaged was about the old names.
    m_bSolvedPositionsFileDamaged.store(false);
    m_bProblemRecordFileDamaged.store(false);
    if (m_problemId.m_shBitCount == 0) {
        m_cspdbFileName.clear();
        m_cpdbFileName.clear();
        return;
    }
    m_cspdbFileName = GetCspdbFileName(m_problemId);
    m_cpdbFileName = GetCpdbFileName(m_problemId);
}

void TChessboardRegister<bool>::SetProblemPosition(const TChessboard* position, TChessProblem* problem) {
    if (!position) return;
    {
        TExclusiveLockGuard hold(m_registerLock);
        if (std::memcmp(m_aProblemSquares, position->m_aSquares, 64) == 0) return;
        std::memcpy(m_aProblemSquares, position->m_aSquares, 64);
        try {
            m_problemId = TChessboardId(m_aProblemSquares);
        } catch (...) {
            m_problemId.Clear(); // no valid placement: no files
        }
        ClearSolvedContents();
    }
    if (m_bNoFiles) return;
    // The names are made here also when the window reads the files later: a
    // solve without a window records its result under them.
    BuildFileNames();
    if (problem) {
        problem->m_bRegisterFilesPending = 1;
        return;
    }
    ReadSolvedPositions();
    ReadProblemRecordFile();
}

// ---- Lookups ----

uint8_t TChessboardRegister<bool>::FindEntry(uint16_t plies, const TChessboardRegisterItem& key, bool bOdd,
                                             TChessMove* outMove) {
    TSharedLockGuard hold(m_registerLock);
    for (const auto& [stored, positions] : m_solvedPositions) {
        if (bool(stored & 1) != bOdd) continue;
        const auto it = positions.find(key);
        if (it == positions.end()) continue;
        const TSubproblemRegisterInfo<bool>& info = it->second;
        uint8_t answer = 254;
        if (bOdd) {
            // A mate within fewer plies is one within more; no mate within more
            // plies is none within fewer.
            if (info.m_bVerdict && plies >= stored) answer = 1;
            else if (!info.m_bVerdict && stored >= plies) answer = 0;
        } else {
            if (info.m_bVerdict && stored >= plies) answer = 1;
            else if (!info.m_bVerdict && plies >= stored) answer = 0;
        }
        if (answer != 254) {
            if (outMove) *outMove = info.m_move;
            return answer;
        }
    }
    return 254;
}

uint8_t TChessboardRegister<bool>::FindMate(uint16_t plies, const TChessboard& position) {
    return FindEntry(plies, KeyOf(position.m_aSquares), true, nullptr);
}

uint8_t TChessboardRegister<bool>::Find(uint16_t plies, const TChessboard& position, TChessMove* outMove) {
    return FindEntry(plies, KeyOf(position.m_aSquares), false, outMove);
}

// ---- Inserts ----

TAggregatedTemporaryChessboardRegister* TChessboardRegister<bool>::OwningAggregate() {
    if (m_pOwner) return m_pOwner;
    return dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
}

bool TChessboardRegister<bool>::HasRoomForEntry(bool bDefence) {
    if (GetRecordCount() >= kMaxSolvedPositionRecords) return false;
    // The options dialog may change the capacity meanwhile.
    const uint32_t capacity = std::atomic_ref<uint32_t>(m_nCapacity).load();
    if (capacity == 0) return true; // no limit set
    TChessboardRegister<bool>* counted = m_pOwner ? static_cast<TChessboardRegister<bool>*>(m_pOwner) : this;
    if (counted->GetElementCount() < capacity) return true;
    TAggregatedTemporaryChessboardRegister* aggregate = OwningAggregate();
    const bool bCleaned = aggregate && aggregate->EmptySomeDataWhenRegisterFull(false);
    const bool bStillFull = counted->GetElementCount() >= std::atomic_ref<uint32_t>(m_nCapacity).load();
    // A defence is skipped only when an aggregate cleaned up and it did not help.
    if (bDefence) return !(bCleaned && bStillFull);
    return !bStillFull;
}

template <bool bMate>
void TChessboardRegister<bool>::InsertEntry(uint16_t plies, const TChessboardRegisterItem& key, bool verdict,
                                            const TChessMove* move, bool bWriteFile) {
    // bMate: an odd ply count with White to move; else a black defence.
    if (!m_bKeepShortEntries && plies <= 3) return;
    if (!HasRoomForEntry(!bMate)) return;
    bool bAdded = false;
    bool bOutOfMemory = false;
    {
        // Exclusive also for the odd entries: lookups of other threads may
        // walk the map meanwhile.
        TExclusiveLockGuard hold(m_registerLock);
        const uint8_t v = FindEntry(plies, key, bMate, nullptr);
        if (v != 254) {
            if (bool(v) != verdict)
                throw IncoherenceText(bMate ? "TChessboardRegister::Insert()" : "TChessboardRegister::InsertDefence()");
            return;
        }
        try {
            TPositionMap& positions = m_solvedPositions[plies];
            if (positions.find(key) == positions.end()) {
                TSubproblemRegisterInfo<bool> info;
                info.m_shPlies = plies;
                if (move) info.m_move = *move;
                info.m_bVerdict = verdict ? 1 : 0;
                positions.emplace(key, info);
                if (bMate) ElementsIn.fetch_add(1);
                bAdded = true;
            }
        } catch (const std::bad_alloc&) {
            bOutOfMemory = true;
        }
        if (bAdded && m_bPruneDominated) {
            // Mate (or a holding defence) within p makes the same verdict
            // under more (fewer) plies redundant.
            const bool bRemoveLarger = bMate ? verdict : !verdict;
            for (auto it = m_solvedPositions.begin(); it != m_solvedPositions.end();) {
                const uint16_t stored = it->first;
                bool bCandidate = bool(stored & 1) == bMate && (bRemoveLarger ? stored > plies : stored < plies);
                if (bCandidate) {
                    const auto entry = it->second.find(key);
                    if (entry != it->second.end() && bool(entry->second.m_bVerdict) == verdict) {
                        it->second.erase(entry);
                        if (bMate) ElementsIn.fetch_sub(1);
                    }
                }
                if (it->second.empty()) it = m_solvedPositions.erase(it);
                else ++it;
            }
        }
    }
    if (bOutOfMemory) {
        // Nothing was stored; the owner makes room (after the hold is released).
        if (TAggregatedTemporaryChessboardRegister* aggregate = OwningAggregate()) {
            aggregate->WriteRegisterLog("Exception caught in method TChessboardRegister::Insert", 0, 0);
            aggregate->EmptySomeDataWhenRegisterFull(false);
        }
        return;
    }
    if (bAdded && bWriteFile) WriteSolvedPositions();
}

void TChessboardRegister<bool>::Insert(uint16_t plies, const TChessboard& position, bool bThereIsMate,
                                       const TChessMove* move, bool bWriteFile) {
    InsertEntry<true>(plies, KeyOf(position.m_aSquares), bThereIsMate, move, bWriteFile);
}

void TChessboardRegister<bool>::InsertDefence(uint16_t plies, const TChessboard& position, bool bDefenceHolds,
                                              const TChessMove* move, bool bWriteFile) {
    InsertEntry<false>(plies, KeyOf(position.m_aSquares), bDefenceHolds, move, bWriteFile);
}

// ---- The problem record ----

bool TChessboardRegister<bool>::IsAllSolutionsRecordValid(uint16_t plies) {
    TSharedLockGuard hold(m_registerLock);
    if (plies & 0x8000) return m_problemRecord.m_bAllSolutionsValid != 0;
    return m_problemRecord.m_bAllSolutionsValid != 0 && plies == m_problemRecord.m_shPlies;
}

bool TChessboardRegister<bool>::IsFirstSolutionRecordValid(uint16_t plies) {
    TSharedLockGuard hold(m_registerLock);
    if (plies & 0x8000) return m_problemRecord.m_bFirstSolutionValid != 0;
    if (!m_problemRecord.m_bFirstSolutionValid) return false;
    if (m_problemRecord.m_nFirstHasKeyMove) return plies >= m_problemRecord.m_shPlies;
    return plies <= m_problemRecord.m_shPlies;
}

TSolvedProblemRecord TChessboardRegister<bool>::GetSolvedProblemRecord() {
    TSharedLockGuard hold(m_registerLock);
    return m_problemRecord;
}

void TChessboardRegister<bool>::RecordFirstSolution(const TChessMove* keyMove, uint16_t plies,
                                                    uint32_t milliseconds) {
    {
        TExclusiveLockGuard hold(m_registerLock);
        TSolvedProblemRecord& r = m_problemRecord;
        // Only a valid record's move counts: the bytes outlive a change of
        // the problem position.
        if (keyMove && r.m_bFirstSolutionValid && r.m_nFirstHasKeyMove && SameMoveKind(r.m_aFirstKeyMove, *keyMove))
            return;
        r.m_shPlies = plies;
        r.m_bFirstSolutionValid = 1;
        LocalDateAndTime(r.m_nFirstDate, r.m_nFirstTime);
        r.m_nFirstMilliseconds = milliseconds;
        r.m_nFirstVersion = kSolvedRegisterVersion;
        r.m_nFirstHasKeyMove = keyMove ? 1 : 0;
        if (keyMove) {
            r.m_aFirstKeyMove[0] = keyMove->m_nFrom;
            r.m_aFirstKeyMove[1] = keyMove->m_nTo;
            r.m_aFirstKeyMove[2] = uint8_t(keyMove->m_nPromotion & 0x1F);
            r.m_aFirstKeyMove[3] = 0;
        }
    }
    WriteProblemRecordFile();
}

bool TChessboardRegister<bool>::RecordAllSolutions(const TMoveVector& keyMoves, uint16_t plies,
                                                   uint32_t milliseconds) {
    // More key moves than a position has legal moves cannot be a solve's
    // result; refuse rather than write a file that is read as corrupt.
    if (keyMoves.m_moves.size() > size_t(kMaxProblemRecordKeyMoves)) return false;
    {
        TExclusiveLockGuard hold(m_registerLock);
        TSolvedProblemRecord& r = m_problemRecord;
        r.m_shPlies = plies;
        r.m_bAllSolutionsValid = 1;
        LocalDateAndTime(r.m_nAllDate, r.m_nAllTime);
        r.m_nAllMilliseconds = milliseconds;
        r.m_nAllVersion = kSolvedRegisterVersion;
        r.m_nAllKeyMoveCount = int32_t(keyMoves.m_moves.size());
        r.m_keyMoves = keyMoves;
    }
    return WriteProblemRecordFile();
}

// ---- ".cspdb" ----

std::vector<uint8_t> TChessboardRegister<bool>::SerializeSolvedPositions() const {
    std::vector<uint8_t> out;
    size_t n = 0;
    for (const auto& [plies, positions] : m_solvedPositions) n += positions.size();
    out.reserve(n * kSolvedPositionRecordSize);
    // Every record is written: a cap at some 13,800 records would silently
    // drop the longer results on the next read. The format has no header and
    // no count, and the register never holds more than a file may.
    for (const auto& [plies, positions] : m_solvedPositions) {
        for (const auto& [key, info] : positions) {
            out.insert(out.end(), key.m_aSquares, key.m_aSquares + 64);
            Put16(out, plies);
            Put16(out, info.m_shVersion);
            PutMove(out, info.m_move);
            out.push_back(info.m_bVerdict);
            out.insert(out.end(), 3, uint8_t(0));
        }
    }
    return out;
}

std::vector<uint8_t> TChessboardRegister<bool>::SaveSolvedPositions() {
    TSharedLockGuard hold(m_registerLock);
    return SerializeSolvedPositions();
}

TChessboardRegister<bool>::TStoreRead TChessboardRegister<bool>::LoadSolvedPositions(std::span<const uint8_t> bytes) {
    // A cut file is read up to its last whole record.
    const size_t records = bytes.size() / kSolvedPositionRecordSize;
    const size_t whole = records * kSolvedPositionRecordSize;
    if (records > kMaxSolvedPositionRecords) return TStoreRead::Damaged;
    // A verdict other than 0 or 1, or a record of another version, is none
    // our writer made: taken as it stands it would answer a position wrongly.
    for (size_t at = 0; at < whole; at += kSolvedPositionRecordSize) {
        if (bytes[at + 72] > 1) return TStoreRead::Damaged;
        if (Get16(bytes.data() + at + 66) != kSolvedRegisterVersion) return TStoreRead::Damaged;
    }
    // Fill a fresh register without pruning (entries of the file may dominate
    // one another), then take its contents. Records that contradict each
    // other would answer a position both ways: the file is refused.
    TChessboardRegister<bool> staged;
    staged.m_bNoFiles = 1;
    staged.m_bPruneDominated = 0;
    try {
        for (size_t at = 0; at < whole; at += kSolvedPositionRecordSize) {
            const uint8_t* rec = bytes.data() + at;
            const TChessboardRegisterItem key = KeyOf(rec);
            const uint16_t plies = Get16(rec + 64);
            const TChessMove move = GetMove(rec + 68);
            const bool verdict = rec[72] != 0;
            if (plies & 1) staged.InsertEntry<true>(plies, key, verdict, &move, false);
            else staged.InsertEntry<false>(plies, key, verdict, &move, false);
        }
    } catch (const std::string&) {
        return TStoreRead::Damaged;
    }
    TExclusiveLockGuard hold(m_registerLock);
    ClearSolvedContents();
    m_solvedPositions.swap(staged.m_solvedPositions);
    ElementsIn.store(staged.ElementsIn.load());
    // A cut inside a key ends the file; one after a key leaves its record short.
    return bytes.size() - whole < 64 ? TStoreRead::Read : TStoreRead::ReadCut;
}

bool TChessboardRegister<bool>::ReadStoreFile(const fs::path& path, size_t maxBytes, TStoreLoader load,
                                              std::atomic<bool>& bDamaged) {
    std::vector<uint8_t> bytes;
    const TFileRead read = ReadFileBytes(path, maxBytes, bytes);
    if (read == TFileRead::Missing) {
        bDamaged.store(false);
        return false;
    }
    if (read == TFileRead::Read) {
        const TStoreRead taken = (this->*load)(bytes);
        if (taken != TStoreRead::Damaged) {
            bDamaged.store(false);
            return taken == TStoreRead::Read;
        }
    }
    // Refused: the next save must not back it up over the .BAK, which may be
    // the last whole copy of these results.
    bDamaged.store(true);
    return false;
}

bool TChessboardRegister<bool>::ReadSolvedPositions() {
    if (m_bNoFiles) return false;
    // The register holds what the file gives, and nothing when there is no
    // file to take: a missing or refused one empties it too.
    {
        TExclusiveLockGuard hold(m_registerLock);
        ClearSolvedContents();
    }
    return ReadStoreFile(m_cspdbFileName, kMaxSolvedPositionRecords * kSolvedPositionRecordSize,
                         &TChessboardRegister::LoadSolvedPositions, m_bSolvedPositionsFileDamaged);
}

bool TChessboardRegister<bool>::StoreBytes(const fs::path& path, const std::vector<uint8_t>& bytes,
                                           std::atomic<bool>& bDamaged) {
    if (path.empty()) return false;
    std::error_code ec;
    // The folder may not exist yet on a fresh installation.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // Written aside and renamed over the old file, which becomes the .BAK
    // (a link, so the name never goes missing): a kill at any moment leaves
    // a whole file under the name. A file refused as damaged is not backed
    // up: that would delete the .BAK, perhaps the last whole copy of the
    // results (lost data). The name is ours: whatever else stands
    // there (a link, a device, a FIFO, a folder) is not ours to replace or
    // write through, and the result goes unsaved.
    const bool saved = SaveOwnFile(
        path,
        [&bytes](std::FILE* f) { return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); },
        [&] {
            if (!bDamaged.load()) BackupOwnFileToBAK(path);
        });
    if (!saved) return false;
    bDamaged.store(false);
    return true;
}

bool TChessboardRegister<bool>::WriteSolvedPositions() {
    if (m_bNoFiles) return false;
    std::lock_guard<std::mutex> saving(m_fileSaveLock);
    return StoreBytes(m_cspdbFileName, SaveSolvedPositions(), m_bSolvedPositionsFileDamaged);
}

// ---- ".cpdb" ----

std::vector<uint8_t> TChessboardRegister<bool>::SerializeProblemRecord() const {
    const TSolvedProblemRecord& r = m_problemRecord;
    // The count written is the number of moves that follow, so that the file
    // always reads back.
    const bool bMoves = r.m_bAllSolutionsValid && !r.m_keyMoves.m_moves.empty();
    const size_t count = bMoves ? r.m_keyMoves.m_moves.size() : 0;
    std::vector<uint8_t> out;
    out.reserve(kProblemRecordHeaderSize + 4 * count);
    Put16(out, r.m_shPlies);
    out.push_back(r.m_bFirstSolutionValid);
    out.push_back(r.m_bAllSolutionsValid);
    Put32(out, r.m_nFirstDate);
    Put32(out, r.m_nFirstTime);
    Put32(out, r.m_nFirstMilliseconds);
    Put32(out, r.m_nFirstVersion);
    Put32(out, r.m_nFirstHasKeyMove);
    out.push_back(r.m_aFirstKeyMove[0]);
    out.push_back(r.m_aFirstKeyMove[1]);
    out.push_back(uint8_t(r.m_aFirstKeyMove[2] & 0x1F));
    out.push_back(0);
    Put32(out, r.m_nAllDate);
    Put32(out, r.m_nAllTime);
    Put32(out, r.m_nAllMilliseconds);
    Put32(out, r.m_nAllVersion);
    Put32(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i) PutMove(out, r.m_keyMoves.m_moves[i]);
    return out;
}

std::vector<uint8_t> TChessboardRegister<bool>::SaveProblemRecord() {
    TSharedLockGuard hold(m_registerLock);
    return SerializeProblemRecord();
}

TChessboardRegister<bool>::TStoreRead TChessboardRegister<bool>::LoadProblemRecord(std::span<const uint8_t> bytes) {
    // A header cut short holds validity flags without the dates and moves
    // they vouch for: a solve would take its answer from a half-read record.
    if (bytes.size() < kProblemRecordHeaderSize) return TStoreRead::Damaged;
    const uint8_t* h = bytes.data();
    TSolvedProblemRecord r;
    r.m_shPlies = Get16(h);
    r.m_bFirstSolutionValid = h[2];
    r.m_bAllSolutionsValid = h[3];
    r.m_nFirstDate = Get32(h + 4);
    r.m_nFirstTime = Get32(h + 8);
    r.m_nFirstMilliseconds = Get32(h + 12);
    r.m_nFirstVersion = Get32(h + 16);
    r.m_nFirstHasKeyMove = Get32(h + 20);
    std::memcpy(r.m_aFirstKeyMove, h + 24, 4);
    r.m_aFirstKeyMove[2] &= 0x3F;
    r.m_nAllDate = Get32(h + 28);
    r.m_nAllTime = Get32(h + 32);
    r.m_nAllMilliseconds = Get32(h + 36);
    r.m_nAllVersion = Get32(h + 40);
    r.m_nAllKeyMoveCount = int32_t(Get32(h + 44));
    // Flags that are no bools, key moves off the board and a count out of
    // range are none our writer made: taken, they would answer a solve wrongly.
    if (r.m_bFirstSolutionValid > 1 || r.m_bAllSolutionsValid > 1 || r.m_nFirstHasKeyMove > 1)
        return TStoreRead::Damaged;
    if (r.m_nFirstHasKeyMove && (r.m_aFirstKeyMove[0] > 63 || r.m_aFirstKeyMove[1] > 63)) return TStoreRead::Damaged;
    const int32_t count = r.m_nAllKeyMoveCount;
    if (count < 0 || count > kMaxProblemRecordKeyMoves) return TStoreRead::Damaged;
    // The moves that follow the header; bytes after them are not read.
    const size_t present = (bytes.size() - kProblemRecordHeaderSize) / 4;
    const bool cut = present < size_t(count);
    for (size_t i = 0; i < std::min(present, size_t(count)); ++i) {
        const TChessMove m = GetMove(h + kProblemRecordHeaderSize + 4 * i);
        if (m.m_nFrom > 63 || m.m_nTo > 63) return TStoreRead::Damaged;
        if (!cut) r.m_keyMoves.m_moves.push_back(m);
    }
    // A cut list is emptied. The all-solutions record it belonged to is
    // dropped with it: left valid, it would answer a solve with no key move.
    if (cut) {
        r.m_bAllSolutionsValid = 0;
        r.m_nAllKeyMoveCount = 0;
    }
    TExclusiveLockGuard hold(m_registerLock);
    r.m_keyMoves.m_bUnique = m_problemRecord.m_keyMoves.m_bUnique;
    m_problemRecord = std::move(r);
    return cut ? TStoreRead::ReadCut : TStoreRead::Read;
}

bool TChessboardRegister<bool>::ReadProblemRecordFile() {
    if (m_bNoFiles) return false;
    return ReadStoreFile(m_cpdbFileName, kProblemRecordHeaderSize + 4 * size_t(kMaxProblemRecordKeyMoves),
                         &TChessboardRegister::LoadProblemRecord, m_bProblemRecordFileDamaged);
}

bool TChessboardRegister<bool>::WriteProblemRecordFile() {
    if (m_bNoFiles) return false;
    std::lock_guard<std::mutex> saving(m_fileSaveLock);
    return StoreBytes(m_cpdbFileName, SaveProblemRecord(), m_bProblemRecordFileDamaged);
}
