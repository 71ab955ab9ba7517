// The paste commands: whatever the clipboard holds becomes the position of
// the current problem, or moves played from the position on the board.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/clipboard_commands.h"
#include "gui/diagram_recognition.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/variant_commands.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/problem_file.h"
#include "problem/problem_source.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"

namespace {

// Largest picture read: the recognizer keeps its sizes in 16 bits (a larger
// side would overflow them), and the 32-bit copy of a picture must stay a
// reasonable allocation (a huge one ends the program).
constexpr qsizetype kMaxPastedImageBytes = qsizetype(256) << 20;

std::wstring OperationFailedText() {
    return ClipboardText(L"Operacja nie powiodła się", L"Operation failed", L"Операція не вдалася");
}

// What a failed paste puts back: the start position, the problem's fields a
// reader may have changed, the found moves and the shown position.
struct TPasteBackup {
    TChessboard m_start;
    std::wstring m_description;
    uint16_t m_shPlies = 0;
    uint16_t m_shSearchPlies = 0;
    TTagSet m_tags;
    TVariantMap m_variants;
    TSortIndications m_sortIndications;
    TAnnotatedMoveVector m_foundMoves;
    TChessboard* m_pShown = nullptr;
    TChessboard* m_pCurrent = nullptr;
};

// The whole list, its unique flag included, so that a failed paste restores
// it as it was.
TAnnotatedMoveVector CopyFoundMoves(int number) {
    TMainWindowState& state = WindowState();
    std::lock_guard guard(state.m_foundMovesLock);
    auto it = state.m_foundMoves.find(number);
    return it == state.m_foundMoves.end() ? TAnnotatedMoveVector{} : it->second;
}

void SetFoundMoves(int number, TAnnotatedMoveVector moves) {
    TMainWindowState& state = WindowState();
    std::lock_guard guard(state.m_foundMovesLock);
    state.m_foundMoves[number] = std::move(moves);
}

void Restore(TChessProblem& problem, const TPasteBackup& backup) {
    TChessboard& start = *problem.m_pStartPosition;
    const bool squaresChanged = std::memcmp(start.m_aSquares, backup.m_start.m_aSquares, 64) != 0;
    start = backup.m_start;
    problem.m_description = backup.m_description;
    problem.m_shPlies = backup.m_shPlies;
    problem.m_shSearchPlies = backup.m_shSearchPlies;
    problem.m_tags = backup.m_tags;
    problem.m_variants = backup.m_variants;
    problem.m_sortIndications = backup.m_sortIndications;
    if (squaresChanged) problem.m_solvedRegister.SetProblemPosition(&start, nullptr);
    SetFoundMoves(int(problem.m_nNumber), backup.m_foundMoves);
    problem.m_pCurrentPosition = backup.m_pCurrent;
    if (backup.m_pShown && backup.m_pShown != WindowState().m_pShownPosition.load())
        ShowProblem(backup.m_pShown, false, true);
}

void DropUndoEntry(TMainWindow& window) {
    DropLastUndo();
    window.UpdateMenuState();
}

std::wstring CaughtErrorText() {
    try {
        throw;
    } catch (const std::string& text) {
        return Utf8ToWide(text);
    } catch (const std::wstring& text) {
        return text;
    } catch (const ChessException& e) {
        return Utf8ToWide(e.what());
    }
}

void StartTablebaseQuery(const TChessboard* position) {
    if (!position || g_nVariantShowsInProgress.load() != 0 ||
        g_mainWindowFlags.m_bProblemSelectorOpen.load() != 0)
        return;
    StartLiChessQueryThread(position, [](const char* key, uint8_t result) { OnLiChessAnswer(key, result); });
}

void ShowSummary(TChessboard* position) {
    if (position) ShowPositionSummary(*position);
}

void MirrorStep(TMainWindow& window, TChessProblem& problem, bool afterBitmap) {
    if (!problem.m_pStartPosition->MirrorFiles()) {
        ShowClipboardInformation(
            window, afterBitmap
                        ? ClipboardText(L"Uwaga: w lustrzanym odbiciu zmieniają się możliwości roszowalności",
                                        L"Note: in mirror position possiblities of castling are changed",
                                        L"Примітка: у дзеркальному положенні змінюються можливості рокіровки")
                        : ClipboardText(L"Uwaga: w lustrzanym odbiciu zmieniają się możliwości roszowalności",
                                        L"Note: in the mirror position possibilities of castling are changed",
                                        L"Примітка: при дзеркальному відображенні здібності до рокіровки змінюються"));
    }
    if (problem.m_variants.empty()) return;
    if (!MirrorVariantMap(problem.m_variants)) {
        ShowClipboardInformation(
            window, ClipboardText(L"Nie wszystkie zawarte w pozycji warianty zostały poprawnie obrócone (roszada).",
                                  L"Some variants that position contains were not rotated properly (castling)",
                                  afterBitmap ? L"Не всі варіанти, включені в позицію, були повернуті правильно "
                                                L"(рокірування)"
                                              : L"Не всі варіанти, включені в позицію, були правильно повернені "
                                                L"(рокірування)."));
    }
    if (ShowMainVariant.load()) PlayMainVariant(false, true, false, true);
}

void RemoveNumberPrefix(std::string& text) {
    const size_t mark = text.find(" #");
    if (mark == std::string::npos || mark == 0) return;
    for (size_t i = 0; i < mark; ++i)
        if (text[i] < '0' || text[i] > '9') return;
    text.erase(0, mark + 1);
}

} // namespace

