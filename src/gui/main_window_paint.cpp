// Painting of the main window: title strip, board with coordinates, right
// panel (palette, list of moves, set-up help), buttons and the progress
// panel's frame. The geometry is the window's fixed client layout in pixels.
#include <QFont>
#include <QFontMetrics>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <string>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/short_notation.h"
#include "gui/window_state.h"

#if __has_include("gui/progress_panel.h")
#include "gui/progress_panel.h"
#endif

namespace {

// Drawing colours of the window (0xBBGGRR values of the resources as RGB).
const QColor kPanel(255, 255, 255);
const QColor kSetupInner(195, 227, 235);
const QColor kHighlight(34, 204, 34);
const QColor kSetupHighlight(128, 128, 255);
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

QString Text(const TPaintText& text) {
    const int language = LanguageId.load();
    return QString::fromUtf8(language == 0 ? text.pl : language == 2 ? text.ua : text.en);
}

// Squares of one colour: a1 is dark.
bool IsLightSquare(int file, int rank) { return ((file + rank) & 1) != 0; }

// The picture's code for a board byte: a marked black pawn shows as a black
// pawn, anything else that is no piece as an empty square.
uint8_t DisplayedCode(uint8_t code) {
    if (code == (BP | MARK))
        return BP;
    return TPieceSet::IsPieceCode(code) ? code : 0;
}

// The Part's rectangles store inclusive right and bottom edges: (l, t)-(r, b).
QRect Sides(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

std::string StipulationOf(const TChessProblem& problem) {
    if (problem.m_nProblemType == 4)
        return {};
    if (problem.m_nProblemType == 2)
        return "s#" + std::to_string(problem.m_shPlies / 2);
    return "#" + std::to_string((problem.m_shPlies + 1) / 2);
}

} // namespace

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

void TMainWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.translate(0, PaintOriginY());
    try {
        PaintWindow(painter);
    } catch (...) {
        // A paint never throws into Qt's event loop.
        painter.setFont(NormalFont());
        painter.setPen(Qt::black);
        painter.drawText(Sides(5, 5, 640, 30), Qt::AlignVCenter | Qt::TextDontClip, QStringLiteral("Out of memory..."));
    }
}

void TMainWindow::PaintWindow(QPainter& painter) {
    const TPieceSet& pictures = GetPieceSet();
    // The window state's current problem and shown position; a problem given
    // to this window directly shows its start position.
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    const TChessboard* board = problem ? problem->GetStartPosition() : nullptr;
    if (problem && !m_pPaintedProblem)
        if (const TChessboard* shown = WindowState().m_pShownPosition.load())
            board = shown;
    // Position-setting mode while the board shows the start position itself.
    const bool playMode = board && board != problem->GetStartPosition();
    const bool flipped = m_bPaintBoardFlipped;

    painter.fillRect(QRect(0, 0, width(), height()), palette().window());
    // Title and bottom strips.
    painter.fillRect(QRect(0, 0, 641, 31), kPanel);
    painter.fillRect(QRect(0, 470, 641, 31), kPanel);
    painter.setFont(NormalFont());
    const QFontMetrics metrics(painter.font());

    m_rcPaintProblemNumber = QRect();
    m_rcPaintStipulationArrows = QRect();
    int titleWidth = 0;
    int numberWidth = 0;
    if (problem) {
        const QString number = QString::number(problem->GetNumber());
        const QString title = number + QStringLiteral(". ") + QString::fromStdString(StipulationOf(*problem));
        painter.setPen(Qt::black);
        const QRect titleRect = Sides(31, 0, 640, 30);
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, title);
        numberWidth = metrics.horizontalAdvance(number + QStringLiteral("."));
        titleWidth = metrics.horizontalAdvance(title);
        m_rcPaintProblemNumber = QRect(31, 0, numberWidth, 30);
        const QImage& arrows = pictures.Picture(playMode ? TPicture::StipulationPlay : TPicture::StipulationSetup);
        painter.drawImage(31 + titleWidth, 0, arrows);
        m_rcPaintStipulationArrows = QRect(31 + titleWidth, 0, 22, 30);

        // Description line, centred in the free part of the strip.
        const QString description = QString::fromStdWString(problem->GetDescription());
        if (!description.isEmpty()) {
            const QRect line = Sides((numberWidth + 22 + titleWidth) / 2, 0, 640, 30);
            const int available = std::max(0, 558 - numberWidth - titleWidth);
            const QString fitted = metrics.elidedText(description, Qt::ElideRight, available);
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, fitted);
        }
    }

    if (board) {
        painter.drawImage(0, 0, pictures.Picture(TPicture::PreviousProblem));
        painter.drawImage(599, 0, pictures.Picture(TPicture::NextProblem));
        for (int rank = 0; rank < 8; ++rank)
            for (int file = 0; file < 8; ++file) {
                const uint8_t code = DisplayedCode(board->m_aSquares[rank * 8 + file]);
                const int column = flipped ? 7 - file : file;
                const int row = flipped ? 7 - rank : rank;
                painter.drawImage(50 * column, 380 - 50 * row, pictures.SquarePicture(code, IsLightSquare(file, rank)));
            }
    }
    // Highlighted square: a 3-pixel frame inside the square.
    if (m_nPaintHighlightSquare >= 0 && m_nPaintHighlightSquare < 64) {
        const int file = m_nPaintHighlightSquare & 7, rank = m_nPaintHighlightSquare >> 3;
        const int column = flipped ? 7 - file : file;
        const int row = flipped ? 7 - rank : rank;
        QRect square(50 * column, 380 - 50 * row, 50, 50);
        const QColor colour = playMode ? kHighlight : kSetupHighlight;
        for (int i = 0; i < 3; ++i) {
            painter.setPen(colour);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(square.adjusted(0, 0, -1, -1));
            square.adjust(1, 1, -1, -1);
        }
    }
    painter.drawImage(0, 430, pictures.FileLetters(flipped));
    painter.drawImage(400, 30, pictures.RankDigits(flipped));

    // Start/stop face: nothing is being solved here yet.
    painter.drawImage(0, 463, pictures.Picture(TPicture::FacePlain));

    // Right panel.
    painter.fillRect(Sides(435, 130, 625, 467), kPanel);
    if (!playMode) {
        const QRect inner = Sides(435, 130, 610, 447);
        painter.fillRect(inner, kSetupInner);
        QPen dashed(kHelpText, 2, Qt::DashLine);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner.adjusted(1, 1, -1, -1));
        painter.setFont(SmallFont());
        const QRect textArea = inner.adjusted(1, 1, -1, -1);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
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
#if __has_include("gui/progress_panel.h") && defined(QUORVANE_HAS_PROGRESS_PANEL_PAINT)
    PaintProgressPanel(painter, m_rcPaintProgressPanel, board, 435, 130);
