/*
 * Draws a solving search's progress as wrapped text and remembers where things landed so that
 * mouse positions can be matched to them. Paint clears the previous record, then PaintLocked lays
 * out status, pass, registers, heuristics, analysed line and node count from left to right,
 * storing rectangles relative to the panel. HitTest reads those rectangles and sets the hovered
 * line or the heuristics flag, which the next Paint turns into highlights, extra text and a move
 * list. The shared figures are read under g_csWindowState and the panel's own members under
 * m_panelLock; code needing both takes g_csWindowState first, and a new method must keep that
 * order.
 */
#include "gui/progress_panel.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "gui/commands.h"
#include "gui/solving_state.h"
#include "heuristics/special_heuristic_names.h"
#include "precalc/global_register.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "solver/solve_status.h"
#include "solver/thread_scheduler.h"

TProgressPanelData g_progressPanelData;
std::wstring g_sStatusText;
std::wstring g_sFoundSoFarText;
// Nonzero makes the panel show g_sStatusText, zero g_sFoundSoFarText.
uint8_t g_bShowStatusText = 1;
uint8_t g_bLineHoverHighlight = 0;
// Index into g_aProgressLine and the painted lines of the line under the mouse; -1 means none.
int16_t g_shPreviewLine = -1;
// Position after the hovered line. It is not cleared when the mouse leaves, so it counts only
// while g_shPreviewLine is 0 or more.
uint8_t g_aPreviewSquares[64] = {};

namespace {

const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kDarkRed(128, 0, 0);
const QColor kOrange(255, 128, 0);

// The result is cut at 63 characters by the buffer, so this suits short figures and not free text.
std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// Under the run-state spin lock: stopped for every thread.
bool IsStoppingAll(TChessProblem& problem) {
    // State and target are read under one lock so that they belong to the same stop request; a
    // stop aimed at a single thread has another target and does not count here.
    problem.LockRunState();
    const bool bStopping = problem.m_nRunState.load() >= RS_STOP && problem.m_nStopTargetId.load() == -1;
    problem.UnlockRunState();
    return bStopping;
}

} // namespace

void ForgetProgressFigures() {
    std::lock_guard lock(g_csWindowState);
    // PaintLocked compares this pointer with a problem that is never null there, so null matches
    // none and the painting ends after the status text. The figures themselves keep their values.
    g_progressPanelData.m_pFiguresProblem = nullptr;
}

void InvalidateRootMoveLists() {
    std::lock_guard lock(g_csWindowState);
    // Only the flag is dropped and the vectors stay. DrawRootMoveList then clears its area and
    // draws no moves.
    for (TRootMoveListData& list : g_progressPanelData.m_aLineMoveLists) list.m_bPresent = false;
}

void SetProgressPanelPlainText(const std::wstring& text) {
    std::lock_guard lock(g_csWindowState);
    // While this is set, PaintLocked draws the plain text alone and returns before it looks at the
    // board.
    g_progressPanelData.m_bPlainTextMode = true;
    g_progressPanelData.m_sPlainText = text;
}

std::string FormatMemorySize(uint64_t bytes) {
    // Whole mebibytes, rounded down. The switch to GB comes at 1000 and not 1024, which keeps the
    // number to three digits: 999 gives "999MB", 1000 gives "1.0GB" (0.977 rounded) and 1536 gives
    // "1.5GB".
    const uint32_t mib = uint32_t(bytes >> 20);
    if (mib < 1000) return Printf("%dMB", int(mib));
    return Printf("%0.1fGB", double(mib) / 1024);
}

std::string FormatRegisterCount(uint32_t c) {
    // Zero gives an empty text, the same as a board without a problem in the overload below.
    if (c == 0) return std::string();
    if (c < 950) return Printf("%u", c);
    if (c < 974) return Printf("%0.1fk", double(c + 50) / 1024);
    if (c < 972800) return Printf("%uk", c / 1024);
    // The limits are multiples of 1024 taken at 950, so a unit changes before four digits are
    // needed: 972800 is 950k, and with 50000 added it prints as "1.0M". From 10485760, which is
    // 10M, whole units are enough.
    if (c < 10485760) return Printf("%0.1fM", double(c + 50000) / 1048576);
    if (c < 996147200) return Printf("%uM", c >> 20);
    return Printf("%0.1fG", double(c) / 1073741824.0);
}

