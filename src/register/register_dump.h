// Register dump files (".tmpReg"): the temporary register of a problem
// written to a file and read back, so that a long solve can go on after the
// program was closed.
//
// The stream (little-endian) is a sequence of rounds, one per odd ply count
// n from the problem's plies down to 1. A round is a 12-byte section header
// (int32 -1, int64 heuristic key 0) with the exact table's 68-byte records
// of round n, then for each heuristic sub-register a header with its key and
// its records of round n. A record is uint16 MovesMate, uint16 MovesNoMate
// and the 64 squares. A compressed dump is that stream in one LZ4 container.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

class TChessProblem;
class TAggregatedTemporaryChessboardRegister;
class TRegisterCombinedMap;

constexpr size_t kDumpHeaderSize = 12;
constexpr size_t kDumpRecordSize = 68;

// What a load read, in the order of the record of the window's report.
struct TRegisterLoadStatistics {
    uint64_t m_nTotal = 0;           // records read
    uint64_t m_nMateDoubtful = 0;    // no-mate verdicts given to sub-registers
    uint64_t m_nMateNotDoubtful = 0; // mate verdicts given to sub-registers
    uint64_t m_nMate = 0;            // mate verdicts given to the exact table
    uint64_t m_nNoMate = 0;          // no-mate verdicts given to the exact table
    uint16_t m_nMinPlies = 0xFFFF;   // lowest ply count seen; 0xFFFF when none
    uint16_t m_nMaxPlies = 0;        // highest ply count seen; 0 when none

    // The report's lines (defined with the window's report); the range line
    // only when a record gave a ply count.
    std::wstring ToText() const;
};

// Shows a message (text, caption) to the user; empty when there is no window.
using TDumpMessageSink = std::function<void(const std::string& text, const std::string& caption)>;

// Writes the problem's temporary register to `path`. 1: written as asked;
// 255: written uncompressed because the compression buffer could not be
// had; 0: failed. With bQuiet no message is shown and the size limit is
// AutoSaveMB, else `maxSizeMB` (the size chosen for a user's save). With
// bOwnFile the name is the program's own (the autosave's, the default save's):
// only a regular file under it is replaced, anything else stays (logged, and
// told as a failed open) and the answer is 0. A file the user chose follows links.
uint8_t DumpTemporaryRegister(const TDumpMessageSink& window, TChessProblem& problem,
                              const std::filesystem::path& path, bool bCompress, bool bQuiet,
                              uint32_t maxSizeMB = 0, bool bOwnFile = false);

// Test hook: runs where an autosave packs its data, on the packing thread; a
// test holds it there to stand for the packing of a large register.
void SetAutoSavePackHookForTests(std::function<void()> hook);
inline uint8_t SaveRegisterDump(const TDumpMessageSink& window, TChessProblem& problem,
                                const std::filesystem::path& path, bool bCompress, bool bQuiet,
                                uint32_t maxSizeMB = 0, bool bOwnFile = false) {
    return DumpTemporaryRegister(window, problem, path, bCompress, bQuiet, maxSizeMB, bOwnFile);
}
inline uint8_t SaveRegisterDumpFile(const TDumpMessageSink& window, TChessProblem& problem,
                                    const std::filesystem::path& path, bool bCompress, bool bQuiet,
                                    uint32_t maxSizeMB = 0) {
    return DumpTemporaryRegister(window, problem, path, bCompress, bQuiet, maxSizeMB);
}

// The whole uncompressed stream of the register as bytes, at most `limit`
// bytes by the rule of the files (for the tests).
// bComplete tells whether every round fitted.
std::string DumpStreamToString(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies, uint64_t limit,
                               bool* bComplete = nullptr);

// The same from the path (opened and sized here); a file that cannot be
// opened throws "Error reading file".
bool LoadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const std::filesystem::path& path,
                               uint32_t bucketCount, TRegisterLoadStatistics* statistics);
// The same from the bytes of a whole file.
bool LoadTemporaryRegisterFromMemory(TAggregatedTemporaryChessboardRegister& reg, std::span<const uint8_t> bytes,
                                     uint32_t bucketCount, TRegisterLoadStatistics* statistics,
                                     bool bLogging = false);

// Appends one CSV line for a loaded record to "TmpRegLoad.log" in the
// current directory (with the column line first). Answers 0 when the file
// cannot be opened, else the result of the flush or close.
int LogTmpRegLoadLine(uint16_t movesMate, uint16_t movesNoMate, uint32_t heuristicSet,
                      uint32_t stateWord, const uint8_t* squares);
// The logging load's name for it.
inline int WriteTmpRegLoadLine(uint16_t movesMate, uint16_t movesNoMate, uint32_t heuristicSet,
                               uint32_t stateWord, const uint8_t* squares) {
    return LogTmpRegLoadLine(movesMate, movesNoMate, heuristicSet, stateWord, squares);
}
