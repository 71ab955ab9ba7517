// The generation driver: levels in ply order over the whole type, each level
// spread over worker threads, the files saved after every level so that an
// interrupted run can go on, and the finished files written at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/process_control.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "precalc/packed_buffer.h"
#include "precalc/position_type.h"
#include "precalc/precalc_mate_search.h"
#include "precalc/search_observer.h"
#include "precalc/verification.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

namespace fs = std::filesystem;

std::mutex g_csGenerationStatus;
std::string g_sGenerationStatus;

bool Polish() { return LanguageId.load() == 0; }

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// The run's files are the program's own: only a regular file under such a
// name counts, is replaced, renamed or removed; anything else there stays.
bool Exists(const fs::path& path) { return IsOwnRegularFile(path); }

void Remove(const fs::path& path) { RemoveOwnFile(path); }

bool RenameRetrying(const fs::path& from, const fs::path& to) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (IsForeignAtOwnName(from) || IsForeignAtOwnName(to)) return RenameOwnFileReplacing(from, to);
        if (RenameOwnFileReplacing(from, to)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt * 100));
    }
    return false;
}

std::function<void(uint16_t)> g_levelWriteHook;
bool g_bResumeLoadFailsForTests = false;

// Writes the file aside and renames it into place, so that a kill leaves the
// old file or the new one whole. `opened` tells whether the file was created.
bool WriteWholeAtomically(const fs::path& path, const void* data, uint64_t size, uint16_t level = 0,
                          bool* opened = nullptr) {
    if (opened) *opened = false;
    return SaveOwnFile(path, [&](std::FILE* f) {
        if (opened) *opened = true;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        const size_t half = size_t(size / 2);
        if (std::fwrite(bytes, 1, half, f) != half) return false;
        if (level && g_levelWriteHook) g_levelWriteHook(level);
        return std::fwrite(bytes + half, 1, size_t(size) - half, f) == size_t(size) - half;
    });
}

// The ".iter" file's content: the level as a little-endian 32-bit number.
const uint8_t* levelBytes(uint16_t level) {
    thread_local uint8_t bytes[4];
    bytes[0] = uint8_t(level & 0xFF);
    bytes[1] = uint8_t(level >> 8);
    bytes[2] = bytes[3] = 0;
    return bytes;
}

bool WriteLevelFile(const fs::path& iter, uint16_t level) { return WriteWholeAtomically(iter, levelBytes(level), 4); }

// A file before it is replaced as its backup (the data file before a save
// as the ".BAK" file); a link keeps the file in place, so a cut save always
// finds one of the two whole.
void KeepBackup(const fs::path& file, const fs::path& backup) {
    Remove(backup);
    KeepOwnBackup(file, backup);
}

// The first of the files a run writes (the data, its level, working and
// packed files, their backups and records) under whose name something other
// than a regular file stands: the run would end without its results, so it
// does not start. Empty when none. The working files of a 2-bit run count
// only for such a run, and the cache of the longest mates, which a run only
// removes, not at all: a run refused for a name it never writes would be
// refused for nothing.
fs::path FirstForeignRunFile(const TGlobalRegister& gen, const fs::path& data, const fs::path& details, bool bitMode) {
    std::vector<fs::path> names = {data, WithSuffix(data, ".SAVE_PENDING"), WithSuffix(data, ".iter"),
                                   WithSuffix(data, ".BAK")};
    if (bitMode) {
        names.push_back(details);
        names.push_back(WithSuffix(details, ".BAK"));
        names.push_back(WithSuffix(data, ".BIT_DATA"));
    }
    for (int kind = 0; kind < 4; ++kind) {
        const fs::path file = gen.GetFileName(kind, false, false);
        names.push_back(file);
        names.push_back(DataChecksumFileName(file));
    }
    fs::path packed;
    if (GetPackedFileName(data, packed, true)) {
        names.push_back(packed);
        names.push_back(DataChecksumFileName(packed));
    }
    for (const fs::path& name : names)
        if (IsForeignAtOwnName(name)) return name;
    return {};
}

// Settings a run changes, restored on every return.
struct TRunSettings {
    uint8_t m_nPacked = UseDataPackedForRandomAccess.load();
    uint8_t m_nDisk = GlobalRegisterForceDiskAccess.load();
    ~TRunSettings() {
        UseDataPackedForRandomAccess = m_nPacked;
        GlobalRegisterForceDiskAccess = m_nDisk;
    }
};

// A worker's own position and position stack.
struct TWorker {
    std::unique_ptr<TChessboard> m_pBoard;
    std::unique_ptr<TSearchContext> m_pContext;
};

TWorker MakeWorker(TChessProblem* problem, const TChessboard& start) {
    TWorker w;
    w.m_pBoard = std::make_unique<TChessboard>();
    TChessboard& b = *w.m_pBoard;
    b.m_nWhiteKingFile = b.m_nWhiteKingRank = b.m_nBlackKingFile = b.m_nBlackKingRank = -1;
    b.m_pProblem = problem;
    std::memset(b.m_aWatchedFigures, 255, sizeof b.m_aWatchedFigures);
    b.m_shStateFlags = STF_ROOT_MARK;
    b.m_nRootKind = 1;
    b.m_nWhiteChecker = b.m_nBlackChecker = kNoSquare;
    b.m_bPieceSquaresValid = start.m_bPieceSquaresValid;
    w.m_pContext = std::make_unique<TSearchContext>(w.m_pBoard.get());
    b.m_pContext = w.m_pContext.get();
    return w;
}

void ShowRegisterReadError(int language) {
    WindowHost().ShowInformation(
        L"Error reading register data from disk (not enough memory? UseDataPackedForRandomAccess off?)",
        BoxCaption(TBoxKind::Information, language));
}

