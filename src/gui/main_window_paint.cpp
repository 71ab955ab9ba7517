// Painting of the main window: title strip, board with coordinates, right
// panel (palette, list of moves, set-up help), buttons and the progress
// panel's frame. The geometry is the window's fixed client layout in pixels.
#include <QFont>
#include <QFontMetrics>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "gui/app_startup.h"
#include "gui/board_input.h"
#include "gui/commands.h"
#include "gui/description_fitting.h"
#include "gui/drawing_helpers.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/piece_set.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/short_notation.h"
#include "solver/processor_count.h"
#include "solver/solve_status.h"

#include "gui/progress_panel.h"
#include "gui/tablebase_moves.h"
#include "gui/variant_markers.h"
#include "online/lichess_client.h"
#include "platform/global_objects.h"
#include "precalc/global_register.h"
#include "precalc/precalc_display.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"

namespace {

// Drawing colours of the window (0xBBGGRR values of the resources as RGB).
const QColor kPanel(255, 255, 255);
const QColor kSetupInner(195, 227, 235);
const QColor kHighlight(34, 204, 34);
const QColor kSetupHighlight(128, 128, 255);
const QColor kWarning(220, 40, 40);
const QColor kBoardFrame(0, 128, 0);
const QColor kTitleGreen(0, 128, 0);
const QColor kHelpText(50, 117, 168);
const QColor kHelpHeading(50, 117, 255);
const QColor kRegisterCounter(0, 128, 0);
const QColor kMoveMade(0, 0, 0);

QFont NormalFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    return font;
}

// Height 12 is the cell height of the font: about 10 pixels of em.
QFont SmallFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    return font;
}

// The main solving thread shows its start position first thing; until it
// has, the board would be drawn from the position it is replacing. A thread
// that never gets there must not freeze the window: the wait is bounded.
constexpr auto kStartPendingPaintWait = std::chrono::milliseconds(1000);

