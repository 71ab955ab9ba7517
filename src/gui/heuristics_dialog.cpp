/*
 * The code shows a modal dialog in which the user picks the heuristics for solving one position,
 * and lets a solving thread ask for it and wait. AskHeuristicsCallback answers from the settings
 * kept for the problem's number, or runs the dialog on the GUI thread. FillHeuristicsDialog copies
 * position, context and problem into the widgets; ReadControls checks the widgets and writes the
 * values back into the same objects. Widgets are reached by the numeric ids of one table. When the
 * solve is stopped, Drop closes the dialog on the GUI thread before the solving thread goes on,
 * because the position may be freed after that.
 */
#include "gui/heuristics_dialog.h"
#include "gui/solving_state.h"
#include "gui/queued_hand_over.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/small_dialogs.h"
#include "gui/window_resources.h"
#include "solver/root_filter.h"
#include "gui/solving_progress.h"
#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

// Held by one AskHeuristicsCallback at a time, from before it looks up the kept settings until the
// new ones are stored and the dialog is gone.
std::atomic<bool> g_bHeuristicsDialogOpen{false};
// Milliseconds from the construction of the dialog to the last press of OK or to the cancel. A
// refused OK writes it too, and the next press overwrites it.
std::atomic<uint64_t> g_nLastHeuristicsDialogMs{0};
// Accepted settings by problem number. A position without a problem uses key 0.
TSolveHeuristicSettings g_solveHeuristicSettings;

namespace {

// Parent for the dialog. While it is null, RunHeuristicsDialog returns -1 without building one.
TMainWindow* g_pHeuristicsDialogOwner = nullptr;

// Selects the widget the constructor makes: CB a check box, RB a radio button, ED a line edit, TX
// a label, GB a group box, PB a push button.
enum TKind : uint8_t { CB, RB, ED, TX, GB, PB };

// One row of the control table. The id becomes the key in m_buttons, m_edits or m_labels, and the
// fill and read code uses the same ids as literals. Several of those look up with operator[],
// which inserts a null pointer for an id that has no row, so a row and its uses must be removed
// together.
struct TControl {
    int id;
    TKind kind;
    const char* text;
    int x, y, w, h;
    // Radio buttons with the same number share one QButtonGroup. All have the dialog as parent, so
    // without groups Qt would treat them as one exclusive set, and a choice in group 4 would clear
    // the one in group 3.
    int group; // radio group, 0 none
};

// The dialog's controls in the template's order, at their places (dialog
// units). Some widths differ from the template's: its controls overlap
// (1174 runs under 1172 and 1175, 1410 under 1420), which Qt would draw and click
// through as one; these are fitted to their texts, and the pass after the
// table widens any control whose text needs more room.
const TControl kControls[] = {
    {1010, CB, "Don't let bl.king move (unless immed.mate)", 10, 10, 150, 12, 0},
    {1015, CB, "allow exc", 162, 10, 40, 12, 0},
    {1020, CB, "Don't let bl.king out of the edge", 10, 23, 123, 12, 0},
    {1025, CB, "incl.b2/b7/g2/g7", 133, 23, 69, 12, 0},
    {1032, TX, "Don't let bl.king", 10, 38, 52, 19, 0},
    {1030, CB, "out of ext.edge", 62, 36, 66, 12, 0},
    {1031, CB, "move unless on the edge", 128, 36, 91, 12, 0},
    {1041, CB, "Keep king near corner, max.", 10, 49, 100, 12, 0},
    {1042, ED, "", 110, 49, 10, 12, 0},
    {1043, RB, "squares", 122, 49, 37, 12, 1},
    {1044, RB, "moves away", 159, 49, 50, 12, 1},
    {1040, CB, "Assert black king surrounded", 10, 62, 110, 12, 0},
    {1046, CB, "strict (max 2 free sqrs)", 120, 62, 85, 12, 0},
    {1400, GB, "Dynamically relax edge/ext.edge heuristics", 221, 10, 192, 102, 0},
    {1407, CB, "on advanced pawn", 226, 25, 170, 12, 0},
    {1410, TX, "on figure(s) captured", 226, 40, 72, 12, 0},
    {1420, ED, "", 300, 39, 20, 12, 0},
    {1415, TX, "(0 = off)", 322, 40, 30, 12, 0},
    {1416, CB, "also pawn(s)", 355, 39, 55, 12, 0},
    {1430, TX, "defer check", 226, 55, 70, 12, 0},
    {1440, ED, "", 300, 54, 20, 12, 0},
    {1435, TX, "moves", 323, 55, 25, 12, 0},
    {1445, CB, "applicable for ext.edge version ONLY", 226, 68, 164, 12, 0},
    {1450, CB, "skip defer check if balance change impossible", 226, 81, 180, 12, 0},
    {1452, CB, "let program automatically dyn.relax heuristics", 226, 97, 180, 12, 0},
    {1211, CB, "Sweeping white rook", 10, 78, 190, 12, 0},
    {1060, CB, "Don't recede black king", 10, 91, 90, 12, 0},
    {1050, CB, "Are kings near?", 105, 91, 90, 12, 0},
    {1070, CB, "Save queen/rook", 10, 104, 180, 12, 0},
    {1080, CB, "Don't lose any figures", 10, 117, 90, 12, 0},
    {1082, CB, "including pawns", 190, 117, 70, 12, 0},
    {1084, CB, "including promotable pawns", 260, 117, 120, 12, 0},
    {1090, CB, "Don't leave main diagonal (wh.bishop)", 10, 130, 175, 12, 0},
    {1092, TX, "Black piece not let leave main diagonal: ", 190, 131, 135, 12, 0},
    {1091, ED, "", 325, 129, 14, 12, 0},
    {1100, CB, "Don't let promoted", 10, 150, 70, 12, 0},
    {1102, RB, "queen", 80, 150, 32, 12, 2},
    {1104, RB, "any figure move", 113, 150, 65, 12, 2},
    {1106, CB, "strict (less exceptions)", 190, 150, 100, 12, 0},
    {1110, CB, "Don't let black queen check twice", 10, 163, 180, 12, 0},
    {1120, CB, "Don't let unblock figure", 10, 176, 180, 12, 0},
    {1131, ED, "", 190, 174, 14, 12, 0},
    {1132, ED, "", 208, 174, 14, 12, 0},
    {1133, ED, "", 226, 174, 14, 12, 0},
    {1134, ED, "", 244, 174, 14, 12, 0},
    {1135, ED, "", 262, 174, 14, 12, 0},
    {1136, ED, "", 280, 174, 14, 12, 0},
    {1137, ED, "", 298, 174, 14, 12, 0},
    {1138, ED, "", 316, 174, 14, 12, 0},
    {1139, CB, "let program apply this heuristics dynamically", 190, 187, 167, 12, 0},
    {1178, CB, "Try reduce pos.to global reg. (endgame tablebase)", 10, 195, 180, 12, 0},
    {1180, CB, "Check position on 3 moves to mate", 10, 208, 190, 12, 0},
    {1170, CB, "Single queen mate", 10, 221, 80, 12, 0},
    {1172, TX, "", 190, 221, 50, 12, 0},
    {1174, CB, "Skip worst wh.moves", 105, 221, 80, 12, 0},
    {1175, TX, "", 190, 221, 50, 12, 0},
    {1210, CB, "One color play possible", 10, 234, 95, 12, 0},
    {1190, CB, "Key white figure", 10, 248, 180, 12, 0},
    {1200, ED, "", 190, 248, 20, 12, 0},
    {1300, CB, "Key line (vertical)", 10, 261, 180, 12, 0},
    {1310, ED, "", 190, 261, 20, 12, 0},
    {1320, CB, "Key diagonal", 10, 274, 180, 12, 0},
    {1330, ED, "", 190, 274, 20, 12, 0},
    {1340, ED, "", 215, 274, 20, 12, 0},
    {1370, CB, "Zugzwang position to return to", 10, 287, 180, 12, 0},
    {1372, TX, "after", 190, 289, 30, 12, 0},
    {1371, ED, "", 220, 288, 50, 12, 0},
    {1350, CB, "Capture black knight", 10, 300, 180, 12, 0},
    {1360, CB, "Sea snake", 10, 313, 180, 12, 0},
    {1364, TX, "approach", 190, 315, 34, 12, 0},
    {1362, ED, "", 225, 313, 15, 12, 0},
    {1368, TX, "turn back", 245, 315, 32, 12, 0},
    {1366, ED, "", 277, 313, 15, 12, 0},
    {1373, TX, "pendulum", 190, 330, 34, 12, 0},
    {1375, ED, "", 225, 328, 15, 12, 0},
    {1374, TX, "-", 241, 330, 4, 12, 0},
    {1376, ED, "", 245, 328, 15, 12, 0},
    {1369, TX, "only after", 297, 330, 35, 12, 0},
    {1377, ED, "", 332, 328, 35, 12, 0},
    {1613, GB, "", 3, 346, 570, 61, 0},
    {1600, CB, "First run FindForcedMate", 10, 350, 100, 12, 0},
    {1601, RB, "check+excps", 190, 350, 55, 12, 3},
    {1602, RB, "threat #1", 245, 350, 39, 12, 3},
    {1603, RB, "#1+", 285, 350, 26, 12, 3},
    {1604, RB, "#2", 311, 350, 21, 12, 3},
    {1605, RB, "#2+", 332, 350, 25, 12, 3},
    {1611, RB, "#3", 357, 350, 22, 12, 3},
    {1612, RB, "#4", 379, 350, 22, 12, 3},
    {1614, RB, "#5", 401, 350, 22, 12, 3},
    {1606, CB, "add captures of fig.in bl.king neighborh.in FFM #2/#2+...", 190, 362, 230, 12, 0},
    {1619, TX, "FFM with other heuristics", 21, 376, 100, 12, 0},
    {1621, RB, "No", 189, 376, 22, 12, 4},
    {1620, RB, "Yes", 211, 376, 25, 12, 4},
    {1622, RB, "Partially", 237, 376, 38, 12, 4},
    {1623, RB, "Partially + initial pass with edge heur.", 276, 377, 150, 10, 4},
    {1630, TX, "Let relax FFM", 21, 392, 80, 12, 0},
    {1631, ED, "", 190, 390, 15, 12, 0},
    {1632, TX, "time(s) and", 210, 392, 40, 12, 0},
    {1615, CB, "run the whole FFM cycle twice (first with all other heuristics on)", 251, 391, 260, 12, 0},
    {1608, CB, "Let relax heuristics", 430, 15, 78, 12, 0},
    {1256, PB, "Show", 510, 14, 30, 13, 0},
    {1610, CB, "Let program run pass 2 (without heuristics)", 430, 27, 151, 12, 0},
    {1609, CB, "Enable heur.fallback", 430, 39, 80, 12, 0},
    {1625, TX, "Depth for quicker mate\n(empty for default)", 430, 51, 80, 25, 0},
    {1626, ED, "", 510, 52, 15, 12, 0},
    {1255, PB, "Sort indications...", 430, 80, 80, 14, 0},
    {1, PB, "&OK", 430, 100, 30, 14, 0},
    {2, PB, "&Cancel", 430, 120, 50, 14, 0},
    {222, TX, "", 400, 333, 180, 12, 0},
};

// Dialog units to pixels, roomy enough for the system font.
constexpr double kUnitX = 2.0;
// The products are cut to whole pixels: row 1010 at 10, 10 with size 150 by 12 lands at 20, 18
// with size 300 by 21, since 12 * 1.8 is 21.6. The whole dialog of 580 by 420 units starts as 1160
// by 756 pixels.
constexpr double kUnitY = 1.8;

// Tooltips, English in every language.
const std::pair<int, const char*> kTips[] = {
    {1010, "In a pass with this heuristics on checkmate is considered doubtful after any move by black king (when there "
           "is no immediate mate after such move)"},
    {1015, "With exceptions: the black king must be forced back at once after any of its moves (moves of ultimately "
           "blocked black pawns excepted); otherwise checkmate is considered doubtful."},
    {1020, "The black king must stay on the edge line; otherwise checkmate is considered doubtful unless immediate."},
    {1030, "The black king must stay on the edge line or the line next to it."},
    {1031, "The black king must stay on the line next to the edge or move to the edge line only."},
    {1041, "The black king must stay near a corner. Enter the maximum distance; the radio buttons say whether it counts "
           "squares (c2 is 3 squares from the corner) or king moves (c2 is 2 moves)."},
    {1040, "Checkmate is considered doubtful when more than three unattacked squares surround the black king (with a "
           "large set of precise exceptions)."},
    {1211, "A zugzwang type in which a white rook, usually on the first rank, forces black pawns to advance and be "
           "captured."},
    {1050, "The white king must stand next to the black king in the final mate; checkmate is doubtful as soon as it "
           "cannot get there in time. For miniatures."},
    {1060, "The white king must not step back from the black king. For miniatures."},
    {1070, "Checkmate is doubtful as soon as the last white major piece is captured, with exceptions such as an "
           "incoming promotion."},
    {1080, "Checkmate is doubtful as soon as a white figure is captured; optionally also a white pawn, or a white pawn "
           "near promotion."},
    {1090, "A white bishop on a long diagonal must not leave it."},
    {1100, "When this heuristics is on, checkmate is considered doubtful as soon as a black promoted figure/queen can "
           "move (without en prise, immediate mate etc.)"},
    {1110, "When this heuristics is on, checkmate is considered doubtful as soon as a black queen checks white king "
           "for the second time (without en prise, immediate mate etc.)"},
    {1120, "The chosen black figures must not move more than one square from their initial squares (really blocked "
           "figures, and figures merely not to be let move)."},
    {1139, "Lets the engine set this heuristics during the analysis when a later position suits it better. On by "
           "default; off simplifies the analysis."},
    {1178, "Analyses a reduced position without some white pieces; checkmate is doubtful when even the reduced "
           "position has no mate according to endgame tablebases. For miniatures without stalemate motives."},
    {1180, "Tests on every sub-position with a final mate in 3 whether the mate looks possible. On by default for most "
           "problems."},
    {1170, "A type in which all pieces but the white queen and the black king are immovable defenders and mate is "
           "possible on few squares; suits custom precalculated data."},
    {1174, "This is an experimental heuristics (actually never set/detected automatically by the engine). Its purpose "
           "is to skip analysis of white moves that are considered the worst ones in order to speed up analysis."},
    {1210, "A legacy heuristics for opposite-coloured bishops: white pieces move only on squares the black bishops "
           "cannot reach, and black bishop moves are skipped."},
    {1190, "A safely placed white figure pins an important black figure while the black king cannot move; moves of "
           "the key figure and unsafe captures of the pinned figure are not analysed."},
    {1300, "A legacy heuristics, no longer used."},
    {1320, "A legacy heuristics, no longer used."},
    {1370, "Detects a specific type of zugzwang position."},
    {1350, "The mate requires capturing a black knight. Legacy."},
    {1360, "A dual zugzwang with a black pendulum piece (a piece with only two squares) and a white king walking a "
           "triangle to lose a tempo. Works reliably only when detected by the engine."},
    {1600, "Only white moves that check or threaten mate are considered, with built-in exceptions."},
    {1622, "'Partially with other heuristics' means that these additional heuristics will be considered only near the "
           "end of the analysis (when making first moves of the analysis, only FindForcedMate heuristics will be "
           "applied)"},
    {1623, "A first FindForcedMate run with a selected set of heuristics, then relaxed into the \"partially\" run."},
    {1631, "Use this field to instruct the engine how many FindForcedMate runs are needed. For example if #1 is selected "
           "and this field specifies to perform 2 relaxations, also passes FFM#1+ and FFM#2 will be run. After last FFM "
           "run, this heuristics will be taken off."},
    {1608, "The passes with heuristics are called 1, 1b, 1c, 1d and so on; relaxation after each pass is automatic. The "
           "\"Show\" button lists the whole path."},
    {1610, "Pass 2 runs without heuristics, except the quick-mode implicit heuristics when quick mode is on."},
    {1609, "Heuristics fallback, the opposite of relaxation: stricter heuristics after some moves when the position "
           "type has changed."},
    {1255, "Sort indications order White's moves; the option that uses the main variant as sort indications is an "
           "alternative."},
    {1407, "Dynamic relaxation of the edge heuristics when White gets an advanced pawn, or after a given number of "
           "captured black figures; and the deferred check."},
    {1452, "Lets the engine relax heuristics dynamically by itself; should stay on."},
    {1445, "The dynamic relaxation applies to the ext.edge heuristics only."},
    {1626, "In every position that engine analyzes, first it runs search for a short mate. Leave this field blank for "
           "default depth (usually #7, rarely engine selects #6 or #8), which is recommended. Occasionally (in very "
           "specific positions) it may turn out that another value of this parameter speeds up solving."},
};

// The arguments go in the order Polish, English, Ukrainian. Swapping two of them still compiles
// and shows the wrong language.
std::wstring Tr(const wchar_t* pl, const wchar_t* en, const wchar_t* uk) {
    return SelectTextByLanguage(std::wstring(pl), std::wstring(en), std::wstring(uk));
}

// The lower-case form is for the list of queen targets. The edit fields take the default form, and
// ReadPieceSquareField accepts the file letter in either case.
QString SquareText(uint8_t square, bool lower = false) {
    const QString text = QString::fromStdString(SquareToText(square, nullptr));
    return lower ? text.toLower() : text;
}

// The position must be the one before the move, because the moving piece and the capture are both
// read from its squares. A square index of 64 or more counts as an empty square instead of being
// read past the board.
std::string WriteMoveText(const TChessboard& position, const TChessMove& move) {
    // One byte longer than the text and filled with zeros, so the result ends with a zero even
    // when MoveToText uses the full size.
    char text[kMoveTextSize + 1] = {};
    const uint8_t from = move.m_nFrom < 64 ? position.m_aSquares[move.m_nFrom] : 0;
    const bool capture = move.m_nTo < 64 && position.m_aSquares[move.m_nTo] != 0;
    MoveToText(move, text, from, capture);
    return text;
}

std::string HeuristicsText(const TChessboard& position) {
    std::string text;
    SpecialHeuristicsToText(text, position, 1);
    return text;
}

// Changes the heuristics word alone. The state word derived from it is recomputed once, at the end
// of ReadControls, after the last call of this helper.
void SetBit(TChessboard& b, uint32_t bit, bool on) {
    if (on)
        b.m_nSpecialHeuristics |= bit;
    else
        b.m_nSpecialHeuristics &= ~bit;
}

} // namespace