std::string FormatRegisterCount(const TChessboard& board) {
    return board.m_pProblem ? FormatRegisterCount(board.m_pProblem->m_tempRegister.GetElementCount()) : std::string();
}

// The sub-pass letter appears only for passes 0 and 1 and starts at 'b', since sub-pass 0 adds
// nothing: pass 1, sub-pass 2 gives "Pass 1c ". The trailing space separates the text from the
// registers, which PaintLocked places right behind it without a gap.
std::string FormatPassText(uint8_t pass, uint8_t subPass, bool bSafeMode) {
    std::string text = "Pass " + std::to_string(pass);
    if (pass < 2 && subPass != 0) text += char('a' + subPass);
    if (g_nProgressHeuristicWord.load() != 0) text += " SH(" + FormatHeuristicsHex() + ")";
    text += " ";
    if (bSafeMode) text += "Safe mode ON ";
    return text;
}

std::string FormatThreadText(int threads, int finished, int levels, int deeperThreads, uint32_t liveSchedulerThreads) {
    std::string deeper;
    if (levels > 1) {
        // A deeper count of zero, or one not below the top level's, is shown as the top level's
        // count. With 8 threads, 2 finished, 3 levels, 4 deeper threads and 3 live scheduler
        // threads the text is "6*4*4+3".
        const int d = deeperThreads == 0 || deeperThreads >= threads ? threads : deeperThreads;
        for (int i = 1; i < levels; ++i) deeper += "*" + std::to_string(d);
    }
    std::string text = std::to_string(threads - finished) + deeper;
    if (liveSchedulerThreads != 0) text += "+" + std::to_string(liveSchedulerThreads);
    return text;
}

std::string FormatHeuristicName(uint32_t bit, const std::string& parameters, uint16_t captureKnight) {
    std::string params = parameters;
    // The capture-knight value is kept apart from the parameter text and joins it only for this
    // bit: "5" with the value 3 becomes "5, 3". Zero adds nothing.
    if (bit == SH_CAPTUREKNIGHT && captureKnight != 0) {
        if (!params.empty()) params += ", ";
        params += std::to_string(captureKnight);
    }
    return ShownSpecialHeuristic(bit, params);
}

// Without SH_FINDFORCEDMATE each name is plain blue. With it, an active substitution turns that
// name and SH_KEEPKINGWITHINEXTEDGE orange-red and leaves the others blue. Otherwise the other
// names are grey for verify 0, light blue for a negative verify without bTwice, and blue in the
// remaining cases.
QColor HeuristicColour(uint32_t bit, uint32_t heuristics, bool bSubstituted, int8_t verifyHeuristics, bool bTwice) {
    const bool bFFM = (heuristics & SH_FINDFORCEDMATE) != 0;
    const bool bSubst = bFFM && bSubstituted;
    const bool bGrey = bFFM && !bSubst && verifyHeuristics == 0;
    const bool bLightBlue = bFFM && !bSubst && verifyHeuristics <= 0 && !bTwice;
    if (bSubst && (bit == SH_FINDFORCEDMATE || bit == SH_KEEPKINGWITHINEXTEDGE)) return QColor(255, 69, 0);
    // Grey has to be tested before light blue, because verify 0 without bTwice meets both
    // conditions.
    if (bGrey && bit != SH_FINDFORCEDMATE) return QColor(200, 200, 200);
    if (bLightBlue && bit != SH_FINDFORCEDMATE) return QColor(200, 200, 255);
    return QColor(0, 0, 255);
}

