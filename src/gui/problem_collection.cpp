#include "gui/problem_collection.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "board/chessboard.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/tag_names.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

std::string SquareKey(const uint8_t* squares) { return std::string(reinterpret_cast<const char*>(squares), 64); }

bool IsWindowCollection(const TProblemCollection* collection) { return collection == &WindowState().m_collection; }

} // namespace

uint64_t GetFileLastWriteTime(const std::wstring& path) {
    if (path.empty()) return 0;
    const std::filesystem::path file = WidePath(path);
    // Opening a FIFO to see that it is there would block the window.
    std::FILE* opened = nullptr;
    uintmax_t size = 0;
    if (OpenRegularFileForReading(file, UINTMAX_MAX, opened, size) != TRegularFileOpen::Opened) return 0;
    std::fclose(opened);
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    return error ? 0 : uint64_t(time.time_since_epoch().count());
}

void SplitCollectionPath(const std::wstring& path, std::wstring& directory, std::wstring& fileName) {
    const size_t slash = path.find_last_of(L"/\\");
    if (slash == std::wstring::npos) {
        directory = L".";
        fileName = path;
        return;
    }
    directory = path.substr(0, slash);
    fileName = path.substr(slash + 1);
}

const uint8_t* StartSquaresOf(const TChessProblem& problem) {
    const TChessboard* start = problem.GetStartPosition();
    return start ? start->m_aSquares : nullptr;
}

int MateLengthOf(const TChessProblem& problem) { return (int(problem.m_shPlies) + 1) / 2; }

// ---- The collection's own operations ----

void TProblemCollection::Clear() { Replace(TProblemMap{}); }

void TProblemCollection::Replace(TProblemMap problems, TSkippedProblems skipped) {
    m_skipped = std::move(skipped);
    if (!IsWindowCollection(this)) {
        m_problems.swap(problems);
        return;
    }
    TMainWindowState& state = WindowState();
    // Nothing of the window may point into the problems once they are gone
    // (a read of a freed problem).
    state.m_pShownPosition.store(nullptr);
    state.m_pLastTablebaseProblem = nullptr;
    {
        // Solver threads look problems up by number under this lock: a change
        // of the map beside them would be a data race.
        TCriticalSectionLock hold(state.m_collectionLock);
        m_problems.swap(problems);
        SetCurrentProblem(m_problems.end());
    }
    // Another file is open: the tags in use are its problems' tags.
    RebuildFileThemeSet(m_problems);
    // The old problems are freed on leaving, when nothing refers to them.
}

void TProblemCollection::SetFilePath(const std::wstring& path) {
    CloseWatch();
    m_path = path;
    WatchFile();
}

void TProblemCollection::WatchFile() {
    m_nLastWriteTime = GetFileLastWriteTime(m_path);
    SplitCollectionPath(m_path, m_directory, m_fileName);
    // Only the open file of the window is watched; a path-less collection
    // (a new problem never saved) ends the watch.
    if (IsWindowCollection(this) && s_fnArmWatch) s_fnArmWatch(m_path);
}

void TProblemCollection::CloseWatch() {
    if (IsWindowCollection(this) && s_fnArmWatch) s_fnArmWatch(std::wstring());
}

// ---- Lookup by position ----

TSamePositionIndex::TSamePositionIndex(const TProblemMap& problems) {
    for (const auto& [number, problem] : problems)
        if (problem)
            if (const uint8_t* squares = StartSquaresOf(*problem)) Add(number, squares);
}

std::optional<int> TSamePositionIndex::First(const uint8_t* squares) const {
    if (!squares) return std::nullopt;
    const auto it = m_numbers.find(SquareKey(squares));
    if (it == m_numbers.end() || it->second.empty()) return std::nullopt;
    return *it->second.begin();
}

void TSamePositionIndex::Add(int number, const uint8_t* squares) {
    if (squares) m_numbers[SquareKey(squares)].insert(number);
}

void TSamePositionIndex::Remove(int number, const uint8_t* squares) {
    if (!squares) return;
    const auto it = m_numbers.find(SquareKey(squares));
    if (it != m_numbers.end()) it->second.erase(number);
}