// Returns a copy made under the lock, so the caller can go on using it while another thread calls
// Set or Reset. An unknown number gives default-built settings, which AskHeuristicsCallback tests
// with IsEmpty.
THeuristicSettings TSolveHeuristicSettings::Get(uint32_t problem) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = m_byProblem.find(problem);
    return it == m_byProblem.end() ? THeuristicSettings{} : it->second;
}

// Replaces whatever was kept for the number before.
void TSolveHeuristicSettings::Set(uint32_t problem, const THeuristicSettings& settings) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_byProblem[problem] = settings;
}

// After this the next request for the number finds no entry. Resetting a number that has none does
// nothing.
void TSolveHeuristicSettings::Reset(uint32_t problem) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_byProblem.erase(problem);
}

void ResetSolveHeuristicSettings(uint32_t problem) { g_solveHeuristicSettings.Reset(problem); }

// Keeps the bare pointer, without ownership. It has to be set before the first request, and set to
// null before the window goes away.
void SetHeuristicsDialogOwner(TMainWindow* owner) { g_pHeuristicsDialogOwner = owner; }

// Two flags give three answers. Without a problem, or with m_bSafeMode at 0, the note says quick
// mode. With m_bSafeMode set, the global QuickMode option decides: if it is on, the safe mode does
// not come from the options and the note says the engine forced it; if it is off, the note says
// plain safe mode.
std::wstring GetEngineModeNote(const TChessboard& position) {
    const TChessProblem* p = position.m_pProblem;
    if (!p || p->m_bSafeMode.load() == 0) return L"> Quick Mode implicit heuristics ON (see Options)";
    if (QuickMode.load()) return L"> Safe Mode forced by engine";
    return L"> Safe Mode (Quick Mode heuristics is OFF)";
}

