// Where the files that ship with the program are found.
#include <QCoreApplication>
#include <system_error>
#include <vector>

#include "gui/problem_file_paths.h"
#include "platform/file_ops.h"
#include "problem/text_utils.h"

std::filesystem::path FindProgramFile(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path inStartup = GetStartupDirectory() / name;
    std::vector<fs::path> candidates{inStartup};
    if (QCoreApplication::instance()) {
        const fs::path program = QCoreApplication::applicationDirPath().toStdString();
        candidates.push_back(program / name);
        // The build copies them into "samples" beside the program; a build
        // folder inside the source tree also finds the originals.
        candidates.push_back(program / "samples" / name);
        candidates.push_back(program.parent_path() / "samples" / name);
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return inStartup;
}

std::wstring CannotOpenFileText(const std::wstring& path) {
    return SelectTextByLanguage(std::wstring(L"Nie można otworzyć pliku: "), std::wstring(L"Cannot open file: "),
                                std::wstring(L"Не вдалося відкрити файл: ")) +
           path;
}

std::wstring NoViewerForFileText(const std::wstring& path) {
    return SelectTextByLanguage(std::wstring(L"Brak programu, który otworzyłby plik: "),
                                std::wstring(L"No program is available to open the file: "),
                                std::wstring(L"Немає програми, яка відкрила б файл: ")) +
           path;
}
