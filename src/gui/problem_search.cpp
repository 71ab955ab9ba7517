/*
 * Walks the collection and collects the numbers of the problems that pass every filter of the
 * arguments. The tests on text, tags, stipulation and counts come first; a problem is analysed
 * only when a heuristic or forced safe mode is asked for. AnalyseProblemHeuristics then sets the
 * problem up as for a solve, and RelaxProblemHeuristics loosens its set step by step from there,
 * so it must come second. A FEN without an exact match can lead to a second, tolerant walk. The
 * outcome is placed in g_problemSearchResults, and g_bProblemSearchRunning must be set before the
 * call or nothing is found.
 */
#include "gui/problem_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

#include "platform/file_ops.h"
#include "board/chessboard.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "problem/fen.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

TProblemSearchResults g_problemSearchResults;
// Read before each problem. Clearing it ends the walk there, and the matches found so far are
// still published.
std::atomic<bool> g_bProblemSearchRunning{false};

// Same order as kCountNames and the values computed in SearchProblems; all three must change
// together. A range equal to its entry here counts as not set.
const TCountRange kNeutralCounts[12] = {{3, 64}, {2, 64}, {2, 63}, {1, 63}, {1, 63}, {1, 63},
                                        {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}};

void ResetSearchResults(TProblemSearchResults& results) { results = TProblemSearchResults{}; }

namespace {

// A regular expression is matched against at most this much of a
// description: the library's matcher recurses per character, and a long
// description must not exhaust the GUI thread's stack.
constexpr size_t kMaxMatchedDescription = 2000;

const char* const kCountNames[12] = {"pieces",        "figures",      "white pieces",       "black pieces",
                                     "white figures", "black figures", "major figures",      "white major figures",
                                     "black major figures", "pawns",  "white pawns",        "black pawns"};

std::wstring UpperAscii(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    return s;
}

std::wstring Tr(const wchar_t* pl, const wchar_t* en, const wchar_t* uk) {
    return SelectTextByLanguage(std::wstring(pl), std::wstring(en), std::wstring(uk));
}

std::wstring Widen(const std::string& s) { return AnsiStringToWide(s); }

// The logs of a search: the problem under analysis, and the matches.
struct TSearchLogs {
    FILE* m_pMatches = nullptr;
    TSearchLogs() {
        if (FILE* f = OpenOwnFile("SearchHeuristics.log", TOwnAccess::Write)) std::fclose(f);
        m_pMatches = OpenOwnFile("SearchProblems.log", TOwnAccess::Write);
    }
    ~TSearchLogs() {
        if (m_pMatches) std::fclose(m_pMatches);
    }
    // Opened and closed for each number, before its analysis starts, so the last line names the
    // problem at work even if the program ends there.
    void Analysed(int number) {
        if (FILE* f = OpenOwnFile("SearchHeuristics.log", TOwnAccess::Append)) {
            std::fprintf(f, "%d\n", number);
            std::fclose(f);
        }
    }
    void Matched(int number, bool withText, const std::string& text) {
        if (!m_pMatches) return;
        std::fprintf(m_pMatches, "%d\n", number);
        if (withText) std::fprintf(m_pMatches, "%s\n", text.c_str());
        std::fflush(m_pMatches);
    }
};

// QuickMode for the search's duration.
struct TQuickModeHold {
    // Initialised before the constructor's body runs, so it holds the value from before the
    // change. The destructor writes it back even when `on` was false.
    uint8_t m_nSaved = QuickMode.load();
    explicit TQuickModeHold(bool on) {
        if (on) QuickMode = 1;
    }
    ~TQuickModeHold() { QuickMode = m_nSaved; }
};

// 0 when the king-on-edge heuristic is off or not strict, otherwise 1 plus
// m_bDontLetKingMoveExceptions: 1 with the flag at 0, 2 with it at 1.
uint8_t KingMode(const TChessboard& start) {
    if (!(start.m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) || !start.m_pContext ||
        start.m_pContext->m_bStrictKingOnEdge == 0)
        return 0;
    return uint8_t(1 + start.m_pContext->m_bDontLetKingMoveExceptions);
}

std::string HeuristicText(const TChessboard& start) {
    std::string text;
    SpecialHeuristicsToText(text, start, QuickMode.load());
    return text;
}

// How the search text is compared. It is tried as FEN first, then as a board id, and is taken as
// description text only when both fail.
enum class TTextKind { None, Fen, Id, Description };

} // namespace

