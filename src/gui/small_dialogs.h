// The one-field dialogs of the window: sort indications, enter a move, and
// the size and compression of a register dump. GUI thread only.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "board/chess_types.h"

class QCheckBox;
class QLineEdit;
class TChessboard;
class TMainWindow;

// The position whose problem the sort-indications dialog edits.
extern TChessboard* g_pSortIndicationsPosition;
// The move the enter-move dialog read; from = to: none.
extern TChessMove g_nEnteredMove;
// What the register-save dialog accepted.
extern int32_t g_nRegisterFileMaxMB;
extern uint8_t g_bRegisterFileCompress;

// A dialog of one edit field; OK runs the reader, which shows its own
// message and returns false to keep the dialog open.
class TOneFieldDialog : public QDialog {
    Q_OBJECT

public:
    TOneFieldDialog(TMainWindow& owner, int editId);
    QLineEdit* Field() const { return m_pField; }
    QCheckBox* Compress() const { return m_pCompress; }
    // OK: true when the dialog ended with 1.
    bool OnOk();

protected:
    friend TOneFieldDialog* MakeSortIndicationsDialog(TMainWindow&);
    friend TOneFieldDialog* MakeEnterMoveDialog(TMainWindow&);
    friend TOneFieldDialog* MakeSaveRegisterDialog(TMainWindow&);
    // The field's text fetched, narrowed and trimmed as every dialog reads it.
    std::string FieldText() const;
    int Message(const QString& text);

    TMainWindow& m_owner;
    QLineEdit* m_pField = nullptr;
    QCheckBox* m_pCompress = nullptr;
    std::function<bool()> m_fnRead;
};

// The dialogs, made but not shown (tests drive them directly).
TOneFieldDialog* MakeSortIndicationsDialog(TMainWindow& owner);
TOneFieldDialog* MakeEnterMoveDialog(TMainWindow& owner);
TOneFieldDialog* MakeSaveRegisterDialog(TMainWindow& owner);

// Command 171 and the heuristics dialog's button: edits the problem's sort
// indications.
void ShowSortIndicationsDialog(TMainWindow& owner, TChessboard* pPosition);
// 1 OK (size and compression in the globals above), 2 Cancel.
int ShowSaveRegisterDialog(TMainWindow& owner);

// Runs a dialog modally; tests replace it to drive the dialog and return
// its result without a modal loop.
extern std::function<int(QDialog&)> g_fnRunDialog;
int RunDialog(QDialog& dialog);

// Binds the commands that open the window's dialogs.
void InitDialogCommands(TMainWindow& window);
