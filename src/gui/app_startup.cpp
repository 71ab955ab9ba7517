#include "gui/app_startup.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <limits>
#include <mutex>
#include <vector>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/global_objects.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "precalc/global_register.h"
#include "platform/ticks.h"
#include "problem/autosave.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"
#include "gui/solving_commands.h"

namespace {

// The map the start-up reads into, published for the banner's count.
std::mutex g_startupLoadLock;
const TProblemMap* g_pStartupLoading = nullptr;

const wchar_t* ByLanguage(int languageId, const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return languageId == 0 ? polish : languageId == 2 ? ukrainian : english;
}

// The message of an exception of the file opening; any other exception
// gets a text too, as one left uncaught would end the program.
std::wstring ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::string& message) {
        return Utf8ToWide(message);
    } catch (const std::wstring& message) {
        return message;
    } catch (const ChessException& e) {
        return Utf8ToWide(e.Message());
    } catch (const std::exception& e) {
        return Utf8ToWide(e.what());
    } catch (...) {
        return L"Unknown error";
    }
}

// The options of the analysed problem as the autosave wrote them; the mode
// bits its writer adds from the solve mode stay the problem's own (the mode
// itself comes back through the resumed start).
void TakeSolveOptions(TChessProblem& to, const TChessProblem& from) {
    constexpr uint32_t kModeBits = OF_ALLSOLUTIONS | OF_HYBRIDBRUTEFORCE;
    to.m_nOptionFlags = (from.m_nOptionFlags & ~kModeBits) | (to.m_nOptionFlags & kModeBits);
    to.m_bUseMainVariantAsSortIndications = from.m_bUseMainVariantAsSortIndications;
    to.m_bStopOn4Sol = from.m_bStopOn4Sol;
    to.m_bUsePredefinedSettings = from.m_bUsePredefinedSettings;
    to.m_nThreads = from.m_nThreads;
    to.m_nThreadLevels = from.m_nThreadLevels;
    to.m_shSchedulerLevels = from.m_shSchedulerLevels;
    to.m_shLichessLevels = from.m_shLichessLevels;
    to.m_nGlobRegMB = from.m_nGlobRegMB;
    to.m_bStopRelaxHeuristicsOnFirstSolution = from.m_bStopRelaxHeuristicsOnFirstSolution;
    to.m_shGuiCheckDepth = from.m_shGuiCheckDepth;
    to.m_requires = from.m_requires;
    to.m_allSolutionsRequires = from.m_allSolutionsRequires;
    to.m_heuristicParams = from.m_heuristicParams;
}

// Resuming an interrupted analysis: the autosave's description, memory
// ratios and solve mode, and the autosave taken over by this process.
void PrepareResume(TChessProblem& problem, const TProblemMap& collection) {
    ClearRegisterOnStartSolving = 0;
    const std::filesystem::path settings = GetAutoSaveSettingsPath();
    // The mode the dump records, whatever the opened problem says.
    const bool hybrid = ReadIniInt(settings, "AutoSave", "HybridBruteForce", 0) != 0;
    const bool allSolutions = ReadIniInt(settings, "AutoSave", "AllSolutions", 0) != 0 ||
                              (problem.m_nOptionFlags & OF_ALLSOLUTIONS) != 0;
    g_nResumedSolveMode = hybrid ? kResumeHybrid : allSolutions ? kResumeAllSolutions : kResumeFirstSolution;
    std::string description = ReadIniString(settings, "AutoSave", "Description", "");
    if (description.size() > 2047) description.resize(2047);
    problem.m_description = Utf8ToWide(description);
    const int32_t precalcRatio = ReadIniInt(settings, "AutoSave", "MaxMemRatioForPrecalculatedData", -1);
    const int32_t problemRatio = ReadIniInt(settings, "AutoSave", "MaxMemRatioPerProblem", -1);
    ClaimAutoSave();
    g_bAcceptThreadRequestOnce = 1;
    if (precalcRatio != -1) {
        MaxMemRatioForPrecalculatedData = uint8_t(precalcRatio);
        // The search reads the precalculated-data side's own copy.
        g_nMaxMemRatioForPrecalculatedData = MaxMemRatioForPrecalculatedData.load();
        ComputePrecalcMemoryLimit(g_nPhysicalMemoryAtLoad);
    }
    if (problemRatio != -1) {
        MaxMemRatioForTempReg = uint8_t(problemRatio);
        RecomputeTempRegisterLimit(collection);
    }
}

