/*
 * Carries out the board menu commands: stepping through played moves, changing the problem type,
 * transforming the diagram, starting a game, and showing or exporting a position.
 * InitBoardCommands must run first, since it stores the window and binds the command numbers. Most
 * commands read the current problem and the shown position from the shared window state, act on
 * them, then repaint. Moves taken back go into a found-moves list under its lock, and redo takes
 * them from there. New positions are written into the search context's board stack, linked by
 * parent pointers that stepping back follows.
 */
#include "gui/board_commands.h"
#include "precalc/precalc_jobs.h"
#include "gui/source_hosts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "board/chessboard.h"
#include "gui/clipboard_commands.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/mate_search_thread.h"
#include "gui/navigation.h"
#include "gui/problem_file_paths.h"
#include "gui/problem_files.h"
#include "gui/problem_links.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "heuristics/special_heuristics.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/position_analysis.h"
#include "problem/problem_file.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

int g_nContextMenuPlyIndex = -1;

namespace {

// A QPointer becomes null when the window is destroyed, which is why its users test it first.
// Message boxes then go through WindowHost instead.
QPointer<TMainWindow> s_window;

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

void ShowInformationBox(const std::wstring& text) {
    const std::wstring caption = BoxCaption(TBoxKind::Information, LanguageId.load());
    if (s_window)
        s_window->ShowMessageBox(QString::fromStdWString(text), QString::fromStdWString(caption),
                                 QMessageBox::Information, QMessageBox::Ok);
    else
        WindowHost().ShowInformation(text, caption);
}

// The status text and the progress lines of the problem, as one change.
void ClearStatusAndProgressLines(int number) {
    SetStatusMessage(std::wstring());
    ClearProgressLines(number);
}

void RepaintAndRefresh() {
    WindowHost().Repaint(false);
    WindowHost().RefreshMenuState();
}

void SetSetupFinished(bool finished) {
    if (s_window) s_window->m_mouseInput.bSetupFinished = finished;
}

// The reference points into shared state, so callers hold m_foundMovesLock for as long as they use
// it.
TAnnotatedMoveVector& FoundMovesOf(TMainWindowState& state, int number) {
    return state.m_foundMoves[number];
}

// The status after a White move made on the board (Black to move): the same
// verdict as for a move made by hand.
std::wstring WhiteMoveVerdict(TChessboard& position) {
    // Verdicts exist only for problem type 1; other types, such as the type 4 set by
    // NewGameProblem, get an empty text. The order matters: stalemate first, then threats, then
    // mate, and finally the text for having no more moves.
    const TChessProblem* problem = position.m_pProblem;
    if (!problem || problem->m_nProblemType != 1) return std::wstring();
    if (position.IsBlackStalemated()) return Tr(L"Pat", L"Stalemate", L"Патова ситуація");
    // The board was copied from the position before the move, so its heuristic values are reset
    // and computed anew before the threat search runs on it.
    position.m_nSpecialHeuristics = 0;
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    std::wstring text;
    TThreatMap threats;
    // With no plies left there is no room for a threat, so the map stays empty.
    if (position.m_shPliesLeft > 0) position.FindThreats(7, threats);
    FormatThreats(text, threats, false);
    if (!text.empty()) return text;
    if (const uint8_t mate = IsCheckmate(position, true)) return AnsiStringToWide(GetMateQualitySuffix(mate));
    return GetNoMoreMovesText(position);
}

// Looks at the parent board, because on the current one the moved piece already covers whatever
// stood there. A null move has equal squares and is no capture. En passant is not counted either,
// as its target square was empty.
bool IsPieceKindCapture(const TChessboard& position) {
    const TChessboard* parent = position.m_pParent;
    return parent && position.m_move.m_nFrom != position.m_move.m_nTo &&
           parent->m_aSquares[position.m_move.m_nTo & 63] != 0;
}

// Whether the precalculated data may serve the edited diagram.
bool MayUsePrecalculatedData(TChessboard& position) {
    // Up to five men always qualify and an empty board never does. Larger positions must pass the
    // tests below, which differ for the root and for positions reached by a move.
    int men = 0;
    for (uint8_t count : position.m_aPieceCounts) men += count;
    if (men == 0) return false;
    if (men <= 5) return true;
    const bool root = position.m_shPliesLeft == position.m_shPliesAtRoot;
    // Without the single-queen heuristic, a position below the root qualifies only right after a
    // capture or a promotion, and Black must also be blocked. The variant with the queen lifted is
    // tried only above 7 plies.
    if (!position.HasSpecialHeuristic(SH_SINGLEQUEENMATE)) {
        if (!root && !IsPieceKindCapture(position) && (position.m_move.m_nPromotion & 0x1F) == 0) return false;
        const bool queenLifted = position.m_shPliesLeft > 7 && IsBlackBlockedWithQueenLifted(position);
        if (!queenLifted && !position.IsBlackBlockedWithoutWhiteQueen(true)) return false;
    }
    if (root) return true;
    if (position.m_aPieceCounts[0] == 0) return false;
    if (!IsPieceKindCapture(position) || position.m_move.IsNull()) return true;
    const TSearchContext* context = position.m_pContext;
    const uint8_t target = position.m_move.m_nTo;
    // A capture on a fixed square rules the data out unless that square is also among the free
    // pawn squares.
    if (context && context->m_aSingleQueenFixedSquares.Contains(target) &&
        !context->m_aSingleQueenFreePawnSquares.Contains(target))
        return false;
    return true;
}

// The transform of the start position, undone by the entry it records.
template <class Transform>
void RunStartPositionTransform(Transform transform) {
    // Shared frame of the shift, rotate and colour swap commands. It refuses to run during
    // solving, a main variant run or a variant animation, since all of these work on the positions
    // it would change.
    TChessProblem* problem = CurrentProblem();
    if (!problem || !problem->m_pStartPosition) return;
    if (IsCurrentProblemBeingSolved() || g_nMainVariantRunState.load() != 0 ||
        g_nVariantAnimationState.load() != 0) {
        ShowAnalysisPendingMessage();
        return;
    }
    TChessboard* start = problem->m_pStartPosition;
    // The user is asked only when a later position is on the board, because the command then first
    // leaves that position. Refusing changes nothing.
    if (WindowState().m_pShownPosition.load() != start) {
        if (!ConfirmStartPositionOperation()) return;
        ReturnToStartPosition(false, true);
    }
    // Found moves belong to the old diagram, so they are cleared. The undo entry has to be made
    // before the transform, or it would record the changed board.
    ClearFoundMoves(int(problem->m_nNumber));
    PushUndoEntry(*start, true);
    transform(*problem);
    // A diagram the transform left unsolvable is reported by its next check.
    RepaintAndRefresh();
}

void SetProblemType(bool selfmate) {
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    // The plies are changed on the start position, so all played moves are taken back first. The
    // found moves are kept.
    ReturnToStartPosition(false, true);
    // Kept from before the conversion, because the branches below overwrite the problem's own
    // count.
    const int plies = problem->m_shPlies;
    int boardPlies;
    if (!selfmate) {
        if (problem->m_nProblemType == 2) {
            // A selfmate shortened to one ply (s#1 less a move) would give
            // -1, stored as 65,535 plies: far beyond the board stack's 599
            // slots, which the search indexes by ply.
            problem->m_shPlies = uint16_t(std::max(1, 2 * (plies / 2) - 1));
            // The registers are emptied only when the type really switches between 1 and 2, as
            // their contents were gathered for the other kind of mate.
            problem->m_tempRegister.Clear(0, false);
            g_globalRegisterSet.ReleaseRegisters(false);
        }
        problem->m_nProblemType = 1;
        // Rounds an even count down to an odd one, so that White is to move at the root: 4 gives
        // 3, and 5 stays 5.
        boardPlies = (problem->m_shPlies + 1) / 2 * 2 - 1;
    } else {
        if (problem->m_nProblemType == 1) {
            // The old plies become full moves, rounded up: 5 plies give 3 moves.
            problem->SetSelfmateMoves((plies + 1) / 2);
            problem->m_tempRegister.Clear(0, false);
            g_globalRegisterSet.ReleaseRegisters(false);
        }
        problem->m_nProblemType = 2;
        // Rounds up to an odd count here: 4 gives 5, and 5 stays 5.
        boardPlies = (problem->m_shPlies & ~1) + 1;
    }
    if (TChessboard* shown = WindowState().m_pShownPosition.load()) {
        // Both counts get the same value, because their difference is the number of moves made,
        // which must be 0 at the start.
        shown->m_shPliesAtRoot = uint16_t(boardPlies);
        shown->m_shPliesLeft = uint16_t(boardPlies);
    }
    RepaintAndRefresh();
}

} // namespace

