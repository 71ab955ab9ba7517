// The options dialog: the program-wide settings that steer solving and the
// shell, applied until the program ends ("OK") or also written to
// "options.ini" ("Save settings"). GUI thread only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TMainWindow;

// The memory that a percent of the physical memory stands for ("163 MB",
// "8.0 GB"); -1: the current budget. The temporary data's percent 0 stands
// for 1, the ratio it is applied as.
QString FormatPrecalculatedDataMemory(int percent);
QString FormatTemporaryDataMemory(int percent);
// The physical memory the dialog computes with; tests replace it.
extern std::function<uint64_t()> g_fnOptionsPhysicalMemory;

// A field of digits only, blanks around allowed; false for anything else.
bool ReadUnsignedFromControl(const QLineEdit* edit, uint32_t& value);

class TOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TOptionsDialog(TMainWindow& owner);

    // Validates and applies every field; on a refusal every setting is put
    // back and false returned. threadsChanged: threads or levels differ now.
    bool ApplyOptionsDialog(bool& threadsChanged);
    // The buttons' actions.
    void OnOk();
    void OnSaveSettings();

    QLineEdit* Edit(int id) const { return m_edits.at(id); }
    QRadioButton* Radio(int id) const { return m_radios.at(id); }
    QCheckBox* Check(int id) const { return m_checks.at(id); }
    QLabel* Label(int id) const { return m_labels.at(id); }

private:
    void Fill();
    int Message(const QString& text, bool warning);

    TMainWindow& m_owner;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QRadioButton*> m_radios;
    std::map<int, QCheckBox*> m_checks;
    std::map<int, QLabel*> m_labels;
};

// Command 170: the dialog, modal over the window.
void ShowOptionsDialog(TMainWindow& window);
