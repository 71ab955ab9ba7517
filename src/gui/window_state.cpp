/*
 * Keeps one process-wide window state and moves it from problem to problem. The current problem is
 * an iterator into the collection, mirrored in an atomic pointer and a number for other threads,
 * and SetCurrentProblem changes the three together. ShowProblem puts a position on the board,
 * reads the problem's register files and may start a tablebase query. LoadProblemEditCopy takes
 * the copy that IsProblemModified compares with and RevertProblemEdits restores from, while undo
 * and redo exchange snapshots between two deques. Code that frees a problem must first clear the
 * shown position and the last tablebase problem, which may point into it.
 */
#include "gui/window_state.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gui/navigation.h"
#include "gui/solving_progress.h"
#include "online/lichess_client.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/text_utils.h"

TMainWindowFlags g_mainWindowFlags;
std::atomic<TSearchThreadData*> g_pPanelContext{nullptr};

// The state is built on the first call. The second static runs its initialiser once, through the
// comma operator, and hands out the address of the edit copy's tags; that address stays valid
// because the state is a static that never moves.
TMainWindowState& WindowState() {
    static TMainWindowState state;
    // A change of language keeps the edit copy's tags in step.
    static const bool installed = (g_pSavedCurrentProblemTags = &state.m_editCopy.m_themes, true);
    (void)installed;
    return state;
}

