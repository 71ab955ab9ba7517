// State of the main window around the problem it shows: the open collection
// and its current problem, the shown position, the history of visited
// problems, the edit copy of the current problem, the undo and redo
// histories, the found moves and the callbacks through which solving and the
// online tablebase refresh the window. GUI thread unless a line says
// otherwise; repaints and menu refreshes go through the window host.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/global_objects.h"
#include "problem/move_lists.h"
#include "problem/move_notation.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"

class TChessboard;
class TChessProblem;
struct TSearchThreadData;

// The open file's problems (keyed by number) with the file's path.
struct TProblemCollection {
    TProblemMap m_problems;
    // Problems of the file left out on reading; saving writes them back.
    TSkippedProblems m_skipped;
    std::wstring m_path;
    uint64_t m_nLastWriteTime = 0;
    std::wstring m_directory;
    std::wstring m_fileName;

    size_t Count() const { return m_problems.size(); }
    // Frees the problems; the window's collection first lets go of its shown
    // position, current problem and tablebase problem, all of which point
    // into them (gui/problem_collection.cpp).
    void Clear();
    // Takes over other problems (and the file's skipped ones) in place of the
    // open ones, as Clear does; no problem is current afterwards.
    void Replace(TProblemMap problems, TSkippedProblems skipped = {});
    // Names the file and starts watching it (gui/problem_collection.cpp).
    void SetFilePath(const std::wstring& path);
    void SetCollectionPath(const std::wstring& path) { SetFilePath(path); }
    // Records the file's last-write time, directory and name; the window's
    // collection also re-arms the window's watch of outside changes.
    void WatchFile();
    // Ends the window's watch while the window's collection writes its file.
    void CloseWatch();
    // Arms the window's watch of a path (empty: none); unset without a window.
    static inline std::function<void(const std::wstring&)> s_fnArmWatch;
};

// Main-window flags read by other threads and other parts of the window.
struct TMainWindowFlags {
    std::atomic<int32_t> m_nVariantsPlaying{0};
    // Set by the solve command before the main solving thread starts; the
    // window's painting waits while it is set.
    std::atomic<uint8_t> m_bSolveStartPending{0};
    std::atomic<uint8_t> m_bExtendedPanelShown{0};
    std::atomic<uint8_t> m_bProblemSelectorOpen{0};
    std::atomic<uint8_t> m_bDescriptionEditorOpen{0};
    // What the window adds to its base size 640 x 557 for a thicker frame.
    std::atomic<int16_t> m_shExtraWidth{0};
    std::atomic<int16_t> m_shExtraHeight{0};
};
extern TMainWindowFlags g_mainWindowFlags;
// The progress panel is shown in its extended size.
inline std::atomic<uint8_t>& g_bProgressPanelExtended = g_mainWindowFlags.m_bExtendedPanelShown;

// The editable fields of the current problem as they were when it became
// current or was last saved.
struct TProblemEditCopy {
    int16_t m_shMoves = 0;
    int32_t m_nType = -1; // -1 for a new problem
    std::wstring m_description;
    uint8_t m_aStartSquares[64] = {};
    uint8_t m_aSecondSquares[64] = {}; // type 4: the last shown position's squares
    TTagSet m_themes;
    TVariantMap m_variants;
    TSortIndications m_sortIndications;
    uint8_t m_bNew = 0; // a new problem never saved
};

// One entry of the undo or redo history.
struct TProblemSnapshot {
    int16_t m_shPlies = 0; // rounded up to odd
    uint8_t m_aStartSquares[64] = {};
    std::wstring m_sDescription;
    TVariantMap m_variants;
    TTagSet m_tags;
};
using TSnapshotHistory = std::deque<std::unique_ptr<TProblemSnapshot>>;
// The entry of the position edit history is this snapshot.
using TPositionEditEntry = TProblemSnapshot;

// What later parts of the window do for this state; empty until they exist.
struct TWindowStateHooks {
    // Takes back the last move shown on the board; false when it cannot.
    std::function<bool(bool bNoTablebaseQuery)> m_stepBackOnBoard;
    // Plays the main variant; with force also off the start position or over found moves.
    std::function<void(bool force)> m_playMainVariant;
    // The extended panel fits the current problem's length.
    std::function<void()> m_fitExtendedPanel;
    std::function<void()> m_closeDescriptionEditor;
    // Installs the engine-progress callback of the shown problem (solver thread).
    void (*m_pfnInstallProgressCallback)() = nullptr;
};

struct TMainWindowState {
    TProblemCollection m_collection;
    // Guards a new problem's insertion and the change of the current problem.
    TCriticalSection m_collectionLock; // also g_csProblemCollection
    // m_collection.m_problems.end() when there is none; change it only
    // through SetCurrentProblem.
    TProblemMap::iterator m_currentProblem = m_collection.m_problems.end();
    // The same problem for other threads (null: none).
    std::atomic<TChessProblem*> m_pCurrentProblem{nullptr};
    // The position the board paints; also written by solver threads.
    std::atomic<TChessboard*> m_pShownPosition{nullptr}; // also g_pBoardPosition
    TChessProblem* m_pLastTablebaseProblem = nullptr;

