#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

#include <QString>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "board/chessboard.h"
#include "gui/about_text.h"
#include "gui/board_input.h"
#include "gui/commands.h"
#include "gui/description_fitting.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/problem_links.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/variant_commands.h"
#include "gui/window_services.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/problem_file.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

// White Kg6, Ra1, Black Kh8, mate in two.
constexpr const char* kProblemFile = "1 #2\n{\n\tDescription: Rook mate\n\tFEN: 7k/8/6K1/8/8/8/8/R7\n}\n";

class VariantCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDirectory = fs::current_path();
        m_previousStartup = GetStartupDirectory();
        m_dir = fs::temp_directory_path() / ("quorvane_variants_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        SetStartupDirectory(m_dir);
        g_pWindowHost.store(&m_host);
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        ResetWindowState();
        WindowState().m_hooks = TWindowStateHooks{};
        g_variantListEditorHook = nullptr;
        g_pVariantToRename.reset();
        std::ofstream(m_dir / "problems.cp") << kProblemFile;
        Open();
    }
    void TearDown() override {
        StopVariantAnimation();
        g_bRegressionTestRunning = 0;
        g_variantListEditorHook = nullptr;
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
        fs::current_path(m_previousDirectory);
        SetStartupDirectory(m_previousStartup);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void Open() {
        ResetWindowState();
        TMainWindowState& state = WindowState();
        LoadProblemFile(m_dir / "problems.cp", state.m_collection.m_problems, false);
        SetCurrentProblemByNumber(1);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
    }
    static TChessProblem& Problem() { return *CurrentProblem(); }
    static const TChessboard* Shown() { return WindowState().m_pShownPosition.load(); }
    // Plays long-notation moves on the board from the shown position.
    static void Play(const std::vector<std::string>& moves) {
        for (const std::string& text : moves) {
            TChessboard* next = MakeMove(*Shown(), text);
            ASSERT_NE(next, nullptr) << text;
            ShowProblem(next, false, true);
        }
    }
    static std::vector<std::string> MoveTexts(const TProblemVariant& variant) {
        std::vector<std::string> texts;
        for (const TVariantMove& m : variant.GetMoves()) texts.push_back(m.m_sText);
        return texts;
    }
    static std::vector<std::string> LineToShown() {
        std::vector<std::string> texts;
        for (const TChessboard* p = Shown(); p && p->m_pParent; p = p->m_pParent) {
            TChessMove move;
            std::string text;
            p->GetLastMoveText(move, text);
            texts.insert(texts.begin(), text);
        }
        return texts;
    }
    static bool Commit(uint8_t mode, const std::wstring& text) {
        g_nVariantEditorMode = mode;
        return CommitVariantListEditor(text);
    }
    std::vector<std::wstring> Infos() const {
        std::vector<std::wstring> texts;
        for (const auto& e : m_host.Events())
            if (e.m_kind == L"information") texts.push_back(e.m_text);
        return texts;
    }
    static TProblemVariant MakeVariant(const std::wstring& name, const std::vector<TChessMove>& moves,
                                       const std::vector<std::string>& texts) {
        TProblemVariant v;
        v.m_sName = name;
        for (size_t i = 0; i < moves.size(); ++i) v.m_moves.push_back(TVariantMove{moves[i], texts[i], L""});
        return v;
    }

    THeadlessWindowHost m_host{true};
    fs::path m_dir, m_previousDirectory, m_previousStartup;
    int32_t m_nLanguage = 1;
};

const std::vector<std::string> kMainLine = {"Ra1-a7", "Kh8-g8", "Ra7-a8"};
const std::vector<std::string> kSideLine = {"Kg6-f6", "Kh8-h7", "Ra1-h1"};