// Yes goes on with the next level; No fills the stored level in again on
// the saved contents, which a finished level leaves as they were.
std::wstring ResumeQuestion(int language, int longest) {
    const std::wstring n = std::to_wstring(longest);
    if (language == 0)
        return L"Plik ju\u017C istnieje i zawiera maksymalnie #" + n +
               L".\nAby kontynuowa\u0107 wype\u0142nianie danych od nast\u0119pnego poziomu, wybierz 'Tak' lub aby "
               L"uzupe\u0142ni\u0107 zawarto\u015B\u0107 od bie\u017C\u0105cego #n wybierz 'Nie'.";
    if (language == 2)
        return L"\u0424\u0430\u0439\u043B \u0443\u0436\u0435 \u0456\u0441\u043D\u0443\u0454 \u0456 "
               L"\u043C\u0456\u0441\u0442\u0438\u0442\u044C \u0434\u043E #" +
               n +
               L".\n\u0429\u043E\u0431 \u043F\u0440\u043E\u0434\u043E\u0432\u0436\u0438\u0442\u0438 "
               L"\u0437\u0430\u043F\u043E\u0432\u043D\u0435\u043D\u043D\u044F \u0434\u0430\u043D\u0438\u0445 "
               L"\u0437 \u043D\u0430\u0441\u0442\u0443\u043F\u043D\u043E\u0433\u043E \u0440\u0456\u0432\u043D\u044F, "
               L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u0422\u0430\u043A' \u0430\u0431\u043E, "
               L"\u0449\u043E\u0431 \u0437\u0430\u043F\u043E\u0432\u043D\u0438\u0442\u0438 \u0432\u043C\u0456\u0441\u0442 "
               L"\u0437 \u043F\u043E\u0442\u043E\u0447\u043D\u043E\u0433\u043E #n, "
               L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u041D\u0456'.";
    return L"File already exists and contains up to #" + n +
           L".\nTo continue filling in the data from the next level, select 'Yes' or to fill in the contents from the "
           L"current #n select 'No'.";
}

// A resume that cannot go on: a line in the program log, and the run fails
// with every file as it was. A short data file and a missing or short level
// file end it with the status "Failure" alone, no box; the box comes with
// the refusals of files that would otherwise be resumed into wrong data.
uint8_t RefuseResume(const std::wstring& text, int language, bool box) {
    WriteGuiLog("Generation cannot be continued: %s", WideToUtf8(text).c_str());
    if (box) WindowHost().ShowInformation(text, BoxCaption(TBoxKind::Information, language));
    return 0;
}

std::wstring CannotContinueText() {
    return SelectTextByLanguage(std::wstring(L"\nGenerowanie nie mo\u017Ce by\u0107 kontynuowane."),
                                std::wstring(L"\nGeneration cannot be continued."),
                                std::wstring(L"\n\u0413\u0435\u043D\u0435\u0440\u0443\u0432\u0430\u043D\u043D\u044F "
                                             L"\u043D\u0435 \u043C\u043E\u0436\u0435 \u0431\u0443\u0442\u0438 "
                                             L"\u043F\u0440\u043E\u0434\u043E\u0432\u0436\u0435\u043D\u0435."));
}

std::wstring WrongDataSizeText(const fs::path& data, uint64_t actual, uint64_t expected) {
    const std::wstring name = data.wstring(), a = std::to_wstring(actual), e = std::to_wstring(expected);
    return SelectTextByLanguage(
               L"Plik danych " + name + L" nie ma rozmiaru danych tego typu pozycji (" + a + L" bajt\u00F3w zamiast " +
                   e + L").",
               L"The data file " + name + L" does not have the size of the data of this position type (" + a +
                   L" bytes instead of " + e + L").",
               L"\u0424\u0430\u0439\u043B \u0434\u0430\u043D\u0438\u0445 " + name +
                   L" \u043D\u0435 \u043C\u0430\u0454 \u0440\u043E\u0437\u043C\u0456\u0440\u0443 \u0434\u0430\u043D\u0438\u0445 "
                   L"\u0446\u044C\u043E\u0433\u043E \u0442\u0438\u043F\u0443 \u043F\u043E\u0437\u0438\u0446\u0456\u0457 (" +
                   a + L" \u0431\u0430\u0439\u0442\u0456\u0432 \u0437\u0430\u043C\u0456\u0441\u0442\u044C " + e + L").") +
           CannotContinueText();
}

std::wstring MissingLevelFileText(const fs::path& iter, const fs::path& data) {
    const std::wstring i = iter.wstring(), d = data.wstring();
    return SelectTextByLanguage(
               L"Brak pliku " + i + L" lub jest on niekompletny, wi\u0119c poziom osi\u0105gni\u0119ty w pliku danych " + d +
                   L" jest nieznany.",
               L"The file " + i + L" is missing or incomplete, so the level reached in the data file " + d +
                   L" is not known.",
               L"\u0424\u0430\u0439\u043B " + i +
                   L" \u0432\u0456\u0434\u0441\u0443\u0442\u043D\u0456\u0439 \u0430\u0431\u043E "
                   L"\u043D\u0435\u043F\u043E\u0432\u043D\u0438\u0439, \u0442\u043E\u043C\u0443 \u0440\u0456\u0432\u0435\u043D\u044C, "
                   L"\u0434\u043E\u0441\u044F\u0433\u043D\u0443\u0442\u0438\u0439 \u0443 \u0444\u0430\u0439\u043B\u0456 "
                   L"\u0434\u0430\u043D\u0438\u0445 " +
                   d + L", \u043D\u0435\u0432\u0456\u0434\u043E\u043C\u0438\u0439.") +
           CannotContinueText();
}

std::wstring NoLevelOfARunText(const fs::path& iter, uint32_t stored) {
    const std::wstring i = iter.wstring(), n = std::to_wstring(stored);
    return SelectTextByLanguage(
               L"Plik " + i + L" nie zawiera poziomu przebiegu generowania (" + n + L").",
               L"The file " + i + L" does not hold a level of a generation run (" + n + L").",
               L"\u0424\u0430\u0439\u043B " + i +
                   L" \u043D\u0435 \u043C\u0456\u0441\u0442\u0438\u0442\u044C \u0440\u0456\u0432\u043D\u044F "
                   L"\u043F\u0440\u043E\u0446\u0435\u0441\u0443 \u0433\u0435\u043D\u0435\u0440\u0443\u0432\u0430\u043D\u043D\u044F (" +
                   n + L").") +
           CannotContinueText();
}

// Whether byte-mode values can be those saved after `level`: before the
// final pass every value is unknown (127) or a mate found so far, with the
// Black marks beside (the data file is saved before its ".iter" file, so it
// may hold the next level); after it no unknown value and no mark is left.
// Element 0 holds the flags.
bool ValuesAgreeWithLevel(const uint8_t* values, uint64_t count, int level, int lastLevel) {
    const unsigned longest = unsigned(level + 2) / 2;
    for (uint64_t i = 1; i < count; ++i) {
        const unsigned v = values[i];
        if (level == lastLevel) {
            if ((v & 0x80) || v == 0x7F) return false;
        } else if ((v & 0x7F) != 0x7F && (v & 0x7F) > longest) {
            return false;
        }
    }
    return true;
}

