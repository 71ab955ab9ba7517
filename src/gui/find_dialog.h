// The find dialog and the commands that step through the problems a search
// found. GUI thread only.
#pragma once

#include <QDialog>

#include <map>
#include <string>

#include "gui/problem_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainWindow;

// The criteria kept from one opening of the dialog to the next (the
// heuristic choice is not kept: it opens empty).
using TFindCriteria = TProblemSearchArgs;
extern TFindCriteria g_findCriteria;

// A trimmed text's leading integer; the default for an empty text.
int ReadIntOrDefault(const std::wstring& text, int defaultValue);
// A stored search text that is a FEN once trimmed of blanks loses them.
void TrimSearchTextIfFEN();

class TFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFindDialog(TMainWindow& owner);
    ~TFindDialog() override;
    QLineEdit* Edit(int id) const { return m_edits.at(id); }
    QCheckBox* Check(int id) const { return m_checks.at(id); }
    QComboBox* Combo(int id) const { return m_combos.at(id); }
    QLabel* Progress() const { return m_pProgress; }
    // The buttons: OK validates, stores and searches (false: a check failed
    // and the dialog stays open); Stop ends a running search or cancels.
    bool OnOk();
    void OnStop();
    // Escape and the close box act as Stop: a running search is stopped,
    // otherwise the dialog is cancelled.
    void reject() override { OnStop(); }
    void OnReset();
    void ShowProgress(double fraction, size_t found);

private:
    void Fill();
    int Message(const QString& text, int icon, int buttons, bool question = false);

    TMainWindow& m_owner;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QCheckBox*> m_checks;
    std::map<int, QComboBox*> m_combos;
    QLabel* m_pProgress = nullptr;
    QPushButton* m_pOk = nullptr;
};

// Commands 156 and 630: the dialog; 1 when it closed with OK.
int ShowFindDialog(TMainWindow& owner);
// Shows a problem of the last result: the first, or the next or previous
// from the current problem. False when nothing was shown.
bool ShowSearchResult(TMainWindow& owner, bool first, bool backwards, bool quiet);
inline bool GoToFoundProblem(TMainWindow& owner, bool first, bool backwards, bool quiet) {
    return ShowSearchResult(owner, first, backwards, quiet);
}
// Command 207: the problems whose placement is close to the shown one's.
void FindSimilarPositions();