// The problem of the autosaved file, matched by its start position.
bool IsSameStartPosition(const TChessProblem& a, const TChessProblem& b) {
    const TChessboard* x = a.m_pStartPosition;
    const TChessboard* y = b.m_pStartPosition;
    return x && y && x->m_shPliesAtRoot == y->m_shPliesAtRoot && ToFENString(*x, true) == ToFENString(*y, true);
}

// The interrupted analysis resumes on its own problem: in the named file
// when it holds that problem, else as a problem added to the named file
// (another problem of the named file must not take its register and
// description). The added problem is in no file but the autosave, which
// the next autosave overwrites: the window treats it as a new problem.
void ResumeBesideCommandLineFile(TStartupFile& file) {
    TProblemMap autosaved;
    try {
        LoadProblemFile(GetAutoSaveProblemPath(), autosaved, false);
    } catch (...) {
        // An unreadable autosave leaves the named file open, not resumed.
        return;
    }
    if (autosaved.empty()) return;
    const std::shared_ptr<TChessProblem> analysed = autosaved.begin()->second;
    for (auto& [number, problem] : file.m_problems) {
        if (!IsSameStartPosition(*problem, *analysed)) continue;
        TakeSolveOptions(*problem, *analysed);
        file.m_nResumedNumber = number;
        PrepareResume(*problem, file.m_problems);
        file.m_bResumed = true;
        return;
    }
    // Numbered after every problem of the file, those left out on reading too.
    int64_t highest = file.m_problems.empty() ? 0 : file.m_problems.rbegin()->first;
    for (const TSkippedProblem& skipped : file.m_skipped) highest = std::max(highest, skipped.m_nNumber);
    if (highest >= std::numeric_limits<int>::max()) return;
    const int number = int(std::max<int64_t>(highest, 0) + 1);
    analysed->m_nNumber = uint32_t(number);
    {
        std::lock_guard hold(g_startupLoadLock);
        file.m_problems[number] = analysed;
    }
    file.m_nResumedNumber = number;
    PrepareResume(*analysed, file.m_problems);
    file.m_bResumed = true;
    file.m_bResumedUnsaved = true;
}

} // namespace

std::wstring AppendOpeningTip(std::wstring text, size_t problemCount, int languageId) {
    if (problemCount < 10)
        text += ByLanguage(languageId,
                           L"\nPrzykładowe kompozycje możesz znaleźć w pliku sample_problems.cp (Ctrl+O lub z menu: "
                           L"Plik->Otwórz plik...)",
                           L"\nYou can find sample compositions in file sample_problems.cp (Ctrl+O or from menu: "
                           L"File->Open file...)",
                           L"\nВи можете знайти зразки композицій у файлі sample_problems.cp (Ctrl+O або з меню: "
                           L"Файл->Відкрити файл...)");
    else
        text += ByLanguage(languageId,
                           L"\nMożesz przeszukiwać zawartość pliku używając Ctrl+F lub z menu: Problem -> Znajdź "
                           L"problem",
                           L"\nYou can search the contents of the file using Ctrl+F or from menu: Problem -> Find "
                           L"problem",
                           L"\nВи можете шукати вміст файлу за допомогою Ctrl+F або з меню: Проблема -> Знайти "
                           L"проблему");
    return text;
}

std::wstring FileOpenedStatusText(size_t problemCount, int languageId) {
    std::wstring text = ByLanguage(languageId, L"Otwarty plik zawiera ", L"The opened file contains ",
                                   L"Відкритий файл містить ");
    text += std::to_wstring(problemCount);
    text += ByLanguage(languageId, L" problem(ów) szachowy(ch)", L" chess problem(s)", L" шахові завдання ");
    return AppendOpeningTip(std::move(text), problemCount, languageId);
}