namespace {

void RefreshMenus() { WindowHost().RefreshMenuState(); }

// At the root no ply has been used up, so the plies left equal the plies at the root. A null
// position is not a root, which callers must handle before they read the board.
bool IsRootPosition(const TChessboard* position) {
    return position && position->m_shPliesLeft == position->m_shPliesAtRoot;
}

std::unique_ptr<TProblemSnapshot> SnapshotOf(const TChessboard& position) {
    auto snapshot = std::make_unique<TProblemSnapshot>();
    const TChessProblem* problem = position.m_pProblem;
    std::memcpy(snapshot->m_aStartSquares, position.m_aSquares, 64);
    if (problem) {
        // The length is stored as the odd ply count of its whole moves: 5 plies give 6 / 2 * 2 - 1
        // = 5, and 4 plies give 2 * 2 - 1 = 3 by integer division.
        snapshot->m_shPlies = int16_t((problem->m_shPlies + 1) / 2 * 2 - 1);
        snapshot->m_sDescription = problem->m_description;
        snapshot->m_variants = problem->m_variants;
        snapshot->m_tags = problem->m_tags;
    }
    return snapshot;
}

bool SameIndication(const TSortIndication& a, const TSortIndication& b) {
    return a.m_nPiece == b.m_nPiece && a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo &&
           a.m_nCapture == b.m_nCapture && a.m_nCheck == b.m_nCheck && a.m_nPromotion == b.m_nPromotion &&
           a.m_shMoveNumber == b.m_shMoveNumber && a.m_bNegated == b.m_bNegated &&
           a.m_bStarred == b.m_bStarred && a.m_sPositionText == b.m_sPositionText;
}

// With no current problem the stored number is itself -1, so the lookup in the found moves then
// runs with the key -1.
int CurrentNumberOr(int number) {
    return number == -1 ? g_nCurrentProblemNumber.load() : number;
}

// While solving only the description and the tags may change.
bool CanRestoreWhileSolving(const TSnapshotHistory& history) {
    const TChessProblem* problem = CurrentProblem();
    if (history.empty() || !problem || !problem->m_pStartPosition) return false;
    const TPositionEditEntry& entry = *history.back();
    // Both sides are whole moves: an entry of 5 plies gives 5 / 2 + 1 = 3, and a problem of 5
    // plies gives 6 / 2 = 3.
    if (entry.m_shPlies / 2 + 1 != (problem->m_shPlies + 1) / 2) return false;
    if (std::memcmp(entry.m_aStartSquares, problem->m_pStartPosition->m_aSquares, 64) != 0) return false;
    // An entry with the same description and tags would change nothing, so the command is refused.
    if (entry.m_sDescription == problem->m_description && !TagSetsDiffer(entry.m_tags, problem->m_tags))
        return false;
    // Differing variants are refused because restoring them can set up the start position again,
    // which must not happen under a running solve.
    return AreProblemVariantMapsEqual(entry.m_variants, problem->m_variants);
}

// Undo and Redo: `from` holds the entry to restore, `to` receives the
// current state.
void RestoreSnapshot(TSnapshotHistory& from, TSnapshotHistory& to, bool isRedo) {
    // Restores the newest entry of one history after saving the present state to the other. The
    // early returns leave both histories as they were, so a refused command loses no entry.
    TMainWindowState& state = WindowState();
    if (from.empty()) return;
    TChessProblem* problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return;
    TChessboard& start = *problem->m_pStartPosition;
    const bool solving = IsCurrentProblemBeingSolved();
    if (solving && !(isRedo ? CanRedoWhileSolving() : CanUndoWhileSolving())) return;
    if (isRedo) {
        // Redo must pass false for clearing: the redo history is the source here, and emptying it
        // would destroy the entry about to be read.
        PushUndoSnapshot(start, false, nullptr, nullptr);
    } else {
        to.push_back(SnapshotOf(start));
    }
    // The entry stays owned by its deque until the pop at the end, so the reference holds through
    // the whole restore.
    TProblemSnapshot& entry = *from.back();
    const bool variantsEqual = AreProblemVariantMapsEqual(entry.m_variants, problem->m_variants);
    // During a solve the board, the length and the found moves stay untouched; the check above has
    // made sure that the entry does not differ in squares or length.
    if (!solving) {
        // Steps the board back to the root move by move, without tablebase queries. The loop ends
        // at the root, without a hook, or when the hook reports that it cannot step back.
        while (!IsRootPosition(state.m_pShownPosition.load()) && state.m_hooks.m_stepBackOnBoard &&
               state.m_hooks.m_stepBackOnBoard(true)) {
        }
        // Without the board's own step back (no window), or when it can go
        // no further, the start position is shown at once: the loop would
        // otherwise never end.
        if (!IsRootPosition(state.m_pShownPosition.load())) {
            state.m_pShownPosition.store(&start);
            problem->m_pCurrentPosition = &start;
        }
        // The found moves were reached from the squares that are about to be replaced, so they
        // cannot be kept as the line forward.
        ClearFoundMoves(int(problem->m_nNumber));
        // A line about the position taken back (a tool's mate and index, a
        // solve's answer) would stand as the restored position's: a wrong
        // answer read off the status line.
        if (std::memcmp(start.m_aSquares, entry.m_aStartSquares, 64) != 0) SetStatusMessage(std::wstring());
        start.m_shPliesLeft = uint16_t(entry.m_shPlies);
        start.m_shPliesAtRoot = uint16_t(entry.m_shPlies);
        problem->m_shPlies = uint16_t(entry.m_shPlies | 1);
        problem->m_shSearchPlies = problem->m_shPlies;
        std::memcpy(start.m_aSquares, entry.m_aStartSquares, 64);
        // The squares were overwritten directly, so the position has to be set up from them again
        // before it is used.
        start.TrySetUpFromSquares(true);
    }
    if (entry.m_sDescription != problem->m_description) problem->m_description = entry.m_sDescription;
    if (entry.m_tags != problem->m_tags) problem->m_tags = entry.m_tags;
    if (!variantsEqual) {
        problem->m_variants = entry.m_variants;
        // The main variant starts from the start position, so that position is set up anew before
        // the hook plays the restored variants.
        if (ShowMainVariant.load() == 1) {
            start.TrySetUpFromSquares(true);
            if (state.m_hooks.m_playMainVariant) state.m_hooks.m_playMainVariant(false);
        }
    }
    // Popping frees the snapshot, so this must come after the last use of the entry.
    from.pop_back();
    RefreshMenus();
    WindowHost().Repaint(true);
}

// Gives the answer handler the signature the query thread expects; the result byte widens to the
// handler's int flag.
void AnswerKey(const char* key, uint8_t result) { OnLiChessAnswer(key, result); }

} // namespace

bool IsProblemCurrent(const TChessProblem* problem) {
    return problem && WindowState().m_pCurrentProblem.load() == problem;
}

TChessProblem* CurrentProblem() {
    TMainWindowState& state = WindowState();
    if (state.m_currentProblem == state.m_collection.m_problems.end()) return nullptr;
    return state.m_currentProblem->second.get();
}