// An empty result tells DrawRootMoveList to skip the entry: a square outside 0 to 63, equal
// squares or an unlisted promotion code. The low three bits of a square give the file and the rest
// the rank, so 12 to 28 reads "e2-e4 " with a blank where a promotion letter would stand.
std::string FormatRootListMove(const TChessMove& move) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo, promotion = move.m_nPromotion & 0x1F;
    if (from >= 64 || to >= 64 || from == to) return std::string();
    char letter;
    switch (promotion) {
    case 0: case 2: letter = ' '; break;
    case 1: letter = 'K'; break;
    case 4: letter = 'B'; break;
    case 8: letter = 'R'; break;
    case 12: letter = 'Q'; break;
    case 16: letter = 'N'; break;
    default: return std::string();
    }
    return Printf("%c%d-%c%d%c", 'a' + (from & 7), from / 8 + 1, 'a' + (to & 7), to / 8 + 1, letter);
}

// listIndex addresses the result vectors and must be below n, while drawnBefore counts the moves
// already drawn; the two differ once an entry has been skipped.
QColor RootListMoveColour(const TRootMoveListData& data, size_t listIndex, size_t drawnBefore, size_t n) {
    // Results are used only when all three vectors cover n entries, because the loop below reads
    // up to n - 1. Shorter ones fall back to colouring by progress.
    if (data.m_bResults && data.m_result.size() >= n && data.m_found.size() >= n && data.m_depth.size() >= n) {
        if ((data.m_result[listIndex] & 0x80) == 0) return kDarkRed;
        if (data.m_found[listIndex] != 0) return kGreen;
        // Among the entries with the 0x80 bit, those with the smallest depth are black and deeper
        // ones grey. With depths 3, 5 and 3 and none found, the first and third are black.
        uint8_t smallest = 255;
        for (size_t k = 0; k < n; ++k)
            if (data.m_result[k] & 0x80) smallest = std::min(smallest, data.m_depth[k]);
        return data.m_depth[listIndex] == smallest ? QColor(Qt::black) : kGrey;
    }
    // Progress colouring: with 4 analysed and index 4, places 0 to 3 are grey, place 4 is green
    // and the rest black. With index 6, places 4 to 6 are orange instead.
    if (drawnBefore < data.m_nAnalysed) return kGrey;
    const size_t index = data.m_nIndex >= n ? 0 : data.m_nIndex;
    if (drawnBefore > index) return QColor(Qt::black);
    return data.m_nAnalysed < data.m_nIndex ? kOrange : kGreen;
}

void TProgressPanel::SetRootMoveList(const TRootMoveListData& data) {
    std::lock_guard lock(m_panelLock);
    // This copy lasts until a painting with a hovered line replaces it with that line's list.
    m_rootList = data;
}

void TProgressPanel::DrawRootMoveList(QPainter& painter, int x, int y, const QColor& background) {
    // The area is cleared before the check for a list, so moves drawn earlier vanish even when
    // there is nothing to show now. It starts 15 pixels left of the text. Called from PaintLocked
    // with both locks held.
    painter.fillRect(QRect(QPoint(x - 15, y), QPoint(x + 170, y + 333)), background);
    const TRootMoveListData& data = m_rootList;
    if (!data.m_bPresent) return;
    // The count is limited by the vector's real size, so a count that runs ahead of the moves
    // cannot index past the end.
    const size_t n = std::min<size_t>({data.m_nCount, 248, data.m_moves.size()});
    const QPen saved = painter.pen();
    size_t drawn = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string text = FormatRootListMove(data.m_moves[i]);
        if (text.empty()) continue;
        painter.setPen(RootListMoveColour(data, i, drawn, n));
        // Columns of 20 rows, filled downwards: the move with drawn 23 goes to column 1, row 3, at
        // x + 50, y + 45. Counting only drawn moves leaves no holes for skipped entries.
        const QRect cell(x + int(drawn / 20) * 50, y + int(drawn % 20) * 15, 49, 14);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromLatin1(text.c_str()));
        m_drawn.push_back(text);
        ++drawn;
    }
    painter.setPen(saved);
}

void TProgressPanel::Paint(QPainter& painter, const QRect& panel, const TChessboard* board, QPoint rootListOrigin) {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    m_panel = panel;
    // Everything the last painting recorded is reset first, because PaintLocked can return at many
    // points and HitTest must not match text that is no longer on the screen. m_lines gets one
    // entry per progress line here, which PaintLocked relies on when it indexes it.
    m_drawn.clear();
    m_passRect = TRect{};
    m_lines.assign(g_aProgressLine.size(), TPaintedLine{});
    m_nPaintedHeuristics = 0;
    const QPen savedPen = painter.pen();
    try {
        PaintLocked(painter, board, rootListOrigin);
    } catch (...) {
        // The panel stays partly drawn.
    }
    // Reached after an exception as well, so the caller gets its pen back in either case.
    painter.setPen(savedPen);
}

