// The register and search stages of the mate search from a reached position,
// with the texts that list the keys grouped by the length of their mates.
#include <chrono>
#include <cstring>
#include <thread>

#include "board/chessboard.h"
#include "gui/mate_search_thread.h"
#include "gui/progress_panel.h"
#include "gui/solve_thread.h"
#include "gui/solving_state.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "solver/solve_root.h"


namespace {

// Looks for keys that mate from a given position, over a ladder of ply depths in two stages: one
// asks the register, the other runs the solver. RunMateSearchStages drives both, preparing the
// board for a depth before handing it to RegisterStep or SearchStep. The two steps share one
// TStageState, which holds the least depth known for a key and the key texts grouped by depth. The
// result text grows by appending in the register stage and is rebuilt from the groups in the
// search stage. The ladder has to run upwards, because a key met again at the same or a greater
// depth is ignored.
bool IsCaptureOn(const TChessboard& position, const TChessMove& move) {
    const uint8_t from = position.m_aSquares[move.m_nFrom];
    if (position.m_aSquares[move.m_nTo] != 0) return true;
    // En passant: a pawn changes its file onto an empty square.
    return (from & 0x1F) == PK_PAWN && (move.m_nFrom & 7) != (move.m_nTo & 7);
}

// Squares are read within the board only (no out-of-bounds read).
std::wstring LongMoveText(const TChessboard& position, const TChessMove& move) {
    char text[kMoveTextSize + 1] = {};
    MoveToText(move, text, position.m_aSquares[move.m_nFrom & 63], IsCaptureOn(position, move));
    return AnsiStringToWide(text);
}

// The move made on a copy whose parent is the position; false when refused.
bool MakeOnCopy(TChessboard& position, const TChessMove& move, TChessboard& copy) {
    copy = position;
    copy.m_pParent = &position;
    TChessMove m = move;
    return copy.MakeWhiteMoveOutsideSearch(m) != 0;
}

// Mark of a key found by the register stage.
std::wstring RegisterMoveMark(TChessboard& position, const TChessMove& move) {
    // An empty mark covers both a refused move and a move without check. "++" is left for a check
    // Black can't escape that IsCheckmate still doesn't confirm.
    TChessboard copy;
    if (!MakeOnCopy(position, move, copy)) return L"";
    if (GetCheckKind(copy) == 0) return L"";
    if (copy.CanBlackEscapeCheck()) return L"+";
    const uint8_t kind = IsCheckmate(copy, true);
    if (kind == 0) return L"++";
    return L"x" + AnsiStringToWide(GetMateQualitySuffix(kind));
}

// Holds the closing bracket only; RegisterStep writes the opening " (#" and the number before it.
std::wstring OrLessText() {
    return SelectTextByLanguage(std::wstring(L" lub mniej) "), std::wstring(L" or less) "),
                                std::wstring(L" або менш) "));
}

// One key is enough unless all solutions are wanted. A pause blocks the calling thread here,
// polled every 100 ms, and the state that ends the pause decides whether the stage goes on.
bool StopsStage(TChessProblem& problem, uint8_t found) {
    if (found && !(problem.m_nSolveMode & SM_ALL_SOLUTIONS)) return true;
    uint8_t state = problem.m_nRunState.load();
    if (state == RS_HAND_OVER || state == RS_STOP) return true;
    while (state == RS_PAUSE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = problem.m_nRunState.load();
    }
    return state == RS_HAND_OVER || state == RS_STOP;
}

struct TStageState {
    TFoundMoveDepths m_depths;
    TDepthGroups m_groups;
    // -1 means that no register key has been written yet, so no separator is due.
    int32_t m_nPreviousDepth = -1;
    // Once set, later rebuilds of the text leave out the "(#n)" marks.
    bool m_bRegisterText = false;
    bool m_bPassesComputed = false;
};

// Adds the register's keys for the prepared position; D serves as their recorded depth. It calls
// itself at most once, with retry set, on the position after the one-colour reduction.
void RegisterStep(TChessProblem& problem, TChessboard& P, uint16_t D, TStageState& st, uint8_t& found,
                  TMoveVector& foundMoves, std::wstring& resultText, bool retry) {
    std::vector<TChessMove> moves;
    TChessMove first{0, 0, 0, 0};
    uint8_t count = 0;
    P.FindRegisterMatingMoves(first, &moves, &count);
    for (const TChessMove& M : moves) {
        // The retry and deeper rungs can bring the same key again; the depth recorded first
        // stands.
        if (st.m_depths.count(M)) continue;
        AddMoveToMoveList(foundMoves, M);
        st.m_depths[M] = D;
        if (!resultText.empty() || st.m_nPreviousDepth >= 0) {
            // A change of depth closes the previous group with its own length: after a key at
            // depth 3, one at depth 5 first adds " (#2 or less) | ", since 3 / 2 + 1 = 2.
            if (st.m_nPreviousDepth == D) {
                resultText += L", ";
            } else {
                resultText += L" (#" + std::to_wstring(st.m_nPreviousDepth / 2 + 1) + OrLessText() + L" | ";
            }
        }
        const std::wstring text = LongMoveText(P, M) + RegisterMoveMark(P, M);
        resultText += text;
        st.m_groups[D].push_back(text);
        if ((problem.m_nSolveMode & SM_ALL_SOLUTIONS) && problem.m_pfnResultCallback) {
            char narrow[kMoveTextSize + 1] = {};
            MoveToText(M, narrow, P.m_aSquares[M.m_nFrom & 63], IsCaptureOn(P, M));
            uint32_t value = 0;
            std::memcpy(&value, &M, sizeof value);
            problem.m_pfnResultCallback(value, narrow, problem.m_nNumber, nullptr);
        }
        found = 1;
        st.m_nPreviousDepth = D;
        st.m_bRegisterText = true;
    }
    if (retry || !P.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) return;
    if (P.m_shPliesLeft < 13 || (P.m_shPliesLeft == P.m_shPliesAtRoot && !problem.m_bReachedPositionSearch)) return;
    // The reduction changes P itself, so P is put back whether or not the reduction succeeded; the
    // caller goes on with the full position.
    const TChessboard saved = P;
    if (P.ApplyOneColorReduction()) RegisterStep(problem, P, D, st, found, foundMoves, resultText, true);
    P = saved;
}

// Solves one depth and merges its keys into the shared state. Board and thread data are saved
// before the solve and restored after it, so that key texts and the next depth start from the
// unsolved position.
void SearchStep(TChessProblem& problem, TChessboard& P, const TDepthLadder& ladder, uint16_t D,
                uint8_t askHeuristics, uint16_t searchFlags, TStageState& st, uint8_t& found,
                TMoveVector& foundMoves, std::wstring& resultText) {
    TSearchContext& ctx = *P.m_pContext;
    const uint16_t longest = *ladder.rbegin();
    if (askHeuristics) g_bAskHeuristicsOnStart = 1;
    InvalidateRootMoveLists();
    ctx.ResetPlyTables();
    std::vector<TChessMove> solutions;

    P.m_shSearchFlags = searchFlags;
    DecideRootPrecalculatedDataFlag(P, TRootFlagForm::Search);
    ctx.m_nRelaxationStep = 0;

    // Estimates the progress rounds once, at the first depth of 8 or more. Ladder 1, 3, 5, 7, 9,
    // 11 gives k = 6, less one for each pair 0-1, 2-3, 4-5 and 6-7, so 2. With r0 = 2 and r1 = 1
    // that makes 3 + 2 * 1 = 5 rounds, and 6 with the final pass.
    if (D >= 8 && !st.m_bPassesComputed) {
        const uint64_t r1 = P.CountPossibleHeuristicRelaxations(true).m_nSteps;
        const uint64_t r0 = P.CountPossibleHeuristicRelaxations(false).m_nSteps;
        uint64_t k = ladder.size();
        for (uint16_t low = 0; low < 8; low += 2)
            if (ladder.lower_bound(low) != ladder.end() && *ladder.lower_bound(low) <= low + 1) --k;
        uint64_t passes = (r0 + 1) + (r1 + 1) * (k > 0 ? k - 1 : 0);
        if (ctx.m_bRunFinalPass) ++passes;
        problem.m_nProgressRounds = passes;
        st.m_bPassesComputed = true;
    }

    // Progress held back during the shorter depths is let through from the longest one on.
    if (problem.m_bSkipProgress.load() && D == longest) problem.m_bSkipProgress = 0;

    const TSearchThreadPart savedThread = ctx.CopyConstructThreadData();
    const TChessboard savedP = P;
    const uint8_t rootKind = (D == longest && P.m_nSpecialHeuristics == 0) ? 2 : 1;
    const uint8_t r = SolveRoot<0>(&P, D, &solutions, D != longest, false, false, false, false, rootKind);
    // The solver's result alone can set this, even with an empty solution list.
    if (r == 1 || !solutions.empty()) found = 1;

    P = savedP;
    ctx.AssignThreadData(savedThread);
    // Depths up to 7 aren't part of the round total, so their progress is dropped.
    if (D <= 7) problem.m_nProgressDone = 0;
    P.m_nHeuristicStateWord = P.ComputeHeuristicStateWord();

    for (const TChessMove& M : solutions) {
        auto it = st.m_depths.find(M);
        // Only a shorter mate replaces a known one: a register key recorded at 13 and now solved
        // at 9 moves from group 13 to group 9, while foundMoves keeps its single entry.
        if (it != st.m_depths.end() && it->second <= D) continue;
        int32_t earlier = -1;
        if (it == st.m_depths.end()) AddMoveToMoveList(foundMoves, M);
        else earlier = it->second;
        st.m_depths[M] = D;
        const std::wstring text = FormatKeyMovesOn({M}, P, true);
        st.m_groups[D].push_back(text);
        if (earlier >= 0) RemoveMoveTextFromDepthGroup(st.m_groups, text, uint16_t(earlier));
        resultText = FormatDepthGroupsText(st.m_groups, st.m_bRegisterText);
        SortFoundMovesByDepth(foundMoves, st.m_depths);
    }
}

} // namespace