std::wstring StartupStatusText(size_t problemCount, bool warnSecondInstance, int languageId) {
    std::wstring text;
    if (warnSecondInstance)
        text = ByLanguage(languageId, L"UWAGA: Nie jest to pierwsza działająca instacja programu.\n",
                          L"WARNING: This is not the first instance of the program running.\n",
                          L"ПРИМІТКА: Це не перша установка програми.\n");
    text += ByLanguage(languageId, L"Ilość problemów szachowych w pliku: ", L"Number of chess problems in this file: ",
                       L"Кількість шахових задач у файлі: ");
    text += std::to_wstring(problemCount);
    return AppendOpeningTip(std::move(text), problemCount, languageId);
}

std::wstring SecondInstanceNoteText(int languageId) {
    return ByLanguage(
        languageId,
        L"Uwaga:\nPonieważ nie jest to pierwsza działająca obecnie instancja programu, zostanie ona otwarta w trybie "
        L"tylko do odczytu plików .lichess (baza nie będzie uaktualniona o pozycje pobrane w trakcie działania tej "
        L"instancji; p.też Opcje)\n\nPonadto należy zachować ostrożność podczas zapisywania pliku problemów (.cp) - "
        L"choć instancje programu wykrywają zmiany spoza programu",
        L"Note:\nSince it is not the first running instance of the program, it will be opened in read-only mode for "
        L".lichess files.\n\nAlso particular care should be taken while saving problem files (.cp) - although "
        L"program instances warn and suggest sychronization/reload",
        L"Примітка:\nОскільки це не перший запущений екземпляр програми, він відкриватиметься в режимі лише для "
        L"читання для файлів .lichess.\n\nТакож слід бути особливо обережними під час збереження проблемних файлів "
        L"(.cp) - хоча екземпляри програми попереджають і пропонують синхронізацію/перезавантаження");
}

static const wchar_t kInterruptedHead[] =
    L"The last program analysis seems to have been closed forcibly.\n\nPartial solution data is available in file\n";
static const wchar_t kInterruptedLoadHint[] =
    L"\n(you can load it using menu 'Advanced->Read temporary register from file' and restart analysis)\n\n";

std::wstring InterruptedAnalysisInfoText(const std::wstring& registerPath) {
    return kInterruptedHead + registerPath + kInterruptedLoadHint +
           L"If this data is not needed, you can delete this file manually to prevent displaying this information "
           L"again.";
}

std::wstring InterruptedAnalysisQuestionText(const std::wstring& registerPath) {
    return kInterruptedHead + registerPath + kInterruptedLoadHint +
           L"Do you want to use it automatically and resume interrupted analysis?";
}

uint64_t DefaultThreadsPerSplit(uint64_t physicalCores, uint64_t logicalProcessors, bool& forceTwoLevels) {
    forceTwoLevels = false;
    if (physicalCores > 7 || (physicalCores > 5 && logicalProcessors > 11)) {
        forceTwoLevels = true;
        uint64_t root = uint64_t(std::sqrt(double(physicalCores)));
        while (root * root > physicalCores) --root;
        while ((root + 1) * (root + 1) <= physicalCores) ++root;
        return std::max<uint64_t>(root, 4);
    }
    return physicalCores;
}

size_t RegisterPoolCap(bool firstInstance, uint64_t physicalMemoryBytes) {
    return firstInstance && physicalMemoryBytes >= 16106127360ULL ? 4194304 : 524288;
}

std::shared_ptr<TChessProblem> MakeDefaultProblem() {
    auto problem = std::make_shared<TChessProblem>();
    problem->m_nNumber = 1;
    TChessboard* start = problem->GetStartPosition();
    start->m_aSquares[SquareOf(4, 0)] = uint8_t(WHITE) | uint8_t(PK_KING);
    start->m_aSquares[SquareOf(4, 7)] = uint8_t(BLACK) | uint8_t(PK_KING);
    start->TrySetUpFromSquares(true);
    problem->m_solvedRegister.SetProblemPosition(start, problem.get());
    return problem;
}