// Needs both locks, which Paint holds. x and y count from the panel's corner; draw adds the
// panel's offset. An item that finds no room ends the painting, except in the analysed line, where
// only that entry is cut short.
void TProgressPanel::PaintLocked(QPainter& painter, const TChessboard* board, QPoint rootListOrigin) {
    TProgressPanelData& d = g_progressPanelData;
    const QRect& panel = m_panel;
    const QPen textPen = painter.pen();
    if (d.m_bPlainTextMode) {
        painter.drawText(panel, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdWString(d.m_sPlainText));
        m_drawn.push_back(QString::fromStdWString(d.m_sPlainText).toStdString());
        return;
    }
    TChessProblem* problem = board ? board->m_pProblem : nullptr;
    if (!problem || IsStoppingAll(*problem)) return;

    const QFontMetrics fm(painter.font());
    const int W = panel.width(), H = panel.height();
    const int lh = fm.size(Qt::TextSingleLine, QStringLiteral("|ILE|")).height();
    int x = 0, y = 0;
    // Starts a new line when the item does not fit; false when no line is left.
    auto place = [&](int w) {
        // Only a wrap checks the height, and an item wider than the panel moves down even from x
        // 0.
        if (W < x + w) {
            y += lh + 1;
            x = 0;
            if (H < y + lh) return false;
        }
        return true;
    };
    auto draw = [&](int left, int top, int w, int h, const QString& text, const QColor& colour, bool bHighlight) {
        const QRect r(panel.left() + left, panel.top() + top, w, h);
        // The fill must come before the text, which it would otherwise cover.
        if (bHighlight) painter.fillRect(r, kYellow);
        painter.setPen(colour);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        m_drawn.push_back(text.toStdString());
    };

    // Status.
    const std::wstring& shownText = g_bShowStatusText ? g_sStatusText : g_sFoundSoFarText;
    const QString statusText = shownText.empty() ? QString() : QString::fromStdWString(shownText) + "... ";
    if (!statusText.isEmpty()) {
        // Measured without word wrap: only its own line breaks count.
        const QSize measured = fm.size(0, statusText);
        // Rounds the measured height to a number of lines. With lh 16, a height of 16 gives 25 /
        // 16 = 1 and the next item continues on the same row; a height of 32 gives 41 / 16 = 2 and
        // it starts below the text.
        if ((lh / 2 + measured.height() + 1) / lh < 2) {
            x = measured.width();
            y = 0;
        } else {
            x = 0;
            y = measured.height();
        }
        painter.drawText(panel, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, statusText);
        m_drawn.push_back(statusText.toStdString());
    }
    if (H < y + lh) return;
    // The figures of another problem's search are not this problem's: after
    // a move to another problem its status would stand beside the pass,
    // register and node count of the problem left (wrong figures).
    if (d.m_pFiguresProblem != problem) return;

    // Pass.
    m_nPaintedHeuristics = d.m_nHeuristics;
    const uint8_t safeMode = problem->m_bSafeMode.load();
    const QString pass = QString::fromLatin1(
        FormatPassText(d.m_nPass, d.m_nSubPass, safeMode != 0 && safeMode == QuickMode.load()).c_str());
    int w = fm.horizontalAdvance(pass);
    if (!place(w)) return;
    draw(x, y, w, lh, pass, textPen.color(), m_bHeuristicsShown);
    // Panel-relative, as HitTest subtracts the panel's corner before testing.
    m_passRect.SetRectSides(x, y, x + w, y + lh);
    x += w;

    // Registers and threads.
    std::string registers = "TR=" + FormatMemorySize(uint64_t(double(d.m_nRegisterCount) * 96 * 1.36986301369863));
    if (const uint64_t global = GetGlobalRegisterMemory()) registers += " GR=" + FormatMemorySize(global);
    if (problem->m_nSchedulerLevelsInUse != 0 && !problem->m_bDefenceAnalysis && !problem->m_bReachedPositionSearch)
        registers += " Thrds=" + FormatThreadText(problem->m_nThreadCount, int(problem->m_nRunningWorkers.load()),
                                                  problem->m_nMultithreadingLevels, int(d.m_nDeeperLevelThreads),
                                                  g_nLiveSchedulerThreads.load());
    const QString registerText = QString::fromLatin1(registers.c_str());
    w = fm.horizontalAdvance(registerText);
    if (!place(w)) return;
    draw(x, y, w, lh, registerText, kGrey, false);
    x += w;

    // Heuristics, while the mouse is over the pass text.
    if (m_bHeuristicsShown) {
        x += 5;
        const TSearchContext* context = board->m_pContext;
        // Without a context the verify value is 0 and nothing is substituted, so HeuristicColour
        // greys the other names when SH_FINDFORCEDMATE is set.
        const int8_t verify = context ? LoadVerifyHeuristics(*context) : 0;
        const bool bTwice = context && LoadFFMCycleTwice(*context) != 0;
        // The gate under which the search swaps the king rules for
        // SH_KEEPKINGWITHINEXTEDGE.
        const bool bSubstituted = context && LoadEdgeRelaxForFFMAllowed(*context) != 0;
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = uint32_t(1) << b;
            if (!(d.m_nHeuristics & bit)) continue;
            const QString name = QString::fromLatin1(
                FormatHeuristicName(bit, d.m_aHeuristicParameters[b], d.m_shCaptureKnight).c_str());
            w = fm.horizontalAdvance(name);
            // Returning here also leaves out the analysed line and the node count when the names
            // fill the panel.
            if (!place(w)) return;
            draw(x, y, w, lh, name, HeuristicColour(bit, d.m_nHeuristics, bSubstituted, verify, bTwice),
                 false);
            x += w + 5;
        }
    }

    // The line being analysed.
    int pitch = 12;
    for (size_t i = 0; i < g_aProgressLine.size(); ++i) {
        const TProgressLineEntry& entry = g_aProgressLine[i];
        TPaintedLine& painted = m_lines[i];
        // The entry is copied even if it finds no room below, so the mouse code works with the
        // line as it was at painting time while the search goes on changing the original.
        painted.m_move = entry.m_move;
        painted.m_shPliesLeft = entry.m_shPliesLeft;
        painted.m_shDepth = entry.m_shDepth;
        painted.m_shThreadId = entry.m_shThreadId;
        std::memcpy(painted.m_aSquares, entry.m_aSquares, 64);
        const bool bHovered = int(i) == g_shPreviewLine;
        // The moves of the hovered line's ply, beside the board.
        if (bHovered) {
            // The copy the reporting thread made of the line's ply.
            if (d.m_aLineMoveLists.size() == g_aProgressLine.size())
                m_rootList = d.m_aLineMoveLists[i];
            else
                m_rootList = TRootMoveListData{};
            DrawRootMoveList(painter, rootListOrigin.x(), rootListOrigin.y(), painter.background().color());
        }
        int labelLeft = -1, labelRow = -1;
        // Even entries have a number before the move, odd ones only the move. The number is the
        // plies left or the move number: depths 1 and 2 give "1.", depth 3 gives "2.".
        for (int item = i % 2 == 0 ? 0 : 1; item < 2; ++item) {
            const std::string ansi =
                item == 0 ? std::to_string(g_bShowRemainingMoves.load() ? int(entry.m_shPliesLeft) : (entry.m_shDepth + 1) / 2) + "."
                          : entry.m_sText;
            const QString text = QString::fromStdWString(AnsiStringToWide(ansi));
            const QSize size = fm.size(Qt::TextSingleLine, text);
            w = size.width();
            const int h = size.height();
            pitch = std::max(pitch, h + 1);
            int gap = x != 0 ? 5 : 0;
            // Rows here are spaced by the tallest item so far, at least 12, and the gap of 5 is
            // dropped at the start of a row.
            if (W - x < w + gap) {
                y += pitch;
                x = 0;
                gap = 0;
            }
            // Leaves only the inner loop; later entries are still recorded and tried. If the
            // number fitted but the move did not, the rectangle covers the number alone.
            if (H - y < h + (y != 0 ? 1 : 0)) break; // this line is not shown
            draw(x + gap, y, w, h, text, textPen.color(), item == 1 && bHovered && g_bLineHoverHighlight);
            if (item == 0) {
                labelLeft = x + gap;
                labelRow = y;
            }
            // The move's rectangle replaces the number's and reaches back over it if both are on
            // one row. The extra gap on the right closes the space to the next item: x 100, gap 5
            // and width 40 put the text at 105 to 145, the edge at 150, and the next item starts
            // at 150.
            painted.m_rect.SetRectSides(item == 1 && labelRow == y ? labelLeft : x + gap, y, x + gap + w + gap, y + h);
            x += w + gap;
        }
    }

    // Percentage and node count, while no Black-defence search runs.
    if (H >= y + lh && g_nBlackDefenceThreads.load() == 0) {
        auto after = [&](const std::string& s, const QColor& colour) {
            const QString text = QString::fromLatin1(s.c_str());
            const int width = fm.horizontalAdvance(text);
            x += 5;
            if (!place(width)) return false;
            draw(x, y, width, lh, text, colour, false);
            x += width;
            return true;
        };
        // The node count is tried only if the percentage found room.
        if (after(Printf("%0.1f%%", d.m_fPercent), kGreen))
            after(Printf("%" PRId64, int64_t(d.m_nNodeCount)), textPen.color());
    }
}