// The collection's end means no problem is current. RevertProblemEdits calls this while it already
// holds the same lock, so the lock must allow its owning thread to enter again.
void SetCurrentProblem(TProblemMap::iterator it) {
    TMainWindowState& state = WindowState();
    TCriticalSectionLock lock(state.m_collectionLock);
    // A problem read from a file gets its position stack when it is shown.
    if (it != state.m_collection.m_problems.end() && it->second) it->second->EnsureSearchContext();
    // Iterator, pointer and number change under one lock. The old iterator is not read here, so it
    // may already be invalid, as it is after an erase.
    state.m_currentProblem = it;
    state.m_pCurrentProblem.store(it == state.m_collection.m_problems.end() ? nullptr : it->second.get());
    g_nCurrentProblemNumber.store(it == state.m_collection.m_problems.end() ? -1 : it->first);
}

// An unknown number makes the lookup return the end, which leaves no problem current.
void SetCurrentProblemByNumber(int number) { SetCurrentProblem(WindowState().m_collection.m_problems.find(number)); }

// Visiting a problem after going back drops the entries ahead of the index: with {3, 7, 9} at
// index 0, pushing 5 leaves {3, 5} and returns 1. An index of -1 empties the list first.
int PushHistory(int number) {
    TMainWindowState& state = WindowState();
    if (state.m_nHistoryIndex + 1 != int32_t(state.m_history.size()))
        state.m_history.resize(size_t(std::max(state.m_nHistoryIndex + 1, 0)));
    state.m_history.push_back(number);
    state.m_nHistoryIndex = int32_t(state.m_history.size()) - 1;
    return state.m_nHistoryIndex;
}

void ClearHistory() {
    TMainWindowState& state = WindowState();
    state.m_history.clear();
    // The index -1 matches an empty list, so the next push truncates nothing and lands at index 0.
    state.m_nHistoryIndex = -1;
}

// Makes the baseline for later comparisons. For a new problem it sets starting values and leaves
// both square arrays as they are; otherwise it copies the current problem, or changes nothing when
// there is none.
void LoadProblemEditCopy(bool newProblem) {
    TProblemEditCopy& copy = WindowState().m_editCopy;
    if (newProblem) {
        copy.m_nType = -1;
        copy.m_shMoves = 0;
        copy.m_description = L"New Problem";
        copy.m_bNew = 1;
        copy.m_themes.clear();
        copy.m_variants.clear();
        copy.m_sortIndications.DestroyIndicationMap();
        return;
    }
    const TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    copy.m_bNew = 0;
    // Plies become whole moves: 5 plies are (5 + 1) / 2 = 3 moves.
    copy.m_shMoves = int16_t((problem->m_shPlies + 1) / 2);
    copy.m_nType = problem->m_nProblemType;
    copy.m_description = problem->m_description;
    if (problem->m_pStartPosition) std::memcpy(copy.m_aStartSquares, problem->m_pStartPosition->m_aSquares, 64);
    copy.m_themes = problem->m_tags;
    copy.m_variants = problem->m_variants;
    copy.m_sortIndications = problem->m_sortIndications;
    if (problem->m_nProblemType == 4 && problem->m_pCurrentPosition)
        std::memcpy(copy.m_aSecondSquares, problem->m_pCurrentPosition->m_aSquares, 64);
}

