#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/board_input.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "search/search_context.h"
#include "window_state_reset.h"

namespace {

int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// A client point inside a board square: (dx, dy) from its top-left corner.
QPoint SquarePoint(int square, bool flipped, int dx = 25, int dy = 25) {
    int file = square & 7, rank = square >> 3;
    if (flipped) {
        file = 7 - file;
        rank = 7 - rank;
    }
    return QPoint(50 * file + dx, 380 - 50 * rank + dy);
}

class BoardInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        m_wasFlipped = g_bBoardFlipped;
        g_bBoardFlipped = false;
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            m_boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        TMainWindow::s_commandHook = [this](int id, int, int) {
            m_commands.push_back(id);
            return id != 210 && id != 211 && id != 212 && id != 213; // the stipulation runs for real
        };
    }
    void TearDown() override {
        TMainWindow::s_messageBoxHook = nullptr;
        TMainWindow::s_commandHook = nullptr;
        g_bBoardFlipped = m_wasFlipped;
        ShowProblem(nullptr, false, true);
        ResetWindowState();
        g_pWindowHost.store(nullptr);
    }
    // A problem of `plies` plies from a FEN placement, current and shown.
    TChessProblem& Open(const char* fen, uint16_t plies) {
        ResetWindowState();
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = 1;
        problem->SetMoveCount((plies + 1) / 2);
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        EXPECT_TRUE(SetupFromFEN(start, fen, castling, enPassant)) << fen;
        try {
            start.PrepareSolvingStart(plies, true);
        } catch (...) {
            // A diagram the solver refuses is still shown for editing.
            start.m_shPliesLeft = start.m_shPliesAtRoot = plies;
        }
        WindowState().m_collection.m_problems[1] = problem;
        SetCurrentProblemByNumber(1);
        ShowProblem(problem->m_pStartPosition, false, true);
        return *problem;
    }
    const TChessboard& Shown() { return *WindowState().m_pShownPosition.load(); }
    // Press on one square, release at a point (client coordinates).
    void Drag(TMainWindow& window, int from, QPoint release) {
        const QPoint press = SquarePoint(from, g_bBoardFlipped);
        window.OnMainWindowLButtonDown(press.x(), press.y());
        window.HandleMainWindowButtonUp(release.x(), release.y(), false, false, false);
    }

    THeadlessWindowHost m_host;
    std::vector<QString> m_boxes;
    std::vector<int> m_commands;
    bool m_wasFlipped = false;
};

struct TPly {
    const char* from;
    const char* to;
    int dx = 25, dy = 25; // release point inside the target square
};

