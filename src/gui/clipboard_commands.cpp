/*
 * Copies positions, move lists, problems and variants from the main window to the system
 * clipboard, and binds these actions and pasting to command numbers. The text comes from the shown
 * position and its chain of parents, from the problem's variant map, or from a previewed progress
 * line, which supplies squares but no full position. Finished text goes through SetClipboardText,
 * which checks that it arrived and tells the user if not. A position in mid-line loses its history
 * when copied alone, so copying it as a problem asks for confirmation first.
 */
#include "gui/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <algorithm>
#include <cstring>
#include <vector>

#include "board/chessboard.h"
#include "board/root_position.h"
#include "gui/board_commands.h"
#include "gui/main_window.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "problem/problem_file.h"
#include "problem/short_notation.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"

std::wstring ClipboardText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

// Returns the button the user chose, which callers compare with the one that lets them go on.
// Caption and icon are independent: the paste error pairs an Error caption with the Information
// icon.
int ClipboardBox(TMainWindow& window, const std::wstring& text, TBoxKind caption, int icon, int buttons) {
    return window.ShowMessageBox(QString::fromStdWString(text),
                                 QString::fromStdWString(BoxCaption(caption, LanguageId.load())), icon, buttons);
}

void ShowClipboardInformation(TMainWindow& window, const std::wstring& text) {
    ClipboardBox(window, text, TBoxKind::Information, QMessageBox::Information, QMessageBox::Ok);
}

namespace {

std::wstring OperationFailedText() {
    return ClipboardText(L"Operacja nie powiodła się", L"Operation failed",
                         L"Не вдалося виконати операцію з буфером обміну");
}

// True only when the text read back equals the text set. A missing clipboard object takes the same
// path as a refused text: one message box, then false.
bool SetClipboardText(TMainWindow& window, const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard) {
        clipboard->setText(text);
        // A clipboard that did not take the text reads back something else.
        if (clipboard->text() == text) return true;
    }
    ShowClipboardInformation(window, OperationFailedText());
    return false;
}

// Only the 64 squares of the copy are replaced; its other fields still belong to the model. The
// result is therefore fit for the placement part alone, which is why the second argument is true.
// Working on a copy leaves the shown position untouched.
std::string PlacementOfSquares(const TChessboard& model, const uint8_t squares[64]) {
    TChessboard copy = model;
    std::memcpy(copy.m_aSquares, squares, 64);
    return ToFENString(copy, true);
}

// A double pawn step of `pawn` that an independent reading lets `enemy`
// capture en passant.
bool AllowsEnPassant(const TChessboard& p, int step, int lowest, uint8_t pawn, uint8_t enemy, uint8_t checker) {
    // Tests the move that led to p. With step -16 and lowest 32, a pawn 0x82 going from 52 to 36
    // passes (36 = 52 - 16, within 32..39), and a 0x42 on 35 or 37 makes the result true. The
    // range check also keeps the later square reads inside the board.
    const int from = p.m_move.m_nFrom, to = p.m_move.m_nTo;
    if (from >= 64 || to >= 64 || to != from + step || to < lowest || to > lowest + 7) return false;
    if (p.m_aSquares[to] != pawn) return false;
    // 0xFF means no check. A check given by a piece other than the pawn that just moved rules the
    // capture out, and so does the double check value 64, which can't equal a square.
    if (checker != 0xFF && checker != to) return false;
    const int file = FileOf(to);
    // The file tests stop the neighbour from wrapping to another rank: for square 32 the index one
    // lower is 31, at the far end of the rank below.
    return (file > 0 && p.m_aSquares[to - 1] == enemy) || (file < 7 && p.m_aSquares[to + 1] == enemy);
}

