/*
 * Places edit boxes and drop-down lists directly on the main window for a problem's description, a
 * move's comment, the problem number, tags and variant names. One shared TEditorState holds the
 * open widgets and what was saved when they opened, and each opener returns early while its own
 * widget exists. Description and comment text is written into the problem as it changes, so a
 * commit only has to record the saved state for undo, and a cancel writes it back. A single key
 * filter watches the widgets: Enter commits what is open, Escape cancels it, and a lost focus
 * closes the description, comment, problem and tag widgets.
 */
#include "gui/inplace_editors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/navigation.h"
#include "gui/problem_files.h"
#include "gui/tag_entry.h"
#include "gui/window_services.h"
#include "gui/window_state.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

// The widgets are children of the main window, which owns them. The QPointers turn null by
// themselves when a widget is deleted, so a null pointer means "closed" here and no separate flag
// has to be kept in step.
struct TEditorState {
    QPointer<QLineEdit> m_description;
    std::wstring m_savedDescription;

    QPointer<QLineEdit> m_comment;
    // The edited move is remembered by variant name and index, not by address; CommentEntry()
    // looks it up again on each use, so a changed map or move list gives null instead of a
    // dangling pointer.
    bool m_bHasCommentTarget = false;
    std::wstring m_commentVariant;
    int m_nCommentIndex = 0;
    std::wstring m_savedComment;
    // The whole variant map as it was when the comment editor opened: compared on commit to see
    // whether anything changed, then handed over as the undo record.
    TVariantMap m_savedVariants;
    // Tells whether the latest text contained a closing bracket. It is computed anew on each
    // change, so a bracket typed and deleted again leaves no message for the closing.
    bool m_bBracketRemoved = false;

    QPointer<QComboBox> m_problemSelector;
    QPointer<QComboBox> m_tagSelector;
    bool m_bTagRemoveMode = false;
    QPointer<QComboBox> m_variantSelector;
    int m_nVariantKind = VSK_SAVE_AS;
    std::wstring m_currentVariant;
};

TEditorState& Editors() {
    static TEditorState state;
    return state;
}

// m_commitVariantSelector may be empty, so CommitOpenEditors tests it before the call.
TInPlaceEditorHooks g_hooks;

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

void ShowInformation(const std::wstring& text) {
    TMainWindow* window = NavigationWindow();
    if (!window) return;
    window->ShowMessageBox(QString::fromStdWString(text),
                           QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())),
                           QMessageBox::Information, QMessageBox::Ok);
}

void Redraw() {
    if (TMainWindow* window = NavigationWindow()) window->update();
}

// Without a main window the request goes to the window host, so callers need not check which of
// the two exists.
void RefreshMenus() {
    if (TMainWindow* window = NavigationWindow())
        window->UpdateMenuState();
    else
        WindowHost().RefreshMenuState();
}

// Client rectangle (below the menu bar) to window coordinates.
QRect ToWindow(const QRect& client) {
    // Only the vertical position changes: with a paint origin of 22, a client top of 470 becomes
    // 492 in the window. Layout rectangles are in client coordinates and have to pass through here
    // before setGeometry or update.
    TMainWindow* window = NavigationWindow();
    return window ? client.translated(0, window->PaintOriginY()) : client;
}

template <class W>
void Dispose(QPointer<W>& box) {
    // The shared pointer is cleared before anything else: hiding the widget can move the focus and
    // run other handlers, and those must already find the editor closed. A second call finds null
    // and does nothing, so callers may close without asking first.
    W* widget = box.data();
    box.clear();
    if (!widget) return;
    // It may be closed from inside one of its own signals. Until it is gone
    // it sends no more: a closed chooser whose edit loses the focus would
    // otherwise match the edit text to an item and go to that problem.
    widget->blockSignals(true);
    widget->hide();
    // Deletion waits for the event loop, so that a signal or key handler of the widget still on
    // the stack can return into a live object.
    widget->deleteLater();
}

// Walks up the parents from `inner`. A widget contains itself, and a null `inner` (no widget has
// the focus) gives false.
bool Contains(const QWidget* outer, const QWidget* inner) {
    for (const QWidget* w = inner; w; w = w->parentWidget())
        if (w == outer) return true;
    return false;
}

bool IsAcceleratorKey(QKeyCombination key) {
    for (const TAccelerator& accelerator : AcceleratorTable())
        if (QKeyCombination::fromCombined(accelerator.m_nKey) == key) return true;
    return false;
}