TEST_F(BoardInputTest, DragsPlayLegalMovesIncludingCastlingEnPassantAndPromotion) {
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool flipped;
        std::vector<TPly> plies_;
        std::vector<std::pair<const char*, uint8_t>> expected; // squares after the last move
    } const cases[] = {
        {"both castlings", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, false,
         {{"e1", "g1"}, {"e8", "c8"}},
         {{"g1", WK}, {"f1", WR}, {"h1", 0}, {"e1", 0}, {"c8", BK}, {"d8", BR}, {"a8", 0}, {"e8", 0}}},
        {"en passant", "4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", 5, false,
         {{"e1", "f1"}, {"d7", "d5"}, {"e5", "d6"}},
         {{"d6", WP}, {"d5", 0}, {"e5", 0}}},
        {"queen from the upper left", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, false, {{"h7", "h8", 5, 5}}, {{"h8", WQ}}},
        {"rook from the upper right", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, false, {{"h7", "h8", 45, 5}}, {{"h8", WR}}},
        {"bishop from the lower left", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, false, {{"h7", "h8", 5, 45}}, {{"h8", WB}}},
        {"knight from the lower right", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, false, {{"h7", "h8", 45, 45}}, {{"h8", WN}}},
        // The quarter is the screen's, whatever the orientation.
        {"flipped: queen", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, true, {{"h7", "h8", 5, 5}}, {{"h8", WQ}}},
        {"flipped: knight", "k7/7P/8/8/8/8/8/K7 w - - 0 1", 3, true, {{"h7", "h8", 45, 45}}, {{"h8", WN}}},
        {"black promotes, lower right", "8/8/8/8/8/k7/p7/2K5 w - - 0 1", 3, false,
         {{"c1", "d2"}, {"a2", "a1", 45, 45}}, {{"a1", BN}, {"a2", 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem& problem = Open(c.fen, c.plies);
        g_bBoardFlipped = c.flipped;
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = true;
        for (const TPly& ply : c.plies_) {
            const TChessboard* before = &Shown();
            Drag(window, Sq(ply.from), SquarePoint(Sq(ply.to), c.flipped, ply.dx, ply.dy));
            ASSERT_NE(&Shown(), before) << ply.from << "-" << ply.to;
            EXPECT_EQ(Shown().m_pParent, before);
            EXPECT_EQ(Shown().m_shPliesLeft, before->m_shPliesLeft - 1);
            EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
        }
        for (const auto& [square, code] : c.expected) EXPECT_EQ(Shown().m_aSquares[Sq(square)], code) << square;
        EXPECT_EQ(problem.GetStartPosition()->m_shPliesLeft, c.plies); // the start position never changes
        EXPECT_TRUE(m_boxes.empty());
        g_bBoardFlipped = false;
    }
}

TEST_F(BoardInputTest, AMoveOnTheBoardUsesUpTheRedoListOnlyWhenItIsItsNextMove) {
    for (const bool same : {true, false}) {
        Open("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3);
        TAnnotatedMove next{};
        next.m_move = MakeMove(uint8_t(Sq("e1")), uint8_t(same ? Sq("g1") : Sq("c1")), 0);
        TAnnotatedMove later{};
        later.m_move = MakeMove(uint8_t(Sq("e8")), uint8_t(Sq("c8")), 0);
        WindowState().m_foundMoves[1].m_moves = {later, next};
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = true;
        Drag(window, Sq("e1"), SquarePoint(Sq("g1"), false));
        const std::vector<TAnnotatedMove> left = GetFoundMoves(1);
        ASSERT_EQ(left.size(), same ? 1u : 0u);
        if (same) {
            EXPECT_EQ(left[0].m_move.m_nTo, Sq("c8"));
        }
    }
}

// The first position played by hand is kept as the problem's played position.
TEST_F(BoardInputTest, TheFirstMovePlayedByHandIsKeptAsThePlayedPosition) {
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    EXPECT_EQ(problem.m_pPlayedPosition, nullptr);
    Drag(window, Sq("a1"), SquarePoint(Sq("a7"), false));
    const TChessboard* first = &Shown();
    ASSERT_NE(first, problem.GetStartPosition());
    EXPECT_EQ(problem.m_pPlayedPosition, first);
    Drag(window, Sq("e8"), SquarePoint(Sq("f8"), false));
    ASSERT_NE(&Shown(), first);
    EXPECT_EQ(problem.m_pPlayedPosition, first);
}

// A release on the board flip control turns the board round, and back.
TEST_F(BoardInputTest, TheBoardFlipControlTurnsTheBoard) {
    Open("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3);
    TMainWindow window;
    window.m_rcPaintBoardFlip = QRect(QPoint(405, 440), QPoint(425, 460));
    for (const bool expected : {true, false}) {
        window.HandleMainWindowButtonUp(410, 450, false, false, false);
        EXPECT_EQ(g_bBoardFlipped, expected);
    }
    g_bBoardFlipped = false;
}

TEST_F(BoardInputTest, IllegalMovesAndInvalidStartPositionsAreRefused) {
    struct TCase {
        const char* name;
        const char* fen;
        TPly ply;
        std::wstring status; // empty: the status is not checked
    } const cases[] = {
        {"king two squares", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1", "e3"}, L""},
        {"rook moves like a knight", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"a1", "b3"}, L""},
        {"castling through an attacked square", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {"e1", "g1"}, L""},
        {"castling after the rook has gone", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {"e1", "g1"}, L""},
        {"released where it started", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {"e1", "e1"}, L""},
        {"black king in check at the start", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", {"g1", "h1"},
         L"Invalid position: Black king cannot be checked in starting position."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem& problem = Open(c.fen, 3);
        SetStatusMessage(L"");
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = true;
        uint8_t before[64];
        std::memcpy(before, problem.GetStartPosition()->m_aSquares, 64);
        Drag(window, Sq(c.ply.from), SquarePoint(Sq(c.ply.to), false));
        EXPECT_EQ(&Shown(), problem.GetStartPosition());
        EXPECT_EQ(std::memcmp(before, Shown().m_aSquares, 64), 0);
        EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
        EXPECT_TRUE(m_boxes.empty()); // refused silently, or in the status line
        if (!c.status.empty()) {
            EXPECT_EQ(GetStatusMessage(), c.status);
        }
    }
    // A drag released off the board makes no move either.
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    Drag(window, Sq("e1"), QPoint(500, 300));
    EXPECT_EQ(&Shown(), problem.GetStartPosition());
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
}

TEST_F(BoardInputTest, PositionSettingPutsTakesMovesAndRemovesPieces) {
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);
    TChessboard& start = *problem.GetStartPosition();
    TMainWindow window; // position setting: not finished, the start position shown
    const auto release = [&](QPoint p) { window.HandleMainWindowButtonUp(p.x(), p.y(), false, false, false); };
    const size_t undoBefore = WindowState().m_undo.size();

    // A release on the palette takes its piece into the hand (White above, Black below).
    release(QPoint(430 + 32 + 5, 40));
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, WQ);
    release(QPoint(430 + 64 + 5, 80));
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, BR);
    release(QPoint(430 + 32 + 5, 40));

    // The hand's piece goes on an empty square, on either orientation.
    for (const bool flipped : {false, true}) {
        g_bBoardFlipped = flipped;
        release(SquarePoint(flipped ? Sq("c6") : Sq("d4"), flipped));
    }
    g_bBoardFlipped = false;
    EXPECT_EQ(start.m_aSquares[Sq("d4")], WQ);
    EXPECT_EQ(start.m_aSquares[Sq("c6")], WQ);
    // An occupied square keeps its piece while the hand is full...
    release(SquarePoint(Sq("e1"), false));
    EXPECT_EQ(start.m_aSquares[Sq("e1")], WK);
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, WQ);
    // ...and gives it to an empty hand.
    window.m_mouseInput.nPieceInHand = 0;
    release(SquarePoint(Sq("e8"), false));
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, BK);
    EXPECT_EQ(start.m_aSquares[Sq("e8")], BK);

    // A drag moves the piece; a drag off the board removes it.
    Drag(window, Sq("d4"), SquarePoint(Sq("h5"), false));
    EXPECT_EQ(start.m_aSquares[Sq("d4")], 0);
    EXPECT_EQ(start.m_aSquares[Sq("h5")], WQ);
    Drag(window, Sq("c6"), QPoint(520, 300));
    EXPECT_EQ(start.m_aSquares[Sq("c6")], 0);
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    // Released where it started with an empty hand: the piece goes to the hand.
    window.m_mouseInput.nPieceInHand = 0;
    Drag(window, Sq("h5"), SquarePoint(Sq("h5"), false));
    EXPECT_EQ(start.m_aSquares[Sq("h5")], WQ);
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, WQ);
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);

    // While the problem is solved a drag off the board removes nothing.
    window.m_mouseInput.nSelectedSquare = int8_t(Sq("h5"));
    SetProblemSolving(true, 1);
    release(QPoint(520, 300));
    SetProblemSolving(false, 1);
    EXPECT_EQ(start.m_aSquares[Sq("h5")], WQ);

    // Every change went on the undo side, and undo walks back through them.
    EXPECT_GT(WindowState().m_undo.size(), undoBefore + 4);
    Undo(); // h5 taken into the hand
    EXPECT_EQ(start.m_aSquares[Sq("c6")], 0);
    Undo(); // the removal of c6
    EXPECT_EQ(start.m_aSquares[Sq("c6")], WQ);
    Undo(); // the move d4-h5
    EXPECT_EQ(start.m_aSquares[Sq("d4")], WQ);
    EXPECT_EQ(start.m_aSquares[Sq("h5")], 0);
    EXPECT_TRUE(m_boxes.empty());
}

