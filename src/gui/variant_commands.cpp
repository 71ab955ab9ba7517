/*
 * Saves, plays, animates, renames and removes the stored variants of the current problem. A
 * variant is built from the shown line of boards and stored under its name. To play one,
 * PlayOnBoard takes the board back to the start, and ReplayVariant then makes the moves at once or
 * one by one from a separate thread. That thread is steered by two atomics, a state and a stop
 * request, and sends its work on the window's data through WindowHost().Invoke. The variant list
 * has one commit function, which acts by the mode that was set before the list opened.
 */
#include "gui/variant_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "board/chessboard.h"
#include "gui/about_text.h"
#include "gui/clipboard_commands.h"
#include "gui/commands.h"
#include "gui/description_fitting.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/position_transforms.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

std::atomic<uint8_t> g_nVariantAnimationState{0};
// Cleared only by StartVariantAnimation, before the new thread exists, so a request made while
// nothing runs does not end the next animation.
std::atomic<uint8_t> g_bStopVariantAnimation{0};
uint8_t g_nVariantEditorMode = VEM_SAVE_AS;
// A name and not a pointer into the map, so that it can outlive the variant; its users look it up
// again before they rely on it.
std::optional<std::wstring> g_pVariantToRename;

namespace {

TMainWindow* s_pWindow = nullptr;

// The animation thread and the copy of the variant it plays.
std::mutex s_animationLock;

// At the end of the program a finished thread is joined; one that does not
// end within two seconds of the stop request is left to the exit (a thread
// object destroyed while joinable ends the program).
struct TAnimationThread {
    std::thread m_thread;
    ~TAnimationThread() {
        if (!m_thread.joinable()) return;
        g_bStopVariantAnimation.store(1);
        // 400 waits of 5 ms make the two seconds.
        for (int i = 0; i < 400 && g_nVariantAnimationState.load() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (g_nVariantAnimationState.load() == 0)
            m_thread.join();
        else
            m_thread.detach();
    }
};
TAnimationThread s_animation;
std::thread& s_animationThread = s_animation.m_thread;
// Written and read under s_animationLock. Null when the main variant is animated, as that one is
// looked up by its name in the thread.
std::shared_ptr<const TProblemVariant> g_pAnimatedVariant;

// Parallel lists: one index finds a menu entry's variant name in the first and its label in the
// second.
std::vector<std::wstring> s_variantListKeys, s_variantListLabels;

std::wstring ByLanguage(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

std::wstring Caption(TBoxKind kind) { return BoxCaption(kind, LanguageId.load()); }

// The current problem as other threads may read it.
TChessProblem* SharedCurrentProblem() { return WindowState().m_pCurrentProblem.load(); }

// The animation's thread holds the problem it plays: the window may drop it
// meanwhile (a new problem reverted, the file reloaded), and the thread would
// go on in freed memory.
std::shared_ptr<TChessProblem> AnimatedProblemOwner(bool animate) {
    // Null for the immediate replay, whose callers then use the plain CurrentProblem() pointer.
    return animate ? CurrentProblemShared() : nullptr;
}

// A board counts as a root without a parent, and also with one when no ply has been played since
// its root count was set. Null is not a root.
bool IsRoot(const TChessboard* position) {
    return position && (!position->m_pParent || position->m_shPliesLeft == position->m_shPliesAtRoot);
}

// One move back on the board; the move taken back becomes the next found
// move. The board commands' own step back is used when it is bound.
bool StepBackShownMove(bool bNoTablebaseQuery = true) {
    TMainWindowState& state = WindowState();
    if (state.m_hooks.m_stepBackOnBoard) return state.m_hooks.m_stepBackOnBoard(bNoTablebaseQuery);
    TChessProblem* problem = CurrentProblem();
    TChessboard* shown = state.m_pShownPosition.load();
    if (!problem || !shown || IsRoot(shown) || shown == problem->m_pStartPosition) return false;
    // Plies left count down as moves are made, so the difference is the number of plies played. A
    // board with more plies left than its root, say 7 against 6, gives -1 and is refused.
    if (int(shown->m_shPliesAtRoot) - int(shown->m_shPliesLeft) < 1) return false;
    TAnnotatedMove taken;
    shown->GetLastMoveText(taken.m_move, taken.m_sText);
    {
        // The move goes into the list under its lock, and only when the same move is not there
        // yet, so stepping back and forth over one position does not pile up duplicates.
        std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
        std::vector<TAnnotatedMove>& found = state.m_foundMoves[int32_t(problem->m_nNumber)].m_moves;
        if (std::none_of(found.begin(), found.end(),
                         [&](const TAnnotatedMove& m) { return IsSameMove(m.m_move, taken.m_move); }))
            found.push_back(taken);
    }
    TChessboard* parent = const_cast<TChessboard*>(shown->m_pParent);
    // A root parent is replaced by the start position itself, because StepBackToStart and
    // PlayMainVariant recognise the start by comparing pointers.
    ShowProblem(IsRoot(parent) ? problem->m_pStartPosition : parent, false, true);
    return true;
}

// Bounded, and ended by a step that does not move: a refused step would
// repeat for ever (a freeze). A board at its root that is not the start
// position (a mate search from a reached position makes that its root) is
// left for the start position, else an animation would check the variant's
// moves against the wrong board and refuse a valid one.
void StepBackToStart(TChessProblem& problem) {
    for (int guard = 0; guard < kBoardStackSize; ++guard) {
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        if (!shown || shown->m_shPliesLeft == shown->m_shPliesAtRoot || !StepBackShownMove()) break;
    }
    if (WindowState().m_pShownPosition.load() != problem.m_pStartPosition)
        ShowProblem(problem.m_pStartPosition, false, true);
}

// Saves the start position's heuristics for a replay and restores them on
// every way out.
class THeuristicsPause {
public:
    explicit THeuristicsPause(TChessboard& position)
        : m_position(position), m_nHeuristics(position.m_nSpecialHeuristics),
          m_nStateWord(position.m_nHeuristicStateWord) {
        // The constructor has already read both values when its body clears them. The object holds
        // a reference, so the position must outlive it.
        m_position.m_nSpecialHeuristics = 0;
        m_position.m_nHeuristicStateWord = 0;
    }
    ~THeuristicsPause() {
        m_position.m_nSpecialHeuristics = m_nHeuristics;
        m_position.m_nHeuristicStateWord = m_nStateWord;
    }
    THeuristicsPause(const THeuristicsPause&) = delete;
    THeuristicsPause& operator=(const THeuristicsPause&) = delete;

private:
    TChessboard& m_position;
    TSpecialHeuristics m_nHeuristics;
    uint32_t m_nStateWord;
};

// Counts PlayOnBoard calls under way and goes down on every return or exception. An animation
// counts twice during its trial replay, as PlayOnBoard then calls itself.
class TShowCount {
public:
    TShowCount() { ++g_nVariantShowsInProgress; }
    ~TShowCount() { --g_nVariantShowsInProgress; }
};

// refusedByMaker is true when the move passed the legality test but could not be made on the
// board; only the Ukrainian wording depends on it.
void ShowInvalidMove(const TVariantMove& entry, bool refusedByMaker) {
    const std::wstring move = Utf8ToWide(entry.m_sText);
    const std::wstring text =
        ByLanguage((L"Posunięcie " + move + L" w zapisanym wariancie jest niepoprawne").c_str(),
                   (L"Move " + move + L" in the stored variant is invalid").c_str(),
                   (L"хід " + move + (refusedByMaker ? L" у збереженому варіанті недійсний"
                                                     : L" у збереженому варіанті невірно"))
                       .c_str());
    WindowHost().ShowInformation(text, Caption(TBoxKind::Information));
}

void ShowTooLong(size_t entries) {
    // Entries are single plies, rounded up to full moves: 5 entries give (5 + 1) / 2 = 3 moves.
    const std::wstring n = std::to_wstring((entries + 1) / 2);
    SetStatusMessageInLanguage([n] {
        return ByLanguage((L"Zapisany wariant jest za długi: " + n + L"-posunięciowy").c_str(),
                          (L"The stored variant is too long: " + n + L" moves").c_str(),
                          (L"Збережений варіант задовгий: " + n + L" ходів").c_str());
    });
}

void ResetProgressForReplay(int32_t number) {
    // Held through the whole reset, so that a thread taking the same lock does not find the panel
    // text cleared and the old line still there.
    std::lock_guard status(g_csWindowState);
    SetProgressPanelPlainText(L"");
    g_bLineHoverHighlight = 0;
    g_aProgressLine.clear();
    ClearProgressLines(number);
}

// The replay: at once on positions of the start position's move stack, or
// animated on the board through the found-move player.
bool ReplayVariant(TChessProblem& problem, const TProblemVariant& variant, bool animate) {
    // False means only that a move was refused. A variant that is too long or was stopped gives
    // true, with the moves made so far kept. After a refusal in the immediate replay nothing is
    // shown, so the board stays at the start position.
    TChessboard& start = *problem.m_pStartPosition;
    THeuristicsPause pause(start);
    TChessboard* position = &start;
    const auto& moves = variant.GetMoves();
    const uint32_t delay = g_bRegressionTestRunning.load() ? 100 : 800;
    for (size_t i = 0; i < moves.size(); ++i) {
        // Asked before every ply: a stop request or a change of the current problem ends the
        // animation without a message.
        if (animate && (g_bStopVariantAnimation.load() || SharedCurrentProblem() != &problem)) break;
        TChessboard* shown = WindowState().m_pShownPosition.load();
        // Each mode is limited by a different board. The immediate replay moves position on while
        // the shown board stays; the animation moves the shown board on while position stays at
        // the start. No plies left means no room for a further move.
        if (position->m_shPliesLeft == 0 || !shown || shown->m_shPliesLeft == 0) {
            ShowTooLong(moves.size());
            break;
        }
        const TVariantMove& entry = moves[i];
        if (!IsVariantMoveLegal(animate ? *shown : *position, entry)) {
            ShowInvalidMove(entry, false);
            return false;
        }
        if (!animate) {
            // The next slot must lie in the stack: a write beyond it.
            if (!position->m_pContext || position->m_shPliesLeft >= kBoardStackSize) {
                ShowTooLong(moves.size());
                break;
            }
            // The slot number is the mover's count of plies left. A start position with 6 left
            // puts the first move's board in slot 6, and the next, with 5 left, goes to slot 5.
            TChessboard* next = &position->m_pContext->m_aBoardStack[position->m_shPliesLeft];
            *next = *position;
            // Set after the copy, which would overwrite it. Stepping back and
            // BuildVariantFromBoard both walk these links.
            next->m_pParent = position;
            TChessMove move = entry.m_move;
            // Entries alternate from White's first move: index 0 is White, index 1 Black, index 2
            // White again.
            const bool made = (i % 2 == 0) ? next->MakeWhiteMoveRestrictedOutsideSearch(move)
                                           : next->MakeBlackMoveForVariantReplay(move) != 0;
            if (!made) {
                ShowInvalidMove(entry, true);
                return false;
            }
            position = next;
            continue;
        }
        if (SharedCurrentProblem() == &problem) PlayMoveOnBoard(entry.m_move, delay);
        // Asked again because the stop or the change of problem may have come while the move was
        // being played.
        if (g_bStopVariantAnimation.load() || SharedCurrentProblem() != &problem) break;
        // State 2 is the pause; the thread sleeps here in steps of 20 ms. A stop request also ends
        // the pause, and the check at the top of the loop then ends the replay.
        while (g_nVariantAnimationState.load() > 1 && !g_bStopVariantAnimation.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The animation has shown its moves already. The immediate replay shows just the last board
    // reached, which for a variant without moves is the start position.
    if (!animate && CurrentProblem() == &problem) {
        problem.m_pCurrentPosition = position;
        ShowProblem(position, false, false);
    }
    return true;
}

// Takes off spaces only, not tabs; a text of nothing but spaces becomes empty.
std::wstring TrimBlanks(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

void FinishEditorAction() {
    WindowHost().Repaint(true);
    WindowHost().RefreshMenuState();
}

// The cleaned name is looked up first, then the typed text with its braces. Typing "{x}" thus
// removes "x" if it exists and "{x}" only otherwise. The result is true on every path, so the list
// closes even when the name is unknown or the user declines.
bool CommitRemove(TChessProblem& problem, const std::wstring& rawText, const std::wstring& name) {
    auto it = problem.m_variants.find(name);
    if (it == problem.m_variants.end()) it = problem.m_variants.find(TrimBlanks(rawText));
    if (it == problem.m_variants.end()) {
        WindowHost().ShowInformation(L"An error occurred", Caption(TBoxKind::Information));
        return true;
    }
    const std::wstring& found = it->first;
    const std::wstring question = ByLanguage((L"Czy na pewno chcesz usunąć wariant \"" + found + L"\"?").c_str(),
                                             (L"Do you really want to delete variant \"" + found + L"\"?").c_str(),
                                             (L"Ви дійсно хочете видалити варіант \"" + found + L"\"?").c_str());
    if (WindowHost().AskYesNo(question, Caption(TBoxKind::Question))) {
        // The snapshot must come before the erase, or undo would have nothing to bring back.
        PushUndoSnapshot(*problem.m_pStartPosition, true, nullptr, nullptr);
        // Compared before the erase, which destroys the key. Forgetting the name keeps a later
        // rename from starting with a removed variant.
        if (g_pVariantToRename && *g_pVariantToRename == it->first) g_pVariantToRename.reset();
        problem.m_variants.erase(it);
    }
    return true;
}

// Gives true on every path, so the list closes after a name clash too. An unchanged name ends
// early and leaves no undo step.
bool CommitRename(TChessProblem& problem, const std::wstring& newName) {
    if (!g_pVariantToRename) return true;
    const std::wstring oldName = *g_pVariantToRename;
    auto it = problem.m_variants.find(oldName);
    if (it == problem.m_variants.end() || newName == oldName) return true;
    // Without this test the assignment below would silently replace the other variant.
    if (problem.m_variants.count(newName) != 0) {
        const std::wstring text = ByLanguage(
            (L"Nie można zmienić nazwy wariantu \"" + oldName + L"\" na \"" + newName +
             L"\" (wariant o tej nazwie już istnieje)")
                .c_str(),
            (L"Cannot rename variant \"" + oldName + L"\" to \"" + newName + L"\" (such variant already exists)")
                .c_str(),
            (L"Неможливо перейменувати варіант \"" + oldName + L"\n на \"" + newName + L"\" (такий варіант вже є)")
                .c_str());
        WindowHost().ShowInformation(text, Caption(TBoxKind::Information));
        return true;
    }
    PushUndoSnapshot(*problem.m_pStartPosition, true, nullptr, nullptr);
    // Copied out before the erase destroys the entry. The key and m_sName change together, as
    // SaveVariant also stores a variant under its own m_sName.
    TProblemVariant renamed = it->second;
    renamed.m_sName = newName;
    problem.m_variants.erase(it);
    problem.m_variants[newName] = std::move(renamed);
    g_pVariantToRename.reset();
    return true;
}

void RunAnimationThread(void (*procedure)()) {
    procedure();
}

// Every way out of an animation thread comes here; nothing escapes it.
void LogAnimationError(const std::string& text) { WriteDebugLog("Variant animation: %s", text.c_str()); }

// Every way out of an animation thread comes here; nothing escapes it (an
// exception leaving a thread ends the program).
template <class F> void GuardedAnimation(F&& body) {
    try {
        body();
    } catch (const std::string& text) {
        LogAnimationError(text);
    } catch (const std::wstring& text) {
        LogAnimationError(WideToUtf8(text));
    } catch (const ChessException& e) {
        LogAnimationError(e.what());
    } catch (const std::exception& e) {
        LogAnimationError(e.what());
    } catch (...) {
        LogAnimationError("unknown error");
    }
    // Reached after an error too. JoinVariantAnimation waits for this 0 and StartVariantAnimation
    // refuses to start without it, so a path that missed it would block both. The menu is
    // refreshed afterwards, when the state already reads 0.
    g_nVariantAnimationState.store(0);
    WindowHost().RefreshMenuState();
}

}  // namespace

bool IsVariantMoveLegal(const TChessboard& position, const TVariantMove& entry) {
    // Squares run from 0 to 63; a stored entry outside them is refused before TryMove sees it.
    if (entry.m_move.m_nFrom >= 64 || entry.m_move.m_nTo >= 64) return false;
    return TryMove(position, entry.m_move);
}

// Appends the moves that lead to the current position and leaves the variant's name alone.
// Comments are carried over for the plies that agree with a stored variant, the main variant
// first. With a line of 3 plies, a main match of 2 and a best match of 3, plies 1 and 2 take the
// main variant's comments, and ply 3 that of the best match.
void BuildVariantFromBoard(TProblemVariant& variant) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    const TChessboard* current = problem->m_pCurrentPosition ? problem->m_pCurrentPosition
                                                             : WindowState().m_pShownPosition.load();
    const std::vector<TAnnotatedMove> found = GetFoundMoves(int(problem->m_nNumber));
    const TProblemVariant* mainVariant = problem->GetMainVariant();
    const uint16_t mainMatch = problem->CountMainVariantMatch(current, found);
    const TProblemVariant* best = nullptr;
    const uint16_t bestMatch = problem->FindBestMatchingVariant(current, found, &best);
    std::vector<const TChessboard*> line;
    // Walks from the last board to the first, hence the reversal below. The board without a parent
    // is left out, since no move led to it.
    for (const TChessboard* p = current; p && p->m_pParent; p = p->m_pParent)
        line.push_back(p);
    std::reverse(line.begin(), line.end());
    for (size_t k = 0; k < line.size(); ++k) {
        TVariantMove entry;
        line[k]->GetLastMoveText(entry.m_move, entry.m_sText);
        if (mainVariant && k < mainMatch && k < mainVariant->m_moves.size())
            entry.m_sComment = mainVariant->m_moves[k].m_sComment;
        if (entry.m_sComment.empty() && best && k < bestMatch && k < best->m_moves.size())
            entry.m_sComment = best->m_moves[k].m_sComment;
        variant.m_moves.push_back(std::move(entry));
    }
}

// False means that nothing was stored: no problem, an identical variant under that name, or a
// refused overwrite. The list editor stays open on it.
bool SaveVariant(const TProblemVariant& variant) {
    TChessProblem* problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return false;
    const auto it = problem->m_variants.find(variant.m_sName);
    if (it != problem->m_variants.end()) {
        if (it->second == variant) return false;
        const std::wstring& name = variant.m_sName;
        const std::wstring question =
            ByLanguage((L"Wariant \"" + name + L"\" już istnieje. Czy chcesz go nadpisać?\n").c_str(),
                       (L"Variant \"" + name + L"\" already exists. Do you want to overwrite it?\n").c_str(),
                       (L"Варіант \"" + name + L"\" вже існує. Ви хочете перезаписати його?\n").c_str());
        if (!WindowHost().AskYesNo(question, Caption(TBoxKind::Question))) return false;
    }
    // Taken only after the question, so a refusal leaves no empty undo step.
    PushUndoSnapshot(*problem->m_pStartPosition, true, nullptr, nullptr);
    problem->m_variants[variant.m_sName] = variant;
    return true;
}

void SaveMovesAsMainVariant() {
    TProblemVariant variant;
    variant.m_sName = MainVariantName(LanguageId.load());
    BuildVariantFromBoard(variant);
    // At the start position there are no moves, and an existing main variant is not overwritten by
    // an empty one.
    if (variant.m_moves.empty() || !SaveVariant(variant)) return;
    WindowHost().RefreshMenuState();
    WindowHost().Repaint(true);
}

// Without force it plays only from an untouched problem: the start position shown and no found
// moves. False also when there is no main variant.
bool PlayMainVariant(bool force, bool stepBackAfter, bool animate, bool resetProgress) {
    const std::shared_ptr<TChessProblem> owner = AnimatedProblemOwner(animate);
    TChessProblem* problem = owner ? owner.get() : CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return false;
    std::shared_ptr<TProblemVariant> mainVariant;
    bool eligible = force;
    // The lookup runs through Invoke because window commands change the map. The results are read
    // straight after the call, so Invoke must not return before the task has run. A copy is taken,
    // as the entry may be replaced while the animation plays.
    WindowHost().Invoke([&] {
        // The window may have left the problem before this task ran.
        if (animate && SharedCurrentProblem() != problem) return;
        if (!force) {
            const TChessboard* shown = WindowState().m_pShownPosition.load();
            eligible = shown == problem->m_pStartPosition && GetFoundMoves(int(problem->m_nNumber)).empty();
        }
        const auto it = problem->m_variants.find(MainVariantName(LanguageId.load()));
        if (it != problem->m_variants.end())
            mainVariant = std::make_shared<TProblemVariant>(it->second);
    });
    if (!eligible || !mainVariant) return false;
    return PlayOnBoard(*mainVariant, stepBackAfter, animate, resetProgress);
}

// An animation is preceded by a full immediate replay of the same variant, so an invalid move is
// reported before the first animated move. A variant that is too long passes this trial and is
// animated as far as it goes.
bool PlayOnBoard(const TProblemVariant& variant, bool stepBackAfter, bool animate, bool resetProgress) {
    TShowCount count;
    const std::shared_ptr<TChessProblem> owner = AnimatedProblemOwner(animate);
    TChessProblem* problem = owner ? owner.get() : CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return false;
    bool prepared = true;
    // Taking the board back and the immediate replay run where the window's
    // own commands run.
    WindowHost().Invoke([&] {
        if (animate && SharedCurrentProblem() != problem) {
            prepared = false;
            return;
        }
        if (resetProgress) ResetProgressForReplay(int32_t(problem->m_nNumber));
        StepBackToStart(*problem);
        // After the step back and not before it, because stepping back adds each move taken back
        // to the found moves.
        ClearFoundMoves(int(problem->m_nNumber));
        // The trial asks to step back afterwards, so the animation begins at the start position
        // again.
        if (animate) prepared = PlayOnBoard(variant, true, false, true);
    });
    if (!prepared) return false;
    if (!ReplayVariant(*problem, variant, animate)) return false;
    // The moves taken back here stay in the found moves, so the variant can then be followed from
    // the start position.
    if (stepBackAfter) WindowHost().Invoke([&] { StepBackToStart(*problem); });
    WindowHost().RefreshMenuState();
    WindowHost().Repaint(true);
    return true;
}

void AnimateMainVariantThreadProc() {
    GuardedAnimation([] {
        g_nVariantAnimationState.store(1);
        PlayMainVariant(true, false, true, true);
    });
}

void AnimateVariantThreadProc() {
    GuardedAnimation([] {
        g_nVariantAnimationState.store(1);
        // Only the pointer is taken under the lock. The shared ownership keeps the variant alive
        // while it plays, and the lock stays free for the whole animation.
        std::shared_ptr<const TProblemVariant> variant;
        {
            std::lock_guard<std::mutex> guard(s_animationLock);
            variant = g_pAnimatedVariant;
        }
        if (variant) PlayOnBoard(*variant, false, true, true);
    });
}

// Null asks for the main variant. False means that an animation is still running or that the
// thread could not be started.
bool StartVariantAnimation(const TProblemVariant* variant) {
    std::lock_guard<std::mutex> guard(s_animationLock);
    // The thread object of a running animation cannot be replaced (assigning
    // to a joinable thread ends the program).
    if (g_nVariantAnimationState.load() != 0) return false;
    // State 0 with a joinable thread is an animation that has ended but was not joined yet.
    if (s_animationThread.joinable()) s_animationThread.join();
    g_bStopVariantAnimation.store(0);
    g_pAnimatedVariant = variant ? std::make_shared<const TProblemVariant>(*variant) : nullptr;
    // Set here and not left to the thread, so that a second start is refused even before the new
    // thread has run.
    g_nVariantAnimationState.store(1);
    try {
        s_animationThread = std::thread(RunAnimationThread,
                                        variant ? &AnimateVariantThreadProc : &AnimateMainVariantThreadProc);
    } catch (const std::exception&) {
        // No thread will set the state back in this case, and JoinVariantAnimation would wait for
        // ever.
        g_nVariantAnimationState.store(0);
        return false;
    }
    WindowHost().RefreshMenuState();
    return true;
}

void JoinVariantAnimation() {
    // The thread may wait for the GUI thread: keep serving it meanwhile.
    while (g_nVariantAnimationState.load() != 0) {
        if (QCoreApplication::instance() && WindowHost().HasWindow()) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Locked only after the wait: a thread that has just started needs this lock to fetch its
    // variant and could not finish while it was held here.
    std::lock_guard<std::mutex> guard(s_animationLock);
    if (s_animationThread.joinable()) s_animationThread.join();
}

// Returns when the thread has ended, unlike command 278, which only leaves the request.
void StopVariantAnimation() {
    g_bStopVariantAnimation.store(1);
    JoinVariantAnimation();
}

// Gives false when the list is to stay open, which only a variant that was not saved brings about.
// Without a problem nothing is done and the list closes.
bool CommitVariantListEditor(const std::wstring& typed) {
    TChessProblem* problem = CurrentProblem();
    const std::wstring rawText = typed.substr(0, 511);
    std::wstring name = rawText;
    // Names are stored without braces, and the blanks are trimmed after that: " {Main} line "
    // becomes "Main line".
    std::erase_if(name, [](wchar_t c) { return c == L'{' || c == L'}'; });
    name = TrimBlanks(name);
    bool close = true;
    if (problem && problem->m_pStartPosition) {
        switch (g_nVariantEditorMode) {
        case VEM_SAVE_AS: {
            TProblemVariant variant;
            variant.m_sName = name;
            BuildVariantFromBoard(variant);
            close = SaveVariant(variant);
            break;
        }
        case VEM_SHOW:
        case VEM_ANIMATE: {
            const auto it = problem->m_variants.find(name);
            // An unknown name plays nothing, and the list closes without a message.
            if (it == problem->m_variants.end()) break;
            // The list goes before the variant plays (a box of the replay
            // comes up over the board, not over the list).
            CloseVariantSelector();
            if (g_nVariantEditorMode == VEM_SHOW) {
                // A copy is played, so the replay does not depend on the map entry staying in
                // place.
                const TProblemVariant variant = it->second;
                PlayOnBoard(variant, true, false, true);
            } else {
                StartVariantAnimation(&it->second);
            }
            break;
        }
        case VEM_REMOVE:
            close = CommitRemove(*problem, rawText, name);
            break;
        case VEM_RENAME:
            close = CommitRename(*problem, name);
            break;
        default:
            break;
        }
    }
    // After a show or an animation this is the second call, so closing must do no harm to a list
    // that is already closed.
    if (close) CloseVariantSelector();
    FinishEditorAction();
    return close;
}

void OpenVariantListEditor(TMainWindow* window) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    const uint8_t mode = g_nVariantEditorMode;
    std::wstring prefill;
    if (mode == VEM_RENAME) {
        // A remembered name is used again while its variant exists; otherwise one is chosen from
        // the shown line. If none fits, the editor does not open.
        if (!g_pVariantToRename || problem->m_variants.count(*g_pVariantToRename) == 0) PrepareVariantToRename();
        if (!g_pVariantToRename) return;
        prefill = *g_pVariantToRename;
    }
    if (!g_variantListEditorHook) {
        // The drop-down list under the main-variant button; Enter commits its
        // text, and a name that was not saved keeps the list open.
        (void)window;
        SetCurrentVariantName(prefill);
        InPlaceEditorHooks().m_commitVariantSelector = [] {
            QComboBox* box = VariantSelectorBox();
            if (!box) return;
            // Copied out of the box first, since the commit may close the list it belongs to.
            const std::wstring text = box->currentText().toStdWString();
            CommitVariantListEditor(text); // closes the list unless it stays open
        };
        OpenVariantSelector(mode);
        return;
    }
    // With the hook, the question is repeated until it gives no text or the commit lets the list
    // close. Names and problem are fetched anew for each round, as a commit may change them.
    for (;;) {
        std::vector<std::wstring> names;
        for (const auto& entry : problem->m_variants) names.push_back(entry.first);
        const std::optional<std::wstring> text = g_variantListEditorHook(mode, names, prefill);
        if (!text || CommitVariantListEditor(*text)) return;
        problem = CurrentProblem();
        if (!problem) return;
    }
}

bool PrepareVariantToRename() {
    // Cleared first, so that every failure below leaves no name behind.
    g_pVariantToRename.reset();
    TChessProblem* problem = CurrentProblem();
    if (!problem || problem->m_variants.empty()) return false;
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    const std::vector<TAnnotatedMove> found = GetFoundMoves(int(problem->m_nNumber));
    const TProblemVariant* best = nullptr;
    const uint16_t bestMatch = problem->FindBestMatchingVariant(shown, found, &best);
    const uint16_t mainMatch = problem->CountMainVariantMatch(shown, found);
    // The best match must follow the shown line further than the main variant does. Matches of 4
    // against 2 choose it; 3 against 3 choose nothing.
    if (!best || mainMatch >= bestMatch) return false;
    g_pVariantToRename = best->m_sName;
    return true;
}

void SetVariantListMenuEntries(std::vector<std::wstring> keys, std::vector<std::wstring> labels) {
    s_variantListKeys = std::move(keys);
    s_variantListLabels = std::move(labels);
    // Makes one index valid in both lists: 3 keys with 1 label get 2 empty labels, and surplus
    // labels are dropped.
    s_variantListLabels.resize(s_variantListKeys.size());
}

void OnVariantListCommand(int index) {
    try {
        if (index < 0 || size_t(index) >= s_variantListKeys.size()) return;
        const std::wstring& key = s_variantListKeys[size_t(index)];
        TChessProblem* problem = CurrentProblem();
        if (key.empty() || !problem) return;
        // A key that names no variant gets an empty variant of that name.
        const auto [it, added] = problem->m_variants.try_emplace(key);
        if (added) it->second.m_sName = key;
        const TProblemVariant variant = it->second;
        // Leaves the board at the end of the variant; the label then decides how far it goes back.
        PlayOnBoard(variant, false, false, true);
        const std::wstring& label = s_variantListLabels[size_t(index)];
        if (!label.empty()) {
            int n = 0;
            for (wchar_t c : label) {
                if (c < L'0' || c > L'9') break;
                // The cap keeps a long row of digits from overflowing the int.
                n = std::min(n * 10 + int(c - L'0'), 10000);
            }
            const bool black = label.find(L"...") != std::wstring::npos;
            // At most one step per slot of the board stack: a step that does
            // not move would repeat for ever.
            for (int guard = 0; guard < kBoardStackSize; ++guard) {
                const TChessboard* shown = WindowState().m_pShownPosition.load();
                if (!shown) break;
                // The plies that should be left after move n. With 80 at the root, "3." gives 80 -
                // 6 + 1 = 75, the board after White's third move, and "3..." gives 74, after
                // Black's. A label without leading digits has n = 0 and goes back until a step is
                // refused.
                const int bound = int(shown->m_shPliesAtRoot) - 2 * n + (black ? 0 : 1);
                // The position the board ends on gets its tablebase query.
                if (int(shown->m_shPliesLeft) >= bound || !StepBackShownMove(false)) break;
            }
        }
        SetStatusMessage(variant.ToText(true, 0, true));
    } catch (...) {
        // Showing a variant from the popup never ends the program.
    }
}

void InitVariantCommands(TMainWindow& window) {
    s_pWindow = &window;
    // The bindings keep this pointer, so the window must live as long as they can be called.
    TMainWindow* w = &window;
    auto openEditor = [w](uint8_t mode) {
        return [w, mode] {
            // Set before the list opens, because both the opening and the later commit read it.
            g_nVariantEditorMode = mode;
            OpenVariantListEditor(w);
        };
    };
    window.BindCommand(270, [] { SaveMovesAsMainVariant(); });
    // Plays at once and steps back, which leaves the moves among the found moves with the start
    // position shown.
    window.BindCommand(271, openEditor(VEM_SAVE_AS));
    window.BindCommand(274, [] { PlayMainVariant(true, true, false, true); });
    window.BindCommand(275, [] { StartVariantAnimation(nullptr); });
    window.BindCommand(276, openEditor(VEM_SHOW));
    // Only asks: the thread ends at its next check and resets the state itself, so the window does
    // not wait here.
    window.BindCommand(277, openEditor(VEM_ANIMATE));
    window.BindCommand(278, [] { g_bStopVariantAnimation.store(1); });
    window.BindCommand(279, openEditor(VEM_RENAME));
    window.BindCommand(280, openEditor(VEM_REMOVE));
    // One command for each menu entry, with the first id standing for index 0. Ids beyond the
    // current list are turned away in OnVariantListCommand.
    for (int id = kFirstVariantListCommand; id <= kLastVariantListCommand; ++id)
        window.BindCommand(id, [id] { OnVariantListCommand(id - kFirstVariantListCommand); });
    window.BindCommand(CMD_ABOUT, [w] { ShowAboutWindow(*w); });
    window.BindCommand(320, [] {
        if (g_nSelectedLinkIndex < kDescriptionLinkAreas) OpenDescriptionLink(size_t(g_nSelectedLinkIndex));
    });
    window.BindCommand(321, [w] {
        if (g_nSelectedLinkIndex >= kDescriptionLinkAreas) return;
        CopyTextToClipboard(*w, g_descriptionLinkAreas[size_t(g_nSelectedLinkIndex)].m_sUrl);
    });
    // Lets code that knows only the hooks play the main variant, at once and with the board
    // stepped back afterwards.
    WindowState().m_hooks.m_playMainVariant = [](bool force) { PlayMainVariant(force, true, false, true); };
}