TEST_F(VariantCommandsTest, VariantsAreSavedShownRenamedRemovedAndSurviveTheFile) {
    // Save as main variant with no move made does nothing.
    SaveMovesAsMainVariant();
    EXPECT_TRUE(Problem().m_variants.empty());

    Play(kMainLine);
    SaveMovesAsMainVariant();
    ASSERT_EQ(Problem().m_variants.count(L"Main variant"), 1u);
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"Main variant")), kMainLine);
    EXPECT_EQ(WindowState().m_undo.size(), 1u);

    // A second line saved under a typed name; braces are dropped.
    PlayMainVariant(true, true, false, true);
    EXPECT_EQ(Shown(), Problem().m_pStartPosition);
    Play(kSideLine);
    EXPECT_TRUE(Commit(VEM_SAVE_AS, L"  {Side}  "));
    ASSERT_EQ(Problem().m_variants.count(L"Side"), 1u);
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"Side")), kSideLine);

    // Show: the variant is played, then the board goes back with the moves as redo list.
    EXPECT_TRUE(Commit(VEM_SHOW, L"Side"));
    EXPECT_EQ(Shown(), Problem().m_pStartPosition);
    std::vector<TAnnotatedMove> found = GetFoundMoves(1);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back().m_sText, "Kg6-f6");
    EXPECT_EQ(found.front().m_sText, "Ra1-h1");

    // Shown without stepping back: the board ends on the last move.
    EXPECT_TRUE(PlayOnBoard(Problem().m_variants.at(L"Main variant"), false, false, true));
    EXPECT_EQ(LineToShown(), kMainLine);
    EXPECT_EQ(Shown()->m_shPliesLeft, 0);

    // Rename (the line on the board follows "Side" further than the main variant).
    PlayMainVariant(true, true, false, true);
    Play({"Kg6-f6", "Kh8-h7"});
    ASSERT_TRUE(PrepareVariantToRename());
    EXPECT_EQ(*g_pVariantToRename, L"Side");
    EXPECT_TRUE(Commit(VEM_RENAME, L"Side line"));
    EXPECT_EQ(Problem().m_variants.count(L"Side"), 0u);
    ASSERT_EQ(Problem().m_variants.count(L"Side line"), 1u);
    EXPECT_EQ(Problem().m_variants.at(L"Side line").m_sName, L"Side line");

    // Through the file and back.
    Problem().m_variants[L"Side line"].m_moves[0].m_sComment = L"quiet";
    WriteProblemFile(m_dir / "saved.cp", WindowState().m_collection.m_problems);
    TProblemMap reread;
    LoadProblemFile(m_dir / "saved.cp", reread, false);
    ASSERT_EQ(reread.count(1), 1u);
    EXPECT_TRUE(AreProblemVariantMapsEqual(reread.at(1)->m_variants, Problem().m_variants));

    // Remove with Yes; the problem keeps the other variant.
    EXPECT_TRUE(Commit(VEM_REMOVE, L"Side line"));
    EXPECT_EQ(Problem().m_variants.count(L"Side line"), 0u);
    EXPECT_EQ(Problem().m_variants.size(), 1u);
    // Undo brings it back.
    Undo();
    EXPECT_EQ(Problem().m_variants.count(L"Side line"), 1u);
}

TEST_F(VariantCommandsTest, AnimationPlaysTheMainVariantOnItsThread) {
    Play(kMainLine);
    SaveMovesAsMainVariant();
    PlayMainVariant(true, true, false, true);
    g_bRegressionTestRunning = 1; // the short delay
    ASSERT_TRUE(StartVariantAnimation(nullptr));
    EXPECT_FALSE(StartVariantAnimation(nullptr)); // one at a time
    JoinVariantAnimation();
    EXPECT_EQ(g_nVariantAnimationState.load(), 0);
    EXPECT_EQ(LineToShown(), kMainLine);
    EXPECT_TRUE(GetFoundMoves(1).empty());

    // A stop request ends the animation before the end of the variant.
    PlayMainVariant(true, true, false, true);
    ASSERT_TRUE(StartVariantAnimation(&Problem().m_variants.at(L"Main variant")));
    g_bStopVariantAnimation = 1;
    JoinVariantAnimation();
    EXPECT_LT(LineToShown().size(), kMainLine.size());
    EXPECT_EQ(g_nVariantShowsInProgress.load(), 0);
}

// Holds the first task another thread hands to the window until released,
// so that the window's own work comes first.
class TGateHost : public THeadlessWindowHost {
public:
    explicit TGateHost(std::thread::id gui) : THeadlessWindowHost(true), m_gui(gui) {}
    void Invoke(std::function<void()> task) override {
        if (std::this_thread::get_id() != m_gui) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_bHeld = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_bOpen; });
        }
        THeadlessWindowHost::Invoke(std::move(task));
    }
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bHeld; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bOpen = true;
        m_changed.notify_all();
    }

private:
    const std::thread::id m_gui;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bHeld = false, m_bOpen = false;
};