#endif

    // Palette of pieces (position setting) or its play-mode counterpart.
    painter.drawImage(430, 30, pictures.Picture(playMode ? TPicture::PalettePlay : TPicture::PaletteSetup));

    // Take-back and redo: only away from the start position or with found moves.
    painter.fillRect(Sides(427, 92, 493, 128), kPanel);
    if (board && board != problem->GetStartPosition())
        painter.drawImage(430, 95, pictures.Picture(TPicture::TakeBack));

    painter.drawImage(590, 90, pictures.Picture(TPicture::SaveSaved));

    // Thread-count button with the count of threads.
    const bool threadsEnabled = board && board == problem->GetStartPosition() && board->IsWhiteToMove();
    painter.drawImage(562, 93, pictures.Picture(threadsEnabled ? TPicture::ThreadsEnabled : TPicture::ThreadsDisabled));
    if (threadsEnabled) {
        painter.setFont(NormalFont());
        painter.setPen(QColor(0, 255, 0));
        painter.drawText(Sides(562, 93, 589, 125), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("1"));
    }
    painter.drawImage(498, 93, pictures.Picture(TPicture::AddTag));
    painter.drawImage(532, 95, pictures.Picture(TPicture::Options));

    if (board)
        PaintMoveList(painter, *board, playMode);

    painter.drawImage(400, 430, pictures.Picture(playMode ? TPicture::ToolPlay : TPicture::ToolSetup));

    // Dashed frame around the board in position-setting mode.
    if (!playMode) {
        QPen dashed(kSetupHighlight, 2, Qt::DashLine);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(Sides(1, 31, 399, 429));
    }
}

void TMainWindow::PaintMoveList(QPainter& painter, const TChessboard& board, bool playMode) {
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    const int rootPlies = problem ? problem->m_shPlies : board.m_shPliesAtRoot;
    const TMoveListLayout layout =
        LayOutMoveList(rootPlies, board.m_shPliesLeft, board.m_shPliesAtRoot, 0, false, playMode);
    m_nPaintRowHeight = layout.nRowHeight;
    m_nPaintRedoListed = layout.nRedoListed;
    m_nPaintLastListedRow = layout.nLastRow;
    m_nPaintLastListedColumn = layout.nLastColumn;
    m_nPaintFirstListedRow = 0;
    if (!layout.bShown)
        return;
    const int h = layout.nRowHeight;
    painter.setFont(NormalFont());
    // Made moves, walked backwards along the board's parent chain.
    const TChessboard* position = &board;
    int j = layout.nTopPosition - layout.nRedoListed;
    int earliestPliesLeft = board.m_shPliesLeft;
    for (; j >= layout.nLowestPosition && position && position->m_pParent; --j) {
        const int cell = j - layout.nLowestPosition;
        const int row = cell / 2, column = cell % 2;
        const int ply = j - layout.nRedoCut;
        QString text = QString::fromStdString(ShortMoveText(*position));
        const uint8_t checkKind = GetCheckKind(*position);
        if (j == layout.nPlies - 1 && IsCheckmate(*position, false))
            text += QStringLiteral("x");
        else if (checkKind == 2)
            text += QStringLiteral("++");
        else if (checkKind == 1)
            text += QStringLiteral("+");
        painter.setPen(kMoveMade);
        const QRect rect(475 + 80 * column, 130 + h * row, 75, h);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if (column == 0)
            painter.drawText(QRect(440, 130 + h * row, 30, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QString::number(ply / 2 + 1) + QStringLiteral("."));
        earliestPliesLeft = position->m_pParent->m_shPliesLeft;
        position = position->m_pParent;
    }
    m_nPaintFirstListedRow = (board.m_shPliesAtRoot - earliestPliesLeft) / 2;
}
