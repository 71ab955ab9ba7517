// The right-button press of the main window and the context popups it opens.
#include "gui/context_menus.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <map>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/commands.h"
#include "gui/inplace_editors.h"
#include "gui/menus.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/variant_commands.h"
#include "gui/variant_markers.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

constexpr int kMoveListLeft = 440, kMoveListTop = 130, kMoveListRows = 21;
// Same range as kFirstVariantListCommand to kLastVariantListCommand in commands.h. The chosen id
// goes to OnCommand, so the two pairs must stay equal.
constexpr int kFirstVariantListId = 1900, kLastVariantListId = 1999;

// Layout rectangles keep their right edge outside and their bottom inside.
bool InRect(const QRect& r, int x, int y) {
    // QRect::right() is already the last column inside, so the strict test drops that column as
    // well: QRect(10, 0, 5, 5) is hit for x 10 to 13 and y 0 to 4. A default QRect is never hit,
    // which lets callers pass the area of something that is not laid out.
    return !r.isNull() && x >= r.left() && x < r.right() && y >= r.top() && y <= r.bottom();
}

bool InStartStopButton(int x, int y) { return x >= 0 && x <= 51 && y >= 462 && y <= 501; }

std::wstring ByLanguage(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    return SelectTextByLanguage(pl, en, ua);
}

// The items of a menu table in the user's language, all enabled.
std::vector<TMainWindow::TPopupItemState> TableItems(TPopupMenu popup) {
    // A separator is pushed as a default item, and OpenContextMenu knows separators by id 0.
    // Entries that are neither items nor separators are left out, so the popup can be shorter than
    // its table.
    std::vector<TMainWindow::TPopupItemState> items;
    const int language = LanguageId.load();
    for (const TMenuEntry& entry : PopupMenuTable(popup)) {
        TMainWindow::TPopupItemState item;
        if (entry.kind == TMenuEntryKind::Item) {
            item.id = entry.id;
            item.text = QString::fromUtf8(MenuTextIn(entry.en, entry.pl, entry.ua, language));
        } else if (entry.kind != TMenuEntryKind::Separator) {
            continue;
        }
        items.push_back(item);
    }
    return items;
}

// The two flags are independent. An item neither enabled nor grayed looks normal but
// OpenContextMenu does not run its command; an id that the popup lacks is ignored.
void SetState(std::vector<TMainWindow::TPopupItemState>& items, int id, bool enabled, bool grayed) {
    for (TMainWindow::TPopupItemState& item : items)
        if (item.id == id) {
            item.enabled = enabled;
            item.grayed = grayed;
        }
}

// Positions made on the board behind the shown one.
int MovesMadeBefore(const TChessboard* shown) {
    // Counts parent links, so the start position and null both give 0 and a board two moves
    // further on gives 2.
    int n = 0;
    for (const TChessboard* p = shown; p && p->m_pParent; p = p->m_pParent) ++n;
    return n;
}

} // namespace

std::vector<TMainWindow::TPopupItemState> VariantMenuItems() {
    std::vector<TMainWindow::TPopupItemState> items = TableItems(TPopupMenu::MainVariantButton);
    const TChessProblem* problem = CurrentProblem();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    const bool animating = g_nVariantAnimationState.load() != 0;
    // The order of the tests matters: the null checks come first because the later ones
    // dereference both pointers.
    const bool atStart = !problem || !shown || shown == problem->GetStartPosition() || !shown->m_pParent;
    const bool saveable = !atStart && !animating;
    SetState(items, 270, saveable, !saveable);
    SetState(items, 271, saveable, !saveable);
    const bool hasMain = problem && problem->m_variants.count(MainVariantName(LanguageId.load())) != 0;
    SetState(items, 274, hasMain && !animating, !(hasMain && !animating));
    SetState(items, 275, hasMain && !animating, !(hasMain && !animating));
    // The reverse of its neighbours: 278 is usable only while an animation runs, when the items
    // that work on variants are grayed.
    SetState(items, 278, animating, !animating);
    const bool hasVariants = problem && !problem->m_variants.empty();
    if (!hasVariants || animating) {
        for (int id : {276, 277, 280, 279}) SetState(items, id, false, true);
    } else {
        for (int id : {276, 277, 280}) SetState(items, id, true, false);
        // Renaming needs a variant the board follows further than the main one.
        SetState(items, 279, PrepareVariantToRename(), false);
    }
    return items;
}

