// The answer of the Black-defence analysis shown to the user: status text,
// the reply played on the board, or a message when another problem is shown.
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/black_defence.h"
#include "gui/commands.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

// Language 0 selects Polish and 2 Ukrainian; every other value falls back to English. The setting
// is read on each call, so a text built later follows a change of language.
std::wstring ByLanguage(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    const int language = LanguageId.load();
    return language == 0 ? pl : language == 2 ? ua : en;
}

// The move is written for b as the position before it is played: the piece is read from the start
// square, and an occupied destination marks a capture. An en passant capture lands on an empty
// square and is therefore not flagged as one here.
std::wstring MoveTextOn(const TChessboard& b, const TChessMove& move) {
    char text[kMoveTextSize + 1] = {};
    // A square of 64 or more is replaced by 0 just for the two array reads; MoveToText still
    // receives the move unchanged.
    const uint8_t from = move.m_nFrom < 64 ? move.m_nFrom : 0;
    const uint8_t to = move.m_nTo < 64 ? move.m_nTo : 0;
    MoveToText(move, text, b.m_aSquares[from], b.m_aSquares[to] != 0);
    return AnsiToWide(text);
}

// Every move is rendered on the same board, so the list must hold alternatives for one position,
// not a sequence of moves.
std::wstring JoinMoves(const TChessboard& b, const std::vector<TChessMove>& moves) {
    // Long lists are cut where the text would pass 1,023 characters.
    constexpr size_t kLimit = 1023;
    std::wstring text;
    for (size_t i = 0; i < moves.size(); ++i) {
        std::wstring part = (i ? L", " : L"") + MoveTextOn(b, moves[i]);
        // Only whole moves are added. At 1,019 characters a part such as ", Kf7" would give 1,024
        // and ends the list, while a total of exactly 1,023 still fits.
        if (text.size() + part.size() > kLimit) break;
        text += part;
    }
    return text;
}

// A single move from square 0 to square 0 is a null move and counts as no answer.
// ReportBlackDefence relies on this test before it takes the front of the list.
bool IsNothingToShow(const std::vector<TChessMove>& moves) {
    return moves.empty() || (moves.size() == 1 && moves[0].m_nFrom == 0 && moves[0].m_nTo == 0);
}

} // namespace

// Builds the verdict sentence and, below it, the list of equally good moves. The first matching
// branch wins, so the narrower cases must stay above the general ones. b has to be the position
// before the reply, because the move texts are derived from it.
std::wstring FormatBlackDefenceText(TChessboard& b, const TBlackDefenceAnswer& a) {
    std::wstring m = JoinMoves(b, a.m_moves);
    if (a.m_bStopped)
        m += ByLanguage(L" (analiza zatrzymana przez użytkownika)", L" (stopped by user)", L" (зупинено користувачем)");
    // The register note is added only in the branches that end with x; the other sentences leave
    // it out even when the answer came from the register.
    const std::wstring x =
        a.m_bFromRegister ? ByLanguage(L" (z rejestru)", L" (from register)", L" (з реєстру)") : std::wstring();
    // A data value of -1 means there is none, and the search result decides. Otherwise the mate
    // must fit the plies left: with 6 left, a value of 5 holds, while 7 or 0 counts as refuted.
    const bool mateHolds =
        a.m_shDataValue == -1 ? a.m_nResult != 0 : (a.m_shDataValue > 0 && a.m_shDataValue <= b.m_shPliesLeft);
    std::wstring t;
    // Decided answers are handled first, and mateHolds plays no part in their wording.
    if (a.m_bDecided && a.m_bOnlyAvoidsShortMate)
        t = ByLanguage(L"Jedyna odpowiedź, po której nie ma szybkiego mata: ",
                       L"The only reply that prevents short mate: ", L"Єдина відповідь, яка заважає швидкому мату: ") +
            m;
    else if (a.m_bDecided && b.IsReplyKnownToLose(a.m_single))
        t = ByLanguage(L"Jedyna odpowiedź (nie stanowi obrony przed matem) : ",
                       L"The only reply (not a defence against mate) : ", L"Єдина відповідь (не захист від мата) : ") +
            m + x;
    else if (a.m_bDecided)
        t = ByLanguage(L"Jedyna odpowiedź: ", L"The only reply: ", L"Єдина відповідь: ") + m;
    else if (mateHolds && !a.m_bSingle)
        t = ByLanguage(L"Nie znaleziono obrony przed matem. Na najlepszą grę wygląda: ",
                       L"Not found any defence against mate. The best looks: ",
                       L"Не знайшов жодного захисту від мату. Найкращий вигляд: ") +
            m + x;
    else if (mateHolds && a.m_bOnlyAvoidsShortMate)
        t = ByLanguage(L"Jedyna odpowiedź, po której nie ma szybkiego mata (nie stanowi obrony przed matem) : ",
                       L"The only reply that prevents short mate (not a defence against mate) : ",
                       L"Єдина відповідь, яка заважає швидкому мату (не захист від мата) : ") +
            m + x;
    else if (mateHolds)
        t = ByLanguage(L"Jedyna odpowiedź (nie stanowi obrony przed matem) : ",
                       L"The only reply (not a defence against mate) : ", L"Єдина відповідь (не захист від мата) : ") +
            m + x;
    else
        t = ByLanguage(L"Mat w zadanej liczbie posunięć został obalony za pomocą: ",
                       L"Mate in the requested stipulation was refuted with: ",
                       L"Мат у вказаній кількості ходів відкидається за допомогою: ") +
            m + x;

    const std::wstring heading =
        ByLanguage(L"\nRównorzędne posunięcia: ", L"\nEquivalent moves: ", L"\nНе менш хороші ходи: ");
    // Entry 0 is skipped in both lists, so the heading appears only when at least one further move
    // exists. The equivalent moves are used without a data value, the data list with one.
    if (a.m_shDataValue == -1 && a.m_pEquivalent && a.m_pEquivalent->size() > 1) {
        t += heading;
        const std::vector<TAnnotatedMove>& q = *a.m_pEquivalent;
        for (size_t i = 1; i < q.size(); ++i) {
            // No mark precedes the first listed move. With four entries and a separator index of
            // 3, the text reads: entry 1, comma, entry 2, bar, entry 3.
            if (i >= 2) t += i == a.m_nSeparator ? L" | " : L", ";
            t += AnsiToWide(q[i].GetText());
        }
    } else if (a.m_shDataValue != -1 && a.m_pData && a.m_pData->size() > 1) {
        t += heading;
        const std::vector<TAnnotatedMove>& d = *a.m_pData;
        for (size_t i = 1; i < d.size(); ++i) {
            if (i >= 2) t += L", ";
            t += AnsiToWide(d[i].GetText());
        }
    }
    return t;
}