namespace {


class TPublishLoading {
public:
    explicit TPublishLoading(const TProblemMap& problems) {
        std::lock_guard hold(g_startupLoadLock);
        g_pStartupLoading = &problems;
    }
    ~TPublishLoading() {
        std::lock_guard hold(g_startupLoadLock);
        g_pStartupLoading = nullptr;
    }
    TPublishLoading(const TPublishLoading&) = delete;
    TPublishLoading& operator=(const TPublishLoading&) = delete;
};

} // namespace

int64_t StartupProblemsLoaded() {
    std::lock_guard hold(g_startupLoadLock);
    return g_pStartupLoading ? int64_t(g_pStartupLoading->size()) : -1;
}

TStartupFile OpenStartupFile(const TStartupOptions& options, TWindowHost& host, const std::wstring& windowTitle) {
    TStartupFile file;
    // Settings read as defaults because options.ini could not be read; the
    // writer leaves such a file alone (its other keys would be lost), so
    // without this notice the options dialog's saves would fail unseen.
    if (const std::wstring notice = TakeOptionsFileNotice(options.m_nLanguageId); !notice.empty())
        host.ShowWarning(notice, BoxCaption(TBoxKind::Warning, options.m_nLanguageId), true);
    try {
        TPublishLoading publish(file.m_problems);
        if (!options.m_commandLine.empty()) {
            LoadProblemFile(options.m_commandLine, file.m_problems, false, &g_startupLoadLock, &file.m_skipped);
            file.m_path = options.m_commandLine;
            file.m_title = windowTitle + L" - " + options.m_commandLine.wstring();
            if (options.m_bResume) ResumeBesideCommandLineFile(file);
        } else {
            const std::filesystem::path path = options.m_bResume
                                                   ? GetAutoSaveProblemPath()
                                                   : options.m_startupDirectory / "myChessProblems.cp";
            LoadProblemFile(path, file.m_problems, true, &g_startupLoadLock, &file.m_skipped);
            file.m_path = path;
            if (options.m_bResume && !file.m_problems.empty()) {
                file.m_nResumedNumber = file.m_problems.begin()->first;
                PrepareResume(*file.m_problems.begin()->second, file.m_problems);
                file.m_bResumed = true;
            }
        }
    } catch (...) {
        const std::wstring message = ExceptionText(std::current_exception());
        file.m_problems.clear();
        file.m_skipped.clear();
        file.m_path.clear();
        file.m_title.clear();
        file.m_bResumed = false;
        file.m_bResumedUnsaved = false;
        file.m_nResumedNumber = 0;
        host.ShowWarning(message, L"An error occurred", true);
    }
    if (!file.m_skipped.empty())
        host.ShowInformation(Utf8ToWide(SkippedProblemsText(file.m_skipped)),
                             BoxCaption(TBoxKind::Information, options.m_nLanguageId));
    if (!file.m_problems.empty()) {
        file.m_statusText = StartupStatusText(file.m_problems.size(),
                                              options.m_nWarnAboutSecondInstance == 1 && options.m_bSecondInstance,
                                              options.m_nLanguageId);
    } else {
        file.m_problems[1] = MakeDefaultProblem();
        file.m_path.clear();
        file.m_bDefaultProblem = true;
    }
    return file;
}

// ---- The thread ----

void SweepLeftSaveTemporaries() {
    namespace fs = std::filesystem;
    const fs::path root = GetStartupDirectory();
    std::vector<fs::path> folders = {root,
                                     GetAutoSaveFolder(),
                                     root / "SavedTmpSyzygyData",
                                     root / "SolvedProblemsDB",
                                     root / "CustomPrecalc",
                                     root / "MaxMateIndexesCache"};
    // The precalculated data lie in the folder or in its per-size folders.
    std::vector<fs::path> precalc = {root / "Precalc"};
    if (!PrecalcPath.empty()) precalc.push_back(fs::path(PrecalcPath));
    for (const fs::path& folder : precalc) {
        folders.push_back(folder);
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
    }
    for (const fs::path& folder : folders) RemoveLeftReplacementsInFolder(folder);
}