// Keeps keys, labels and items in step: the entry at index i belongs to id 1900 + i, separator
// included. Each push to one list therefore needs a push to the other two. With three variants the
// ids 1900 to 1902 are taken, the separator uses up 1903, and the grouped part begins at 1904.
std::vector<TMainWindow::TPopupItemState> BuildVariantListMenu(const TVariantPtrSet& variants, int item,
                                                               std::vector<std::wstring>& keys,
                                                               std::vector<std::wstring>& labels) {
    std::vector<TMainWindow::TPopupItemState> items;
    keys.clear();
    labels.clear();
    const std::wstring variantWord = ByLanguage(L"Wariant ", L"Variant ", L"Варіант ");
    const std::wstring etc = ByLanguage(L" itd.", L" e.t.c.", L" і т.д.");
    // Per move label: the keys joined with ", " and the keys one by one.
    std::map<std::wstring, std::pair<std::wstring, std::vector<std::wstring>>> groups;
    int id = kFirstVariantListId;
    for (const TProblemVariant* variant : variants) {
        if (id > kLastVariantListId) break;
        // Variants too short to have a move at this ply get no id, so the position in the popup is
        // not the position in the set.
        const TVariantMove* entry = GetVariantMoveEntry(variant->m_moves, item);
        if (!entry) continue;
        const std::wstring& key = variant->m_sName;
        // Plies count from 0: item 4 gives "3. " for the first side and item 5 gives "3..." for
        // the second.
        std::wstring label = std::to_wstring(item / 2 + 1) + ((item & 1) == 0 ? L". " : L"...") +
                             Utf8ToWide(entry->m_sText);
        auto& group = groups[label];
        group.first += (group.first.empty() ? L"" : L", ") + key;
        group.second.push_back(key);
        keys.push_back(key);
        labels.emplace_back();
        items.push_back({id++, QString::fromStdWString(variantWord + key + L" (" + label + etc + L")"), true, false});
    }
    // This counts groups, not their entries, and so only decides whether the second part is begun.
    // A large group can still run out of ids, which the test in the inner loop catches by cutting
    // the list at 1999.
    if (!groups.empty() && int(groups.size()) + id <= kLastVariantListId) {
        items.push_back({0, QString(), true, false});
        keys.emplace_back();
        labels.emplace_back();
        ++id;
        // The map is ordered by label. The popup is to follow the joined keys instead, with the
        // label deciding between equal ones; the keys compare as text, so "10" comes before "2".
        std::vector<std::pair<std::wstring, std::wstring>> ordered; // joined keys, label
        for (const auto& [label, group] : groups) ordered.emplace_back(group.first, label);
        std::sort(ordered.begin(), ordered.end());
        for (const auto& [joined, label] : ordered) {
            for (const std::wstring& key : groups[label].second) {
                if (id > kLastVariantListId) break;
                keys.push_back(key);
                labels.push_back(label);
                items.push_back({id++, QString::fromStdWString(label + L" (" + key + L")"), true, false});
            }
        }
    }
    return items;
}

// Shows the popup and runs the chosen command before it returns. State that a command reads, such
// as its target ply or link index, must therefore be set before this call. With s_popupMenuHook
// set no QMenu is created and the hook's answer is used as the choice, under the same checks.
void TMainWindow::OpenContextMenu(int menuId, const std::vector<TPopupItemState>& items, int x, int y) {
    int chosen = -1;
    if (s_popupMenuHook) {
        chosen = s_popupMenuHook(TPopupMenuShown{menuId, QPoint(x, y), items});
    } else {
        QMenu menu(this);
        std::map<QAction*, int> ids;
        for (const TPopupItemState& item : items) {
            if (item.id == 0) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(item.text);
            // Disabled but not grayed: shown as usual, chooses nothing.
            action->setEnabled(item.enabled || !item.grayed);
            ids[action] = item.id;
        }
        // The layout counts y from PaintOriginY(), so that offset is added back for the screen
        // position. exec() gives null when the popup is dismissed, and chosen then stays -1.
        if (QAction* picked = menu.exec(mapToGlobal(QPoint(x, y + PaintOriginY())))) chosen = ids[picked];
    }
    if (chosen <= 0) return;
    for (const TPopupItemState& item : items)
        if (item.id == chosen) {
            // Qt lets the user pick an item that is disabled but not grayed, so the enabled flag
            // has to be tested again here. The QMenu is already destroyed at this point, as its
            // block has ended.
            if (item.enabled) OnCommand(chosen);
            return;
        }
}

void TMainWindow::OpenVariantMenu(int x, int y) { OpenContextMenu(115, VariantMenuItems(), x, y); }