// The window drops a new problem (its edits reverted) while the animation of
// its main variant is on its way to the window: the animation ends without
// touching the freed problem.
TEST_F(VariantCommandsTest, AnimationOfAProblemDroppedMeanwhileEnds) {
    Play(kMainLine);
    SaveMovesAsMainVariant();
    PlayMainVariant(true, true, false, true);
    std::weak_ptr<TChessProblem> watched = CurrentProblemShared();
    ASSERT_FALSE(watched.expired());

    TGateHost gate(std::this_thread::get_id());
    g_pWindowHost.store(&gate);
    g_bRegressionTestRunning = 1;
    ASSERT_TRUE(StartVariantAnimation(nullptr));
    ASSERT_TRUE(gate.WaitUntilHeld());
    WindowState().m_editCopy.m_bNew = true;
    EXPECT_TRUE(RevertProblemEdits());
    EXPECT_EQ(CurrentProblem(), nullptr);
    gate.Open();
    JoinVariantAnimation();
    g_pWindowHost.store(&m_host);

    EXPECT_EQ(g_nVariantAnimationState.load(), 0);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(watched.expired());
}

// A solve started while an animation plays: the animation has put the start
// position's heuristics aside and writes them back when it ends, and the
// solve may build that board anew for its thread count. The start ends the
// animation before the solve takes the board.
TEST_F(VariantCommandsTest, SolveStartedDuringAnAnimationEndsTheAnimationFirst) {
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0};
    const TProblemVariant line = MakeVariant(L"line", {a7, g8, a8}, kMainLine);
    // Another thread count than the problem's makes the solve build its start board anew.
    struct TThreadCountBack {
        uint32_t m_nCount = g_nThreadCount.load();
        ~TThreadCountBack() { g_nThreadCount = m_nCount; }
    } countBack;
    g_nThreadCount = Problem().m_nThreadCount == 2 ? 3 : 2;
    g_bRegressionTestRunning = 1;
    ASSERT_TRUE(StartVariantAnimation(&line));
    ASSERT_NE(g_nVariantAnimationState.load(), 0);
    StartSolving(false, 0);
    EXPECT_EQ(g_nVariantAnimationState.load(), 0);
    for (int i = 0; i < 10000 && CountSolverThreads(-1) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountSolverThreads(-1), 0u);
    EXPECT_FALSE(Problem().m_foundSolutions.m_moves.empty());
}

TEST_F(VariantCommandsTest, ReplayStopsAtBadOrOverlongVariants) {
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0}, b2{0, 9, 0, 0};
    // Rook a7, king g8, rook a8 is mate: the fourth ply is beyond the stipulation.
    const TProblemVariant longest = MakeVariant(L"long", {a7, g8, a8, TChessMove{62, 55, 0, 0}},
                                                {"Ra1-a7", "Kh8-g8", "Ra7-a8", "Kg8-h7"});
    EXPECT_TRUE(PlayOnBoard(longest, false, false, true));
    EXPECT_EQ(GetStatusMessage(), L"The stored variant is too long: 2 moves");
    EXPECT_EQ(LineToShown(), (std::vector<std::string>{"Ra1-a7", "Kh8-g8", "Ra7-a8"}));

    const TProblemVariant invalid = MakeVariant(L"bad", {a7, g8, b2}, {"Ra1-a7", "Kh8-g8", "Ra1-b2"});
    EXPECT_FALSE(PlayOnBoard(invalid, false, false, true));
    ASSERT_FALSE(Infos().empty());
    EXPECT_EQ(Infos().back(), L"Move Ra1-b2 in the stored variant is invalid");
}