// Works in passes: create each widget at its table place, widen and shift those whose text needs
// room, attach tooltips, connect the buttons, then fill in the values, which needs the finished id
// maps. The position and the root move array are kept by reference and pointer, not copied, so
// they must stay alive until the dialog ends or Drop has run.
THeuristicsDialog::THeuristicsDialog(TMainWindow& owner, TChessboard& position, uint8_t count, TChessMove* moves)
    : QDialog(&owner), m_owner(owner), m_position(position), m_nRootMoves(count), m_pRootMoves(moves),
      m_nOpenTick(GetTickCount64()) {
    setObjectName(QStringLiteral("heuristicsDialog"));
    setWindowTitle(QString::fromStdWString(Tr(L"Wybór heurystyk", L"Selection of heuristics", L"Вибір евристики ")));
    setFixedSize(int(580 * kUnitX), int(420 * kUnitY));
    std::map<int, QButtonGroup*> groups;
    std::vector<std::pair<const TControl*, QWidget*>> placed;
    for (const TControl& c : kControls) {
        QWidget* w = nullptr;
        const QString text = QString::fromLatin1(c.text);
        switch (c.kind) {
        case CB: {
            auto* b = new QCheckBox(text, this);
            m_buttons[c.id] = b;
            w = b;
            break;
        }
        case RB: {
            auto* b = new QRadioButton(text, this);
            // The group is made when its first radio button turns up, so the table needs no
            // separate list of groups. The dialog owns it as its parent.
            if (!groups.count(c.group)) groups[c.group] = new QButtonGroup(this);
            groups[c.group]->addButton(b);
            m_buttons[c.id] = b;
            w = b;
            break;
        }
        case PB: {
            auto* b = new QPushButton(text, this);
            if (c.id == 1) b->setDefault(true);
            m_buttons[c.id] = b;
            w = b;
            break;
        }
        case ED: {
            auto* e = new QLineEdit(this);
            m_edits[c.id] = e;
            w = e;
            break;
        }
        case TX: {
            auto* l = new QLabel(text, this);
            m_labels[c.id] = l;
            w = l;
            break;
        }
        case GB:
            w = new QGroupBox(text, this);
            // The box is a sibling of the controls inside its frame, not their parent. At the
            // bottom of the stacking order it cannot cover them or take their clicks, whatever
            // their order in the table.
            w->lower();
            break;
        }
        w->setObjectName(QStringLiteral("control%1").arg(c.id));
        w->setGeometry(int(c.x * kUnitX), int(c.y * kUnitY), int(c.w * kUnitX), int(c.h * kUnitY));
        // The loop variable refers to a row of the static table, so the stored address stays valid
        // after the loop.
        placed.push_back({&c, w});
    }
    // A text wider than its place widens the control and moves the controls
    // after it on the same line to the right, so every text shows whole.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        // Top to bottom, then left to right, as the pass below needs. The stable sort keeps the
        // table's order for rows at the same place, such as 1172 and 1175, both at 190, 221.
        return a.first->y != b.first->y ? a.first->y < b.first->y : a.first->x < b.first->x;
    });
    // The right edge starts at the present width, so the dialog can grow but not shrink.
    int right = width(), lineY = -1, lineEnd = 0;
    for (const auto& [c, w] : placed) {
        if (c->kind == GB) continue;
        // Controls belong to one line when their y is exactly equal. Row 1030 at y 36 and row 1032
        // at y 38 count as two lines, and the left limit starts again at 0 for each.
        if (c->y != lineY) lineY = c->y, lineEnd = 0;
        QRect r = w->geometry();
        // QRect::right() is left + width - 1, so starting at lineEnd + 2 leaves one free pixel. If
        // the text of 1010 needs 320 pixels, it covers 20 to 339 and 1015 moves from 324 to 341;
        // at its table width of 300 it ends at 319 and 1015 stays.
        if (r.left() < lineEnd + 2) r.moveLeft(lineEnd + 2);
        // Edit fields keep their table width. Qt's size hint for a line edit has room for many
        // characters, far more than these one-square and one-number fields need, and would push
        // the rest of the line away.
        if (c->kind != ED) r.setWidth(std::max(r.width(), w->sizeHint().width()));
        r.setHeight(std::max(r.height(), w->minimumSizeHint().height()));
        w->setGeometry(r);
        lineEnd = r.right();
        right = std::max(right, r.right() + 8);
    }
    // The size was fixed before the widening pass, so it must be fixed anew or the shifted
    // controls would be cut off. The height stays as it was.
    setFixedSize(right, height());
    for (const auto& [id, tip] : kTips) {
        // Buttons are looked up before edits. The tests with count keep operator[] from inserting
        // null entries for a tip without a control.
        QWidget* w = m_buttons.count(id) ? static_cast<QWidget*>(m_buttons[id])
                     : m_edits.count(id) ? static_cast<QWidget*>(m_edits[id])
                                         : nullptr;
        if (!w) continue;
        TToolInfo info;
        CreateTooltip(this, info, nullptr, QString::fromLatin1(tip), w);
    }
    connect(m_buttons[1], &QAbstractButton::clicked, this, [this] { OnOk(); });
    connect(m_buttons[2], &QAbstractButton::clicked, this, [this] { OnCancel(); });
    connect(m_buttons[1256], &QAbstractButton::clicked, this, [this] { OnShow(); });
    connect(m_buttons[1255], &QAbstractButton::clicked, this,
            [this] {
                if (m_bDropped) return;
                // The sort dialog belongs to the main window, so Drop cannot find it among this
                // dialog's children. The flag tells Drop, which can run while this call is still
                // waiting, that it has to look there too.
                m_bSortDialogOpen = true;
                ShowSortIndicationsDialog(m_owner, &m_position);
                m_bSortDialogOpen = false;
            });
    // Cleared by OnOk, by OnCancel or, when neither ran, by the destructor.
    if (m_position.m_pProblem) m_position.m_pProblem->m_bHeuristicsDialogOpen = 1;
    FillHeuristicsDialog();
}

// After a drop the position may already be freed, so m_bDropped is tested before m_position is
// touched. The mark needs no clearing then, as Drop did it through OnCancel.
THeuristicsDialog::~THeuristicsDialog() {
    // A dialog that ends other than by OK or Cancel (the application's loop
    // ending under it) must not leave the mark set: the solve's time limit
    // would stay off to its end (a wrong result).
    if (!m_bDropped && m_position.m_pProblem) m_position.m_pProblem->m_bHeuristicsDialogOpen = 0;
}

// Runs on the GUI thread, posted by AskHeuristicsCallback when the solve is stopped, while that
// thread still waits and the position is alive. It closes what was opened from this dialog, then
// cancels the dialog itself. After it returns, nothing here may read the position, and a second
// call does nothing.
void THeuristicsDialog::Drop() {
    if (m_bDropped) return;
    // Their answers would come back into this dialog's handlers.
    if (m_bSortDialogOpen) {
        // The shared pointer is cleared before the sort dialog is closed, so whatever runs on
        // closing no longer finds this position through it. A pointer to another position is left
        // alone.
        if (g_pSortIndicationsPosition == &m_position) g_pSortIndicationsPosition = nullptr;
        for (QDialog* d : m_owner.findChildren<QDialog*>(QStringLiteral("sortIndicationsDialog")))
            if (d->isVisible()) d->done(2);
    }
    // Rejecting a message box only ends its event loop. The handler waiting in Message goes on
    // after Drop has returned, finds m_bDropped set and throws.
    for (QDialog* d : findChildren<QDialog*>())
        if (d->isVisible()) d->reject();
    // Must come before m_bDropped is set: with the flag set, OnCancel would only close the dialog
    // and leave the problem's mark standing.
    OnCancel();
    m_bDropped = true;
}

// An id without a button counts as not checked.
bool THeuristicsDialog::IsCheckBoxChecked(int id) const {
    const auto it = m_buttons.find(id);
    return it != m_buttons.end() && it->second->isChecked();
}

// Works for check boxes and radio buttons alike. Qt ignores unchecking the marked button of an
// exclusive group, so for radio buttons the call with true decides and the calls with false do no
// harm. setChecked does not emit clicked, so no handler runs.
void THeuristicsDialog::SetCheckBox(int id, bool on) {
    const auto it = m_buttons.find(id);
    if (it != m_buttons.end()) it->second->setChecked(on);
}

namespace {

// Thrown by a box of a dropped dialog: the handler that showed it stops there.
struct TDialogDropped {};

} // namespace

// The box runs its own event loop, in which Drop can be called. Throwing afterwards unwinds the
// whole read at once, so its many callers need no test of their own; ReadHeuristicsDialog and
// OnShow catch it. A catch (...) around a call would swallow the throw, which is why the two such
// blocks below call Message from their handlers and not inside the try.
int THeuristicsDialog::Message(const std::wstring& text) {
    if (m_bDropped) throw TDialogDropped{};
    const int answer = m_owner.ShowMessageBox(
        QString::fromStdWString(text), QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())),
        QMessageBox::Information, QMessageBox::Ok, this);
    // The solve may have stopped while the box was open (see Drop): nothing
    // after it may touch the position.
    if (m_bDropped) throw TDialogDropped{};
    return answer;
}