std::wstring GetDefaultProblemFilePath() { return (GetStartupDirectory() / "myChessProblems.cp").wstring(); }

std::wstring GetSampleProblemFilePath() { return (GetStartupDirectory() / "sample_problems.cp").wstring(); }

// Takes back one move and stores it for RedoMoveOnBoard. Does nothing at the start position or
// when no move has been made, so callers that need to know must compare the shown position before
// and after.
void StepBackOnBoard(bool bClearStatus, bool bNoTablebaseQuery) {
    TMainWindowState& state = WindowState();
    TChessProblem* problem = CurrentProblem();
    TChessboard* shown = state.m_pShownPosition.load();
    if (!problem || !shown || shown == problem->m_pStartPosition) return;
    // Moves made are the plies at the root less those left: 5 and 3 give 2. A zero or negative
    // difference ends the command.
    const int16_t made = int16_t(shown->m_shPliesAtRoot - shown->m_shPliesLeft);
    if (made < 1) return;
    TAnnotatedMove taken;
    // Read before ShowProblem switches the board, while the move is still the last one of the
    // shown position.
    shown->GetLastMoveText(taken.m_move, taken.m_sText);
    {
        std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
        AddFoundMoveUnique(FoundMovesOf(state, int(problem->m_nNumber)), taken);
    }
    // After two or more moves the parent board is shown. After one move, or without a parent, it
    // is the problem's own start position, which ReturnToStartPosition recognises by its pointer.
    if (made > 1 && shown->m_pParent) {
        ShowProblem(const_cast<TChessboard*>(shown->m_pParent), false, bNoTablebaseQuery);
    } else {
        ShowProblem(problem->m_pStartPosition, false, bNoTablebaseQuery);
        // Back at the start the board stays in play mode.
        SetSetupFinished(true);
    }
    if (bClearStatus) ClearStatusAndProgressLines(int(problem->m_nNumber));
    RepaintAndRefresh();
}

