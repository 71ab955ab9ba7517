#include "problem/autosave.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/ini_file.h"
#include "platform/process_info.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "register/register_dump.h"
#include "register/register_memory.h"
#include "register/temporary_register.h"
#include "search/search_results.h"
#include "platform/ticks.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "AutoSave";

std::atomic<uint32_t> g_nAutoSaveIntervalForTests{0};

fs::path WithSuffix(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

// The autosave's files are the program's own: only its regular files count,
// and a link, a FIFO or a folder under their names is left as it is.
bool IsFile(const fs::path& path) { return IsOwnRegularFile(path); }

// The process id the settings file names; 0 when it names none.
uint32_t SettingsProcessId(const TIniFile& ini) {
    std::optional<std::string> text = ini.Get(kSection, "ProcessId");
    if (!text) return 0;
    return uint32_t(ParseIniInt(*text).value_or(0));
}

bool IsOtherInstance(const TIniFile& ini) {
    return IsOtherInstanceRunning(SettingsProcessId(ini), ini.Get(kSection, "ProcessFileName").value_or(""));
}

const TChessboard* ShownPosition(const TChessProblem& problem) {
    return problem.m_pCurrentPosition ? problem.m_pCurrentPosition : problem.m_pStartPosition;
}

// The box of a failed autosave, once per run: the failure in the three
// languages, then that further failures go to the log alone. Queued: the
// autosave runs on a search thread.
void PostFailedAutoSaveNotice(const std::wstring& polish, const std::wstring& english,
                              const std::wstring& ukrainian) {
    const std::wstring text = SelectTextByLanguage(
        polish + L"\nKolejne nieudane autozapisy są odnotowywane tylko w chessGUI.log.",
        english + L"\nFurther failed autosaves are noted in chessGUI.log only.",
        ukrainian + L"\nПодальші невдалі автозбереження записуються лише в chessGUI.log.");
    PostNoticeOnce("autosave-failed", TBoxKind::Warning, text,
                   BoxCaption(TBoxKind::Warning, LanguageId.load()));
}

// A dump that could not be written (a full disk): the analysis goes on with
// an older autosave, or none. Every failure is logged, the first of the run
// also shown.
void ReportFailedAutoSave(const fs::path& dump) {
    WriteGuiLog("Autosave failed: %s could not be written; an earlier autosave stays as it was.", dump.c_str());
    const std::wstring path = Utf8ToWide(dump.string());
    PostFailedAutoSaveNotice(
        L"Nie udało się wykonać autozapisu analizy: zapis do pliku " + path +
            L" nie powiódł się (dysk może być pełny). Wcześniejszy autozapis, jeśli jest, pozostaje bez zmian.",
        L"The analysis could not be autosaved: writing to " + path +
            L" failed (the disk may be full). An earlier autosave, if any, stays as it was.",
        L"Не вдалося автоматично зберегти аналіз: запис у файл " + path +
            L" не вдався (можливо, диск заповнений). Попереднє автозбереження, якщо є, залишається без змін.");
}

// A file of the autosave under whose name something else stands (a link, a
// FIFO, a folder): it stays as it is and that part of the autosave is not
// written. Without its dump or "AutoSave.cp" no resume is offered (unsaid,
// an analysis the user takes for autosaved is lost at a crash); without its
// settings nothing tells which instance writes it. The log line is the
// refusal's own; the box is the failed autosave's, once per run.
void ReportRefusedAutoSave(const fs::path& file) {
    const std::wstring path = Utf8ToWide(file.string());
    PostFailedAutoSaveNotice(
        L"Autozapis analizy nie jest pełny: " + path +
            L" nie jest zwykłym plikiem; pozostawiono go bez zmian i nie zapisano.",
        L"The analysis was not autosaved in full: " + path +
            L" is not a regular file; it was left as it is and not written.",
        L"Автозбереження аналізу неповне: " + path +
            L" не є звичайним файлом; його залишено без змін і не записано.");
}

} // namespace