// Enter and Escape, and the loss of the focus, of the children.
class TEditorKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Commits everything that is open, not just the widget that got the key. Returning
                // true afterwards keeps the key from the widget, which the commit may already have
                // hidden and marked for deletion.
                CommitOpenEditors();
                return true;
            }
            if (key == Qt::Key_Escape) {
                CancelOpenEditors();
                return true;
            }
        } else if (event->type() == QEvent::ShortcutOverride) {
            // The window's accelerators come before the problem selector's
            // edit: left to the edit, it would keep every key it edits with
            // (Ctrl+Shift+Right, Ctrl+C, Ctrl+Home) from the window's
            // commands. The other editors keep their keys.
            const TEditorState& s = Editors();
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (s.m_problemSelector && widget && Contains(s.m_problemSelector, widget) &&
                IsAcceleratorKey(static_cast<QKeyEvent*>(event)->keyCombination())) {
                // An accepted ShortcutOverride would make Qt deliver the key to the edit as
                // ordinary input. Ignoring it lets the shortcut run, and returning true keeps the
                // edit from seeing the event and accepting it after all.
                event->ignore();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Deferred to the next turn of the event loop, because the focus may just be moving
            // between a combo box and its own edit or list. By then the new focus widget is
            // settled and can be tested.
            QTimer::singleShot(0, this, [] { CloseChildrenWithoutFocus(); });
        } else if (event->type() == QEvent::FocusIn) {
            // A combo box selects its edit text when it takes the focus, so
            // what is typed replaces it; after the click that gave the focus.
            QComboBox* combo = qobject_cast<QComboBox*>(watched);
            // Both the combo box and its inner edit are watched, so the event may arrive for the
            // edit; its parent is then the combo box.
            if (!combo && watched->parent()) combo = qobject_cast<QComboBox*>(watched->parent());
            if (combo && combo->lineEdit()) {
                QPointer<QLineEdit> edit = combo->lineEdit();
                // The edit is the timer's context object as well as a guarded pointer, so a
                // selector closed before the timer fires is not touched.
                QTimer::singleShot(0, edit, [edit] {
                    if (edit) edit->selectAll();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // An open drop-down list counts as having the focus, whichever widget holds it at the moment;
    // otherwise opening the list could close its own selector.
    static bool HasFocusWithin(QWidget* box) {
        if (!box) return false;
        if (Contains(box, QApplication::focusWidget())) return true;
        const auto* combo = qobject_cast<QComboBox*>(box);
        return combo && combo->view() && combo->view()->isVisible();
    }
    static void CloseChildrenWithoutFocus() {
        // A message box of a commit takes the focus for a while: an editor
        // closed then would be deleted under the key event whose commit is
        // still running (a use after free).
        if (QApplication::activeModalWidget()) return;
        // The variant selector is not handled here and stays open when the focus moves elsewhere;
        // it goes by commit, cancel or CloseVariantSelector().
        TEditorState& s = Editors();
        if (s.m_description && !HasFocusWithin(s.m_description)) CloseDescriptionEditor(false);
        if (s.m_comment && !HasFocusWithin(s.m_comment)) CloseMoveCommentEditor(false);
        if (s.m_problemSelector && !HasFocusWithin(s.m_problemSelector)) CloseProblemChooser();
        if (s.m_tagSelector && !HasFocusWithin(s.m_tagSelector)) CloseTagEntry();
    }
};

// The filter is a child of the main window and dies with it. The pointer is then null, and the
// next Watch() creates a new filter for the window of that time.
QPointer<TEditorKeyFilter> g_pKeyFilter;

void Watch(QWidget* widget) {
    TMainWindow* window = NavigationWindow();
    if (!window) return;
    if (!g_pKeyFilter) g_pKeyFilter = new TEditorKeyFilter(window);
    widget->installEventFilter(g_pKeyFilter);
}

// Returns the box still hidden and without text, or null when there is no main window. The caller
// fills it, connects its signals and then calls ShowAndFocus(), in that order, so that the filling
// is not reported as typing.
QLineEdit* MakeEditBox(int id, const QRect& client) {
    TMainWindow* window = NavigationWindow();
    if (!window) return nullptr;
    auto* box = new QLineEdit(window);
    box->setObjectName(QString::number(id));
    box->setGeometry(ToWindow(client));
    Watch(box);
    return box;
}

// Qt reports a step of the closed list (arrow and page keys, the wheel) as
// `activated`, as it reports a choice in the open list; the box tells the
// two apart, so that a step is no final choice.
class TSelectorBox : public QComboBox {
public:
    // Qt runs the filter installed last first, so keys meant for the open list come through
    // eventFilter() below before the combo box's own handling.
    explicit TSelectorBox(QWidget* parent) : QComboBox(parent) { view()->installEventFilter(this); }
    bool IsStepping() const { return m_bStepping; }
    // True while the open list handles a key: its highlight moves then are
    // steps, those of the mouse are not.
    bool IsListKeyStep() const { return m_bListKey; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The key is sent to the list a second time from inside this filter, so that the flag is
        // set during all the handling and the `highlighted` signals it causes can be told from
        // those of the mouse. The second pass finds m_bListKey set and falls through to the base
        // class; returning true ends the first pass, or the list would handle the key twice.
        if (watched == view() && event->type() == QEvent::KeyPress && !m_bListKey) {
            TStep step(m_bListKey);
            QCoreApplication::sendEvent(view(), event);
            return true;
        }
        return QComboBox::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The signals are emitted synchronously inside the base call, so their handlers still see
        // the flag set.
        TStep step(m_bStepping);
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        TStep step(m_bStepping);
        QComboBox::wheelEvent(event);
    }

private:
    // Sets a flag for one scope and puts back the former value rather than false. If two steps
    // nest, the inner one saves true and restores true, and only the end of the outer one returns
    // the flag to false.
    struct TStep {
        explicit TStep(bool& flag) : m_flag(flag), m_bWas(flag) { flag = true; }
        ~TStep() { m_flag = m_bWas; }
        bool& m_flag;
        const bool m_bWas;
    };
    // Two flags for two situations: m_bStepping covers keys and wheel on the combo box itself,
    // m_bListKey covers keys in the open list. Enter in the open list sets just the second, so its
    // `activated` still counts as a final choice.
    bool m_bStepping = false;
    bool m_bListKey = false;
};

// The height of `client` does not size the box; it sets how many rows the opened list shows, at 16
// pixels a row. A height of 302 gives 302 / 16 = 18 rows, and at least one row is kept. The box
// takes its own preferred height, but no less than 20 pixels.
QComboBox* MakeComboBox(int id, const QRect& client) {
    TMainWindow* window = NavigationWindow();
    if (!window) return nullptr;
    auto* box = new TSelectorBox(window);
    box->setObjectName(QString::number(id));
    box->setEditable(true);
    // Without this, Qt would add typed text to the list as a new item when Enter is handled by the
    // box.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    box->setMaxVisibleItems(std::max(1, client.height() / 16));
    const int height = std::max(box->sizeHint().height(), 20);
    box->setGeometry(ToWindow(QRect(client.left(), client.top(), client.width(), height)));
    Watch(box);
    Watch(box->lineEdit());
    return box;
}

void ShowAndFocus(QWidget* box) {
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    // Also where the window is not active and no focus event comes.
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
}

// The edit text selected as a whole, no item chosen.
void SetPrompt(QComboBox* box, const std::wstring& text) {
    // Must come before setEditText(): dropping the current item also clears the edit text. It is
    // needed because Qt makes the first item added to an empty combo box the current one.
    box->setCurrentIndex(-1);
    box->setEditText(QString::fromStdWString(text));
    box->lineEdit()->selectAll();
}

// Gives an empty rectangle without a window; the callers test for that and use fixed positions
// instead.
QRect LaidOutTool(TMainTool tool) {
    TMainWindow* window = NavigationWindow();
    return window ? window->LaidOutToolArea(int(tool)) : QRect();
}

// The list under a button: from the move-back button to the save button,
// 5 pixels below `below`.
QRect ListUnderButton(const QRect& below) {
    QRect moveBack = LaidOutTool(TMainTool::MoveBack);
    QRect save = LaidOutTool(TMainTool::Save);
    // A rectangle built from two corner points includes both of them. With both fallbacks and the
    // fallback tags button (bottom 125), the list gets left 430, right 622, so a width of 193, and
    // top 125 + 5 = 130.
    if (moveBack.isEmpty()) moveBack = QRect(QPoint(430, 95), QPoint(458, 123));
    if (save.isEmpty()) save = QRect(QPoint(590, 90), QPoint(622, 125));
    QRect rc;
    rc.setLeft(moveBack.left());
    rc.setTop(below.bottom() + 5);
    rc.setRight(save.right());
    rc.setHeight(20);
    return rc;
}

QRect TagsButton() {
    const QRect tags = LaidOutTool(TMainTool::Tags);
    return tags.isEmpty() ? QRect(QPoint(498, 93), QPoint(530, 125)) : tags;
}

TProblemVariant* FindVariant(TChessProblem& problem, const std::wstring& name) {
    const auto it = problem.m_variants.find(name);
    return it == problem.m_variants.end() ? nullptr : &it->second;
}

// The move entry the comment editor edits, or null.
TVariantMove* CommentEntry() {
    // Null means nothing to edit: no current problem, no target chosen, a variant name no longer
    // in the map, or an index beyond its moves. Callers rely on these checks, since
    // SetCommentEditTarget() stores name and index untested.
    TEditorState& s = Editors();
    TChessProblem* problem = CurrentProblem();
    if (!problem || !s.m_bHasCommentTarget) return nullptr;
    TProblemVariant* variant = FindVariant(*problem, s.m_commentVariant);
    if (!variant || s.m_nCommentIndex < 0 || size_t(s.m_nCommentIndex) >= variant->m_moves.size()) return nullptr;
    return &variant->m_moves[size_t(s.m_nCommentIndex)];
}

// Each item's text starts with the problem number, and the signal handlers pass on that text, not
// the index. The long form adds the number of moves, with plies rounded up: problem 12 with 3
// plies reads "12. #2" and then at most 1000 characters of the description.
bool FillProblemSelector(QComboBox* box, bool longForm) {
    const TProblemMap& problems = WindowState().m_collection.m_problems;
    const TChessProblem* current = CurrentProblem();
    int selected = -1;
    for (const auto& [number, problem] : problems) {
        QString text = QString::number(number);
        if (longForm && problem) {
            text += QStringLiteral(". #") + QString::number((problem->m_shPlies + 1) / 2) + QLatin1Char(' ') +
                    QString::fromStdWString(problem->m_description.substr(0, 1000));
        }
        // The count before addItem() is the index the new item will get. If no entry is the
        // current problem, the index stays -1 and nothing is selected.
        if (problem.get() == current) selected = box->count();
        box->addItem(text);
    }
    box->setCurrentIndex(selected);
    return true;
}

// Offers the tags the problem has when removing, and those it lacks when adding. False comes back
// only when there is nothing to remove; the user has then been told, and the caller has to delete
// the box.
bool FillTagSelector(QComboBox* box, bool removeMode) {
    TEditorState& s = Editors();
    s.m_bTagRemoveMode = removeMode;
    const TChessProblem* problem = CurrentProblem();
    {
        // The inner block releases the lock before a message box can appear; held longer, it would
        // block other users of the tag list until the user answers.
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        for (const std::wstring& tag : g_allTagNames) {
            const bool has = problem && problem->m_tags.count(tag) != 0;
            if (has == removeMode) box->addItem(QString::fromStdWString(tag));
        }
    }
    if (removeMode && box->count() == 0) {
        ShowInformation(Tr(L"Brak tagów przypisanych do tego problemu", L"No tags are assigned to this problem",
                           L"Для цієї проблеми не призначено тегів"));
        return false;
    }
    SetPrompt(box, removeMode ? Tr(L"Wybierz tag do usunięcia", L"Select tag/label to remove",
                                   L"Виберіть тег/мітку для видалення ")
                              : Tr(L"Wybierz lub wpisz tag", L"Select or enter tag/label",
                                   L"Виберіть або введіть тег/мітку "));
    return true;
}

bool FillVariantSelector(QComboBox* box, int kind) {
    const TChessProblem* problem = CurrentProblem();
    const std::wstring mainName = MainVariantName(LanguageId.load());
    // When saving, the main variant is offered first even if the problem does not have it yet, and
    // the loop below skips it so that it is not listed twice. The other kinds list only variants
    // that exist.
    if (kind == VSK_SAVE_AS) box->addItem(QString::fromStdWString(mainName));
    if (problem) {
        for (const auto& [name, variant] : problem->m_variants) {
            if (kind == VSK_SAVE_AS && name == mainName) continue;
            box->addItem(QString::fromStdWString(name));
        }
    }
    const std::wstring& current = Editors().m_currentVariant;
    // Renaming starts from the current variant's name, ready to be changed; the other kinds, or an
    // empty name, show the prompt text.
    SetPrompt(box, kind == VSK_RENAME && !current.empty()
                       ? current
                       : Tr(L"Wybierz/wpisz nazwę", L"Select/enter name", L"Виберіть/введіть назву"));
    return true;
}

} // namespace

TInPlaceEditorHooks& InPlaceEditorHooks() { return g_hooks; }

QLineEdit* DescriptionEditBox() { return Editors().m_description.data(); }
QLineEdit* CommentEditBox() { return Editors().m_comment.data(); }
QComboBox* ProblemSelectorBox() { return Editors().m_problemSelector.data(); }
QComboBox* TagSelectorBox() { return Editors().m_tagSelector.data(); }
QComboBox* VariantSelectorBox() { return Editors().m_variantSelector.data(); }
bool IsTagSelectorRemoveMode() { return Editors().m_bTagRemoveMode; }
int VariantSelectorKind() { return Editors().m_nVariantKind; }
void SetCurrentVariantName(const std::wstring& name) { Editors().m_currentVariant = name; }

bool IsAcceleratorEditorOpen() {
    const TEditorState& s = Editors();
    // Differs from IsAnyInPlaceEditorOpen() by leaving out the problem selector, the one editor
    // whose accelerator keys the event filter passes on to the window.
    return s.m_description || s.m_comment || s.m_tagSelector || s.m_variantSelector;
}

bool IsAnyInPlaceEditorOpen() {
    const TEditorState& s = Editors();
    return s.m_description || s.m_comment || s.m_problemSelector || s.m_tagSelector || s.m_variantSelector;
}

// ---- Move comments ----

void SetCommentEditTarget(const std::wstring& variantName, int index) {
    TEditorState& s = Editors();
    // The open editor keeps its entry: a new choice would send the text
    // typed into it to another move's comment.
    if (s.m_comment) return;
    s.m_bHasCommentTarget = true;
    s.m_commentVariant = variantName;
    s.m_nCommentIndex = index;
}

void EditCommentOfLastMove() {
    TChessProblem* problem = CurrentProblem();
    const TChessboard* board = WindowState().m_pShownPosition.load();
    // In the root position no move has been made, so there is none to comment. The test also keeps
    // the subtraction for `c` below from going negative and wrapping to a huge size_t.
    if (!problem || !board || board->m_shPliesLeft >= board->m_shPliesAtRoot) return;
    const std::wstring mainName = MainVariantName(LanguageId.load());
    const size_t m = problem->CountMainVariantPlies(board, {});
    const TProblemVariant* best = nullptr;
    const size_t b = problem->FindBestMatchingVariant(board, {}, &best);
    const std::wstring* bestName = nullptr;
    // The search returns the variant but not its key, so the name is found by comparing addresses
    // within the same map.
    for (const auto& [name, variant] : problem->m_variants)
        if (&variant == best) bestName = &name;
    // Zero-based index of the last move played: with 5 plies at the root and 3 left, two have been
    // played and c is 1. The main variant is tried first (m = 2 takes it); with m = 1 and b = 2
    // the best matching variant gets the comment.
    const size_t c = size_t(board->m_shPliesAtRoot - board->m_shPliesLeft - 1);
    if (c < m) {
        SetCommentEditTarget(mainName, int(c));
    } else if (c >= b || !bestName) {
        ShowInformation(Tr(L"Możliwe jest dodawanie komentarzy tylko do ruchów będących częścią wariantu.",
                           L"You can add comments only to moves that belong to a variant",
                           L"Ви можете додавати коментарі лише до ходів, які належать до варіанта"));
        return;
    } else {
        SetCommentEditTarget(*bestName, int(c));
    }
    OpenCommentEdit();
}

void OpenCommentEdit() {
    TEditorState& s = Editors();
    if (s.m_comment) return;
    TChessProblem* problem = CurrentProblem();
    TVariantMove* entry = CommentEntry();
    if (!problem || !entry) return;
    QLineEdit* box = MakeEditBox(kCommentEditId, QRect(50, 470, 570, 23));
    if (!box) return;
    // Both copies are taken before any typing can reach the entry: the single comment for cancel,
    // the whole map for comparison and undo.
    s.m_savedComment = entry->m_sComment;
    AssignVariantMap(s.m_savedVariants, problem->m_variants);
    s.m_bBracketRemoved = false;
    box->setText(QString::fromStdWString(entry->m_sComment));
    s.m_comment = box;
    // Connected after setText(), so that loading the existing comment does not count as an edit.
    QObject::connect(box, &QLineEdit::textChanged, box, [] { OnMoveCommentEdited(); });
    ShowAndFocus(box);
}

void OnCommentEditChanged() {
    TEditorState& s = Editors();
    s.m_bBracketRemoved = false;
    if (!s.m_comment) return;
    std::wstring text = s.m_comment->text().toStdWString();
    TVariantMove* entry = CommentEntry();
    if (!entry) return;
    // A closing bracket would end the comment in the file's variant line.
    if (text.find(L']') != std::wstring::npos) {
        s.m_bBracketRemoved = true;
        // Only the copy bound for the entry is filtered. The box keeps showing the bracket, and
        // the user is told about it when the editor closes.
        RemoveWideChar(text, L']');
    }
    entry->m_sComment = text;
    TMainWindow* window = NavigationWindow();
    if (window) window->update(ToWindow(window->LaidOutToolArea(int(TMainTool::Save))));
}

// The entry already holds the typed text, so a commit has nothing to copy. It only compares the
// map with the snapshot; an unchanged comment leaves both the undo and the redo history alone.
void CloseCommentEdit(bool cancel) {
    TEditorState& s = Editors();
    if (!s.m_comment) return;
    Dispose(s.m_comment);
    TChessProblem* problem = CurrentProblem();
    if (cancel) {
        if (TVariantMove* entry = CommentEntry()) entry->m_sComment = s.m_savedComment;
    } else if (problem && problem->m_pStartPosition &&
               !AreProblemVariantMapsEqual(problem->m_variants, s.m_savedVariants)) {
        TMainWindowState& state = WindowState();
        // A new edit makes the undone steps obsolete, so redo is emptied before the old variants
        // are pushed as the next undo step.
        ClearUndoHistory(state.m_redo);
        PushVariantsUndo(*problem->m_pStartPosition, s.m_savedVariants);
        RefreshMenus();
    }
    // Cleared after CommentEntry() has been used above, which needs the target to put the old
    // comment back. From here on OpenCommentEdit() does nothing until a new target is set.
    s.m_bHasCommentTarget = false;
    Redraw();
    if (s.m_bBracketRemoved) {
        // Reset before the message and shown last: the box runs its own event loop, and whatever
        // happens in it must find the editor fully closed.
        s.m_bBracketRemoved = false;
        ShowInformation(L"Komentarze nie mogą zawierać znaku ']'");
    }
}

// ---- Description ----

void OpenDescriptionEdit() {
    TEditorState& s = Editors();
    TChessProblem* problem = CurrentProblem();
    if (s.m_description || !problem) return;
    TMainWindow* window = NavigationWindow();
    QRect rc = window ? window->LaidOutToolArea(int(TMainTool::Description)) : QRect();
    // The loops that follow fit the rectangle around its centre. A width of 530 loses 10 pixels on
    // each side per round, 530 to 510 to 490; a height of 17 grows by 2, to 19 and then 21.
    if (rc.isEmpty()) rc = QRect(120, 0, 470, 30);
    while (rc.width() > 490) rc.adjust(10, 0, -10, 0);
    while (rc.height() < 20) rc.adjust(0, -1, 0, 1);
    QLineEdit* box = MakeEditBox(kDescriptionEditId, rc);
    if (!box) return;
    s.m_savedDescription = problem->m_description;
    box->setText(QString::fromStdWString(problem->m_description));
    s.m_description = box;
    // Mirrors the open box for code that reads the flag instead of the widget;
    // CloseDescriptionEdit() has to reset it.
    g_mainWindowFlags.m_bDescriptionEditorOpen.store(1);
    QObject::connect(box, &QLineEdit::textChanged, box, [] { OnDescriptionEdited(); });
    ShowAndFocus(box);
}

void OnDescriptionEditChanged() {
    TEditorState& s = Editors();
    TChessProblem* problem = CurrentProblem();
    if (!s.m_description || !problem) return;
    problem->m_description = s.m_description->text().toStdWString();
    TMainWindow* window = NavigationWindow();
    if (window) window->update(ToWindow(window->LaidOutToolArea(int(TMainTool::Save))));
}

void CloseDescriptionEdit(bool cancel) {
    TEditorState& s = Editors();
    if (!s.m_description) return;
    Dispose(s.m_description);
    g_mainWindowFlags.m_bDescriptionEditorOpen.store(0);
    // The problem is looked up again here rather than remembered from the opening. The editor must
    // therefore be closed before another problem becomes current, or the saved description would
    // be compared with, or written to, the wrong one.
    TChessProblem* problem = CurrentProblem();
    if (problem) {
        if (cancel) {
            problem->m_description = s.m_savedDescription;
        } else if (problem->m_description != s.m_savedDescription && problem->m_pStartPosition) {
            TMainWindowState& state = WindowState();
            ClearUndoHistory(state.m_redo);
            PushDescriptionUndo(*problem->m_pStartPosition, s.m_savedDescription);
            RefreshMenus();
        }
    }
    Redraw();
}

// ---- Selectors ----

void OpenProblemSelector(bool longForm) {
    TEditorState& s = Editors();
    TMainWindow* window = NavigationWindow();
    // The changes are asked about when a number is chosen (the navigation
    // asks), not here: a question at the opening took the number and the
    // Return typed ahead of the list, and the Return saved the file unasked.
    if (!window || s.m_problemSelector) return;
    QRect box = window->LaidOutProblemNumberArea();
    if (box.isEmpty()) box = QRect(31, 0, 30, 30);
    // A negative number would have its minus sign counted as a digit.
    const int last = std::max(GetLastProblemNumber(), 0);
    const int digits = int(std::to_string(last).size());
    const int width = 2 * (5 * digits + 10) + (longForm ? 250 : 0);
    // Right edges as the window's rectangles have them (outside the box).
    QRect rc;
    if (longForm) {
        rc.setLeft(400);
        rc.setTop(box.top() + 27);
        rc.setWidth(634 - 400);
        rc.setHeight(300 + box.bottom() - rc.top());
    } else {
        rc.setLeft(box.left());
        rc.setTop(box.top() + 2);
        // The short list is widened for long numbers: if the last problem is 123, the width is 2 *
        // (5 * 3 + 10) = 50, which replaces a number area of 30 pixels.
        rc.setWidth(box.width() < width ? width : box.width());
        rc.setHeight(150 + box.bottom() - rc.top());
    }
    QComboBox* combo = MakeComboBox(kProblemSelectorId, rc);
    if (!combo) return;
    // Filled before the signals are connected; selecting the current problem would otherwise be
    // taken for a choice by the user.
    FillProblemSelector(combo, longForm);
    s.m_problemSelector = combo;
    g_mainWindowFlags.m_bProblemSelectorOpen.store(1);
    // Passes false, a selection that is not final. A mouse choice in the open list brings this
    // signal first and then `activated`, which passes true. The index is -1 when the selection is
    // cleared, and that is ignored.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo](int index) {
        if (index >= 0) OnProblemChooserSelection(false, combo->itemText(index).toStdWString());
    });
    // In the open list an arrow key moves only the highlight; it is a step too.
    QObject::connect(combo, &QComboBox::highlighted, combo, [combo](int index) {
        const auto* box = static_cast<const TSelectorBox*>(combo);
        if (index >= 0 && box->IsListKeyStep() && box->view()->isVisible())
            OnProblemChooserSelection(false, combo->itemText(index).toStdWString());
    });
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
        // Only a choice in the open list is the final selection.
        const auto* box = static_cast<const TSelectorBox*>(combo);
        if (index >= 0 && !box->IsStepping()) OnProblemChooserSelection(true, combo->itemText(index).toStdWString());
    });
    ShowAndFocus(combo);
}