std::wstring FormatKeyMovesOn(const std::vector<TChessMove>& moves, TChessboard& P, bool withQuality) {
    if (!withQuality) return FormatMoveList(moves, nullptr, &P);
    std::vector<uint8_t> qualities;
    for (const TChessMove& move : moves) qualities.push_back(GetKeyMateQuality(P, move));
    return FormatMoveList(moves, &qualities, &P);
}

// A group's mark is written when the next filled group begins, so the last group has none: depth 1
// with "a" and depth 5 with "b", "c" give "a (#1)  | b, c".
std::wstring FormatDepthGroupsText(const TDepthGroups& groups, bool omitDepthMarks) {
    std::wstring text;
    bool first = true;
    uint16_t previous = 0;
    for (const auto& [depth, texts] : groups) {
        // RemoveMoveTextFromDepthGroup can leave a group empty; it would otherwise add a stray
        // separator.
        if (texts.empty()) continue;
        if (!first) {
            if (!omitDepthMarks) text += L" (#" + std::to_wstring(previous / 2 + 1) + L") ";
            text += L" | ";
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            if (i) text += L", ";
            text += texts[i];
        }
        first = false;
        previous = depth;
    }
    return text;
}

// Makes texts of one move comparable when their check or mate marks differ. The marks are tried in
// the listed order, so the cut isn't necessarily at the leftmost one.
std::wstring StripMoveTextSuffix(const std::wstring& text) {
    for (const wchar_t mark : {L'+', L'x', L'='}) {
        const size_t at = text.find(mark);
        if (at != std::wstring::npos) return text.substr(0, at);
    }
    return text;
}

