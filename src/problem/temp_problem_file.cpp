#include "problem/temp_problem_file.h"

#include <fstream>
#include <system_error>

#include "platform/file_ops.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"

bool WriteTempProblemFile(const std::string& prefix, const std::wstring& text, bool compatibility,
                          std::filesystem::path& path) {
    const std::filesystem::path folder = GetStartupDirectory() / "tmp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Bounded: a folder full of earlier files must not keep us here forever.
    for (int n = 1; n < 100000; ++n) {
        std::filesystem::path candidate = folder / (prefix + std::to_string(n) + ".cp");
        candidate = SetCommentFileSuffix(candidate, compatibility);
        if (std::filesystem::exists(candidate, ec)) continue;
        std::ofstream file(candidate, std::ios::binary | std::ios::app);
        if (!file) return false;
        file << "UTF-8\n\n" << WideToUtf8(text);
        if (!file) return false;
        path = candidate;
        return true;
    }
    return false;
}
