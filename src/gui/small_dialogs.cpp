/*
 * Builds and runs three small modal forms with one text field (sort indications, a typed move, the
 * size limit of a register file) and binds the menu commands for options, searching and sort
 * indications. A Make function lays out the form and installs its reader in m_fnRead; OK runs that
 * reader, which parses the field, stores the result and decides whether the form may close.
 * Results travel through globals, not through the dialog object, so they outlive its deletion.
 * InitDialogCommands has to run before ShowEnterMoveDialog can show anything, because that
 * function takes its parent window from there.
 */
#include "gui/small_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <string>

#include "board/chessboard.h"
#include "gui/find_dialog.h"
#include "gui/heuristics_dialog.h"
#include "gui/main_window.h"
#include "gui/options_dialog.h"
#include "gui/window_state.h"
#include "platform/enter_move_dialog.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/sort_indications.h"
#include "problem/text_utils.h"

// Set before the sort-indications form is built, since the form fills its field from this
// position's problem. Null is allowed: the field then stays empty and OK stores nothing.
TChessboard* g_pSortIndicationsPosition = nullptr;
// Four zeros stand for "no move entered": building the move form resets it, and only a successful
// parse replaces it.
TChessMove g_nEnteredMove{0, 0, 0, 0};
int32_t g_nRegisterFileMaxMB = 32;
uint8_t g_bRegisterFileCompress = 1;
// When set, it is called in place of exec() and its return value is taken as the dialog's result,
// so a form can be driven without a modal loop.
std::function<int(QDialog&)> g_fnRunDialog;

int RunDialog(QDialog& dialog) { return g_fnRunDialog ? g_fnRunDialog(dialog) : dialog.exec(); }

namespace {

// The window the dialogs of the solving commands belong to.
TMainWindow* g_pDialogOwner = nullptr;

// Language 0 picks the first text, 2 the third, and any other value the second, so an unexpected
// setting falls back to English.
QString ByLanguage(const char* pl, const char* en, const char* uk) {
    const int language = LanguageId.load();
    return QString::fromUtf8(language == 0 ? pl : language == 2 ? uk : en);
}

// The text of whatever a parser threw; false for an exception of no known
// kind (the caller then says "An error occurred.").
QString ExceptionText() {
    try {
        // Rethrows the exception being handled so that its type can be sorted out in one place.
        // Call this only from inside a catch block: with no exception in flight, a bare throw ends
        // the program.
        throw;
    } catch (const std::string& s) {
        return QString::fromStdString(s);
    } catch (const std::wstring& s) {
        return QString::fromStdWString(s);
    } catch (const ChessException& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An error occurred.");
    }
}

} // namespace

// The id becomes the field's object name, for example 1007 gives "edit1007", by which the widget
// can be looked up.
TOneFieldDialog::TOneFieldDialog(TMainWindow& owner, int editId) : QDialog(&owner), m_owner(owner) {
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QStringLiteral("edit%1").arg(editId));
}

// The cut comes before the trim, so leading spaces use up part of the 1,022 characters. The limit
// counts QString units; the UTF-8 result can hold more bytes.
std::string TOneFieldDialog::FieldText() const {
    // The field is read as into a buffer of 1,023 characters with its terminator.
    return TrimSpaces(m_pField->text().left(1022).toStdString());
}

int TOneFieldDialog::Message(const QString& text) {
    return m_owner.ShowMessageBox(text, QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())),
                                  QMessageBox::Information, QMessageBox::Ok);
}

// Closes with 1 only when the reader accepts the field. A reader that returns false leaves the
// form open with the text still in it, and so does a form without a reader.
bool TOneFieldDialog::OnOk() {
    if (!m_fnRead || !m_fnRead()) return false;
    done(1);
    return true;
}