std::string DropMoveNumbers(const std::string& text) {
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool tokenStart = i == 0 || text[i - 1] == ' ';
        if (tokenStart && c >= '1' && c <= '9') {
            while (i < text.size() && text[i] != '.' && text[i] != ' ') ++i;
            if (i < text.size()) ++i;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

const TChessboard* MakeMoves(const TChessboard& position, const std::string& text) {
    // Castling carries the check and mate marks of the copied moves, which the
    // move reader takes only behind a square: without this a copied line with
    // a checking castle would be refused, though the copy commands wrote it.
    std::string moves;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        std::string token = text.substr(i, end - i);
        if (!token.empty() && token[0] == '0')
            while (!token.empty() && (token.back() == '+' || token.back() == '#' || token.back() == 'x'))
                token.pop_back();
        moves += token;
        if (end < text.size()) moves += text[end];
        i = end + 1;
    }
    const TChessboard* reached = PlayMoveList(position, moves);
    return reached == &position ? nullptr : reached;
}

bool SetupFromChessboardIdText(TChessboard& position, const std::string& text) {
    uint8_t squares[64];
    if (text.empty() || !BoardFromIdText(squares, text)) return false;
    // The squares are taken as the id gives them; a diagram that holds no
    // legal position is reported by its next check (position setting or a
    // solve).
    std::memcpy(position.m_aSquares, squares, 64);
    // The kings, counts and checkers follow the new squares: left as they
    // were, the window's position details would judge the old diagram's
    // kings and material (another type's precalculated data, moves from the
    // old king squares) beside the new board: a wrong result shown.
    try {
        position.SetUpFromSquares(true);
    } catch (...) {
    }
    return true;
}

TBitmapPaste RecognizeClipboardBitmap(TMainWindow& window, const QImage& image, TChessProblem& problem) {
    const auto unsupported = [&] {
        ShowClipboardInformation(window, ClipboardText(L"Program nie obsługuje tego formatu",
                                                       L"Program is unable handle this format",
                                                       L"Програма не підтримує цей формат"));
        return TBitmapPaste::NotRecognised;
    };
    if (image.isNull() || image.width() > kMaxDiagramSide || image.height() > kMaxDiagramSide ||
        qsizetype(image.width()) * image.height() * 4 > kMaxPastedImageBytes)
        return unsupported();
    const std::optional<std::array<uint8_t, 64>> squares = RecognizeDiagram(image);
    if (!squares) {
        ShowClipboardInformation(window, ClipboardText(L"Nie udało się rozpoznanie bitmapy",
                                                       L"Image was not recognized properly",
                                                       L"Зображення не було розпізнано належним чином"));
        return TBitmapPaste::NotRecognised;
    }
    // The squares are taken as read; a diagram that holds no legal position
    // is reported by its next check (position setting or a solve). The rest
    // of the board follows them, as after a pasted id (else the position
    // details judge the old diagram).
    TChessboard& start = *problem.m_pStartPosition;
    std::memcpy(start.m_aSquares, squares->data(), 64);
    try {
        start.SetUpFromSquares(true);
    } catch (...) {
    }
    // A new position is a new problem: the old position's solved record must
    // not count for it (the problem search's "unsolved only" reads it).
    problem.m_solvedRegister.SetProblemPosition(&start, nullptr);
    return TBitmapPaste::Taken;
}

void PasteFromClipboard(TMainWindow& window, TChessProblem& problem, bool mirror) {
    if (IsCurrentProblemBeingSolved() || g_nMainVariantRunState.load() != 0 || g_nVariantAnimationState.load() != 0) {
        ShowClipboardInformation(window, ClipboardText(L"Analiza problemu w toku - modyfikacja pozycji nie jest możliwa.",
                                                       L"Analysis pending - position cannot be modified",
                                                       L"Виконується аналіз проблеми - зміна елемента неможлива."));
        return;
    }
    TChessboard* start = problem.m_pStartPosition;
    if (!start) return;
    TMainWindowState& state = WindowState();
    const int number = int(problem.m_nNumber);

    // Position setting is closed first (a diagram that is no position says
    // why and is left all the same).
    if (!window.m_mouseInput.bSetupFinished && state.m_pShownPosition.load() == start) TogglePositionSettingMode();
    PushUndoSnapshot(*start, true, nullptr, nullptr);
    window.UpdateMenuState();
    const TPasteBackup backup{*start,          problem.m_description,     problem.m_shPlies,
                              problem.m_shSearchPlies, problem.m_tags,   problem.m_variants,
                              problem.m_sortIndications, CopyFoundMoves(number), state.m_pShownPosition.load(),
                              problem.m_pCurrentPosition};

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data) {
        ShowClipboardInformation(window, OperationFailedText());
        DropUndoEntry(window);
        return;
    }
    const bool unicode = data->hasText();
    const QString clipText = unicode ? data->text() : QString();

    if (clipText.isEmpty()) {
        const QImage image = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        if (image.isNull()) {
            ShowClipboardInformation(window, OperationFailedText());
            DropUndoEntry(window);
            return;
        }
        ClearFoundMoves(number);
        if (state.m_pShownPosition.load() != start) ShowProblem(start, false, true);
        RecognizeClipboardBitmap(window, image, problem);
        if (mirror) MirrorStep(window, problem, true);
        ShowSummary(problem.m_pCurrentPosition ? problem.m_pCurrentPosition : start);
        window.update();
        StartTablebaseQuery(problem.m_pCurrentPosition ? problem.m_pCurrentPosition : start);
        return;
    }

    std::string text = clipText.toStdString();
    if (text.size() > kMaxPastedTextBytes) {
        ShowClipboardInformation(window, OperationFailedText());
        DropUndoEntry(window);
        return;
    }
    text = TrimSpaces(text);

    bool castlingNote = false;
    try {
        const TChessboard* current = problem.m_pCurrentPosition ? problem.m_pCurrentPosition : start;
        const TChessboard* reached = MakeMoves(*current, DropMoveNumbers(text));
        if (reached) {
            problem.m_pCurrentPosition = const_cast<TChessboard*>(reached);
            ShowProblem(problem.m_pCurrentPosition, false, true);
        } else {
            ClearFoundMoves(number);
            if (state.m_pShownPosition.load() != start) ShowProblem(start, false, true);

            bool castling = false, enPassant = false;
            bool readByPositionReader = false;
            std::wstring description;
            bool haveDescription = false;
            if (SetupFromFEN(*start, text, castling, enPassant)) {
                castlingNote = castling || enPassant;
            } else {
                *start = backup.m_start;
                if (!SetupFromChessboardIdText(*start, text)) {
                    std::string problemText = text;
                    RemoveNumberPrefix(problemText);
                    try {
                        description = ReadProblemFromText(*start, problemText);
                        haveDescription = true;
                        readByPositionReader = true;
                    } catch (...) {
                        TProblemSource record;
                        if (unicode) {
                            *start = backup.m_start;
                            ReadProblemDatabaseText(*start, record, Utf8ToWide(text));
                        }
                        // A listing is a problem only with its position; the
                        // lines around one alone (a number may read as an
                        // identifier) change nothing.
                        if (!record.m_bRecognised || record.m_sPlacement.empty()) {
                            SetStatusMessage(L"");
                            window.update();
                            throw;
                        }
                        // A placement the FEN reader refuses would leave the old
                        // position under the listing's stipulation and text, and
                        // the paste would report success.
                        const std::string refused = FenRefusalReason(record.m_sPlacement);
                        if (!refused.empty()) throw refused;
                        ApplyProblemDatabaseRecord(*start, record);
                    }
                }
            }
            // A new position is a new problem: the old position's solved
            // record must not count for it (the problem search's "unsolved
            // only" reads it). The problem-text reader does this itself.
            if (!readByPositionReader) problem.m_solvedRegister.SetProblemPosition(start, nullptr);
            if (mirror) MirrorStep(window, problem, false);
            if (haveDescription && !description.empty()) {
                if (!mirror)
                    problem.m_description = description;
                else if (description.rfind(L"Mirror: ", 0) == 0)
                    problem.m_description = description.substr(8);
                else
                    problem.m_description = L"Mirror: " + description;
            }
        }

        if (g_bProgressPanelExtended.load()) ToggleProgressPanelSize(false);
        TChessboard* shown = problem.m_pCurrentPosition ? problem.m_pCurrentPosition : start;
        ShowSummary(shown);
        window.update();
        window.UpdateMenuState();
        StartTablebaseQuery(shown);
    } catch (...) {
        // Whatever the reason, the problem and the history are as before: a
        // reader stopped half-way leaves a changed problem, and with its undo
        // entry dropped nothing could take that back (corrupted data).
        Restore(problem, backup);
        DropUndoEntry(window);
        // Errors of other kinds go on to the command, which reports them.
        const std::wstring reason = CaughtErrorText();
        ClipboardBox(window,
                     ClipboardText(L"Operacja nie powiodła się:\n", L"Operation failed:\n", L"Операція не вдалася:\n") +
                         reason,
                     TBoxKind::Information, QMessageBox::Warning, QMessageBox::Ok);
        window.update();
        return;
    }
    if (castlingNote) {
        ShowClipboardInformation(
            window,
            ClipboardText(L"Uwaga: Program nie uwzględnia dodatkowej informacji o roszowalności ani o biciu w przelocie "
                          L"(problemy są rozwiązywane standardowo: wszystkie dostępne roszady są możliwe; bicie w "
                          L"przelocie nie jest możliwe w pierwszym ruchu)",
                          L"Note: Program does not consider additional information about castling or en passant "
                          L"(problems are solved in a standard way: all available castlings are treated as possible; "
                          L"en passant is not possible in the first move)",
                          L"Примітка: Програма не враховує додаткову інформацію про рокіровку або взяття на проході "
                          L"(проблеми вирішуються стандартним способом: всі наявні рокіровки розглядаються як "
                          L"можливі; en passant не можливий з першого ходу) "));
    }
}