void TMainWindow::OpenVariantListMenu(int x, int y, const TVariantMarkerHit& hit) {
    std::vector<std::wstring> keys, labels;
    // Negative coordinates mean that there is no mouse position to look up; the ply recorded in
    // the hit is used then.
    const int item = x >= 0 && y >= 0 ? GetMoveListItemAt(x, y) : hit.m_nPly;
    const std::vector<TPopupItemState> items = BuildVariantListMenu(hit.m_candidates, item, keys, labels);
    // Must come before the popup opens, since the command that runs inside OpenContextMenu has
    // only an id to go by. The items are built first because the lists are moved away here.
    SetVariantListMenuEntries(std::move(keys), std::move(labels));
    OpenContextMenu(119, items, x, y);
}

// True means that the press is used up, even if no popup appeared; false lets
// HandleRightButtonDown go on to its next test. Cells past the last listed move count as used up.
bool TMainWindow::HandleMoveListRightClick(int x, int y) {
    // The painted row height may still be 0, and it is a divisor below.
    const int rowHeight = std::max(m_nPaintRowHeight, 1);
    if (x < kMoveListLeft || x > 600 || y < kMoveListTop || y > kMoveListTop + kMoveListRows * rowHeight)
        return false;
    if (IsCurrentProblemBeingSolved() || m_nRightPanelTab != 0) return false;
    // Columns are 80 pixels wide: x 440 to 519 is column 0, 520 to 599 column 1.
    const int row = (y - kMoveListTop) / rowHeight, column = (x - kMoveListLeft) / 80;
    if (row > m_nPaintLastListedRow || (row == m_nPaintLastListedRow && column > m_nPaintLastListedColumn)) return true;
    TChessProblem* problem = CurrentProblem();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!problem || !shown) return true;
    const int item = GetMoveListItemOfCell(row, column);
    const std::vector<TAnnotatedMove> found = GetFoundMoves(int(problem->m_nNumber));
    const TProblemVariant* variant = nullptr;
    // The main variant is preferred, but only if the shown line follows it beyond this ply: a
    // match of 3 moves covers items 0 to 2. Otherwise the best matching variant is tried under the
    // same condition, and variant stays null if that match is too short as well.
    if (item < int(problem->CountMainVariantMatch(shown, found))) {
        variant = problem->GetMainVariant();
    } else {
        const TProblemVariant* best = nullptr;
        if (item < int(problem->FindBestMatchingVariant(shown, found, &best))) variant = best;
    }
    if (variant && GetVariantMoveEntry(variant->m_moves, item)) {
        SetCommentEditTarget(variant->m_sName, item);
        g_nContextMenuPlyIndex = item;
        OpenContextMenu(117, TableItems(TPopupMenu::MoveList), x, y);
    } else {
        ShowMessageBox(QString::fromStdWString(ByLanguage(
                           L"Możliwe jest dodawanie komentarzy tylko do ruchów będących częścią wariantu.",
                           L"You can add comments only to moves that belong to a variant",
                           L"Додавати коментарі можна лише до ходів, які є частиною варіанта.")),
                       QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())),
                       QMessageBox::Information, QMessageBox::Ok);
    }
    return true;
}

