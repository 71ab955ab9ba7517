// The progress panel right of the board: the status text, the pass of the
// solve, register memory, threads, special heuristics, the line being
// analysed, the percentage done and the node count; hovering over its lines.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRect>

#include "board/chess_types.h"
#include "gui/drawing_helpers.h"
#include "platform/global_objects.h"
#include "solver/solve_status.h"

class TChessProblem;

class QPainter;
class TChessboard;

// The moves of one ply shown beside the hovered line.
struct TRootMoveListData {
    bool m_bPresent = false;
    uint32_t m_nCount = 0;
    uint32_t m_nAnalysed = 0;
    uint32_t m_nIndex = 0; // under analysis
    bool m_bResults = false;
    std::vector<TChessMove> m_moves;
    std::vector<uint8_t> m_result, m_found, m_depth;
};

// The panel's state, written by the progress report, the status setter and
// the hover under g_csWindowState (which also guards g_aProgressLine and the
// painting, and is taken before the panel's own lock).
// The status message.
extern std::wstring g_sStatusText;
// The current problem's found-so-far text, shown beside the progress lines.
extern std::wstring g_sFoundSoFarText;
// 1: the panel shows g_sStatusText; 0: the found-so-far text and the lines.
extern uint8_t g_bShowStatusText;
// The hovered progress line is drawn highlighted.
extern uint8_t g_bLineHoverHighlight;
// The hovered progress line whose position the board shows; -1 none.
extern int16_t g_shPreviewLine;
// The squares of that line as last shown.
extern uint8_t g_aPreviewSquares[64];

// Written by the progress report and the status setter under g_csWindowState;
// read by the panel under it.
struct TProgressPanelData {
    bool m_bPlainTextMode = false;
    std::wstring m_sPlainText;
    // The problem whose search reported the figures below (pass, registers,
    // line, percentage, nodes); only that problem's panel shows them.
    const TChessProblem* m_pFiguresProblem = nullptr;
    uint32_t m_nHeuristics = 0; // SH_* bits of the reporting position
    uint8_t m_nPass = 0;        // the reporting position's root kind
    uint8_t m_nSubPass = 0;     // letter index, 0 none
    uint32_t m_nRegisterCount = 0;
    double m_fPercent = 0.0;
    uint64_t m_nNodeCount = 0;
    uint32_t m_nDeeperLevelThreads = 0;
    std::array<std::string, 32> m_aHeuristicParameters; // by bit number
    uint16_t m_shCaptureKnight = 0;  // knight number of SH_CAPTUREKNIGHT
    // Per progress line, the moves of the line's ply as the reporting thread
    // had them: copied by that thread, because its per-ply tables point into
    // its own search frames (read by the window, they would race with the
    // search and could point into a frame already gone). Lines of other
    // threads have none.
    std::vector<TRootMoveListData> m_aLineMoveLists;
};
extern TProgressPanelData g_progressPanelData;

// The figures of the panel belong to no problem any more (the problems
// they came from are gone).
void ForgetProgressFigures();
// The lines' root-move lists are out of date (a new search depth begins);
// the next progress report brings them back.
void InvalidateRootMoveLists();
// Enters plain-text mode with the text (the next progress report leaves it).
void SetProgressPanelPlainText(const std::wstring& text);

// "%dMB" below 1000 MiB, else "%0.1fGB".
std::string FormatMemorySize(uint64_t bytes);
// Positions in the temporary register in short form: "", "950", "4k", "1.0M".
std::string FormatRegisterCount(uint32_t count);
std::string FormatRegisterCount(const TChessboard& board);
// "Pass 1b SH(201h) " and "Safe mode ON " when it applies; the heuristic
// part shows the process-wide word the last progress refresh published.
std::string FormatPassText(uint8_t pass, uint8_t subPass, bool bSafeMode);
// "6*4*4" for 8 threads, 2 finished, 3 levels of 4 deeper threads.
std::string FormatThreadText(int threads, int finished, int levels, int deeperThreads, uint32_t liveSchedulerThreads);
// The name of one SH_* bit with its parameters, as the panel lists it.
std::string FormatHeuristicName(uint32_t bit, const std::string& parameters, uint16_t captureKnight);
QColor HeuristicColour(uint32_t bit, uint32_t heuristics, bool bSubstituted, int8_t verifyHeuristics, bool bTwice);
// "e2-e4", "e7-e8Q"; empty for a move the list does not draw.
std::string FormatRootListMove(const TChessMove& move);

