// Generation of blockade types: the fixed men never move, the free men are
// placed in every way, and each open position is decided level by level by
// the fixed-square search over the data known so far. The data file is saved
// after every level so that a stopped run can go on.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "precalc/position_type.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

namespace fs = std::filesystem;

std::wstring ResumeQuestion(int language, unsigned longest) {
    const std::wstring n = std::to_wstring(longest);
    if (language == 0)
        return L"Plik ju\u017C istnieje i zawiera maksymalnie #" + n +
               L".\nAby kontynuowa\u0107 wype\u0142nianie danych od nast\u0119pnego poziomu, wybierz 'Tak', a aby "
               L"wype\u0142ni\u0107 zawarto\u015B\u0107 od bie\u017C\u0105cego #n, wybierz 'Nie'.";
    if (language == 2)
        return L"\u0424\u0430\u0439\u043B \u0443\u0436\u0435 \u0456\u0441\u043D\u0443\u0454 \u0456 "
               L"\u043C\u0456\u0441\u0442\u0438\u0442\u044C \u0434\u043E #" +
               n +
               L".\n\u0429\u043E\u0431 \u043F\u0440\u043E\u0434\u043E\u0432\u0436\u0438\u0442\u0438 "
               L"\u0437\u0430\u043F\u043E\u0432\u043D\u0435\u043D\u043D\u044F \u0434\u0430\u043D\u0438\u0445 "
               L"\u0437 \u043D\u0430\u0441\u0442\u0443\u043F\u043D\u043E\u0433\u043E \u0440\u0456\u0432\u043D\u044F, "
               L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u0422\u0430\u043A', \u0430\u0431\u043E "
               L"\u0449\u043E\u0431 \u0437\u0430\u043F\u043E\u0432\u043D\u0438\u0442\u0438 "
               L"\u0432\u043C\u0456\u0441\u0442 \u0437 \u043F\u043E\u0442\u043E\u0447\u043D\u043E\u0433\u043E #n, "
               L"\u0432\u0438\u0431\u0435\u0440\u0456\u0442\u044C '\u041D\u0456'.";
    return L"The file already exists and contains up to #" + n +
           L".\nTo continue filling in the data from the next level, select 'Yes' or to fill in the contents from "
           L"the current #n select 'No'.";
}

std::wstring OpenErrorText(int language) {
    if (language == 0) return L"B\u0142\u0105d otwarcia pliku ";
    if (language == 2) return L"\u041F\u043E\u043C\u0438\u043B\u043A\u0430 \u0432\u0456\u0434\u043A\u0440\u0438\u0442\u0442\u044F \u0444\u0430\u0439\u043B\u0443 ";
    return L"Error opening file ";
}