// The longest mate among byte-mode working or finished values.
unsigned LongestStoredMate(const uint8_t* values, uint64_t count) {
    unsigned longest = 0;
    for (uint64_t i = 1; i < count; ++i) {
        const unsigned v = values[i] & 0x7Fu;
        if (v != 0x7F && v > longest) longest = v;
    }
    return longest;
}

// The backup copied over the data file: another file with the same bytes.
// (A save cut before the data file was replaced leaves the backup as a second
// name of the data file itself.)
bool IsCopyOfBackup(const fs::path& data, const fs::path& backup, const uint8_t* values, uint64_t size) {
    std::error_code error;
    if (!fs::is_regular_file(backup, error) || fs::equivalent(data, backup, error) || error) return false;
    if (fs::file_size(backup, error) != size || error) return false;
    std::FILE* f = std::fopen(backup.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> piece(1 << 20);
    bool same = true;
    for (uint64_t done = 0; same && done < size;) {
        const size_t n = std::fread(piece.data(), 1, size_t(std::min<uint64_t>(piece.size(), size - done)), f);
        same = n != 0 && std::memcmp(piece.data(), values + done, n) == 0;
        done += n;
    }
    std::fclose(f);
    return same;
}

// The register of the start position's type with its data in memory: the
// loops work on data in memory, and data read from disk cannot serve.
TGlobalRegister* TakeRegisterInMemory(TChessboard& start) {
    TGlobalRegister* target = GetGlobalRegister(&start);
    if (target && !target->m_pData) {
        g_globalRegisterSet.ReleaseRegister(target, false);
        ReleaseGlobalRegisterOfBoard(start);
        target = nullptr;
    }
    return target;
}

// Yes to removing a failed run's files. In byte mode the level file goes
// too: the loader reads a ".iter" below the final pass as a run still going,
// so it would refuse the type's finished ".lz4" data at every visit.
void RemovePartialFiles(bool bitMode, const fs::path& data, const fs::path& details) {
    Remove(data);
    if (bitMode) Remove(details);
    else Remove(WithSuffix(data, ".iter"));
}

// `ownDetails`: the run created the ".details" file itself, so a failure
// before any saved level leaves nothing of it behind.
uint8_t FailureReport(uint16_t level, bool bitMode, const fs::path& data, const fs::path& details, bool ownDetails) {
    std::wstring first;
    {
        std::lock_guard<std::mutex> guard(g_generationErrorsLock);
        if (!g_generationErrors.empty()) first = g_generationErrors.front();
    }
    const int language = LanguageId.load();
    std::wstring text = Polish() ? L"B\u0142\u0105d generowania danych.\n" : L"An error occurred during data generation.\n";
    if (!first.empty()) text += first + L"\n";
    if (level > 1) {
        text += Polish() ? L"\nCzy usun\u0105\u0107 cz\u0119\u015Bciowo wygenerowany/e plik(i)?"
                         : L"\nShould partially generated file(s) be removed from disk?";
        if (WindowHost().AskYesNo(text, BoxCaption(TBoxKind::Question, language)))
            RemovePartialFiles(bitMode, data, details);
    } else {
        // The loader reads a ".details" file as a run still going and would
        // refuse the type's packed data at every visit; no level of this run
        // was saved, so nothing is lost with it.
        if (bitMode && ownDetails && !Exists(data)) Remove(details);
        WindowHost().ShowInformation(first.empty() ? text : first, text);
    }
    return 0;
}

// The register of a blockade type with its buffer of unknown values, handed
// to the custom generation.
uint8_t GenerateBlockadeType(TChessProblem* pProblem, void* pWindow, TGenerationProgressCallback pfnProgress,
                             uint64_t code, const TSquareList64& fixed, const TSquareList64& pawnList) {
    TChessboard& start = *pProblem->GetStartPosition();
    const int language = LanguageId.load();
    std::set<int8_t> fixedSet;
    for (unsigned i = 0; i < fixed.m_nCount && i < 64; ++i) fixedSet.insert(int8_t(fixed.m_aSquares[i]));
    TGlobalRegister reg(code, start, fixedSet);
    bool freePawn = false;
    for (int s = 0; s < 64; ++s)
        if (IsBlackPawnKind(start.m_aSquares[s]) && !fixedSet.count(int8_t(s))) freePawn = true;
    reg.m_bOmitPawnRanges = 1;
    if (freePawn)
        reg.m_bOmitPawnRanges =
            WindowHost().AskYesNo(Polish() ? L"Czy u\u017Cy\u0107 kr\u00F3tkiej analizy dla nieblokowanych czarnych pion\u00F3w?"
                                           : L"Should short analysis for unblocked black pawns be used?",
                                  BoxCaption(TBoxKind::Question, language))
                ? 0
                : 1;
    reg.m_sType = start.BuildCustomPositionTypeString(fixed, reg.m_bOmitPawnRanges != 0);
    // The run reads its own working file through the set: marked by the
    // register's own type string, which the caller may have spelt otherwise.
    const TTypeRunMark ownRun(reg.m_sType);
    reg.m_bGenerating = 1;
    reg.m_bHalfBoard = reg.m_bPawnsOn48Squares = 1;
    const uint64_t count = reg.GetIndexCount();
    const uint64_t physical = GetTotalPhysicalMemory();
    if (count == 0 || count > (g_globalRegisterSet.HasGenerationRunning() ? physical / 4 * 3 : physical / 2)) return 0;
    std::free(reg.m_pData);
    reg.m_pData = static_cast<uint8_t*>(std::malloc(size_t(count)));
    if (!reg.m_pData) return 0;
    reg.m_nDataIndexCount = count;
    reg.m_nStorageKind = SK_PLAIN;
    reg.m_nElementSize = 1;
    std::memset(reg.m_pData, 255, size_t(count));
    pProblem->m_bGenerationRun = 1;
    // The run sets up every placement on the start position and the level as
    // the stipulation: both are given back afterwards.
    struct TRestore {
        TChessProblem& m_problem;
        TChessboard& m_start;
        const TChessboard m_savedStart;
        const uint16_t m_nPlies, m_nSearchPlies;
        ~TRestore() {
            m_start = m_savedStart;
            m_problem.m_shPlies = m_nPlies;
            m_problem.m_shSearchPlies = m_nSearchPlies;
        }
    } restore{*pProblem, start, start, pProblem->m_shPlies, pProblem->m_shSearchPlies};
    const uint8_t result = GenerateCustomTypeData(&reg, pProblem, pWindow, fixed, pawnList, pfnProgress);
    std::free(reg.m_pData);
    reg.m_pData = nullptr;
    reg.m_nDataIndexCount = 0;
    return result;
}

} // namespace