// Castling rights assumed by an independent reader and those the line left.
bool CastlingDiffers(const TChessboard& p, uint8_t king, uint8_t rook, int kingSquare, int queenRook, int kingRook) {
    const uint8_t* sq = p.m_aSquares;
    // Without the king and at least one rook at home a reader assumes no castling, so there is
    // nothing to differ.
    if (sq[kingSquare] != king || (sq[queenRook] != rook && sq[kingRook] != rook)) return false;
    // Both rights are coded as a sum, 2 for the queen's side and 1 for the king's side, so one
    // comparison at the end covers both.
    const int assumed = (sq[queenRook] == rook ? 2 : 0) + (sq[kingRook] == rook ? 1 : 0);
    const TChessboard* root = GetRootPosition(p);
    // Looks for a move that ended on the square, from p back to the root but without the root's
    // own move. A piece at home both in the root and now, with no move ending there between, can't
    // have left: coming back would be such a move. The same test exposes another rook that has
    // replaced the first.
    auto lineEndsOn = [&](int square) {
        for (const TChessboard* q = &p; q->m_pParent; q = q->m_pParent)
            if (q->m_move.m_nTo == square) return true;
        return false;
    };
    // With both rooks at home, assumed is 3. If the king's rook went from 7 to 6 and back, a move
    // ended on 7, real is only 2, and the readings differ. A king that moved and returned leaves
    // real at 0.
    int real = 0;
    if (root->m_aSquares[kingSquare] == king && !lineEndsOn(kingSquare)) {
        if (sq[queenRook] == rook && root->m_aSquares[queenRook] == rook && !lineEndsOn(queenRook)) real += 2;
        if (sq[kingRook] == rook && root->m_aSquares[kingRook] == rook && !lineEndsOn(kingRook)) real += 1;
    }
    return real != assumed;
}

bool CommentsPresent(const TChessProblem& problem) {
    for (const auto& [name, variant] : problem.m_variants)
        for (const TVariantMove& entry : variant.m_moves)
            if (!entry.m_sComment.empty()) return true;
    return false;
}

size_t CommonPrefix(const TProblemVariant& a, const TProblemVariant& b) {
    size_t n = 0;
    while (n < a.m_moves.size() && n < b.m_moves.size() && a.m_moves[n] == b.m_moves[n]) ++n;
    return n;
}

// Takes the board back to the start position of the problem.
void ReturnBoardToStart() {
    TMainWindowState& state = WindowState();
    // A step that does not move the board ends the walk: one the step
    // refuses would otherwise repeat for ever (a freeze).
    for (;;) {
        const TChessboard* shown = state.m_pShownPosition.load();
        // Equal ply counts mark the start position, so a board already there takes no step.
        if (!shown || shown->m_shPliesLeft == shown->m_shPliesAtRoot) break;
        StepBackOnBoard(true, false);
        if (state.m_pShownPosition.load() == shown) break;
    }
}

// The previewed progress line: its index and the squares the board shows;
// false when no line is previewed.
bool GetPreview(int& line, uint8_t squares[64]) {
    // The lock is held over both the index test and the reading of the squares, so that they
    // describe the same line. The index is written only on success; callers must not use either
    // output after false.
    std::lock_guard status(g_csWindowState);
    if (g_shPreviewLine < 0 || !ProgressPanel().PreviewSquares(squares)) return false;
    line = g_shPreviewLine;
    return true;
}

} // namespace