// Erases at most one text and returns at once, as the erase invalidates the iterator. An unknown
// depth changes nothing.
void RemoveMoveTextFromDepthGroup(TDepthGroups& groups, const std::wstring& text, uint16_t depth) {
    auto group = groups.find(depth);
    if (group == groups.end()) return;
    const std::wstring key = StripMoveTextSuffix(text);
    auto& texts = group->second;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (StripMoveTextSuffix(*it) == key) {
            texts.erase(it);
            return;
        }
    }
}

// Rebuilds the list from depths alone, so a move missing there is lost. The front becomes a key of
// the shortest mate, the one MateSearchThreadProc's completion plays on the board.
void SortFoundMovesByDepth(TMoveVector& foundMoves, const TFoundMoveDepths& depths) {
    std::map<uint16_t, std::vector<TChessMove>> byDepth;
    for (const auto& [move, depth] : depths) byDepth[depth].push_back(move);
    foundMoves.m_moves.clear();
    for (const auto& [depth, moves] : byDepth)
        for (const TChessMove& move : moves) AddMoveToMoveList(foundMoves, move);
}

void RunMateSearchStages(TChessProblem& problem, TChessboard& P, const TChessboard* pRoot,
                         const TDepthLadder& ladder, uint8_t registerStage, uint8_t askHeuristics,
                         uint16_t searchFlags, uint8_t& found, TMoveVector& foundMoves,
                         std::wstring& resultText) {
    // SearchStep reads the ladder's last element, which an empty ladder doesn't have.
    if (ladder.empty()) return;
    TStageState st;
    for (uint8_t stage = 0; stage < 2; ++stage) {
        for (const uint16_t D : ladder) {
            // Leaves this stage's ladder only, but the same test opens the next stage: a register
            // key therefore spares the search when one solution is enough.
            if (StopsStage(problem, found)) break;
            P.PrepareSolvingStart(D, false, pRoot);
            P.m_pContext->m_bSelfStopRequested = 0;
            if (stage == registerStage) {
                // Depths 0 and 1 are left to the search stage.
                if (D < 2) continue;
                // Registers key positions by their squares only.
                if (P.m_pParent && !P.IsStateImpliedBySquares()) continue;
                RegisterStep(problem, P, D, st, found, foundMoves, resultText, false);
            } else {
                SearchStep(problem, P, ladder, D, askHeuristics, searchFlags, st, found, foundMoves, resultText);
            }
        }
    }
}