// Returns true for any point inside the panel that is not on the pass text, even when no line is
// there; g_shPreviewLine tells whether one was hit. pbRedraw may be null.
bool TProgressPanel::HitTest(int16_t x, int16_t y, bool* pbRedraw) {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    bool bRedraw = false;
    bool bResult = false;
    if (!(m_panel.left() <= x && x < m_panel.right() && m_panel.top() <= y && y <= m_panel.bottom())) {
        bRedraw = g_shPreviewLine != -1 || m_bHeuristicsShown;
        m_bHeuristicsShown = false;
        g_shPreviewLine = -1;
    } else {
        const int px = x - m_panel.left(), py = y - m_panel.top();
        if (m_passRect.IsPointInRect(px, py)) {
            // With no heuristics painted there is nothing to open, so pointing at the pass text
            // then just ends the line preview.
            const bool bShow = m_nPaintedHeuristics != 0;
            bRedraw = bShow != m_bHeuristicsShown || g_shPreviewLine != -1;
            g_shPreviewLine = -1;
            m_bHeuristicsShown = bShow;
        } else {
            const bool bHadShown = m_bHeuristicsShown;
            m_bHeuristicsShown = false;
            int hovered = -1;
            for (size_t i = 0; i < m_lines.size(); ++i) {
                if (m_lines[i].m_rect.IsPointInRect(px, py)) {
                    hovered = int(i);
                    break;
                }
            }
            bool bPreviewChanged = false;
            if (hovered >= 0) {
                m_hovered = m_lines[size_t(hovered)];
                // The search can change a line's position under a resting mouse, so the squares
                // are compared as well as the index, and a difference alone asks for a redraw.
                if (!m_bPreview || std::memcmp(g_aPreviewSquares, m_hovered.m_aSquares, 64) != 0) {
                    std::memcpy(g_aPreviewSquares, m_hovered.m_aSquares, 64);
                    m_bPreview = true;
                    bPreviewChanged = true;
                }
            }
            bRedraw = hovered != g_shPreviewLine || bHadShown || bPreviewChanged || (hovered >= 0 && !g_bLineHoverHighlight);
            g_shPreviewLine = hovered;
            g_bLineHoverHighlight = hovered >= 0 ? 1 : 0;
            bResult = true;
        }
    }
    if (pbRedraw) *pbRedraw = bRedraw;
    return bResult;
}