    std::vector<int32_t> m_history;
    int32_t m_nHistoryIndex = -1;

    TProblemEditCopy m_editCopy;
    TSnapshotHistory m_undo;
    TSnapshotHistory m_redo;

    // Found moves per problem number; solver threads add to them while the
    // window reads them, so every access takes the lock (a data race
    // otherwise). The last entry is the board's next move forward.
    std::map<int32_t, TAnnotatedMoveVector> m_foundMoves;
    std::mutex m_foundMovesLock;

    TWindowStateHooks m_hooks;
};

// The process-wide state of the main window.
TMainWindowState& WindowState();
// The search context shown in the progress panel (changed under
// g_progressContextMutex).
extern std::atomic<TSearchThreadData*> g_pPanelContext;

// Current problem, or null.
TChessProblem* CurrentProblem();
// The problem itself is the shown one, not just its number: a problem the
// window dropped while a thread worked on it may see a new problem take its
// number. Safe off the GUI thread.
bool IsProblemCurrent(const TChessProblem* problem);
// Makes the entry current (the collection's end: none) and keeps the
// running-problem registry's current number.
void SetCurrentProblem(TProblemMap::iterator it);
void SetCurrentProblemByNumber(int number);

// Truncates the history behind the current index and appends the number;
// returns the new index.
int PushHistory(int number);
// Empties the history (a reload of the file).
void ClearHistory();

void LoadProblemEditCopy(bool newProblem);
// The file commands' name for it.
inline void SnapshotCurrentProblem(bool newProblem) { LoadProblemEditCopy(newProblem); }
// True when a new, never saved problem was dropped instead of reverted.
bool RevertProblemEdits();
// The file commands' name for it.
inline bool DiscardProblemChanges() { return RevertProblemEdits(); }
bool IsProblemModified();
// True when the sort indications differ from the edit copy's.
bool SortIndicationsDiffer(const TSortIndications& indications);
bool AreProblemVariantMapsEqual(const TVariantMap& a, const TVariantMap& b);

void PushUndoSnapshot(const TChessboard& position, bool clearRedo, const std::wstring* text,
                      const TVariantMap* variants);
// The board's and the set-up commands' name for it.
inline void PushUndoEntry(const TChessboard& position, bool clearRedo,
                          const std::wstring* text = nullptr,
                          const TVariantMap* variants = nullptr) {
    PushUndoSnapshot(position, clearRedo, text, variants);
}
// Entries holding the text before an edit, or the variants before a change;
// neither empties the redo side nor refreshes the menus.
void PushUndoEntryWithDescription(const TChessboard& position, const std::wstring& description);
inline void PushDescriptionUndo(const TChessboard& position, const std::wstring& description) {
    PushUndoEntryWithDescription(position, description);
}
void PushUndoEntryWithVariants(const TChessboard& position, const TVariantMap& variants);
inline void PushVariantsUndo(const TChessboard& position, const TVariantMap& variants) {
    PushUndoEntryWithVariants(position, variants);
}
// While the problem is solved, undo and redo may only bring back a
// description or tags: the entry differs from the problem in nothing else.
bool CanUndoWhileSolving();
bool CanRedoWhileSolving();
bool TagSetsDiffer(const TTagSet& a, const TTagSet& b);
void DropLastUndo();
void ClearUndoHistory(TSnapshotHistory& history);
void Undo();
inline void UndoLastChange() {
    Undo();
}
void Redo();
inline void RedoLastChange() {
    Redo();
}

// A null position shows none.
void ShowProblem(TChessboard* position, bool clearPendingFlag, bool noQuery);
// Called before a problem taken out of the collection is freed: the window
// lets go of its positions.
void ForgetProblem(const TChessProblem* problem);
// The shown position when it belongs to the problem (its parent chain ends
// at the problem's start position), else the start position.
const TChessboard* ShownBoardOf(const TChessProblem& problem);

// Found moves of a problem (-1: the current one).
void RemoveFoundMove(const TChessMove& move, int number);
void ClearFoundMoves(int number);
std::vector<TAnnotatedMove> GetFoundMoves(int number);

int GetLastProblemNumber();
// The highest number a new problem must pass: those of the open problems and
// of the problems the reader left out, which a save writes back (a new
// problem under such a number would give the file two problems of one number).
int GetHighestTakenProblemNumber();
// The file commands' name for it.
inline int GetHighestProblemNumber() { return GetHighestTakenProblemNumber(); }

// A warning box with the "Error" caption of the language; the text comes in
// the ANSI code page.
void ShowErrorText(void* window, const std::string& text);

// Callbacks (see each for its thread).
void OnProblemPositionReset(TChessProblem* problem);
void OnLiChessAnswer(const char* text, int flag);
// The status says that the online tablebase cannot be reached (any thread).
void OnLiChessUnreachable(const std::string& origin);
void SwapProgressContext(TSearchThreadData* oldContext, TSearchThreadData* newContext);