QColor RootListMoveColour(const TRootMoveListData& data, size_t listIndex, size_t drawnBefore, size_t n);

// One line of the panel as it was painted, kept for the hit test.
struct TPaintedLine {
    TRect m_rect; // relative to the panel; empty when not drawn
    TChessMove m_move{};
    uint16_t m_shPliesLeft = 0;
    uint16_t m_shDepth = 0;
    int16_t m_shThreadId = 0;
    uint8_t m_aSquares[64] = {};
};

// The previewed progress line that the commands of the line's menu act on.
struct TPreviewedLine {
    int16_t m_shIndex = -1;      // g_shPreviewLine; -1 none
    uint8_t m_aSquares[64] = {}; // g_aPreviewSquares
    bool m_bPainted = false;     // m_line is the painted line at m_shIndex
    TPaintedLine m_line;         // its plies left and thread id
};

class TProgressPanel {
public:
    // Draws into the panel rectangle of the painter's device; the painter's
    // font is the panel's.
    void Paint(QPainter& painter, const QRect& panel, const TChessboard* board, QPoint rootListOrigin);
    // Client coordinates; true on the lines area. *pbRedraw tells whether
    // the hover state changed so that the window must be repainted.
    bool HitTest(int16_t x, int16_t y, bool* pbRedraw);
    void MouseLeft(bool* pbRedraw);
    // After new progress lines: the hovered line's squares become the
    // preview, or the hover ends when the line is gone. Called under the
    // status lock.
    enum class TPreviewRefresh { Unchanged, Copied, LineGone };
    TPreviewRefresh RefreshPreview(const std::vector<TProgressLineEntry>& lines);
    void DrawRootMoveList(QPainter& painter, int x, int y, const QColor& background);

    void SetRootMoveList(const TRootMoveListData& data);

    // Read by the window's painting and the tests.
    int HoveredLine() const;
    bool HeuristicsShown() const;
    TRect PassTextRect() const;
    QRect PanelRect() const;
    std::vector<TPaintedLine> PaintedLines() const;
    bool PreviewSquares(uint8_t out[64]) const;
    // Qt's popup menu sends the window a leave event as it opens, which ends
    // the hover before a command is chosen: the line's menu keeps the line
    // as it was when the menu opened until its command has run.
    void KeepPreviewedLine();
    void ForgetPreviewedLine();
    // The kept line while the line's menu is up, otherwise the hover.
    TPreviewedLine PreviewedLine() const;
    // The texts drawn by the last paint, in order (for the tests).
    std::vector<std::string> DrawnTexts() const;

private:
    void PaintLocked(QPainter& painter, const TChessboard* board, QPoint rootListOrigin);
    // Under both locks.
    TPreviewedLine HoveredLineLocked() const;

    mutable std::mutex m_panelLock; // taken after the status lock
    uint32_t m_nPaintedHeuristics = 0;
    QRect m_panel;
    bool m_bHeuristicsShown = false;
    TRect m_passRect;
    std::vector<TPaintedLine> m_lines;
    TPaintedLine m_hovered;
    bool m_bPreview = false;
    bool m_bPreviewedLineKept = false;
    TPreviewedLine m_keptLine;
    TRootMoveListData m_rootList;
    std::vector<std::string> m_drawn;
};

// The window's panel (one per process, like its data).
TProgressPanel& ProgressPanel();
// The window's painting draws the panel through this.
void PaintProgressPanel(QPainter& painter, const QRect& panel, const TChessboard* board, int originX, int originY);