// Drops a new problem from the collection, or writes the edit copy back into an existing one.
// False covers both a completed revert and having no current problem, so it does not signal a
// failure.
bool RevertProblemEdits() {
    TMainWindowState& state = WindowState();
    if (g_mainWindowFlags.m_bDescriptionEditorOpen.load() && state.m_hooks.m_closeDescriptionEditor)
        state.m_hooks.m_closeDescriptionEditor();
    TChessProblem* problem = CurrentProblem();
    if (!problem) return false;
    TProblemEditCopy& copy = state.m_editCopy;
    if (copy.m_bNew) {
        const int number = state.m_currentProblem->first;
        // Runs backwards so that an erase does not shift entries still to be visited. Dropping 4
        // from {4, 9, 4} at index 2 takes the index to 1 and then to 0, where it points at the
        // remaining 9.
        for (size_t i = state.m_history.size(); i-- > 0;) {
            if (state.m_history[i] != number) continue;
            state.m_history.erase(state.m_history.begin() + std::ptrdiff_t(i));
            if (int32_t(i) <= state.m_nHistoryIndex) --state.m_nHistoryIndex;
        }
        // Nothing may point into the problem once it is gone.
        state.m_pShownPosition.store(nullptr);
        if (state.m_pLastTablebaseProblem == problem) state.m_pLastTablebaseProblem = nullptr;
        {
            // The lock covers the erase and the new choice together, because the current iterator
            // is invalid between the two. The remaining problem with the highest number becomes
            // current.
            TCriticalSectionLock lock(state.m_collectionLock);
            state.m_collection.m_problems.erase(state.m_currentProblem);
            SetCurrentProblem(state.m_collection.m_problems.empty()
                                  ? state.m_collection.m_problems.end()
                                  : std::prev(state.m_collection.m_problems.end()));
        }
        TChessProblem* last = CurrentProblem();
        if (!last) return true;
        // Must be noted before ShowProblem, which fills in the current position and would make
        // this test false.
        const bool fromStart = last->m_pCurrentPosition == nullptr;
        TChessboard* position = fromStart ? last->m_pStartPosition : last->m_pCurrentPosition;
        ShowProblem(position, false, false);
        if (fromStart) {
            try {
                position->PrepareSolvingStart(last->m_shPlies, true);
            } catch (const ChessException&) {
                // An unsolvable position is still shown as it stands (out of
                // the window's handler the exception would end the program).
            }
        }
        LoadProblemEditCopy(false);
        // Comes after the dropped problem's entries are gone, so the number is appended to a
        // history that no longer mentions that problem.
        PushHistory(int(last->m_nNumber));
        if (g_bProgressPanelExtended.load() && state.m_hooks.m_fitExtendedPanel)
            state.m_hooks.m_fitExtendedPanel();
        return true;
    }
    // Type 4 has the fixed length 255; other types turn whole moves back into plies, so 3 moves
    // give 5.
    const uint16_t plies = copy.m_nType == 4 ? 255 : uint16_t(copy.m_shMoves * 2 - 1);
    problem->m_shPlies = plies;
    problem->m_shSearchPlies = plies;
    problem->m_nProblemType = uint8_t(copy.m_nType);
    problem->m_description = copy.m_description;
    problem->m_tags = copy.m_themes;
    problem->m_variants = copy.m_variants;
    problem->m_sortIndications = copy.m_sortIndications;
    TChessboard* start = problem->m_pStartPosition;
    if (!start) return false;
    std::memcpy(start->m_aSquares, copy.m_aStartSquares, 64);
    // If the board stands on a later position, it returns to the start position, whose squares
    // have just been restored.
    if (start != state.m_pShownPosition.load()) ShowProblem(start, false, false);
    start->m_shPliesLeft = uint16_t(copy.m_shMoves * 2 - 1);
    start->m_shPliesAtRoot = start->m_shPliesLeft;
    // A file may hold a position that is no legal set-up (a study in
    // progress): it comes back as it was, as the reader left it, where the
    // throwing set-up would end the program inside the window's handler.
    start->TrySetUpFromSquares(true);
    return false;
}

bool SortIndicationsDiffer(const TSortIndications& indications) {
    // Only the groups count, in key order: every entry carries its own move
    // number, and the saved text is written from these groups alone.
    const auto& given = indications.m_mapByMove;
    const auto& saved = WindowState().m_editCopy.m_sortIndications.m_mapByMove;
    if (given.size() != saved.size()) return true;
    if (given.empty()) return false;
    auto a = given.begin();
    auto b = saved.begin();
    for (; a != given.end() && b != saved.end(); ++a, ++b) {
        if (a->second.size() != b->second.size()) return true;
        for (size_t i = 0; i < a->second.size(); ++i)
            if (!SameIndication(a->second[i], b->second[i])) return true;
    }
    return a != given.end() || b != saved.end();
}

// Both maps are ordered by key, so walking them in parallel compares matching entries. The size
// check comes first because the second iterator has no end test of its own.
bool AreProblemVariantMapsEqual(const TVariantMap& a, const TVariantMap& b) {
    if (a.size() != b.size()) return false;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !(i->second == j->second)) return false;
    return true;
}