void CloseProblemSelector() {
    TEditorState& s = Editors();
    if (!s.m_problemSelector) return;
    Dispose(s.m_problemSelector);
    g_mainWindowFlags.m_bProblemSelectorOpen.store(0);
    ShowProblem(WindowState().m_pShownPosition.load(), false, false);
    // ShowProblem does not repaint: the board would go on showing the last
    // problem the list previewed, not the one the window works on.
    Redraw();
}

void OpenTagSelector(bool removeMode) {
    TEditorState& s = Editors();
    if (s.m_tagSelector || !CurrentProblem()) return;
    QComboBox* combo = MakeComboBox(kTagSelectorId, ListUnderButton(TagsButton()));
    if (!combo) return;
    if (!FillTagSelector(combo, removeMode)) {
        // Deleted at once rather than through Dispose(): the box was never shown or stored in the
        // shared state, and none of its signals is being handled.
        delete combo;
        return;
    }
    s.m_tagSelector = combo;
    ShowAndFocus(combo);
}

void CloseTagSelector() { Dispose(Editors().m_tagSelector); }

void OpenVariantSelector(int kind) {
    TEditorState& s = Editors();
    if (s.m_variantSelector || !CurrentProblem()) return;
    QRect below = LaidOutTool(TMainTool::MainVariant);
    if (below.isEmpty()) below = TagsButton();
    QComboBox* combo = MakeComboBox(kVariantSelectorId, ListUnderButton(below));
    if (!combo) return;
    s.m_nVariantKind = kind;
    if (!FillVariantSelector(combo, kind)) {
        delete combo;
        return;
    }
    s.m_variantSelector = combo;
    ShowAndFocus(combo);
}