// Replays the last entry of the found-moves list on a new board. A move that fails the checks
// stays in the list; one that passes them is removed, even if making it then fails.
void RedoMoveOnBoard(bool bNoTablebaseQuery) {
    TMainWindowState& state = WindowState();
    TChessProblem* problem = CurrentProblem();
    TChessboard* shown = state.m_pShownPosition.load();
    if (!problem || !shown) return;
    const std::vector<TAnnotatedMove> found = GetFoundMoves(int(problem->m_nNumber));
    if (found.empty()) return;
    TChessMove move = found.back().m_move;
    // The new position goes into the board-stack slot of the plies left: a
    // slot outside the stack would be written past its end.
    const bool slotValid =
        shown->m_pContext && shown->m_shPliesLeft > 0 && shown->m_shPliesLeft < kBoardStackSize;
    // The slot test comes first and short-circuits the rest. The set-up has to precede TryMove,
    // which tests the move on the prepared position.
    if (!slotValid || !shown->TrySetUpFromSquares(false) || !TryMove(*shown, move)) {
        ShowInformationBox(Tr(L"Nieprawidłowe posunięcie", L"Illegal move", L"Незаконний хід"));
        return;
    }
    TChessboard* next = &shown->m_pContext->m_aBoardStack[shown->m_shPliesLeft];
    *next = *shown;
    // Set after the copy, which would otherwise carry over the parent of the shown board.
    // StepBackOnBoard follows this link.
    next->m_pParent = shown;
    // An odd number of plies left means White is to move, which is why the root counts set in this
    // file are kept odd.
    const bool whiteMove = (shown->m_shPliesLeft & 1) != 0;
    bool made;
    std::wstring status;
    if (whiteMove) {
        made = next->MakeWhiteMoveOutsideSearch(move) != 0;
        if (made) status = WhiteMoveVerdict(*next);
    } else {
        made = next->MakeBlackMoveOutsideSearch(move);
    }
    // The copy of a refused move may be half made (the make-move leaves it to
    // be discarded): the board keeps showing the position before it.
    if (made) ShowProblem(next, false, bNoTablebaseQuery);
    {
        // Dropped also when the make-move refused it: it cannot be redone.
        std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
        // The list is fetched again under the lock, since the earlier one was a copy and entries
        // may have gone meanwhile; hence also the test for empty.
        std::vector<TAnnotatedMove>& list = FoundMovesOf(state, int(problem->m_nNumber)).m_moves;
        if (!list.empty()) list.pop_back();
    }
    // After a Black move or a refused move the text is empty, which clears the previous status.
    SetStatusMessage(status);
    RepaintAndRefresh();
}

