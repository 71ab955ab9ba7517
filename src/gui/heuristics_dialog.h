// The heuristics dialog: the special heuristics of one root position and
// their parameters, chosen before the search starts, and the list of the
// relaxation passes that follow. Shown on the GUI thread, also when a
// solving thread asks for it.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "board/chess_types.h"
#include "heuristics/heuristic_settings.h"
#include "heuristics/move_set.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class TChessboard;
class TMainWindow;

// Set while a heuristics dialog is open; serialises the solving threads.
extern std::atomic<bool> g_bHeuristicsDialogOpen;
// Milliseconds from opening to OK or Cancel of the last dialog.
extern std::atomic<uint64_t> g_nLastHeuristicsDialogMs;
// The settings accepted for the current solve of each problem (empty: none
// yet); later passes and other threads of the solve take them without asking.
// Kept per problem number and locked: several problems solve at once. One
// unlocked record is a data race (a start clears it while another problem's
// thread reads it), and with one record a problem would take another's
// record without its own dialog, with that problem's safe mode and
// quicker-mate depth written into it (corrupted settings).
class TSolveHeuristicSettings {
public:
    THeuristicSettings Get(uint32_t problem) const;
    void Set(uint32_t problem, const THeuristicSettings& settings);
    void Reset(uint32_t problem);

private:
    mutable std::mutex m_lock;
    std::map<uint32_t, THeuristicSettings> m_byProblem;
};
extern TSolveHeuristicSettings g_solveHeuristicSettings;
// A new solve of the problem asks again.
void ResetSolveHeuristicSettings(uint32_t problem);
// The window the dialog belongs to (set when the window binds its commands).
void SetHeuristicsDialogOwner(TMainWindow* owner);

class THeuristicsDialog : public QDialog {
    Q_OBJECT

public:
    THeuristicsDialog(TMainWindow& owner, TChessboard& position, uint8_t count, TChessMove* moves);
    ~THeuristicsDialog() override;

    QAbstractButton* Button(int id) const { return m_buttons.at(id); }
    QLineEdit* Edit(int id) const { return m_edits.at(id); }
    QLabel* Label(int id) const { return m_labels.at(id); }
    bool IsCheckBoxChecked(int id) const;
    void SetCheckBox(int id, bool on);

    // The buttons: OK (true when the dialog ended with 1), "Show" (the text
    // of the pass listing, empty when the reading failed).
    bool OnOk();
    void OnCancel();
    std::wstring OnShow();
    // Escape and the close box are Cancel: the time in the dialog is noted
    // and the dialog ends with 2.
    void reject() override { OnCancel(); }
    // The solve that asked for the dialog stops waiting for it: the dialog,
    // and the boxes and the sort-indications dialog opened from it, close as
    // Cancel, and from then on it touches neither its position nor its
    // problem (the solve may free them once it has ended).
    void Drop();

    // Validates the controls and writes them into the position, its search
    // context and its problem; false after one message has been shown.
    bool ReadHeuristicsDialog();
    void FillHeuristicsDialog();

private:
    bool ReadControls();
    std::wstring ShowPasses();
    uint8_t ReadPieceSquareField(int id, const std::string& label, bool bAllowEmpty);
    uint16_t ReadSeaSnakeMoves(TMoveSet& moves);
    int Message(const std::wstring& text);

    TMainWindow& m_owner;
    TChessboard& m_position;  // also g_pHeuristicsDialogPosition
    uint8_t m_nRootMoves;     // also g_nHeuristicsDialogRootMoveCount
    TChessMove* m_pRootMoves; // also g_pHeuristicsDialogRootMoves
    uint64_t m_nOpenTick;     // also g_nHeuristicsDialogOpenTick
    bool m_bDropped = false;
    bool m_bSortDialogOpen = false;
    std::map<int, QAbstractButton*> m_buttons;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QLabel*> m_labels;
};

// The note of the engine's mode shown in the dialog.
std::wstring GetEngineModeNote(const TChessboard& position);
// Lists the squares into the record and sets the position up for its
// zugzwang entry (the zugzwang heuristic's map).
void PrepareZugzwangPosition(TChessboard& position, TSquareList& record);
