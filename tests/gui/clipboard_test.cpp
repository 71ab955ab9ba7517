/*
 * Drives the main window's copy and paste commands by number through OnCommand, with the
 * application clipboard as the channel, and checks what arrives in the clipboard, the current
 * problem and the shown board. A typical case adds a problem to the collection, makes it current,
 * fills the clipboard, runs a command and compares placements, the undo count and the message
 * boxes caught on the way. Window state, language and clipboard are shared by the whole process,
 * so the fixture prepares them before a case and puts them back afterwards, and two cases must not
 * run at once in one process.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/clipboard_commands.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/chessboard_id.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/tags_variants.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGame = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// One message box as the hook saw it. Tests count these to prove that a command asked or
// complained, and an empty list proves that it stayed silent.
struct TBox {
    std::wstring text, caption;
    int buttons;
};

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }
void SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }
// Gives the placement field alone, without side to move, castling or counters, so boards can be
// compared with the short strings used throughout.
std::string Placement(const TChessboard& board) { return ToFENString(board, true); }

// Runs the real window without a user: a headless host takes the reports, and a hook answers the
// message boxes. Tests go through AddProblem, then MakeCurrent, then if needed Play, because Play
// starts from whatever board is shown.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory;
        // a leftover from an earlier process with the same id is removed before use.
        m_dir = fs::temp_directory_path() / ("quorvane_clipboard_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_startup = GetStartupDirectory();
        SetStartupDirectory(m_dir);
        // Language and main variant display are globals, so the old values are kept for TearDown.
        // The expected box texts are English and depend on the language set here.
        m_language = LanguageId.load();
        LanguageId = 1;
        m_showMainVariant = ShowMainVariant.load();
        ShowMainVariant = 0;
        g_pWindowHost.store(&m_host);
        // The hook is static but captures this fixture, so TearDown has to clear it before the
        // fixture goes away. Queued answers are used up front first, one per box.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString& caption, int, int buttons) {
            m_boxes.push_back({text.toStdWString(), caption.toStdWString(), buttons});
            if (!m_answers.empty()) {
                const int answer = m_answers.front();
                m_answers.erase(m_answers.begin());
                return answer;
            }
            // With no answer queued the box is accepted: Yes where it offers Yes, otherwise Ok. A
            // test therefore queues an answer only where it wants a refusal.
            return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        };
        m_window = std::make_unique<TMainWindow>();
        // Marks position setting as closed, so an ordinary paste has nothing to close first. The
        // case about position setting switches this back to false itself.
        m_window->m_mouseInput.bSetupFinished = true;
    }
    void TearDown() override {
        // The window goes first, while the hook, the host and the window state it may use still
        // exist; the globals are taken down after it.
        m_window.reset();
        TMainWindow::s_messageBoxHook = nullptr;
        ResetWindowState();
        g_nMainVariantRunState = 0;
        g_pWindowHost.store(nullptr);
        LanguageId = m_language;
        ShowMainVariant = m_showMainVariant;
        SetStartupDirectory(m_startup);
        fs::remove_all(m_dir);
        QGuiApplication::clipboard()->clear();
    }

    // A problem of `moves` moves on the placement, made current and shown.
    TChessProblem& AddProblem(int number, const char* placement, int moves, const std::wstring& description) {
        // Puts the problem into the collection but does not select it; MakeCurrent does that. The
        // collection owns the object, and adding the same number again replaces it, so a reference
        // from an earlier loop round must not be used afterwards.
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(number);
        problem->m_description = description;
        // The side to move plays the first and the last ply, so n moves take 2n - 1 plies: 2 moves
        // give 3, 3 moves give 5. The same number goes into the start board below.
        problem->m_shPlies = problem->m_shSearchPlies = uint16_t(2 * moves - 1);
        TChessboard& start = *problem->m_pStartPosition;
        start.m_shPliesLeft = start.m_shPliesAtRoot = uint16_t(2 * moves - 1);
        bool castling = false, enPassant = false;
        // A placement that the FEN reader refuses fails the test here. Illegal diagrams are
        // therefore built elsewhere, from a copy of a legal board or by clearing a square.
        EXPECT_TRUE(SetupFromFEN(start, placement, castling, enPassant)) << placement;
        WindowState().m_collection.m_problems[number] = problem;
        return *problem;
    }
    // Selects the problem by number, so it must already be in the collection. The start board is
    // shown next and the edit copy loaded last, from the problem that is then current.
    void MakeCurrent(TChessProblem& problem) {
        SetCurrentProblemByNumber(int(problem.m_nNumber));
        ShowProblem(problem.m_pStartPosition, false, true);
        LoadProblemEditCopy(false);
    }
    // Plays the long-notation moves on the board from the shown position.
    const TChessboard* Play(std::initializer_list<const char*> moves) {
        const TChessboard* position = WindowState().m_pShownPosition.load();
        for (const char* move : moves) {
            position = MakeMove(*position, move);
            if (!position) return nullptr;
        }
        ShowProblem(const_cast<TChessboard*>(position), false, true);
        return position;
    }
    const TChessboard* Shown() const { return WindowState().m_pShownPosition.load(); }

    // Collects the reports that do not come as message boxes; tests compare its event count before
    // and after a command.
    THeadlessWindowHost m_host{false};
    std::unique_ptr<TMainWindow> m_window;
    fs::path m_dir, m_startup;
    // These two hold the globals' values from before the test; SetUp overwrites the initial
    // values.
    int m_language = 1;
    uint8_t m_showMainVariant = 1;
    std::vector<TBox> m_boxes;
    // Answers for the coming boxes, first one first. A test that queues more than are asked for
    // would leave the rest to later boxes.
    std::vector<int> m_answers;
};

// ---- Copy and paste back ----

TEST_F(ClipboardTest, CopiedProblemPastesBackAsTheSameProblemAndUndoTakesThePasteBack) {
    // Source and target differ in placement, length, description, tags and variants, so a field
    // that the paste left out would show up as a difference.
    TChessProblem& source = AddProblem(7, "k7/8/1K6/8/8/8/8/7Q", 2, L"Composer, 1999");
    source.m_tags.insert(L"miniature");
    ParseVariantText(source.m_variants[L"line"], L"{line} Qh1-a1 Ka8-b8 Qa1-h8", false);
    TChessProblem& target = AddProblem(8, "7k/8/5K2/8/8/8/8/6R1", 3, L"Other");
    MakeCurrent(source);

    m_window->OnCommand(132);
    EXPECT_TRUE(m_boxes.empty());
    const std::string copied = ClipboardText();
    // The text opens with the problem's number and its length in moves, here number 7 with 2
    // moves.
    EXPECT_EQ(copied.rfind("7 #2\n", 0), 0u) << copied;

    MakeCurrent(target);
    const size_t undoBefore = WindowState().m_undo.size();
    m_window->OnCommand(620);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Placement(*target.m_pStartPosition), Placement(*source.m_pStartPosition));
    // The target was added with 3 moves, that is 5 plies; the pasted 2 moves bring it to 3, both
    // in the problem and on its start board.
    EXPECT_EQ(target.m_shPlies, 3);
    EXPECT_EQ(target.m_pStartPosition->m_shPliesAtRoot, 3);
    EXPECT_EQ(target.m_description, L"Composer, 1999");
    EXPECT_EQ(target.m_tags, source.m_tags);
    EXPECT_TRUE(AreProblemVariantMapsEqual(target.m_variants, source.m_variants));
    // Compares pointers: the board on show must be the target's own start board and not a copy of
    // it.
    EXPECT_EQ(Shown(), target.m_pStartPosition);
    // The whole paste, with placement, length, texts and variants, is a single undo entry, so the
    // one Undo below is enough.
    ASSERT_EQ(WindowState().m_undo.size(), undoBefore + 1);

    Undo();
    EXPECT_EQ(Placement(*target.m_pStartPosition), "7k/8/5K2/8/8/8/8/6R1");
}

TEST_F(ClipboardTest, FenCopiedFromTheBoardPastesBackAsTheSamePosition) {
    // Command 131 copies the full FEN with side to move and counters, 612 the placement alone.
    // Command 133 has to read both forms.
    const struct {
        int command;
        const char* expected;
    } cases[] = {
        {131, "k7/8/1K6/8/8/8/8/7Q w - - 0 1"},
        {612, "k7/8/1K6/8/8/8/8/7Q"},
    };
    for (const auto& c : cases) {
        TChessProblem& source = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"a");
        TChessProblem& target = AddProblem(2, "7k/8/5K2/8/8/8/8/6R1", 2, L"b");
        MakeCurrent(source);
        m_window->OnCommand(c.command);
        EXPECT_EQ(ClipboardText(), c.expected);
        MakeCurrent(target);
        m_window->OnCommand(133);
        EXPECT_TRUE(m_boxes.empty()) << c.command;
        EXPECT_EQ(Placement(*target.m_pStartPosition), "k7/8/1K6/8/8/8/8/7Q") << c.command;
        // A FEN carries no description, so the target keeps its own.
        EXPECT_EQ(target.m_description, L"b");
    }
}

TEST_F(ClipboardTest, CopiedMovesReadBackFromTheStartReachTheSamePosition) {
    // Command 135 writes long notation and 136 short. In the expected texts ":" marks a capture,
    // "+" a check, "++" a double check and "x" behind the move a mate, and each text ends in a
    // blank. A row without a start of its own uses the game's initial position.
    const struct {
        std::initializer_list<const char*> moves;
        const char* full;
        const char* shortText;
        const char* start = kGame;
    } cases[] = {
        {{"e2-e4", "e7-e5", "Qd1-h5"}, "1. e2-e4 e7-e5 2. Qd1-h5 ", "1. e4 e5 2. Qh5 "},
        {{"e2-e4", "f7-f6", "Qd1-h5"}, "1. e2-e4 f7-f6 2. Qd1-h5+ ", "1. e4 f6 2. Qh5+ "},
        {{"e2-e4", "e7-e5", "Bf1-c4", "Nb8-c6", "Qd1-h5", "Ng8-f6", "Qh5-f7"},
         "1. e2-e4 e7-e5 2. Bf1-c4 Nb8-c6 3. Qd1-h5 Ng8-f6 4. Qh5:f7x ",
         "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Q:f7x "},
        // The knight checks and uncovers the rook: a double check, not mate.
        {{"Ne4-f6"}, "1. Ne4-f6++ ", "1. Nf6++ ", "4k3/8/8/8/4N3/8/8/K3R3"},
    };
    for (const auto& c : cases) {
        // Four moves give 7 plies, just enough for the longest line here, which mates on its
        // seventh ply.
        TChessProblem& problem = AddProblem(1, c.start, 4, L"game");
        MakeCurrent(problem);
        // Played once beforehand to learn the placement and the plies left that the pasted text
        // has to reproduce.
        const TChessboard* reached = Play(c.moves);
        ASSERT_NE(reached, nullptr) << c.full;
        const std::string placement = Placement(*reached);
        const uint16_t plies = reached->m_shPliesLeft;

        for (const auto& [command, text] : {std::pair{135, c.full}, std::pair{136, c.shortText}}) {
            // The earlier round left the board at the end of the line, so it returns to the start
            // before the moves are played again for copying.
            ShowProblem(problem.m_pStartPosition, false, true);
            Play(c.moves);
            m_window->OnCommand(command);
            EXPECT_EQ(ClipboardText(), text);

            // Pasted moves are played from the shown board. Without this step they would be tried
            // from the end of the line instead of its beginning.
            ShowProblem(problem.m_pStartPosition, false, true);
            m_window->OnCommand(620);
            EXPECT_TRUE(m_boxes.empty()) << text;
            ASSERT_NE(Shown(), nullptr);
            EXPECT_EQ(Placement(*Shown()), placement) << text;
            EXPECT_EQ(Shown()->m_shPliesLeft, plies) << text;
            // Pasting moves changes which board is shown, while the problem's start board keeps
            // its placement.
            EXPECT_EQ(Placement(*problem.m_pStartPosition), c.start) << text;
        }
    }
}

TEST_F(ClipboardTest, CopyMovesWithoutMovesGivesAnEmptyText) {
    MakeCurrent(AddProblem(1, kGame, 2, L"game"));
    // Puts a known text there first, so that the empty result must come from the command and not
    // from an already empty clipboard.
    SetClipboardText("old");
    m_window->OnCommand(135);
    EXPECT_EQ(ClipboardText(), "");
}

// ---- Questions of the copy commands ----

TEST_F(ClipboardTest, CopyOfAReachedPositionAsksAndWarnsAboutAnIndependentReading) {
    // Copying the start board asks nothing, a reached board brings one box, and a second one
    // appears if its bare placement would be read differently. In the second row the king has
    // moved and returned, so it looks as if it could still castle. In the last two rows only the
    // white pawn's rank differs: on e5 it stands beside d5, on e4 it does not.
    const struct {
        const char* placement;
        std::initializer_list<const char*> moves;
        size_t questions;
        bool differs;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R", {}, 0, false},
        {"4k3/8/8/8/8/8/8/4K2R", {"Ke1-d1", "Ke8-d8", "Kd1-e1"}, 2, true}, // castling assumed again
        {"4k3/8/8/8/8/8/8/4K2R", {"Rh1-h2"}, 1, false},
        {"4k3/3p4/8/4P3/8/8/8/4K3", {"Ke1-f1", "d7-d5"}, 2, true}, // e5xd6 e.p. looks possible
        {"4k3/3p4/8/8/4P3/8/8/4K3", {"Ke1-f1", "d7-d5"}, 1, false},
    };
    for (const auto& c : cases) {
        TChessProblem& problem = AddProblem(1, c.placement, 3, L"p");
        MakeCurrent(problem);
        const TChessboard* reached = Play(c.moves);
        ASSERT_NE(reached, nullptr) << c.placement;
        EXPECT_EQ(IsIndependentReadingDifferent(*reached), c.differs) << c.placement << " " << c.moves.size();
        // The list is shared by the rounds and the command runs twice in most of them, so it is
        // emptied right before the run whose boxes are counted.
        m_boxes.clear();
        SetClipboardText("old");
        m_window->OnCommand(610);
        EXPECT_EQ(m_boxes.size(), c.questions) << c.placement << " " << c.moves.size();
        EXPECT_EQ(ClipboardText().rfind("1 #", 0), 0u);

        // Cancel on the first question leaves the clipboard alone.
        if (c.questions > 0) {
            SetClipboardText("old");
            // One queued answer reaches the first box, so the copy stops there and the old text
            // must survive.
            m_answers = {QMessageBox::Cancel};
            m_window->OnCommand(610);
            EXPECT_EQ(ClipboardText(), "old");
        }
    }
}

// The main variant and b share e2-e4 e7-e5 Bf1-c4, so the line for b begins at Black's second
// move. Variant a departs at once and begins at move 1.
TEST_F(ClipboardTest, CopiedVariantsStartWhereTheyLeaveTheMainVariant) {
    TChessProblem& problem = AddProblem(1, kGame, 4, L"game");
    ParseVariantText(problem.m_variants[L"Main variant"], L"{Main variant} e2-e4 e7-e5 Bf1-c4 Nb8-c6 Qd1-h5", false);
    ParseVariantText(problem.m_variants[L"b"], L"{b} e2-e4 e7-e5 Bf1-c4 Ng8-f6[defends] Qd1-f3", false);
    ParseVariantText(problem.m_variants[L"a"], L"{a} d2-d4", false);
    MakeCurrent(problem);
    // Moves the board off the start, so that the last check can tell that the command brought it
    // back.
    Play({"e2-e4"});

    SetClipboardText("old");
    m_answers = {QMessageBox::Cancel};
    m_window->OnCommand(214);
    EXPECT_EQ(ClipboardText(), "old");

    m_answers = {QMessageBox::No};
    m_window->OnCommand(214);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    // Three variants each end in a newline, so splitting gives three lines and an empty fourth.
    ASSERT_EQ(lines.size(), 4) << ClipboardText();
    EXPECT_TRUE(lines[0].startsWith("1.e2-e4 e7-e5 2.Bf1-c4")) << ClipboardText();
    // The line for b comes before the one for a, although the map's keys sort the other way round.
    // The remark in brackets after Ng8-f6 is not part of the text.
    EXPECT_TRUE(lines[1].startsWith("2. ...Ng8-f6 3.Qd1-f3")) << ClipboardText();
    EXPECT_TRUE(lines[2].startsWith("1.d2-d4")) << ClipboardText();
    EXPECT_EQ(lines[3], "");
    // The board went back to the start to replay the variants.
    EXPECT_EQ(Shown(), problem.m_pStartPosition);
}

// ---- Pictures ----

TEST_F(ClipboardTest, APictureWithoutADiagramKeepsThePositionAndCountsAsAPaste) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
    MakeCurrent(problem);
    const size_t undoBefore = WindowState().m_undo.size();
    // The same blank picture in three pixel layouts: without alpha, with a colour table and with
    // alpha. The answer must not depend on the layout.
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_ARGB32}) {
        QImage image(300, 200, format);
        if (format == QImage::Format_Indexed8) {
            // An indexed picture needs its colour table before its pixels mean a colour; entry 0
            // is made white and all pixels point to it.
            image.setColorCount(1);
            image.setColor(0, qRgb(255, 255, 255));
            image.fill(0);
        } else {
            image.fill(Qt::white);
        }
        m_boxes.clear();
        QGuiApplication::clipboard()->setImage(image);
        m_window->OnCommand(133);
        ASSERT_EQ(m_boxes.size(), 1u) << int(format);
        EXPECT_EQ(m_boxes[0].text, L"Image was not recognized properly");
        EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/1K6/8/8/8/8/7Q");
    }
    // Each unrecognised picture leaves an undo entry, three in all, even though the position never
    // changed. Unreadable text, by contrast, leaves none.
    EXPECT_EQ(WindowState().m_undo.size(), undoBefore + 3);
}

// ---- Paste as mirror ----

TEST_F(ClipboardTest, PasteAsMirrorMirrorsThePositionAndTogglesTheMirrorPrefix) {
    const struct {
        const char* description;
        const wchar_t* expected;
    } cases[] = {{"X", L"Mirror: X"}, {"Mirror: X", L"X"}};
    // A paste as mirror adds the prefix where it is missing and removes it where it is present, so
    // mirroring twice gives back the first description.
    for (const auto& c : cases) {
        TChessProblem& problem = AddProblem(1, "7k/8/5K2/8/8/8/8/6R1", 2, L"old");
        MakeCurrent(problem);
        SetClipboardText(std::string("#2\n{  Description: ") + c.description + "\n  FEN: k7/8/1K6/8/8/8/8/7Q\n}");
        m_window->OnCommand(134);
        EXPECT_TRUE(m_boxes.empty()) << c.description;
        // Files are reversed and ranks kept: the king on a8 goes to h8, the king on b6 to g6 and
        // the queen on h1 to a1.
        EXPECT_EQ(Placement(*problem.m_pStartPosition), "7k/8/6K1/8/8/8/8/Q7");
        EXPECT_EQ(problem.m_description, c.expected);
    }
}

TEST_F(ClipboardTest, PasteAsMirrorOfAFenWarnsWhenCastlingMayChange) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"old");
    MakeCurrent(problem);
    SetClipboardText("4k3/8/8/8/8/8/8/4K2R");
    m_window->OnCommand(134);
    // Mirroring puts the white king on d1 and the rook on a1, so the castling that e1 and h1
    // allowed no longer exists. The position is still taken, and the box is only a note.
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "3k4/8/8/8/8/8/8/R2K4");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Note: in the mirror position possibilities of castling are changed");
}

// ---- Refusals and failures ----

TEST_F(ClipboardTest, UnreadableClipboardTextChangesNothing) {
    // A row that gives just the heading is checked as a prefix, because the reader's own wording
    // may follow it; a row with a longer message is compared whole further down.
    const struct {
        const char* text;
        const wchar_t* message;
    } cases[] = {
        {"hello", L"Operation failed:\n"},
        {"1. e2-e5", L"Operation failed:\n"},
        {"{ FEN: 8/8/8 }", L"Operation failed:\n"},
        {"", L"Operation failed"},
        // A FEN the FEN reader refuses goes on to the position-id and
        // problem readers: the problem reader's error is the answer; a number
        // at the end of the line is no database identifier of a problem.
        {"8/8/8/8/8/8/8/9 w - - 0 1", L"Operation failed:\nInvalid chessboard definition"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", L"Operation failed:\nInvalid chessboard definition"},
        {"4k3/8/8/8/8/8/8/3XK3 w - - 0 1", L"Operation failed:\nInvalid chessboard definition"},
        {"kkk5/8/8/8/8/8/8/4K3", L"Operation failed:\nInvalid chessboard definition"},
        {"hello world", L"Operation failed:\nInvalid chessboard definition"},
        {"The Problemist 1", L"Operation failed:\nInvalid chessboard definition"},
        // A listing whose placement cannot be set up.
        {"Smith, John\n#2\n4k2P/8/8/8/8/8/8/4K3",
         L"Operation failed:\nA pawn on the first or eighth rank: h8."},
    };
    for (const auto& c : cases) {
        TChessProblem& problem = AddProblem(1, kGame, 3, L"game");
        MakeCurrent(problem);
        // Shows a board other than the start, so the check on the shown board also catches a
        // failed paste that jumps back to the start.
        const TChessboard* reached = Play({"e2-e4"});
        ASSERT_NE(reached, nullptr);
        const size_t undoBefore = WindowState().m_undo.size();
        {
            // Plants one found move with the unique flag set, to see whether it survives the
            // failed paste. The block gives the mutex back before the command runs, since a
            // command that locked it on this thread would otherwise hang.
            std::lock_guard<std::mutex> guard(WindowState().m_foundMovesLock);
            WindowState().m_foundMoves[1] = TAnnotatedMoveVector{{TAnnotatedMove{reached->m_move, "e7-e5"}}, 1};
        }
        m_boxes.clear();
        if (*c.text)
            SetClipboardText(c.text);
        else
            QGuiApplication::clipboard()->clear();

        m_window->OnCommand(133);
        ASSERT_EQ(m_boxes.size(), 1u) << c.text;
        EXPECT_EQ(m_boxes[0].text.rfind(c.message, 0), 0u) << c.text;
        // Every paste failure is told under the information caption.
        EXPECT_EQ(m_boxes[0].caption, L"Information") << c.text;
        if (!*c.text || std::wstring(c.message) != L"Operation failed:\n") {
            EXPECT_EQ(m_boxes[0].text, c.message);
        }
        EXPECT_EQ(Placement(*problem.m_pStartPosition), kGame) << c.text;
        EXPECT_EQ(problem.m_shPlies, 5);
        EXPECT_EQ(problem.m_description, L"game");
        // The very same board object must still be on show, not just one with an equal placement.
        EXPECT_EQ(Shown(), reached) << c.text;
        EXPECT_EQ(WindowState().m_undo.size(), undoBefore) << c.text;
        // The found moves come back with their unique flag.
        const TAnnotatedMoveVector& found = WindowState().m_foundMoves[1];
        ASSERT_EQ(found.m_moves.size(), 1u) << c.text;
        EXPECT_EQ(found.m_moves[0].m_sText, "e7-e5") << c.text;
        EXPECT_EQ(found.m_bUnique, 1) << c.text;
    }
}

// A text beyond any problem's size (a whole file left on the clipboard) is
// refused before any reader scans it.
TEST_F(ClipboardTest, AHugeClipboardTextIsRefusedWithoutChangingTheProblem) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
    MakeCurrent(problem);
    const size_t undoBefore = WindowState().m_undo.size();
    const std::string fen = "7k/8/6K1/8/8/8/8/R7";
    // The blanks alone fill the limit, so the text exceeds it by the 19 characters of the FEN. The
    // FEN in front is readable, so the refusal can only come from the size.
    SetClipboardText(fen + std::string(kMaxPastedTextBytes, ' '));
    m_window->OnCommand(133);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Operation failed");
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/1K6/8/8/8/8/7Q");
    EXPECT_EQ(WindowState().m_undo.size(), undoBefore);
    // At the limit the same text is read.
    m_boxes.clear();
    // Now the FEN and the blanks together are exactly kMaxPastedTextBytes long, which shows that
    // the limit itself is still allowed.
    SetClipboardText(fen + std::string(kMaxPastedTextBytes - fen.size(), ' '));
    m_window->OnCommand(133);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Placement(*problem.m_pStartPosition), fen);
}

// A position id sets the squares it names, a legal diagram or not: the next
// check of the diagram reports it, and the undo takes the paste back. The
// position follows its new squares (a pasted rook can move).
TEST_F(ClipboardTest, APositionIdSetsItsSquaresLegalOrNot) {
    // The first placement is legal, the second has no black king and the third has two.
    for (const char* placement : {"7k/8/6K1/8/8/8/8/R7", "8/8/8/8/8/8/8/4K3", "kk6/8/8/8/8/8/8/4K3"}) {
        SCOPED_TRACE(placement);
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
        MakeCurrent(problem);
        TChessboard diagram = *problem.m_pStartPosition;
        bool castling = false, enPassant = false;
        // The FEN reader refuses the illegal ones but leaves their squares.
        SetupFromFEN(diagram, placement, castling, enPassant);
        ASSERT_EQ(Placement(diagram), placement);
        // The id is built from the squares alone, so it can describe an illegal diagram too.
        const std::string id = ToAlphanum6(TChessboardId(diagram.m_aSquares));
        const size_t undoBefore = WindowState().m_undo.size();
        m_boxes.clear();
        SetClipboardText(id);
        m_window->OnCommand(133);
        EXPECT_TRUE(m_boxes.empty()) << id;
        EXPECT_EQ(Placement(*problem.m_pStartPosition), placement) << id;
        if (placement == std::string("7k/8/6K1/8/8/8/8/R7"))
            EXPECT_TRUE(TryMove(*problem.m_pStartPosition, TChessMove{SquareOf(0, 0), SquareOf(0, 7), 0, 0}));
        ASSERT_EQ(WindowState().m_undo.size(), undoBefore + 1);
        // Command 208 is the window's undo.
        m_window->OnCommand(208);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/1K6/8/8/8/8/7Q");
    }
}

namespace {

// A diagram of the placement as the window draws its board, 64-pixel squares.
QImage DiagramPicture(const char* placement) {
    uint8_t squares[64] = {};
    // A placement starts with the eighth rank, which is index 7 here, and works downwards; the
    // squares are stored as rank * 8 + file.
    int rank = 7, file = 0;
    for (const char* c = placement; *c; ++c) {
        if (*c == '/') {
            --rank;
            file = 0;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        } else {
            const char* letters = "KPBRQN";
            // Runs parallel to the letters above. Together with the colour bit, "R" becomes 0x48
            // and "k" becomes 0x81.
            const uint8_t kinds[] = {1, 2, 4, 8, 12, 16};
            const char upper = char(std::toupper(*c));
            const uint8_t colour = upper == *c ? 0x40 : 0x80;
            squares[rank * 8 + file++] = uint8_t(colour | kinds[std::strchr(letters, upper) - letters]);
        }
    }
    constexpr int size = 64;
    QImage image(8 * size, 8 * size, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            // Picture rows count from the top, so rank index 7 lands at y = 0 and index 0 at y =
            // 448.
            const QRect square(size * f, size * (7 - r), size, size);
            // An even sum of file and rank is a dark square: a1 gives 0 and is dark, h1 gives 7
            // and is light.
            painter.fillRect(square, (f + r) % 2 ? TPieceSet::kLightSquare : TPieceSet::kDarkSquare);
            painter.drawImage(square.topLeft(), TPieceSet::RenderPiece(squares[r * 8 + f], size));
        }
    return image;
}

} // namespace

// The squares of a recognised diagram are taken as read and the paste's undo
// entry kept, whether or not they hold a legal position: the next check of
// the diagram reports it, and the undo brings the old position back.
TEST_F(ClipboardTest, ARecognisedDiagramIsTakenAlsoWhenItHoldsNoLegalPosition) {
    // In turn: three black kings, no black king, a black king in check with White to move, and a
    // legal mate in one.
    for (const char* placement :
         {"kkk5/8/8/8/8/8/8/4K3", "8/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4R1K1", "7k/8/6K1/8/8/8/8/R7"}) {
        SCOPED_TRACE(placement);
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
        MakeCurrent(problem);
        const size_t undoBefore = WindowState().m_undo.size();
        const size_t eventsBefore = m_host.Events().size();
        m_boxes.clear();
        QGuiApplication::clipboard()->setImage(DiagramPicture(placement));
        m_window->OnCommand(133);
        EXPECT_TRUE(m_boxes.empty());
        // Nothing is reported at paste time, neither by box nor through the host.
        EXPECT_EQ(m_host.Events().size(), eventsBefore);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), placement);
        ASSERT_EQ(WindowState().m_undo.size(), undoBefore + 1);
        m_window->OnCommand(208);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/1K6/8/8/8/8/7Q");
    }
}

// The solved record of the old position does not count for a pasted one,
// whether it comes as a FEN, as a problem's text or as a picture.
TEST_F(ClipboardTest, APastedPositionDropsTheOldPositionsSolvedRecord) {
    // The three ways of pasting lead to the same position, so one expected placement serves them
    // all. The clipboard is filled by a function so that this happens inside the loop, after the
    // problem is ready.
    const struct {
        const char* what;
        std::function<void()> put;
    } cases[] = {
        {"a FEN", [] { SetClipboardText("7k/8/6K1/8/8/8/8/R7"); }},
        {"a problem's text", [] { SetClipboardText("#2\n{  FEN: 7k/8/6K1/8/8/8/8/R7\n}"); }},
        {"a picture",
         [] { QGuiApplication::clipboard()->setImage(DiagramPicture("7k/8/6K1/8/8/8/8/R7")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
        MakeCurrent(problem);
        problem.m_solvedRegister.SetProblemPosition(problem.m_pStartPosition, nullptr);
        // The queen's move from h1 to h8, which fits the old position only.
        const TChessMove key{SquareOf(7, 0), SquareOf(7, 7), 0, 0};
        problem.m_solvedRegister.RecordFirstSolution(&key, 3, 10);
        // Proves that the record was valid before the paste, so that its absence afterwards must
        // be the paste's doing.
        ASSERT_TRUE(problem.m_solvedRegister.IsFirstSolutionRecordValid(0x8000));
        c.put();
        m_window->OnCommand(133);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(Placement(*problem.m_pStartPosition), "7k/8/6K1/8/8/8/8/R7");
        EXPECT_FALSE(problem.m_solvedRegister.IsFirstSolutionRecordValid(0x8000));
    }
}

// The window's position details judge the shown board by its kings and
// piece counts (the precalculated data of its type, the moves they list):
// after a pasted id or picture those describe the new diagram, not the old.
TEST_F(ClipboardTest, APastedIdOrPictureIsJudgedAsTheNewDiagram) {
    const char* placement = "7k/8/6K1/8/8/8/8/R7";
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture" : "id");
        // Old and new diagram differ in both king squares and in queen against rook, so king
        // squares or piece counts kept from the old one would be noticed.
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
        MakeCurrent(problem);
        // A second board set up by the FEN reader serves as the reference for the pasted one.
        TChessboard diagram = *problem.m_pStartPosition;
        bool castling = false, enPassant = false;
        ASSERT_TRUE(SetupFromFEN(diagram, placement, castling, enPassant));
        if (picture)
            QGuiApplication::clipboard()->setImage(DiagramPicture(placement));
        else
            SetClipboardText(ToAlphanum6(TChessboardId(diagram.m_aSquares)));
        m_boxes.clear();
        m_window->OnCommand(133);
        EXPECT_TRUE(m_boxes.empty());
        const TChessboard& start = *problem.m_pStartPosition;
        ASSERT_EQ(Placement(start), placement);
        EXPECT_EQ(start.WhiteKingSquare(), SquareOf(6, 5));
        EXPECT_EQ(start.BlackKingSquare(), SquareOf(7, 7));
        EXPECT_EQ(std::memcmp(start.m_aPieceCounts, diagram.m_aPieceCounts, sizeof(diagram.m_aPieceCounts)), 0);
        // The square lists are filled by the calls but not compared; the type codes returned for
        // the two boards must agree.
        TSquareList64 fixed{}, pawns{}, fixedNew{}, pawnsNew{};
        EXPECT_EQ(start.GetRegisterTypeCode(fixed, pawns), diagram.GetRegisterTypeCode(fixedNew, pawnsNew));
        // The rook mates on a8.
        EXPECT_TRUE(TryMove(*problem.m_pStartPosition, TChessMove{SquareOf(0, 0), SquareOf(0, 7), 0, 0}));
    }
}

// A diagram on a transparent page (as a browser copies one) is read.
TEST_F(ClipboardTest, ADiagramOnATransparentPageIsPasted) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
    MakeCurrent(problem);
    // The diagram is 512 pixels square and is drawn at (60, 40), so transparent margins remain on
    // all four sides. The fill is needed because a new image's pixels are undefined.
    QImage page(640, 600, QImage::Format_ARGB32);
    page.fill(qRgba(0, 0, 0, 0));
    {
        // The inner block ends the painter before the page is handed to the clipboard.
        QPainter painter(&page);
        painter.drawImage(60, 40, DiagramPicture("7k/8/6K1/8/8/8/8/R7"));
    }
    QGuiApplication::clipboard()->setImage(page);
    m_window->OnCommand(133);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "7k/8/6K1/8/8/8/8/R7");
}

// A paste closes position setting first, also over a diagram that is no
// position: the toggle says why, and the pasted moves are played from the
// diagram as it stands.
TEST_F(ClipboardTest, APasteClosesPositionSettingAlsoOverAnIllegalDiagram) {
    // The rook on e1 checks the king on e8 although White is to move, so the diagram is no legal
    // position.
    TChessProblem& problem = AddProblem(1, "4k3/8/8/8/8/8/8/4R1K1", 2, L"black king in check");
    MakeCurrent(problem);
    m_window->m_mouseInput.bSetupFinished = false;
    size_t eventsBefore = m_host.Events().size();
    SetClipboardText("1. Kg1-h1");
    m_window->OnCommand(133);
    EXPECT_GT(m_host.Events().size(), eventsBefore) << "the toggle's reason";
    EXPECT_TRUE(m_window->m_mouseInput.bSetupFinished);
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, problem.m_pStartPosition);
    // The value is the white colour bit 0x40 with the king's 1, found on h1, where the pasted move
    // leads.
    EXPECT_EQ(shown->m_aSquares[SquareOf(7, 0)], 0x41) << "the move was played";
    EXPECT_TRUE(m_boxes.empty());

    TChessProblem& kingless = AddProblem(2, "k7/8/1K6/8/8/8/8/7Q", 2, L"p");
    MakeCurrent(kingless);
    // Takes the black king off a8 directly in the square array, since AddProblem would fail on a
    // placement without it.
    kingless.m_pStartPosition->m_aSquares[SquareOf(0, 7)] = 0;
    m_window->m_mouseInput.bSetupFinished = false;
    m_boxes.clear();
    eventsBefore = m_host.Events().size();
    SetClipboardText("7k/8/6K1/8/8/8/8/R7");
    m_window->OnCommand(133);
    EXPECT_GT(m_host.Events().size(), eventsBefore) << "the toggle's reason";
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Placement(*kingless.m_pStartPosition), "7k/8/6K1/8/8/8/8/R7");
    EXPECT_TRUE(m_window->m_mouseInput.bSetupFinished);
}

TEST_F(ClipboardTest, PasteIsRefusedWhileTheMainVariantRuns) {
    TChessProblem& problem = AddProblem(1, kGame, 2, L"game");
    MakeCurrent(problem);
    // A FEN that would be accepted at any other time, so the refusal must come from the run state
    // set below.
    SetClipboardText("k7/8/1K6/8/8/8/8/7Q");
    g_nMainVariantRunState = 1;
    m_window->OnCommand(133);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Analysis pending - position cannot be modified");
    EXPECT_EQ(Placement(*problem.m_pStartPosition), kGame);
    EXPECT_TRUE(WindowState().m_undo.empty());
}

TEST_F(ClipboardTest, PastedTextHelpers) {
    const struct {
        const char* text;
        const char* expected;
    } numbers[] = {
        // The blank behind a number's "." stays.
        {"1. e2-e4 e7-e5 2. Qd1-h5", " e2-e4 e7-e5  Qd1-h5"},
        {"1.0-0 0-0-0", "0-0 0-0-0"},
        {"12 #3", "#3"},
        {"e4 10.Nf3", "e4 Nf3"},
    };
    for (const auto& c : numbers) EXPECT_EQ(DropMoveNumbers(c.text), c.expected) << c.text;

    TChessProblem problem;
    TChessboard& start = *problem.m_pStartPosition;
    // This problem does not come from AddProblem, so its length is set by hand; 5 plies leave room
    // for the two played here.
    start.m_shPliesLeft = start.m_shPliesAtRoot = 5;
    bool castling = false, enPassant = false;
    ASSERT_TRUE(SetupFromFEN(start, "5k2/8/8/8/8/8/8/4K2R", castling, enPassant));
    // Castling with the check mark the copied moves write behind it.
    for (const char* moves : {"0-0 Kf8-e7", "0-0+ Kf8-e7", "1. 0-0+ Kf8-e7"}) {
        const TChessboard* reached = MakeMoves(start, DropMoveNumbers(moves));
        ASSERT_NE(reached, nullptr) << moves;
        EXPECT_EQ(Placement(*reached), "8/4k3/8/8/8/8/8/5RK1") << moves;
    }
    // The king would stay on the f-file in the rook's check, so the second move cannot be played
    // and the whole text is refused. A text without moves gives null as well.
    EXPECT_EQ(MakeMoves(start, "0-0 Kf8-f7"), nullptr);
    EXPECT_EQ(MakeMoves(start, ""), nullptr);
}

} // namespace