std::wstring PackedAccessWarningText(int language) {
    if (language == 0)
        return L"Opcja u\u017Cywania skompresowanych danych \"random access\" (ini: UseDataPackedForRandomAccess) jest "
               L"w\u0142\u0105czona - spowalnia to proces generowania danych.\nCzy chcesz kontynuowa\u0107?\n\nUWAGA: "
               L"Wybierz ANULUJ, aby kontynuowa\u0107 ze zmienionym ustawieniem wymuszaj\u0105cym rozpakowanie danych do "
               L"pami\u0119ci (dla lepszej wydajno\u015Bci)";
    if (language == 2)
        return L"Опцію використання стиснених даних \"random access\" (ini: UseDataPackedForRandomAccess) увімкнено - "
               L"це сповільнює процес генерування даних.\nБажаєте продовжити?\n\nПРИМІТКА: Виберіть СКАСУВАТИ, щоб "
               L"продовжити зі зміненим параметром, який примусово розпаковує дані в пам'ять (для кращої "
               L"продуктивності)";
    return L"Option to use compressed data \"random access\" (ini: UseDataPackedForRandomAccess) is on - it slows down "
           L"data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL, to continue with changed setting "
           L"to force unpack data to memory (for better performance)";
}

std::wstring DiskAccessWarningText(int language, bool bVerification) {
    if (!bVerification)
        return language == 0
                   ? L"W\u0142\u0105czona jest opcja u\u017Cywania danych z dysku (ini: GlobalRegisterForceDiskAccess), "
                     L"kt\u00F3ra znacznie spowalnia generowanie danych.\nCzy chcesz kontynuowa\u0107?\n\nWybierz "
                     L"ANULUJ, aby kontynuowa\u0107 ze zmienion\u0105 warto\u015Bci\u0105 parametru (wczytanie danych do "
                     L"pami\u0119ci)"
                   : L"There is an option on to use data from disk (ini: GlobalRegisterForceDiskAccess) that "
                     L"significatly slows down data generation.\nDo you want to continue?\n\nSelect CANCEL to continue "
                     L"with adjusted value of the parameter (to load data into memory)";
    if (language == 0)
        return L"Opcja u\u017Cywania danych z dysku bez wczytywania do pami\u0119ci (ini: GlobalRegisterForceDiskAccess) "
               L"jest w\u0142\u0105czona - ZNACZNIE spowalnia to proces generowania danych.\nCzy chcesz "
               L"kontynuowa\u0107?\n\nUWAGA: Wybierz ANULUJ, aby kontynuowa\u0107 ze zmienionym ustawieniem (wczytanie "
               L"danych do pami\u0119ci dla znacznie lepszej wydajno\u015Bci)";
    if (language == 2)
        return L"Опцію використання даних з диска без завантаження в пам'ять (ini: GlobalRegisterForceDiskAccess) "
               L"увімкнено - це ЗНАЧНО сповільнює процес генерування даних.\nБажаєте продовжити?\n\nПРИМІТКА: Виберіть "
               L"СКАСУВАТИ, щоб продовжити зі зміненим параметром (завантаження даних у пам'ять для значно кращої "
               L"продуктивності)";
    return L"Option to use data from disk (ini: GlobalRegisterForceDiskAccess) without loading to memory is on - it "
           L"SIGNIFICANTLY slows down data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL to "
           L"continue wit changed setting (load data to memory for much better performance)";
}

std::wstring PrecalcPathQuestionText(int language, const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    if (language == 0) return L"Istnieje dodatkowa \u015Bcie\u017Cka PrecalcPath = " + wide + L"\nCzy chcesz kontynuowa\u0107?";
    if (language == 2) return L"Є додатковий шлях PrecalcPath = " + wide + L"\nБажаєте продовжити?";
    return L"There is an additional PrecalcPath = " + wide + L"\nDo you want to continue?";
}

TDataRunMemory::TDataRunMemory(TChessProblem* pProblem)
    : m_pProblem(pProblem), m_nBudget(g_globalRegisterSet.m_nMemoryBudget.load()),
      m_nTempRatio(MaxMemRatioForTempReg.load()), m_nTempLimitMiB(TempRegisterLimitMiB.load()) {
    const uint64_t physical = GetTotalPhysicalMemory();
    g_globalRegisterSet.m_nMemoryBudget = uint64_t(double(physical) * 0.9);
    const uint8_t ratio = m_nTempRatio < 3 ? m_nTempRatio : uint8_t(3);
    MaxMemRatioForTempReg = ratio;
    TempRegisterLimitMiB = TempRegisterLimitFor(physical, ratio);
    if (m_pProblem) m_pProblem->m_tempRegister.SetMemoryLimit();
}

TDataRunMemory::~TDataRunMemory() {
    g_globalRegisterSet.m_nMemoryBudget = m_nBudget;
    MaxMemRatioForTempReg = m_nTempRatio;
    TempRegisterLimitMiB = m_nTempLimitMiB;
    // The problem's solves get their register's own limit back.
    if (m_pProblem) m_pProblem->m_tempRegister.SetMemoryLimit();
}

void SetLevelWriteHookForTests(std::function<void(uint16_t)> hook) { g_levelWriteHook = std::move(hook); }
void SetResumeLoadFailsForTests(bool fails) { g_bResumeLoadFailsForTests = fails; }

void PrepareGenerationRun(const uint8_t* /*pPawnFlags*/, uint64_t indexCount) {
    g_nGenerationIndexCount.store(indexCount);
}

int GenerationAtLeastMate(uint16_t promotionBound) {
    return promotionBound == 0xFFFF ? -1 : promotionBound / 2 + 1;
}

std::string GenerationProgressText(int mate, double percent, int black, int atLeast) {
    char line[160];
    if (atLeast < 0)
        std::snprintf(line, sizeof line, "Searching for #%d%s: %0.2f%%", mate, black ? " (b)" : "", percent);
    else
        std::snprintf(line, sizeof line, "Searching for #%d%s (of at least #%d) : %0.2f%%", mate, black ? " (b)" : "",
                      atLeast, percent);
    return line;
}

