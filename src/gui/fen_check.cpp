/*
 * Searches a text file for FEN placements and lists those that do not occur among the start
 * positions of the open collection. The check first opens the file and asks the user, then builds
 * an index of placement texts, scans the file line by line and looks up each placement found.
 * Counts and missing lines are gathered in memory, and the output file is opened only at the end,
 * when there is something to write.
 */
#include "gui/fen_check.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/file_ops.h"
#include "board/chessboard.h"
#include "gui/window_state.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/text_utils.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Kings are left out because the parser counts them separately.
bool IsPlacementLetter(char c) {
    switch (c) {
    case 'B': case 'N': case 'P': case 'Q': case 'R':
    case 'b': case 'n': case 'p': case 'q': case 'r':
        return true;
    default:
        return false;
    }
}

bool IsAsciiAlnumOrSlash(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/';
}

// The end of a line as a text-mode read on the original platform sees it: a
// carriage return before the line feed belongs to the line end.
bool IsLineEnd(std::string_view line, size_t at) {
    // The end of the text counts as a line end, so a last line without a line feed still works;
    // this test also has to precede any access to line[at].
    if (at >= line.size()) return true;
    if (line[at] == '\r') return at + 1 == line.size() || line[at + 1] == '\n';
    return false;
}

// Length of the placement starting at `begin`, or 0 when there is none.
size_t PlacementLength(std::string_view line, size_t begin) {
    // Ranks are counted from 1 and files as squares already filled. In "8/8/8/8/8/8/8/K6k" the
    // last rank goes 1, 7, 8, and the blank or line end then finds rank 8, file 8 and one king
    // each, giving a length of 17.
    int rank = 1, file = 0, whiteKings = 0, blackKings = 0;
    for (size_t at = begin;; ++at) {
        if (IsLineEnd(line, at) || IsBlank(line[at])) {
            const bool valid = rank == 8 && file == 8 && whiteKings == 1 && blackKings == 1;
            return valid ? at - begin : 0;
        }
        const char c = line[at];
        if (c == '/') {
            // A slash is accepted only after a full rank and not after the eighth.
            if (file != 8 || rank >= 8) return 0;
            ++rank;
            file = 0;
            continue;
        }
        if (c == 'K') {
            if (++whiteKings > 1) return 0;
            ++file;
        } else if (c == 'k') {
            if (++blackKings > 1) return 0;
            ++file;
        } else if (IsPlacementLetter(c)) {
            ++file;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            return 0;
        }
        // Catches an overfull rank at once: "7Pq" reaches 9.
        if (file > 8) return 0;
    }
}

std::wstring InformationCaption() { return BoxCaption(TBoxKind::Information, LanguageId.load()); }

std::wstring OpenErrorText(const std::wstring& path) {
    return SelectTextByLanguage(L"Błąd otwarcia pliku ", L"Error opening file ", L"Помилка відкриття файлу ") + path;
}

void ShowInformation(const std::wstring& text) { WindowHost().ShowInformation(text, InformationCaption()); }

struct TIndexDeleter {
    void operator()(TPlacementIndex* index) const { DestroyPositionHashSet(index); }
};

struct TFileDeleter {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};

void Report(uint64_t count, const std::vector<std::string>& lines, const std::wstring& outputPath) {
    if (count == 0) {
        ShowInformation(L"No FEN codes found in this file");
        return;
    }
    if (lines.empty()) {
        ShowInformation(L"All FEN codes found in this file are already present in the current .cp file opened in "
                        L"program window.");
        return;
    }
    std::unique_ptr<std::FILE, TFileDeleter> output(OpenOwnFile(WidePath(outputPath), TOwnAccess::Write));
    if (!output) {
        ShowInformation(OpenErrorText(outputPath));
        return;
    }
    // The lines still carry the line feeds they were read with, so no separator is added.
    for (const std::string& line : lines) std::fwrite(line.data(), 1, line.size(), output.get());
    // Closing before the message means the list is complete on disk while the box is open.
    output.reset();
    ShowInformation(std::to_wstring(count) + L" FEN code(s) found.\n\n" + std::to_wstring(lines.size()) +
                    L" of them were not found in the current .cp file opened in program window.\n\n" +
                    L"List of these FEN codes saved to file " + outputPath);
}

} // namespace

TPlacementIndex* BuildPlacementIndex(const TProblemMap& problems) {
    auto index = std::make_unique<TPlacementIndex>();
    for (const auto& [number, problem] : problems) {
        if (!problem || !problem->m_pStartPosition) continue;
        // Of several problems with the same placement the first stays in the index, which is
        // enough for a test of presence.
        index->emplace(ToFENString(*problem->m_pStartPosition, true), problem.get());
    }
    // Until this point the unique_ptr frees a half-built index if an exception occurs; from here
    // the caller owns it.
    return index.release();
}

void DestroyPositionHashSet(TPlacementIndex* index) { delete index; }

std::vector<std::string> FindFenPlacements(std::string_view line) {
    std::vector<std::string> placements;
    size_t at = 0;
    while (at < line.size()) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        // Tried only at the line start, after a blank or at a character such as "(", where it
        // fails. A placement directly behind a bracket is therefore skipped, while the one in
        // "8/8/8/8/8/8/8/K6k w - - 0 1" is found.
        if (const size_t length = PlacementLength(line, at)) placements.emplace_back(line.substr(at, length));
        // Whatever was found, the next examination starts at the next
        // character that is no letter, digit or "/".
        ++at;
        while (at < line.size() && IsAsciiAlnumOrSlash(line[at])) ++at;
    }
    return placements;
}

void CheckFenCodesAgainstOpenFile(const std::wstring& path) {
    std::unique_ptr<std::FILE, TFileDeleter> input(std::fopen(WidePath(path).c_str(), "rt"));
    if (!input) {
        ShowInformation(OpenErrorText(path));
        return;
    }
    const std::wstring outputPath = path + L".FENNotFound.txt";
    if (!WindowHost().AskYesNo(
            L"All the file will be searched for FEN codes and it will be verified if such positions are present in "
            L"the current .cp file opened by the program.\n\nFEN codes of the positions that were not found will be "
            L"written to file " + outputPath,
            InformationCaption()))
        return;

    // Declared outside the try block, so whatever was gathered before an exception is still
    // reported.
    uint64_t count = 0;
    std::vector<std::string> lines;
    std::unique_ptr<TPlacementIndex, TIndexDeleter> index;
    try {
        index.reset(BuildPlacementIndex(WindowState().m_collection.m_problems));
        // A longer line arrives in pieces of at most 2046 characters, each handled as a line of
        // its own.
        char buffer[2047];
        while (std::fgets(buffer, sizeof buffer, input.get())) {
            const std::string_view line(buffer);
            for (const std::string& placement : FindFenPlacements(line)) {
                ++count;
                // The whole line is copied, since the buffer is reused by the next read. It is
                // added once per missing placement, so the size of the list equals the number of
                // placements not found.
                if (!index->count(placement)) lines.emplace_back(line);
            }
        }
    } catch (...) {
        ShowInformation(L"Exception has been caught.");
    }
    input.reset();
    try {
        Report(count, lines, outputPath);
    } catch (...) {
        ShowInformation(L"Exception has been caught.");
    }
}