// Compares the current problem with the edit copy; with no current problem nothing counts as
// modified.
bool IsProblemModified() {
    const TChessProblem* problem = CurrentProblem();
    if (!problem) return false;
    const TProblemEditCopy& copy = WindowState().m_editCopy;
    // The length is compared in whole moves, so 5 and 6 plies both count as 3 and do not differ.
    if (copy.m_shMoves != (problem->m_shPlies + 1) / 2) return true;
    if (copy.m_nType != problem->m_nProblemType) return true;
    if (copy.m_description != problem->m_description) return true;
    if (problem->m_pStartPosition && std::memcmp(copy.m_aStartSquares, problem->m_pStartPosition->m_aSquares, 64) != 0)
        return true;
    // For type 4 the current position belongs to the problem's content, so a change there counts
    // as an edit too.
    if (problem->m_nProblemType == 4 && problem->m_pCurrentPosition &&
        std::memcmp(copy.m_aSecondSquares, problem->m_pCurrentPosition->m_aSquares, 64) != 0)
        return true;
    if (copy.m_variants.size() != problem->m_variants.size() || SortIndicationsDiffer(problem->m_sortIndications))
        return true;
    if (!AreProblemVariantMapsEqual(copy.m_variants, problem->m_variants)) return true;
    return copy.m_themes != problem->m_tags;
}

// A given text takes precedence over given variants; without either the problem's present state is
// stored. Clearing the redo side suits a new edit, after which the old redo entries no longer
// follow from the present state.
void PushUndoSnapshot(const TChessboard& position, bool clearRedo, const std::wstring* text,
                      const TVariantMap* variants) {
    TMainWindowState& state = WindowState();
    if (clearRedo) ClearUndoHistory(state.m_redo);
    if (text)
        PushDescriptionUndo(position, *text);
    else if (variants)
        PushVariantsUndo(position, *variants);
    else
        state.m_undo.push_back(SnapshotOf(position));
    RefreshMenus();
}

void PushUndoEntryWithDescription(const TChessboard& position, const std::wstring& description) {
    auto entry = SnapshotOf(position);
    // The snapshot has taken the problem's present description; the caller's text replaces it, so
    // an undo brings back that text even if the problem already holds the new one.
    entry->m_sDescription = description;
    WindowState().m_undo.push_back(std::move(entry));
}

void PushUndoEntryWithVariants(const TChessboard& position, const TVariantMap& variants) {
    auto entry = SnapshotOf(position);
    entry->m_variants = variants;
    WindowState().m_undo.push_back(std::move(entry));
}

bool CanUndoWhileSolving() { return CanRestoreWhileSolving(WindowState().m_undo); }

bool CanRedoWhileSolving() { return CanRestoreWhileSolving(WindowState().m_redo); }

// The sizes are compared first because this form of std::equal reads as many elements from the
// second set as the first one has.
bool TagSetsDiffer(const TTagSet& a, const TTagSet& b) {
    if (a.size() != b.size()) return true;
    return !std::equal(a.begin(), a.end(), b.begin());
}

// Discards the newest entry without restoring it, so the problem stays as it is.
void DropLastUndo() {
    TMainWindowState& state = WindowState();
    if (state.m_undo.empty()) return;
    state.m_undo.pop_back();
    RefreshMenus();
}

void ClearUndoHistory(TSnapshotHistory& history) { history.clear(); }

void Undo() {
    TMainWindowState& state = WindowState();
    RestoreSnapshot(state.m_undo, state.m_redo, false);
}

void Redo() {
    TMainWindowState& state = WindowState();
    RestoreSnapshot(state.m_redo, state.m_undo, true);
}