void ReportGenerationProgress(int mate, double percent, int black, int atLeast) {
    const auto memory = [](const char* name, uint64_t mib) {
        char part[48];
        if (mib < 1000) std::snprintf(part, sizeof part, "%s%dMB", name, int(mib));
        else std::snprintf(part, sizeof part, "%s%0.1fGB", name, double(mib) / 1024.0);
        return std::string(part);
    };
    const double entryBytes = double(g_nObservedRegisterEntries.load()) * 96 * 1.36986301369863;
    std::string text = memory("TR=", uint64_t(entryBytes) >> 20);
    if (const uint64_t used = g_globalRegisterSet.GetTotalMemoryUsage()) text += memory(" GR=", used >> 20);
    text += " " + GenerationProgressText(mate, percent, black, atLeast);
    {
        std::lock_guard<std::mutex> guard(g_csGenerationStatus);
        g_sGenerationStatus = text;
    }
    WindowHost().Repaint(false);
}

std::string GetGenerationStatusText() {
    std::lock_guard<std::mutex> guard(g_csGenerationStatus);
    return g_sGenerationStatus;
}

uint8_t GeneratePromotionSquareTypeData(TGlobalRegister* /*pRegister*/, TChessProblem* pProblem, void* /*pWindow*/,
                                        TGenerationProgressCallback /*pfnProgress*/) {
    {
        std::lock_guard<std::mutex> guard(g_generationErrorsLock);
        g_generationErrors.clear();
    }
    g_globalRegisterSet.ReleaseRegisters(false);
    if (pProblem && pProblem->GetStartPosition()) {
        TChessboard& start = *pProblem->GetStartPosition();
        start.m_nSpecialHeuristics = 0;
        start.m_nHeuristicStateWord = start.ComputeHeuristicStateWord();
    }
    return 0;
}