// The tests run in a fixed order and the first area hit usually ends the handling, so moving a
// block changes which one wins where areas overlap.
void TMainWindow::HandleRightButtonDown(int x, int y, bool ctrl) {
    if (g_bFoundMoveShowing.load()) return;
    const auto tool = [this](TMainTool t) {
        const size_t index = size_t(t);
        // A tool without an area yields a null rectangle, which InRect rejects.
        return index < m_toolAreas.size() ? m_toolAreas[index] : QRect();
    };
    // Nothing may escape an event handler: Qt ends the program on an
    // exception out of one.
    try {
        // A line of the analysis under the mouse: the thread menu.
        if (x >= 0 && y >= 0 && HitTestProgressPanel(int16_t(x), int16_t(y)) && ProgressPanel().HoveredLine() >= 0) {
            const std::vector<TPaintedLine> lines = ProgressPanel().PaintedLines();
            const int hovered = ProgressPanel().HoveredLine();
            // If the hovered index is past the painted lines, depth 1 is assumed, which turns the
            // reordering items off.
            const int depth = hovered < int(lines.size()) ? lines[size_t(hovered)].m_shDepth : 1;
            const TChessProblem* problem = CurrentProblem();
            const int levels = problem ? int(problem->m_nSchedulerLevelsInUse) : 0;
            const bool manual = EnableManualEngineControl.load() != 0;
            // Depth 1 cannot be reordered, nor can odd depths up to 2 * levels + 1 while scheduler
            // levels are in use. With 2 levels, depths 3 and 5 are refused while 2, 4, 6 and 7 are
            // allowed, given manual control.
            const bool reorder = depth != 1 && !(levels != 0 && (depth & 1) && depth <= 2 * levels + 1) && manual;
            std::vector<TPopupItemState> items = TableItems(TPopupMenu::Progress);
            for (int id : EngineControlProgressItems()) SetState(items, id, manual, !manual);
            SetState(items, 256, reorder, !reorder);
            SetState(items, 257, reorder, !reorder);
            g_nContextMenuPlyIndex = -1;
            // The popup ends the hover as it opens; its commands act on the
            // line under the mouse when it opened.
            ProgressPanel().KeepPreviewedLine();
            // A destructor does this so that the kept line is released on an exception too, not
            // just on the return below.
            struct TForgetKeptLine {
                ~TForgetKeptLine() { ProgressPanel().ForgetPreviewedLine(); }
            } forget;
            OpenContextMenu(110, items, x, y);
            return;
        }

        const bool onStartStop = InStartStopButton(x, y);
        // Only the top left corner of the button, x 0 to 14 and y 462 to 476, sets the flag. Any
        // other press that gets this far clears it, so it must be written before StartSolving is
        // called.
        g_bLookUpSolvedPositions = onStartStop && x < 15 && y < 477 ? 1 : 0;
        const int square = BoardSquareAtPress(x, y);
        const bool solving = IsCurrentProblemBeingSolved();

        if (InRect(m_rcPaintProblemNumber, x, y)) {
            OpenProblemChooser(true);
            return;
        }
        if (onStartStop) {
            if (solving || g_nVariantAnimationState.load() != 0 || g_nMainVariantRunState.load() != 0) {
                // Ignores a further press that arrives while PauseSolving is still running.
                if (!m_mouseInput.bPauseClickInProgress) {
                    m_mouseInput.bPauseClickInProgress = true;
                    PauseSolving(ctrl && g_nSelectedProgressLine.load() != -1);
                    m_mouseInput.bPauseClickInProgress = false;
                }
            } else {
                if (ctrl) g_bAskHeuristicsOnStart = 1;
                StartSolving(true, 0);
            }
            return;
        }

        const bool setup = IsEventSetupMode();
        if (square >= 0 && setup && !solving) {
            // Removing a piece of the diagram.
            TChessProblem* problem = EventProblem();
            TChessboard* start = problem ? problem->GetStartPosition() : nullptr;
            if (!start || start->m_aSquares[square] == 0) return;
            // An undo step as every other edit has: without it Ctrl+Z took back
            // the edit before along with it, and Ctrl+Y threw the removal away.
            PushUndoEntry(*start, true);
            start->m_aSquares[square] = 0;
            start->TrySetUpFromSquares(true);
            ShowPositionSummary(*start);
            update();
            UpdateMenuState();
            return;
        }

        if (InRect(tool(TMainTool::MoveBack), x, y)) {
            if (solving) return;
            // The argument tells StepBackOnBoard whether another counted step follows. With three
            // moves made, the calls get true, true, false, and the remaining seven get false too.
            const int n = std::min(MovesMadeBefore(WindowState().m_pShownPosition.load()), 10);
            for (int i = 0; i < 10; ++i) StepBackOnBoard(true, i + 1 < n);
            return;
        }
        if (InRect(tool(TMainTool::Redo), x, y)) {
            if (solving) return;
            const int n = std::min(int(GetFoundMoves(-1).size()), 10);
            // The list is read again on each pass because redoing changes it; n was fixed
            // beforehand so that the flag can tell the last step.
            for (int i = 0; i < 10 && !GetFoundMoves(-1).empty(); ++i) RedoMoveOnBoard(i + 1 < n);
            return;
        }
        if (const QRect arrows = m_rcPaintStipulationArrows; InRect(arrows, x, y) && setup && !solving) {
            ChangeStipulation(int8_t(y > (arrows.bottom() - arrows.top()) / 2 ? -10 : 10));
            return;
        }
        if (InRect(tool(TMainTool::Tags), x, y)) {
            OpenTagEntry(true);
            return;
        }
        for (size_t i = 0; i < m_eventLinkAreas.size() && i < 5; ++i) {
            if (m_eventLinkAreas[i].contains(x, y)) { // the areas hold their last column
                g_nSelectedLinkIndex = i;
                OpenContextMenu(118, TableItems(TPopupMenu::Link), x, y);
                return;
            }
        }
        TVariantPtrSet out;
        TVariantMarkerHit hit;
        // Negative values are kept out because the casts would turn -1 into 65535. This test
        // precedes the list of moves, so a marker lying over a move opens the variant list, not
        // the comment menu.
        if (x >= 0 && y >= 0 && HitTestVariantMarker(uint16_t(x), uint16_t(y), out, &hit)) {
            OpenVariantListMenu(x, y, hit);
            return;
        }
        if (HandleMoveListRightClick(x, y)) return;
        if (InRect(tool(TMainTool::MainVariant), x, y)) OpenVariantMenu(x, y);
    } catch (...) {
        update();
    }
}