// Shows the settings in force. Parts of the position's state live in the context and the problem;
// where one of these is null, its controls stay as created. The order of the calls matters in
// places, as some boxes depend on others or on the sea-snake detection in the middle.
void THeuristicsDialog::FillHeuristicsDialog() {
    TChessboard& b = m_position;
    // A snapshot from before the sea-snake detection. The boxes after the detection use the lambda
    // below, which reads the live word, because the word may have changed by then.
    const uint32_t s = b.m_nSpecialHeuristics;
    TSearchContext* c = b.m_pContext;
    TChessProblem* p = b.m_pProblem;
    const auto has = [&](uint32_t bit) { return (b.m_nSpecialHeuristics & bit) != 0; };
    m_labels[222]->setText(QString::fromStdWString(GetEngineModeNote(b)));
    if (c) {
        // One bit serves two boxes and the context's strict flag chooses between them: bit set and
        // flag 1 marks 1010, bit set and flag 0 marks 1020, so both are not shown together. Boxes
        // 1030 and 1031 share their bit in the same way.
        SetCheckBox(1010, (s & SH_KEEPKINGONTHEEDGE) && c->m_bStrictKingOnEdge);
        // Reads the box set on the line above, so the two must keep this order.
        SetCheckBox(1015, IsCheckBoxChecked(1010) && c->m_bDontLetKingMoveExceptions);
        SetCheckBox(1020, (s & SH_KEEPKINGONTHEEDGE) && !c->m_bStrictKingOnEdge);
        SetCheckBox(1025, c->m_bEdgeIncludesInnerCorners);
        SetCheckBox(1030, (s & SH_KEEPKINGWITHINEXTEDGE) && !c->m_bExtEdgeStrict);
        SetCheckBox(1031, (s & SH_KEEPKINGWITHINEXTEDGE) && c->m_bExtEdgeStrict);
        // The sign of the limit holds the unit: 3 shows as 3 with "squares", -2 shows as 2 with
        // "moves away". ReadControls writes it back the same way.
        m_edits[1042]->setText(QString::number(std::abs(int(c->m_nKingNearCornerLimit))));
        SetCheckBox(c->m_nKingNearCornerLimit >= 0 ? 1043 : 1044, true);
        SetCheckBox(1046, (s & SH_ASSERTBLACKKINGSURROUNDED) && c->m_bEdgeFlightsOnce);
        SetCheckBox(1407, c->m_bEdgeRelaxOnAdvancedPawn);
        SetCheckBox(1416, c->m_bEdgeRelaxCountPawns);
        SetCheckBox(1445, c->m_bEdgeRelaxExtEdgeOnly);
        SetCheckBox(1450, c->m_bSkipDeferCheck);
        SetCheckBox(1452, c->m_bAutoRelaxEdgeHeuristics);
        m_edits[1420]->setText(QString::number(c->m_nEdgeRelaxCaptureCount));
        m_edits[1440]->setText(QString::number(c->m_shEdgeRelaxDeferMoves));
        // The pawn mode is one number for two boxes: 0 marks neither, 1 marks 1082, larger values
        // mark 1084.
        SetCheckBox(1082, (s & SH_DONTLOSEANYFIGURES) && c->m_nDontLoseFiguresPawnMode == 1);
        SetCheckBox(1084, (s & SH_DONTLOSEANYFIGURES) && c->m_nDontLoseFiguresPawnMode > 1);
        m_edits[1091]->setText(SquareText(c->m_nMainDiagonalPieceSquare));
        SetCheckBox(1106, c->m_bPromotedFigureRules);
        // The list holds 8 entries whatever the count says (a larger count
        // would read past it).
        if (s & SH_DONTLETFIGUREUNBLOCK)
            for (uint8_t i = 0; i < std::min<uint8_t>(c->m_nWatchedFigureCount, 8); ++i)
                m_edits[1131 + i]->setText(SquareText(c->m_aWatchedFigureSquares[i]));
        SetCheckBox(1139, c->m_bApplyDLFUDynamically);
        if (s & SH_KEYWHITEFIGURE) m_edits[1200]->setText(SquareText(c->m_nKeyWhiteFigureSquare));
    }
    SetCheckBox(1041, s & SH_KEEPKINGNEARCORNER);
    SetCheckBox(1040, s & SH_ASSERTBLACKKINGSURROUNDED);
    SetCheckBox(1050, s & SH_AREKINGSNEAR);
    SetCheckBox(1060, s & SH_DONTRECEDEBLACKKING);
    SetCheckBox(1070, s & SH_SAVEQUEEN_ROOK);
    SetCheckBox(1080, s & SH_DONTLOSEANYFIGURES);
    SetCheckBox(1090, s & SH_DONTLEAVEMAINDIAGONAL);
    // One box stands for two bits and the radio buttons say which. If both bits are set, the later
    // call, for 1104, wins, since the two share a group.
    SetCheckBox(1100, s & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE));
    SetCheckBox(1102, s & SH_DONTLETPROMOTEDQUEENMOVE);
    SetCheckBox(1104, s & SH_DONTLETPROMOTEDFIGUREMOVE);
    SetCheckBox(1110, s & SH_DONTLETBLACKQUEENCHECKTWICE);
    SetCheckBox(1120, s & SH_DONTLETFIGUREUNBLOCK);
    SetCheckBox(1170, s & SH_SINGLEQUEENMATE);
    if (c && (s & SH_SINGLEQUEENMATE)) {
        // Up to four target squares, one per byte; the first empty one ends the list.
        QStringList targets;
        for (int i = 0; i < 4; ++i) {
            // The lowest byte comes first: 0xFFFF0A03 gives square 3, then square 10, then 255,
            // which ends the loop with two squares listed.
            const uint8_t square = uint8_t(c->m_nSingleQueenTargets >> (8 * i));
            if (square == 255) break;
            targets << SquareText(square, true);
        }
        m_labels[1172]->setText(targets.join(QStringLiteral(", ")));
    }
    SetCheckBox(1178, s & SH_REDUCTIONTOGLOBREGPOS);
    SetCheckBox(1180, s & SH_3MOVESTOMATE);
    SetCheckBox(1190, s & SH_KEYWHITEFIGURE);
    SetCheckBox(1210, s & SH_ONECOLORPLAYPOSSIBLE);
    SetCheckBox(1211, s & SH_SWEEPINGWHITEROOK);
    SetCheckBox(1174, s & SH_SKIPWORSTWHITEMOVES);
    SetCheckBox(1300, s & SH_KEYLINE);
    // The file is stored as 0 to 7, so 4 shows as E. ReadControls subtracts the 'A' again.
    if (p && (s & SH_KEYLINE))
        m_edits[1310]->setText(QString(QChar('A' + p->m_nHeuristicParamByte)));
    SetCheckBox(1320, s & SH_KEYDIAGONAL);
    if (p && (s & SH_KEYDIAGONAL)) {
        // The low byte holds the first square and the high byte the second: 0x3F00 means squares 0
        // and 63.
        m_edits[1330]->setText(SquareText(uint8_t(p->m_shKeyDiagonal & 0xFF)));
        m_edits[1340]->setText(SquareText(uint8_t(p->m_shKeyDiagonal >> 8)));
    }
    // Sea snake: the user's squares, or the pattern the engine detects.
    const auto showSeaSnake = [&] {
        if (!c) return;
        m_edits[1362]->setText(SquareText(c->m_seaSnakeParams.m_nApproachSquare));
        m_edits[1366]->setText(SquareText(c->m_seaSnakeParams.m_nTurnBackSquare));
        m_edits[1375]->setText(SquareText(c->m_seaSnakeParams.m_nPendulumSquare1));
        m_edits[1376]->setText(SquareText(c->m_seaSnakeParams.m_nPendulumSquare2));
    };
    // With the bit set, the squares are already the user's. Otherwise the detection is run here,
    // and its success is read from whether the problem's list of sea-snake moves is filled.
    if (s & SH_SEASNAKE) {
        SetCheckBox(1360, true);
        showSeaSnake();
    } else if (p && c) {
        b.DetectSeaSnakePattern(m_nRootMoves, m_pRootMoves);
        if (!p->m_seaSnakeMoves.empty()) {
            std::string list;
            for (const TChessMove& m : p->m_seaSnakeMoves) list += (list.empty() ? "" : " ") + WriteMoveText(b, m);
            m_edits[1377]->setText(QString::fromStdString(list));
            SetCheckBox(1360, true);
            showSeaSnake();
            // Disabled fields still keep their text, and ReadControls reads text without regard to
            // that, so the detected squares are what it stores.
            m_edits[1362]->setEnabled(false);
            m_edits[1366]->setEnabled(false);
            // ReadControls refuses FindForcedMate together with the sea snake, so the bit is taken
            // out as soon as a pattern is found. This changes the position itself, hence the new
            // state word, and box 1600 further down shows the result because it reads the live
            // word.
            if (has(SH_FINDFORCEDMATE)) {
                b.m_nSpecialHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
                b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
            }
        }
    }
    SetCheckBox(1350, has(SH_CAPTUREKNIGHT));
    SetCheckBox(1370, has(SH_ZUGZWANG));
    // The move map is created on demand, so it can be null as well as empty.
    if (p && has(SH_ZUGZWANG) && p->m_pZugzwangMoves && !p->m_pZugzwangMoves->empty()) {
        std::string list;
        // ReadControls builds the same text again and compares it with the field to see whether
        // the user edited the list. The two loops must format alike, or an untouched list would be
        // taken as changed.
        for (const auto& [m, entry] : *p->m_pZugzwangMoves) list += (list.empty() ? "" : " ") + WriteMoveText(b, m);
        m_edits[1371]->setText(QString::fromStdString(list));
    }
    if (c) {
        SetCheckBox(1608, c->m_bLetRelaxHeuristics);
        SetCheckBox(1609, c->m_bHeuristicsFallback);
        SetCheckBox(1610, c->m_bRunFinalPass);
        SetCheckBox(1615, c->m_bFFMCycleTwice);
        // Three values for four radio buttons: 1 is Yes, 0 is No, and -1 is one of the two
        // "Partially" choices, told apart by the preliminary-pass flag.
        const int8_t v = c->m_nVerifyHeuristics;
        SetCheckBox(1620, v == 1);
        SetCheckBox(1621, v == 0);
        SetCheckBox(1622, v == -1 && !c->m_bFFMPreliminaryPass);
        SetCheckBox(1623, v == -1 && c->m_bFFMPreliminaryPass);
        // Pairs of radio button id and stored kind: kind 5, for instance, marks 1604, "#2".
        // ReadControls has the reverse mapping in its chain of conditions, so a new kind must be
        // added in both places.
        static const std::pair<int, uint8_t> kinds[] = {{1601, 2}, {1602, 3}, {1603, 4}, {1604, 5},
                                                        {1605, 6}, {1611, 7}, {1612, 8}, {1614, 9}};
        for (const auto& [id, kind] : kinds) SetCheckBox(id, c->m_nFFMKind == kind);
        SetCheckBox(1606, c->m_bFFMAddCapturesNearKing);
        m_edits[1631]->setText(QString::number(c->m_nFFMRelaxSteps));
    }
    SetCheckBox(1600, has(SH_FINDFORCEDMATE));
    // The depth is kept in half-moves and shown in moves: 13 / 2 + 1 shows 7, and ReadControls
    // turns 7 back into 2 * 7 - 1 = 13. A negative value means the default and shows as an empty
    // field.
    if (p) m_edits[1626]->setText(p->m_shLFQMDepth < 0 ? QString() : QString::number(p->m_shLFQMDepth / 2 + 1));
}

// Returns the square as 0 to 63, or 255 for an empty field where that is allowed, or 254 after
// telling the user that the text is wrong. Callers must sort out 254 and 255 before using the
// result as a board index.
uint8_t THeuristicsDialog::ReadPieceSquareField(int id, const std::string& label, bool bAllowEmpty) {
    std::string text = TrimSpaces(WideToAnsi(m_edits[id]->text().left(7).toStdWString()));
    // Three characters are taken as a piece letter and a square, and the letter is dropped without
    // being checked: "Nf3" becomes "f3".
    if (text.size() == 3) text.erase(0, 1);
    if (text.size() == 2) {
        const char f = char(std::toupper(static_cast<unsigned char>(text[0]))), r = text[1];
        // Files count from 0 within a rank and ranks from the first: f3 is 5 + 8 * 2 = 21. Text of
        // the right length but off the board, such as "i9", falls through to the message.
        if (f >= 'A' && f <= 'H' && r >= '1' && r <= '8') return uint8_t((f - 'A') + 8 * (r - '1'));
    } else if (text.empty() && bAllowEmpty) {
        return 255;
    }
    const std::wstring wlabel = AnsiStringToWide(label);
    Message(Tr(L"Niepoprawna figura (", L"Invalid piece (", L"Недійсна фігура (") + wlabel + L")");
    return 254;
}