void TProgressPanel::MouseLeft(bool* pbRedraw) {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    // Must be worked out before the two resets, which would make it false.
    if (pbRedraw) *pbRedraw = g_shPreviewLine != -1 || m_bHeuristicsShown;
    g_shPreviewLine = -1;
    m_bHeuristicsShown = false;
}

// Follows the hovered index into a newer set of lines. Unchanged covers both no hovered line and
// equal squares; with index 5 and only 5 lines the hover is dropped and LineGone returned. Of
// m_hovered only the squares are renewed.
TProgressPanel::TPreviewRefresh TProgressPanel::RefreshPreview(const std::vector<TProgressLineEntry>& lines) {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    if (g_shPreviewLine < 0) return TPreviewRefresh::Unchanged;
    if (size_t(g_shPreviewLine) >= lines.size()) {
        g_shPreviewLine = -1;
        return TPreviewRefresh::LineGone;
    }
    const uint8_t* squares = lines[size_t(g_shPreviewLine)].m_aSquares;
    if (m_bPreview && std::memcmp(g_aPreviewSquares, squares, 64) == 0) return TPreviewRefresh::Unchanged;
    std::memcpy(g_aPreviewSquares, squares, 64);
    std::memcpy(m_hovered.m_aSquares, squares, 64);
    m_bPreview = true;
    return TPreviewRefresh::Copied;
}