// A replay that resets the progress switches the panel to its text form,
// drops its lines and clears the hover highlight; the hovered line is left to
// the panel's own rules (the next mouse move or progress report).
TEST_F(VariantCommandsTest, ReplayDropsTheProgressLinesAndTheHoverHighlight) {
    TProgressLineEntry entry{};
    entry.m_move = TChessMove{0, 48, 0, 0};
    entry.m_sText = "Ra1-a7";
    entry.m_shPliesLeft = 3;
    entry.m_shDepth = 1;
    entry.m_aSquares[SquareOf(3, 3)] = WQ;
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_bPlainTextMode = false;
        g_bShowStatusText = 1;
        g_sStatusText = L"Solving";
        g_progressPanelData.m_pFiguresProblem = &Problem();
        g_aProgressLine = {entry};
    }
    const QRect panel(QPoint(55, 470), QPoint(610, 502));
    QImage image(640, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    ProgressPanel().Paint(painter, panel, Shown(), QPoint(435, 130));
    painter.end();
    const std::vector<TPaintedLine> lines = ProgressPanel().PaintedLines();
    ASSERT_EQ(lines.size(), 1u);
    const QPoint inside = panel.topLeft() + QPoint((lines[0].m_rect.left + lines[0].m_rect.right) / 2,
                                                   (lines[0].m_rect.top + lines[0].m_rect.bottom) / 2);
    bool redraw = false;
    ASSERT_TRUE(ProgressPanel().HitTest(int16_t(inside.x()), int16_t(inside.y()), &redraw));
    uint8_t preview[64];
    ASSERT_TRUE(ProgressPanel().PreviewSquares(preview));

    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0};
    EXPECT_TRUE(PlayOnBoard(MakeVariant(L"main", {a7, g8, a8}, kMainLine), false, false, true));
    EXPECT_EQ(ProgressPanel().HoveredLine(), 0);
    std::lock_guard lock(g_csWindowState);
    EXPECT_EQ(g_bLineHoverHighlight, 0);
    EXPECT_TRUE(g_aProgressLine.empty());
    EXPECT_TRUE(g_progressPanelData.m_bPlainTextMode);
    g_progressPanelData.m_pFiguresProblem = nullptr;
    g_shPreviewLine = -1;
}

// The popup's list names its variants by key; a key that names none (removed
// meanwhile) gets an empty variant of that name, shown from the start.
TEST_F(VariantCommandsTest, VariantListKeyWithoutVariantAddsAnEmptyOne) {
    Play({"Ra1-a7"});
    SetVariantListMenuEntries({L"", L"gone"}, {L"", L""});
    OnVariantListCommand(0);
    EXPECT_TRUE(Problem().m_variants.empty());
    OnVariantListCommand(1);
    ASSERT_EQ(Problem().m_variants.count(L"gone"), 1u);
    EXPECT_EQ(Problem().m_variants.at(L"gone").m_sName, L"gone");
    EXPECT_TRUE(Problem().m_variants.at(L"gone").GetMoves().empty());
    EXPECT_EQ(Shown(), Problem().m_pStartPosition);
}

// Black's moves of the replay leave the wrong-bishop flag of the line as it
// was; the make-move of the board would judge the material again.
TEST_F(VariantCommandsTest, ReplayPlaysBlacksMovesWithItsOwnMakeMove) {
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0};
    Problem().m_pStartPosition->m_shStateFlags |= STF_WRONG_BISHOP;
    ShowProblem(Problem().m_pStartPosition, false, true);
    const TProblemVariant line = MakeVariant(L"main", {a7, g8, a8}, kMainLine);
    EXPECT_TRUE(PlayOnBoard(line, false, false, true));
    ASSERT_EQ(LineToShown(), kMainLine);
    const TChessboard* afterBlack = Shown()->m_pParent;
    ASSERT_NE(afterBlack, nullptr);
    EXPECT_TRUE(afterBlack->m_shStateFlags & STF_WRONG_BISHOP);

    // The board's own make-move on the same move clears it.
    TChessboard next = *afterBlack->m_pParent;
    next.m_pParent = afterBlack->m_pParent;
    TChessMove move = g8;
    ASSERT_TRUE(next.MakeBlackMoveOutsideSearch(move));
    EXPECT_FALSE(next.m_shStateFlags & STF_WRONG_BISHOP);
}

