/*
 * Gathers the facts that the menus and tooltips depend on into one TMenuStateInput, and carries a
 * language change into the open problems. The input is filled in two steps: window-wide facts
 * first, then facts of the current problem and the shown board, which are skipped when there is
 * none. The two halves share one dependency: the main variant is looked up under its name in the
 * current language, so its key has to be renamed when the language changes.
 */
#include "gui/menu_state_source.h"

#include <cstring>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/menus.h"
#include "gui/problem_search.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "problem/chess_problem.h"

namespace {

// The newest history entry differs from the current problem only in its
// description or tags: the same position and variants.
bool OnlyTextDiffers(const TSnapshotHistory& history, const TChessProblem& problem) {
    // Without a newest entry or a start position there is nothing to compare, and the answer is
    // false.
    if (history.empty() || !problem.m_pStartPosition) return false;
    const TProblemSnapshot& top = *history.back();
    if (std::memcmp(top.m_aStartSquares, problem.m_pStartPosition->m_aSquares, 64) != 0) return false;
    // The problem's ply count is made odd before comparing, so 4 and 5 both match a stored 5.
    if (top.m_shPlies != int16_t(problem.m_shPlies | 1)) return false;
    if (!AreProblemVariantMapsEqual(top.m_variants, problem.m_variants)) return false;
    return top.m_sDescription != problem.m_description || top.m_tags != problem.m_tags;
}

bool OnlyTextDiffersFromUndoTop(const TChessProblem& problem) { return OnlyTextDiffers(WindowState().m_undo, problem); }
bool OnlyTextDiffersFromRedoTop(const TChessProblem& problem) { return OnlyTextDiffers(WindowState().m_redo, problem); }

} // namespace

void FillMenuStateFromWindowState(TMenuStateInput& input) {
    TMainWindowState& state = WindowState();
    TChessProblem* problem = CurrentProblem();
    // Loaded once, so that all fields below describe the same board even if the shown position
    // changes meanwhile.
    const TChessboard* board = state.m_pShownPosition.load();
    input.hasBoardAndProblem = problem && board;
    input.collectionEmpty = state.m_collection.m_problems.empty();
    input.historyPosition = state.m_nHistoryIndex;
    // An empty history with index -1 counts as being at the last entry: -1 + 1 >= 0.
    input.historyAtLastEntry = state.m_nHistoryIndex + 1 >= int(state.m_history.size());
    input.undoHistoryNotEmpty = !state.m_undo.empty();
    input.redoHistoryNotEmpty = !state.m_redo.empty();
    input.wholeVariant = g_nMainVariantRunState.load();
    input.animation = g_nVariantAnimationState.load();
    input.peekThread = g_nSelectedProgressLine.load();
    input.searchFoundProblems = !g_problemSearchResults.m_found.empty();
    // Without a problem the remaining fields keep the values the caller passed in.
    if (!problem) return;

    input.busy = IsCurrentProblemBeingSolved() || g_bRegressionTestRunning.load() != 0;
    input.problemType = problem->m_nProblemType;
    // The emptiness test comes first because begin() of an empty collection must not be
    // dereferenced.
    input.isFirstProblem =
        !input.collectionEmpty && state.m_collection.m_problems.begin()->first == int(problem->m_nNumber);
    input.modified = IsProblemModified();
    // A stop target of -1 stands for all threads here; a pause aimed at one thread leaves this
    // false.
    input.pausedAll = problem->m_nRunState.load() == 1 && problem->m_nStopTargetId.load() == -1;
    input.threadCount = problem->GetThreadCount();
    input.hasVariant = !problem->m_variants.empty();
    input.hasMainVariant = problem->m_variants.count(MainVariantName(LanguageId.load())) != 0;
    input.onlyTextDiffersFromUndoTop = OnlyTextDiffersFromUndoTop(*problem);
    input.onlyTextDiffersFromRedoTop = OnlyTextDiffersFromRedoTop(*problem);
    input.tags.assign(problem->m_tags.begin(), problem->m_tags.end());
    if (board) {
        input.whiteToMove = board->IsWhiteToMove();
        input.pliesLeft = board->m_shPliesLeft;
        input.pliesPlayed = board->m_shPliesLeft < board->m_shPliesAtRoot;
        // While the problem is busy, `moved` and `redoAvailable` are left as the caller set them.
        // Moved is decided by pointer identity with the start position, not by comparing squares.
        if (!input.busy) {
            input.moved = board != problem->m_pStartPosition;
            input.redoAvailable = !GetFoundMoves(-1).empty();
        }
    }
}

void TranslateOpenProblems(int languageId) {
    TMainWindowState& state = WindowState();
    RenameMainVariantKeys(state.m_editCopy.m_variants, languageId);
    const TChessProblem* current = CurrentProblem();
    // Entries may be null and are skipped. The last argument of TranslateTagNames is 1 only for
    // the current problem.
    for (auto& [number, problem] : state.m_collection.m_problems) {
        if (!problem) continue;
        RenameMainVariantKeys(problem->m_variants, languageId);
        TranslateTagNames(*problem, languageId, problem.get() == current ? 1 : 0);
    }
    // The known names are only amended by the translation above: a rebuild
    // from the open file would lose the names read from other files.
    RebuildFileThemeSet(state.m_collection.m_problems);
}
