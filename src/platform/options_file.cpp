#include "platform/options_file.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "platform/file_ops.h"
#include "platform/global_objects.h"
#include "platform/gui_log.h"
#include "platform/ini_file.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace fs = std::filesystem;

namespace {

// Cuts UTF-8 text after `maxChars` characters, never inside a character.
std::string CutToCharacters(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((uint8_t(text[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (chars == maxChars) return text.substr(0, i);
        ++chars;
    }
    return text;
}

constexpr int64_t kInt32Max = 2147483647;

// A stored value outside its key's range is read as the nearest bound, not
// by its low bits: the low bits of an out-of-range number are an arbitrary
// value (Threads=256 would read as 0 threads, a huge AutoSaveMB as a negative
// size).
constexpr TSettingRange kSettingRanges[] = {
    {"SchedulerLevels", 0, 9},
    {"ObserverLevels", 0, 64},
    {"LichessLevels", -1, 255},
    {"WarnAboutSecondInstanceOfProgram", 0, 2},
    // A ratio of 0 would give the register no limit at all (it would grow
    // until memory runs out and the program fails): 1 is the smallest.
    {"MaxMemRatioForTempReg", 1, 100},
    {"MaxMemRatioForPrecalculatedData", 0, 100},
    {"MinimizeToTray", 0, 2},
    {"AskForGlobalRegisterRecompression", 0, 255},
    {"UseDataPackedForRandomAccess", 0, 255},
    {"UsePredefinedIndications", 0, 2},
    {"MultithreadingLevels", 1, 64},
    {kThreadsKey, 1, 64},
    {"AutoSaveMinutes", 0, kInt32Max},
    {"AutoSaveMB", 0, kInt32Max},
};

constexpr TSettingRange kFullRange{"", -kInt32Max - 1, kInt32Max};

// A leading decimal integer; far too large values saturate instead of
// wrapping, so that the range check sees them as too large. `whole` tells
// whether nothing but blanks follows the digits.
std::optional<int64_t> ParseSettingInteger(std::string_view text, bool* whole = nullptr) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 40);
    if (whole) {
        size_t k = i;
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
        *whole = k == text.size();
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

std::string TrimmedText(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of "chessGUI.log" for a stored value the reader did not take as
// it stands: the key, the stored text, why, and the value used instead.
void NoteSetting(std::string_view key, const std::string& stored, const char* why, int64_t used) {
    // A NUL byte would end the note at the value: it is written as "\0".
    std::string shown;
    for (const char c : TrimmedText(stored)) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    const std::string note = std::string(key) + "=" + shown + " " + why + ", " + std::to_string(used) + " used";
    WriteGuiLog("options.ini: %s", note.c_str());
}

// Why the last ReadOptions found the file but read none of it.
enum class TOptionsFileFault : uint8_t { None, TooLarge, Unreadable };
std::atomic<TOptionsFileFault> g_optionsFileFault{TOptionsFileFault::None};

// Keys of one loaded file, read the way a private-profile file reads them.
class TOptionsReader {
public:
    explicit TOptionsReader(const fs::path& path) {
        // An unreadable file reads as an empty one; the window says so once.
        g_optionsFileFault = TOptionsFileFault::None;
        if (!m_ini.Load(path)) {
            m_ini = TIniFile();
            WriteGuiLog("options.ini: %s", "the file cannot be read, every setting takes its default");
            std::error_code ec;
            const bool tooLarge = fs::is_regular_file(path, ec) && fs::file_size(path, ec) > TIniFile::kMaxFileSize;
            g_optionsFileFault = tooLarge && !ec ? TOptionsFileFault::TooLarge : TOptionsFileFault::Unreadable;
        }
    }
    // The stored value within the key's range: absent gives the default, not
    // a number the default (logged), a value outside the range its nearest
    // bound (logged); digits followed by other text give the digits (logged).
    // `offset` is added to the stored value first (the setting's units).
    // `outside`, when given, is the value used for a stored value outside the
    // range instead of the nearest bound.
    int32_t Int(std::string_view key, int32_t defaultValue, int32_t offset = 0,
                std::optional<int32_t> outside = std::nullopt) const {
        std::optional<std::string> text = m_ini.Get(kOptionsSection, key);
        if (!text) return defaultValue;
        bool whole = true;
        const std::optional<int64_t> stored = ParseSettingInteger(*text, &whole);
        if (!stored) {
            NoteSetting(key, *text, "is not a number", int64_t(defaultValue) - offset);
            return defaultValue;
        }
        const TSettingRange& range = SettingRange(key);
        const int64_t value = *stored + offset;
        if (range.Contains(value)) {
            if (!whole) NoteSetting(key, *text, "is not a plain number", *stored);
            return int32_t(value);
        }
        const int64_t used = outside ? int64_t(*outside) : range.Clamp(value);
        NoteSetting(key, *text, "is out of range", used - offset);
        return int32_t(used);
    }
    // Any non-zero number gives 1; text that is no number is logged with the
    // value used.
    uint8_t Flag(std::string_view key, int32_t defaultValue) const {
        std::optional<std::string> text = m_ini.Get(kOptionsSection, key);
        const uint8_t fallback = defaultValue != 0 ? 1 : 0;
        if (!text) return fallback;
        bool whole = true;
        const std::optional<int64_t> stored = ParseSettingInteger(*text, &whole);
        if (!stored) {
            NoteSetting(key, *text, "is not a number", fallback);
            return fallback;
        }
        const uint8_t value = *stored != 0 ? 1 : 0;
        if (!whole) NoteSetting(key, *text, "is not a plain number", value);
        return value;
    }
    uint8_t Byte(std::string_view key, int32_t defaultValue) const { return uint8_t(Int(key, defaultValue)); }
    int16_t Int16(std::string_view key, int32_t defaultValue) const { return int16_t(Int(key, defaultValue)); }
    std::string Text(std::string_view key, std::string_view defaultValue = {}) const {
        std::string text = m_ini.Get(kOptionsSection, key).value_or(std::string(defaultValue));
        // The text ends at a NUL byte, as a zero-terminated profile string
        // does: the system and the network library read a path or a host name
        // only up to it, the rest of the program the whole, so one setting
        // had two values.
        if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        return CutToCharacters(text, kMaxOptionsTextLength);
    }

private:
    TIniFile m_ini;
};

std::wstring WarningCaption(int32_t language) {
    return language == 0 ? L"Ostrzeżenie" : language == 2 ? L"Увага" : L"Warning";
}

void ShowStartupWarning(const std::wstring& polish, const std::wstring& other) {
    const int32_t language = LanguageId.load();
    WindowHost().ShowInformation(language == 0 ? polish : other, WarningCaption(language));
}

std::string Decimal(int32_t value) { return std::to_string(value); }
std::string FlagText(uint8_t value) { return value != 0 ? "1" : "0"; }
// "0", "1", or "2" for anything above 1.
std::string ThreeValued(uint8_t value) { return value == 0 ? "0" : value == 1 ? "1" : "2"; }

} // namespace

void NoteSettingOutOfRange(std::string_view where, std::string_view key, int64_t value, int64_t used) {
    const std::string note = std::string(where) + ": " + std::string(key) + "=" + std::to_string(value) +
                             " is out of range, " + std::to_string(used) + " used";
    WriteGuiLog("%s", note.c_str());
}

const TSettingRange& SettingRange(std::string_view key) {
    for (const TSettingRange& range : kSettingRanges)
        if (range.m_key == key) return range;
    return kFullRange;
}

fs::path GetOptionsIniPath() { return GetStartupDirectory() / "options.ini"; }

std::wstring TakeOptionsFileNotice(int32_t language) {
    const TOptionsFileFault fault = g_optionsFileFault.exchange(TOptionsFileFault::None);
    if (fault == TOptionsFileFault::None) return {};
    // Nothing of the file was read, and WriteOptions leaves such a file alone.
    if (fault == TOptionsFileFault::TooLarge) {
        if (language == 0)
            return L"Plik ustawień options.ini jest większy niż 4 MiB i nie został wczytany: każde ustawienie ma "
                   L"wartość domyślną, a zmienione ustawienia nie zostaną w nim zapisane.";
        if (language == 2)
            return L"Файл налаштувань options.ini більший за 4 МіБ і його не прочитано: кожне налаштування має "
                   L"типове значення, а змінені налаштування в ньому не буде збережено.";
        return L"The settings file options.ini is larger than 4 MiB and was not read: every setting has its "
               L"default value, and changed settings are not saved to it.";
    }
    if (language == 0)
        return L"Nie można odczytać pliku ustawień options.ini: każde ustawienie ma wartość domyślną, a zmienione "
               L"ustawienia nie zostaną w nim zapisane.";
    if (language == 2)
        return L"Не вдалося прочитати файл налаштувань options.ini: кожне налаштування має типове значення, а "
               L"змінені налаштування в ньому не буде збережено.";
    return L"The settings file options.ini could not be read: every setting has its default value, and changed "
           L"settings are not saved to it.";
}

void ReadOptions() { ReadOptions(GetOptionsIniPath(), GetTotalPhysicalMemory()); }

void ReadOptions(const fs::path& path, uint64_t physicalMemoryBytes) {
    const TOptionsReader r(path);

    // Kept as stored: any language but Polish and Ukrainian reads as English.
    LanguageId = r.Int("LanguageId", 1);
    QuickMode = r.Flag("QuickMode", 1);
    WarningOnLichessDataRepetition = r.Flag("WarningOnLichessDataRepetition", 0);
    // The file holds the levels below the first; the setting counts it.
    SchedulerLevels = int16_t(r.Int("SchedulerLevels", 6, 1));
    CheckTempRegCoherency = r.Flag("CheckTempRegCoherency", 1);
    CustomScheduler = r.Flag("CustomScheduler", 1);
    ObserverLevels = r.Int16("ObserverLevels", 0);
    LichessLevels = r.Int16("LichessLevels", 1);
    WarnAboutSecondInstanceOfProgram = r.Byte("WarnAboutSecondInstanceOfProgram", 2);
    PromptHeuristics = r.Flag("PromptHeuristics", 0);
    MaxMemRatioForTempReg = r.Byte("MaxMemRatioForTempReg", 20);
    ClearRegisterOnStartSolving = r.Flag("ClearRegisterOnStartSolving", 0);
    MaxMemRatioForPrecalculatedData = r.Byte("MaxMemRatioForPrecalculatedData", 20);
    // The precalculated-data side keeps its own copy of the ratio.
    g_nMaxMemRatioForPrecalculatedData = MaxMemRatioForPrecalculatedData.load();
    // Both ratios are known here; nothing reads the limits before the end.
    ComputeDerivedLimits(physicalMemoryBytes);
    LetAnalyzeTheSameMoveInTwoThreads = r.Flag("LetAnalyzeTheSameMoveInTwoThreads", 1);
    CommentCompatibilityMode = r.Flag("CommentCompatibilityMode", 0);
    ShowMainVariant = r.Flag("ShowMainVariant", 1);
    {
        const int32_t v = r.Int("UseMainVariantAsSortIndications", 0);
        UseMainVariantAsSortIndications = uint8_t(v == 0 ? 0 : v == 1 ? 1 : 2);
    }
    LogMoves = r.Flag("LogMoves", 0);
    RegisterInfoLog = r.Flag("RegisterInfoLog", 0);
    TryRelaxSpecialHeuristicsLog = r.Flag("TryRelaxSpecialHeuristicsLog", 0);
    MinimizeToTray = r.Byte("MinimizeToTray", 2);

    AskForGlobalRegisterRecompression = r.Byte("AskForGlobalRegisterRecompression", 0);
    UseDataPackedForRandomAccess = r.Byte("UseDataPackedForRandomAccess", 2);
    GlobalRegisterForceDiskAccess = r.Flag("GlobalRegisterForceDiskAccess", 1);

    PrecalcPath.clear();
    if (std::string path25 = r.Text("PrecalcPath"); !path25.empty()) PrecalcPath = std::move(path25);

    if (UseDataPackedForRandomAccess.load() < AskForGlobalRegisterRecompression.load()) {
        ShowStartupWarning(L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być większa niż "
                           L"UseDataPackedForRandomAccess.",
                           L"Value of parameter AskForGlobalRegisterRecompression should not be greater than "
                           L"UseDataPackedForRandomAccess.");
        AskForGlobalRegisterRecompression = UseDataPackedForRandomAccess.load();
    }

    NewsHost = r.Text("NewsHost");
    LichessHost = r.Text("LichessHost", kDefaultLichessHost);
    AllowPlainHttp = r.Flag("AllowPlainHttp", 0);

    AskIfSaveAfterDecompressAllToMem = r.Flag("AskIfSaveAfterDecompressAllToMem", 0);

    if (LogMoves.load() == 1)
        ShowStartupWarning(L"Program został otwarty z opcją zapisu pełnego loga analizy - opcja jest niezalecana "
                           L"(wydłuża czas analizy i produkowane są b.duże pliki)",
                           L"Program has been opened with the option to write log of full analysis - this option "
                           L"is not recommended (it makes solving last much longer and produces large log files)");

    // A stored 2 reads back as 1: the file keeps a flag here.
    MultithreadingLevels = r.Flag("MultithreadingLevels", 1);
    // Absent: the count chosen from the processors at start-up stays.
    g_nThreadsPerLevel = uint64_t(
        r.Int(kThreadsKey, int32_t(SettingRange(kThreadsKey).Clamp(int64_t(std::min<uint64_t>(g_nThreadsPerLevel.load(), 64))))));
    LogToFileTmpRegLoad = r.Flag("LogToFileTmpRegLoad", 0);
    CustomizedVersion = r.Flag("CustomizedVersion", 0);
    EnableManualEngineControl = r.Flag("EnableManualEngineControl", 0);
    ScalingWarningDismissed = r.Flag("ScalingWarningDismissed", 0);
    UsePredefinedIndications = r.Byte("UsePredefinedIndications", 0);
    AutoSaveMinutes = r.Int("AutoSaveMinutes", 240);
    AutoSaveMB = r.Int("AutoSaveMB", 256);
}

bool WriteOptions() { return WriteOptions(GetOptionsIniPath()); }

bool WriteOptions(const fs::path& path) {
    TIniFile ini;
    // Never replace a file that could not be read: its other keys would be lost.
    if (!ini.Load(path)) return false;
    auto set = [&ini](std::string_view key, const std::string& value) { ini.Set(kOptionsSection, key, value); };
    const uint8_t warnSecond = WarnAboutSecondInstanceOfProgram.load();
    const uint8_t predefined = UsePredefinedIndications.load();

    set("QuickMode", FlagText(QuickMode));
    set("SchedulerLevels", Decimal(SchedulerLevels.load() - 1));
    set("CustomScheduler", FlagText(CustomScheduler));
    set("ObserverLevels", Decimal(ObserverLevels.load()));
    set("LichessLevels", Decimal(LichessLevels.load()));
    set("WarnAboutSecondInstanceOfProgram", ThreeValued(warnSecond));
    set("PromptHeuristics", FlagText(PromptHeuristics));
    set("MaxMemRatioForTempReg", Decimal(MaxMemRatioForTempReg.load()));
    set("ClearRegisterOnStartSolving", FlagText(ClearRegisterOnStartSolving));
    set("GlobalRegisterForceDiskAccess", FlagText(GlobalRegisterForceDiskAccess));
    set("MaxMemRatioForPrecalculatedData", Decimal(MaxMemRatioForPrecalculatedData.load()));
    set("CommentCompatibilityMode", FlagText(CommentCompatibilityMode));
    set("ShowMainVariant", FlagText(ShowMainVariant));
    set("UseMainVariantAsSortIndications", ThreeValued(UseMainVariantAsSortIndications));
    set("LogMoves", FlagText(LogMoves));
    set("LetAnalyzeTheSameMoveInTwoThreads", FlagText(LetAnalyzeTheSameMoveInTwoThreads));
    set("RegisterInfoLog", FlagText(RegisterInfoLog));
    set("TryRelaxSpecialHeuristicsLog", FlagText(TryRelaxSpecialHeuristicsLog));
    set("MinimizeToTray", Decimal(MinimizeToTray.load()));
    set("MultithreadingLevels", Decimal(MultithreadingLevels.load()));
    set(kThreadsKey, Decimal(int32_t(g_nThreadsPerLevel.load())));
    set("EnableManualEngineControl", FlagText(EnableManualEngineControl));
    set("UsePredefinedIndications", ThreeValued(predefined));
    set("AutoSaveMinutes", Decimal(AutoSaveMinutes.load()));
    set("AutoSaveMB", Decimal(AutoSaveMB.load()));
    // Only a configured host is written: the default leaves the file as it was.
    if (!NewsHost.empty()) set("NewsHost", NewsHost);
    return ini.Save(path);
}

int32_t ReadOptionsInt(std::string_view key, int32_t defaultValue) {
    return ReadIniInt(GetOptionsIniPath(), kOptionsSection, key, defaultValue);
}

bool WriteOptionsInt(std::string_view key, int32_t value) {
    return WriteIniString(GetOptionsIniPath(), kOptionsSection, key, Decimal(value));
}

bool RecomputeTempRegisterLimit(const TProblemMap& openProblems) {
    return RecomputeTempRegisterLimit(openProblems, GetTotalPhysicalMemory());
}

bool RecomputeTempRegisterLimit(const TProblemMap& openProblems, uint64_t physicalMemoryBytes) {
    const uint32_t limit = TempRegisterLimitFor(physicalMemoryBytes, MaxMemRatioForTempReg.load());
    if (limit == TempRegisterLimitMiB.load()) return false;
    TempRegisterLimitMiB = limit;
    for (const auto& [number, problem] : openProblems)
        if (problem) problem->m_tempRegister.SetMemoryLimit();
    return true;
}