TEST_F(VariantCommandsTest, SavingRemovingAndRenamingRespectExistingNames) {
    Play(kMainLine);
    EXPECT_TRUE(Commit(VEM_SAVE_AS, L"x"));
    const size_t undoEntries = WindowState().m_undo.size();
    // The same moves under the same name: nothing asked, nothing stored, the list stays open.
    EXPECT_FALSE(Commit(VEM_SAVE_AS, L"x"));
    EXPECT_EQ(WindowState().m_undo.size(), undoEntries);
    EXPECT_TRUE(m_host.Events().empty());
    // Different moves under the same name and No: kept as it was.
    m_host.SetAnswer(false);
    ShowProblem(Problem().m_pStartPosition, false, true);
    ClearFoundMoves(1);
    Play(kSideLine);
    EXPECT_FALSE(Commit(VEM_SAVE_AS, L"x"));
    ASSERT_EQ(m_host.Events().size(), 1u);
    EXPECT_EQ(m_host.Events()[0].m_text, L"Variant \"x\" already exists. Do you want to overwrite it?\n");
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"x")), kMainLine);
    m_host.SetAnswer(true);
    EXPECT_TRUE(Commit(VEM_SAVE_AS, L"{x}"));
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"x")), kSideLine);

    // "{x}" removes "x" first, then the variant literally named "{x}".
    Problem().m_variants[L"{x}"] = Problem().m_variants.at(L"x");
    Problem().m_variants[L"{x}"].m_sName = L"{x}";
    EXPECT_TRUE(Commit(VEM_REMOVE, L"{x}"));
    EXPECT_EQ(Problem().m_variants.count(L"x"), 0u);
    EXPECT_EQ(Problem().m_variants.count(L"{x}"), 1u);
    EXPECT_TRUE(Commit(VEM_REMOVE, L"{x}"));
    EXPECT_TRUE(Problem().m_variants.empty());
    EXPECT_TRUE(Commit(VEM_REMOVE, L"{x}"));
    EXPECT_EQ(Infos().back(), L"An error occurred");

    // Renaming to a name in use is refused and changes nothing.
    Problem().m_variants[L"a"] = MakeVariant(L"a", {}, {});
    Problem().m_variants[L"b"] = MakeVariant(L"b", {}, {});
    g_pVariantToRename = L"a";
    EXPECT_TRUE(Commit(VEM_RENAME, L"b"));
    EXPECT_EQ(Infos().back(), L"Cannot rename variant \"a\" to \"b\" (such variant already exists)");
    EXPECT_EQ(Problem().m_variants.size(), 2u);
    EXPECT_EQ(Problem().m_variants.at(L"a").m_sName, L"a");
}

// An empty name is a name like any other: the variant is saved, and the file
// keeps it ("{}" before its moves).
TEST_F(VariantCommandsTest, AVariantSavedWithoutANameIsStoredAndSurvivesTheFile) {
    Play(kMainLine);
    EXPECT_TRUE(Commit(VEM_SAVE_AS, L" {} "));
    ASSERT_EQ(Problem().m_variants.count(L""), 1u);
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"")), kMainLine);
    WriteProblemFile(m_dir / "saved.cp", WindowState().m_collection.m_problems);
    TProblemMap reread;
    LoadProblemFile(m_dir / "saved.cp", reread, false);
    ASSERT_EQ(reread.count(1), 1u);
    EXPECT_TRUE(AreProblemVariantMapsEqual(reread.at(1)->m_variants, Problem().m_variants));
}

// Without force the main variant is played only from the start position: a
// reached position that a mate search made its own root is no start.
TEST_F(VariantCommandsTest, MainVariantIsNotPlayedFromAReachedPositionMadeARoot) {
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0};
    Problem().m_variants[L"Main variant"] = MakeVariant(L"Main variant", {a7, g8, a8}, kMainLine);
    Play({"Kg6-f6", "Kh8-h7"});
    TChessboard* reached = const_cast<TChessboard*>(Shown());
    reached->m_shPliesAtRoot = reached->m_shPliesLeft;
    EXPECT_FALSE(PlayMainVariant(false, true, false, true));
    EXPECT_EQ(Shown(), reached);
    EXPECT_TRUE(GetFoundMoves(1).empty());
}

TEST_F(VariantCommandsTest, EditorStaysOpenUntilTheNameIsSaved) {
    Play(kMainLine);
    Problem().m_variants[L"taken"] = MakeVariant(L"taken", {}, {});
    m_host.SetAnswer(false);
    std::vector<std::wstring> answers = {L"taken", L"fresh"};
    size_t asked = 0;
    g_variantListEditorHook = [&](uint8_t mode, const std::vector<std::wstring>& names, const std::wstring&) {
        EXPECT_EQ(mode, VEM_SAVE_AS);
        EXPECT_FALSE(names.empty());
        return asked < answers.size() ? std::optional<std::wstring>(answers[asked++]) : std::nullopt;
    };
    g_nVariantEditorMode = VEM_SAVE_AS;
    OpenVariantListEditor(nullptr);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(MoveTexts(Problem().m_variants.at(L"fresh")), kMainLine);
    EXPECT_TRUE(Problem().m_variants.at(L"taken").m_moves.empty());
}

