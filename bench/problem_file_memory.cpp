// Opens a ".cp" file, saves it under another name and opens the saved file
// again, then prints the peak resident size of the process (VmHWM) against
// the file's size: the reader and the writer are meant to hold a few times
// the file, not many.
//
//   problem_file_memory FILE.cp [SAVED.cp]
// With --make BYTES FILE.cp it first writes a file of one problem whose
// description is a single line of that many bytes; --make-1250 writes it in
// Windows-1250, every other byte a Polish letter, so that the saved UTF-8
// file is half as large again.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"

namespace {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool MakeFile(const std::filesystem::path& path, uint64_t bytes, bool windows1250) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fputs(windows1250 ? "1 #2\n{\n\tDescription: " : "UTF-8\n1 #2\n{\n\tDescription: ", file);
    std::string chunk(1 << 20, 'a');
    if (windows1250)
        for (size_t i = 1; i < chunk.size(); i += 2) chunk[i] = '\xB9'; // a with ogonek
    for (size_t i = 0; i < chunk.size(); i += 61) chunk[i] = ' ';
    for (uint64_t left = bytes; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
        std::fwrite(chunk.data(), 1, n, file);
        left -= n;
    }
    std::fputs("\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n}\n", file);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc >= 4 && (std::string(argv[1]) == "--make" || std::string(argv[1]) == "--make-1250")) {
        if (!MakeFile(argv[3], std::strtoull(argv[2], nullptr, 10), std::string(argv[1]) == "--make-1250")) return 2;
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: problem_file_memory [--make|--make-1250 BYTES] FILE.cp [SAVED.cp]\n");
        return 2;
    }
    const std::filesystem::path path = argv[first];
    const std::filesystem::path saved = argc > first + 1 ? std::filesystem::path(argv[first + 1])
                                                         : std::filesystem::path(path.string() + ".saved.cp");
    const double fileMiB = double(std::filesystem::file_size(path)) / (1 << 20);
    const long before = PeakResidentKiB();
    try {
        {
            TProblemMap problems;
            LoadProblemFile(path, problems, false);
            std::printf("opened %zu problem(s): peak %.0f MiB\n", problems.size(), PeakResidentKiB() / 1024.0);
            WriteProblemFile(saved, problems);
            std::printf("saved %.0f MiB: peak %.0f MiB\n", double(std::filesystem::file_size(saved)) / (1 << 20),
                        PeakResidentKiB() / 1024.0);
        }
        TProblemMap again;
        LoadProblemFile(saved, again, false);
        std::printf("reopened %zu problem(s): peak %.0f MiB\n", again.size(), PeakResidentKiB() / 1024.0);
    } catch (const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double peakMiB = PeakResidentKiB() / 1024.0;
    std::printf("file %.0f MiB, start %.0f MiB, peak %.0f MiB (%.1f times the file)\n", fileMiB, before / 1024.0,
                peakMiB, fileMiB > 0 ? peakMiB / fileMiB : 0.0);
    return 0;
}