namespace {

// OK and Cancel under the form; Cancel ends with 2.
void AddButtons(TOneFieldDialog* dialog, QGridLayout* grid, int row, const QString& cancelText) {
    auto* box = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
    ok->setObjectName(QStringLiteral("button1"));
    // Makes Enter in the text field act as OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("button2"));
    box->addStretch(1);
    box->addWidget(ok);
    box->addWidget(cancel);
    box->addStretch(1);
    // The row spans three columns, the width the forms give their widest widgets.
    grid->addLayout(box, row, 0, 1, 3);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->OnOk(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
}

} // namespace

// The caller deletes the returned form.
TOneFieldDialog* MakeSortIndicationsDialog(TMainWindow& owner) {
    auto* d = new TOneFieldDialog(owner, 1007);
    d->setObjectName(QStringLiteral("sortIndicationsDialog"));
    d->setWindowTitle(QStringLiteral("Sort indications"));
    auto* grid = new QGridLayout(d);
    grid->addWidget(d->m_pField, 0, 0, 1, 3);
    static const struct {
        int id;
        const char* text;
    } kLines[] = {
        {1800, "Syntax: [ ~ ] [n.] [F] sqrFrom [| - | : | > ] sqrTo [ + | * ]"},
        {1801, "Moves should be separated with a comma or semicolon."},
        {1802, "  ~ means a suggestion to sort this move as the worst"},
        {1803, "  * only if this piece cannot be captured after the move"},
        {1804, "  > means a move that is not a capture ('-' is for any move)"},
        {1805, "  n is an optional move number"},
    };
    // Row 0 holds the field, so the six help lines take rows 1 to 6 and the buttons land in row 7.
    int row = 1;
    for (const auto& line : kLines) {
        auto* label = new QLabel(QString::fromLatin1(line.text), d);
        label->setObjectName(QStringLiteral("static%1").arg(line.id));
        grid->addWidget(label, row++, 0, 1, 3);
    }
    AddButtons(d, grid, row, QStringLiteral("&Cancel"));
    TChessProblem* problem = g_pSortIndicationsPosition ? g_pSortIndicationsPosition->m_pProblem : nullptr;
    if (problem) d->m_pField->setText(QString::fromStdString(SortIndicationsToText(problem->m_sortIndications)));
    // The position is read again at OK: a heuristics dialog whose solve has
    // stopped takes it back meanwhile (its problem may be freed: a crash).
    d->m_fnRead = [d] {
        TChessProblem* problem = g_pSortIndicationsPosition ? g_pSortIndicationsPosition->m_pProblem : nullptr;
        // With no problem left to edit, the form closes as if accepted and the typed text is
        // dropped.
        if (!problem) return true;
        try {
            // On an error the parser leaves the indications as they were.
            ParseSortIndications(problem->m_sortIndications, d->FieldText());
        } catch (...) {
            // The text is fetched while the handler is still active, as ExceptionText requires.
            d->Message(ExceptionText());
            return false;
        }
        return true;
    };
    return d;
}

TOneFieldDialog* MakeEnterMoveDialog(TMainWindow& owner) {
    auto* d = new TOneFieldDialog(owner, 1009);
    d->setObjectName(QStringLiteral("enterMoveDialog"));
    d->setWindowTitle(QStringLiteral("Enter move"));
    auto* grid = new QGridLayout(d);
    grid->addWidget(d->m_pField, 0, 0, 1, 3);
    AddButtons(d, grid, 1, QStringLiteral("&Cancel"));
    // Clears the move of an earlier dialog; otherwise Cancel would hand that one back as if it had
    // just been typed.
    g_nEnteredMove = TChessMove{0, 0, 0, 0};
    d->m_fnRead = [d] {
        // Parsed into a local, so a failed attempt followed by Cancel still leaves the global at
        // zeros.
        TChessMove move{0, 0, 0, 0};
        try {
            ParseMoveText(move, d->FieldText(), true);
        } catch (...) {
            d->Message(ExceptionText());
            return false;
        }
        g_nEnteredMove = move;
        return true;
    };
    return d;
}

TOneFieldDialog* MakeSaveRegisterDialog(TMainWindow& owner) {
    auto* d = new TOneFieldDialog(owner, 1700);
    d->setObjectName(QStringLiteral("saveRegisterDialog"));
    d->setWindowTitle(ByLanguage("Zapis rejestru tymczasowego do pliku", "Save temporary register data to disk",
                                 "Запис тимчасового реєстру у файл"));
    auto* grid = new QGridLayout(d);
    auto* size = new QLabel(ByLanguage("Maksymalny rozmiar pliku:", "Excpected max.file size:", "Макс.розмір файлу:"), d);
    size->setObjectName(QStringLiteral("static1711"));
    grid->addWidget(size, 0, 0, 1, 3);
    auto* mb = new QLabel(QStringLiteral("MB"), d);
    mb->setObjectName(QStringLiteral("static1710"));
    // The form opens with 32 and compression on, whatever was accepted last time.
    d->m_pField->setText(QStringLiteral("32"));
    d->m_pField->setMaximumWidth(80);
    grid->addWidget(d->m_pField, 1, 1);
    grid->addWidget(mb, 1, 2);
    d->m_pCompress = new QCheckBox(
        ByLanguage("Kompresja danych", "Compress data", "Стиснення даних                     "), d);
    d->m_pCompress->setObjectName(QStringLiteral("check1715"));
    d->m_pCompress->setChecked(true);
    grid->addWidget(d->m_pCompress, 2, 0, 1, 3);
    AddButtons(d, grid, 3, ByLanguage("&Anuluj", "&Cancel", "Скасувати"));
    d->m_fnRead = [d] {
        // atoi reads leading digits and ignores the rest: "64 MB" gives 64, while "abc" or an
        // empty field gives 0 and is refused below.
        const int value = std::atoi(d->FieldText().c_str());
        if (value <= 0) {
            d->Message(ByLanguage("Niepoprawna wartość", "Invalid value", "Недійсне значення"));
            return false;
        }
        // Both settings are written only after the size has passed, so Cancel or a refused value
        // keeps the previous pair.
        g_nRegisterFileMaxMB = value;
        g_bRegisterFileCompress = d->m_pCompress->isChecked() ? 1 : 0;
        return true;
    };
    return d;
}

// Leaves the global pointing at pPosition on return; the caller clears it before that position
// goes away.
void ShowSortIndicationsDialog(TMainWindow& owner, TChessboard* pPosition) {
    g_pSortIndicationsPosition = pPosition;
    TOneFieldDialog* d = MakeSortIndicationsDialog(owner);
    RunDialog(*d);
    delete d;
}

int ShowSaveRegisterDialog(TMainWindow& owner) {
    TOneFieldDialog* d = MakeSaveRegisterDialog(owner);
    const int result = RunDialog(*d);
    delete d;
    // Closing the form with Escape ends it with 0, not 2; folding everything but 1 into 2 lets
    // callers treat that as Cancel.
    return result == 1 ? 1 : 2;
}

// The dialog's result can be ignored because the global holds zeros unless OK accepted a move.
// Without an owner window the same zeros come back and no form appears.
TChessMove ShowEnterMoveDialog() {
    if (!g_pDialogOwner) return TChessMove{0, 0, 0, 0};
    TOneFieldDialog* d = MakeEnterMoveDialog(*g_pDialogOwner);
    RunDialog(*d);
    delete d;
    return g_nEnteredMove;
}

void InitDialogCommands(TMainWindow& window) {
    g_pDialogOwner = &window;
    TMainWindow* target = &window;
    SetHeuristicsDialogOwner(&window);
    // By the time destroyed is emitted the window's own class part is gone, so target is only
    // compared as an address here. The comparison keeps a window registered later as the owner.
    QObject::connect(&window, &QObject::destroyed, [target] {
        if (g_pDialogOwner == target) g_pDialogOwner = nullptr;
        SetHeuristicsDialogOwner(nullptr);
    });
    window.BindCommand(170, [target] { ShowOptionsDialog(*target); });
    // Two command numbers share one action here and in the next two loops. The jump follows only
    // when the find dialog ends with 1.
    for (const int id : {156, 630})
        window.BindCommand(id, [target] {
            if (ShowFindDialog(*target) == 1) GoToFoundProblem(*target, true, false, false);
        });
    for (const int id : {158, 653})
        window.BindCommand(id, [target] { GoToFoundProblem(*target, false, false, false); });
    for (const int id : {157, 673})
        window.BindCommand(id, [target] { GoToFoundProblem(*target, false, true, false); });
    window.BindCommand(207, [target] {
        FindSimilarPositions();
        GoToFoundProblem(*target, true, false, true);
    });
    window.BindCommand(171, [target] {
        TChessProblem* problem = CurrentProblem();
        if (!problem) return;
        TChessboard* position = problem->m_pCurrentPosition ? problem->m_pCurrentPosition : problem->m_pStartPosition;
        // Only the problem is edited: a position that names it will do.
        TChessboard holder{};
        // The dialog reaches the indications through the position's m_pProblem, so a missing
        // position, or one that names another problem, is replaced by an empty board that names
        // this one.
        if (!position || position->m_pProblem != problem) {
            holder.m_pProblem = problem;
            position = &holder;
        }
        ShowSortIndicationsDialog(*target, position);
        // The pointer may refer to holder, which dies when this handler returns, so it has to be
        // cleared here.
        g_pSortIndicationsPosition = nullptr;
        target->UpdateMenuState();
        target->RedrawMainWindow(false);
    });
}
