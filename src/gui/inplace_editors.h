// The edit boxes laid over the description line and the move comment, and
// the drop-down lists of problem numbers, tags and variant names. Each is
// either closed or open; opening an open one and closing a closed one do
// nothing. GUI thread only.
#pragma once

#include <functional>
#include <string>

class TMainWindow;
class QComboBox;
class QLineEdit;

// What the variant selector was opened for.
enum TVariantSelectorKind : int {
    VSK_SAVE_AS = 0,
    VSK_SHOW = 1,
    VSK_ANIMATE = 2,
    VSK_REMOVE = 3,
    VSK_RENAME = 4,
};

void InitInPlaceEditors(TMainWindow& window);

// The comment of the last move played on the board, when it belongs to the
// main variant or to another variant.
void EditCommentOfLastMove();
inline void EditLastMoveComment() {
    EditCommentOfLastMove();
}
// The move entry the comment editor edits: entry `index` of the variant.
void SetCommentEditTarget(const std::wstring& variantName, int index);
void OpenCommentEdit();
inline void OpenMoveCommentEditor() {
    OpenCommentEdit();
}
void OnCommentEditChanged();
inline void OnMoveCommentEdited() {
    OnCommentEditChanged();
}
void CloseCommentEdit(bool cancel);
inline void CloseMoveCommentEditor(bool cancel) {
    CloseCommentEdit(cancel);
}

void OpenDescriptionEdit();
inline void EditDescription() {
    OpenDescriptionEdit();
}
void OnDescriptionEditChanged();
inline void OnDescriptionEdited() {
    OnDescriptionEditChanged();
}
void CloseDescriptionEdit(bool cancel);
inline void CloseDescriptionEditor(bool cancel) {
    CloseDescriptionEdit(cancel);
}

void OpenProblemSelector(bool longForm);
// The menu commands' and the mouse's name for it.
inline void OpenProblemChooser(bool longForm) { OpenProblemSelector(longForm); }
// Closes the selector and shows the board again.
void CloseProblemSelector();
inline void CloseProblemChooser() {
    CloseProblemSelector();
}
void OpenTagSelector(bool removeMode);
// The menu commands' and the mouse's name for it.
inline void OpenTagEntry(bool removeMode) {
    OpenTagSelector(removeMode);
}
void CloseTagSelector();
inline void CloseTagEntry() {
    CloseTagSelector();
}
// kind: a TVariantSelectorKind; the rename kind starts with the name of
// the current variant (SetCurrentVariantName).
void OpenVariantSelector(int kind);
void CloseVariantSelector();
void SetCurrentVariantName(const std::wstring& name);

// Enter while an editor or selector is open: the selectors commit, then
// both edit boxes close with their changes. Escape: all of them close and
// the edit boxes give back what they had when they opened.
// Goes to the problem whose number the selector holds (the selectors close).
void CommitProblemSelector();
void CommitOpenEditors();
void CancelOpenEditors();
bool IsAnyInPlaceEditorOpen();
// The description and comment editors and the tag and variant selectors:
// while one is open the window's accelerators are off (the problem selector
// leaves them on).
bool IsAcceleratorEditorOpen();

// The open children (null when closed).
QLineEdit* DescriptionEditBox();
QLineEdit* CommentEditBox();
QComboBox* ProblemSelectorBox();
QComboBox* TagSelectorBox();
QComboBox* VariantSelectorBox();
bool IsTagSelectorRemoveMode();
int VariantSelectorKind();

// Enter in the problem selector goes to the typed number. Enter in the
// variant selector runs the variant commands' commit (unset: nothing).
struct TInPlaceEditorHooks {
    std::function<void()> m_commitVariantSelector;
};
TInPlaceEditorHooks& InPlaceEditorHooks();

// Child ids of the window, kept as object names of the children.
constexpr int kDescriptionEditId = 500;
constexpr int kProblemSelectorId = 501;
constexpr int kTagSelectorId = 503;
constexpr int kVariantSelectorId = 504;
constexpr int kCommentEditId = 505;