bool CopyTextToClipboard(TMainWindow& window, const std::string& text) {
    return SetClipboardText(window, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool CopyWideTextToClipboard(TMainWindow& window, const std::wstring& text) {
    return SetClipboardText(window, QString::fromStdWString(text));
}

void CopyFENToClipboard(TMainWindow& window, bool placementOnly) {
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!shown) return;
    int line = -1;
    uint8_t squares[64];
    // A preview takes precedence over the shown position. It yields squares only, so the full FEN
    // is refused with a message while the placement can still be copied.
    if (!GetPreview(line, squares)) {
        const TChessboard copy = *shown;
        CopyTextToClipboard(window, ToFENString(copy, placementOnly));
        return;
    }
    if (!placementOnly) {
        ShowClipboardInformation(window,
                                 ClipboardText(L"Kod FEN niedostępny", L"FEN code is unavailable", L"Код FEN недоступний"));
        return;
    }
    CopyTextToClipboard(window, PlacementOfSquares(*shown, squares));
}

void CopyPreviewFENToClipboard(TMainWindow& window) {
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    const TPreviewedLine preview = ProgressPanel().PreviewedLine();
    // Works without a shown position too: a default board then serves as the model, since its
    // squares are overwritten by those of the preview.
    CopyTextToClipboard(window, PlacementOfSquares(shown ? *shown : TChessboard{}, preview.m_aSquares));
}

// A start position has no moves behind it that could be lost, hence false. Otherwise the side to
// move is checked for an en passant capture of the pawn that just moved, then both sides are
// checked for castling rights, whoever is to move.
bool IsIndependentReadingDifferent(const TChessboard& p) {
    if (!p.m_pParent) return false;
    if (p.IsWhiteToMove()) {
        if (AllowsEnPassant(p, -16, 32, 0x82, 0x42, p.m_nWhiteChecker)) return true;
    } else if (AllowsEnPassant(p, 16, 24, 0x42, 0x82, p.m_nBlackChecker)) {
        return true;
    }
    return CastlingDiffers(p, 0x41, 0x48, 4, 0, 7) || CastlingDiffers(p, 0x81, 0x88, 60, 56, 63);
}

// A null position selects the previewed progress line instead of a board position. The questions
// below concern only a given position; any answer but OK, closing the box included, leaves the
// clipboard as it was.
void CopyProblemToClipboard(TMainWindow& window, const TChessboard* position, bool withVariants, bool withTags) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    std::wstring text;
    if (position) {
        if (!position->m_pProblem) return;
        const int okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        if (position != problem->m_pStartPosition &&
            ClipboardBox(window,
                         ClipboardText(L"Bieżąca pozycja nie jest pozycją wyjściową problemu.\nCzy chcesz mimo to "
                                       L"kontynuować?",
                                       L"Current position is not a starting position of the problem.\nDo you want to "
                                       L"continue?",
                                       L"Поточна позиція не є початковою позицією проблеми.\nПродовжити?"),
                         TBoxKind::Question, QMessageBox::Question, okCancel) != QMessageBox::Ok)
            return;
        // This second question can follow the first, as a position with a parent may raise both
        // concerns.
        if (position->m_pParent && IsIndependentReadingDifferent(*position) &&
            ClipboardBox(window,
                         ClipboardText(L"Bieżąca pozycja traktowana niezależnie może być interpretowana odmiennie niż "
                                       L"oryginalny problem (kwestie bicia w przelocie i/lub roszady)\nCzy chcesz mimo "
                                       L"to kontynuować?",
                                       L"Current position treated independently can be interpreted in another way than "
                                       L"the original/starting position (castling and/or en-passant issues)\nDo you "
                                       L"want to continue?",
                                       L"Поточну позицію, що розглядається незалежно, можна інтерпретувати інакше, ніж "
                                       L"вихідну/початкову позицію (проблеми рокірування та/або взяття на "
                                       L"проході)\nПродовжити?"),
                         TBoxKind::Question, QMessageBox::Question, okCancel) != QMessageBox::Ok)
            return;
        text = std::to_wstring(problem->m_nNumber) + L" " + ProblemToText(*position, withVariants, 1, withTags);
    } else {
        if (!problem->m_pStartPosition) return;
        const TPreviewedLine preview = ProgressPanel().PreviewedLine();
        const int line = preview.m_shIndex;
        const int startPlies = problem->m_pStartPosition->m_shPliesAtRoot;
        // With 5 plies at the start, line index 1 gives 5 - 1 - 1 = 3 plies left, and 2 is passed
        // as the first argument. The clamp comes before the cast to uint16_t, where -1 would turn
        // into 65535.
        const int pliesLeft = std::max(0, startPlies - line - 1);
        text = PositionToProblemText(uint16_t(line + 1), uint16_t(pliesLeft), problem->m_description,
                                     preview.m_aSquares);
        // An empty text is a failed one: it would empty the clipboard and lose
        // what the user had copied there.
        if (text.empty()) return;
    }
    CopyWideTextToClipboard(window, text);
}