// Returns the number of moves read, 0xFFFF for an empty field, which leaves the set untouched, or
// 0xFFFE after an error message. The field is read up to 1023 characters.
uint16_t THeuristicsDialog::ReadSeaSnakeMoves(TMoveSet& moves) {
    const std::string text = TrimSpaces(WideToAnsi(m_edits[1377]->text().left(1023).toStdWString()));
    if (text.empty()) return 0xFFFF;
    moves.clear();
    try {
        const char* cursor = nullptr;
        for (std::string w = GetNextWord(text, cursor); !w.empty(); w = GetNextWord(text, cursor)) {
            TChessMove m{0, 0, 0, 0};
            ParseMoveDescription(m_position, m, w);
            // A move that can be parsed but not played is thrown into the handler that also takes
            // parse errors, so the user gets the same message for both.
            if (!TryMove(m_position, m)) throw ChessException("refused");
            TMoveSetResult added;
            MoveMapFind(moves, added, m);
        }
    } catch (...) {
        Message(Tr(L"Niepoprawny ruch: \"Sea snake: Only after\"", L"Invalid move: \nSea snake: Only after\"",
                   L"Недійсний хід: \nSea snake: Only after\""));
        return 0xFFFE;
    }
    return uint16_t(moves.size());
}

// Turns the throw of a dropped dialog into the same false that a failed check gives. OnOk and
// ShowPasses then return without touching the position.
bool THeuristicsDialog::ReadHeuristicsDialog() {
    if (m_bDropped) return false;
    try {
        return ReadControls();
    } catch (const TDialogDropped&) {
        return false;
    }
}