int TProgressPanel::HoveredLine() const {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    return g_shPreviewLine;
}

bool TProgressPanel::HeuristicsShown() const {
    std::lock_guard lock(m_panelLock);
    return m_bHeuristicsShown;
}

TRect TProgressPanel::PassTextRect() const {
    std::lock_guard lock(m_panelLock);
    return m_passRect;
}

QRect TProgressPanel::PanelRect() const {
    std::lock_guard lock(m_panelLock);
    return m_panel;
}

// Returns a copy, since the next Paint refills the vector.
std::vector<TPaintedLine> TProgressPanel::PaintedLines() const {
    std::lock_guard lock(m_panelLock);
    return m_lines;
}

bool TProgressPanel::PreviewSquares(uint8_t out[64]) const {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    // When the result is false, out is left untouched, so the caller must not read it.
    if (m_bPreview && g_shPreviewLine >= 0) std::memcpy(out, g_aPreviewSquares, 64);
    return m_bPreview && g_shPreviewLine >= 0;
}

// The caller must hold both locks. m_bPainted stays false when no line is hovered or the index
// lies beyond the last painting, and m_line then has its default contents.
TPreviewedLine TProgressPanel::HoveredLineLocked() const {
    TPreviewedLine line;
    line.m_shIndex = g_shPreviewLine;
    std::memcpy(line.m_aSquares, g_aPreviewSquares, 64);
    if (line.m_shIndex >= 0 && size_t(line.m_shIndex) < m_lines.size()) {
        line.m_line = m_lines[size_t(line.m_shIndex)];
        line.m_bPainted = true;
    }
    return line;
}

void TProgressPanel::KeepPreviewedLine() {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    // Takes a snapshot that later mouse moves and repaints do not alter; PreviewedLine returns it
    // until ForgetPreviewedLine is called. Keeping while no line is hovered stores index -1, and
    // that is returned too.
    m_keptLine = HoveredLineLocked();
    m_bPreviewedLineKept = true;
}

void TProgressPanel::ForgetPreviewedLine() {
    std::lock_guard lock(m_panelLock);
    m_bPreviewedLineKept = false;
}

TPreviewedLine TProgressPanel::PreviewedLine() const {
    std::lock_guard status(g_csWindowState);
    std::lock_guard lock(m_panelLock);
    return m_bPreviewedLineKept ? m_keptLine : HoveredLineLocked();
}

std::vector<std::string> TProgressPanel::DrawnTexts() const {
    std::lock_guard lock(m_panelLock);
    // The texts of the last painting in drawing order, including the moves of the hovered line's
    // list.
    return m_drawn;
}

TProgressPanel& ProgressPanel() {
    // Created on the first call and shared by all callers.
    static TProgressPanel panel;
    return panel;
}

void PaintProgressPanel(QPainter& painter, const QRect& panel, const TChessboard* board, int originX, int originY) {
    // The origin is where the hovered line's move list starts, in the painter's coordinates and
    // independent of the panel rectangle.
    ProgressPanel().Paint(painter, panel, board, QPoint(originX, originY));
}
