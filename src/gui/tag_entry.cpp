/*
 * Carries out what the user enters in the tag selector and the problem chooser. A tag entry is
 * sorted by two facts, the selector's remove mode and whether the tag is in g_allTagNames: it is
 * refused, added at once, or carried out after a question. Each change pushes an undo entry before
 * it touches the problem's tags and ends by closing the selector and refreshing the window. The
 * chooser reads a problem number from the start of the item text and goes there if the collection
 * has it.
 */
#include "gui/tag_entry.h"

#include <QComboBox>
#include <QMessageBox>
#include <climits>
#include <mutex>

#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/window_state.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

// The edit field of the tag selector reads at most this many characters.
constexpr size_t kMaxTagLength = 511;
// An item text is read up to this many characters.
constexpr size_t kMaxItemTextLength = 1023;

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

// With no window it returns Cancel, so a question that cannot be shown counts as declined and the
// tags stay as they are.
int Box(const std::wstring& text, TBoxKind kind, int icon, int buttons) {
    TMainWindow* window = NavigationWindow();
    if (!window) return QMessageBox::Cancel;
    return window->ShowMessageBox(QString::fromStdWString(text),
                                  QString::fromStdWString(BoxCaption(kind, LanguageId.load())), icon, buttons);
}

// Takes g_allTagNamesLock itself, so a caller must not already hold it.
bool IsKnownTag(const std::wstring& tag) {
    std::lock_guard<std::mutex> hold(g_allTagNamesLock);
    return g_allTagNames.count(tag) != 0;
}

// Walks the whole collection; it can tell that a tag has fallen out of use once the tag is erased
// from the current problem.
bool AnyProblemCarries(const std::wstring& tag) {
    for (const auto& [number, problem] : WindowState().m_collection.m_problems)
        if (problem && problem->m_tags.count(tag)) return true;
    return false;
}

void FinishTagChange() {
    CloseTagSelector();
    if (TMainWindow* window = NavigationWindow()) {
        window->update();
        window->UpdateMenuState();
    }
}

} // namespace

// Skips blanks, takes one optional sign, then digits up to the first other character: " 12. abc"
// gives 12, "-7" gives -7, and text without a leading number gives 0.
int LeadingNumberOf(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Saturates (no such problem): a long run of digits would overflow.
        if (value > INT_MAX) value = INT_MAX;
    }
    return int(negative ? -value : value);
}

void CommitTagEntry() {
    QComboBox* box = TagSelectorBox();
    TChessProblem* problem = CurrentProblem();
    if (!box || !problem || !problem->m_pStartPosition) return;
    const std::wstring tag = box->currentText().toStdWString().substr(0, kMaxTagLength);
    const bool removing = IsTagSelectorRemoveMode();
    const bool known = IsKnownTag(tag);
    if (removing && !known) {
        Box(Tr(L"Wybierz z listy tag do usunięcia", L"Select the tag to delete from the list",
               L"Виберіть зі списку тег, який потрібно видалити "),
            TBoxKind::Information, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    if (!removing && known) {
        // The undo entry comes before the insertion, as it does in the confirmed path below.
        PushUndoEntry(*problem->m_pStartPosition, true);
        problem->m_tags.insert(tag);
        FinishTagChange();
        return;
    }
    const std::wstring question =
        removing ? Tr(L"Czy na pewno chcesz usunąć poniższy tag z tego problemu?\n",
                      L"Are you sure you want to delete the following tag from this problem?\n",
                      L"Ви впевнені, що хочете видалити наступний тег із цієї проблеми?\n")
                 : Tr(L"Czy na pewno chcesz utworzyć nowy, poniższy tag?\n",
                      L"Are you sure you want to create a new tag:\n", L"Ви впевнені, що хочете створити новий тег:\n");
    if (Box(question + tag, TBoxKind::Question, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    // The problem may have changed while the question was open.
    problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return;
    PushUndoEntry(*problem->m_pStartPosition, true);
    if (removing) {
        problem->m_tags.erase(tag);
        // The name leaves the shared list with its last user: if problems 3 and 8 carry the tag,
        // removing it from 3 keeps the name, and removing it from 8 then drops it.
        if (!AnyProblemCarries(tag)) {
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            g_allTagNames.erase(tag);
        }
    } else {
        problem->m_tags.insert(tag);
        AddToAllTagNames(tag);
    }
    FinishTagChange();
}

void OnProblemChooserSelection(bool finalSelection, const std::wstring& itemText) {
    const int number = LeadingNumberOf(itemText.substr(0, kMaxItemTextLength));
    const TProblemMap& problems = WindowState().m_collection.m_problems;
    if (problems.count(number)) NavigateToProblem(number, true, true, true);
    // A final choice closes the chooser even when the number matched no problem; a passing
    // selection leaves it open.
    if (finalSelection && ProblemSelectorBox()) CloseProblemSelector();
}