// Checks the controls from top to bottom and stores each value as it passes. The first failure
// shows its message and returns false with the dialog still open; what was stored before it stays,
// and the next attempt reads all controls again. The derived state word is updated at the very
// end, so a new heuristic bit must be set before that.
bool THeuristicsDialog::ReadControls() {
    TChessboard& b = m_position;
    TSearchContext* cp = b.m_pContext;
    TChessProblem* pp = b.m_pProblem;
    if (!cp || !pp) return false;
    TSearchContext& c = *cp;
    TChessProblem& p = *pp;
    // atoi gives 0 for text that is not a number, so where 0 is a valid entry the caller must also
    // look at the text itself.
    const auto atoiOf = [&](int id, int chars = 7) {
        return std::atoi(TrimSpaces(WideToAnsi(m_edits[id]->text().left(chars).toStdWString())).c_str());
    };
    const auto trimmed = [&](int id, int chars = 7) {
        return TrimSpaces(WideToAnsi(m_edits[id]->text().left(chars).toStdWString()));
    };
    // The king-edge boxes that exclude each other.
    const bool k1010 = IsCheckBoxChecked(1010), k1015 = IsCheckBoxChecked(1015), k1046 = IsCheckBoxChecked(1046), k1020 = IsCheckBoxChecked(1020),
               k1030 = IsCheckBoxChecked(1030), k1031 = IsCheckBoxChecked(1031), k1025 = IsCheckBoxChecked(1025), k1041 = IsCheckBoxChecked(1041);
    // This check and the two after it come before the first write, so these conflicts leave the
    // position unchanged.
    if (k1030 && k1031) {
        Message(Tr(L"Konflikt heurystyk: zaznacz tylko jedną z pozycji 'Don't let black king out of ext.edge' i '(Don't "
                   L"let black king) move unless back to the edge'",
                   L"Conflict of heuristics: select only one of 'Don't let black king out of ext.edge' and '(Don't let "
                   L"black king) move unless back to the edge'",
                   L"Kонфлікт евристик (Don't let black king out of ext.edge + (Don't let black king) move unless back "
                   L"to the edge)"));
        return false;
    }
    // The two boxes share one bit and differ in the strict flag, so only one of them can be
    // stored.
    if (k1010 && k1020) {
        Message(Tr(L"Konflikt heurystyk ('Don't let black king move' oraz 'Don't let black king out of the edge and/or "
                   L"ext.edge')",
                   L"Conflict of heuristics (\"Don't let black king move\" and \"Don't let black king out of the edge "
                   L"and/or ext.edge\") ",
                   L"Kонфлікт евристик (Don't let black king move + Don't let black king out of the edge and/or "
                   L"ext.edge)"));
        return false;
    }
    // Without box 1010 the exceptions would be stored as 0 further down and the user's tick would
    // be lost without a word, so the user is asked to correct it.
    if (!k1010 && k1015) {
        Message(Tr(L"Heurystyka 'Don't let black king move' jest wyłączona, a jej wyjątki ('allow exc') są "
                   L"włączone.\nWymaga to korekty.",
                   L"Heuristics 'Don't let black king move' is off, while 'allow exc' is on.\nIt requires correction.",
                   L"Евристика 'Don't let black king move' вимкнена, тоді як 'allow exc' увімкнено.\nЦе потребує "
                   L"виправлення."));
        return false;
    }
    // Near corner.
    c.m_bEdgeIncludesInnerCorners = k1025;
    SetBit(b, SH_KEEPKINGNEARCORNER, k1041);
    if (k1041) {
        const bool squares = IsCheckBoxChecked(1043);
        const int d = atoiOf(1042);
        // The limit depends on the unit: 1 to 5 squares or 1 to 2 king moves. Text without a
        // number reads as 0 and is refused by the lower bound.
        if (d < 1 || d > (squares ? 5 : 2)) {
            Message(Tr(L"Niepoprawna maksymalna odległość od narożnika szachownicy w parametrze heurystyki 'Keep king "
                       L"near corner'",
                       L"Invalid maximum distance from corner in the parameter of heuristics 'Keep king near corner'",
                       L"Недійсна максимальна відстань від кута в параметрі евристики 'Keep king near corner'"));
            return false;
        }
        // The unit goes into the sign: 3 squares are stored as 3 and 2 moves as -2.
        c.m_nKingNearCornerLimit = int8_t(squares ? d : -d);
    }
    // Edge, extended edge, surrounded king and the dynamic relaxation.
    SetBit(b, SH_KEEPKINGONTHEEDGE, k1010 || k1020);
    // With 1020 alone the bit is set and the strict flag is 0. With 1010 and 1015 both flags are
    // 1. With neither box both flags go back to 0, so no old choice is left for a later use of the
    // bit.
    c.m_bStrictKingOnEdge = k1010 || k1020 ? uint8_t(k1010) : 0;
    c.m_bDontLetKingMoveExceptions = k1010 || k1020 ? uint8_t(k1010 && k1015) : 0;
    SetBit(b, SH_KEEPKINGWITHINEXTEDGE, k1030 || k1031);
    c.m_bExtEdgeStrict = k1031;
    // The strict variant implies the heuristic itself, so marking 1046 alone is enough to turn it
    // on.
    SetBit(b, SH_ASSERTBLACKKINGSURROUNDED, IsCheckBoxChecked(1040) || k1046);
    c.m_bEdgeFlightsOnce = k1046;
    c.m_bEdgeRelaxExtEdgeOnly = IsCheckBoxChecked(1445);
    c.m_bSkipDeferCheck = IsCheckBoxChecked(1450);
    c.m_bAutoRelaxEdgeHeuristics = IsCheckBoxChecked(1452);
    c.m_bEdgeRelaxOnAdvancedPawn = IsCheckBoxChecked(1407);
    // Relaxation on captures and the deferred check.
    c.m_nEdgeRelaxCaptureCount = uint8_t(atoiOf(1420));
    // Tells a typed 0, which means off, from text that is no number: "0" passes, while an empty
    // field or "abc" also reads as 0 but differs from "0" and is refused.
    if (c.m_nEdgeRelaxCaptureCount == 0 && trimmed(1420) != "0") {
        Message(Tr(L"Niepoprawna ilość zdobytych figur do rozluźnienia heurystyk bandowych",
                   L"Invalid number of figures to capture for relaxation of edge heuristics",
                   L"Недійсна кількість фігур для захоплення для ослаблення евристики країв "));
        return false;
    }
    // With relaxation on captures off, the pawn option has no meaning and its stored value is left
    // as it was.
    if (c.m_nEdgeRelaxCaptureCount != 0) c.m_bEdgeRelaxCountPawns = IsCheckBoxChecked(1416);
    c.m_shEdgeRelaxDeferMoves = uint16_t(atoiOf(1440));
    if (c.m_shEdgeRelaxDeferMoves == 0 && trimmed(1440) != "0") {
        Message(Tr(L"Niepoprawna ilość ruchów opóźnienia", L"Invalid number of moves to defer",
                   L"Неправильна кількість ходів затримки"));
        return false;
    }
    // The delay puts off a check that one of the two triggers starts. With no capture count and no
    // advanced pawn there is nothing to put off.
    if (c.m_shEdgeRelaxDeferMoves != 0 && c.m_nEdgeRelaxCaptureCount == 0 && c.m_bEdgeRelaxOnAdvancedPawn == 0) {
        Message(L"Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected.");
        return false;
    }
    // Kings near, receding king, saved queen or rook, lost figures.
    SetBit(b, SH_AREKINGSNEAR, IsCheckBoxChecked(1050));
    SetBit(b, SH_DONTRECEDEBLACKKING, IsCheckBoxChecked(1060));
    SetBit(b, SH_SAVEQUEEN_ROOK, IsCheckBoxChecked(1070));
    // The two options are stored as one mode number, so a choice of both could not be kept.
    if (IsCheckBoxChecked(1082) && IsCheckBoxChecked(1084)) {
        Message(L"Only one of additional options of Don't lose any figures (incl. pawns + incl.promotable pawns) can be "
                L"selected.");
        return false;
    }
    // Either pawn option turns the heuristic on by itself, even when box 1080 is empty.
    SetBit(b, SH_DONTLOSEANYFIGURES, IsCheckBoxChecked(1080) || IsCheckBoxChecked(1082) || IsCheckBoxChecked(1084));
    c.m_nDontLoseFiguresPawnMode = IsCheckBoxChecked(1082) ? 1 : IsCheckBoxChecked(1084) ? 2 : 0;
    // Main diagonal.
    SetBit(b, SH_DONTLEAVEMAINDIAGONAL, IsCheckBoxChecked(1090));
    {
        // The field is read even when box 1090 is off, so wrong text in it stops OK in that case
        // too. Empty is allowed and gives 255.
        const uint8_t sq = ReadPieceSquareField(1091, "Black figure not let leave main diagonal", true);
        if (sq == 254) return false;
        // One byte per rank, one bit per file, with the squares of both long diagonals set. Square
        // 27 (d4) tests byte 3, 0x18, against bit 3 and passes; square 10 (c2) tests byte 1, 0x42,
        // against bit 2 and is refused.
        static constexpr uint8_t kLongDiagonals[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
        // The test for sq < 64 comes first, so the 255 of an empty field does not index the board
        // and is stored as it is.
        if (sq < 64 && (!(b.m_aSquares[sq] & BLACK) || !(kLongDiagonals[sq / 8] & (1 << (sq % 8))))) {
            Message(Tr(L"Nieprawidłowe położenie (Black figure not let leave main diagonal)",
                       L"Improper field (Black figure not let leave main diagonal)",
                       L"Недійсна позиція (Black figure not let leave main diagonal)"));
            return false;
        }
        c.m_nMainDiagonalPieceSquare = sq;
    }
    // Promoted figures and the black queen's checks.
    c.m_bPromotedFigureRules = IsCheckBoxChecked(1106);
    // Each bit needs box 1100 as well as its own radio button. A marked radio button cannot be
    // unmarked by a click, so box 1100 is what turns both bits off.
    SetBit(b, SH_DONTLETPROMOTEDFIGUREMOVE, IsCheckBoxChecked(1100) && IsCheckBoxChecked(1104));
    SetBit(b, SH_DONTLETPROMOTEDQUEENMOVE, IsCheckBoxChecked(1100) && IsCheckBoxChecked(1102));
    SetBit(b, SH_DONTLETBLACKQUEENCHECKTWICE, IsCheckBoxChecked(1110));
    c.m_bApplyDLFUDynamically = IsCheckBoxChecked(1139);
    // Watched figures.
    if (IsCheckBoxChecked(1120)) {
        SetBit(b, SH_DONTLETFIGUREUNBLOCK, true);
        // Both lists, the context's and the position's own, are emptied first. The count stays at
        // 0 until all fields have passed, so a refused field leaves no entry that counts.
        for (int i = 0; i < 8; ++i) c.m_aWatchedFigureSquares[i] = b.m_aWatchedFigures[i] = 255;
        c.m_nWatchedFigureCount = 0;
        uint8_t count = 0;
        for (int n = 1; n <= 8; ++n) {
            // The first field must be filled, the other seven may be empty.
            const uint8_t sq = ReadPieceSquareField(1130 + n, "Figure not let unblock #" + std::to_string(n), n > 1);
            if (sq == 254) return false;
            if (sq == 255) continue;
            if (!(b.m_aSquares[sq] & BLACK)) {
                Message(Tr(L"Nieprawidłowe położenie:", L"Improper field:", L"Недійсна позиція:") +
                        L" Figure not let unblock #" + std::to_wstring(n));
                return false;
            }
            // Entries are packed: with fields 1 and 3 filled and field 2 empty, they go to places
            // 0 and 1, and the count becomes 2.
            c.m_aWatchedFigureSquares[count] = b.m_aWatchedFigures[count] = sq;
            ++count;
        }
        c.m_nWatchedFigureCount = count;
        // A context without its root board reads the position's own squares
        // (a null read otherwise).
        const uint8_t* root = b.m_shPliesLeft == b.m_shPliesAtRoot || !c.m_pRootBoard
                                  ? b.m_aSquares
                                  : c.m_pRootBoard->m_aSquares;
        // Records whether a watched square holds a black pawn on the root board. The dialog may be
        // open on a later position, so the root's squares are used unless the position is itself
        // the root.
        c.m_bWatchedPawnAtRoot = 0;
        for (uint8_t i = 0; i < count; ++i)
            if (root[c.m_aWatchedFigureSquares[i]] == BP) c.m_bWatchedPawnAtRoot = 1;
        if (b.CanWhiteKingMarchToBlackKing(1) || b.CanReachWhiteKingMarchWithin(4, 0)) b.m_shStateFlags |= 0x4000;
        c.m_bWatchedFiguresFromDialog = 1;
    } else {
        SetBit(b, SH_DONTLETFIGUREUNBLOCK, false);
    }
    // Plain switches and the key white figure.
    SetBit(b, SH_SINGLEQUEENMATE, IsCheckBoxChecked(1170));
    SetBit(b, SH_REDUCTIONTOGLOBREGPOS, IsCheckBoxChecked(1178));
    SetBit(b, SH_3MOVESTOMATE, IsCheckBoxChecked(1180));
    if (IsCheckBoxChecked(1190)) {
        // Cleared before the field is read, so a refused entry does not leave the previous square
        // in force.
        c.m_nKeyWhiteFigureSquare = 255;
        const uint8_t sq = ReadPieceSquareField(1200, "Key white figure", false);
        if (sq >= 64) return false;
        const uint8_t code = b.m_aSquares[sq];
        if (!(code & WHITE) || (code & 0x4C) < 0x44) {
            Message(Tr(L"Niepoprawna key white figure", L"Invalid key white figure", L"Неправильно 'key white figure'"));
            return false;
        }
        const int kf = sq % 8, kr = sq / 8;
        uint8_t king = 64;
        // 64 stands for no black king found. The distances are then set to 0, and the search for a
        // pinned piece is skipped.
        for (uint8_t i = 0; i < 64; ++i)
            if (b.m_aSquares[i] == BK) king = i;
        // File and rank distance from the key figure to the king. A zero in one of them means a
        // file or rank, equal sizes mean a diagonal, and anything else is no pin line.
        const int df = king < 64 ? king % 8 - kf : 0, dr = king < 64 ? king / 8 - kr : 0;
        const bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
        uint8_t pinned = 255;
        if (king < 64 && (straight || diagonal)) {
            const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
            // Steps from the key figure towards the king. For a figure on d1 and a king on d8, df
            // is 0 and dr is 7, so the step is one rank up and the squares tried are d2, d3 and so
            // on.
            for (int f = kf + sf, r = kr + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
                const uint8_t x = b.m_aSquares[f + 8 * r];
                // Takes a black piece that cannot move along the line it stands on: a knight on
                // any line, a bishop on a file or rank, a rook on a diagonal.
                if (x == BN || (straight && x == BB) || (!straight && x == BR)) {
                    pinned = uint8_t(f + 8 * r);
                    break;
                }
            }
        }
        if (pinned == 255) {
            Message(Tr(L"Niepoprawna key white figure (nie można odnaleźć figury związanej)",
                       L"Invalid key white figure (pinned piece not found)",
                       L"Недійсна key white figure (зв'язану фігуру знайти не вдалося)"));
            return false;
        }
        // The bit and the three context fields are stored together, after the figure and its
        // pinned piece have both been found.
        SetBit(b, SH_KEYWHITEFIGURE, true);
        c.m_nKeyWhiteFigureSquare = sq;
        c.m_nKeyFigureBlockerSquare = pinned;
        c.m_bKeyWhiteFigureIsRook = code == WR;
    } else {
        SetBit(b, SH_KEYWHITEFIGURE, false);
    }
    SetBit(b, SH_ONECOLORPLAYPOSSIBLE, IsCheckBoxChecked(1210));
    SetBit(b, SH_SWEEPINGWHITEROOK, IsCheckBoxChecked(1211));
    SetBit(b, SH_SKIPWORSTWHITEMOVES, IsCheckBoxChecked(1174));
    // Key line and key diagonal.
    if (IsCheckBoxChecked(1300)) {
        SetBit(b, SH_KEYLINE, true);
        // 255 stands until the letter has passed the check.
        p.m_nHeuristicParamByte = 255;
        const std::string t = trimmed(1310);
        // Text of any length but one gives 0, which the range test refuses along with letters
        // beyond H. The letter "e" becomes 'E' and is stored as 4.
        const char f = t.size() == 1 ? char(std::toupper(static_cast<unsigned char>(t[0]))) : 0;
        if (f < 'A' || f > 'H') {
            Message(Tr(L"Niepoprawna Key line", L"Invalid field Key line", L"Недійсне поле 'Key line'"));
            return false;
        }
        p.m_nHeuristicParamByte = uint8_t(f - 'A');
    } else {
        SetBit(b, SH_KEYLINE, false);
    }
    if (IsCheckBoxChecked(1320)) {
        SetBit(b, SH_KEYDIAGONAL, true);
        p.m_shKeyDiagonal = 0xFFFF;
        const uint8_t a = ReadPieceSquareField(1330, "Key diagonal - field 1", false);
        const uint8_t z = ReadPieceSquareField(1340, "Key diagonal - field 2", false);
        // Both fields are read before this test, so the user gets a message for each wrong one.
        if (a >= 64 || z >= 64) return false;
        // Two squares share a diagonal when their file and rank distances are equal. For 0 (a1)
        // and 63 (h8) both are 7; for 0 and 55 (h7) they are 7 and 6, and the pair is refused.
        if (std::abs(a % 8 - z % 8) != std::abs(a / 8 - z / 8)) {
            Message(Tr(L"Niepoprawna Key diagonal", L"Invalid field Key diagonal", L"Недійсне поле 'Key diagonal'"));
            return false;
        }
        // First square in the low byte, second in the high byte: 0 and 63 give 0x3F00.
        p.m_shKeyDiagonal = uint16_t(a | (z << 8));
    } else {
        SetBit(b, SH_KEYDIAGONAL, false);
    }
    // Sea snake.
    if (p.m_seaSnakeMoves.empty()) SetBit(b, SH_SEASNAKE, IsCheckBoxChecked(1360));
    // When the problem already has "only after" moves, the bit itself was left alone above, and
    // the user's choice is passed on through the context flags.
    c.m_bSeaSnakeParamsGiven = IsCheckBoxChecked(1360);
    // The root filter's sea-snake detection option comes from the dialog, and
    // this box is the dialog's only sea-snake switch: the user asked for the
    // sea snake, so the search detects it later, also after "only after" moves.
    c.m_bSeaSnakeDetection = IsCheckBoxChecked(1360);
    if (IsCheckBoxChecked(1360)) {
        TSeaSnakeParameters& squares = c.m_seaSnakeParams;
        // The four squares and the moves are all read before the common test below, so each wrong
        // field gets its own message. Only the turn-back square may be left empty, which stores
        // 255; an empty field in the other three gives 254.
        squares.m_nApproachSquare = ReadPieceSquareField(1362, "Sea snake - approach square", false);
        squares.m_nTurnBackSquare = ReadPieceSquareField(1366, "Sea snake - turn back square", true);
        squares.m_nPendulumSquare1 = ReadPieceSquareField(1375, "Sea snake - pendulum square 1 (approachable)", false);
        squares.m_nPendulumSquare2 = ReadPieceSquareField(1376, "Sea snake - pendulum square 2", false);
        TMoveSet moves;
        const uint16_t n = ReadSeaSnakeMoves(moves);
        if (squares.m_nApproachSquare == 254 || squares.m_nTurnBackSquare == 254 || squares.m_nPendulumSquare1 == 254 ||
            squares.m_nPendulumSquare2 == 254 || n == 0xFFFE)
            return false;
        // A list of moves replaces the stored one. An empty field clears it, and if the sea-snake
        // bit is on, the context is told that the pattern holds without such moves.
        if (n != 0xFFFF && n > 0) {
            p.m_seaSnakeMoves = moves;
        } else {
            p.m_seaSnakeMoves.clear();
            if (b.m_nSpecialHeuristics & SH_SEASNAKE) c.m_bSeaSnakeWithoutMoves = 1;
        }
        if (IsCheckBoxChecked(1600)) {
            Message(Tr(L"FindForcedMate nie może być użyta razem z Sea Snake'iem.",
                       L"FindForcedMate cannot be used together with SeaSnake.",
                       L"FindForcedMate не можна використовувати разом із SeaSnake"));
            return false;
        }
    }
    // Knight capture and zugzwang.
    SetBit(b, SH_CAPTUREKNIGHT, IsCheckBoxChecked(1350));
    if (IsCheckBoxChecked(1370)) {
        SetBit(b, SH_ZUGZWANG, true);
        // Written exactly as FillHeuristicsDialog wrote it into the field, for the comparison that
        // follows.
        std::string current;
        if (p.m_pZugzwangMoves)
            for (const auto& [m, entry] : *p.m_pZugzwangMoves) current += (current.empty() ? "" : " ") + WriteMoveText(b, m);
        const std::string typed = WideToAnsi(m_edits[1371]->text().left(1023).toStdWString());
        // An untouched list keeps its stored positions and analyses, which spares playing and
        // preparing each move again. An empty field goes into the branch too and ends with an
        // empty map.
        if (typed.empty() || typed != current) {
            if (!p.m_pZugzwangMoves) p.m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>();
            p.m_pZugzwangMoves->clear();
            try {
                const char* cursor = nullptr;
                for (std::string w = GetNextWord(typed, cursor); !w.empty(); w = GetNextWord(typed, cursor)) {
                    TChessMove m{0, 0, 0, 0};
                    ParseMoveDescription(b, m, w);
                    // A slot outside the stack would be written out of bounds.
                    if (!c.m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) throw ChessException("no stack");
                    // The board stack's slot for the present depth serves as working space: the
                    // position is copied in, the move is played and prepared there, and the result
                    // is copied into the map. The slot's earlier contents are lost.
                    TChessboard& child = c.m_aBoardStack[b.m_shPliesLeft];
                    child = b;
                    // The assignment above also copied the parent pointer of b, so it has to be
                    // set again after the copy, not before it.
                    child.m_pParent = &b;
                    // The move is played through a copy, so m stays as it was parsed for use as
                    // the map key.
                    TChessMove played = m;
                    // A refused move leaves the copy partly changed: stored, it
                    // would be a corrupted zugzwang position.
                    if (child.MakeWhiteMoveOutsideSearch(played) == 0) throw ChessException("refused");
                    TSquareList record;
                    child.PrepareZugzwangPosition(record);
                    TZugzwangMoveEntry& entry = (*p.m_pZugzwangMoves)[m];
                    entry.m_position = child;
                    static_assert(sizeof(record) == sizeof(entry.m_aAnalysis));
                    // The entry keeps the square list as raw bytes. The assertion above stops the
                    // build if the two sizes ever differ.
                    std::memcpy(entry.m_aAnalysis.data(), &record, sizeof(record));
                }
            } catch (...) {
                // One bad move discards the whole list, so no partly built map is left behind.
                p.m_pZugzwangMoves->clear();
                Message(Tr(L"Niepoprawny ruch dla SH_ZUGZWANG", L"Invalid move for SH_ZUGZWANG",
                           L"Недійсний хід для SH_ZUGZWANG"));
                return false;
            }
        }
    } else {
        SetBit(b, SH_ZUGZWANG, false);
    }
    // Relaxation switches and FindForcedMate.
    c.m_bLetRelaxHeuristics = IsCheckBoxChecked(1608);
    c.m_bHeuristicsFallback = IsCheckBoxChecked(1609);
    c.m_bRunFinalPass = IsCheckBoxChecked(1610);
    if (IsCheckBoxChecked(1600)) {
        SetBit(b, SH_FINDFORCEDMATE, true);
        // With no radio button marked, or with 1601, the kind is 2. The numbers must match the
        // table in FillHeuristicsDialog.
        const uint8_t kind = IsCheckBoxChecked(1602)   ? 3
                             : IsCheckBoxChecked(1604) ? 5
                             : IsCheckBoxChecked(1603) ? 4
                             : IsCheckBoxChecked(1605) ? 6
                             : IsCheckBoxChecked(1611) ? 7
                             : IsCheckBoxChecked(1612) ? 8
                             : IsCheckBoxChecked(1614) ? 9
                                             : 2;
        c.m_nFFMKind = kind;
        const std::string raw = WideToAnsi(m_edits[1631]->text().left(7).toStdWString());
        // Each character must be a digit, because atoi would read "2x" as 2. The text is not
        // trimmed here, so a blank is refused as well, and so is an empty field.
        bool digits = !raw.empty();
        for (const char ch : raw) digits = digits && ch >= '0' && ch <= '9';
        if (!digits) {
            Message(Tr(L"Niepoprawna zawartość pola z ilością rozluźniania heurystyk FFM (FindForcedMate)",
                       L"Invalid value in field with number of heuristics relaxations for FFM (FindForcedMate)",
                       L"Неправильний вміст поля з кількістю послаблення евристики FFM (FindForcedMate)"));
            return false;
        }
        const int n = std::atoi(raw.c_str());
        // Each relaxation moves the kind up by one and 9 ("#5") is the last. Starting from 5
        // ("#2"), two relaxations reach 6 and 7, and at most 9 - 5 = 4 are allowed.
        if (n + kind > 9) {
            Message(Tr(L"Zbyt duża ilość rozluźnień heurystyk FFM (max = ",
                       L"Number of heuristics relaxations for FFM is too large (max = ",
                       L"Занадто багато послаблення евристики FFM (макс= ") +
                    std::to_wstring(9 - kind) + L" => #5)");
            return false;
        }
        c.m_nFFMStartKind = kind;
        c.m_nFFMRelaxSteps = uint8_t(n);
        // A note, not an error: the number is stored and the reading goes on after the box is
        // closed.
        if (n != 0 && c.m_bLetRelaxHeuristics == 0)
            Message(Tr(L"Uwaga: rozluźnianie heurystyk wyłączone, więc ustawienie dla FFM (",
                       L"Note: relaxation of heuristics is off, so setting for FFM (",
                       L"Примітка: послаблення евристики вимкнено, тому налаштування для FFM (") +
                    std::to_wstring(n) +
                    Tr(L" raz(y)) nie będzie uwzględnione", L" time(s)) will be ignored",
                       L" разів) не будуть включені"));
    } else {
        SetBit(b, SH_FINDFORCEDMATE, false);
    }
    c.m_bFFMAddCapturesNearKing = IsCheckBoxChecked(1606);
    // Cleared first, since of the three branches below only the last one sets it.
    c.m_bFFMPreliminaryPass = 0;
    if (IsCheckBoxChecked(1620)) {
        StoreVerifyHeuristics(c, 1);
    } else if (IsCheckBoxChecked(1621)) {
        StoreVerifyHeuristics(c, 0);
    } else {
        // Reached for either "Partially" button, and also when none of the four is marked.
        StoreVerifyHeuristics(c, -1);
        c.m_bFFMPreliminaryPass = IsCheckBoxChecked(1623);
    }
    StoreFFMCycleTwice(c, IsCheckBoxChecked(1615));
    const std::string depth = trimmed(1626, 14);
    if (depth.empty()) {
        p.m_shLFQMDepth = -1;
    } else {
        // Moves become half-moves: 7 is stored as 13, and the range 1 to 16 gives 1 to 31. The
        // empty field was handled before, so the 0 that atoi gives for other text is refused here.
        const int n = std::atoi(depth.c_str());
        if (n < 1 || n > 16) {
            Message(L"Value of depth for quicker mate is out of range.");
            return false;
        }
        p.m_shLFQMDepth = int16_t(2 * n - 1);
    }
    // Has to follow the last SetBit, as it is computed from the finished heuristics word.
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    if (b.m_nSpecialHeuristics == 0) b.m_nRootKind = 2;
    return true;
}

// Returns false and leaves the dialog open when a check fails. It also returns false when the
// dialog was dropped during the reading, and then the position must not be touched, which is why
// the test of the result comes before the line that clears the mark.
bool THeuristicsDialog::OnOk() {
    if (m_bDropped) return false;
    g_nLastHeuristicsDialogMs.exchange(GetTickCount64() - m_nOpenTick);
    if (!ReadHeuristicsDialog()) return false;
    if (m_position.m_pProblem) m_position.m_pProblem->m_bHeuristicsDialogOpen = 0;
    done(1);
    return true;
}

// For a dropped dialog it only closes the window, as the position may be gone. Otherwise it clears
// the problem's mark, which Drop relies on.
void THeuristicsDialog::OnCancel() {
    if (m_bDropped) {
        done(2);
        return;
    }
    g_nLastHeuristicsDialogMs.exchange(GetTickCount64() - m_nOpenTick);
    done(2);
    if (m_position.m_pProblem) m_position.m_pProblem->m_bHeuristicsDialogOpen = 0;
}

// Returns the listing for a caller that wants the text. It is empty when a check failed or the
// dialog was dropped.
std::wstring THeuristicsDialog::OnShow() {
    try {
        return ShowPasses();
    } catch (const TDialogDropped&) {
        return {};
    }
}

// Lists the passes by letting the real relaxation run step by step on the position and writing
// down the heuristics after each step. No search is made.
std::wstring THeuristicsDialog::ShowPasses() {
    // The boxes are stored into the position first, as OK does, so the listing shows what is on
    // the screen and wrong entries get their usual messages.
    if (m_bDropped || !ReadHeuristicsDialog()) return {};
    TChessboard& b = m_position;
    TSearchContext* c = b.m_pContext;
    TChessProblem* p = b.m_pProblem;
    if (b.m_nSpecialHeuristics == 0 || !c || !p) {
        Message(L"No heuristics selected.");
        return L"No heuristics selected.";
    }
    // The preliminary pass runs with the extended edge in place of the edge and surrounded-king
    // heuristics. The full set is saved in the context before the bits are swapped, and the state
    // word is recomputed to match.
    if (c->m_bFFMPreliminaryPass && (b.m_nSpecialHeuristics & SH_FINDFORCEDMATE)) {
        c->m_nSavedSpecialHeuristics = b.m_nSpecialHeuristics;
        b.m_nSpecialHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED);
        b.m_nSpecialHeuristics |= SH_KEEPKINGWITHINEXTEDGE;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    }
    if (!(b.m_nSpecialHeuristics & SH_SEASNAKE)) b.DetectSeaSnakePattern(m_nRootMoves, m_pRootMoves);
    std::string text;
    char letter = 'b';
    if (!p->m_seaSnakeMoves.empty()) {
        std::string list;
        // Long lists are replaced by two words so that the message box stays readable.
        if (p->m_seaSnakeMoves.size() >= 64) {
            list = "some moves";
        } else {
            size_t i = 0;
            for (const TChessMove& m : p->m_seaSnakeMoves) {
                char number[24];
                std::snprintf(number, sizeof number, "%zd. ", std::ptrdiff_t(++i));
                list += (list.empty() ? "" : " ") + std::string(number) + WriteMoveText(b, m);
            }
        }
        // The sea snake takes a pass of its own: pass 1 with it and pass 1b with the same
        // heuristics without it. The relaxed passes therefore start at 1c instead of 1b.
        text = "Pass 1: " + HeuristicsText(b) + ", SH_SEASNAKE(after " + list + " only)\n\nPass 1b: " + HeuristicsText(b);
        letter = 'c';
    } else {
        text = "Pass 1: " + HeuristicsText(b);
    }
    // Some relaxations depend on how fast the earlier passes were. With both times set to now,
    // almost no time has passed, so these steps can show up in the list too.
    p->m_nRelaxationBaseTick = p->m_nSolveStartTick = GetTickCount64();
    // Put back after the loop, so that the solve's own relaxation does not start from the step the
    // listing reached.
    const uint8_t savedStep = c->m_nRelaxationStep;
    bool timeDependent = false;
    // The relaxation reports its end by 0; the listing runs on the GUI
    // thread, so a chain that never ended would hang the window: 64 passes
    // are far more than any rule set relaxes in.
    for (int guard = 0; guard < 64; ++guard) {
        const uint8_t r = TryRelaxSpecialHeuristics(&b);
        if (r == 0) break;
        // The high bit of the result marks a relaxation that depends on time: 0x81 gets a star,
        // 0x01 does not.
        const bool star = (r & 0x80) != 0;
        timeDependent |= star;
        text += std::string("\n\nPass 1") + letter + (star ? "*" : "") + ": " + HeuristicsText(b);
        ++letter;
    }
    c->m_nRelaxationStep = savedStep;
    if (timeDependent)
        text += "\n\n* time-dependent relaxation (non-deterministic) - possible, but actually occurs only if all "
                "previous passes are completed in a short time";
    const std::wstring wide = AnsiStringToWide(text);
    Message(wide);
    return wide;
}