void CloseVariantSelector() { Dispose(Editors().m_variantSelector); }

void CommitProblemSelector() {
    TEditorState& s = Editors();
    TMainWindow* window = NavigationWindow();
    // The selector closes only if the window really went to the typed problem; otherwise it stays
    // open with its text. The tag and variant lists close along with it, as they were filled from
    // the problem being left.
    if (s.m_problemSelector && window &&
        GoToTypedProblem(*window, s.m_problemSelector->currentText().toStdWString())) {
        CloseProblemSelector();
        CloseTagSelector();
        CloseVariantSelector();
    }
}

void CommitOpenEditors() {
    TEditorState& s = Editors();
    // Runs before the tag and variant commits. After a successful change of problem both lists are
    // closed, so the tests below skip them and a choice made for the old problem is not applied to
    // the new one.
    CommitProblemSelector();
    if (s.m_tagSelector) CommitTagEntry();
    if (s.m_variantSelector && g_hooks.m_commitVariantSelector) g_hooks.m_commitVariantSelector();
    CloseDescriptionEdit(false);
    CloseCommentEdit(false);
}

// Restores the saved texts and drops the lists without applying them. Each call does nothing when
// its editor is not open.
void CancelOpenEditors() {
    CloseDescriptionEdit(true);
    CloseCommentEdit(true);
    CloseProblemSelector();
    CloseTagSelector();
    CloseVariantSelector();
}