fs::path GetAutoSaveFolder() { return GetStartupDirectory() / "SavedTmpRegisterData"; }
fs::path GetAutoSavePendingPath() { return GetAutoSaveFolder() / "AutoSavePending.tmp"; }
fs::path GetAutoSaveRegisterPath() { return GetAutoSaveFolder() / "AutoSave.tmpReg"; }
fs::path GetAutoSaveSettingsPath() { return WithSuffix(GetAutoSaveRegisterPath(), ".ini"); }
fs::path GetAutoSaveProblemPath() { return GetAutoSaveFolder() / "AutoSave.cp"; }
fs::path GetAutoSaveRetiredPath() { return WithSuffix(GetAutoSaveRegisterPath(), ".BAK"); }

std::string AutoSaveProblemText(const TChessProblem& problem) {
    if (!problem.m_pStartPosition) return std::string();
    const bool allSolutions = problem.m_nHybridStage >= 2 || (problem.m_nSolveMode & SM_ALL_SOLUTIONS) != 0;
    const uint32_t mode = problem.m_nHybridStage != 0 ? uint32_t(OF_HYBRIDBRUTEFORCE)
                          : allSolutions              ? uint32_t(OF_ALLSOLUTIONS)
                                                      : 0u;
    // Runs at every solve start and on search threads: a text that cannot be
    // formed means no problem file, never a failed solve.
    try {
        std::string text = SingleProblemFileText(problem, mode);
        // A file the reader would refuse resumes nothing.
        if (text.size() > ProblemFileLimit()) text.clear();
        return text;
    } catch (...) {
        return std::string();
    }
}

void WriteAutoSave(const TChessProblem& problem, const fs::path& settingsPath, const fs::path& problemPath) {
    const TChessboard* position = ShownPosition(problem);
    const std::string fen = position ? ToFENString(*position, true) : std::string();
    const unsigned moves = position ? unsigned(position->m_shPliesAtRoot / 2 + 1) : unsigned(problem.m_shPlies / 2 + 1);
    const bool allSolutions = problem.m_nHybridStage >= 2 || (problem.m_nSolveMode & SM_ALL_SOLUTIONS) != 0;

    TIniFile ini;
    // A settings file that cannot be read is written anew.
    ini.Load(settingsPath, true);
    ini.Set(kSection, "FEN", fen);
    ini.Set(kSection, "Stipulation", std::to_string(moves));
    ini.Set(kSection, "Description", WideToUtf8(problem.m_description));
    ini.Set(kSection, "HybridBruteForce", std::to_string(unsigned(problem.m_nHybridStage)));
    ini.Set(kSection, "AllSolutions", allSolutions ? "1" : "0");
    ini.Set(kSection, "MaxMemRatioForPrecalculatedData", std::to_string(unsigned(MaxMemRatioForPrecalculatedData.load())));
    ini.Set(kSection, "MaxMemRatioPerProblem", std::to_string(unsigned(MaxMemRatioForTempReg.load())));
    ini.Set(kSection, "ProcessId", std::to_string(CurrentProcessId()));
    ini.Set(kSection, "ProcessFileName", WideToUtf8(GetProcessImagePath(CurrentProcessId())));
    if (!ini.Save(settingsPath, true) && IsForeignAtOwnName(settingsPath)) ReportRefusedAutoSave(settingsPath);

    if (problemPath.empty()) return;
    // The whole problem: a resumed solve runs with the problem's own options.
    const std::string text =
        problem.m_sAutoSaveProblemText.empty() ? AutoSaveProblemText(problem) : problem.m_sAutoSaveProblemText;
    if (text.empty()) return;
    // The autosave's own name: a link there (to a folder, to a user's file)
    // is neither followed nor replaced, and the user is told once.
    const bool saved = SaveOwnFile(problemPath, [&](std::FILE* file) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (!saved && IsForeignAtOwnName(problemPath)) ReportRefusedAutoSave(problemPath);
}

int RenameWithRetries(const fs::path& from, const fs::path& to, int count) {
    if (RenameNoReplace(from, to)) return 0;
    int error = errno ? errno : EIO;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
        if (RenameNoReplace(from, to)) return 0;
        error = errno ? errno : EIO;
    }
    return error;
}

void RetireOwnAutoSave(bool bCheckProcess) {
    const fs::path registerPath = GetAutoSaveRegisterPath();
    if (!IsFile(registerPath)) return;
    TIniFile ini;
    ini.Load(GetAutoSaveSettingsPath(), true);
    if (bCheckProcess && SettingsProcessId(ini) != CurrentProcessId()) return;
    if (IsOtherInstance(ini)) return;
    const fs::path retired = GetAutoSaveRetiredPath();
    if (IsForeignAtOwnName(retired)) {
        LogNotSavedOwnFile(retired);
        return;
    }
    RemoveOwnFile(retired);
    RenameWithRetries(registerPath, retired, 10);
}