void WaitWhileSolveStartPending() {
    if (g_mainWindowFlags.m_bSolveStartPending.load(std::memory_order_acquire) == 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kStartPendingPaintWait;
    while (g_mainWindowFlags.m_bSolveStartPending.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

// Window texts: Polish, English, Ukrainian.
struct TPaintText {
    const char* pl;
    const char* en;
    const char* ua;
};

const TPaintText kSetupHeading = {"Tryb ustawiania pozycji", "Position setting mode", "Режим налаштування позиції"};
const TPaintText kSetupHelp = {
    "Tryb ustawiania pozycji\n(użyj narzędzia \"ręka\" - w prawym dolnym rogu szachownicy - aby wyjść z trybu "
    "ustawiania pozycji)\n\nTutaj przeciągnij bierki, które chcesz usunąć z szachownicy (możesz też użyć prawego "
    "przycisku myszy)\n\nAby postawić bierkę na szachownicy, przeciągnij ją z prostokąta powyżej (możesz też kliknąć "
    "bierkę powyżej, a potem pole szachownicy, na którym ma stanąć). Możesz też wkleić do okna programu kod FEN "
    "pozycji.\n\nKażdą zmianę można cofnąć (Ctrl+Z) lub ponowić (Ctrl+Y)",
    "Position setting mode\n(use the \"hand\" tool - at the bottom right corner of the board - to exit the position "
    "setting mode)\n\nHere drag'n'drop pieces you want to remove from chessboard (alternatively, you can use the "
    "right mouse button to do this)\n\nTo place a piece on the board, drag it onto the board from the rectangle above "
    "(alternatively, you can click on the piece above and then on the square on the board where you want to place "
    "it). Also note that you can paste the FEN code of the position into the program window.\n\nEvery change can be "
    "undone (Cltr+Z) or redone (Ctrl+Y)",
    "Режим налаштування позиції\n(скористайтеся інструментом \"рука\" - у правому нижньому куті дошки - щоб вийти з "
    "режиму налаштування позиції)\n\nСюди перетягніть фігури, які хочете прибрати з дошки (або скористайтеся правою "
    "кнопкою миші)\n\nЩоб поставити фігуру на дошку, перетягніть її на дошку з прямокутника вище (або клацніть "
    "фігуру вище, а потім поле дошки, на яке її слід поставити). Також можна вставити у вікно програми FEN-код "
    "позиції.\n\nКожну зміну можна скасувати (Ctrl+Z) або повторити (Ctrl+Y)"};

const QColor kBanner(173, 216, 230);
const TPaintText kBannerText = {"Inicjalizacja... ", "Initialization... ", "Ініціалізація... "};

QString Text(const TPaintText& text) {
    const int language = LanguageId.load();
    return QString::fromUtf8(language == 0 ? text.pl : language == 2 ? text.ua : text.en);
}

// Squares of one colour: a1 is dark.
bool IsLightSquare(int file, int rank) { return ((file + rank) & 1) != 0; }

// The picture's code for a board byte: a marked black pawn shows as a black
// pawn, anything else that is no piece as an empty square.
uint8_t DisplayedCode(uint8_t code) {
    if (!IsDrawablePieceCode(code))
        return 0;
    return code == (BP | MARK) ? uint8_t(BP) : code;
}

// Rectangles given by inclusive right and bottom edges: (l, t)-(r, b).
QRect Sides(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

// A type without a stipulation text leaves the title with the number only.
std::string StipulationOf(const TChessProblem& problem) {
    try {
        return problem.GetStipulationText();
    } catch (const std::string&) {
        return {};
    }
}

TRect ToTRect(int l, int t, int r, int b) { return TRect{}.SetRectSides(l, t, r, b); }

bool IsProblemSolving(const TChessProblem& problem) { return IsProblemRunning(int(problem.GetNumber()), false); }

// The Start/stop face for the problem's run state and what its solved-positions
// register knows of the board.
TPicture StartStopFace(TChessProblem& problem, const TChessboard& board, bool playMode, bool solving) {
    const uint8_t mainVariantRun = g_nMainVariantRunState.load();
    const uint8_t animation = g_nVariantAnimationState.load();
    if (solving || mainVariantRun != 0 || animation != 0 || g_bRegressionTestRunning.load()) {
        if (problem.m_nRunState.load() == RS_PAUSE || mainVariantRun > 1) return TPicture::FaceResume;
        return animation >= 2 ? TPicture::FaceResume : TPicture::FaceStop;
    }
    const uint16_t plies = uint16_t(board.m_shPliesLeft);
    const bool start = &board == problem.GetStartPosition();
    if (!playMode || board.IsWhiteToMove() || problem.m_nProblemType == 4) {
        if (!playMode)
            return TPicture::FacePlain;
        TChessboardRegister<bool>& solved = problem.m_solvedRegister;
        if (start)
            return solved.IsSolvedWithMate(plies, board)      ? TPicture::FaceSolvedMate
                   : solved.IsSolvedWithoutMate(plies, board) ? TPicture::FaceSolvedNoMate
                                                              : TPicture::FacePlain;
        const uint8_t known = solved.FindMate(plies, board);
        return problem.m_nProblemType == 1 && (known & 0x80) == 0 ? TPicture::FaceSolvedNoMate : TPicture::FacePlain;
    }
    if (board.m_shPliesLeft == 0)
        return TPicture::FaceBlackNoPlies;
    TChessMove move{};
    return problem.m_solvedRegister.Find(plies, board, &move) == 254 ? TPicture::FaceBlackNotFound
                                                                      : TPicture::FaceBlackFound;
}

const TPaintText kCellToolTip = {
    "Naciśnij prawy przycisk myszy, aby dodać komentarz do posunięcia (tylko gdy posunięcie należy już do "
    "wariantu). Naciśnij lewy przycisk myszy, aby wykonać to posunięcie na szachownicy.",
    "Press the right mouse button to add a comment to the move (available only if the move is already a part of a "
    "variant). Press the left mouse button to make this move on the chessboard.",
    "Натисніть праву кнопку миші, щоб додати коментар до ходу (лише якщо хід уже є частиною варіанту). Натисніть "
    "ліву кнопку миші, щоб зробити цей хід на дошці."};

// Green while the threads (to the power of the levels) fit the physical
// cores, orange up to cores plus logical processors, red beyond.
QColor ThreadCountColour(uint32_t threads, unsigned levels) {
    static const uint64_t cores = GetProcessorCount(false, true);
    static const uint64_t both = cores + GetProcessorCount(true, true);
    uint64_t n = 1;
    for (unsigned i = 0; i < levels && n <= both; ++i) n *= threads;
    if (n > both) return QColor(255, 0, 0);
    if (n > cores) return QColor(219, 109, 34);
    return QColor(0, 255, 0);
}

// Colours of the moves in the list by the variant they follow (main, best
// matching, other): made on the board, and found but not made.
const QColor kMoveMain(0, 64, 0);
const QColor kMoveBest(0, 0, 64);
const QColor kRedoMain(166, 240, 166);
const QColor kRedoBest(166, 166, 240);
const QColor kRedoOther(186, 186, 186);

QColor MoveListColour(int ply, int mainMatch, int bestMatch, bool redo) {
    if (ply < mainMatch) return redo ? kRedoMain : kMoveMain;
    if (ply < bestMatch) return redo ? kRedoBest : kMoveBest;
    return redo ? kRedoOther : kMoveMade;
}

const TPaintText kMovesTab = {"Wykonane posunięcia", "Moves made so far", "Зроблені ходи"};
const TPaintText kDetailsTab = {"Szczegóły pozycji", "Position details", "Деталі позиції "};
const TPaintText kNoDetails = {"Ostatni ruch - szczegóły niedostępne", "Last move - details unavailable",
                               "Останній хід – деталі недоступні"};
const QColor kTabSelected(62, 176, 247), kTabUnselected(160, 174, 184);
const QColor kTabTextSelected(247, 176, 62), kTabTextUnselected(184, 174, 160);
const QColor kMateInTime(42, 171, 10), kMateLonger(51, 63, 138), kLoss(250, 5, 46), kDraw(252, 173, 3),
    kWin(0, 64, 0);

// A board whose fields are out of range is never looked up.
bool HasPlausibleKingsAndCheckers(const TChessboard& b) {
    const auto checker = [](uint8_t c) { return c == 255 || c <= 64; };
    return b.m_nWhiteKingFile >= 0 && b.m_nWhiteKingFile < 8 && b.m_nWhiteKingRank >= 0 && b.m_nWhiteKingRank < 8 &&
           b.m_nBlackKingFile >= 0 && b.m_nBlackKingFile < 8 && b.m_nBlackKingRank >= 0 && b.m_nBlackKingRank < 8 &&
           checker(b.m_nWhiteChecker) && checker(b.m_nBlackChecker);
}

// Counts, kings, checkers and the piece-square flag in range: the data may
// be looked up for the board.
bool IsPlausibleForPrecalculatedData(const TChessboard& b) {
    for (uint8_t count : b.m_aPieceCounts)
        if (count > 64) return false;
    return HasPlausibleKingsAndCheckers(b) && b.m_bPieceSquaresValid <= 1;
}

// The register of the board's position type, with a use. The paint takes
// only a register already loaded (bLoad false) and asks the load for after
// it: reading a type's file inside the paint freezes the window (no repaint,
// no command, not even Stop) for the whole read of a file of many megabytes.
TGlobalRegister* AcquireGlobalRegisterForPosition(const TChessboard& board, bool bLoad, bool* pRetry) {
    return bLoad ? GetGlobalRegisterUnlessBusy(&board, pRetry) : AcquireLoadedGlobalRegister(&board, pRetry);
}

// The precalculated data that judge the board, or null: only while the set
// counts its uses and no solving thread runs; a board of six or more pieces
// besides the kings only through the single-queen reduction (which may mark
// the board). Painting passes bLoad false: only data already loaded, and
// *pRetry tells that a load is still to be tried. The load after the paint
// passes true: *pRetry then tells that another load of the type is under
// way (never waited for on the window's thread).
TGlobalRegister* AcquireDetailsRegister(const TChessboard& board, bool bLoad, bool* pRetry) {
    *pRetry = false;
    if (g_globalRegisterSet.HasGenerationRunning() || g_bSolveThreadActive.load() != 0) return nullptr;
    if (!IsPlausibleForPrecalculatedData(board)) return nullptr;
    int pieces = 0;
    for (uint8_t count : board.m_aPieceCounts) pieces += count;
    if (pieces >= 6 && !const_cast<TChessboard&>(board).TrySingleQueenMateReduction()) return nullptr;
    return AcquireGlobalRegisterForPosition(board, bLoad, pRetry);
}

// The verdict text of a register score and its colour.
QString RegisterVerdict(int16_t score, int pliesLeft, bool positionHasMate, bool blackHasMaterial, QColor& colour) {
    if (score == kDisplayUnknown) {
        colour = Qt::black;
        return QStringLiteral("n.a.");
    }
    if (score >= 1 && score != kDisplayNoMate) {
        colour = 2 * int(score) - 1 <= pliesLeft ? kMateInTime : kMateLonger;
        return QStringLiteral("#") + QString::number(score);
    }
    if (score < 0) {
        colour = kLoss;
        return QStringLiteral("L#") + QString::number(-int(score));
    }
    colour = kDraw;
    return !positionHasMate && blackHasMaterial ? QStringLiteral("No #") : QStringLiteral("Draw");
}

// The tablebase answer the details tab shows, or null; an answer still
// asked for (or not read) counts as none.
std::shared_ptr<const TLiChessAnswer> DetailsAnswerOf(const TChessboard& board) {
    if (CountMen(board) > 7 || !HasPlausibleKingsAndCheckers(board)) return nullptr;
    std::shared_ptr<const TLiChessAnswer> answer = FindLiChessAnswer(&board);
    return answer && answer->m_shMoveCount >= 0 ? answer : nullptr;
}

// Top, right and left edge; the open bottom joins the tab to the panel.
void FrameTabRect(QPainter& painter, const QRect& r, const QColor& colour) {
    painter.setPen(colour);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
}

// The verdict text of a tablebase key and its colour (invalid: leave the pen).
QString TablebaseVerdict(int16_t key, int pliesLeft, QColor& colour) {
    colour = QColor();
    if (key == kTablebaseNoInfo) return QStringLiteral("n.a.");
    if (key == kTablebaseLoss) {
        colour = kLoss;
        return QStringLiteral("Lose");
    }
    if (key == kTablebaseWin) {
        colour = kWin;
        return QStringLiteral("Win");
    }
    if (key == 0) {
        colour = kDraw;
        return QStringLiteral("Draw");
    }
    if (key > 0) {
        colour = key <= pliesLeft ? kMateInTime : kMateLonger;
        return QStringLiteral("#") + QString::number(key / 2 + 1);
    }
    colour = kLoss;
    return QStringLiteral("L#") + QString::number(-int(key) / 2 + 1);
}

// DrawPanelFrame with the panel pen and brush.
void DrawPanelRectangle(QPainter& painter, const TRect& rect) { DrawPanelFrame(painter, rect, kPanel, kPanel); }

} // namespace

void TMainWindow::RequestDetailsLoadAfterPaint() {
    if (m_bDetailsLoadRequested) return;
    m_bDetailsLoadRequested = true;
    QTimer::singleShot(0, this, [this] { LoadShownDetailsRegister(); });
}

void TMainWindow::LoadShownDetailsRegister() {
    m_bDetailsLoadRequested = false;
    // The board the window shows now, in play mode, as the paint takes it.
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    const TChessboard* board = problem ? ShownBoardOf(*problem) : nullptr;
    const TChessboard* start = problem ? const_cast<TChessProblem*>(problem)->GetStartPosition() : nullptr;
    if (!board || (board == start && !m_mouseInput.bSetupFinished)) return;
    bool busy = false;
    const TGlobalRegisterHolder loaded(AcquireDetailsRegister(*board, true, &busy));
    if (loaded.Get()) {
        update();
    } else if (busy) {
        // Another load of the type is under way: look again a little later.
        m_bDetailsLoadRequested = true;
        QTimer::singleShot(50, this, [this] { LoadShownDetailsRegister(); });
    }
}

void TMainWindow::SetPaintedProblem(const TChessProblem* problem) {
    m_pPaintedProblem = problem;
    update();
}

int TMainWindow::PaintOriginY() const {
    const QWidget* menu = menuWidget();
    return menu && menu->isVisible() ? menu->geometry().bottom() + 1 : 0;
}

TMainWindow::TMoveListLayout TMainWindow::LayOutMoveList(int rootPlies, int pliesLeft, int pliesAtRoot,
                                                         int redoPlies, bool branching, bool playMode) {
    TMoveListLayout layout;
    const int T = ((rootPlies + 1) & ~1) - 1;
    const int L = pliesLeft;
    int k = redoPlies;
    if (!playMode || (L == T && k == 0 && !branching))
        return layout;
    layout.bShown = true;
    const int made = pliesAtRoot - L;
    const int n = T - L + k;
    layout.nPlies = n;
    layout.nRowHeight = n < 25 ? 25 : 16;
    int V = (n > 0 && ((k + (L & 1)) & 1) == 0) ? 41 : 42;
    int c = 0;
    if (k > V - 20 && made + k > V) {
        while (made + k > V && k > V - 20) {
            k -= 2;
            c += 2;
        }
        if (V == 41) {
            V = 42;
            ++k;
            --c;
        }
    }
    layout.nCells = V;
    layout.nRedoListed = k;
    layout.nRedoCut = c;
    const int m = std::min(n, V) - 1;
    layout.nLastRow = m / 2;
    layout.nLastColumn = m % 2;
    layout.nTopPosition = branching ? n : n - 1;
    layout.nLowestPosition = std::max(n - V, 0);
    return layout;
}

void TMainWindow::SetWindowReady(bool ready) {
    m_bWindowReady = ready;
    update();
}

QString TMainWindow::BannerText() {
    const int64_t loading = StartupProblemsLoaded();
    size_t count = 0;
    if (loading >= 0) {
        count = size_t(loading);
    } else {
        TMainWindowState& state = WindowState();
        TCriticalSectionLock hold(state.m_collectionLock);
        count = state.m_collection.m_problems.size();
    }
    return Text(kBannerText) + QString::number(qulonglong(count)) + QStringLiteral("...");
}

void TMainWindow::PaintBanner(QPainter& painter) {
    painter.fillRect(QRect(0, 0, width(), height()), kBanner);
    painter.setFont(NormalFont());
    painter.setPen(Qt::black);
    painter.drawText(Sides(5, 5, 640, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     BannerText());
    painter.drawImage(130, 40, GetPieceSet().Picture(TPicture::Splash));
}

void TMainWindow::paintEvent(QPaintEvent* /*event*/) {
    // Solver threads wait for no paint in progress before they touch the
    // shown position.
    struct TNesting {
        TNesting() { ++g_nPaintingNesting; }
        ~TNesting() { --g_nPaintingNesting; }
    } nesting;
    ClearPooledToolTips();
    QPainter painter(this);
    painter.translate(0, PaintOriginY());
    if (!m_bWindowReady) {
        try {
            PaintBanner(painter);
        } catch (...) {
            // A paint never throws into Qt's event loop.
        }
        g_bFirstPaintDone = true;
        return;
    }
    // Solver threads change the status text, the progress lines and the
    // previewed position under the status lock: the paint draws one state.
    TCriticalSectionLock status(g_csWindowState);
    try {
        PaintWindow(painter);
        SyncToolTips();
        OnCompletePaintDone();
    } catch (...) {
        // A paint never throws into Qt's event loop.
        painter.setFont(NormalFont());
        painter.setPen(Qt::black);
        painter.drawText(Sides(5, 5, 640, 30), Qt::AlignVCenter | Qt::TextDontClip, QStringLiteral("Out of memory..."));
        g_bFirstPaintDone = true;
    }
}

void TMainWindow::PaintWindow(QPainter& painter) {
    const TPieceSet& pictures = GetPieceSet();
    // The window state's current problem and shown position; a problem given
    // to this window directly shows the shown position only when it is one
    // of its own.
    TChessProblem* problem = const_cast<TChessProblem*>(m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem());
    WaitWhileSolveStartPending();
    const TChessboard* board = problem ? ShownBoardOf(*problem) : nullptr;
    const TChessboard* start = problem ? problem->GetStartPosition() : nullptr;
    // Position setting lasts while the start position is shown and not finished.
    const bool playMode = board && (board != start || m_mouseInput.bSetupFinished);
    const bool solving = problem && IsProblemSolving(*problem);
    const bool flipped = g_bBoardFlipped;

    painter.fillRect(QRect(0, 0, width(), height()), palette().window());
    // Title and bottom strips.
    DrawPanelFrame(painter, ToTRect(0, 0, 640, 30), kPanel, kPanel);
    DrawPanelFrame(painter, ToTRect(0, 470, 640, 500), kPanel, kPanel);
    painter.setFont(NormalFont());
    const QFontMetrics metrics(painter.font());

    m_rcPaintProblemNumber = QRect();
    m_rcPaintStipulationArrows = QRect();
    m_eventLinkAreas.clear();
    int titleWidth = 0;
    int numberWidth = 0;
    bool titleGreen = false;
    QRect descriptionTip(120, 0, 470, 30);
    if (problem) {
        const QString number = QString::number(problem->GetNumber());
        const QString title = number + QStringLiteral(". ") + QString::fromStdString(StipulationOf(*problem));
        // Title and description in green mark a composition with built-in settings.
        const bool marked =
            UsePredefinedIndications.load() >= 2 && problem->HasPredefinedIndications();
        titleGreen = marked;
        painter.setPen(marked ? kTitleGreen : QColor(Qt::black));
        const QRect titleRect = Sides(31, 0, 640, 30);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, title);
        numberWidth = metrics.horizontalAdvance(number + QStringLiteral("."));
        titleWidth = metrics.horizontalAdvance(title);
        g_bNonStandardScaling = metrics.height() > 18;
        // The number's own extent, not the strip's height.
        m_rcPaintProblemNumber = QRect(31, 0, numberWidth, metrics.height());
        const QImage& arrows = pictures.Picture(playMode ? TPicture::StipulationPlay : TPicture::StipulationSetup);
        painter.drawImage(31 + titleWidth, 0, arrows);
        m_rcPaintStipulationArrows = QRect(31 + titleWidth, 0, 22, 30);

        // Description line, centred in the free part of the strip.
        const QString description = QString::fromStdWString(problem->GetDescription());
        if (!description.isEmpty()) {
            const QRect line = Sides((numberWidth + 22 + titleWidth) / 2, 0, 640, 30);
            const int available = std::max(0, 558 - numberWidth - titleWidth);
            const QRect text = PaintDescriptionLine(painter, problem->GetDescription(), line, available, m_eventLinkAreas);
            // The tooltip is centred on the text, clear of the arrows.
            const int tipWidth = text.width() + 10;
            int left = std::max({text.center().x() - tipWidth / 2, 100, m_rcPaintStipulationArrows.right() + 1});
            int right = std::min(left + tipWidth, 540);
            descriptionTip = QRect(QPoint(left, text.top()), QPoint(std::max(left, right), text.bottom()));
        }
    }
    SetToolArea(int(TMainTool::Description), problem ? descriptionTip : QRect());

    if (board) {
        painter.drawImage(0, 0, pictures.Picture(TPicture::PreviousProblem));
        painter.drawImage(599, 0, pictures.Picture(TPicture::NextProblem));
        // A hovered progress line shows its position instead of the board's.
        uint8_t preview[64];
        const uint8_t* squares = ProgressPanel().PreviewSquares(preview) ? preview : board->m_aSquares;
        for (int rank = 0; rank < 8; ++rank)
            for (int file = 0; file < 8; ++file) {
                const uint8_t code = DisplayedCode(squares[rank * 8 + file]);
                const int column = flipped ? 7 - file : file;
                const int row = flipped ? 7 - rank : rank;
                painter.drawImage(50 * column, 380 - 50 * row, pictures.SquarePicture(code, IsLightSquare(file, rank)));
            }
        // The selected square and the square a drag hovers over.
        const TMouseInput& in = m_mouseInput;
        const QColor colour = !playMode ? kSetupHighlight : in.bHoverMoveIllegal ? kWarning : kHighlight;
        for (const int square : {int(in.nHighlightedSquare), int(in.nDragHoverSquare)}) {
            if (square < 0 || square > 63)
                continue;
            const int file = square & 7, rank = square >> 3;
            const int column = flipped ? 7 - file : file;
            const int row = flipped ? 7 - rank : rank;
            QRect frame(50 * column, 380 - 50 * row, 50, 50);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(colour);
            if (square == in.nDragHoverSquare && in.bHoverPromotion) {
                // The promotion choice of that rank under a 1-pixel frame.
                painter.drawImage(frame.topLeft(),
                                  pictures.Picture(rank == 7 ? TPicture::PromotionRank8 : TPicture::PromotionRank1));
                painter.drawRect(frame.adjusted(0, 0, -1, -1));
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                painter.drawRect(frame.adjusted(0, 0, -1, -1));
                frame.adjust(1, 1, -1, -1);
            }
        }
    }
    painter.drawImage(0, 430, pictures.FileLetters(flipped));
    painter.drawImage(400, 30, pictures.RankDigits(flipped));

    painter.drawImage(0, 463,
                      pictures.Picture(problem && board ? StartStopFace(*problem, *board, playMode, solving)
                                                        : TPicture::FacePlain));

    // Right panel.
    painter.fillRect(Sides(435, 130, 625, 467), kPanel);
    if (board && !playMode && !solving) {
        const QRect inner = Sides(435, 130, 610, 447);
        painter.fillRect(inner, kSetupInner);
        painter.setPen(QPen(kHelpText, 1));
        const TRect frame = ToTRect(435, 130, 610, 447);
        DrawTwoColourFrame(painter, frame, kSetupHighlight, kPanel);
        // (436, 131)-(609, 446): the inner rectangle shrunk by one pixel,
        // its right and bottom edges outside as in the frame's rectangle.
        const QRect textArea(436, 131, 609 - 436, 446 - 131);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        painter.setFont(SmallFont());
        const QRect measured = painter.boundingRect(textArea, flags, Text(kSetupHelp));
        QRect block = textArea;
        block.moveTop(textArea.top() + std::max(0, (textArea.height() - measured.height()) / 2));
        painter.setPen(kHelpText);
        painter.drawText(block, flags, Text(kSetupHelp));
        painter.setPen(kHelpHeading);
        painter.drawText(block, flags, Text(kSetupHeading));
    }

    // Progress panel: its frame here, its contents from the panel's painter.
    m_rcPaintProgressPanel = Sides(55, 470, 610, 502);
    if (g_bProgressPanelExtended.load()) {
        // The extended panel grows with the length of the problem.
        const int plies = board ? board->m_shPliesAtRoot : 0;
        m_rcPaintProgressPanel.setBottom(502 + (plies <= 60 ? 82 : plies <= 128 ? 152 : 402));
        const QRect& panel = m_rcPaintProgressPanel;
        DrawPanelRectangle(painter, ToTRect(panel.left(), panel.top(), panel.right(), panel.bottom()));
    }
    // One font for the panel in every mode (the set-up help leaves the
    // small one selected, the play mode the normal one).
    painter.setFont(SmallFont());
    painter.setPen(Qt::black);
    PaintProgressPanel(painter, m_rcPaintProgressPanel, board, 435, 130);

    // Tabs while the board has position details, else the palette of pieces
    // (position setting) or its play-mode counterpart; the piece in hand is
    // framed twice.
    m_rcPaintMovesTab = m_rcPaintDetailsTab = QRect();
    // Held to the end of the paint, in either mode; a load for later only
    // where the details are shown (play mode), not for every edit of a set-up.
    bool loadLater = false;
    const TGlobalRegisterHolder precalculated(board ? AcquireDetailsRegister(*board, false, &loadLater) : nullptr);
    if (loadLater && playMode) RequestDetailsLoadAfterPaint();
    const std::shared_ptr<const TLiChessAnswer> answer =
        board && playMode && !precalculated.Get() ? DetailsAnswerOf(*board) : nullptr;
    const bool details = board && playMode && (precalculated.Get() || answer);
    if (details) {
        painter.fillRect(Sides(429, 30, 623, 85), kPanel);
        m_rcPaintMovesTab = Sides(430, 37, 526, 77);
        m_rcPaintDetailsTab = Sides(527, 37, 622, 77);
        painter.setFont(SmallFont());
        painter.setBrush(Qt::NoBrush);
        const std::pair<QRect, const TPaintText*> tabs[] = {{m_rcPaintMovesTab, &kMovesTab},
                                                            {m_rcPaintDetailsTab, &kDetailsTab}};
        for (int i = 0; i < 2; ++i) {
            const bool selected = m_nRightPanelTab == i;
            if (selected) {
                FrameTabRect(painter, tabs[i].first, kTabSelected);
            } else {
                painter.setPen(kTabUnselected);
                painter.drawRect(tabs[i].first.adjusted(0, 0, -1, -1));
            }
            painter.setPen(selected ? kTabTextSelected : kTabTextUnselected);
            painter.drawText(tabs[i].first.translated(0, 2), Qt::AlignCenter | Qt::TextWordWrap, Text(*tabs[i].second));
        }
    } else {
        // Data still to be loaded after this paint keep the chosen tab.
        if (!loadLater) m_nRightPanelTab = 0;
        painter.drawImage(430, 30, pictures.Picture(playMode ? TPicture::PalettePlay : TPicture::PaletteSetup));
    }
    if (board && !playMode && m_mouseInput.nPieceInHand != 0) {
        const uint8_t column = PieceToColumn(uint8_t(m_mouseInput.nPieceInHand & 0x1F));
        if (column != 255) {
            const int left = 430 + 32 * column;
            const int top = (m_mouseInput.nPieceInHand & 0x40) ? 30 : 57;
            TRect cell = ToTRect(left, top, left + 32, top + 28);
            painter.setPen(kHighlight);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(Sides(cell.left, cell.top, cell.right - 1, cell.bottom - 1));
            cell.DeflateRectByOne();
            painter.drawRect(Sides(cell.left, cell.top, cell.right - 1, cell.bottom - 1));
        }
    }

    // Take-back and redo: away from the start position, and with found moves.
    const std::vector<TAnnotatedMove> found =
        problem ? GetFoundMoves(int(problem->GetNumber())) : std::vector<TAnnotatedMove>{};
    const bool variantsIdle = g_nMainVariantRunState.load() == 0 && g_nVariantAnimationState.load() == 0;
    painter.fillRect(Sides(427, 92, 493, 128), kPanel);
    if (!solving && board && board != start && variantsIdle)
        painter.drawImage(430, 95, pictures.Picture(TPicture::TakeBack));
    if (!solving && board && !found.empty() && variantsIdle)
        painter.drawImage(463, 95, pictures.Picture(TPicture::Redo));
    SetToolArea(int(TMainTool::MoveBack), Sides(430, 95, 458, 123));
    SetToolArea(int(TMainTool::Redo), Sides(463, 95, 493, 124));

    const bool modified = problem && problem == CurrentProblem() && IsProblemModified();
    painter.drawImage(590, 90, pictures.Picture(modified ? TPicture::SaveModified : TPicture::SaveSaved));
    SetToolArea(int(TMainTool::Save), Sides(590, 90, 622, 125));

    // Thread-count button with the count of threads.
    const bool atStart = board && board == start && board->IsWhiteToMove();
    painter.drawImage(562, 93,
                      pictures.Picture(atStart && !solving ? TPicture::ThreadsEnabled : TPicture::ThreadsDisabled));
    if (atStart) {
        const uint32_t threads = g_nThreadCount.load();
        const unsigned levels = MultithreadingLevels.load();
        painter.setFont(NormalFont());
        painter.setPen(ThreadCountColour(threads, levels));
        const bool both = levels > 1 && threads > 1;
        painter.drawText(Sides(562, 93, 589, 125).translated(both ? -3 : 0, both ? 3 : 0),
                         Qt::AlignCenter | Qt::TextSingleLine, QString::number(threads));
        if (both) {
            painter.setFont(SmallFont());
            painter.drawText(Sides(576, 93, 589, 109), Qt::AlignCenter | Qt::TextSingleLine, QString::number(levels));
        }
    }
    SetToolArea(int(TMainTool::ThreadCount), Sides(562, 93, 589, 125));
    painter.drawImage(498, 93, pictures.Picture(TPicture::AddTag));
    painter.drawImage(532, 95, pictures.Picture(TPicture::Options));
    SetToolArea(int(TMainTool::Tags), Sides(498, 93, 530, 125));
    SetToolArea(int(TMainTool::Options), Sides(532, 95, 557, 122));

    // Viewed-thread selector: "A" for the lines of several threads, else the
    // number of the thread whose line the panel shows.
    m_rcPaintThreadSelector = QRect();
    SetToolArea(int(TMainTool::ThreadPeek), QRect());
    if (solving && problem->m_nThreadCount > 1) {
        painter.drawImage(610, 480, pictures.Picture(TPicture::ThreadSelector));
        m_rcPaintThreadSelector = QRect(610, 480, 10, 11);
        SetToolArea(int(TMainTool::ThreadPeek), m_rcPaintThreadSelector);
        const int line = g_nSelectedProgressLine.load();
        painter.setFont(line >= 10 ? SmallFont() : NormalFont());
        painter.setPen(Qt::black);
        painter.drawText(QRect(620, 477, 25, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         line == -1 ? QStringLiteral("A") : QString::number(line));
    }

    {
        TCriticalSectionLock hold(g_csWindowState);
        m_positionDetails.clear();
    }
    // An analysis whose result is not presented yet keeps the list off too.
    const bool listed = !solving && g_bCurrentProblemAnalysed.load() == 0;
    if (board && listed && details && m_nRightPanelTab == 1) {
        SetToolArea(int(TMainTool::MainVariant), QRect());
        for (int index = 0; index < 42; ++index)
            ClearToolTipText(index);
        ClearVariantMarkers();
        PaintPositionDetails(painter, *board, answer.get(), precalculated.Get());
    } else if (board && listed) {
        PaintMoveList(painter, *board, playMode);
    } else {
        SetToolArea(int(TMainTool::MainVariant), QRect());
        for (int index = 0; index < 42; ++index)
            ClearToolTipText(index);
        ClearVariantMarkers();
    }

    painter.drawImage(400, 430, pictures.Picture(playMode ? TPicture::ToolPlay : TPicture::ToolSetup));
    SetToolArea(int(TMainTool::PositionSetting), Sides(400, 430, 433, 469));

    // The green title's frame along the board's bottom and right edges.
    if (titleGreen) {
        painter.setPen(QPen(kBoardFrame, 2));
        painter.drawLine(0, 430, 400, 430);
        painter.drawLine(400, 430, 400, 30);
    }

    // Count of the temporary register's positions, also while the solve
    // command clears the register of a problem it marked as solving.
    SetToolArea(int(TMainTool::TempRegisterCounter), QRect());
    if (board && (!solving || g_bClearingRegister.load() != 0)) {
        const QString count = QString::fromStdString(FormatRegisterCount(*board));
        painter.setFont(SmallFont());
        painter.setPen(kRegisterCounter);
        painter.drawText(Sides(1, 492, 100, 507), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, count);
        const QFontMetrics small(painter.font());
        const int textWidth = std::max(2, small.horizontalAdvance(count));
        SetToolArea(int(TMainTool::TempRegisterCounter),
                    Sides(1, 492, textWidth, std::max(492, 491 + small.height())));
    }

    // Dashed two-colour frame around the board in position-setting mode.
    if (board && !playMode && !solving)
        DrawTwoColourFrame(painter, ToTRect(0, 30, 400, 430), kSetupHighlight, kPanel);
    PaintSolvingOverlay(painter, problem ? int32_t(problem->GetNumber()) : -1, solving, flipped);
}

void TMainWindow::PaintMoveList(QPainter& painter, const TChessboard& board, bool playMode) {
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    const int rootPlies = problem ? problem->m_shPlies : board.m_shPliesAtRoot;
    // Found moves not yet made, from the farthest (entry 0) to the next one.
    const std::vector<TAnnotatedMove> found =
        problem && playMode ? GetFoundMoves(int(problem->GetNumber())) : std::vector<TAnnotatedMove>{};
    TVariantMarkerPainter markers(*this, problem, board, playMode, int(found.size()));
    const TMoveListLayout layout = LayOutMoveList(rootPlies, board.m_shPliesLeft, board.m_shPliesAtRoot,
                                                  int(found.size()), markers.Branching(), playMode);
    m_nPaintRowHeight = layout.nRowHeight;
    m_nPaintRedoListed = layout.nRedoListed;
    m_nPaintLastListedRow = layout.nLastRow;
    m_nPaintLastListedColumn = layout.nLastColumn;
    m_nPaintFirstListedRow = 0;
    // Only the cells listed by this paint keep a tooltip.
    for (int index = 0; index < 42; ++index)
        ClearToolTipText(index);
    int lastWhiteRowTop = -1;
    if (layout.bShown) {
        // The comments come from the main variant while it matches the line,
        // then from the best matching variant.
        const TProblemVariant* mainVariant = problem ? problem->GetMainVariant() : nullptr;
        const TProblemVariant* bestVariant = nullptr;
        const int mainMatch = problem ? problem->CountMainVariantMatch(&board, found) : 0;
        const int bestMatch = problem ? problem->FindBestMatchingVariant(&board, found, &bestVariant) : 0;
        const int h = layout.nRowHeight;
        const int top = layout.nTopPosition;
        const bool cut = int(found.size()) > layout.nRedoListed;
        bool ellipsisPlaced = false;
        const bool solverActive = g_bSolveThreadActive.load() != 0;
        painter.setFont(NormalFont());
        const TChessboard* position = &board;
        int earliestPliesLeft = board.m_shPliesLeft;
        for (int j = top; j >= layout.nLowestPosition; --j) {
            const int cell = j - layout.nLowestPosition;
            const int row = cell / 2, column = cell % 2;
            const int ply = j - layout.nRedoCut;
            const bool redo = top - j < layout.nRedoListed;
            if (markers.Branching() && j == top) {
                markers.MarkBranchRow(painter, QRect(475 + 80 * column, 130 + h * row, 75, h), ply);
                continue;
            }
            QString text;
            if (redo) {
                const size_t entry = size_t(layout.nRedoCut + (top - j));
                if (entry < found.size())
                    text = QString::fromStdString(found[entry].m_sText);
                painter.setPen(MoveListColour(ply, mainMatch, bestMatch, true));
            } else {
                // The walk along the made moves ends with the parent chain.
                if (!position || !position->m_pParent)
                    break;
                text = QString::fromStdString(ShortMoveText(*position));
                const uint8_t checkKind = GetCheckKind(*position);
                const bool last = j == layout.nPlies - 1;
                if (last && !solverActive && IsCheckmate(*position, false))
                    text += QStringLiteral("x");
                else if (checkKind == 2)
                    text += QStringLiteral("++");
                else if (checkKind == 1)
                    text += QStringLiteral("+");
                else if (last && !position->IsWhiteToMove() &&
                         const_cast<TChessboard*>(position)->IsBlackStalemated())
                    text += QStringLiteral("=");
                painter.setPen(MoveListColour(ply, mainMatch, bestMatch, false));
                if (column == 0 && lastWhiteRowTop < 0)
                    lastWhiteRowTop = 130 + h * row;
                earliestPliesLeft = position->m_pParent->m_shPliesLeft;
                position = position->m_pParent;
            }
            if (cut && column == 1 && !ellipsisPlaced) {
                text += QStringLiteral("...");
                ellipsisPlaced = true;
            }
            const QRect rect(475 + 80 * column, 130 + h * row, 75, h);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            const TProblemVariant* commented = ply < mainMatch ? mainVariant : ply < bestMatch ? bestVariant : nullptr;
            std::wstring comment;
            if (commented) {
                commented->GetMoveComment(uint16_t(rootPlies), uint16_t(rootPlies - ply), comment);
                if (!comment.empty())
                    painter.drawImage(rect.left() - 18, rect.top(), GetPieceSet().Picture(TPicture::CommentMark));
            }
            if (!redo) markers.MarkMoveCell(painter, rect, position, ply);
            if (column == 0) {
                painter.setPen(kMoveMade);
                painter.drawText(QRect(440, 130 + h * row, 30, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QString::number(ply / 2 + 1) + QStringLiteral("."));
            }
            SetMoveListCellToolTip(row * 2 + column,
                                   comment.empty() ? Text(kCellToolTip) : QString::fromStdWString(comment));
        }
        m_nPaintFirstListedRow = (board.m_shPliesAtRoot - earliestPliesLeft) / 2;
    }
    // The main-variant mark beside the last made move in White's column.
    SetToolArea(int(TMainTool::MainVariant), QRect());
    if (problem) {
        const int markTop = lastWhiteRowTop >= 0 ? lastWhiteRowTop + 1 : 131;
        const TPicture mark = &board == problem->GetStartPosition() ? TPicture::MarkStart
                              : problem->IsAtMainVariantEnd()      ? TPicture::MarkReached
                                                                   : TPicture::MarkLeft;
        painter.drawImage(607, markTop, GetPieceSet().Picture(mark));
        SetToolArea(int(TMainTool::MainVariant), QRect(607, markTop, 16, 16));
    }
}

std::vector<TMainWindow::TPositionDetailsEntry> TMainWindow::PositionDetailsEntries() const {
    TCriticalSectionLock hold(g_csWindowState);
    return m_positionDetails;
}

void TMainWindow::PaintPositionDetails(QPainter& painter, const TChessboard& board, const TLiChessAnswer* answer,
                                       TGlobalRegister* pRegister) {
    std::vector<TPositionDetailsEntry> entries;
    const int pliesLeft = board.m_shPliesLeft;
    painter.setFont(NormalFont());
    painter.setPen(Qt::black);
    const auto draw = [&](const std::string& move, const QString& verdict, const QColor& colour, const TChessMove& m) {
        const QString text = QString::fromStdString(move) + QStringLiteral(" ") + verdict;
        if (colour.isValid()) painter.setPen(colour);
        const int e = int(entries.size());
        const int column = e / 21, row = e % 21;
        const QRect rect = Sides(440 + 96 * column, 130 + 16 * row, 535 + 96 * column, 145 + 16 * row);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        entries.push_back({rect, m, text});
    };
    // Ascending keys for White (its wins last), descending for Black (White's
    // wins first).
    const bool white = board.IsWhiteToMove();
    if (pRegister) {
        // The display works on the board's own stack slots; no solving thread
        // runs while data are acquired for it.
        TDisplayMoveMap moves;
        EvaluateMovesByRegister(const_cast<TChessboard*>(&board), pRegister, moves);
        const auto mates = [](int16_t score) { return score >= 1 && score != kDisplayNoMate; };
        bool hasMate = false;
        if (white) {
            for (const auto& [score, list] : moves) hasMate = hasMate || mates(score);
        } else {
            hasMate = !moves.empty();
            for (const auto& [score, list] : moves) hasMate = hasMate && mates(score);
        }
        const uint8_t* c = board.m_aPieceCounts;
        const bool blackMaterial = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP] > 0;
        const auto one = [&](int16_t score, const TDisplayMoveEntry& entry) {
            QColor colour;
            const QString verdict = RegisterVerdict(score, pliesLeft, hasMate, blackMaterial, colour);
            draw(entry.m_sText, verdict, colour, entry.m_move);
        };
        if (white) {
            for (const auto& [score, list] : moves)
                for (const TDisplayMoveEntry& entry : list) one(score, entry);
        } else {
            for (auto it = moves.rbegin(); it != moves.rend(); ++it)
                for (const TDisplayMoveEntry& entry : it->second) one(it->first, entry);
        }
    } else {
        TTablebaseMoveMap moves;
        GroupTablebaseMoves(answer, moves, board);
        const auto one = [&](int16_t key, const TTablebaseMoveEntry& entry) {
            QColor colour;
            const QString verdict = TablebaseVerdict(key, pliesLeft, colour);
            draw(entry.m_sText, verdict, colour, entry.m_move);
        };
        if (white) {
            for (const auto& [key, list] : moves)
                for (const TTablebaseMoveEntry& entry : list) one(key, entry);
        } else {
            for (auto it = moves.rbegin(); it != moves.rend(); ++it)
                for (const TTablebaseMoveEntry& entry : it->second) one(it->first, entry);
        }
    }
    if (entries.empty() && pliesLeft < 2) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(440, 130, 192, 32), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text(kNoDetails));
    }
    TCriticalSectionLock hold(g_csWindowState);
    m_positionDetails = std::move(entries);
}