// Notes, on the window's thread, whether the variant list is open when a
// box comes up or, while an animation runs, the menus are refreshed.
class TVariantListWatchHost : public THeadlessWindowHost {
public:
    TVariantListWatchHost() : THeadlessWindowHost(true), m_gui(std::this_thread::get_id()) {}
    void ShowInformation(const std::wstring& text, const std::wstring& caption) override {
        Note();
        THeadlessWindowHost::ShowInformation(text, caption);
    }
    void RefreshMenuState() override {
        if (g_nVariantAnimationState.load() != 0) Note();
        THeadlessWindowHost::RefreshMenuState();
    }
    std::vector<bool> m_listOpen;

private:
    void Note() {
        if (std::this_thread::get_id() == m_gui) m_listOpen.push_back(VariantSelectorBox() != nullptr);
    }
    const std::thread::id m_gui;
};

// Show and animate close the variant list before the variant plays: the
// replay's box and the animation's start find the list gone.
TEST_F(VariantCommandsTest, ShowAndAnimateCloseTheVariantListBeforeTheVariantPlays) {
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0}, b2{0, 9, 0, 0};
    Problem().m_variants[L"bad"] = MakeVariant(L"bad", {a7, g8, b2}, {"Ra1-a7", "Kh8-g8", "Ra1-b2"});
    Problem().m_variants[L"line"] = MakeVariant(L"line", {a7, g8, a8}, kMainLine);
    TMainWindow window;
    g_bRegressionTestRunning = 1; // the short delay
    const struct {
        int command;
        const char* name;
    } cases[] = {{276, "bad"}, {277, "line"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TVariantListWatchHost host;
        g_pWindowHost.store(&host);
        window.OnCommand(c.command);
        QComboBox* box = VariantSelectorBox();
        ASSERT_NE(box, nullptr);
        box->setEditText(QString::fromLatin1(c.name));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box->lineEdit(), &enter);
        JoinVariantAnimation();
        g_pWindowHost.store(&m_host);
        EXPECT_EQ(VariantSelectorBox(), nullptr);
        ASSERT_FALSE(host.m_listOpen.empty());
        for (bool open : host.m_listOpen) EXPECT_FALSE(open);
    }
    EXPECT_EQ(LineToShown(), kMainLine);
}

TEST_F(VariantCommandsTest, WindowCommandsReachTheVariantsAboutAndLinks) {
    TMainWindow window;
    ASSERT_TRUE(WindowState().m_hooks.m_playMainVariant);
    for (int id : {270, 271, 274, 275, 276, 277, 278, 279, 280, 185, 320, 321, 1900, 1999})
        EXPECT_TRUE(window.IsCommandBound(id)) << id;

    // Opening a problem with "show main variant" set replays it through the hook.
    Play(kMainLine);
    window.OnCommand(270);
    ShowProblem(Problem().m_pStartPosition, false, true);
    WindowState().m_hooks.m_playMainVariant(false);
    EXPECT_EQ(Shown(), Problem().m_pStartPosition);
    EXPECT_EQ(GetFoundMoves(1).size(), 3u);

    std::vector<QString> boxes;
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString&, int, int) {
        boxes.push_back(text);
        return 0;
    };
    // The command opens a window of its own; the box shows the same text.
    window.OnCommand(CMD_ABOUT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("aboutWindow")), nullptr);
    ShowAboutMessageBox(window);
    TMainWindow::s_messageBoxHook = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Quorvane - Ostravel\n")));
    // The system it names is this one's, not a Windows version.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Ver. 7.7 rev. 991 64bit for (at least) Linux, Qt " QT_VERSION_STR " (")));
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("Vista")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Engine robustness validated with Drumlet\n")));

    // The link menu opens the address of the right-clicked area only.
    std::vector<std::string> opened;
    g_openWebAddressHook = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    TLinkSegments segments;
    BuildSourceLinkSegments(L"Y5 and Y6", segments);
    LayOutDescriptionLinks([](const std::wstring& t) { return int(t.size()) * 7; }, segments, 0, 0, 600, 30);
    g_nSelectedLinkIndex = 1;
    window.OnCommand(320);
    g_nSelectedLinkIndex = 5;
    window.OnCommand(320);
    g_openWebAddressHook = nullptr;
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.yacpdb.org/?id=6"}));
    // "Copy address" copies the same area's address, and nothing past the last area.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    g_nSelectedLinkIndex = 5;
    window.OnCommand(321);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    g_nSelectedLinkIndex = 0;
    window.OnCommand(321);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://www.yacpdb.org/?id=5"));
}

// ---- Links ----

struct TSegmentCase {
    std::wstring m_text;
    std::vector<std::pair<std::wstring, std::string>> m_segments; // text, address
};

