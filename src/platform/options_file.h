// The settings file "options.ini" (section "chess") in the start-up
// directory: reading every setting at start-up, writing the editable ones
// back, and single keys written by their own features.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class TChessProblem;
using TProblemMap = std::map<int, std::shared_ptr<TChessProblem>>;

inline constexpr std::string_view kOptionsSection = "chess";
// Text settings longer than this many characters are cut.
inline constexpr size_t kMaxOptionsTextLength = 254;

// The values a numeric setting may hold, in the setting's own units (the
// scheduler levels as the options dialog shows them, one more than the
// file). ReadOptions keeps a stored value within them (the nearest bound,
// logged) and the options dialog accepts only values within them.
struct TSettingRange {
    std::string_view m_key;
    int64_t m_nMin;
    int64_t m_nMax;
    bool Contains(int64_t value) const { return value >= m_nMin && value <= m_nMax; }
    int64_t Clamp(int64_t value) const { return value < m_nMin ? m_nMin : value > m_nMax ? m_nMax : value; }
};
// The range of a key of the table; a key outside it has the full range of
// a 32-bit integer.
const TSettingRange& SettingRange(std::string_view key);
// The line of "chessGUI.log" for a value outside its key's range that was
// read as `used` instead: "<where>: <key>=<value> is out of range, <used> used".
void NoteSettingOutOfRange(std::string_view where, std::string_view key, int64_t value, int64_t used);

// The key of the one thread setting (threads of the first moves, per
// multithreading level): the thread-count button and the options dialog.
// It is written back when changed, so that the count the user chose holds
// after a restart instead of falling back to the processor count.
inline constexpr std::string_view kThreadsKey = "Threads";

// The start-up directory followed by "options.ini"; later changes of the
// current directory do not move it.
std::filesystem::path GetOptionsIniPath();

// Reads every setting (absent file or key: the default), computes the
// memory limits from the physical memory and warns about inconsistent or
// costly values through the window host. Runs before any other thread.
void ReadOptions();
void ReadOptions(const std::filesystem::path& path, uint64_t physicalMemoryBytes);

// When the last ReadOptions found the file but could not read it (larger
// than TIniFile::kMaxFileSize, or unreadable), the notice that says so and
// that changed settings are not saved to it, in the language; once: later
// calls give an empty text until ReadOptions finds such a file again.
std::wstring TakeOptionsFileNotice(int32_t language);

// Writes the settings the options dialog edits; other keys and sections of
// the file stay as they are. False when the file could not be read or
// written (callers ignore it; an unreadable file is left untouched).
bool WriteOptions();
bool WriteOptions(const std::filesystem::path& path);

// One integer key of section "chess", for the features that keep their own
// key (language, news message id, display-scaling warning, single-instance
// note).
int32_t ReadOptionsInt(std::string_view key, int32_t defaultValue);
bool WriteOptionsInt(std::string_view key, int32_t value);

// Recomputes TempRegisterLimitMiB from MaxMemRatioForTempReg; when it
// changed, resizes the temporary register of every given problem. True when
// the limit changed. The caller holds whatever guards the collection.
bool RecomputeTempRegisterLimit(const TProblemMap& openProblems);
bool RecomputeTempRegisterLimit(const TProblemMap& openProblems, uint64_t physicalMemoryBytes);
inline bool UpdateTempRegisterMemoryLimits(const TProblemMap& openProblems,
                                           uint64_t physicalMemoryBytes) {
    return RecomputeTempRegisterLimit(openProblems, physicalMemoryBytes);
}