void CopyMovesToClipboard(TMainWindow& window, bool shortNotation) {
    if (IsCurrentProblemBeingSolved()) return;
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    std::vector<const TChessboard*> line;
    // The walk goes from the shown position to the root, so the moves come out last first and are
    // reversed afterwards. The root has no parent and is left out, which also makes the m_pParent
    // access in the loop below valid.
    for (const TChessboard* p = shown; p && p->m_pParent; p = p->m_pParent) line.push_back(p);
    std::reverse(line.begin(), line.end());

    std::string text;
    for (size_t k = 0; k < line.size(); ++k) {
        const TChessboard& after = *line[k];
        const TChessboard& before = *after.m_pParent;
        // Numbers are written before every second move, counted from the start of the line: k = 0
        // gives "1. ", k = 2 gives "2. ".
        if (k % 2 == 0) text += std::to_string(k / 2 + 1) + ". ";
        const TChessMove& move = after.m_move;
        if (shortNotation) {
            text += MoveToShortText(after);
        } else if (move.m_nFrom < 64 && move.m_nTo < 64) { // squares index the board: no read beyond it
            const uint8_t piece = before.m_aSquares[move.m_nFrom];
            // The mask drops the upper bits that tell the sides apart: 0x42 and 0x82 both give 2.
            const bool pawn = (piece & 0x1F) == 2;
            // Captures are read from the board before the move, since afterwards the target holds
            // the moved piece. A pawn that changes file onto an empty square captures en passant.
            // Equal from and to squares don't count, as the piece would find itself there.
            const bool capture = (before.m_aSquares[move.m_nTo] != 0 && move.m_nTo != move.m_nFrom) ||
                                 (pawn && before.m_aSquares[move.m_nTo] == 0 && FileOf(move.m_nTo) != FileOf(move.m_nFrom));
            char buffer[kMoveTextSize] = {};
            MoveToText(move, buffer, piece, capture);
            text += buffer;
        }
        // Only the last move is tested for mate, as no move can follow one. Otherwise the checker
        // field of the side now to move decides: 64 gives "++", a square gives "+", and larger
        // values such as 0xFF give nothing.
        if (k + 1 == line.size() && IsCheckmate(after, false)) {
            text += "x";
        } else {
            const uint8_t checker = after.IsWhiteToMove() ? after.m_nWhiteChecker : after.m_nBlackChecker;
            if (checker == 64)
                text += "++";
            else if (checker < 64)
                text += "+";
        }
        text += ' ';
    }
    CopyTextToClipboard(window, text);
}

// ToText receives earlier variants as pointers into the problem's map, so the map must not change
// during the call. Without a main variant, the variants follow in map order, each given its
// predecessor.
std::wstring BuildVariantsText(const TChessProblem& problem, bool shortNotation, bool withComments,
                               const TChessboard* replayStart) {
    const TVariantMap& variants = problem.m_variants;
    std::wstring text;
    const TProblemVariant* previous = nullptr;
    // The main variant is found by its name in the current interface language; under another name
    // it is treated like the rest.
    const auto main = variants.find(MainVariantName(LanguageId.load()));
    if (main == variants.end()) {
        for (const auto& [name, variant] : variants) {
            text += variant.ToText(withComments, -1, true, previous, nullptr, replayStart, shortNotation) + L"\n";
            previous = &variant;
        }
        return text;
    }
    const TProblemVariant& mainVariant = main->second;
    text += mainVariant.ToText(withComments, -1, true, nullptr, nullptr, replayStart, shortNotation) + L"\n";
    previous = &mainVariant;
    // Longest common start first; the map's name order inside a group.
    std::vector<std::pair<size_t, const TProblemVariant*>> others;
    for (const auto& [name, variant] : variants)
        if (&variant != &mainVariant) others.emplace_back(CommonPrefix(variant, mainVariant), &variant);
    // Stability keeps the name order among equal prefixes: variants B, C and D sharing 1, 3 and 3
    // moves with the main one come out as C, D, B.
    std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Each variant gets both the main one and the one written just before it; for the first of
    // them these are the same.
    for (const auto& [prefix, variant] : others) {
        text += variant->ToText(withComments, -1, true, &mainVariant, previous, replayStart, shortNotation) + L"\n";
        previous = variant;
    }
    return text;
}