TEST(ProblemLinks, DescriptionsAreCutIntoPlainTextAndLinks) {
    const TSegmentCase cases[] = {
        {L"Source: P1234567",
         {{L"Source: ", ""}, {L"P1234567", "https://pdb.dieschwalbe.de/search.jsp?expression=PROBID='P1234567'"}}},
        {L"p1234567", {}},
        {L"XP1234567", {}},
        {L"YACPDB=42", {{L"YACPDB=42", "http://www.yacpdb.org/?id=42"}}},
        {L"see yacpdb=42.", {{L"see ", ""}, {L"yacpdb=42", "http://www.yacpdb.org/?id=42"}, {L".", ""}}},
        {L"Y7 M8", {{L"Y7", "http://www.yacpdb.org/?id=7"}, {L" ", ""},
                    {L"M8", "http://www.bstephen.me.uk/meson/pidsearch.pl?pid=8&type=search"}}},
        {L"at http://a.org/x: more", {{L"at ", ""}, {L"http://a.org/x", "http://a.org/x"}, {L": more", ""}}},
        {L"P", {}},
        // A bare scheme still reads as an address, up to the blank.
        {L"http:// x", {{L"http://", "http://"}, {L" x", ""}}},
        // A site without a configured host gives no link.
        {L"A123 S5 G6", {{L"A123", ""}, {L" ", ""}, {L"S5", ""}, {L" ", ""}, {L"G6", ""}}},
    };
    for (const TSegmentCase& c : cases) {
        TLinkSegments segments;
        EXPECT_EQ(BuildSourceLinkSegments(c.m_text, segments), !c.m_segments.empty());
        ASSERT_EQ(segments.size(), c.m_segments.size()) << QString::fromStdWString(c.m_text).toStdString();
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].m_sText, c.m_segments[i].first);
            EXPECT_EQ(segments[i].m_sUrl, c.m_segments[i].second);
        }
    }
    TLinkSegments split;
    ASSERT_TRUE(SplitWebAddressSegments(L"at xhttp://a.org/x: more", split));
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[1].m_sText, L"http://a.org/x:");
    EXPECT_EQ(split[2].m_sText, L" more");
    EXPECT_FALSE(SplitWebAddressSegments(L"no address", split));
}

TEST(ProblemLinks, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    g_openWebAddressHook = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    const std::pair<std::string, bool> cases[] = {
        {"http://www.yacpdb.org/?id=42", true}, {"HTTPS://a.org/x", true},  {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},         {"http://a.org/x y", false}, {"", false},
        {"ftp://a.org", false},
    };
    for (const auto& [url, open] : cases) EXPECT_EQ(OpenWebAddress(url), open) << url;
    EXPECT_EQ(opened.size(), 2u);
    g_openWebAddressHook = nullptr;
}

// Seven pixels per character, as the cut step assumes.
const TTextMeasure kSevenPixels = [](const std::wstring& text) { return int(text.size()) * 7; };

TEST(DescriptionFitting, LinesAreFittedAndLinksLaidOut) {
    struct TCase {
        std::wstring m_text;
        uint16_t m_width;
        std::wstring m_expected;
    };
    const TCase cases[] = {
        {L"Short", 100, L"Short"},
        {L"Tiny", 7, L"Tiny"},
        {L"A rather long plain description", 140, L"A rather long pla..."},
        {L"John Smith, Anna Kowalska, 1st Prize P1234567", 280, L"J. Smith, A. Kowalska, 1st Prize P..."},
    };
    for (const TCase& c : cases) {
        TLinkSegments segments;
        SegmentDescription(c.m_text, segments);
        std::wstring out;
        FitDescriptionLine(out, c.m_text, kSevenPixels, c.m_width, segments);
        EXPECT_EQ(out, c.m_expected);
        if (c.m_text.size() > 6) {
            EXPECT_LE(kSevenPixels(out), c.m_width);
        }
        if (!segments.empty()) {
            std::wstring joined;
            for (const TLinkSegment& s : segments) joined += s.m_sText;
            EXPECT_EQ(joined, out);
        }
    }
    EXPECT_EQ(AbbreviateAuthorNames(L"John Smith, Anna Maria Kowalska, 3rd Prize Jo Lu"),
              L"J. Smith, A. M. Kowalska, 3rd Prize Jo Lu");
    // The surname is the last capitalised word; given names need not be in
    // lower case after their initial.
    EXPECT_EQ(AbbreviateAuthorNames(L"Jan Kowalski jr, JOHN Smith"), L"J. Kowalski jr, J. Smith");

    TLinkSegments many;
    BuildSourceLinkSegments(L"Y1 Y2 Y3 Y4 Y5 Y6", many);
    LayOutDescriptionLinks(kSevenPixels, many, 100, 5, 400, 25);
    for (size_t i = 0; i < kDescriptionLinkAreas; ++i) {
        EXPECT_EQ(g_descriptionLinkAreas[i].m_nLeft, 100 + int(i) * 21);
        EXPECT_EQ(g_descriptionLinkAreas[i].m_nRight, 114 + int(i) * 21);
        EXPECT_EQ(g_descriptionLinkAreas[i].m_sUrl, "http://www.yacpdb.org/?id=" + std::to_string(i + 1));
    }
    EXPECT_EQ(DescriptionLinkAt(100, 5), 0);
    EXPECT_EQ(DescriptionLinkAt(114, 5), -1); // the right edge is outside
    EXPECT_EQ(DescriptionLinkAt(186, 25), 4);
    EXPECT_EQ(DescriptionLinkAt(205, 10), -1); // the sixth link has no area
}