// Goes through the start of a solve: prepares the position, generates White's root moves and lets
// FilterRootMoves work on them, then reads the heuristics left on the position. It changes the
// problem itself: run state, current position and temporary register. For a missing problem or
// position the result is empty, and verify and kingMode stay as the caller set them.
THeuristicAnalysis AnalyseProblemHeuristics(int number, int8_t& verify, uint8_t& kingMode, bool notCurrent) {
    TProblemMap& problems = WindowState().m_collection.m_problems;
    const auto it = problems.find(number);
    if (it == problems.end() || !it->second || !it->second->m_pStartPosition) return {};
    TChessProblem& problem = *it->second;
    TChessboard* pStart = problem.m_pStartPosition;
    ClearFoundMoves(number);
    // Captures pStart by reference, so the call at the end reads the position that
    // PrepareForSolving returned and not the one looked up first.
    const auto outputs = [&] {
        if (pStart->m_pContext) verify = pStart->m_pContext->m_nVerifyHeuristics;
        kingMode = KingMode(*pStart);
    };
    if (pStart->m_nBlackChecker != kNoSquare) {
        outputs();
        return {};
    }
    problem.m_nRunState = RS_RUN;
    const uint16_t plies = pStart->m_shPliesAtRoot;
    // Fewer than 15 plies take 16,384 buckets. From 15 plies it is 524,288, and 4,194,304 only
    // from 23 plies with a limit above 8192 MiB: a problem of 29 plies with a limit of 8192 still
    // gets 524,288.
    const uint32_t buckets =
        plies < 15 ? 0x4000u : (plies < 23 || TempRegisterLimitMiB.load() <= 8192) ? 0x80000u : 0x400000u;
    problem.m_tempRegister.Resize(buckets, true);
    problem.m_pCurrentPosition = problem.m_pStartPosition;
    // The per-solve state goes as at the start of a solve. The start position
    // is built anew when the thread count changed: it then has its squares
    // alone, and is set up as a solve sets it up.
    const TChessboard* const before = pStart;
    pStart = problem.PrepareForSolving(0);
    if (pStart != before) pStart->PrepareSolvingStart(problem.m_shPlies, true);
    TChessboard& start = *pStart;
    TChessMove moves[256];
    uint8_t count = 0;
    if (start.m_nWhiteChecker != kNoSquare) {
        count = start.GenerateWhiteCheckEvasions(moves);
    } else {
        // Stops below the array's end: a diagram with many officers could
        // have more moves than it holds (an out-of-bounds write).
        for (int s = 0; s < 64 && count < 200; ++s) count += start.GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    start.m_nRootKind = 1;
    if (start.m_shPliesLeft > 3 && start.m_pContext) {
        // The flag holds for FilterRootMoves alone, so it is cleared on the exception path too,
        // before the exception goes on to the caller.
        start.m_pContext->m_bNoRootProof = 1;
        int decided = 0;
        try {
            start.FilterRootMoves(count, moves, &decided);
        } catch (...) {
            start.m_pContext->m_bNoRootProof = 0;
            throw;
        }
        start.m_pContext->m_bNoRootProof = 0;
    }
    if (notCurrent) {
        problem.m_tempRegister.Clear(0, true);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    outputs();
    return {start.m_nSpecialHeuristics, problem.m_bSafeMode.load()};
}

// Takes one relaxation step on the position AnalyseProblemHeuristics left behind. An empty result
// means that no step was possible or that the step left no heuristic; the caller's loop ends on
// either. The top bit of the step's code marks time dependence: 0x81 gives true, 0x01 false.
TRelaxationStep RelaxProblemHeuristics(int number, int8_t& verify) {
    TProblemMap& problems = WindowState().m_collection.m_problems;
    const auto it = problems.find(number);
    if (it == problems.end() || !it->second || !it->second->m_pStartPosition) return {};
    TChessboard& start = *it->second->m_pStartPosition;
    const uint8_t r = TryRelaxSpecialHeuristics(&start);
    if (r == 0) return {};
    if (start.m_pContext) verify = start.m_pContext->m_nVerifyHeuristics;
    return {start.m_nSpecialHeuristics, (r & 0x80) != 0};
}

void SearchProblems(const TProblemSearchArgs& a) {
    // The progress serves the window's events: a reload asked meanwhile
    // would free the problems the loop walks, so the question waits.
    struct TSearching {
        TSearching() { g_solverStartIndicators.m_bProblemSearch = 1; }
        ~TSearching() { g_solverStartIndicators.m_bProblemSearch = 0; }
    } searching;
    TQuickModeHold quick(a.m_bForcedSafeModeOnly);
    TSearchLogs logs;
    ResetSearchResults(g_problemSearchResults);

    // The kind of the text.
    TTextKind kind = TTextKind::None;
    std::string placement;
    uint8_t letters = 0;
    uint8_t idBoard[64];
    if (!a.m_sText.empty()) {
        const std::string narrow = WideToAnsi(a.m_sText);
        if (IsValidFEN(narrow)) {
            placement = TrimSpaces(narrow);
            // Only the placement field is compared, so the side to move and the fields behind it
            // have no influence on a match.
            placement = placement.substr(0, placement.find(' '));
            letters = CountLetters(placement);
            kind = TTextKind::Fen;
        } else if (BoardFromIdText(idBoard, TrimSpaces(narrow))) {
            kind = TTextKind::Id;
        } else {
            kind = TTextKind::Description;
        }
    }
    const std::wstring upperText = a.m_bCaseSensitive ? a.m_sText : UpperAscii(a.m_sText);
    auto flags = std::regex_constants::ECMAScript;
    if (!a.m_bCaseSensitive) flags |= std::regex_constants::icase;
    // A malformed pattern throws std::regex_error here, before any problem is visited; the guards
    // above restore their flags and the caller gets the exception. Without m_bRegex the .* is
    // compiled but not used.
    const std::wregex expression(a.m_bRegex ? a.m_sText : std::wstring(L".*"), flags);
    const std::string fenPlacement = a.m_sFen.substr(0, a.m_sFen.find(' '));

    std::vector<std::wstring> descriptions;
    if (a.m_bSimilar)
        descriptions.push_back(Tr(L"Tylko podobne pozycje", L"Similar positions only", L"Тільки схожі позиції"));
    // Unless one range differs from its neutral entry, no pieces are counted; once one does, all
    // twelve are checked.
    bool countsUsed = false;
    for (int i = 0; i < 12; ++i)
        countsUsed |= a.m_counts[i].m_nFrom != kNeutralCounts[i].m_nFrom || a.m_counts[i].m_nTo != kNeutralCounts[i].m_nTo;

    // Called at the first problem visited in the first walk and at no other time, so a search that
    // visits none lists at most the similar-positions line.
    const auto describe = [&] {
        if (!a.m_sText.empty())
            descriptions.push_back(Tr(L"Szukaj problemów wg FEN lub z opisem zawierającym: ",
                                      L"Search for problems by FEN or with description containing: ",
                                      L"Шукати задачі за FEN або з описом, що містить: ") +
                                   a.m_sText);
        if (!a.m_tags.empty()) {
            std::wstring joined;
            for (const std::wstring& t : a.m_tags) joined += (joined.empty() ? L"" : L", ") + t;
            descriptions.push_back(Tr(L"Szukaj problemów oznaczonych tagami: ",
                                      L"Search for problems tagged/labelled with: ",
                                      L"Шукати задачі з тегами: ") +
                                   joined);
        }
        if (!a.m_sFen.empty())
            descriptions.push_back(Tr(L"Szukaj wg FEN: ", L"Search by FEN code: ", L"Пошук за кодом FEN: ") +
                                   Widen(a.m_sFen));
        if (a.m_stipulation.m_nFrom != 1 || a.m_stipulation.m_nTo != 300)
            descriptions.push_back(Tr(L"Szukaj wg ilości posunięć : od #", L"Search by stipulation (num.of moves) : from #",
                                      L"Пошук за кількістю ходів : від #") +
                                   std::to_wstring(a.m_stipulation.m_nFrom) + Tr(L" do #", L" to #", L" до #") +
                                   std::to_wstring(a.m_stipulation.m_nTo));
        if (a.m_bBlackKingOnEdge)
            descriptions.push_back(Tr(L"Szukaj pozycji z czarnym królem na bandzie",
                                      L"Search positions when black king on band only",
                                      L"Шукати позиції з чорним королем на краю"));
        if (a.m_bUnsolvedOnly)
            descriptions.push_back(L"Search for unsolved problems only (solved problems are marked with book(s) sign "
                                   L"in the left bottom corner)");
        for (int i = 0; i < 12; ++i)
            if (a.m_counts[i].m_nFrom != kNeutralCounts[i].m_nFrom || a.m_counts[i].m_nTo != kNeutralCounts[i].m_nTo)
                descriptions.push_back(L"Search by num.of " + Widen(kCountNames[i]) + L" on board: from " +
                                       std::to_wstring(a.m_counts[i].m_nFrom) + L" to " +
                                       std::to_wstring(a.m_counts[i].m_nTo));
        if (a.m_nHeuristic) {
            std::wstring text = L"Search by the following heuristics:";
            for (int bit = 0; bit < 31; ++bit)
                if (a.m_nHeuristic & (1u << bit)) text += L" " + Widen(GetSpecialHeuristicName(1u << bit));
            descriptions.push_back(text);
        }
        if (a.m_bForcedSafeModeOnly) descriptions.push_back(L"Search positions with forced SafeMode only");
    };

    TProblemMap& problems = WindowState().m_collection.m_problems;
    const TChessProblem* current = CurrentProblem();
    std::set<uint32_t> found;
    size_t taken = 0;
    bool similarSweep = false;

    // Returns false at the first filter that fails, so the order puts the analysis, which changes
    // the problem, behind everything else. heuristicText is filled only when relaxed sets are
    // asked for.
    const auto matches = [&](TChessProblem& problem, int tolerance, std::string& heuristicText) {
        const TChessboard* start = problem.m_pStartPosition;
        if (!start) return false;
        if (kind != TTextKind::None) {
            if (kind == TTextKind::Fen) {
                const std::string own = ToFENString(*start, true);
                if (tolerance == 0) {
                    // With m_bSimilar the exact walk turns down every position, so matches can
                    // come only from the tolerant one, which leaves out the identical position.
                    if (a.m_bSimilar || own != placement) return false;
                } else {
                    if (CountChangesToFEN(*start, placement, true) > tolerance) return false;
                    if (a.m_bSimilar && own == placement) return false;
                }
            } else if (kind == TTextKind::Id) {
                if (std::memcmp(start->m_aSquares, idBoard, 64) != 0) return false;
            } else {
                const std::wstring& description = problem.GetDescription();
                if (a.m_bRegex) {
                    // A pattern sees the cut text as the whole: in a description of 2500
                    // characters, $ matches behind character 2000.
                    const std::wstring bounded = description.substr(0, kMaxMatchedDescription);
                    if (!std::regex_search(bounded, expression)) return false;
                } else if (a.m_bCaseSensitive) {
                    if (description.find(a.m_sText) == std::wstring::npos) return false;
                } else if (UpperAscii(description).find(upperText) == std::wstring::npos) {
                    return false;
                }
            }
        }
        for (const std::wstring& tag : a.m_tags)
            if (!problem.m_tags.count(tag)) return false;
        if (!a.m_sFen.empty() && ToFENString(*start, true) != fenPlacement) return false;
        // Turns plies into moves: 5 plies make 3 moves, 4 make 2.
        const int moves = (int(problem.m_shPlies) + 1) / 2;
        if (moves < a.m_stipulation.m_nFrom || moves > a.m_stipulation.m_nTo) return false;
        if (a.m_bBlackKingOnEdge && start->BlackKingEdgeDistance() != 0) return false;
        // Either mark set, whatever plies its record names (bit 15).
        constexpr uint16_t kAnyPlies = 0x8000;
        if (a.m_bUnsolvedOnly && (problem.m_solvedRegister.IsAllSolutionsRecordValid(kAnyPlies) ||
                                  problem.m_solvedRegister.IsFirstSolutionRecordValid(kAnyPlies)))
            return false;
        if (countsUsed) {
            uint8_t f, p, wf, wp;
            start->CountPiecesAndPawns(f, p, wf, wp);
            const uint8_t* c = start->m_aPieceCounts;
            const int wMajor = c[PC_WQ] + c[PC_WR], bMajor = c[PC_BQ] + c[PC_BR];
            // Black's counts are differences from the totals. With f 5, p 4, wf 3 and wp 1 there
            // are 9 pieces, 4 white and (5 - 3) + (4 - 1) = 5 black.
            const int values[12] = {f + p, f, wf + wp, (f - wf) + (p - wp), wf, f - wf, wMajor + bMajor,
                                    wMajor, bMajor, p, wp, p - wp};
            for (int i = 0; i < 12; ++i)
                if (values[i] < a.m_counts[i].m_nFrom || values[i] > a.m_counts[i].m_nTo) return false;
        }
        if (a.m_nHeuristic || a.m_bForcedSafeModeOnly) {
            const int number = int(problem.m_nNumber);
            logs.Analysed(number);
            if (taken % 10 == 1)
                ShowSearchProgress(double(taken) / double(std::max<size_t>(problems.size(), 1)), found.size());
            int8_t verify = 0;
            uint8_t kingMode = 0;
            const THeuristicAnalysis h = AnalyseProblemHeuristics(number, verify, kingMode, &problem != current);
            if (a.m_bForcedSafeModeOnly && h.m_nSafeMode == 0) return false;
            uint32_t set = h.m_nHeuristics;
            // Fetched anew: the analysis may have built another start position, and `start` from
            // the top of the lambda would then be stale.
            TChessboard& s = *problem.m_pStartPosition;
            if (a.m_bIncludeRelaxed) {
                if (s.RelaxKeepKingOnTheEdgeForFindForcedMate()) set = s.m_nSpecialHeuristics;
                heuristicText = "\t" + HeuristicText(s);
            }
            if (a.m_nHeuristic) {
                problem.m_nSolveStartTick = GetTickCount64();
                problem.m_nRelaxationBaseTick = problem.m_nSolveStartTick;
                // Reads set, verify and kingMode by reference, so it can be asked again after each
                // step. One shared bit is enough when several heuristics are asked for; a mode is
                // compared only when its heuristic is the sole one asked for.
                const auto fits = [&] {
                    if (!(set & a.m_nHeuristic)) return false;
                    if (a.m_nHeuristic == SH_FINDFORCEDMATE && uint8_t(verify) != a.m_nFFMMode) return false;
                    if (a.m_nHeuristic == SH_KEEPKINGONTHEEDGE && kingMode != a.m_nKingMoveMode) return false;
                    return true;
                };
                bool fit = fits();
                if (!fit && !a.m_bIncludeRelaxed) return false;
                // Relax to the end when relaxed sets are listed, so the log
                // shows the whole sequence.
                while (a.m_bIncludeRelaxed) {
                    const TRelaxationStep step = RelaxProblemHeuristics(number, verify);
                    if (step.m_nHeuristics == 0) break;
                    set = step.m_nHeuristics;
                    // RelaxProblemHeuristics refreshes verify but not the king mode, which has to
                    // follow the new set before fits is asked.
                    kingMode = KingMode(s);
                    heuristicText += "\n\t" + HeuristicText(s);
                    if (step.m_bTimeDependent) heuristicText += "* (time-dependent relaxation)";
                    // Once true it stays true: a later step cannot undo the match of an earlier
                    // set.
                    if (!fit) fit = fits();
                }
                if (!fit) return false;
            }
        }
        return true;
    };

    for (int tolerance = 0;;) {
        bool first = tolerance == 0;
        for (auto& [number, problem] : problems) {
            if (!g_bProblemSearchRunning.load()) break;
            if (!problem) continue;
            ++taken;
            if (first) {
                describe();
                first = false;
                ++taken;
            }
            std::string heuristicText;
            if (!matches(*problem, tolerance, heuristicText)) continue;
            logs.Matched(number, a.m_bIncludeRelaxed, heuristicText);
            found.insert(uint32_t(number));
            if (tolerance > 0) similarSweep = true;
        }
        // The second walk happens only for a FEN text without any match and without a heuristic
        // filter; its tolerance above 0 then ends the loop.
        if (tolerance > 0 || (!found.empty()) || kind != TTextKind::Fen || a.m_nHeuristic) break;
        // 12 letters allow 12 / 5 + 1 = 3 changes. The added 1 keeps the tolerance above 0 even
        // for fewer than 5 letters, which the loop's end relies on.
        tolerance = letters / 5 + 1;
    }

    g_problemSearchResults.m_found = std::move(found);
    // The set is ordered, so this is the lowest number found.
    if (!g_problemSearchResults.m_found.empty()) g_problemSearchResults.m_nCurrent = *g_problemSearchResults.m_found.begin();
    g_problemSearchResults.m_nPlace = 0;
    g_problemSearchResults.m_nSimilarState = similarSweep && !g_problemSearchResults.m_found.empty() ? 1 : 0;
    g_problemSearchResults.m_descriptions = std::move(descriptions);
    WindowHost().RefreshMenuState();
}
