#include "gui/commands.h"

#include <Qt>
#include <algorithm>
#include <array>

#include "gui/drawing_helpers.h"
#include "platform/settings.h"

namespace {

using A = TCommandAction;

constexpr TCommandEntry E(int id, TCommandAction action, int argument = 0) {
    return TCommandEntry{uint16_t(id), action, int8_t(argument)};
}

// Sorted by id (checked at start-up by a static assertion below).
constexpr std::array kCommands = {
    E(120, A::NotAvailable),  // open default file
    E(121, A::NotAvailable),  // open sample compositions
    E(122, A::NotAvailable),  // open file
    E(123, A::NotAvailable),  // save changes
    E(124, A::NotAvailable),  // save as
    E(125, A::NotAvailable),  // new file
    E(126, A::NotAvailable),  // append problems
    E(128, A::NotAvailable),  // remove problems present in another file
    E(129, A::Exit),
    E(131, A::NotAvailable),  // copy full FEN
    E(132, A::NotAvailable),  // copy
    E(133, A::NotAvailable),  // paste
    E(134, A::NotAvailable),  // paste as mirror
    E(135, A::NotAvailable),  // copy moves, full notation
    E(136, A::NotAvailable),  // copy moves, short notation
    E(137, A::NotAvailable),  // position-setting mode
    E(138, A::NotAvailable),  // swap colours
    E(139, A::NotAvailable),  // rotate position
    E(140, A::NotAvailable),  // solve
    E(141, A::NotAvailable),  // all solutions
    E(142, A::NotAvailable),  // stop solving
    E(143, A::NotAvailable),  // pause
    E(144, A::NotAvailable),  // resume
    E(145, A::NavigateRelative, 1),
    E(146, A::NavigateRelative, -1),
    E(147, A::NotAvailable),  // new problem
    E(148, A::NotAvailable),  // save changes
    E(149, A::NotAvailable),  // skip analysed move
    E(150, A::NotAvailable),  // move back
    E(151, A::NotAvailable),  // redo move
    E(152, A::NotAvailable),  // best defence for black
    E(153, A::NotAvailable),  // best defence, thorough
    E(154, A::NotAvailable),  // select problem number
    E(155, A::NotAvailable),  // select problem from list
    E(156, A::NotAvailable),  // find problem
    E(157, A::NotAvailable),  // find previous
    E(158, A::NotAvailable),  // find next
    E(159, A::NavigateFirst),
    E(160, A::NavigateLast),
    E(161, A::NotAvailable),  // add tag
    E(162, A::NotAvailable),  // remove tag
    E(163, A::NotAvailable),  // append tags from file
    E(164, A::NotAvailable),  // solve and show main variant
    E(165, A::NotAvailable),  // threads help
    E(166, A::NotAvailable),  // game problem bonus
    E(167, A::HistoryBack),
    E(168, A::HistoryForward),
    E(169, A::NotAvailable),  // pause one thread
    E(170, A::NotAvailable),  // options
    E(171, A::NotAvailable),  // sort indications
    E(172, A::NotAvailable),  // precalculate data
    E(173, A::NotAvailable),  // max #n of type, next
    E(174, A::NotAvailable),  // max #n of type, previous
    E(175, A::NotAvailable),  // position information
    E(176, A::NotAvailable),  // comment last move
    E(177, A::NotAvailable),  // clear temporary register
    E(178, A::NotAvailable),  // save temporary register
    E(179, A::NotAvailable),  // read temporary register
    E(180, A::NotAvailable),  // global register status
    E(181, A::NotAvailable),  // next position of type
    E(182, A::NotAvailable),  // previous position of type
    E(183, A::NotAvailable),  // position id
    E(184, A::NotAvailable),  // regression test
    E(185, A::NotAvailable),  // about
    E(187, A::OpenReadme),
    E(188, A::NotAvailable),  // verify generated data
    E(189, A::NotAvailable),  // verify data files
    E(190, A::RotateBoard),
    E(192, A::NotAvailable),  // enlarge progress panel
    E(193, A::NotAvailable),  // save temporary register as
    E(194, A::NotAvailable),  // read temporary register from file
    E(195, A::NotAvailable),  // problem type: direct mate
    E(196, A::NotAvailable),  // problem type: selfmate
    E(197, A::Nothing),       // helpmate has no command
    E(198, A::OpenManual),
    E(199, A::NotAvailable),  // verify data files from current type
    E(200, A::Priority, 0),
    E(201, A::Priority, 1),
    E(202, A::Priority, 2),
    E(203, A::Priority, 3),
    E(204, A::Priority, 4),
    E(205, A::NotAvailable),  // paste position of type by index
    E(206, A::NotAvailable),  // verify partially generated data
    E(207, A::NotAvailable),  // find similar positions
    E(208, A::NotAvailable),  // undo
    E(209, A::NotAvailable),  // redo
    E(210, A::NotAvailable),  // stipulation +1
    E(211, A::NotAvailable),  // stipulation -1
    E(212, A::NotAvailable),  // stipulation +10
    E(213, A::NotAvailable),  // stipulation -10
    E(214, A::NotAvailable),  // copy variants, full notation
    E(215, A::NotAvailable),  // quick regression test
    E(216, A::NotAvailable),  // copy variants, short notation
    E(218, A::NotAvailable),  // FEN check of a text file
    E(223, A::NotAvailable),  // analysis settings
    E(232, A::NotAvailable),  // PDB look-up
    E(233, A::NotAvailable),  // YACPDB look-up
    E(234, A::NotAvailable),  // brute force
    E(250, A::NotAvailable),  // copy progress-line position
    E(251, A::NotAvailable),  // copy progress-line FEN
    E(252, A::NotAvailable),  // position in new instance
    E(255, A::NotAvailable),  // skip to next move
    E(256, A::NotAvailable),  // swap analysis order
    E(257, A::NotAvailable),  // shift move to last
    E(258, A::NotAvailable),  // skip 5 moves
    E(259, A::NotAvailable),  // skip to...
    E(270, A::NotAvailable),  // save moves as main variant
    E(271, A::NotAvailable),  // save moves as variant
    E(274, A::NotAvailable),  // show main variant
    E(275, A::NotAvailable),  // animate main variant
    E(276, A::NotAvailable),  // show variant
    E(277, A::NotAvailable),  // animate variant
    E(278, A::NotAvailable),  // stop variant animation
    E(279, A::NotAvailable),  // rename variant
    E(280, A::NotAvailable),  // remove variant
    E(285, A::Language, 0),
    E(286, A::Language, 1),
    E(287, A::Language, 2),
    E(288, A::NotAvailable),  // hybrid brute force
    E(290, A::NotAvailable),  // move comment
    E(295, A::NotAvailable),  // shift position left
    E(296, A::NotAvailable),  // shift right
    E(297, A::NotAvailable),  // shift up
    E(298, A::NotAvailable),  // copy without variants
    E(299, A::NotAvailable),  // copy without variants or tags
    E(300, A::ShowProgram),
    E(305, A::NotAvailable),  // shift down
    E(310, A::CloseProgram),
    E(320, A::NotAvailable),  // open link
    E(321, A::NotAvailable),  // copy link address
    E(325, A::NotAvailable),  // edit description
    E(610, A::NotAvailable),  // copy
    E(612, A::NotAvailable),  // copy FEN
    E(620, A::NotAvailable),  // paste
    E(630, A::NotAvailable),  // find problem
    E(634, A::NotAvailable),  // select problem number
    E(635, A::Nothing),       // Ctrl+P has no command
    E(636, A::NotAvailable),  // new problem
    E(637, A::NotAvailable),  // open file
    E(638, A::NotAvailable),  // save changes
    E(639, A::NotAvailable),  // enlarge progress panel
    E(640, A::NotAvailable),  // select problem from list
    E(653, A::NotAvailable),  // find next
    E(655, A::NotAvailable),  // solve
    E(673, A::NotAvailable),  // find previous
    E(675, A::NotAvailable),  // all solutions
    E(677, A::NotAvailable),  // heuristics and solve
    E(679, A::NotAvailable),  // heuristics and all solutions
    E(680, A::NotAvailable),  // solve and show main variant
    E(685, A::NavigateFirst),
    E(686, A::NavigateLast),
    E(688, A::NavigateRelative, 1),
    E(689, A::NavigateRelative, -1),
    E(695, A::NotAvailable),  // doubtful test
};

constexpr bool IsSorted() {
    for (size_t i = 1; i < kCommands.size(); ++i)
        if (kCommands[i - 1].m_nId >= kCommands[i].m_nId) return false;
    return true;
}
static_assert(IsSorted(), "the command table must be sorted by id without duplicates");

constexpr int Ctrl(int key) { return int(Qt::CTRL) | key; }
constexpr int CtrlShift(int key) { return int(Qt::CTRL) | int(Qt::SHIFT) | key; }

const TAccelerator kAccelerators[] = {
    {Ctrl(Qt::Key_C), 610},
    {CtrlShift(Qt::Key_C), 612},
    {Ctrl(Qt::Key_V), 620},
    {Ctrl(Qt::Key_F), 630},
    {Ctrl(Qt::Key_G), 634},
    {CtrlShift(Qt::Key_G), 640},
    {Ctrl(Qt::Key_N), 636},
    {Ctrl(Qt::Key_P), 635},
    {Ctrl(Qt::Key_O), 637},
    {Ctrl(Qt::Key_S), 638},
    {Ctrl(Qt::Key_I), 175},
    {CtrlShift(Qt::Key_P), 182},
    {CtrlShift(Qt::Key_N), 181},
    {Ctrl(Qt::Key_M), 173},
    {CtrlShift(Qt::Key_M), 174},
    {Ctrl(Qt::Key_W), 171},
    {Ctrl(Qt::Key_L), 295},
    {Ctrl(Qt::Key_R), 296},
    {Ctrl(Qt::Key_U), 297},
    {Ctrl(Qt::Key_D), 305},
    {Ctrl(Qt::Key_Z), 208},
    {Ctrl(Qt::Key_Y), 209},
    {int(Qt::Key_F3), 653},
    {int(Qt::SHIFT) | int(Qt::Key_F3), 673},
    {int(Qt::Key_F5), 655},
    {int(Qt::SHIFT) | int(Qt::Key_F5), 675},
    {Ctrl(Qt::Key_F5), 677},
    {CtrlShift(Qt::Key_F5), 679},
    {int(Qt::ALT) | int(Qt::Key_F5), 680},
    {Ctrl(Qt::Key_Home), 685},
    {Ctrl(Qt::Key_End), 686},
    {CtrlShift(Qt::Key_D), 695},
    {CtrlShift(Qt::Key_Right), 145},
    {CtrlShift(Qt::Key_Left), 146},
    {Ctrl(Qt::Key_T), 161},
    {CtrlShift(Qt::Key_T), 162},
    {Ctrl(Qt::Key_Minus), 167},
    // The main keyboard's plus key is the "=" key; with Shift it gives "+".
    {Ctrl(Qt::Key_Equal), 168},
    {Ctrl(Qt::Key_Plus), 168},
};

constexpr int kTextCount = int(TWindowText::Count);

const char* const kPolish[kTextCount] = {
    "Ta funkcja nie jest jeszcze dostępna.",
    "Nie można zmienić języka podczas testu regresyjnego.",
    "Wygląda na to, że włączone jest niestandardowe skalowanie ekranu (niestandardowe powiększenie "
    "wyświetlanych elementów na stosunkowo małych monitorach o wysokiej rozdzielczości, aby były "
    "lepiej widoczne).\n\nNiestandardowe skalowanie może czasami powodować problemy z wyświetlaniem "
    "w tym programie. Jeśli wystąpią takie problemy, zaleca się przełączenie na standardowe "
    "skalowanie lub wyłączenie skalowania (zmniejszenie do 100%) w ustawieniach ekranu.\n\n"
    "Wybierz 'Nie', aby ten komunikat nie był więcej wyświetlany.",
};

const char* const kEnglish[kTextCount] = {
    "This function is not available yet.",
    "Language cannot be changed during regression test.",
    "It looks like non-standard display scaling is on (it is a non-standard enlargement of displayed "
    "elements on relatively small monitors with high resolution to make them more visible).\n\n"
    "Non-standard scaling can occasionally cause display problems in this program. If you experience "
    "such problems, it is recommended to switch to standard scaling or set scaling off (reduce to "
    "100%) in display settings.\n\nSelect 'No' to prevent displaying this message again.",
};

const char* const kUkrainian[kTextCount] = {
    "Ця функція ще недоступна.",
    "Мову не можна змінити під час регресійного тесту.",
    "Схоже, увімкнено нестандартне масштабування екрана (нестандартне збільшення елементів, що "
    "відображаються, на порівняно невеликих моніторах з високою роздільною здатністю, щоб зробити "
    "їх помітнішими).\n\nНестандартне масштабування іноді може спричиняти проблеми з відображенням "
    "у цій програмі. Якщо у вас виникають такі проблеми, рекомендується перейти на стандартне "
    "масштабування або вимкнути масштабування (зменшити до 100%) у налаштуваннях екрана.\n\n"
    "Виберіть 'Ні', щоб це повідомлення більше не показувалося.",
};

}  // namespace