void CopyVariantsToClipboard(TMainWindow& window, bool shortNotation) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    bool withComments = false;
    // The question appears only if some move has a comment. Cancel returns before the board is
    // touched.
    if (CommentsPresent(*problem)) {
        const int answer = ClipboardBox(
            window, ClipboardText(L"Czy dodać także komentarze?", L"Do you want to include comments?", L"Хочете додати коментарі?"),
            TBoxKind::Question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        withComments = answer == QMessageBox::Yes;
    }
    const TChessboard* replayStart = nullptr;
    // While the problem is running the board stays where it is and ToText gets a null start.
    // Otherwise the board is first walked back, and the start position is passed for the replay.
    if (!IsProblemRunning(int(problem->m_nNumber), false)) {
        ReturnBoardToStart();
        replayStart = problem->m_pStartPosition;
    }
    CopyWideTextToClipboard(window, BuildVariantsText(*problem, shortNotation, withComments, replayStart));
}

void InitClipboardCommands(TMainWindow& window) {
    // The bound commands keep this pointer, so the window must outlive them.
    TMainWindow* w = &window;
    auto copyProblem = [w](bool withVariants, bool withTags) {
        int line = -1;
        uint8_t squares[64];
        // Only the answer of GetPreview counts here; the squares are dropped, because
        // CopyProblemToClipboard fetches the preview itself when given null.
        const TChessboard* position = GetPreview(line, squares) ? nullptr : WindowState().m_pShownPosition.load();
        CopyProblemToClipboard(*w, position, withVariants, withTags);
    };
    w->BindCommand(131, [w] { CopyFENToClipboard(*w, false); });
    w->BindCommand(612, [w] { CopyFENToClipboard(*w, true); });
    w->BindCommand(132, [copyProblem] { copyProblem(true, true); });
    w->BindCommand(610, [copyProblem] { copyProblem(true, true); });
    w->BindCommand(298, [copyProblem] { copyProblem(false, true); });
    w->BindCommand(299, [copyProblem] { copyProblem(false, false); });
    w->BindCommand(250, [w] { CopyProblemToClipboard(*w, nullptr, true, true); });
    w->BindCommand(251, [w] { CopyPreviewFENToClipboard(*w); });
    w->BindCommand(135, [w] { CopyMovesToClipboard(*w, false); });
    w->BindCommand(136, [w] { CopyMovesToClipboard(*w, true); });
    w->BindCommand(214, [w] { CopyVariantsToClipboard(*w, false); });
    w->BindCommand(216, [w] { CopyVariantsToClipboard(*w, true); });
    auto paste = [w](bool mirror) {
        TChessProblem* problem = CurrentProblem();
        if (!problem) return;
        // Whatever the paste throws ends in a message box and doesn't reach the code that runs the
        // command.
        try {
            PasteFromClipboard(*w, *problem, mirror);
        } catch (...) {
            ClipboardBox(*w,
                         ClipboardText(L"Błąd wczytywania danych ze schowka", L"Error pasting data from clipboard",
                                       L"Помилка завантаження даних із буфера обміну"),
                         TBoxKind::Error, QMessageBox::Information, QMessageBox::Ok);
        }
    };
    w->BindCommand(133, [paste] { paste(false); });
    w->BindCommand(620, [paste] { paste(false); });
    w->BindCommand(134, [paste] { paste(true); });
}