// Every edit of position setting is one undo step, a right-click removal
// too: Ctrl+Z takes back one edit, Ctrl+Y brings it back, a new edit drops
// what could be redone, and with every edit undone the change mark is off.
// D: drag d4-h5; R: right click on the square of the queen (or the rook of
// P); P: a white rook from the palette on a1; Z: Ctrl+Z; Y: Ctrl+Y.
TEST_F(BoardInputTest, RightClickRemovalIsOneUndoStepAmongTheOtherEdits) {
    constexpr const char* kStart = "4k3/8/8/8/3Q4/8/8/4K3";
    constexpr const char* kDragged = "4k3/8/8/7Q/8/8/8/4K3";
    constexpr const char* kKings = "4k3/8/8/8/8/8/8/4K3";
    constexpr const char* kRook = "4k3/8/8/8/3Q4/8/8/R3K3";
    struct TStep {
        const char* step;
        const char* placement; // after it
    };
    const struct {
        const char* name;
        std::vector<TStep> steps;
    } cases[] = {
        {"drag, removal, undo twice", {{"D", kDragged}, {"Rh5", kKings}, {"Z", kDragged}, {"Z", kStart}}},
        {"removal, undo, redo", {{"Rd4", kKings}, {"Z", kStart}, {"Y", kKings}}},
        {"drag, removal, undo, redo", {{"D", kDragged}, {"Rh5", kKings}, {"Z", kDragged}, {"Y", kKings}}},
        // The removal after an undo is the newest edit: nothing is left to redo.
        {"drag, undo, removal, redo", {{"D", kDragged}, {"Z", kStart}, {"Rd4", kKings}, {"Y", kKings}}},
        {"palette, removal, undo and redo twice",
         {{"P", kRook}, {"Ra1", kStart}, {"Z", kRook}, {"Z", kStart}, {"Y", kRook}, {"Y", kStart}}},
        {"removal, palette, undo twice",
         {{"Rd4", kKings}, {"P", "4k3/8/8/8/8/8/8/R3K3"}, {"Z", kKings}, {"Z", kStart}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem& problem = Open("4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", 3);
        LoadProblemEditCopy(false);
        const TChessboard& start = *problem.GetStartPosition();
        TMainWindow window; // position setting
        TMainWindow::s_commandHook = nullptr; // Ctrl+Z and Ctrl+Y run
        const auto release = [&](QPoint p) { window.HandleMainWindowButtonUp(p.x(), p.y(), false, false, false); };
        for (const TStep& s : c.steps) {
            SCOPED_TRACE(s.step);
            switch (s.step[0]) {
            case 'D':
                Drag(window, Sq("d4"), SquarePoint(Sq("h5"), false));
                break;
            case 'R': {
                const QPoint p = SquarePoint(Sq(s.step + 1), false);
                window.OnMainWindowRButtonDown(p.x(), p.y(), false);
                break;
            }
            case 'P':
                release(QPoint(430 + 2 * 32 + 5, 40)); // the white rook
                release(SquarePoint(Sq("a1"), false));
                window.m_mouseInput.nPieceInHand = 0;
                break;
            case 'Z':
                window.OnCommand(208);
                break;
            case 'Y':
                window.OnCommand(209);
                break;
            }
            EXPECT_EQ(ToFENString(start, true), s.placement);
            EXPECT_EQ(IsProblemModified(), std::string(s.placement) != kStart);
        }
        EXPECT_TRUE(m_boxes.empty());
    }
}

// Each edit of the diagram brings the start position's piece counts and
// kings up to date: the paint probes the board's data by them.
TEST_F(BoardInputTest, EditsKeepTheStartPositionsCountsAndKingsCurrent) {
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);
    TChessboard& start = *problem.GetStartPosition();
    TMainWindow window;
    const auto pieces = [&start] {
        int n = 0;
        for (int k = 0; k < 10; ++k) n += start.m_aPieceCounts[k];
        return n;
    };
    window.m_mouseInput.nPieceInHand = WQ;
    window.HandleMainWindowButtonUp(SquarePoint(Sq("d4"), false).x(), SquarePoint(Sq("d4"), false).y(), false, false,
                                 false);
    EXPECT_EQ(pieces(), 1) << "a piece put on the board";
    window.m_mouseInput.nPieceInHand = 0;
    Drag(window, Sq("e8"), SquarePoint(Sq("a8"), false));
    EXPECT_EQ(start.BlackKingSquare(), Sq("a8")) << "a king moved";
    Drag(window, Sq("d4"), QPoint(520, 300));
    EXPECT_EQ(pieces(), 0) << "a piece dragged off the board";
}

TEST_F(BoardInputTest, StipulationCommandsWorkOnlyInPositionSetting) {
    struct TCase {
        uint16_t plies;
        int command;
        uint16_t expected;
    } const cases[] = {
        {5, 210, 7}, {5, 211, 3}, {5, 212, 25}, {5, 213, 1}, {1, 211, 1}, {595, 212, 599}, {599, 210, 599},
    };
    for (const TCase& c : cases) {
        TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", c.plies);
        TMainWindow window;
        window.OnCommand(c.command);
        EXPECT_EQ(problem.m_shPlies, c.expected) << c.plies << " " << c.command;
        EXPECT_EQ(problem.GetStartPosition()->m_shPliesLeft, c.expected);
        EXPECT_EQ(problem.GetStartPosition()->m_shPliesAtRoot, c.expected);
    }
    EXPECT_TRUE(m_boxes.empty());
    // In play mode the tool says why it is unavailable and changes nothing.
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 5);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    EXPECT_FALSE(window.ChangeStipulation(1));
    EXPECT_EQ(problem.m_shPlies, 5);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].startsWith("Tool to change stipulation"));
}

