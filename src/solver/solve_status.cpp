#include "solver/solve_status.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/search_context.h"

std::vector<TProgressLineEntry> g_aProgressLine; // the window's progress lines, g_aProgressLines

namespace {

// One move of the line, collected from the parent chain.
struct TLineMove {
    const TChessboard* m_pPosition; // the position the move produced
    TChessMove m_move;
    uint8_t m_nPiece;  // low 6 bits of the code on the arrival square
    uint16_t m_shPly;
    bool m_bCapture;
};

size_t EmittedMoveLimit(uint16_t pliesAtRoot) {
    const size_t l = pliesAtRoot <= 40 ? 1 : pliesAtRoot <= 80 ? 2 : pliesAtRoot <= 140 ? 6 : 12;
    return 24 * l;
}

bool IsCaptureMove(const TChessboard& position) {
    const TChessboard* parent = position.m_pParent;
    const TChessMove& m = position.m_move;
    if (m.m_nFrom > 63 || m.m_nTo > 63) return false;
    if (m.m_nFrom != m.m_nTo && parent->m_aSquares[m.m_nTo] != 0) return true;
    // en passant: a pawn changed file onto an empty square
    return (position.m_aSquares[m.m_nTo] & 0x1F) == PK_PAWN && FileOf(m.m_nFrom) != FileOf(m.m_nTo);
}

// The moves above `position` up to the solve's root, nearest the root first:
// with bFill the walk stops at plies left `rootPlies` and the ply is the
// parent's plies left; else it stops at a chain position whose plies left
// equal its own plies at root, and the ply is the position's plies left
// plus one.
size_t CollectLine(const TChessboard& position, uint16_t rootPlies, bool bFill, TLineMove* out) {
    size_t count = 0;
    for (const TChessboard* p = position.m_pParent; p && count < kBoardStackSize; p = p->m_pParent) {
        const uint16_t stop = bFill ? rootPlies : p->m_shPliesAtRoot;
        if (p->m_shPliesLeft == stop || p->m_shPliesAtRoot < count || !p->m_pParent) break;
        TLineMove& e = out[count++];
        e.m_pPosition = p;
        e.m_move = p->m_move;
        const uint8_t to = p->m_move.m_nTo;
        e.m_nPiece = to < 64 ? p->m_aSquares[to] & 0x3F : 0;
        e.m_shPly = bFill ? p->m_pParent->m_shPliesLeft : uint16_t(p->m_shPliesLeft + 1);
        e.m_bCapture = IsCaptureMove(*p);
    }
    for (size_t i = 0, j = count; i + 1 < j; ++i, --j) std::swap(out[i], out[j - 1]);
    return count;
}

} // namespace

std::string& FormatThreadCountText(std::string& out, uint8_t solveMode, size_t threadCount, size_t levels) {
    char number[64];
    if (levels > 1)
        std::snprintf(number, sizeof(number), "%2zu^%zuthrd(s)", threadCount, levels);
    else
        std::snprintf(number, sizeof(number), "%2zuthrd(s)", threadCount);
    out = solveMode == 1 || solveMode == 5 ? "SnglSolution," : solveMode == 2 || solveMode == 6 ? "AllSolutions," : "";
    out += number;
    return out;
}

void TChessboard::FormatProgressLine(char* buffer, size_t size) const {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    TLineMove line[kBoardStackSize];
    const size_t count = std::min(CollectLine(*this, 0, false, line), EmittedMoveLimit(m_shPliesAtRoot));
    try {
        std::string moves;
        size_t emitted = 0;
        for (size_t i = 0; i < count; ++i) {
            char text[kMoveTextSize] = {};
            MoveToText(line[i].m_move, text, line[i].m_nPiece, line[i].m_bCapture);
            if (!text[0]) continue;
            if (emitted++ % 2 == 0) moves += std::to_string(line[i].m_shPly) + ". ";
            moves += text;
            moves += ", ";
        }
        std::string heuristics;
        char part[64];
        if (m_nSpecialHeuristics) {
            std::snprintf(part, sizeof(part), "SH:%xh", unsigned(m_nSpecialHeuristics));
            heuristics = part;
        }
        if (m_pProblem) {
            auto& reg = m_pProblem->m_tempRegister;
            const uint32_t elements = reg.GetElementCount();
            if (elements) {
                std::snprintf(part, sizeof(part), ",TR:%d(%d)", int(elements),
                              int(elements - reg.GetDoubtfulElementCount()));
                heuristics += part;
            }
        }
        const double percent = m_pProblem ? double(m_pProblem->m_fProgressPercent.load()) : 0.0;
        const int64_t nodes = m_pProblem ? int64_t(m_pProblem->m_nNodeCount.load()) : 0;
        std::snprintf(buffer, size, "Pass %d%s, %s%0.1f%% %" PRId64 "             \r", int(m_nRootKind),
                      heuristics.c_str(), moves.c_str(), percent, nodes);
    } catch (const std::bad_alloc&) {
        buffer[0] = 0;
        ++g_nFailedAllocationCount;
    } catch (...) {
        buffer[0] = 0;
    }
}

uint32_t TChessboard::FillProgressLine() const {
    g_aProgressLine.clear();
    uint16_t rootPlies = m_shPliesAtRoot;
    if (m_pContext && m_pContext->m_pRootBoard) rootPlies = m_pContext->m_pRootBoard->m_shPliesAtRoot;
    if (m_pParent && rootPlies < m_pParent->m_shPliesLeft) rootPlies = m_pParent->m_shPliesAtRoot;
    TLineMove line[kBoardStackSize];
    const size_t count = std::min(CollectLine(*this, rootPlies, true, line), EmittedMoveLimit(m_shPliesAtRoot));
    try {
        for (size_t i = 0; i < count; ++i) {
            const TChessboard& p = *line[i].m_pPosition;
            uint8_t piece = line[i].m_nPiece;
            if (piece == 0 && p.HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && (p.m_nMoveRestriction & MR_MODE))
                piece = PK_PAWN;
            char text[kMoveTextSize] = {};
            MoveToText(line[i].m_move, text, piece, line[i].m_bCapture);
            TProgressLineEntry entry{};
            entry.m_move = line[i].m_move;
            entry.m_sText = text;
            entry.m_shPliesLeft = line[i].m_shPly;
            entry.m_shDepth = uint16_t(rootPlies - p.m_shPliesLeft);
            entry.m_shThreadId = p.m_pContext ? int16_t(p.m_pContext->m_nThreadId) : 0;
            std::memcpy(entry.m_aSquares, p.m_aSquares, 64);
            g_aProgressLine.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        ++g_nFailedAllocationCount;
    } catch (...) {
    }
    return m_pParent ? 0 : m_nSpecialHeuristics;
}

void PrintSearchProgressLine(TChessboard* position, std::string*) {
    if (!position) return;
    char line[kProgressLineSize];
    position->FormatProgressLine(line, sizeof(line));
    // The text goes out as it is: a '%' in it is no format directive. On the
    // standard error: the line ends in a carriage return, and on the standard
    // output the next result line would be written over it.
    std::fputs(line, stderr);
}

bool IsDrawablePieceCode(uint8_t code) {
    switch (code) {
    case 0:
    case WK: case WP: case WB: case WR: case WQ: case WN:
    case BK: case BP: case BB: case BR: case BQ: case BN:
    case 0xA2:
        return true;
    default:
        return false;
    }
}