namespace {

// One dialog on the GUI thread for a solving thread's request.
struct TDialogRequest {
    // Guards the flags and the result, not m_pOpen. The request is held by shared pointers in the
    // waiting thread and in the queued tasks, because a task can still be in the queue when the
    // thread has already gone on.
    std::mutex m_lock;
    std::condition_variable m_done;
    // This flag and m_bAbandoned settle a race under the lock. If the thread gives up first, the
    // task returns without making a dialog; if the task started first, the thread must have the
    // dialog dropped.
    bool m_bStarted = false;
    bool m_bFinished = false;
    bool m_bAbandoned = false;
    // The GUI thread has dropped the open dialog: it no longer touches the
    // requesting thread's position.
    bool m_bReleased = false;
    // 2 is Cancel, the answer when no other one arrives.
    int m_nResult = 2;
    THeuristicsDialog* m_pOpen = nullptr; // GUI thread only
};

// Without the main window no dialog can be made: that is the dialog call's
// failure (-1), and the solve ends.
int RunHeuristicsDialog(TChessboard* position, uint8_t count, TChessMove* moves, THeuristicsDialog** pOpen = nullptr) {
    if (!g_pHeuristicsDialogOwner) return -1;
    THeuristicsDialog dialog(*g_pHeuristicsDialogOwner, *position, count, moves);
    // Clears the caller's pointer however the function is left. It is declared after the dialog
    // and so destroyed before it, which means that a queued drop cannot find a pointer to a dialog
    // already destroyed.
    struct TOpenMark {
        THeuristicsDialog** m_pOpen;
        ~TOpenMark() {
            if (m_pOpen) *m_pOpen = nullptr;
        }
    } mark{pOpen};
    if (pOpen) *pOpen = &dialog;
    const int result = RunDialog(dialog);
    // Anything but 1 counts as Cancel.
    return result == 1 ? 1 : 2;
}

} // namespace

