/*
 * Exercises board transforms, variant matching and window commands, checking positions mostly as
 * FEN placement strings. The plain tests call problem and variant functions directly on boards
 * built by the small helpers at the top. The window tests share a fixture that installs a headless
 * host and hooks for message boxes, web addresses and process starts, so a command sent through
 * OnCommand leaves its effects in fixture members and in the global window state. A window test
 * first adds a problem, which also selects and shows it, then fills the found-moves list or the
 * progress line, sends command numbers and reads the state back. Globals changed on the way are
 * put back in TearDown or at the end of the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/inplace_editors.h"
#include "gui/problem_links.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "solver/solve_status.h"
#include "problem/text_utils.h"
#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/position_transforms.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

// Builds a position with White to move and no castling rights, and writes the same ply count into
// the problem and its start board so that the two agree. The ASSERT inside leaves this helper
// alone: after a failed parse the calling test still goes on.
void SetUpStart(TChessProblem& problem, const std::string& placement, int plies) {
    problem.m_shPlies = uint16_t(plies);
    problem.m_shSearchPlies = uint16_t(plies);
    TChessboard& start = *problem.m_pStartPosition;
    bool castling = false, enPassant = false;
    ASSERT_TRUE(SetupFromFEN(start, placement + " w - - 0 1", castling, enPassant)) << placement;
    // Plies left equal to plies at the root mark a position where nothing has been played; tests
    // later read the difference of the two as the number of plies made.
    start.m_shPliesLeft = uint16_t(plies);
    start.m_shPliesAtRoot = uint16_t(plies);
    start.TrySetUpFromSquares(true);
}

// The result is compared with bare placement strings such as "k7/8/8/8/8/8/8/K7", without side to
// move or counters.
std::string Placement(const TChessboard& board) { return ToFENString(board, true); }

// Turns coordinate text into square indexes that count from a1 = 0 along the ranks to h8 = 63. For
// "h1h7" the from-square is 7 + 0 * 8 = 7 and the to-square 7 + 6 * 8 = 55. Four characters are
// read without a check, so the text must be well formed; the two remaining fields stay zero.
TChessMove Move(const char* text) {
    auto square = [](const char* s) { return uint8_t((s[0] - 'a') + (s[1] - '1') * 8); };
    return TChessMove{square(text), square(text + 2), 0, 0};
}

// The text kept with the move is the plain coordinate form. Tests that look up next moves by text
// therefore use keys like "g1f3", not piece notation.
TVariantMove VariantMove(const char* text) {
    TVariantMove move;
    move.m_move = Move(text);
    move.m_sText = text;
    return move;
}

// The name is stored in the variant itself; callers also use it as the map key, and the two have
// to be kept equal by hand.
TProblemVariant Variant(const wchar_t* name, std::initializer_list<const char*> moves) {
    TProblemVariant variant;
    variant.m_sName = name;
    for (const char* m : moves) variant.m_moves.push_back(VariantMove(m));
    return variant;
}

// A line of positions that carry only their moves and parents.
struct TLine {
    // Boards are held through pointers because each position stores the raw address of its parent;
    // boards stored directly in the vector would move when it grows and leave those addresses
    // dangling.
    std::vector<std::unique_ptr<TChessboard>> positions;
    explicit TLine(std::initializer_list<const char*> moves) {
        // The root has no parent and carries no move, so a line of n moves holds n + 1 positions.
        positions.push_back(std::make_unique<TChessboard>());
        positions.back()->m_pParent = nullptr;
        for (const char* m : moves) {
            auto next = std::make_unique<TChessboard>();
            next->m_pParent = positions.back().get();
            next->m_move = Move(m);
            positions.push_back(std::move(next));
        }
    }
    const TChessboard* Root() const { return positions.front().get(); }
    // Matching functions take this last position and can reach the whole line through the parent
    // pointers, so the TLine must outlive the call.
    const TChessboard* Shown() const { return positions.back().get(); }
};

// Builds a redo list as the window keeps it. Inserting at the front reverses the arguments:
// Found({"h1h7", "a8b8"}) yields a8b8, h1h7, and back() is h1h7, the move to be redone first.
std::vector<TAnnotatedMove> Found(std::initializer_list<const char*> movesLastFirst) {
    // Given in playing order; the list holds the next move last.
    std::vector<TAnnotatedMove> list;
    for (const char* m : movesLastFirst) list.insert(list.begin(), TAnnotatedMove{Move(m), m});
    return list;
}

// ---- Transforms of the start position (no window) ----

TEST(PositionTransforms, ShiftMovesPiecesAndDropsThoseLeavingTheBoard) {
    // The step is an offset in square indexes: 1 is one file to the right, 8 one rank up. With
    // step 3 the rook goes from a1 to d1, the king from e1 to h1, and the rook of h1 would pass
    // the edge, so it disappears instead of wrapping onto the next rank.
    const struct {
        const char* before;
        int step;
        const char* after;
    } cases[] = {
        {"1k6/8/8/8/8/8/8/R3K3", -1, "k7/8/8/8/8/8/8/3K4"},
        {"1k6/8/8/8/8/8/8/R3K2R", 1, "2k5/8/8/8/8/8/8/1R3K2"},
        {"1k6/8/8/8/8/8/8/R3K2R", 3, "4k3/8/8/8/8/8/8/3R3K"},
        {"k7/8/8/8/8/8/8/K7", 8, "8/8/8/8/8/8/K7/8"},
        {"k7/8/8/8/8/8/8/K7", -8, "8/k7/8/8/8/8/8/8"},
        {"k7/8/8/3Q4/8/8/8/K7", 0, "k7/8/8/3Q4/8/8/8/K7"},
    };
    for (const auto& c : cases) {
        TChessProblem problem;
        SetUpStart(problem, c.before, 3);
        problem.m_description = L"d";
        problem.ShiftPosition(int8_t(c.step));
        EXPECT_EQ(Placement(*problem.m_pStartPosition), c.after) << c.before << " by " << c.step;
        // A shift leaves the description as it was, unlike rotation and colour swap, which put a
        // prefix in front of it.
        EXPECT_EQ(problem.m_description, L"d");
        EXPECT_EQ(problem.m_shPlies, 3);
    }
}

TEST(PositionTransforms, ShiftRightThenLeftRestoresOnlyWithoutAnHFilePiece) {
    // In the second placement the rook on h1 falls off with the shift to the right, and the shift
    // back has nothing to restore it from. In the first, no piece stands on the h-file, so both
    // steps cancel out.
    for (const auto& [placement, restored] :
         {std::pair{"1k6/8/8/3p4/8/8/8/R3K3", true}, std::pair{"1k6/8/8/8/8/8/8/R3K2R", false}}) {
        TChessProblem problem;
        SetUpStart(problem, placement, 3);
        problem.ShiftPosition(1);
        problem.ShiftPosition(-1);
        EXPECT_EQ(Placement(*problem.m_pStartPosition) == placement, restored) << placement;
    }
}

TEST(PositionTransforms, RotationTurnsClockwiseAndFourTurnsRestoreDiagramAndDescription) {
    TChessProblem problem;
    SetUpStart(problem, "k7/8/8/8/8/8/8/K6R", 3);
    problem.m_description = L"Composer";
    problem.RotatePosition();
    // a1 -> a8, a8 -> h8, h1 -> a1.
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "K6k/8/8/8/8/8/8/R7");
    // The angle in an existing prefix is raised instead of a second prefix being added, and the
    // fourth turn removes it, so text and diagram come back to their start together.
    const wchar_t* expected[] = {L"Rotated 90\u00B0: Composer", L"Rotated 180\u00B0: Composer",
                                 L"Rotated 270\u00B0: Composer", L"Composer"};
    EXPECT_EQ(problem.m_description, expected[0]);
    for (int turn = 1; turn < 4; ++turn) {
        problem.RotatePosition();
        EXPECT_EQ(problem.m_description, expected[turn]) << turn;
    }
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/8/8/8/8/8/K6R");
}

TEST(PositionTransforms, RotatedDescriptionPrefixes) {
    // A leading 90, 180 or 270 degree prefix followed by ": " is what counts as an earlier
    // rotation. "Rotated 180°: a: b" becomes 270 and keeps "a: b" whole, while 45 or x is taken as
    // ordinary text and gets a new prefix in front. An empty description still receives the
    // prefix.
    const struct {
        const wchar_t *before, *after;
    } cases[] = {
        {L"Rotated 45\u00B0: x", L"Rotated 90\u00B0: Rotated 45\u00B0: x"},
        {L"Rotated 90\u00B0", L"Rotated 90\u00B0"}, // no ": " - unchanged
        {L"Rotated 180\u00B0: a: b", L"Rotated 270\u00B0: a: b"},
        {L"Rotated x\u00B0: y", L"Rotated 90\u00B0: Rotated x\u00B0: y"},
        {L"Rotated by hand", L"Rotated 90\u00B0: Rotated by hand"},
        {L"", L"Rotated 90\u00B0: "},
    };
    for (const auto& c : cases) EXPECT_EQ(RotatedDescription(c.before), c.after);
}

TEST(PositionTransforms, SwapColoursFlipsRanksAndColoursAndPrefixesEveryTime) {
    TChessProblem problem;
    SetUpStart(problem, "k7/8/8/8/8/8/P7/K6R", 3);
    problem.m_description = L"d";
    problem.SwapColours();
    // The white pawn of a2 becomes a black pawn on a7 and the white rook of h1 a black rook on h8:
    // the rank is mirrored, the file stays.
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "k6r/p7/8/8/8/8/8/K7");
    problem.SwapColours();
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "k7/8/8/8/8/8/P7/K6R");
    // Two swaps restore the diagram but not the text; the prefixes pile up where those of a
    // rotation would cancel.
    EXPECT_EQ(problem.m_description, L"B&Wh.swapped: B&Wh.swapped: d");
    EXPECT_EQ(problem.m_shPlies, 3);
}

// ---- Variant matching ----

TEST(VariantMatching, CountFollowsTheLineThenTheRedoListFromItsLastEntry) {
    const TProblemVariant v = Variant(L"V", {"e2e4", "e7e5", "g1f3", "b8c6"});
    // The played line is compared first, then the redo list as its continuation. In the first case
    // two line moves and one redo move give 3. In the third the line departs at its second move,
    // so the count stays at 1 and the redo move g1f3 no longer matters.
    const struct {
        std::initializer_list<const char*> line, redo;
        int expected;
    } cases[] = {
        {{"e2e4", "e7e5"}, {"g1f3"}, 3},
        {{"e2e4", "e7e5"}, {"g1f3", "b8c6", "f1c4"}, 4}, // stops at the variant's length
        {{"e2e4", "e7e6"}, {"g1f3"}, 1},
        {{}, {"e2e4", "e7e5"}, 2},
        {{"d2d4"}, {}, 0},
        {{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"}, {}, 4},
    };
    for (const auto& c : cases) {
        TLine line(c.line);
        EXPECT_EQ(CountMatchingVariantMoves(line.Shown(), Found(c.redo), v), c.expected);
    }
}

TEST(VariantMatching, BestAndMainVariantAndTheMainVariantEnd) {
    const int32_t language = LanguageId.load();
    // The main variant is looked up below under the English name "Main variant", so the language
    // is fixed. It is a global setting, hence the saved value that goes back at the end.
    LanguageId = 1;
    TChessProblem problem;
    SetUpStart(problem, "k7/8/1K6/8/8/8/8/7Q", 3);
    problem.m_variants[L"A"] = Variant(L"A", {"h1h7", "a8b8"});
    problem.m_variants[L"B"] = Variant(L"B", {"h1h7", "a8b8", "h7b7"});
    problem.m_variants[L"C"] = Variant(L"C", {"h1h7", "a8b8", "h7b7"});
    TLine line({"h1h7", "a8b8"});
    const TProblemVariant* best = nullptr;
    // Variant A ends after the two moves of the line and scores 2; B and C also match the redo
    // move h7b7 and score 3.
    EXPECT_EQ(problem.FindBestMatchingVariant(line.Shown(), Found({"h7b7"}), &best), 3);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->m_sName, L"B"); // the first of the equally long in name order
    // The temporary line lives until the end of the full expression, so the position handed over
    // is still valid during the call. With no matching move the result pointer is reset to null,
    // not left on the earlier B.
    EXPECT_EQ(problem.FindBestMatchingVariant(TLine({"h1h2"}).Shown(), {}, &best), 0);
    EXPECT_EQ(best, nullptr);
    EXPECT_EQ(problem.GetMainVariant(), nullptr);
    EXPECT_EQ(problem.CountMainVariantMatch(line.Shown(), {}), 0);

    problem.m_variants[L"Main variant"] = Variant(L"Main variant", {"h1h7", "a8b8"});
    // The redo move h7b7 adds nothing because the main variant has two moves: a match never
    // exceeds the variant's length.
    EXPECT_EQ(problem.CountMainVariantMatch(line.Shown(), Found({"h7b7"})), 2);
    // The end of the main variant: the line of the current position equals it.
    TChessboard* start = problem.m_pStartPosition;
    // Copies of the start board serve as played positions. The assignments below give them
    // parents, moves and falling plies left (3, 2, 1), as a line played on the board would have.
    TChessboard first = *start, second = *start;
    first.m_pParent = start, first.m_move = Move("h1h7"), first.m_shPliesLeft = 2;
    second.m_pParent = &first, second.m_move = Move("a8b8"), second.m_shPliesLeft = 1;
    problem.m_pCurrentPosition = &second;
    EXPECT_TRUE(problem.IsAtMainVariantEnd());
    problem.m_pCurrentPosition = &first;
    // After h1h7 alone the line is a proper beginning of the main variant, which does not count as
    // its end.
    EXPECT_FALSE(problem.IsAtMainVariantEnd());
    // Same length as the main variant but a different last move, so it is the moves that are
    // compared, not just the number of plies.
    second.m_move = Move("a8a7");
    problem.m_pCurrentPosition = &second;
    EXPECT_FALSE(problem.IsAtMainVariantEnd());
    // At the start no move has been made, so this is not the end of a variant either. It also
    // takes the problem's pointer off the local copies, which are destroyed before the problem.
    problem.m_pCurrentPosition = start;
    EXPECT_FALSE(problem.IsAtMainVariantEnd());
    LanguageId = language;
}

TEST(VariantMatching, ClassificationMarksBranchesAndNextMoves) {
    TChessProblem problem;
    problem.m_variants[L"A"] = Variant(L"A", {"e2e4", "e7e5", "g1f3"});
    problem.m_variants[L"B"] = Variant(L"B", {"e2e4", "e7e5", "f1c4"});
    problem.m_variants[L"C"] = Variant(L"C", {"e2e4", "c7c5"});
    problem.m_variants[L"D"] = Variant(L"D", {"e2e4"});
    TLine line({"e2e4", "e7e5"});
    // The first two maps are keyed by board address: variants that part from the line at a
    // position, and variants that agree with the line up to it. The third is keyed by the text of
    // the move that would come next at the shown position.
    TVariantsByPosition leaving, following;
    TVariantsByMoveText next;
    ClassifyVariantsAlongLine(problem, line.Shown(), leaving, following, next);
    // C leaves after the first move; A, B, C and D followed up to there.
    const TChessboard* afterFirst = line.positions[1].get();
    // D ends after e2e4 and so has no move that differs: it is counted among the four that
    // followed, but not among those leaving. C continues with c7c5 where the line plays e7e5, and
    // is the single one leaving.
    ASSERT_EQ(leaving.size(), 1u);
    ASSERT_EQ(leaving.count(afterFirst), 1u);
    EXPECT_EQ(leaving[afterFirst].size(), 1u);
    EXPECT_EQ((*leaving[afterFirst].begin())->m_sName, L"C");
    EXPECT_EQ(following[afterFirst].size(), 4u);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next.count("g1f3"), 1u);
    EXPECT_EQ(next.count("f1c4"), 1u);

    // The same next move, or one variant alone, is no branching point.
    problem.m_variants[L"B"] = Variant(L"B", {"e2e4", "e7e5", "g1f3", "b8c6"});
    // The maps still hold the results of the previous call, so the empty result also shows that
    // the function clears its output first.
    ClassifyVariantsAlongLine(problem, line.Shown(), leaving, following, next);
    EXPECT_TRUE(next.empty());
    problem.m_variants.erase(L"B");
    ClassifyVariantsAlongLine(problem, line.Shown(), leaving, following, next);
    EXPECT_TRUE(next.empty());
}

// ---- Commands of the window ----

class BoardCommandsTest : public ::testing::Test {
protected:
    // Prepares the global surroundings before the window is built, since the window may use the
    // host, the startup directory and the hooks from its constructor on. Values that other tests
    // could depend on are saved first.
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("quorvane_boardcmds_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_startup = GetStartupDirectory();
        SetStartupDirectory(m_dir);
        m_language = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        // Records the text and answers without opening a dialog. The configured answer applies to
        // boxes that offer Cancel; plain notices get Ok, so setting m_confirmAnswer to Cancel does
        // not disturb them.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int buttons) {
            m_boxes.push_back(text.toStdWString());
            return int(buttons & QMessageBox::Cancel ? m_confirmAnswer : QMessageBox::Ok);
        };
        g_openWebAddressHook = [this](const std::string& url) {
            m_urls.push_back(url);
            return m_browserStarts;
        };
        // Nothing is launched. Each call overwrites the stored arguments, so they describe the
        // latest start, and a count of one refers to arguments, not to starts.
        g_startProcessHook = [this](const std::string&, const std::vector<std::string>& arguments) {
            m_started = arguments;
            return true;
        };
        m_window = std::make_unique<TMainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the host and hooks it may still call are in place. The
        // hooks capture this fixture and must be cleared before it is destroyed.
        m_window.reset();
        TMainWindow::s_messageBoxHook = nullptr;
        g_openWebAddressHook = nullptr;
        g_startProcessHook = nullptr;
        // One of the tests sets this global to simulate a paused run; resetting it here keeps it
        // from blocking commands in a later test even if that test stops early.
        g_nMainVariantRunState = 0;
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_language;
        SetStartupDirectory(m_startup);
        fs::remove_all(m_dir);
    }

    // Stores the problem under its number, replacing an earlier one, then selects and shows it and
    // loads its edit copy. The order matters, because the selection by number needs the entry in
    // the collection. The returned reference stays valid as long as the collection or another
    // owner holds the shared pointer.
    TChessProblem& AddProblem(int number, const std::string& placement, int plies) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(number);
        problem->m_description = L"Problem";
        SetUpStart(*problem, placement, plies);
        TMainWindowState& state = WindowState();
        state.m_collection.m_problems[number] = problem;
        SetCurrentProblemByNumber(number);
        ShowProblem(problem->m_pStartPosition, false, true);
        LoadProblemEditCopy(false);
        return *problem;
    }
    // Takes moves in playing order and replaces the list for that problem. The list's unique flag
    // is left alone, so a test has to set it separately.
    void SetFound(int number, std::initializer_list<const char*> playingOrder) {
        WindowState().m_foundMoves[number].m_moves = Found(playingOrder);
    }
    // Dereferences the shown position without a check, so a problem must have been added first.
    // The reference follows no later change: after another command it has to be fetched again.
    const TChessboard& Shown() const { return *WindowState().m_pShownPosition.load(); }

    THeadlessWindowHost m_host{false};
    std::unique_ptr<TMainWindow> m_window;
    fs::path m_dir, m_startup;
    int m_language = 1;
    int m_confirmAnswer = QMessageBox::Ok;
    std::vector<std::wstring> m_boxes;
    std::vector<std::string> m_urls;
    bool m_browserStarts = true;
    std::vector<std::string> m_started;
};

// A selfmate turned into a direct mate keeps at least one ply: a selfmate
// shortened to one ply would otherwise get 65,535, beyond the board stack.
// The defence depth follows a mate turned into a selfmate (its moves set
// it); a selfmate turned into a mate, or no change of type, leaves it.
TEST_F(BoardCommandsTest, ASelfmateTurnedIntoAMateKeepsAtLeastOnePly) {
    // The difference between the two types is two plies: a selfmate in 5 becomes a mate in 3 with
    // command 195, and a mate in 3 becomes a selfmate in 5 with command 196. A command that names
    // the present type changes nothing.
    struct TCase {
        int type, command, plies, expected, searchPlies;
    };
    for (const TCase& c : {TCase{2, 195, 5, 3, 9}, TCase{2, 195, 1, 1, 9}, TCase{1, 196, 3, 5, 5},
                           TCase{1, 195, 3, 3, 9}, TCase{2, 196, 5, 5, 9}}) {
        SCOPED_TRACE(c.plies);
        SCOPED_TRACE(c.command);
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", c.plies);
        problem.m_nProblemType = uint8_t(c.type);
        // The value 9 differs from all ply counts in the table, so a kept search depth cannot be
        // mistaken for one that was set anew.
        problem.m_shSearchPlies = 9;
        m_window->OnCommand(c.command);
        EXPECT_EQ(problem.m_nProblemType, c.command == 195 ? 1 : 2);
        EXPECT_EQ(problem.m_shPlies, c.expected);
        EXPECT_EQ(problem.m_shSearchPlies, c.searchPlies);
        EXPECT_EQ(Shown().m_shPliesAtRoot, c.expected);
        EXPECT_EQ(Shown().m_shPliesLeft, c.expected);
    }
}

TEST_F(BoardCommandsTest, RedoAndMoveBackWalkTheLineAndKeepTheRedoList) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    TChessboard* start = problem.m_pStartPosition;
    // There is no move to take back, so no redo entry may appear either.
    StepBackOnBoard(true, true); // at the start: nothing
    EXPECT_EQ(&Shown(), start);
    EXPECT_TRUE(GetFoundMoves(1).empty());

    SetFound(1, {"h1h7", "a8b8", "h7b7"});
    const char* placements[] = {"k7/7Q/1K6/8/8/8/8/8", "1k6/7Q/1K6/8/8/8/8/8", "1k6/1Q6/1K6/8/8/8/8/8"};
    for (int ply = 0; ply < 3; ++ply) {
        // Command 151 plays the last entry of the list and removes it, which is why the size falls
        // from 2 to 0 over the three rounds.
        m_window->OnCommand(151);
        EXPECT_EQ(Placement(Shown()), placements[ply]) << ply;
        EXPECT_EQ(GetFoundMoves(1).size(), size_t(2 - ply));
    }
    EXPECT_EQ(Shown().m_shPliesAtRoot - Shown().m_shPliesLeft, 3);
    m_window->OnCommand(151); // nothing left to redo
    EXPECT_EQ(Placement(Shown()), placements[2]);

    for (int ply = 2; ply > 0; --ply) {
        // Command 150 takes back one ply. The two rounds show the positions after the second and
        // the first move; the third step, after the loop, reaches the start.
        m_window->OnCommand(150);
        EXPECT_EQ(Placement(Shown()), placements[ply - 1]);
    }
    m_window->OnCommand(150);
    EXPECT_EQ(&Shown(), start);
    EXPECT_TRUE(m_window->m_mouseInput.bSetupFinished); // play mode at the start
    const std::vector<TAnnotatedMove> redo = GetFoundMoves(1);
    ASSERT_EQ(redo.size(), 3u);
    // Each take-back appended its move, so the list has its first order again: the opening move
    // h1h7 is at the back, ready to be redone next.
    EXPECT_TRUE(IsSameMove(redo.back().m_move, Move("h1h7")));
    EXPECT_TRUE(IsSameMove(redo.front().m_move, Move("h7b7")));

    // Two plies forward, then back to the start keeping or emptying the list.
    RedoMoveOnBoard(true);
    RedoMoveOnBoard(true);
    // With false as the first argument the two moves taken back join the one never redone, giving
    // 3 entries. With true, further down, the list ends up empty, including moves that had not
    // been replayed.
    ReturnToStartPosition(false, true);
    EXPECT_EQ(&Shown(), start);
    EXPECT_EQ(GetFoundMoves(1).size(), 3u);
    RedoMoveOnBoard(true);
    ReturnToStartPosition(true, true);
    EXPECT_EQ(&Shown(), start);
    EXPECT_TRUE(GetFoundMoves(1).empty());
}

// A redone White move gets the verdict of a move made by hand, up to the
// text for the last move of the stipulation without a mate.
TEST_F(BoardCommandsTest, RedoneWhiteMoveShowsItsVerdict) {
    AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    // Three legal moves that do not mate use up all 3 plies, so the verdict is given at the end of
    // the stipulation.
    SetFound(1, {"h1h3", "a8b8", "h3h4"});
    for (int ply = 0; ply < 3; ++ply) RedoMoveOnBoard(true);
    EXPECT_EQ(Shown().m_shPliesLeft, 0);
    // A search from the back limited to index 0 tests for a prefix; whatever follows the sentence
    // in the status text is left open.
    EXPECT_EQ(GetStatusMessage().rfind(L"Last move, no mate.", 0), 0u) << GetStatusMessage();
}

TEST_F(BoardCommandsTest, AnIllegalRedoMoveIsReportedAndLeavesTheBoard) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    // No queen move leads from h1 to a2, so the entry itself is illegal in this position.
    SetFound(1, {"h1a2"});
    m_window->OnCommand(151);
    EXPECT_EQ(&Shown(), problem.m_pStartPosition);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Illegal move");
}

// A redo that the make-move refuses (a double step under a square-colour
// restriction) drops its entry and keeps the board on the position before
// it: the refused copy is never shown.
TEST_F(BoardCommandsTest, ARefusedRedoDropsItsEntryAndKeepsTheBoard) {
    AddProblem(1, "4k3/8/8/8/8/8/4P3/4K3", 5);
    SetFound(1, {"e1d1", "e8d8", "e2e4"});
    RedoMoveOnBoard(true);
    RedoMoveOnBoard(true);
    TChessboard* before = WindowState().m_pShownPosition.load();
    // The restriction is put on the shown board only now, after two moves were redone normally, so
    // it can affect e2e4 alone.
    before->m_nMoveRestriction = 1;
    // A text left from before makes it visible that the refused move clears the status line.
    SetStatusMessage(L"old");
    RedoMoveOnBoard(true);
    EXPECT_EQ(&Shown(), before);
    EXPECT_EQ(Placement(Shown()), "3k4/8/8/8/8/8/4P3/3K4");
    EXPECT_TRUE(GetFoundMoves(1).empty());
    EXPECT_EQ(GetStatusMessage(), L"");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(BoardCommandsTest, ATakeBackHonoursTheUniqueFlagOfTheFoundMovesList) {
    const struct {
        uint8_t unique;
        size_t expected;
    } cases[] = {{0, 2}, {1, 1}};
    for (const auto& c : cases) {
        TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
        SetFound(1, {"h1h7"});
        m_window->OnCommand(151);
        // The take-back needs a played move; if the redo had failed, the checks after it would say
        // nothing about the flag.
        ASSERT_NE(&Shown(), problem.m_pStartPosition);
        // The move made again is still listed when the take-back comes.
        SetFound(1, {"h1h7"});
        WindowState().m_foundMoves[1].m_bUnique = c.unique;
        m_window->OnCommand(150);
        EXPECT_EQ(&Shown(), problem.m_pStartPosition);
        const std::vector<TAnnotatedMove> found = GetFoundMoves(1);
        ASSERT_EQ(found.size(), c.expected) << int(c.unique);
        // The two texts tell the entries apart. Without the flag the taken-back move is appended
        // in its own notation, "Qh1-h7"; with it, the entry already listed as "h1h7" is kept and
        // no second one is added.
        EXPECT_EQ(found.back().m_sText, c.unique ? "h1h7" : "Qh1-h7");
    }
}

TEST_F(BoardCommandsTest, UndoAndRedoWalkTheHistoryOfTransforms) {
    TChessProblem& problem = AddProblem(1, "1k6/8/8/8/8/8/8/R3K3", 3);
    const std::string original = "1k6/8/8/8/8/8/8/R3K3";
    m_window->OnCommand(296); // right
    const std::string shifted = Placement(*problem.m_pStartPosition);
    EXPECT_EQ(shifted, "2k5/8/8/8/8/8/8/1R3K2");
    m_window->OnCommand(139); // rotate
    const std::string rotated = Placement(*problem.m_pStartPosition);
    m_window->OnCommand(138); // swap colours
    const std::string swapped = Placement(*problem.m_pStartPosition);
    EXPECT_EQ(problem.m_description, L"B&Wh.swapped: Rotated 90\u00B0: Problem");
    // One entry per transform, so three undo commands lead back to the original diagram and
    // description.
    EXPECT_EQ(WindowState().m_undo.size(), 3u);

    const std::string backwards[] = {rotated, shifted, original};
    for (const std::string& expected : backwards) {
        m_window->OnCommand(208);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), expected);
    }
    EXPECT_EQ(problem.m_description, L"Problem");
    // An empty history makes the command do nothing; the diagram stays as it is.
    m_window->OnCommand(208); // nothing more to undo
    EXPECT_EQ(Placement(*problem.m_pStartPosition), original);

    const std::string forwards[] = {shifted, rotated, swapped};
    for (const std::string& expected : forwards) {
        m_window->OnCommand(209);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), expected);
    }
    EXPECT_EQ(problem.m_description, L"B&Wh.swapped: Rotated 90\u00B0: Problem");
    // A new change after an undo empties the redo side.
    m_window->OnCommand(208);
    // The preceding undo left the colour swap available for redo. Shifting up starts a new branch
    // of the history, and a redo of the old swap would no longer fit the diagram.
    m_window->OnCommand(297);
    EXPECT_TRUE(WindowState().m_redo.empty());
    EXPECT_TRUE(IsProblemModified());
}

// A piece pushed off the board is lost, without a word; the undo entry of
// the shift brings it back.
TEST_F(BoardCommandsTest, AShiftDropsThePiecesPushedOffAndItsUndoBringsThemBack) {
    // Black king a8, White king b6, queen h1.
    const std::string placement = "k7/8/1K6/8/8/8/8/7Q";
    const struct {
        int command;
        const char* shifted;
    } cases[] = {
        {295, "8/8/K7/8/8/8/8/6Q1"},   // left: the black king goes
        {296, "1k6/8/2K5/8/8/8/8/8"},  // right: the queen goes
        {297, "8/1K6/8/8/8/8/7Q/8"},   // up: the black king goes
        {305, "8/k7/8/1K6/8/8/8/8"},   // down: the queen goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TChessProblem& problem = AddProblem(1, placement, 3);
        m_boxes.clear();
        // Reports through the host add up over the rounds of the loop, so the count before the
        // command is compared instead of zero.
        const size_t events = m_host.Events().size();
        m_window->OnCommand(c.command);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), c.shifted);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(m_host.Events().size(), events);
        // The shift adds one entry that holds the diagram before the loss; the piece could not be
        // recovered by shifting in the opposite direction.
        ASSERT_EQ(WindowState().m_undo.size(), 1u);
        m_window->OnCommand(208);
        EXPECT_EQ(Placement(*problem.m_pStartPosition), placement);
    }
}

// A transform whose diagram cannot be solved (a pawn turned onto the eighth
// rank) is only repainted; the next check of the diagram reports it.
TEST_F(BoardCommandsTest, ATransformThatLeavesNoSolvablePositionIsOnlyRepainted) {
    // The rotation turns the pawn of a2 onto b8.
    TChessProblem& problem = AddProblem(1, "4k3/8/8/8/8/8/P7/4K3", 3);
    // Command 137 toggles position setting, so it is sent only when the mode is on. The test needs
    // to start outside it, where a transform could be expected to check the diagram.
    if (IsPositionSettingMode()) m_window->OnCommand(137);
    ASSERT_FALSE(IsPositionSettingMode());
    const size_t warnings = m_host.Events().size();
    m_window->OnCommand(139);
    // A clockwise turn maps file f and rank r, counted from 0, to file r and rank 7 - f. The pawn
    // of a2 (0, 1) lands on (1, 7), which is b8; the kings of e1 and e8 land on a4 and h4.
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "1P6/8/8/8/K6k/8/8/8");
    EXPECT_FALSE(IsPositionSettingMode());
    EXPECT_EQ(m_host.Events().size(), warnings);
    EXPECT_TRUE(m_boxes.empty());
    m_window->OnCommand(137); // into position setting
    m_window->OnCommand(137); // leaving it checks the diagram: the reason is shown
    EXPECT_FALSE(IsPositionSettingMode());
    // The reason arrives through the window host and not through the message box hook, so it is
    // looked for among the events.
    ASSERT_EQ(m_host.Events().size(), warnings + 1);
    EXPECT_EQ(m_host.Events().back().m_text, L"Pawns cannot occupy 1st nor 8th line of the chessboard.");
}

TEST_F(BoardCommandsTest, ASolveOfARefusedDiagramStopsAtTheRefusalAndTheTransformCanBeUndone) {
    // The rotation turns the pawn of a2 onto b8; the start of the solve
    // checks the diagram, which is refused once: the solve ends there.
    TChessProblem& problem = AddProblem(1, "4k3/8/8/8/8/8/P7/4K3", 3);
    if (IsPositionSettingMode()) m_window->OnCommand(137);
    m_window->OnCommand(139);
    ASSERT_FALSE(IsPositionSettingMode());
    m_window->OnCommand(140);
    // Waits at most 400 times 5 ms, about two seconds, for the solver threads to end. Events are
    // processed meanwhile because the window's thread may have to handle what the solver posts
    // before the solving state is cleared.
    for (int i = 0; i < 400 && (CountSolverThreads(1) != 0 || IsCurrentProblemBeingSolved()); ++i) {
        QCoreApplication::processEvents();
        usleep(5000);
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(IsCurrentProblemBeingSolved());
    const auto events = m_host.Events();
    // The total is compared, not a difference: the rotation must have reported nothing, and the
    // solve must have reported the refusal once.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_text, L"Pawns cannot occupy 1st nor 8th line of the chessboard.");
    EXPECT_TRUE(m_boxes.empty());
    m_window->OnCommand(208);
    EXPECT_EQ(Placement(*problem.m_pStartPosition), "4k3/8/8/8/8/8/P7/4K3");
}

TEST_F(BoardCommandsTest, TransformsRefuseDuringAnalysisAndAskAwayFromTheStart) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    const std::string original = Placement(*problem.m_pStartPosition);
    // Any transform is refused in this state without a question, and no undo entry may be left for
    // a change that did not happen.
    g_nMainVariantRunState = 2; // a paused main-variant run
    m_window->OnCommand(295);
    EXPECT_EQ(Placement(*problem.m_pStartPosition), original);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Analysis pending - position modification is not possible");
    EXPECT_TRUE(WindowState().m_undo.empty());
    g_nMainVariantRunState = 0;

    SetFound(1, {"h1h7"});
    RedoMoveOnBoard(true);
    m_boxes.clear();
    // Away from the start the transform asks first, as it needs the starting position. Cancel
    // leaves both the played position and the start diagram untouched.
    m_confirmAnswer = QMessageBox::Cancel;
    m_window->OnCommand(139);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(L"starting position"), std::wstring::npos);
    EXPECT_NE(&Shown(), problem.m_pStartPosition);
    EXPECT_EQ(Placement(*problem.m_pStartPosition), original);

    m_confirmAnswer = QMessageBox::Ok;
    m_window->OnCommand(139);
    EXPECT_EQ(&Shown(), problem.m_pStartPosition);
    EXPECT_NE(Placement(*problem.m_pStartPosition), original);
    // Agreeing discards the move list, since moves recorded for the old diagram need not be legal
    // in the turned one.
    EXPECT_TRUE(GetFoundMoves(1).empty());
    m_window->OnCommand(208);
    EXPECT_EQ(Placement(*problem.m_pStartPosition), original);
}

// A game's played position is edited only after the question: a Cancel
// keeps the moves and the played position shown; the mode is entered and
// takes effect on the start position.
TEST_F(BoardCommandsTest, ACancelledEditOfAGamePositionKeepsThePlayedPositionShown) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    if (IsPositionSettingMode()) m_window->OnCommand(137);
    ASSERT_FALSE(IsPositionSettingMode());
    problem.m_nProblemType = 4;
    const std::string original = Placement(*problem.m_pStartPosition);
    SetFound(1, {"h1h7"});
    RedoMoveOnBoard(true);
    const TChessboard* played = &Shown();
    ASSERT_NE(played, problem.m_pStartPosition);
    m_boxes.clear();
    m_confirmAnswer = QMessageBox::Cancel;
    m_window->OnCommand(137);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(L"start editting current position"), std::wstring::npos);
    EXPECT_EQ(&Shown(), played);
    EXPECT_EQ(Placement(*problem.m_pStartPosition), original);
    // Cancel answers the question about taking over the played position; it does not stop the mode
    // from being switched on.
    EXPECT_TRUE(IsPositionSettingMode());
    m_confirmAnswer = QMessageBox::Ok;
}

// The take-back before a transform walks back the moves of the line only: a
// board on another root stays where it is, and the start position changes.
TEST_F(BoardCommandsTest, ATransformLeavesABoardOnAnotherRootWhereItIs) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    const std::string original = Placement(*problem.m_pStartPosition);
    // A copy with no parent is a root of its own: the way back from it never reaches the problem's
    // start position.
    TChessboard other = *problem.m_pStartPosition;
    other.m_pParent = nullptr;
    ShowProblem(&other, false, true);
    m_window->OnCommand(139);
    EXPECT_EQ(&Shown(), &other);
    EXPECT_NE(Placement(*problem.m_pStartPosition), original);
    EXPECT_EQ(Placement(other), original);
    // The copy is a local object, so the window must be pointed back at the problem's board before
    // it goes out of scope.
    ShowProblem(problem.m_pStartPosition, false, true);
}

TEST_F(BoardCommandsTest, UndoWhileSolvingRestoresOnlyTextChanges) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    TChessboard& start = *problem.m_pStartPosition;
    PushUndoEntryWithDescription(start, L"Before");
    problem.m_description = L"After";
    // Rounded up to whole moves, (3 + 1) / 2 and (4 + 1) / 2 both give 2, so this change does not
    // stand in the way of an undo during solving.
    problem.m_shPlies = 4; // still two moves, as the entry's 3 plies
    // Marks the problem as being solved without starting a solver, which is enough for the
    // commands to apply their restrictions.
    SetProblemSolving(true, 1);
    EXPECT_TRUE(CanUndoWhileSolving());
    m_window->OnCommand(208);
    EXPECT_EQ(problem.m_description, L"Before");

    // A change of the squares cannot be undone while solving.
    PushUndoSnapshot(start, true, nullptr, nullptr);
    // Index 7 is h1, the queen's square. The snapshot now differs from the board in its squares,
    // and restoring it would change the diagram under a running solve.
    start.m_aSquares[7] = 0;
    EXPECT_FALSE(CanUndoWhileSolving());
    m_window->OnCommand(208);
    EXPECT_EQ(start.m_aSquares[7], 0);
    SetProblemSolving(false, 1);
}

TEST(PositionEditHistory, TagSetsDifferBySizeOrName) {
    EXPECT_FALSE(TagSetsDiffer({L"a", L"b"}, {L"a", L"b"}));
    EXPECT_TRUE(TagSetsDiffer({L"a"}, {L"a", L"b"}));
    // Sets of equal size still differ when one name does, so comparing the sizes is not enough.
    EXPECT_TRUE(TagSetsDiffer({L"a", L"c"}, {L"a", L"b"}));
}

TEST(DatabaseLookUp, AddressesListKingsFirstThenPiecesInSquareOrder) {
    TChessboard board{};
    bool castling = false, enPassant = false;
    ASSERT_TRUE(SetupFromFEN(board, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", castling, enPassant));
    // The king of e1 comes before the queen of d1 although d1 is the lower square. The two sites
    // use different piece letters: white queen and black king are wQ and bK with 'Y', but wD and
    // sK with 'P'. Quotes and spaces are percent-encoded.
    EXPECT_EQ(BuildDatabaseLookUpUrl(board.m_aSquares, 'Y'),
              "https://www.yacpdb.org/#q/Matrix(%22wKe1%20wQd1%20bKe8%22)/1");
    ASSERT_TRUE(SetupFromFEN(board, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", castling, enPassant));
    const std::string pdb = BuildDatabaseLookUpUrl(board.m_aSquares, 'P');
    const std::string prefix = "https://pdb.dieschwalbe.de/search.jsp?expression=POSITION%3D%27";
    ASSERT_EQ(pdb.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(pdb.substr(prefix.size()),
              "wKe1%20wTa1%20wSb1%20wLc1%20wDd1%20wLf1%20wSg1%20wTh1%20wBa2%20wBb2%20wBc2%20wBd2%20wBe2%20wBf2"
              "%20wBg2%20wBh2%20sKe8%20sBa7%20sBb7%20sBc7%20sBd7%20sBe7%20sBf7%20sBg7%20sBh7%20sTa8%20sSb8"
              "%20sLc8%20sDd8%20sLf8%20sSg8%20sTh8%27");
    // A site letter that is not known gives an empty address instead of falling back to one of the
    // others.
    EXPECT_EQ(BuildDatabaseLookUpUrl(board.m_aSquares, 'X'), "");
}

TEST_F(BoardCommandsTest, LookUpOpensTheAddressAndNewInstanceGetsATempFile) {
    AddProblem(7, "4k3/8/8/8/8/8/8/3QK3", 3);
    m_window->OnCommand(233);
    ASSERT_EQ(m_urls.size(), 1u);
    EXPECT_EQ(m_urls[0], "https://www.yacpdb.org/#q/Matrix(%22wKe1%20wQd1%20bKe8%22)/1");
    EXPECT_TRUE(m_boxes.empty());
    // A lookup that cannot start a browser shows nothing.
    m_browserStarts = false;
    m_window->OnCommand(233);
    // The second address was handed to the hook, which reported failure, so the attempt is made
    // and its failure stays silent.
    EXPECT_EQ(m_urls.size(), 2u);
    EXPECT_TRUE(m_boxes.empty());

    // The file goes to "tmp" of the working directory, which the new instance shares.
    const fs::path working = fs::current_path();
    // The started process is given a path relative to the working directory. Moving into the test
    // directory keeps the file out of the real one, and the old directory is set again right after
    // the command.
    fs::current_path(m_dir);
    g_nContextMenuPlyIndex = -1;
    {
        // No line under the mouse: the squares last previewed, here the board's.
        std::lock_guard lock(g_csWindowState);
        g_shPreviewLine = -1;
        // The preview buffer holds one byte for each of the 64 squares and is shared, so it is
        // written under the window state lock.
        std::memcpy(g_aPreviewSquares, Shown().m_aSquares, 64);
    }
    m_window->OnCommand(252);
    fs::current_path(working);
    ASSERT_EQ(m_started.size(), 1u);
    const fs::path written(m_started[0]);
    // The name is made of the problem number and a counter, here 7 and 1. Only the beginning is
    // compared.
    EXPECT_EQ(written.filename().string().rfind("7_1.cp", 0), 0u);
    EXPECT_EQ(written.parent_path().filename(), "tmp");
    std::ifstream file(m_dir / written, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind("UTF-8\n\n1 ", 0), 0u);
    EXPECT_NE(text.str().find("4k3/8/8/8/8/8/8/3QK3"), std::string::npos);
    fs::current_path(m_dir);
    m_window->OnCommand(252); // the next free number
    fs::current_path(working);
    // The file of the first call still exists, so the counter goes on to 2 and the earlier file is
    // not overwritten.
    EXPECT_EQ(fs::path(m_started[0]).filename().string().rfind("7_2.cp", 0), 0u);
}

// The one progress line of the problem, the queen's step h1-h2, in the panel.
TProgressLineEntry ShowQueenStepLine(TChessProblem& problem, int16_t threadId = 0) {
    TProgressLineEntry line{};
    // Index 7 is h1 and 15 is h2, one rank or eight squares further.
    line.m_move = TChessMove{7, 15, 0, 0};
    line.m_sText = "Qh1-h2";
    line.m_shPliesLeft = 3;
    line.m_shDepth = 1;
    line.m_shThreadId = threadId;
    std::memcpy(line.m_aSquares, problem.m_pStartPosition->m_aSquares, 64);
    // The entry carries the position after its move: the queen is copied to h2 and h1 is emptied,
    // while the problem's own board keeps her on h1.
    line.m_aSquares[15] = line.m_aSquares[7];
    line.m_aSquares[7] = 0;
    std::lock_guard lock(g_csWindowState);
    g_progressPanelData.m_bPlainTextMode = false;
    g_bShowStatusText = 1;
    g_sStatusText = L"Solving";
    // A raw pointer into the test's problem. Tests that use this helper set it to null and clear
    // the line list before they end, so the panel does not refer to a destroyed problem.
    g_progressPanelData.m_pFiguresProblem = &problem;
    g_aProgressLine = {line};
    return line;
}

// That line painted and under the mouse.
bool HoverQueenStepLine(TChessProblem& problem, TProgressLineEntry& line, bool& bRedraw) {
    line = ShowQueenStepLine(problem);
    const QRect panel(QPoint(55, 470), QPoint(610, 502));
    QImage image(640, 600, QImage::Format_RGB32);
    // The panel learns where its lines are while painting, so an offscreen paint has to come
    // before the hit test; without it there would be no rectangle to aim at.
    QPainter painter(&image);
    ProgressPanel().Paint(painter, panel, problem.m_pStartPosition, QPoint(435, 130));
    painter.end();
    if (ProgressPanel().PaintedLines().size() != 1u) return false;
    const TRect r = ProgressPanel().PaintedLines()[0].m_rect;
    bRedraw = false;
    // The line's rectangle is relative to the panel, hence the panel's left and top are added to
    // its centre to get the mouse position.
    ProgressPanel().HitTest(int16_t(panel.left() + (r.left + r.right) / 2), int16_t(panel.top() + (r.top + r.bottom) / 2),
                            &bRedraw);
    return ProgressPanel().HoveredLine() == 0;
}

// While the mouse rests on a progress line the board shows that line's
// position, and the id is that position's.
TEST_F(BoardCommandsTest, PositionIdOfAHoveredProgressLineNamesItsPosition) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/7Q", 3);
    TProgressLineEntry line;
    bool bRedraw = false;
    ASSERT_TRUE(HoverQueenStepLine(problem, line, bRedraw));

    m_window->OnCommand(183);
    ASSERT_EQ(m_boxes.size(), 1u);
    // For a hovered line the text is built from its squares with no board behind them, and so has
    // no FEN line.
    EXPECT_EQ(m_boxes[0], Utf8ToWide(BuildPositionIdText(line.m_aSquares, false, nullptr)));
    EXPECT_EQ(m_boxes[0].find(L"FEN code"), std::wstring::npos);

    // Ending the hover brings the command back to the board, whose text does contain the FEN code,
    // with the queen still on h1.
    ProgressPanel().MouseLeft(&bRedraw);
    m_boxes.clear();
    m_window->OnCommand(183);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(L"\n FEN code: k7/8/1K6/8/8/8/8/7Q"), std::wstring::npos);
    std::lock_guard lock(g_csWindowState);
    g_aProgressLine.clear();
    g_progressPanelData.m_pFiguresProblem = nullptr;
}

// The new instance opens the position of the progress line under the mouse,
// with the plies of that line, not the board's.
TEST_F(BoardCommandsTest, NewInstanceGetsThePositionOfTheHoveredProgressLine) {
    TChessProblem& problem = AddProblem(3, "k7/8/1K6/8/8/8/8/7Q", 3);
    TProgressLineEntry line;
    bool bRedraw = false;
    ASSERT_TRUE(HoverQueenStepLine(problem, line, bRedraw));

    const fs::path working = fs::current_path();
    fs::current_path(m_dir);
    m_window->OnCommand(252);
    fs::current_path(working);
    ProgressPanel().MouseLeft(&bRedraw);
    {
        std::lock_guard lock(g_csWindowState);
        g_aProgressLine.clear();
        g_progressPanelData.m_pFiguresProblem = nullptr;
    }
    ASSERT_EQ(m_started.size(), 1u);
    std::ifstream file(m_dir / fs::path(m_started[0]), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // The queen on h2 after one ply: "After 1 move(s)" and #2 left.
    EXPECT_NE(text.str().find("k7/8/1K6/8/8/8/7Q/8"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("After 1* move(s)"), std::string::npos) << text.str();
}

// Clicks the item of the popup menu that the window opens next, or closes
// the menu when the item is missing or chooses nothing.
void ClickInNextPopup(const QString& item, int tries = 50) {
    // Must be called before the menu opens, because the call that opens it returns after the menu
    // has closed; the timer fires in between. If no popup is active yet it tries again, up to 50
    // times at 100 ms, or about five seconds.
    QTimer::singleShot(100, [item, tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (tries > 1) ClickInNextPopup(item, tries - 1);
            return;
        }
        for (QAction* action : menu->actions())
            if (action->text() == item && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        ADD_FAILURE() << "no item " << item.toStdString();
        // A missing or disabled item is recorded as a failure, and the menu is closed so that the
        // test does not hang in it.
        menu->close();
    });
}

// The commands of a progress line's menu act on the line under the mouse
// when the menu opened, though the real popup ends the hover as it opens
// (the window gets a leave event).
TEST_F(BoardCommandsTest, ProgressLineMenuCommandsActOnTheLineUnderTheMouse) {
    TChessProblem& problem = AddProblem(3, "k7/8/1K6/8/8/8/8/7Q", 3);
    const TProgressLineEntry line = ShowQueenStepLine(problem, 2);
    const uint8_t manual = EnableManualEngineControl.load();
    EnableManualEngineControl = 1; // the skip items are enabled
    SetProblemSolving(true, 3);
    // Here the real window paints the panel, so the rectangles come from its own layout and not
    // from an offscreen image.
    m_window->show();
    m_window->repaint();
    QApplication::processEvents();
    const QRect panel = ProgressPanel().PanelRect();
    ASSERT_EQ(ProgressPanel().PaintedLines().size(), 1u);
    const TRect r = ProgressPanel().PaintedLines()[0].m_rect;
    const int x = panel.left() + (r.left + r.right) / 2, y = panel.top() + (r.top + r.bottom) / 2;

    const std::string afterOnePly = "k7/8/1K6/8/8/8/7Q/8";
    const struct {
        const char* item;
        std::function<void()> check;
    } cases[] = {
        {"Copy FEN of the position to clipboard",
         [&] { EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), afterOnePly); }},
        {"Copy position to clipboard",
         [&] {
             const std::string text = QGuiApplication::clipboard()->text().toStdString();
             EXPECT_NE(text.find(afterOnePly), std::string::npos) << text;
             EXPECT_NE(text.find("After 1* move(s)"), std::string::npos) << text;
         }},
        {"Display position in new instance of program",
         [&] {
             ASSERT_EQ(m_started.size(), 1u);
             std::ifstream file(m_dir / fs::path(m_started[0]), std::ios::binary);
             std::stringstream text;
             text << file.rdbuf();
             EXPECT_NE(text.str().find(afterOnePly), std::string::npos) << text.str();
             EXPECT_NE(text.str().find("After 1* move(s)"), std::string::npos) << text.str();
         }},
        {"Skip to analysis of next move",
         [&] {
             EXPECT_EQ(problem.m_nRunState.load(), RS_HAND_OVER);
             EXPECT_EQ(problem.m_shHandOverMoveNumber, 3);
             // The stop target is the thread id given to the progress line above, which shows that
             // the command reached the solver thread of that line.
             EXPECT_EQ(problem.m_nStopTargetId.load(), 2);
         }},
    };
    int dx = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Replaces what the previous case copied; otherwise a command that copies nothing could
        // pass on the old text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        m_started.clear();
        // The pointer rests on the line (window coordinates include the menu bar).
        QTest::mouseMove(m_window.get(), QPoint(x + ++dx, y + m_window->PaintOriginY()));
        QApplication::processEvents();
        ASSERT_EQ(ProgressPanel().HoveredLine(), 0);
        ClickInNextPopup(QString::fromLatin1(c.item));
        const fs::path working = fs::current_path();
        fs::current_path(m_dir);
        m_window->HandleRightButtonDown(x, y, false);
        fs::current_path(working);
        c.check();
    }
    // The solving mark and the global engine setting were changed for the menu items and are put
    // back before the window is torn down.
    SetProblemSolving(false, 3);
    EnableManualEngineControl = manual;
    std::lock_guard lock(g_csWindowState);
    g_aProgressLine.clear();
    g_progressPanelData.m_pFiguresProblem = nullptr;
}

TEST_F(BoardCommandsTest, PositionSummaryCountsPiecesAndTheIdNamesThePosition) {
    TChessProblem& problem = AddProblem(1, "k7/8/1K6/8/8/8/8/8", 3);
    ShowPositionSummary(*problem.m_pStartPosition);
    // The summary reads White pieces + Black pieces with the kings included, so two bare kings
    // give 1+1.
    EXPECT_EQ(GetStatusMessage(), L"1+1");
    SetUpStart(problem, "k7/8/1K6/8/8/8/8/7Q", 3);
    ShowPositionSummary(*problem.m_pStartPosition);
    EXPECT_EQ(GetStatusMessage(), L"2+1");
    SetUpStart(problem, "k7/8/1K6/8/8/8/8/Q6r", 3); // the black king in check
    ShowPositionSummary(*problem.m_pStartPosition);
    EXPECT_EQ(GetStatusMessage(), L"2+2");

    const std::string text = BuildPositionIdText(problem.m_pStartPosition->m_aSquares, true, problem.m_pStartPosition);
    EXPECT_EQ(text.rfind(" Id: ", 0), 0u);
    EXPECT_NE(text.find("\n Id (as a unique file name): "), std::string::npos);
    // The FEN line appears when a board is passed along with the squares; the hover test above
    // relies on its absence when the board is null.
    EXPECT_NE(text.find("\n FEN code: k7/8/1K6/8/8/8/8/Q6r"), std::string::npos);
    // Switches the texts to Polish for the last check; TearDown sets the saved language again.
    LanguageId = 0;
    EXPECT_NE(BuildPositionIdText(problem.m_pStartPosition->m_aSquares, false, nullptr)
                  .find("\n Id (jako unikalna nazwa pliku): "),
              std::string::npos);
}

TEST(ProgressPanelSize, HeightFollowsThePliesOfTheShownProblem) {
    const struct {
        bool extended;
        int plies, height;
    } cases[] = {{false, 3, 557}, {true, 3, 639}, {true, 60, 639}, {true, 61, 709},
                 {true, 128, 709}, {true, 129, 959}, {false, 300, 557}};
    // Without the extended panel the height stays 557 however many plies there are. Extended, it
    // grows in steps: 639 up to 60 plies, 709 from 61 to 128 and 959 from 129 on, so the table
    // tests both sides of each limit.
    for (const auto& c : cases) EXPECT_EQ(ProgressPanelWindowHeight(c.extended, c.plies), c.height) << c.plies;
}

TEST_F(BoardCommandsTest, NewGameProblemStartsFromTheInitialPosition) {
    TChessProblem& old = AddProblem(4, "k7/8/1K6/8/8/8/8/7Q", 3);
    // A move comment being edited is closed with the old problem.
    TProblemVariant& variant = old.m_variants[L"v"];
    variant.m_sName = L"v";
    variant.m_moves.push_back(TVariantMove{Move("h1h7"), "Qh7", L""});
    // The target is the variant's key and the index of the move, so the variant and its one move
    // have to exist before the editor opens.
    SetCommentEditTarget(L"v", 0);
    OpenCommentEdit();
    ASSERT_TRUE(IsAnyInPlaceEditorOpen());
    m_window->OnCommand(166);
    EXPECT_FALSE(IsAnyInPlaceEditorOpen());
    TChessProblem* problem = CurrentProblem();
    ASSERT_NE(problem, nullptr);
    // The new problem gets the number after the existing 4.
    EXPECT_EQ(problem->m_nNumber, 5u);
    EXPECT_EQ(problem->m_nProblemType, 4);
    EXPECT_EQ(problem->m_shPlies, 255);
    EXPECT_EQ(Placement(*problem->m_pStartPosition), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    // The new start position must be on the board at once, since the old problem's position is no
    // longer the current one.
    EXPECT_EQ(&Shown(), problem->m_pStartPosition);
    EXPECT_FALSE(m_window->m_mouseInput.bSetupFinished);
}

} // namespace