TEST_F(BoardInputTest, ThreadCountStepsWithinItsBounds) {
    struct TCase {
        uint32_t current;
        bool up;
        unsigned levels;
        uint32_t expected;
    } const cases[] = {
        // The button stops at 32 even where the sum would allow more; a
        // larger count from the settings comes down to 32.
        {4, true, 1, 5},   {31, true, 1, 32},  {32, true, 1, 32}, {63, true, 1, 32}, {64, true, 1, 32},
        {32, true, 2, 32}, {30, true, 3, 31},  {31, true, 3, 31}, {5, false, 1, 4},  {1, false, 1, 1},
        {0, true, 1, 1},   {40, false, 1, 32}, {70, false, 1, 32}, {2, true, 14, 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextThreadCount(c.current, c.up, c.levels), c.expected)
            << c.current << " " << c.up << " " << c.levels;
}

// Forward -1, 1, 2, 3, -1; back the other way round.
TEST_F(BoardInputTest, ViewedThreadSelectorCyclesThroughTheLines) {
    struct TCase {
        int16_t current;
        bool forward;
        uint32_t lines;
        int16_t expected;
    } const cases[] = {
        {-1, true, 3, 1}, {1, true, 3, 2}, {3, true, 3, -1}, {-1, false, 3, 3},
        {3, false, 3, 2}, {1, false, 3, -1}, {-1, true, 1, 1}, {1, true, 1, -1},
        // A selection above the lines that run now walks on; back from it too.
        {5, true, 2, 6}, {5, false, 2, 4}, {32767, true, 2, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextSelectedProgressLine(c.current, c.forward, c.lines), c.expected)
            << c.current << " " << c.forward << " " << c.lines;
}

TEST_F(BoardInputTest, ViewedThreadSelectorCountsTheLinesOfEveryLevel) {
    struct TCase {
        uint64_t threads;
        unsigned levels;
        bool doubling;
        uint64_t workers;
        uint32_t lines;
    } const cases[] = {
        {8, 1, false, 0, 8},  {8, 2, false, 0, 64}, {8, 2, true, 0, 16}, {8, 3, true, 0, 32},
        {8, 3, true, 3, 48},  {8, 3, false, 3, 192}, {1, 3, false, 5, 1}, {0, 1, false, 0, 1},
        {32, 4, false, 0, 32767},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ThreadSelectorLineCount(c.threads, c.levels, c.doubling, c.workers), c.lines)
            << c.threads << " " << c.levels << " " << c.doubling << " " << c.workers;
}

// The selector counts the lines of the root workers the start position was
// set up for: a root worker that has ended leaves the others selectable.
TEST_F(BoardInputTest, ViewedThreadSelectorKeepsTheLinesOfTheStartPositionsWorkers) {
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K2R w - - 0 1", 3);
    problem.m_nThreads = 8;
    problem.SetThreadCount(8);
    problem.m_nMultithreadingLevels = 1; // eight lines, one per root worker
    ASSERT_TRUE(problem.HasThreadedStartPosition());
    ShowProblem(problem.m_pStartPosition, false, true);
    SetProblemSolving(true, 1);
    TMainWindow window;
    window.resize(640, 520);
    window.show();
    window.grab(); // lays out the selector at (610, 480), 10 x 11
    problem.m_nRunningWorkers = 1; // one of the eight root workers has ended
    const int16_t saved = g_nSelectedProgressLine.load();
    const struct {
        int16_t current;
        int y;
        int16_t expected;
    } cases[] = {{1, 482, 2}, {7, 482, 8}, {8, 482, -1}, {-1, 488, 8}};
    for (const auto& c : cases) {
        g_nSelectedProgressLine = c.current;
        window.HandleMainWindowButtonUp(612, c.y, false, false, false);
        EXPECT_EQ(g_nSelectedProgressLine.load(), c.expected) << c.current << " at " << c.y;
    }
    g_nSelectedProgressLine = saved;
    problem.m_nRunningWorkers = 0;
    SetProblemSolving(false, 1);
}

// After Black's move the precalculated data are asked for few men, or for a
// single-queen pattern the search context found; the board's own flag of a
// lifted piece is no such finding.
TEST_F(BoardInputTest, BlackMoveVerdictAsksTheDataForFewMenOrTheContextsPattern) {
    struct TCase {
        const char* fen;
        uint8_t kind;
        bool boardFlag;
        bool asks;
    } const cases[] = {
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 255, false, true},
        {"b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", 255, false, false},
        {"b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", 1, false, true},
        {"b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4 w - - 0 1", 255, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << int(c.kind) << " " << c.boardFlag);
        TChessboard& board = *Open(c.fen, 9).m_pStartPosition;
        ASSERT_NE(board.m_pContext, nullptr);
        board.m_pContext->m_nSingleQueenMateKind = c.kind;
        if (c.boardFlag)
            board.m_shStateFlags |= STF_SINGLE_QUEEN_PATTERN;
        else
            board.m_shStateFlags &= ~STF_SINGLE_QUEEN_PATTERN;
        EXPECT_EQ(AsksPrecalculatedDataAfterBlackMove(board), c.asks);
    }
}

// A press picks nothing before the window is ready or while a found move is
// on show; the release is ignored before the window is ready too.
TEST_F(BoardInputTest, PressWaitsForTheWindowAndForAFoundMoveOnShow) {
    Open("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    const QPoint a1 = SquarePoint(Sq("a1"), false);
    g_bFoundMoveShowing = 1;
    window.OnMainWindowLButtonDown(a1.x(), a1.y());
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    g_bFoundMoveShowing = 0;
    window.SetWindowReady(false);
    window.OnMainWindowLButtonDown(a1.x(), a1.y());
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    window.SetWindowReady(true);
    window.OnMainWindowLButtonDown(a1.x(), a1.y());
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, Sq("a1"));
    const TChessboard* before = &Shown();
    window.SetWindowReady(false);
    const QPoint a7 = SquarePoint(Sq("a7"), false);
    window.HandleMainWindowButtonUp(a7.x(), a7.y(), false, false, false);
    EXPECT_EQ(&Shown(), before);
    window.SetWindowReady(true);
    window.HandleMainWindowButtonUp(a7.x(), a7.y(), false, false, false);
    EXPECT_NE(&Shown(), before);
}

// Releases reach the buttons of the window through the mouse events.
TEST_F(BoardInputTest, ButtonReleasesSendTheirCommands) {
    Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);
    TMainWindow window;
    window.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const auto click = [&](QPoint client, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(client.x(), client.y() + window.PaintOriginY());
        QMouseEvent event(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), button, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    struct TCase {
        QPoint point;
        std::vector<int> commands;
    } const cases[] = {
        {QPoint(10, 10), {146}},   // previous problem
        {QPoint(620, 10), {145}},  // next problem
        {QPoint(440, 105), {150}}, // take back
        {QPoint(470, 105), {}},    // redo: nothing to redo
        {QPoint(410, 450), {137}}, // position-setting tool
        {QPoint(300, 480), {192}}, // progress panel
        {QPoint(510, 105), {161}}, // add tag
        {QPoint(540, 105), {170}}, // options
    };
    for (const TCase& c : cases) {
        m_commands.clear();
        click(c.point);
        EXPECT_EQ(m_commands, c.commands) << c.point.x() << "," << c.point.y();
    }
    // With a move to redo the redo button sends its command.
    TAnnotatedMove next{};
    next.m_move = MakeMove(uint8_t(Sq("e1")), uint8_t(Sq("e2")), 0);
    WindowState().m_foundMoves[1].m_moves = {next};
    m_commands.clear();
    click(QPoint(470, 105));
    EXPECT_EQ(m_commands, std::vector<int>{151});

    // During a regression test a Start click only asks the test to end.
    g_bRegressionTestRunning = 1;
    click(QPoint(30, 480));
    EXPECT_EQ(g_bRegressionTestRunning.load(), 0);
    EXPECT_FALSE(IsCurrentProblemBeingSolved());

    // A drag in play mode through the real events plays the move.
    window.m_mouseInput.bSetupFinished = true;
    const QPoint from = SquarePoint(Sq("e1"), false), to = SquarePoint(Sq("d2"), false);
    const QPointF at(from.x(), from.y() + window.PaintOriginY());
    QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    click(to);
    EXPECT_EQ(Shown().m_aSquares[Sq("d2")], WK);
    EXPECT_TRUE(m_boxes.empty());
}

// On a paused solve the stop strip of the Start/stop button stops, whichever
// button is released there; elsewhere on the button a release resumes.
TEST_F(BoardInputTest, TheStopStripStopsAPausedSolveForEitherButton) {
    TChessProblem& problem = Open("4k3/8/8/8/8/8/8/4K2R w - - 0 1", 3);
    TMainWindow window;
    const struct {
        QPoint point;
        bool middle;
        bool stops;
    } cases[] = {
        {QPoint(10, 480), false, true},
        {QPoint(10, 480), true, true},
        {QPoint(30, 480), false, false},
        {QPoint(30, 480), true, false},
    };
    // The pause is set by hand, so the stop and the resume count a task back
    // in that no solve will end: the busy counters are put back after each case.
    const int32_t running = g_nRunningTasks.load(), paused = g_nPausedTasks.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << (c.middle ? " middle" : " left"));
        SetProblemSolving(true, 1);
        problem.m_nRunState = RS_PAUSE;
        problem.m_bPassIdle = 1; // no driver to wait for
        window.HandleMainWindowButtonUp(c.point.x(), c.point.y(), c.middle, false, false);
        EXPECT_EQ(IsCurrentProblemBeingSolved(), !c.stops);
        EXPECT_EQ(problem.m_nRunState.load(), c.stops ? RS_STOP : RS_RUN);
        SetProblemSolving(false, 1);
        g_nRunningTasks = running;
        g_nPausedTasks = paused;
    }
}