uint8_t GeneratePrecalcData(TGlobalRegister* pRegister, TChessProblem* pProblem, void* pWindow,
                            TGenerationProgressCallback pfnProgress, unsigned threadCount) {
    if (!pRegister || !pProblem || !pProblem->GetStartPosition()) return 0;
    TChessboard& start = *pProblem->GetStartPosition();
    const int language = LanguageId.load();
    const TRunSettings saved;
    // A stop of the run (from the window: every thread, from outside) ends
    // this run only; the next solve of the problem starts running.
    struct TSpendStop {
        TChessProblem& m_problem;
        ~TSpendStop() {
            m_problem.SpendStopAtSolveEnd();
            m_problem.ClearAnsweredOutsideStop();
        }
    } spendStop{*pProblem};
    g_globalRegisterSet.ReleaseRegisters(false);
    pProblem->m_tempRegister.Resize(0x4000, true);

    // Settings that slow the generation down: Yes keeps them, No ends the
    // run, Cancel switches them off for this run (given back on return).
    if (UseDataPackedForRandomAccess.load() != 0) {
        const TAnswer answer =
            WindowHost().AskYesNoCancel(PackedAccessWarningText(language), BoxCaption(TBoxKind::Question, language));
        if (answer == TAnswer::No) return 255;
        if (answer == TAnswer::Cancel) UseDataPackedForRandomAccess = 0;
    }
    if (GlobalRegisterForceDiskAccess.load() != 0) {
        const TAnswer answer = WindowHost().AskYesNoCancel(DiskAccessWarningText(language, false),
                                                           BoxCaption(TBoxKind::Question, language));
        if (answer == TAnswer::No) return 255;
        if (answer == TAnswer::Cancel) GlobalRegisterForceDiskAccess = 0;
    }
    if (!PrecalcPath.empty() &&
        !WindowHost().AskYesNo(PrecalcPathQuestionText(language, PrecalcPath), BoxCaption(TBoxKind::Question, language)))
        return 255;

    const TDataRunMemory memory(pProblem);
    {
        std::lock_guard<std::mutex> guard(g_generationErrorsLock);
        g_generationErrors.clear();
    }
    g_globalRegisterSet.ReleaseRegisters(false);

    start.m_nSpecialHeuristics = 0;
    start.m_nHeuristicStateWord = start.ComputeHeuristicStateWord();
    // The blockade class of the type comes from the start position itself,
    // never from an earlier analysis left in its context.
    if (start.m_pContext) start.DetectSingleQueenMate();
    TSquareList64 fixed{}, pawnList{};
    const uint64_t code = start.GetRegisterTypeCode(fixed, pawnList);
    if (code == 0) return 0;
    // Blockade types are generated by their own search.
    if (fixed.m_nCount != 0) return GenerateBlockadeType(pProblem, pWindow, pfnProgress, code, fixed, pawnList);
    if (code & 1) return 0;
    const std::string type = PositionTypeStringOfCode(code);
    std::unique_ptr<TGlobalRegister> own;
    TGlobalRegister* gen = pRegister;
    if (gen->m_sType != type) {
        own = std::make_unique<TGlobalRegister>(code);
        gen = own.get();
    }
    gen->m_bGenerating = 1;
    const bool pawns = type.find_first_of("Pp") != std::string::npos;
    gen->m_bHalfBoard = gen->m_bPawnsOn48Squares = pawns ? 1 : 0;
    const uint8_t men = gen->GetManCount();
    if (men >= 6 && gen->HasRepeatedLetter()) gen->m_bGroupsIndexed = gen->SetUpGroupMappings() ? 1 : 0;
    gen->ComputeIndexMultipliers(gen->m_anIndexMultipliers);
    const uint64_t count = gen->GetIndexCount();
    const bool bitMode = men >= 6 || type == "PPp";
    const uint64_t size = bitMode ? count / 4 : count;
    // A malformed pawn range gives no index: an empty file must not count as success.
    if (count == 0) return 0;
    if (men < 6) {
        const uint64_t physical = GetTotalPhysicalMemory();
        const uint64_t limit = g_globalRegisterSet.HasGenerationRunning() ? physical / 4 * 3 : physical / 2;
        if (size > limit) return 0;
    }
    std::free(gen->m_pData);
    gen->m_pData = bitMode ? nullptr : static_cast<uint8_t*>(std::malloc(size_t(count)));
    if (!bitMode && !gen->m_pData) return 0;
    pProblem->m_bGenerationRun = 1;

    const fs::path data = gen->GetFileName(0, false, false), details = gen->GetFileName(0, true, false);
    const fs::path marker = WithSuffix(data, ".SAVE_PENDING"), iter = WithSuffix(data, ".iter");
    // Nothing creates the data folder otherwise: on a fresh installation no
    // file could ever be written.
    {
        std::error_code error;
        fs::create_directories(data.parent_path(), error);
    }
    if (const fs::path foreign = FirstForeignRunFile(*gen, data, details, bitMode); !foreign.empty()) {
        LogNotSavedOwnFile(foreign);
        WindowHost().ShowInformation(NotARegularFileText(foreign), BoxCaption(TBoxKind::Information, language));
        return 0;
    }
    if (Exists(marker)) {
        WindowHost().ShowInformation(L"The following file exists: " + marker.wstring() +
                                         L"\n\nThis indicates a failure during save.\nGeneration cannot be continued.",
                                     BoxCaption(TBoxKind::Information, language));
        return 255;
    }
    if (bitMode) {
        gen->m_pData = static_cast<uint8_t*>(std::malloc(size_t((count + 3) / 4)));
        if (!gen->m_pData) {
            // The loaded data of other types give their memory for a second try.
            g_globalRegisterSet.ReleaseRegisters(false);
            gen->m_pData = static_cast<uint8_t*>(std::malloc(size_t((count + 3) / 4)));
        }
        if (!gen->m_pData) {
            WindowHost().ShowInformation(L"Not enough memory to allocate buffer for data generation.",
                                         BoxCaption(TBoxKind::Information, language));
            return 0;
        }
    }
    gen->m_nDataIndexCount = count;
    gen->m_nStorageKind = SK_PLAIN;
    gen->m_nElementSize = 1;
    std::memset(gen->m_pData, bitMode ? 0 : 127, size_t(bitMode ? (count + 3) / 4 : count));
    const uint16_t maxSub = gen->GetMaxMateOfSubtypes(start);
    const int16_t bound = maxSub ? int16_t(2 * maxSub - 1) : int16_t(-1);
    gen->m_bBitData = bitMode ? 1 : 0;
    const bool ownDetails = bitMode && !Exists(details);
    if (bitMode && !gen->OpenUpdateFile(details, count)) {
        std::free(gen->m_pData);
        gen->m_pData = nullptr;
        WindowHost().ShowInformation(L"Cannot create file (not enough disk space?)",
                                     BoxCaption(TBoxKind::Information, language));
        return 0;
    }
    const std::string dataName = data.string(), detailsName = details.string();
    uint8_t pawnFlags[8] = {};
    gen->GetPawnFlags(pawnFlags);
    std::atomic<uint64_t> lastTick{GetTickCount64() - 10000};
    const uint16_t lastLevel = bitMode ? 32767 : 255;
    const uint8_t typeFlags = uint8_t((gen->m_bGroupsIndexed ? 2 : 0) | (gen->m_bHalfBoard && gen->m_bPawnsOn48Squares ? 1 : 0));
    uint16_t level = 1;
    bool finalPassDone = false;
    TGlobalRegister* target = gen;

    // Resume from the files of an earlier run. The ".iter" file alone does
    // not show that the data file is the one it names: a file copied back
    // from its ".BAK", cut at an early level or beside a foreign ".iter"
    // would be resumed, or finished without a level run, and certified by
    // the checksum records while it answers "no solution". Only a file that
    // agrees with its level goes on; finished data count as such only when
    // their record or the data check vouches for them.
    // Levels up to this one are done again on saved contents: finding
    // nothing new there must not pass for the end of the run.
    uint16_t redoUpTo = 0;
    bool provedWhole = false; // the saved file is known to hold the finished data
    bool rewriteLevel = false;
    // A refused resume leaves no ".details" file of its own: the loader would
    // read it as a run still going and refuse the type's finished data.
    const auto refuse = [&](const std::wstring& text, bool box = true) {
        if (bitMode && ownDetails) {
            if (gen->m_pUpdateFile) std::fclose(gen->m_pUpdateFile);
            gen->m_pUpdateFile = nullptr;
            Remove(details);
        }
        return RefuseResume(text, language, box);
    };
    if (std::FILE* f = std::fopen(data.c_str(), "rb")) {
        const uint64_t read = std::fread(gen->m_pData, 1, size_t(size), f);
        const bool longer = read == size && std::fgetc(f) != EOF;
        std::fclose(f);
        // A longer file is no working file of this type either (a finished
        // 2-bit type's values): read as one, it would be resumed into wrong data.
        if (read != size || longer) {
            std::error_code error;
            const uint64_t actual = fs::file_size(data, error);
            return refuse(WrongDataSizeText(data, error ? read : actual, size), longer);
        }
        uint8_t bytes[4];
        std::FILE* it = std::fopen(iter.c_str(), "rb");
        const bool levelRead = it && std::fread(bytes, 1, 4, it) == 4;
        if (it) std::fclose(it);
        if (!levelRead) return refuse(MissingLevelFileText(iter, data), false);
        int16_t stored = int16_t(bytes[0] | (bytes[1] << 8));
        bool startOver = false;
        const char* why = nullptr;
        uint16_t goOnFrom = 0; // the level after the one the file proves, when it proves less
        std::string shown;
        if (bitMode) {
            // The ".details" file holds the values of the run named by the
            // level: a run cannot start over beside it.
            const uint32_t named =
                uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
            if (stored < 1 || stored > int(lastLevel)) return refuse(NoLevelOfARunText(iter, named));
        } else if (CheckDataChecksum(data, type) == TChecksumVerdict::Match) {
            // The record was written for the finished data: whatever the
            // ".iter" file says, they are whole.
            provedWhole = true;
            rewriteLevel = stored != int16_t(lastLevel);
            stored = int16_t(lastLevel);
        } else if (stored < 1 || stored > int(lastLevel)) {
            startOver = true;
            why = "its level file names no level of a run";
        } else if (!ValuesAgreeWithLevel(gen->m_pData, count, stored, lastLevel)) {
            startOver = true;
            why = "its values are not those of the level its level file names";
        } else if (stored < int16_t(lastLevel)) {
            // A working file: the backup copied back holds the level before
            // the one named, and a file whose mates end three levels or more
            // below it (a run's last level before the final pass may find
            // nothing) proves no more than the level of its longest mate.
            // Going on from there does those levels again, which is harmless;
            // going on from the named level would skip one and take every
            // mate it and the later levels should find for "no mate".
            const unsigned longest = LongestStoredMate(gen->m_pData, count);
            if (IsCopyOfBackup(data, WithSuffix(data, ".BAK"), gen->m_pData, size)) {
                goOnFrom = uint16_t(stored);
                shown = "it is a copy of its backup, the file of the level before";
            } else if (int(2 * longest) + 1 < stored) {
                goOnFrom = uint16_t(longest ? 2 * longest : 1);
                shown = "its longest mate is #" + std::to_string(longest);
            }
        } else if (stored == int16_t(lastLevel)) {
            // Finished values without their record (a run cut before its
            // finished files, data of an earlier version): the data check
            // proves them, and writes their records, or they are made anew.
            uint64_t faults = 0;
            {
                // Asked nothing and showing nothing: the check is a step of this run.
                struct TBatch {
                    const uint8_t m_nOld = g_bBatchVerification.exchange(1);
                    ~TBatch() { g_bBatchVerification = m_nOld; }
                } batch;
                faults = VerifyPositionTypeThreadProc(pProblem, start, false, 0, threadCount ? threadCount : 1);
            }
            g_globalRegisterSet.ReleaseRegisters(false);
            if (pProblem->m_nRunState.load() == RS_STOP) return 255;
            provedWhole = faults == 0 && CheckDataChecksum(data, type) == TChecksumVerdict::Match;
            if (!provedWhole) {
                startOver = true;
                why = "the data check found faults in it";
            }
        }
        if (goOnFrom) {
            const std::string line = "Precalculated data file " + data.string() + " holds less than its level file names (" +
                                     shown + "): the generation goes on from level " + std::to_string(goOnFrom) + ".";
            WriteGuiLog("%s", line.c_str());
            level = goOnFrom;
            redoUpTo = uint16_t(stored);
        } else if (startOver) {
            const std::string line = "Precalculated data file " + data.string() + " does not agree with its level file (" +
                                     why + "): the generation starts from the first level.";
            WriteGuiLog("%s", line.c_str());
            std::memset(gen->m_pData, 127, size_t(count));
        } else {
            const TAnswer answer = WindowHost().AskYesNoCancel(ResumeQuestion(language, stored / 2 + 1),
                                                               BoxCaption(TBoxKind::Question, language));
            if (answer == TAnswer::Cancel) return 255;
            if (answer == TAnswer::No) {
                // The stored level is filled in again on the generation register,
                // which holds the contents just read. A finished level done again
                // on its own results finds nothing new, which must not pass for
                // the end of the run.
                level = uint16_t(stored < 1 ? 1 : stored);
                redoUpTo = uint16_t(stored < 1 ? 0 : stored);
            } else if (provedWhole) {
                // Nothing is left to generate: the finished files are written
                // from the contents just read, which the record vouches for.
                level = uint16_t(lastLevel + 1);
                finalPassDone = true;
                if (rewriteLevel && !WriteLevelFile(iter, lastLevel)) return 0;
            } else {
                level = uint16_t(stored + 1);
                std::free(gen->m_pData);
                gen->m_pData = nullptr;
                if (gen->m_pUpdateFile) {
                    std::fclose(gen->m_pUpdateFile);
                    gen->m_pUpdateFile = nullptr;
                }
                target = g_bResumeLoadFailsForTests ? nullptr : TakeRegisterInMemory(start);
                if (!target) {
                    ShowRegisterReadError(language);
                    return 0;
                }
                target->m_bGenerating = 1;
            }
        }
    }

    // What saves cut off by a crash left beside the files.
    RemoveLeftReplacementsOfFamily(data);
    // The positions of the longest mates cached for browsing and the records
    // of the finished files belong to the data this run replaces; a run that
    // ends before it starts (a question, a marker), or that has no level to
    // run, leaves them.
    if (level <= lastLevel) {
        Remove(gen->GetMaxMateIndexCacheFileName());
        for (int kind = 0; kind < 4; ++kind) RemoveDataChecksum(gen->GetFileName(kind, false, false));
    }

    const unsigned threads = threadCount ? threadCount : 1;
    std::atomic<uint8_t> allResolved{1}, stop{0};
    std::atomic<uint64_t> found{0};
    bool finish = false;
    unsigned levelsRun = 0;
    while (level <= lastLevel && !finish) {
        PrepareGenerationRun(pawnFlags, count);
        stop = 0;
        found = 0;
        allResolved = 1;
        start.TrySetUpFromSquares(true);
        std::vector<TWorker> workers;
        std::vector<TGenerateThreadParams> params(threads);
        workers.reserve(threads);
        for (unsigned k = 0; k < threads; ++k) {
            workers.push_back(MakeWorker(pProblem, start));
            TGenerateThreadParams& p = params[k];
            p.m_pDecoder = gen;
            p.m_pTarget = target;
            p.m_pProblem = pProblem;
            p.m_pBoard = workers.back().m_pBoard.get();
            p.m_nLevel = level;
            p.m_nPromotionBound = uint16_t(bound);
            p.m_pWindow = pWindow;
            p.m_pPawnFlags = pawnFlags;
            p.m_pDataFileName = &dataName;
            p.m_pDetailsFileName = &detailsName;
            p.m_nWhiteKingPlaces = pawns ? 32 : 10;
            p.m_nMen = men;
            p.m_pfnProgress = pfnProgress;
            p.m_pLastProgressTick = &lastTick;
            p.m_pAllResolved = &allResolved;
            p.m_pFound = &found;
            p.m_nStep = threads;
            p.m_nFirstIndex = k;
            p.m_nResult = 0xFE;
            p.m_pStop = &stop;
        }
        {
            std::vector<std::thread> running;
            // Each worker runs at the problem's thread priority.
            const int32_t priority = pProblem->m_nWorkerPriority;
            for (unsigned k = 0; k < threads; ++k)
                running.emplace_back([&params, k, priority] {
                    ApplyOwnThreadPriority(priority);
                    GenerateThreadProc(&params[k]);
                });
            for (std::thread& t : running) t.join();
        }
        workers.clear();
        uint8_t result = 1;
        for (const TGenerateThreadParams& p : params)
            if (int8_t(p.m_nResult) <= 0) result = p.m_nResult;
        if (result == 0) return FailureReport(level, bitMode, data, details, ownDetails);
        if (result != 1) return result;

        if (target->m_bBitData) {
            std::lock_guard<std::mutex> update(target->m_csUpdate);
            std::lock_guard<std::mutex> flush(target->m_csFlush);
            if (level == 1 && typeFlags) {
                target->m_vecPendingIndexes.push_back(0);
                target->m_vecPendingValues.push_back(typeFlags);
            }
            if (!target->WriteBitDataValues(false)) return 0;
            target->m_vecPendingIndexes.clear();
            target->m_vecPendingValues.clear();
            if (target->m_pUpdateFile) std::fflush(target->m_pUpdateFile);
        }

        // Save the level: the data file and then the ".iter" file are each
        // replaced whole; the marker stands until both are written, and a
        // later run refuses the type while it stands.
        KeepBackup(data, WithSuffix(data, ".BAK"));
        if (!CreateMarkerFile(marker.string())) return 0;
        if (bitMode) {
            uint8_t& firstByte = target->m_pData[0];
            firstByte = uint8_t((firstByte & ~3u) | typeFlags);
            // The data file first, as in byte mode: a ".iter" written before a failed data
            // write would resume past a level the data file lacks.
            bool ok = WriteWholeAtomically(data, target->m_pData, size, level) && WriteLevelFile(iter, level);
            // A widened file whose index 0 does not say so yet would be read
            // back as one byte a value: the marker stays until it does.
            bool wideUnmarked = false;
            if (ok && target->m_nElementSize == 1 && (level == 509 || level == 510)) {
                if (target->m_pUpdateFile) std::fclose(target->m_pUpdateFile);
                target->m_pUpdateFile = nullptr;
                wideUnmarked = ok = WidenFileToWords(details, WithSuffix(details, ".BAK"));
                target->m_pUpdateFile = ok ? OpenOwnFile(details, TOwnAccess::Update) : nullptr;
                ok = target->m_pUpdateFile != nullptr;
                if (ok) {
                    const uint8_t flags[2] = {uint8_t(typeFlags | 4), 0};
                    ok = std::fwrite(flags, 1, 2, target->m_pUpdateFile) == 2 &&
                         std::fflush(target->m_pUpdateFile) == 0;
                    wideUnmarked = !ok;
                    target->m_nUpdateFilePos = 2;
                    target->m_nElementSize = 2;
                }
            }
            if (!wideUnmarked) Remove(marker);
            if (!ok) return 0;
        } else {
            target->m_pData[0] = typeFlags;
            bool opened = false;
            const bool dataWritten = WriteWholeAtomically(data, target->m_pData, size, level, &opened);
            // The message names the file that failed: the data file or the ".iter" file.
            const bool ok = dataWritten && WriteWholeAtomically(iter, levelBytes(level), 4, 0, &opened);
            if (!ok) {
                Remove(marker);
                WindowHost().ShowPlainMessage((opened ? L"Error writing to file: " : L"Cannot open file to write: ") +
                                                  (dataWritten ? iter : data).wstring(),
                                              BoxCaption(TBoxKind::Error, language));
                return 0;
            }
            Remove(marker);
        }

        // The next level reads the saved file through the set.
        if (target != gen) g_globalRegisterSet.ReleaseRegister(target, false);
        ReleaseGlobalRegisterOfBoard(start);
        if (target == gen) {
            std::free(gen->m_pData);
            gen->m_pData = nullptr;
            gen->m_nDataIndexCount = 0;
            if (gen->m_pUpdateFile) {
                std::fflush(gen->m_pUpdateFile);
                std::fclose(gen->m_pUpdateFile);
                gen->m_pUpdateFile = nullptr;
            }
        }
        target = TakeRegisterInMemory(start);
        if (!target) {
            ShowRegisterReadError(language);
            return 0;
        }
        target->m_bGenerating = 1;

        ++levelsRun;
        const bool levelRedone = level <= redoUpTo;
        if (allResolved.load() && level == 255) {
            finish = finalPassDone = true;
        } else {
            if (found.load() == 0 && !levelRedone && int(level) > int(bound) + 2) {
                if (bitMode) finish = true;
                else level = 254;
            }
            if (!finish && ++level > lastLevel) finish = true;
        }
    }

    // Finished files. A 2-bit run's buffer holds states, not values: its
    // finished form is the packed file below, never an ".lz4" image.
    if (finalPassDone && men < 6 && !bitMode) {
        const fs::path lz4 = gen->GetFileName(1, false, false);
        // A run whose finished file could not be written has failed; it must
        // not be reported as a success.
        if (!WriteLz4eFile(target->m_pData, count, lz4)) return 0;
        // The records let the loader refuse a file damaged later on.
        if (!WriteDataChecksum(data, gen->m_sType) || !WriteDataChecksum(lz4, gen->m_sType)) return 0;
    }
    if (target != gen) g_globalRegisterSet.ReleaseRegister(target, false);
    ReleaseGlobalRegisterOfBoard(start);
    if (bitMode) {
        if (RenameRetrying(data, WithSuffix(data, ".BIT_DATA")) && RenameRetrying(details, data)) {
            const int flags = ReadFirstByteOfFile(data);
            fs::path packed;
            GetPackedFileName(data, packed, true);
            std::error_code error;
            const uint64_t bytes = fs::file_size(data, error);
            // Without the flags byte nothing is packed, and nothing is said.
            std::FILE* source = flags >= 0 && !error ? OpenOwnFile(data, TOwnAccess::Read) : nullptr;
            const bool packing = source != nullptr;
            bool ok = packing || flags < 0;
            if (packing) {
                const bool wide = (flags & 4) != 0;
                std::unique_ptr<RandomAccessLZWBuffer::CRandomAccessPackedBufferBase> buffer;
                if (wide) buffer = std::make_unique<RandomAccessLZWBuffer::CPackedWriter16>();
                else buffer = std::make_unique<RandomAccessLZWBuffer::CPackedWriter8>();
                ok = buffer->PackFile(packed, source, bytes / (wide ? 2 : 1), uint16_t(flags));
                std::fclose(source);
            }
            // Records only for data whose last level this run made: a run
            // with no level to go only renames what it found.
            if (packing && levelsRun == 0)
                WriteGuiLog("Precalculated data file %s: no level was generated in this run, so no checksum record is "
                            "written.",
                            data.c_str());
            else if (packing)
                ok = ok && WriteDataChecksum(data, gen->m_sType) && WriteDataChecksum(packed, gen->m_sType);
            if (!ok)
                WindowHost().ShowInformation(Polish() ? L"Wyst\u0105pi\u0142 b\u0142\u0105d podczas kompresowania danych."
                                                      : L"An error occurred during data compression",
                                             BoxCaption(TBoxKind::Information, language));
        } else {
            // The finished data are not where the loaders look for them.
            return 0;
        }
    }
    return 1;
}