// Walks back one move at a time rather than jumping, so that each move taken back reaches the
// found-moves list.
void ReturnToStartPosition(bool bClearFoundMoves, bool bClearStatus) {
    TMainWindowState& state = WindowState();
    TChessProblem* problem = CurrentProblem();
    if (!problem) return;
    for (;;) {
        const TChessboard* shown = state.m_pShownPosition.load();
        if (!shown || shown == problem->m_pStartPosition || shown->m_shPliesAtRoot == shown->m_shPliesLeft) break;
        // Only the last step asks the tablebase.
        const bool parentNotRoot = shown->m_pParent && shown->m_pParent->m_shPliesLeft != shown->m_shPliesAtRoot;
        StepBackOnBoard(bClearStatus, parentNotRoot);
        // A step that does not move the board would repeat for ever.
        if (state.m_pShownPosition.load() == shown) break;
    }
    // Has to follow the loop, because the steps themselves add entries. With false the list stays
    // filled and the moves can be redone.
    if (bClearFoundMoves) ClearFoundMoves(int(problem->m_nNumber));
}

// Shows the number of men on each side and, where data exist, the verdict for the diagram. A
// diagram that cannot be set up still gets its counts, as these are taken from the squares
// beforehand.
void ShowPositionSummary(const TChessboard& diagram) {
    // The summary works on its own copy: the set-up and the data flag below
    // must not change the diagram being edited.
    TChessboard position = diagram;
    int white = 0, black = 0;
    for (uint8_t code : position.m_aSquares) {
        if (code & 0x40)
            ++white;
        else if (code)
            ++black;
    }
    // Here -1 means no verdict and 0 means no mate; a positive value is turned into a number of
    // moves at the end.
    int verdict = -1;
    bool setUp = false;
    try {
        position.SetUpFromSquares(true);
        setUp = true;
    } catch (...) {
    }
    if (setUp && position.m_nBlackChecker == 0xFF) {
        SetStatusMessage(Tr(L"Odczyt danych prekalkulowanych dla tego typu pozycji...",
                            L"Reading precalculated data...", L"Читання попередньо обчислених даних..."));
        // Shown before a data file may take seconds to load.
        if (s_window) s_window->repaint();
        try {
            // No data are read while a generation or verification runs: it
            // unloads registers without waiting for their users.
            if (MayUsePrecalculatedData(position) && !IsPrecalcJobRunning()) {
                // The holder keeps the register for this scope, so the pointer taken from it must
                // not be used after the block.
                TGlobalRegisterHolder holder(GetGlobalRegister(&position));
                if (TGlobalRegister* reg = holder.Get()) {
                    position.m_shSearchFlags |= 0x800;
                    // Positions with castling or en passant possibilities get no verdict, even
                    // when a register is available.
                    verdict = position.IsFreeOfCastlingAndEnPassant() ? reg->IsMateByIndex(&position) : -1;
                } else {
                    position.m_shSearchFlags &= uint16_t(~0x800);
                }
            } else {
                position.m_shSearchFlags &= uint16_t(~0x800);
            }
        } catch (...) {
            // A data file that cannot be read ends the lookup, not the
            // command (an exception out of it would end the program).
            verdict = -1;
        }
        const TChessProblem* problem = CurrentProblem();
        // Removes the reading message before the result is written; -1 stands in when there is no
        // current problem.
        ClearStatusAndProgressLines(problem ? int(problem->m_nNumber) : -1);
        WindowHost().Repaint(false);
    }
    std::wstring status = std::to_wstring(white) + L"+" + std::to_wstring(black);
    if (verdict != -1) {
        status += L"  DB: ";
        // The verdict is halved and one is added: 1 gives #1, 3 gives #2 and 5 gives #3.
        status += verdict == 0 ? Tr(L"Brak mata w tej pozycji", L"No checkmate in this position", L"Без мата в цій позиції")
                               : L"#" + std::to_wstring(verdict / 2 + 1);
    }
    SetStatusMessage(status);
    WindowHost().Repaint(false);
}