void InitInPlaceEditors(TMainWindow& window) {
    TMainWindow* w = &window;
    auto bind = [w](std::initializer_list<int> ids, std::function<void()> handler) {
        for (int id : ids) w->BindCommand(id, handler);
    };
    bind({176}, [] { EditLastMoveComment(); });
    bind({290}, [] { OpenMoveCommentEditor(); });
    bind({325}, [] { EditDescription(); });
    bind({154, 634}, [] {
        // OpenProblemSelector() returns at once while a list is open, so the open one is closed
        // first; this lets the commands switch between the short and the long list.
        CloseProblemSelector();
        OpenProblemChooser(false);
    });
    bind({155, 640}, [] {
        CloseProblemSelector();
        OpenProblemChooser(true);
    });
    bind({161}, [] { OpenTagEntry(false); });
    bind({162}, [] { OpenTagEntry(true); });
    // The variant commands may already be bound by the variant commands
    // themselves; otherwise they open the list in their kind.
    const std::pair<int, int> variantCommands[] = {
        {271, VSK_SAVE_AS}, {276, VSK_SHOW}, {277, VSK_ANIMATE}, {280, VSK_REMOVE}, {279, VSK_RENAME}};
    for (const auto& [id, kind] : variantCommands) {
        // Sees only bindings made before this call, so the variant commands have to bind theirs
        // earlier to be respected here.
        if (window.IsCommandBound(id)) continue;
        // A plain copy, because C++17 lambdas cannot capture a structured binding.
        const int k = kind;
        window.BindCommand(id, [k] { OpenVariantSelector(k); });
    }
    // Code that knows only the window state can close the description through this hook; the text
    // is kept, not cancelled.
    WindowState().m_hooks.m_closeDescriptionEditor = [] { CloseDescriptionEdit(false); };
}