bool IsAutoSaveOfOtherInstance() {
    TIniFile ini;
    ini.Load(GetAutoSaveSettingsPath(), true);
    return IsOtherInstance(ini);
}

bool IsInterruptedAutoSavePending() {
    if (!IsFile(GetAutoSaveRegisterPath())) return false;
    TIniFile ini;
    ini.Load(GetAutoSaveSettingsPath(), true);
    // No writer named: nothing shows that it still runs, so it is offered.
    std::optional<std::string> id = ini.Get(kSection, "ProcessId");
    if (!id || id->empty()) return true;
    return !IsOtherInstance(ini);
}

bool ClaimAutoSave() {
    TIniFile ini;
    const fs::path settingsPath = GetAutoSaveSettingsPath();
    if (!ini.Load(settingsPath, true)) return false;
    ini.Set(kSection, "ProcessId", std::to_string(CurrentProcessId()));
    ini.Set(kSection, "ProcessFileName", WideToUtf8(GetProcessImagePath(CurrentProcessId())));
    return ini.Save(settingsPath, true);
}

void RunAutoSave(TChessProblem& problem) {
    // The files of another running instance stay untouched: its dump would
    // otherwise be retired or labelled as ours.
    if (IsAutoSaveOfOtherInstance()) {
        problem.m_nLastAutoSaveTick = TickCount32();
        return;
    }
    std::error_code ec;
    fs::create_directories(GetAutoSaveFolder(), ec);
    const fs::path pending = GetAutoSavePendingPath();
    const uint8_t result = DumpTemporaryRegister(TDumpMessageSink(), problem, pending, true, true, 0, true);
    problem.m_nLastAutoSaveTick = TickCount32();
    // The settings come first: a dump without them offers no resume.
    WriteAutoSave(problem, GetAutoSaveSettingsPath(), GetAutoSaveProblemPath());
    if (result == 0) {
        // A stop ends the dump on purpose.
        if (IsForeignAtOwnName(pending)) ReportRefusedAutoSave(pending);
        else if (!IsStopOfEveryThread(&problem)) ReportFailedAutoSave(pending);
        return;
    }
    // The previous dump becomes the retired one while keeping its name until
    // the new one is renamed over it: a crash at any step leaves a whole
    // "AutoSave.tmpReg".
    const fs::path registerPath = GetAutoSaveRegisterPath();
    if (IsForeignAtOwnName(registerPath)) {
        // The new dump stays as the pending file; nothing replaces what
        // stands under the dump's name.
        LogNotSavedOwnFile(registerPath);
        ReportRefusedAutoSave(registerPath);
        return;
    }
    if (IsFile(registerPath)) KeepOwnBackup(registerPath, GetAutoSaveRetiredPath());
    for (int i = 0; !RenameOwnFileReplacing(pending, registerPath) && i < 10; ++i) {
        if (IsForeignAtOwnName(pending) || IsForeignAtOwnName(registerPath)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
    }
}

bool AutoSaveIfDue(TAggregatedTemporaryChessboardRegister& reg) {
    TChessProblem* problem = reg.m_pProblem;
    if (!problem) return false;
    const int32_t minutes = AutoSaveMinutes.load();
    if (minutes <= 0 || AutoSaveMB.load() <= 0 || !problem->m_bAutoSaveAllowed) return false;
    const uint32_t testInterval = g_nAutoSaveIntervalForTests.load();
    const uint64_t interval = testInterval != 0 ? testInterval : uint64_t(uint32_t(minutes)) * 60000u;
    const uint32_t elapsed = TickCount32() - problem->m_nLastAutoSaveTick;
    if (uint64_t(elapsed) <= interval) return false;
    RunAutoSave(*problem);
    return true;
}

void InstallAutoSaveHook() { SetRegisterAutoSaveHook(&AutoSaveIfDue); }

void SetAutoSaveIntervalForTests(uint32_t milliseconds) { g_nAutoSaveIntervalForTests.store(milliseconds); }