// ---- Small services ----

TEST(WindowServices, SplittingTypedNumbersAndPromotionCodes) {
    const std::tuple<std::string, std::string, std::vector<std::string>> splits[] = {
        {"a;;b;", ";", {"a", "", "b"}}, {";a", ";", {"", "a"}}, {"", ";", {}}, {"a;b", "", {"a;b"}},
        {"l1\nl2\n", "\n", {"l1", "l2"}},
    };
    for (const auto& [text, delimiters, expected] : splits) {
        std::vector<std::string> pieces = {"stale"};
        SplitByDelimiters(text, pieces, delimiters);
        EXPECT_EQ(pieces, expected) << text;
    }
    EXPECT_EQ(ParseTypedProblemNumber(L"  42x"), 42);
    EXPECT_EQ(ParseTypedProblemNumber(L"-7"), -7);
    EXPECT_EQ(ParseTypedProblemNumber(L"abc"), 0);
    EXPECT_TRUE(WideStringDiffers(L"a", L""));
    EXPECT_FALSE(WideStringDiffers(L"", L""));

    struct TCodeCase {
        const char* m_fen;
        uint64_t m_code;
        const char* m_error;
    };
    const TCodeCase codes[] = {
        {"Q6k/8/8/8/8/8/8/K7", 0, "Improper number of pawns on promotion square"},
        {"QP5k/8/8/8/8/8/8/K7", 0x36, nullptr},
        {"1P5k/8/8/8/8/8/8/K2r4", (0xB7ull) << 1, nullptr},
        {"7k/8/8/8/8/8/1N6/K5p1", (0x4Cull) << 1, nullptr},
        {"KP5k/8/8/8/8/8/8/K7", 0, "Improper number of kings"},
        {"1P5k/8/8/8/8/8/8/KP6", 0, "White pawn cannot be located on first line"},
    };
    for (const TCodeCase& c : codes) {
        TChessboard board{};
        std::memset(board.m_aSquares, 0, 64);
        // FEN placement: rank 8 first.
        int rank = 7, file = 0;
        for (const char* p = c.m_fen; *p; ++p) {
            if (*p == '/') {
                --rank;
                file = 0;
            } else if (*p >= '1' && *p <= '8') {
                file += *p - '0';
            } else {
                const char lower = char(std::tolower(*p));
                const uint8_t kind = lower == 'k' ? PK_KING : lower == 'q' ? PK_QUEEN : lower == 'r' ? PK_ROOK
                                   : lower == 'b' ? PK_BISHOP : lower == 'n' ? PK_KNIGHT : PK_PAWN;
                board.m_aSquares[rank * 8 + file++] = uint8_t(kind | (std::isupper(*p) ? WHITE : BLACK));
            }
        }
        if (c.m_error) {
            try {
                PromotionPositionTypeCode(board);
                ADD_FAILURE() << c.m_fen;
            } catch (const ChessException& e) {
                EXPECT_STREQ(e.what(), c.m_error) << c.m_fen;
            }
        } else {
            // The board's own counts (the shown start position's) stay as set up.
            std::memset(board.m_aPieceCounts, 7, sizeof board.m_aPieceCounts);
            EXPECT_EQ(PromotionPositionTypeCode(board), c.m_code) << c.m_fen;
            for (const uint8_t count : board.m_aPieceCounts) EXPECT_EQ(count, 7) << c.m_fen;
        }
    }
}

}  // namespace