// Makes a position the shown one and brings its problem, the menus and the tablebase query in line
// with it. A position without a problem is still shown, but the register and cache steps are
// skipped.
void ShowProblem(TChessboard* position, bool clearPendingFlag, bool noQuery) {
    TMainWindowState& state = WindowState();
    if (!position) {
        // The shown position may be freed next; the board must not keep it.
        state.m_pShownPosition.store(nullptr);
        return;
    }
    TChessProblem* problem = position->m_pProblem;
    const bool quiet = g_mainWindowFlags.m_nVariantsPlaying.load() == 0 &&
                       g_mainWindowFlags.m_bProblemSelectorOpen.load() == 0;
    // Taken before the last tablebase problem is updated below. While variants play or the chooser
    // is open this is false and the last problem is left alone, so the next quiet call still sees
    // the change.
    const bool changed = problem && problem != state.m_pLastTablebaseProblem && quiet;
    if (problem) {
        auto& solved = problem->m_solvedRegister;
        bool read = problem->m_bRegisterFilesPending != 0;
        // An empty file name means the register is not tied to files yet. With a zero bit count
        // the problem's identity is first set from its start position; otherwise only the names
        // are built from it.
        if (solved.GetSolvedPositionsFileName().empty()) {
            if (solved.m_problemId.m_shBitCount == 0 && problem->m_pStartPosition)
                solved.SetProblemPosition(problem->m_pStartPosition, problem);
            else
                solved.BuildFileNames();
            read = true;
        }
        if (read && !solved.GetSolvedPositionsFileName().empty()) {
            solved.ReadSolvedPositions();
            solved.ReadProblemRecordFile();
        }
        // Cleared even if no file name came out; a later call tries again because the name is
        // still empty.
        problem->m_bRegisterFilesPending = 0;
    }
    state.m_pShownPosition.store(position);
    if (problem) {
        problem->m_pCurrentPosition = position;
        // When the solver replaces the start board, this callback moves the window's pointers off
        // the old one.
        problem->m_pfnWindowCallback = OnProblemPositionReset;
    }
    g_bCurrentProblemSolving.store(IsCurrentProblemBeingSolved() ? 1 : 0);
    if (changed) {
        state.m_pLastTablebaseProblem = problem;
        if (!IsProblemRunning(int(problem->m_nNumber), false)) {
            // The answers are kept while some problem is still running.
            if (!AnyProblemRunning()) ClearLiChessAnswerMap();
            const TChessboard* start = problem->m_pStartPosition;
            if (start && LichessLevels.load() >= 0) {
                // Counts the occupied squares, kings included. The cache file is loaded for up to
                // 7 men, the limit of the Lichess tablebase.
                const auto men = std::count_if(start->m_aSquares, start->m_aSquares + 64,
                                               [](uint8_t square) { return square != 0; });
                if (men <= 7) LoadLiChessCacheFile(NavigationWindow(), start);
            }
        }
    }
    // The release order makes the shown position stored above visible to a thread that reads the
    // cleared flag with acquire order.
    if (clearPendingFlag) g_mainWindowFlags.m_bSolveStartPending.store(0, std::memory_order_release);
    RefreshMenus();
    if (!noQuery && quiet) StartLiChessQueryThread(position, AnswerKey);
}

// Reads the shown position to find its problem, so it must run while that position still exists.
// It does not change the current problem; that remains the caller's task.
void ForgetProblem(const TChessProblem* problem) {
    TMainWindowState& state = WindowState();
    const TChessboard* shown = state.m_pShownPosition.load();
    if (shown && shown->m_pProblem == problem) state.m_pShownPosition.store(nullptr);
    if (state.m_pLastTablebaseProblem == problem) state.m_pLastTablebaseProblem = nullptr;
}

// Takes back one move of the stored line. If the last entry is that move, it alone goes; if not,
// the line no longer matches the board and is emptied.
void RemoveFoundMove(const TChessMove& move, int number) {
    TMainWindowState& state = WindowState();
    std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
    auto it = state.m_foundMoves.find(CurrentNumberOr(number));
    if (it == state.m_foundMoves.end() || it->second.m_moves.empty()) return;
    const TChessMove& last = it->second.m_moves.back().m_move;
    if (last.m_nFrom == move.m_nFrom && last.m_nTo == move.m_nTo &&
        (last.m_nPromotion & 0x1F) == (move.m_nPromotion & 0x1F))
        it->second.m_moves.pop_back();
    else
        it->second.m_moves.clear();
}

void ClearFoundMoves(int number) {
    TMainWindowState& state = WindowState();
    std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
    auto it = state.m_foundMoves.find(CurrentNumberOr(number));
    if (it != state.m_foundMoves.end()) it->second.m_moves.clear();
}

// Returns a copy made under the lock, so the caller can walk it while solver threads add moves. An
// unknown number gives an empty list.
std::vector<TAnnotatedMove> GetFoundMoves(int number) {
    TMainWindowState& state = WindowState();
    std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
    auto it = state.m_foundMoves.find(CurrentNumberOr(number));
    return it == state.m_foundMoves.end() ? std::vector<TAnnotatedMove>{} : it->second.m_moves;
}

// The map is ordered by number, so its last key is the highest; an empty collection gives -1.
int GetLastProblemNumber() {
    const TProblemMap& problems = WindowState().m_collection.m_problems;
    return problems.empty() ? -1 : problems.rbegin()->first;
}