std::span<const TCommandEntry> CommandTable() { return kCommands; }

const TCommandEntry* FindCommand(int id) {
    auto it = std::lower_bound(kCommands.begin(), kCommands.end(), id,
                               [](const TCommandEntry& entry, int value) { return entry.m_nId < value; });
    return it != kCommands.end() && it->m_nId == id ? &*it : nullptr;
}

std::span<const TAccelerator> AcceleratorTable() { return kAccelerators; }

const char* WindowTextIn(TWindowText id, int languageId) {
    const int index = int(id);
    if (index < 0 || index >= kTextCount) return "";
    if (languageId == 0) return kPolish[index];
    if (languageId == 2) return kUkrainian[index];
    return kEnglish[index];
}

const char* WindowText(TWindowText id) { return WindowTextIn(id, LanguageId.load()); }

std::atomic<uint8_t> g_nPaintingNesting{0};
bool g_bNonStandardScaling = false;
bool g_bScalingWarningShown = false;
std::atomic<bool> g_bRegressionThreadAlive{false};
bool g_bBoardFlipped = false;

int FlipBoardCoordinate(int c) { return ToViewCoordinate(c, g_bBoardFlipped); }
uint64_t g_nSelectedLinkIndex = 0;
std::atomic<bool> g_bShowRemainingMoves{false};
bool g_bInSizeMove = false;
std::atomic<bool> g_bSolveAfterFirstPaint{false};
std::atomic<bool> g_bFirstPaintDone{false};
std::atomic<bool> g_bPaintDoneForToolTips{false};