// Returns true only when the next solve has been started here for the main variant; each other
// path returns false. Which path is taken depends on whether the problem is still the one shown,
// and that is asked again after the move has been played.
bool ReportBlackDefence(TChessProblem& problem, uint32_t number, TChessboard& b, const TBlackDefenceAnswer& a) {
    TMainWindowState& state = WindowState();
    const std::wstring information = BoxCaption(TBoxKind::Information, LanguageId.load());

    if (IsNothingToShow(a.m_moves)) {
        if (IsProblemCurrent(&problem)) {
            // Without a move there is nothing to continue from, so the main variant run ends
            // before the box is shown.
            g_nMainVariantRunState = 0;
            WindowHost().ShowInformation(ByLanguage(L"Nie znaleziono żadnego ruchu", L"No valid move found",
                                                    L"Не знайдено жодного дійсного ходу "),
                                         information);
        }
        return false;
    }

    if (IsProblemCurrent(&problem)) {
        // The text is formatted before the reply is played, while b is still the position the
        // moves belong to.
        SetStatusMessage(FormatBlackDefenceText(b, a));
        RedrawProgressPanel(nullptr);

        PlayMoveOnBoard(a.m_moves.front(), g_bRegressionTestRunning.load() ? 100 : 800, &g_bCurrentProblemAnalysed);
        // The window may show no board meanwhile (a null read).
        const TChessboard* shown = state.m_pShownPosition.load();
        // Tested ahead of the main variant step, so that a repeated position does not start
        // another solve.
        if (shown && FindRepeatedEarlierPosition(*shown)) {
            SetStatusMessageFollowingLanguage(
                [] { return ByLanguage(L"Powtórzenie pozycji", L"Position repetition", L"Повторення позиції"); });
            RedrawProgressPanel(nullptr);
            WindowHost().ShowInformation(
                ByLanguage(L"Program wykrył powtórzenie pozycji.\nDla optymalizacji każde powtórzenie pozycji jest "
                           L"traktowane jako uniemożliwiające danie mata w zadanej liczbie posunięć i program kończy "
                           L"w takim przypadku analizę.",
                           L"Program detected position repetition.\nFor performance reasons every position "
                           L"repetition is assumed to prevent possibility of mate within the required stipulation "
                           L"and program stops analysis in such case.",
                           L"Програма виявила повторення позиції.\nЗ міркувань продуктивності передбачається, що "
                           L"кожне повторення позиції запобігає можливість сполучення в межах необхідної умови, і в "
                           L"такому випадку програма припиняє аналіз."),
                information);
            return false;
        }
        // The problem is compared again because another one may have become current while the move
        // was being played.
        if (g_nMainVariantRunState.load() == 1 && IsProblemCurrent(&problem)) {
            shown = state.m_pShownPosition.load();
            // The next solve needs plies left to search. Without them, or with no board shown, the
            // run state goes back to 0 below.
            if (shown && shown->m_shPliesLeft > 0) {
                WindowHost().Repaint(false);
                StartSolving(false, 0);
                return true;
            }
            g_nMainVariantRunState = 0;
        }
        return false;
    }

    // Another problem is shown: the reply goes onto this problem's own position.
    {
        // The lock covers both the filling of the slot and the change of the current position, so
        // other holders of it do not meet a half-written board.
        TCriticalSectionLock lock(g_csWindowState);
        // The plies left before the move choose the stack slot, the same rule RedoMoveOnBoard
        // follows. The copy keeps a pointer to b as its parent, so b has to outlive it.
        TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
        copy = b;
        copy.m_pParent = &b;
        TChessMove move = a.m_moves.front();
        // A refused move leaves the problem's current position as it was; the prepared copy is
        // simply not used.
        if (copy.MakeBlackMoveOutsideSearch(move)) problem.m_pCurrentPosition = &copy;
    }
    // At a quit the box would hold up the program's end until it is answered.
    if (g_bQuitStopsSolves.load()) return false;
    const std::wstring caption =
        ByLanguage(L"Wątek poszukujący obrony czarnych dla problemu ", L"Thread looking for black's defence in problem ",
                   L"Потік, який вирішує проблему ") +
        std::to_wstring(number) +
        ByLanguage(L" zakończył działanie sukcesem.", L" has completed successfully.", L" успішно завершено.");
    WindowHost().ShowInformation(
        ByLanguage(L"Znaleziono następujące posunięcia:", L"The following moves have been found:",
                   L"Було знайдено такі ходи:") +
            JoinMoves(b, a.m_moves),
        caption);
    return false;
}