// With open problems up to 12 and a skipped one numbered 15 the result is 15. A skipped number
// beyond the int range is passed over, since it could not be returned.
int GetHighestTakenProblemNumber() {
    int highest = GetLastProblemNumber();
    for (const TSkippedProblem& skipped : WindowState().m_collection.m_skipped)
        if (skipped.m_nNumber > highest && skipped.m_nNumber <= std::numeric_limits<int>::max())
            highest = int(skipped.m_nNumber);
    return highest;
}

void ShowErrorText(void* window, const std::string& text) {
    // The window pointer is used only to tell whether there is a window; it is not passed on.
    WindowHost().ShowWarning(AnsiStringToWide(text), BoxCaption(TBoxKind::Error, LanguageId.load()),
                             window != nullptr);
}

void OnProblemPositionReset(TChessProblem* problem) {
    // The old start board is freed when this returns: the switch runs on the
    // window's thread, between its events, so no paint or handler still
    // holds the old board or one of its contexts.
    bool ran = false;
    // The task refers to a local flag, so it must have finished, or been refused, by the time
    // Invoke returns.
    auto reset = [problem, &ran] {
        ran = true;
        {
            // Taken under the same mutex as SwapProgressContext, so no swap can fall between its
            // check and its store. The context is dropped even when no problem is given.
            std::lock_guard<std::mutex> guard(g_progressContextMutex);
            g_pPanelContext.store(nullptr);
        }
        if (!problem) return;
        // A position the window showed meanwhile lies on the old board too.
        problem->m_pCurrentPosition = problem->m_pStartPosition;
        TMainWindowState& state = WindowState();
        // A problem solved in the background has its own position reset above, but must not change
        // what the board shows.
        if (problem != state.m_pCurrentProblem.load()) return;
        state.m_pShownPosition.store(problem->m_pStartPosition);
        if (state.m_hooks.m_pfnInstallProgressCallback)
            state.m_hooks.m_pfnInstallProgressCallback();
    };
    WindowHost().Invoke(reset);
    // A host that no longer runs its loop answers without running the task.
    if (!ran) reset();
}

// Repaints when the answer belongs to the shown position. Null text, a flag other than 1 or an
// empty board is ignored.
void OnLiChessAnswer(const char* text, int flag) {
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!shown || flag != 1 || !text) return;
    std::string fen = ToFENString(*shown, false);
    std::replace(fen.begin(), fen.end(), ' ', '_');
    const std::string answer(text);
    // The part after the last underscore is left out of the comparison: a key ending in "_-_12" is
    // matched up to "_-". A key without an underscore is compared whole.
    const size_t underscore = answer.rfind('_');
    const size_t n = underscore == std::string::npos ? answer.size() : underscore;
    if (fen.size() >= n && answer.compare(0, n, fen, 0, n) == 0) WindowHost().Repaint(false);
}

void OnLiChessUnreachable(const std::string& origin) {
    const std::wstring text = SelectTextByLanguage(std::wstring(L"Baza końcówek online jest nieosiągalna: "),
                                                   std::wstring(L"The online tablebase cannot be reached: "),
                                                   std::wstring(L"Онлайн-база ендшпілів недоступна: ")) +
                              Utf8ToWide(origin);
    // The task runs later on, so it carries its own copy of the text.
    WindowHost().Post([text] {
        SetStatusMessage(text);
        WindowHost().Repaint(false);
    });
}

// Replaces the panel's context only if the panel still shows the old one, so a search that ends
// cannot take the panel from another. The first look avoids the lock in the common mismatch.
void SwapProgressContext(TSearchThreadData* oldContext, TSearchThreadData* newContext) {
    if (g_pPanelContext.load() != oldContext) return;
    std::lock_guard<std::mutex> guard(g_progressContextMutex);
    // Checked again: the panel may have moved on since the first look.
    if (g_pPanelContext.load() == oldContext) g_pPanelContext.store(newContext);
}

const TChessboard* ShownBoardOf(const TChessProblem& problem) {
    const TChessboard* start = problem.GetStartPosition();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    // Climbs from the shown position through its parents: if B is shown and came from A, which
    // came from the start, the walk reaches the start and B is returned. With nothing shown the
    // loop does not run and the start position is the answer.
    for (const TChessboard* p = shown; p; p = p->m_pParent)
        if (p == start)
            return shown;
    return start;
}