// With no solve running, a release on the Start/stop button resumes a
// paused animation and stops a running one; the stop strip stops either.
TEST_F(BoardInputTest, StartStopResumesAPausedAnimationAndStopsARunningOne) {
    Open("4k3/8/8/8/8/8/8/4K2R w - - 0 1", 3);
    TMainWindow window;
    const struct {
        uint8_t animation;
        QPoint point;
        bool stops;
    } cases[] = {
        {2, QPoint(30, 480), false},
        {2, QPoint(10, 480), true},
        {1, QPoint(30, 480), true},
        {1, QPoint(10, 480), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.animation) << " at " << c.point.x());
        g_nMainVariantRunState = 0;
        g_nVariantAnimationState = c.animation;
        g_bStopVariantAnimation = 0;
        window.HandleMainWindowButtonUp(c.point.x(), c.point.y(), false, false, false);
        EXPECT_EQ(g_bStopVariantAnimation.load() != 0, c.stops);
        EXPECT_EQ(g_nVariantAnimationState.load(), 1); // running: resumed, or left to end itself
        EXPECT_FALSE(IsCurrentProblemBeingSolved());
    }
    g_nVariantAnimationState = 0;
    g_bStopVariantAnimation = 0;
}

// A link area takes its whole width, the last column too.
TEST_F(BoardInputTest, ALinkAreaIsHitUpToItsLastColumn) {
    Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);
    TMainWindow window;
    // Painted as left 100, right 160 (outside): the window keeps right - 1.
    window.m_eventLinkAreas = {QRect(QPoint(100, 5), QPoint(159, 20))};
    for (const int x : {100, 159, 160}) {
        m_commands.clear();
        window.HandleMainWindowButtonUp(x, 10, false, false, false);
        EXPECT_EQ(m_commands, x < 160 ? std::vector<int>{320} : std::vector<int>{}) << x;
    }
}

// A move that the board accepts but the make-move refuses (a pawn's double
// step under a square-colour restriction) is not made, and the status no
// longer names the position before it.
TEST_F(BoardInputTest, AMoveTheMakeMoveRefusesClearsTheStatus) {
    Open("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 5);
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    for (const TPly& ply : std::vector<TPly>{{"e1", "d1"}, {"e8", "d8"}})
        Drag(window, Sq(ply.from), SquarePoint(Sq(ply.to), false));
    ASSERT_EQ(Shown().m_shPliesLeft, 3);
    TChessboard* before = WindowState().m_pShownPosition.load();
    before->m_nMoveRestriction = 1;
    SetStatusMessage(L"the verdict of the last move");
    Drag(window, Sq("e2"), SquarePoint(Sq("e4"), false));
    EXPECT_EQ(&Shown(), before);
    EXPECT_EQ(Shown().m_aSquares[Sq("e2")], WP);
    EXPECT_EQ(GetStatusMessage(), L"");
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