void NewGameProblem() {
    TMainWindowState& state = WindowState();
    CloseDescriptionEditor(false);
    CloseMoveCommentEditor(false);
    // A return value of 1 abandons the command before anything has been created, although the two
    // editors are closed by then.
    if (s_window && AskSaveChanges(*s_window) == 1) return;
    auto problem = std::make_shared<TChessProblem>();
    TChessboard* start = problem->m_pStartPosition;
    SetUpInitialGamePosition(*start);
    // 255 is odd, so White moves first under the parity rule used by RedoMoveOnBoard.
    start->m_shPliesLeft = 255;
    start->m_shPliesAtRoot = 255;
    start->TrySetUpFromSquares(true);
    // One above the highest number taken, and never below 1 even if the query returns a negative
    // value.
    const int number = std::max(GetHighestTakenProblemNumber(), 0) + 1;
    problem->m_nNumber = uint32_t(number);
    problem->m_nProblemType = 4;
    problem->m_shPlies = 255;
    problem->m_shSearchPlies = 255;
    {
        // Insertion and the change of current problem happen under one lock, as the iterator
        // handed over points into the collection. The collection's shared pointer then keeps the
        // start board alive after this function returns.
        TCriticalSectionLock lock(state.m_collectionLock);
        auto [it, inserted] = state.m_collection.m_problems.insert_or_assign(number, problem);
        (void)inserted;
        SetCurrentProblem(it);
    }
    ShowProblem(start, false, false);
    SetSetupFinished(false);
    SnapshotCurrentProblem(true);
    RepaintAndRefresh();
}

void ShowAnalysisPendingMessage() {
    ShowInformationBox(Tr(L"Analiza problemu w toku - modyfikacja pozycji nie jest możliwa.",
                          L"Analysis pending - position modification is not possible",
                          L"Аналіз очікується - зміна позиції неможлива"));
}