// May be called from the GUI thread or a solving thread, and returns when there is an answer: 1
// for accepted settings, already in the position, 2 for Cancel or a stopped solve, -1 when no
// dialog could be made. From a solving thread, position and moves are used by the GUI thread
// during the wait.
int AskHeuristicsCallback(TChessboard* position, uint8_t count, TChessMove* moves) {
    if (!position) return 2;
    // One dialog at a time; a thread that waited takes the accepted settings.
    // Tested and set in one step: a look followed by a set would let two
    // threads open dialogs at once on the shared state (a data race).
    for (;;) {
        bool expected = false;
        if (g_bHeuristicsDialogOpen.compare_exchange_strong(expected, true)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    TChessProblem* problem = position->m_pProblem;
    const uint32_t key = problem ? problem->m_nNumber : 0;
    const THeuristicSettings kept = g_solveHeuristicSettings.Get(key);
    if (!kept.IsEmpty()) {
        // Settings accepted earlier for this problem are applied without a dialog. The flag has to
        // be released on this exit too, or the next request would wait for ever.
        kept.WriteTo(*position);
        g_bHeuristicsDialogOpen = false;
        return 1;
    }
    const int number = problem ? int(problem->m_nNumber) : -1;
    // The clock and busy state are remembered so that the end of the function restores just what
    // was changed here.
    const bool clock = problem && IsProblemClockRunning(number);
    const bool busy = g_nRunningTasks.load() != 0;
    if (clock) SetProblemClockRunning(number, false);
    if (busy) ChangeBusyCount(0);
    const uint64_t opened = GetTickCount64();
    int result = 2;
    // On the GUI thread the dialog must run directly: waiting here for a queued task would block
    // the thread that has to execute it.
    if (!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread()) {
        result = RunHeuristicsDialog(position, count, moves);
    } else {
        // The dialog runs on the GUI thread; this thread waits, and gives up
        // (Cancel) when the problem is stopped meanwhile. Without that a stop
        // waits for the user's answer (the dialog's stop test waits out its
        // 5 s), and a stop from inside the dialog's own event loop (a reload
        // after an outside change of the file) never ends: the dialog cannot
        // return under the stop's wait. With it the stop takes about 100 ms
        // (95-98 ms in that test).
        // An open dialog is dropped on the GUI thread before this thread goes
        // on: the solve's position and problem may be freed once it has ended.
        auto request = std::make_shared<TDialogRequest>();
        // The task shares ownership of the request but holds bare pointers to the position and
        // moves. They stay valid because the thread below does not leave until the task has
        // finished, has released the dialog, or is barred from starting.
        PostQueuedTask(
            GuiThreadTaskReceiver(),
            [request, position, count, moves] {
                {
                    std::lock_guard<std::mutex> hold(request->m_lock);
                    if (request->m_bAbandoned) return;
                    request->m_bStarted = true;
                }
                // Runs without the lock. The waiting thread needs the lock every 100 ms to look
                // for a stop, and could not get it while the user is thinking.
                const int r = RunHeuristicsDialog(position, count, moves, &request->m_pOpen);
                std::lock_guard<std::mutex> hold(request->m_lock);
                request->m_nResult = r;
                request->m_bFinished = true;
                request->m_done.notify_all();
            });
        std::unique_lock<std::mutex> hold(request->m_lock);
        while (!request->m_bFinished) {
            // The timeout is needed because the stop is read from the problem's run state, and the
            // condition variable is signalled only by the queued tasks.
            request->m_done.wait_for(hold, std::chrono::milliseconds(100));
            // Without a problem there is no run state to read, so the wait lasts until the dialog
            // is answered.
            if (request->m_bFinished || !problem || problem->m_nRunState.load() != RS_STOP) continue;
            request->m_bAbandoned = true;
            // The task has not begun and will see m_bAbandoned when it does, so there is no dialog
            // to close.
            if (!request->m_bStarted) break;
            // The lock is given up before posting, because the GUI thread needs it to report that
            // the dialog has finished or was released.
            hold.unlock();
            PostQueuedTask(GuiThreadTaskReceiver(), [request] {
                // Runs in the open dialog's own event loop, or after the dialog has ended, when
                // the pointer is null and there is only the release to report. Drop is called
                // before the lock is taken, so the waiting thread is not let go until the dialog
                // has let go of the position.
                if (request->m_pOpen) request->m_pOpen->Drop();
                std::lock_guard<std::mutex> released(request->m_lock);
                request->m_bReleased = true;
                request->m_done.notify_all();
            });
            hold.lock();
            // Either flag will do: the user may have answered just before the drop arrived.
            request->m_done.wait(hold, [&request] { return request->m_bFinished || request->m_bReleased; });
            break;
        }
        // An answer that came in time still counts after a stop. A dialog that was dropped or not
        // started gives Cancel.
        result = request->m_bFinished ? request->m_nResult : 2;
    }
    const uint64_t spent = GetTickCount64() - opened;
    // The dialog's time is no solving time. A solve of the start position
    // takes it off through its driver's paused counter, which its time limit
    // reads too; the analyses from a reached position have no driver and take
    // off g_nHeuristicsDialogMs.
    uint64_t* paused = problem ? PausedMillisecondsCounter(problem->m_pPausedMilliseconds) : nullptr;
    if (paused)
        AddPausedMilliseconds(paused, spent);
    else
        g_nHeuristicsDialogMs += spent;
    // Only an accepted dialog is remembered. After Cancel or a failure nothing is kept, so the
    // next request for the problem asks again.
    if (result == 1) {
        THeuristicSettings accepted;
        accepted.ReadFrom(*position, problem && problem->m_bReachedPosition);
        g_solveHeuristicSettings.Set(key, accepted);
    }
    // Released after the settings are stored, so a thread waiting in the loop at the top finds
    // them and does not open a second dialog for the same problem.
    g_bHeuristicsDialogOpen = false;
    if (busy) ChangeBusyCount(1);
    if (clock) SetProblemClockRunning(number, true);
    return result;
}
