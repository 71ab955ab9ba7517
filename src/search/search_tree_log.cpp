// The search-tree log: the lines the logging search instances write into the
// file of their thread, one per move tried, one per node result and a few
// free texts, indented by the ply below the root.
#include <cstdio>
#include <mutex>
#include <string>

#include "heuristics/special_heuristic_names.h"
#include "problem/chessboard_id.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

// Deepest ply written: the depth of the thread's position stack.
constexpr uint16_t kDeepestLoggedPly = 600;

// A context with its log switched off, the quicker-mate deepening and a
// cut-off test's own search leave no trace in the log.
bool IsLogQuiet(const TSearchContext& context) {
    return context.m_bLogMoves == 0 || context.m_nDeepeningNesting != 0 || context.m_nCutOffNesting != 0;
}

// Ply of a line below the root; a negative difference wraps above the limit.
uint16_t LogPly(const TChessboard& position, bool bLastMoveForm) {
    return uint16_t(position.m_shPliesAtRoot - position.m_shPliesLeft - (bLastMoveForm ? 1 : 0));
}

void WriteIndent(std::FILE* file, uint16_t ply) {
    for (int i = 0; i <= ply; ++i) std::fputc('\t', file);
}

// "3." for White's plies, "3 ... " for Black's.
std::string MoveNumberText(uint16_t ply) {
    char text[32];
    std::snprintf(text, sizeof text, (ply & 1) ? "%d ... " : "%d.", ply / 2 + 1);
    return text;
}

// The placement code of the position; set-up marks do not belong to it
// (the placement code throws on a marked piece).
std::string PositionIdText(const TChessboard& position) {
    uint8_t squares[64];
    for (int s = 0; s < 64; ++s) squares[s] = uint8_t(position.m_aSquares[s] & ~MARK);
    return ToAlphanum6(TChessboardId(squares));
}

// What follows "Pass " on a key-move line.
std::string PassText(const TChessboard& position) {
    char text[96];
    if (position.m_nRootKind != 1) {
        std::snprintf(text, sizeof text, "%d", int(position.m_nRootKind));
        return text;
    }
    std::string heuristics;
    SpecialHeuristicsToText(heuristics, position, 1);
    std::snprintf(text, sizeof text, "1%c Heur=%d HeurParams=%d ", char('a' + position.m_pContext->m_nRelaxationStep),
                  int32_t(position.m_nSpecialHeuristics), int32_t(position.m_nHeuristicStateWord));
    return text + heuristics;
}

} // namespace

void TChessboard::LogSearchTreeMove(const TChessMove& move, bool bUseLastMove) {
    if (const TSearchTreeLineHook hook = g_pfnSearchTreeLineHook.load(std::memory_order_relaxed)) hook(*this, -1);
    if (!m_pContext || IsLogQuiet(*m_pContext)) return;
    TSearchContext& context = *m_pContext;
    try {
        std::lock_guard<std::mutex> lock(g_searchTreeLogLock);
        const uint16_t ply = LogPly(*this, bUseLastMove);
        if (ply > kDeepestLoggedPly) return;
        if (!context.m_pMovesLog || context.m_nMovesLogThreadId != context.m_nThreadId) context.OpenMovesLog();
        std::FILE* const file = context.m_pMovesLog;
        if (!file) return;
        const std::string number = MoveNumberText(ply);
        if (!bUseLastMove) {
            if (move.m_nFrom > 63 || move.m_nTo > 63) return;
            WriteIndent(file, ply);
            std::fprintf(file, "%s%c%d-%c%d\n", number.c_str(), char('a' + FileOf(move.m_nFrom)),
                         RankOf(move.m_nFrom) + 1, char('a' + FileOf(move.m_nTo)), RankOf(move.m_nTo) + 1);
            return;
        }
        std::string moveText;
        LastMoveToText(moveText);
        const std::string id = PositionIdText(*this);
        WriteIndent(file, ply);
        if (ply == 0)
            std::fprintf(file, "%s%s %s Pass %s\n", number.c_str(), moveText.c_str(), id.c_str(),
                         PassText(*this).c_str());
        else
            std::fprintf(file, "%s%s %s\n", number.c_str(), moveText.c_str(), id.c_str());
    } catch (...) {
        // A line that cannot be built is left out; the search goes on.
    }
}

void TChessboard::LogSearchTreeText(const char* text) {
    if (!m_pContext || IsLogQuiet(*m_pContext)) return;
    TSearchContext& context = *m_pContext;
    std::lock_guard<std::mutex> lock(g_searchTreeLogLock);
    const uint16_t ply = LogPly(*this, true);
    // Only a file opened by a move line is written to.
    if (ply > kDeepestLoggedPly || !context.m_pMovesLog) return;
    WriteIndent(context.m_pMovesLog, ply);
    std::fprintf(context.m_pMovesLog, "%s\n", text ? text : "");
}

void TChessboard::LogSearchTreeResult(uint8_t result) {
    if (const TSearchTreeLineHook hook = g_pfnSearchTreeLineHook.load(std::memory_order_relaxed)) hook(*this, result);
    if (!m_pContext || IsLogQuiet(*m_pContext)) return;
    TSearchContext& context = *m_pContext;
    std::lock_guard<std::mutex> lock(g_searchTreeLogLock);
    const uint16_t ply = LogPly(*this, true);
    if (ply > kDeepestLoggedPly || !context.m_pMovesLog) return;
    std::FILE* const file = context.m_pMovesLog;
    const int number = ply / 2 + 1;
    const char* const separator = (ply & 1) ? " ..." : ".";
    char line[256];
    switch (result) {
    case MR_NO_MATE: std::snprintf(line, sizeof line, "%d%sno mate", number, separator); break;
    case MR_MATE: std::snprintf(line, sizeof line, "%d%smate", number, separator); break;
    case 252: std::snprintf(line, sizeof line, "%d%send of FindForcedMate depth", number, separator); break;
    case MR_STOPPED: std::snprintf(line, sizeof line, "%d%sposition repetition", number, separator); break;
    case MR_DOUBTFUL: {
        std::snprintf(line, sizeof line, "%d%sdoubtful", number, separator);
        const int32_t reason = context.m_nCutOffHeuristicBit;
        WriteIndent(file, ply);
        if (reason == 0 || reason == -1)
            std::fprintf(file, "%s (%d (temp.reg.))\n", line, reason);
        else if (reason >= -32 && reason <= -2)
            std::fprintf(file, "%s/impossible (%d)\n", line, reason);
        else
            std::fprintf(file, "%s (%s)\n", line, GetSpecialHeuristicName(uint32_t(reason)));
        return;
    }
    default: std::snprintf(line, sizeof line, "%d%sresult error", number, separator); break;
    }
    WriteIndent(file, ply);
    std::fprintf(file, "%s\n", line);
}