// True only when the user agrees. The main window offers OK and Cancel; without it the host asks a
// yes-or-no question.
bool ConfirmStartPositionOperation() {
    const std::wstring text = Tr(L"Operacja będzie wykonana na pozycji startowej problemu. Czy chcesz kontynuować?",
                                 L"Operation will be performed on a starting position of the problem. Do you want "
                                 L"to continue?",
                                 L"Операція буде виконана на початковій позиції проблеми. Ви хочете продовжити?");
    const std::wstring caption = BoxCaption(TBoxKind::Question, LanguageId.load());
    if (!s_window) return WindowHost().AskYesNo(text, caption);
    return s_window->ShowMessageBox(QString::fromStdWString(text), QString::fromStdWString(caption),
                                    QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void ShiftPositionCommand(int8_t step) {
    // A piece pushed off the board is lost; the undo entry brings it back.
    RunStartPositionTransform([step](TChessProblem& problem) { problem.ShiftPosition(step); });
}

void RotatePositionCommand() {
    RunStartPositionTransform([](TChessProblem& problem) { problem.RotatePosition(); });
}

void SwapColoursCommand() {
    RunStartPositionTransform([](TChessProblem& problem) { problem.SwapColours(); });
}

// Writes the position as a search address for PDB ('P') or YACPDB ('Y'); any other letter gives an
// empty string, which the caller takes as nothing to open. In a square's byte the low five bits
// are the kind, 0x40 is White and 0x80 is Black.
std::string BuildDatabaseLookUpUrl(const uint8_t* squares, char cDatabase) {
    const bool yacpdb = cDatabase == 'Y';
    if (!yacpdb && cDatabase != 'P') return std::string();
    // Kinds: 1 king, 2 pawn, 4 bishop, 8 rook, 12 queen, 16 knight.
    auto letter = [yacpdb](uint8_t code) -> char {
        switch (code & 0x1F) {
        case 1: return 'K';
        case 2: return yacpdb ? 'P' : 'B';
        case 4: return yacpdb ? 'B' : 'L';
        case 8: return yacpdb ? 'R' : 'T';
        case 12: return yacpdb ? 'Q' : 'D';
        case 16: return yacpdb ? 'N' : 'S';
        default: return 0;
        }
    };
    // PDB expects German letters, YACPDB English ones. A white queen on square 3 becomes wDd1 or
    // wQd1, and a black knight on square 62 becomes sSg8 or bNg8.
    auto token = [&](int square, bool white) {
        std::string text;
        text += white ? 'w' : (yacpdb ? 'b' : 's');
        text += letter(squares[square]);
        text += char('a' + (square & 7));
        text += char('1' + (square >> 3));
        return text;
    };
    std::string query;
    auto append = [&query](const std::string& text) {
        // The separating space is already percent-encoded, because the query goes into the address
        // as it is.
        if (!query.empty()) query += "%20";
        query += text;
    };
    for (const bool white : {true, false}) {
        const uint8_t colour = white ? 0x40 : 0x80;
        // The king leads each side's list and the other men follow in square order. A side without
        // a king just lists its men, and the skip below then matches no square.
        int king = -1;
        for (int square = 0; square < 64 && king < 0; ++square)
            if ((squares[square] & colour) && (squares[square] & 0x1F) == 1) king = square;
        if (king >= 0) append(token(king, white));
        for (int square = 0; square < 64; ++square)
            if ((squares[square] & colour) && square != king && letter(squares[square])) append(token(square, white));
    }
    if (yacpdb) return std::string("https://") + kYacpdbHost + "/#q/Matrix(%22" + query + "%22)/1";
    return std::string("https://") + kPdbHost + "/search.jsp?expression=POSITION%3D%27" + query + "%27";
}

void LookUpPositionInDatabase(char cDatabase) {
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!shown) return;
    const std::string url = BuildDatabaseLookUpUrl(shown->m_aSquares, cDatabase);
    if (!url.empty()) OpenWebAddress(url);
}

bool StartProgramInstance(const std::string& argument) {
    const QString program = QCoreApplication::applicationFilePath();
    // When the hook is set it replaces the real process start and its result is returned.
    if (g_startProcessHook) return g_startProcessHook(program.toStdString(), {argument});
    // Detached, so the new instance keeps running after this one closes. The argument is passed as
    // a list element, so spaces in it do not split it.
    return QProcess::startDetached(program, {QString::fromStdString(argument)},
                                   QString::fromStdString(GetStartupDirectory().string()));
}

void ShowPositionInNewInstance() {
    TChessProblem* problem = CurrentProblem();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    if (!shown) return;
    const TChessboard* start = problem && problem->m_pStartPosition ? problem->m_pStartPosition : shown;
    // The position of the progress line under the mouse when the menu opened.
    const TPreviewedLine preview = ProgressPanel().PreviewedLine();
    const int index = preview.m_shIndex;
    // Never below 0: a negative count would be written as 65,535 plies.
    const int left = std::max(0, int(start->m_shPliesAtRoot) - index - 1);
    // The first count is the plies already played, the second those remaining: with 5 at the root
    // and index 1 they are 2 and 3.
    const std::wstring text = PositionToProblemText(uint16_t(index + 1), uint16_t(left),
                                                    problem ? problem->m_description : std::wstring(),
                                                    preview.m_aSquares);
    if (text.empty()) return;
    const std::string prefix = problem ? std::to_string(problem->m_nNumber) + "_" : std::string();
    std::string path = prefix;
    const std::wstring body = L"1 " + text;
    // The path goes in holding only the number prefix and is used afterwards as the file to open,
    // so the new instance starts only if writing succeeded.
    if (WriteTempProblemFile(path, &body, CommentCompatibilityMode.load() != 0))
        StartProgramInstance(path);
}

std::string BuildPositionIdText(const uint8_t* squares, bool withFen, const TChessboard* board) {
    const std::string id = ToAlphanum6(TChessboardId(squares));
    std::string text = " Id: " + id;
    text += LanguageId.load() == 0 ? "\n Id (jako unikalna nazwa pliku): " : "\n Id (as a unique file name): ";
    // Ids that differ only in letter case would clash as file names where case is ignored, so a
    // suffix derived from the id's case is added.
    text += id + "." + CaseMaskToAlphanum5(id);
    if (withFen && board) text += "\n FEN code: " + ToFENString(*board, true);
    return text;
}

void ShowPositionId() {
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    uint8_t preview[64];
    // The board shows the hovered progress line's position while there is one.
    const bool previewed = ProgressPanel().PreviewSquares(preview);
    if (!previewed && !shown) return;
    std::string text;
    try {
        // A previewed line supplies squares only, so it gets no FEN, which needs a whole board.
        // The previewed position takes precedence over the shown one.
        text = previewed ? BuildPositionIdText(preview, false, nullptr)
                         : BuildPositionIdText(shown->m_aSquares, true, shown);
    } catch (...) {
        // A square byte that is no piece has no id; the exception would
        // otherwise leave the command and end the program.
        return;
    }
    if (s_window) CopyTextToClipboard(*s_window, text);
    ShowInformationBox(AnsiStringToWide(text));
}

// The extended height grows with the length of the problem: 60 plies give 639, 61 to 128 give 709,
// and 129 or more give 959.
int ProgressPanelWindowHeight(bool extended, int pliesAtRoot) {
    if (!extended) return kBaseWindowHeight;
    return pliesAtRoot < 61 ? 639 : pliesAtRoot < 129 ? 709 : 959;
}

// With true the size is switched; with false the current extended size is only applied again, and
// the result is false if the panel is not extended.
bool ToggleProgressPanelSize(bool bToggle) {
    auto& extended = g_bProgressPanelExtended;
    if (bToggle)
        extended.store(extended.load() ? 0 : 1);
    else if (!extended.load())
        return false;
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    // Read after the switch above, so the height matches the new state. Without a shown position
    // the shortest length is assumed.
    const int height = ProgressPanelWindowHeight(extended.load() != 0, shown ? shown->m_shPliesAtRoot : 0);
    if (s_window && s_window->centralWidget()) {
        // Qt adds the frame itself: the client grows by the outer difference.
        s_window->centralWidget()->setFixedSize(s_window->ClientWidth(),
                                                TMainWindow::kClientHeight + height - kBaseWindowHeight);
        s_window->update();
    }
    WindowHost().Repaint(false);
    return true;
}

void ReapplyEnlargedLayout() {
    // The height depends on the plies of the shown position, so an extended panel may need another
    // size after a different problem is shown.
    if (g_bProgressPanelExtended.load()) ToggleProgressPanelSize(false);
}

// The handlers capture nothing and look up the problem and position when they run, so they keep
// working as these change.
void InitBoardCommands(TMainWindow& window) {
    s_window = &window;
    TWindowStateHooks& hooks = WindowState().m_hooks;
    hooks.m_stepBackOnBoard = [](bool bNoTablebaseQuery) {
        // StepBackOnBoard returns nothing, so the hook compares the shown position before and
        // after to report whether the board moved.
        const TChessboard* before = WindowState().m_pShownPosition.load();
        StepBackOnBoard(false, bNoTablebaseQuery);
        return WindowState().m_pShownPosition.load() != before;
    };
    hooks.m_fitExtendedPanel = [] { ToggleExtendedPanel(false); };
    window.BindCommand(150, [] { StepBackOnBoard(true, false); });
    window.BindCommand(151, [] { RedoMoveOnBoard(false); });
    window.BindCommand(195, [] { SetProblemType(false); });
    window.BindCommand(196, [] { SetProblemType(true); });
    window.BindCommand(166, [] { NewGameProblem(); });
    window.BindCommand(138, [] { SwapColoursCommand(); });
    window.BindCommand(139, [] { RotatePositionCommand(); });
    // Squares are numbered along the ranks, eight to a rank, so a step of 1 is one file and a step
    // of 8 is one rank.
    window.BindCommand(295, [] { ShiftPositionCommand(-1); });
    window.BindCommand(296, [] { ShiftPositionCommand(1); });
    window.BindCommand(297, [] { ShiftPositionCommand(8); });
    window.BindCommand(305, [] { ShiftPositionCommand(-8); });
    window.BindCommand(232, [] { LookUpPositionInDatabase('P'); });
    window.BindCommand(233, [] { LookUpPositionInDatabase('Y'); });
    window.BindCommand(252, [] { ShowPositionInNewInstance(); });
    window.BindCommand(183, [] { ShowPositionId(); });
    for (int id : {192, 639}) window.BindCommand(id, [] { ToggleProgressPanelSize(true); });
    // Both refuse by themselves while solving, unless only text would change.
    window.BindCommand(208, [] { UndoLastChange(); });
    window.BindCommand(209, [] { RedoLastChange(); });
}