TStartupThread::~TStartupThread() {
    RequestStop();
    Join();
}

void TStartupThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void TStartupThread::Start(TStartupOptions options, TStartupHooks hooks, TWindowHost& host, std::wstring windowTitle) {
    m_bStop = false;
    m_bFinished = false;
    m_thread = std::thread([this, options = std::move(options), hooks = std::move(hooks), &host,
                            title = std::move(windowTitle)]() mutable {
        // Nothing may leave the thread: the start-up then ends where it failed.
        try {
            StartupThreadProc(std::move(options), std::move(hooks), host, std::move(title));
        } catch (...) {
            std::fprintf(stderr, "Start-up: %s\n",
                         WideToUtf8(ExceptionText(std::current_exception())).c_str());
        }
        m_bFinished = true;
    });
}

bool TStartupThread::WaitUntil(const std::function<bool()>& condition, TWindowHost& host) {
    if (!condition) return true;
    // The window sets its paint flags on the GUI thread; they are read there
    // too. A closing window ends the wait: the shut-down joins this thread,
    // and a wait for a paint that never comes would hang the program's end.
    for (;;) {
        if (m_bStop) return false;
        bool done = false;
        host.Invoke([&] { done = condition(); });
        if (done) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TStartupThread::StartupThreadProc(TStartupOptions options, TStartupHooks hooks, TWindowHost& host,
                                       std::wstring windowTitle) {
    auto onGui = [&](const std::function<void()>& hook) {
        if (hook && !m_bStop) host.Invoke(hook);
    };
    const uint64_t start = TickCount64();
    onGui(hooks.m_startBanner);

    TStartupFile file;
    auto showFile = [&] {
        if (hooks.m_showFile && !m_bStop) host.Invoke([&] { hooks.m_showFile(file); });
    };
    bool handedOver = false;
    try {
        // The readers translate tags through the per-language theme-name sets.
        IndexThemeTable(g_problemThemes, g_aThemeNameSets);
        SweepLeftSaveTemporaries();
        file = OpenStartupFile(options, host, windowTitle);
        std::shared_ptr<TChessProblem> first =
            file.m_bResumed ? file.m_problems.at(file.m_nResumedNumber) : file.m_problems.begin()->second;
        if (file.m_bResumed && hooks.m_resume && !m_bStop) {
            host.Invoke([&] { hooks.m_resume(*first); });
            g_bSkipAutoSaveRetirement = 1;
        }
        // A problem of the file is shown under the banner; the default
        // problem after it.
        handedOver = !file.m_bDefaultProblem;
        if (handedOver) showFile();
        onGui(hooks.m_stopBanner);
        if (!handedOver) {
            handedOver = true;
            showFile();
        }
    } catch (...) {
        // The window still gets its menus; without a collection it gets the
        // default problem.
        const std::wstring message = ExceptionText(std::current_exception());
        try {
            onGui(hooks.m_stopBanner);
        } catch (...) {
        }
        host.ShowWarning(message, L"An error occurred", true);
        if (!handedOver) {
            file = TStartupFile{};
            file.m_problems[1] = MakeDefaultProblem();
            file.m_bDefaultProblem = true;
            showFile();
        }
    }
    onGui(hooks.m_buildMenus);

    // The banner stays at least a second unless a file was named (a closing
    // window ends the wait, as below).
    if (options.m_commandLine.empty())
        while (!m_bStop && TickCount64() - start < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    onGui(hooks.m_allowMenuState);
    if (!WaitUntil(hooks.m_firstPaintDone, host)) return;
    onGui(hooks.m_relayoutSmallWindow);
    if (!WaitUntil(hooks.m_boardPainted, host)) return;
    onGui(hooks.m_finish);
}