// The problem's run state: 0 go on, 255 stopped (a pause waits here).
uint8_t WaitWhilePaused(const TChessProblem& problem) {
    for (;;) {
        const uint8_t state = problem.m_nRunState.load();
        if (state == RS_RUN) return 0;
        if (state == RS_STOP) return 255;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

uint8_t GenerateCustomTypeData(TGlobalRegister* pRegister, TChessProblem* pProblem, void* /*pWindow*/,
                               const TSquareList64& /*fixedList*/, const TSquareList64& pawnList,
                               TGenerationProgressCallback pfnProgress) {
    if (!pRegister || !pProblem || !pProblem->GetStartPosition() || !pRegister->m_pData) return 0;
    TGlobalRegister& reg = *pRegister;
    TChessboard& start = *pProblem->GetStartPosition();
    const int language = LanguageId.load();
    const std::set<int8_t>& fixed = reg.m_setFixedSquares;
    const unsigned freeMen = unsigned(reg.GetManCount()) - unsigned(fixed.size());
    const uint64_t count = reg.GetIndexCount();
    if (count == 0 || freeMen == 0 || freeMen > 7 || count > reg.m_nDataIndexCount) return 0;
    const uint64_t physical = GetTotalPhysicalMemory();
    if (count > (g_globalRegisterSet.HasGenerationRunning() ? physical / 4 * 3 : physical / 2)) return 0;
    uint8_t* const data = reg.m_pData;

    const fs::path file = reg.GetFileName(0, false, false);
    std::set<int8_t> capturable;
    for (unsigned i = 0; i < pawnList.m_nCount && i < 64; ++i) capturable.insert(int8_t(pawnList.m_aSquares[i]));
    const TChessboard original = start;
    const uint16_t bound = reg.GetMaxMateOfCaptureSubtypes(start, capturable);
    uint64_t lastTick = GetTickCount64() - 10000;

    for (uint16_t level = 1; level <= 255;) {
        if (std::FILE* f = OpenOwnFile(file, TOwnAccess::Read)) {
            const bool whole = std::fread(data, 1, size_t(count), f) == count;
            std::fclose(f);
            if (!whole) return 0;
            if (level == 1) {
                unsigned longest = 0;
                for (uint64_t i = 0; i < count; ++i)
                    if (data[i] != 255 && data[i] > longest) longest = data[i];
                const TAnswer answer = WindowHost().AskYesNoCancel(ResumeQuestion(language, longest),
                                                                   BoxCaption(TBoxKind::Question, language));
                if (answer == TAnswer::Cancel) return 255;
                level = uint16_t(answer == TAnswer::Yes ? longest + 1 : longest);
                // "No" on a file without a mate would search level 0, 65,535 plies.
                if (level == 0) level = 1;
                if (level > 255) return 1;
            }
        }
        uint64_t found = 0;
        bool allResolved = true;
        for (uint64_t index = 0; index < count; ++index) {
            if (WaitWhilePaused(*pProblem)) return 255;
            if (data[index] != 255) {
                // A level filled again after "No" holds its mates already:
                // they count, or the final pass would store "no mate" for
                // every longer mate.
                if (data[index] == level) ++found;
                continue;
            }
            TChessboard& b = start;
            // Indexes of no placement (a free man on a fixed square, or two
            // free men on one square: fewer men than the type has) are left.
            if (!reg.IndexToPositionHalfBoardOrCustom(index, b)) continue;
            unsigned men = 0;
            for (int s = 0; s < 64; ++s) men += b.m_aSquares[s] != 0;
            if (men != freeMen + fixed.size()) continue;
            if (level == 255) {
                data[index] = 0;
                continue;
            }
            pProblem->SetMoveCount(level);
            b.m_shPliesLeft = b.m_shPliesAtRoot = uint16_t(2 * level - 1);
            bool legal = false;
            try {
                legal = b.TrySetUpFromSquares(true);
            } catch (...) {
                legal = false;
            }
            if (!legal || b.m_nBlackChecker != kNoSquare) {
                data[index] = 0;
                continue;
            }
            bool mate = false;
            try {
                mate = FindMateByGlobalRegister(b, level, fixed, capturable, &reg.m_bOmitPawnRanges);
            } catch (const std::string& text) {
                WindowHost().ShowInformation(std::wstring(text.begin(), text.end()),
                                             BoxCaption(TBoxKind::Information, language));
                return 0;
            }
            if (mate) {
                data[index] = uint8_t(level);
                ++found;
            } else {
                allResolved = false;
            }
            const uint64_t now = GetTickCount64();
            if (pfnProgress && now - lastTick >= 1000) {
                // The progress of the two slowest digits: the squares of the
                // first two free men.
                const double span = 64.0 - double(freeMen);
                const size_t second = reg.m_sType.size() > 1 && reg.m_sType[1] == '(' ? 5 : 1;
                double x = reg.GetCustomLetterSquare(b, 0);
                if (freeMen > 1) x += reg.GetCustomLetterSquare(b, unsigned(second)) / span;
                const double percent = 100.0 * x / span;
                pfnProgress(int(level), percent, 0, int(bound));
                lastTick = now;
            }
        }

        // Save the level.
        // The level's files are the program's own: only its regular files
        // are moved or written, anything else under their names stays.
        if (IsOwnRegularFile(file)) {
            fs::path backup = file;
            backup += ".BAK";
            RemoveOwnFile(backup);
            RenameOwnFileReplacing(file, backup);
        }
        // The file holds a level's working values until the run ends.
        RemoveDataChecksum(file);
        std::FILE* out = OpenOwnFile(file, TOwnAccess::Write);
        if (!out) {
            WindowHost().ShowInformation(OpenErrorText(language) + file.wstring(),
                                         language == 0 ? L"B\u0142\u0105d generowania danych"
                                                       : L"An error occurred during data generation");
            return 0;
        }
        const bool written = std::fwrite(data, 1, size_t(count), out) == count;
        if (std::fclose(out) != 0 || !written) return 0;
        ReleaseGlobalRegisterOfBoard(original);

        if (allResolved) {
            const fs::path lz4 = reg.GetFileName(1, false, false);
            // The records let the loader refuse a file damaged later on.
            if (!WriteDataChecksum(file, reg.m_sType)) return 0;
            if (WriteLz4eFile(data, count, lz4) && !WriteDataChecksum(lz4, reg.m_sType)) return 0;
            return 1;
        }
        level = found == 0 && level > bound ? 255 : level + 1;
    }
    return WriteDataChecksum(file, reg.m_sType) ? 1 : 0;
}
