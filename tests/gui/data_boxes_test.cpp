// What the data loader has to tell the window's user never opens inside a
// paint: the paint only reads what is loaded, the load comes after it, and
// the box that load queues opens from the event loop, once. A box's own
// event loop (here: a repaint and the pending events, as a modal box runs
// them) can then neither crash the paint nor freeze the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/precalc_commands.h"
#include "precalc/data_checksum.h"
#include "precalc/packed_buffer.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/precalc_jobs.h"
#include "solving_window_fixture.h"

namespace fs = std::filesystem;

namespace {

bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Boxes behave as modal ones: on the GUI thread they repaint the window and
// run the pending events before they return. Queued tasks go to the event
// loop. Each box records whether a paint was under way when it opened.
class TModalBoxHost : public THeadlessWindowHost {
public:
    explicit TModalBoxHost(bool answer) : THeadlessWindowHost(answer) {}
    void ShowInformation(const std::wstring& text, const std::wstring& caption) override {
        Box();
        THeadlessWindowHost::ShowInformation(text, caption);
        RunLoop();
    }
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
        Box();
        const bool answer = THeadlessWindowHost::AskYesNo(text, caption);
        RunLoop();
        return answer;
    }
    // The warnings about slow settings (they name their ini key) are
    // answered Yes; other three-way questions get the set answer.
    TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) override {
        Box();
        const TAnswer answer = THeadlessWindowHost::AskYesNoCancel(text, caption);
        RunLoop();
        return text.find(L"(ini: ") != std::wstring::npos ? TAnswer::Yes : answer;
    }
    void ShowWarning(const std::wstring& text, const std::wstring& caption, bool owned) override {
        Box();
        THeadlessWindowHost::ShowWarning(text, caption, owned);
        RunLoop();
    }
    void Post(std::function<void()> task) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    }
    bool IsGuiThread() const override { return OnGuiThread(); }

    TMainWindow* m_pWindow = nullptr;
    std::atomic<int> m_nBoxesInPaint{0};

private:
    void Box() {
        if (g_nPaintingNesting.load() != 0) ++m_nBoxesInPaint;
    }
    void RunLoop() {
        if (!OnGuiThread() || !m_pWindow || m_nDepth > 3) return;
        ++m_nDepth;
        m_pWindow->repaint();
        QCoreApplication::processEvents();
        m_pWindow->repaint();
        --m_nDepth;
    }
    int m_nDepth = 0;
};

// Ends the test program with a message when a step hangs: a frozen window
// would otherwise only show as a timeout.
class TWatchdog {
public:
    explicit TWatchdog(int seconds)
        : m_thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !m_bDone.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_bDone.load()) {
                  std::fprintf(stderr, "The window froze: a step did not end.\n");
                  std::_Exit(1);
              }
          }) {}
    ~TWatchdog() {
        m_bDone = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_bDone{false};
    std::thread m_thread;
};

size_t CountTexts(const THeadlessWindowHost& host, const std::wstring& part) {
    size_t n = 0;
    for (const auto& e : host.Events()) n += e.m_text.find(part) != std::wstring::npos;
    return n;
}

constexpr const char* kProblems = R"(UTF-8

1 #2
{
	Description: Queen against king
	FEN: k7/8/2K5/8/8/8/8/6Q1
}
2 #5
{
	Description: Rook against king
	FEN: 8/8/8/5R2/8/8/k2K4/8
}
)";

class DataBoxesTest : public TSolvingWindowFixture {
protected:
    DataBoxesTest() : TSolvingWindowFixture(kProblems, "quorvane_data_boxes_") {}
    void SetUp() override {
        TSolvingWindowFixture::SetUp();
        m_nPacked = UseDataPackedForRandomAccess.load();
        m_nDisk = GlobalRegisterForceDiskAccess.load();
        m_nBudget = g_globalRegisterSet.m_nMemoryBudget.load();
        UseDataPackedForRandomAccess = 0;
        GlobalRegisterForceDiskAccess = 0;
        g_globalRegisterSet.ReleaseRegisters(false);
        ForgetPostedNotices();
        m_boxes.m_pWindow = m_pWindow;
    }
    void TearDown() override {
        SetLevelWriteHookForTests(nullptr);
        StopPrecalcCommandAndWait();
        Pump(20);
        g_pWindowHost.store(&m_host);
        g_globalRegisterSet.ReleaseRegisters(false);
        UseDataPackedForRandomAccess = m_nPacked;
        GlobalRegisterForceDiskAccess = m_nDisk;
        g_globalRegisterSet.m_nMemoryBudget = m_nBudget;
        ForgetPostedNotices();
        TSolvingWindowFixture::TearDown();
    }
    // The window shows the problem in play mode and paints, then its events run.
    void PaintAndPump() {
        m_pWindow->m_mouseInput.bSetupFinished = true;
        m_pWindow->resize(640, 520);
        m_pWindow->show();
        for (int i = 0; i < 3; ++i) {
            m_pWindow->repaint();
            Pump(30);
        }
    }

    TModalBoxHost m_boxes{true};
    uint8_t m_nPacked = 0, m_nDisk = 0;
    uint64_t m_nBudget = 0;
};

} // namespace

// Finished data whose packed file was damaged afterwards, met by the paint:
// one box names the file, after the paint; the plain file serves the details.
TEST_F(DataBoxesTest, DamagedDataMetWhilePaintingGiveOneBoxAfterThePaint) {
    const TWatchdog watchdog(60);
    Show(1);
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(GetStatusMessage(), L"");
    g_globalRegisterSet.ReleaseRegisters(false);
    size_t damaged = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(m_dir / "Precalc")) {
        // The packed file, the one the loader takes first.
        if (e.path().extension() != ".lz4" || !fs::exists(DataChecksumFileName(e.path()))) continue;
        std::fstream file(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(std::streamoff(fs::file_size(e.path()) / 2));
        const char byte = char(file.get());
        file.seekp(std::streamoff(fs::file_size(e.path()) / 2));
        file.put(char(byte ^ 0x5A));
        ++damaged;
    }
    ASSERT_GT(damaged, 0u);

    g_pWindowHost.store(&m_boxes);
    ForgetPostedNotices();
    m_pWindow->m_mouseInput.bSetupFinished = true;
    m_pWindow->show();
    m_pWindow->repaint();
    EXPECT_TRUE(m_boxes.Events().empty());
    PaintAndPump();
    EXPECT_EQ(m_boxes.m_nBoxesInPaint.load(), 0);
    EXPECT_EQ(CountTexts(m_boxes, L"Q.precalc"), 1u);
    // Further paints and navigation back to the problem tell nothing again.
    Show(1);
    PaintAndPump();
    EXPECT_EQ(CountTexts(m_boxes, L"Q.precalc.lz4"), 1u);
    EXPECT_FALSE(m_pWindow->DetailsTabRect().isNull());
    g_pWindowHost.store(&m_host);
}

// Partial rook data on disk, the generation asked for again with Yes, Yes
// and No to the resume question, and the window then paints the problem of
// that type: the unfinished-data box comes once, after the paint, and every
// step ends.
TEST_F(DataBoxesTest, TheUnfinishedDataWarningCannotFreezeTheWindow) {
    const TWatchdog watchdog(90);
    Show(2);
    TChessProblem* problem = CurrentProblem();
    SetLevelWriteHookForTests([problem](uint16_t level) {
        if (level == 4) problem->RequestOutsideStop();
    });
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(GetStatusMessage(), L"Cancelled");
    ASSERT_TRUE(fs::exists(m_dir / "Precalc" / "R.precalc.iter"));

    // Again: both settings questions answered Yes, the resume question No;
    // that run is stopped too, so partial data stay.
    UseDataPackedForRandomAccess = 1;
    GlobalRegisterForceDiskAccess = 1;
    m_boxes.SetThreeWayAnswer(TAnswer::No);
    g_pWindowHost.store(&m_boxes);
    problem->m_nRunState = RS_RUN;
    SetLevelWriteHookForTests([problem](uint16_t level) {
        if (level >= 4) problem->RequestOutsideStop();
    });
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    SetLevelWriteHookForTests(nullptr);
    UseDataPackedForRandomAccess = 0;
    GlobalRegisterForceDiskAccess = 0;
    EXPECT_EQ(CountTexts(m_boxes, L"File already exists and contains up to #"), 1u);
    ASSERT_TRUE(fs::exists(m_dir / "Precalc" / "R.precalc.iter"));

    problem->m_nRunState = RS_RUN;
    g_globalRegisterSet.ReleaseRegisters(false);
    ForgetPostedNotices();
    PaintAndPump();
    Show(2);
    PaintAndPump();
    EXPECT_EQ(m_boxes.m_nBoxesInPaint.load(), 0);
    EXPECT_EQ(CountTexts(m_boxes, L"Dane dla pozycji typu R wygl\u0105daj\u0105 na nie do ko\u0144ca wygenerowane."), 1u);
    EXPECT_TRUE(m_pWindow->DetailsTabRect().isNull());
    g_pWindowHost.store(&m_host);
}

// A load that asks a question (here: whether to save the data it unpacked)
// is never started by the paint; the question's own event loop paints the
// window again while the load is under way, and nothing waits for it.
TEST_F(DataBoxesTest, AQuestionOfTheLoaderIsAskedAfterThePaintAndItsPaintsGoOn) {
    const TWatchdog watchdog(60);
    Show(1);
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    g_globalRegisterSet.ReleaseRegisters(false);
    // Only the packed form of the data stays.
    const fs::path plain = m_dir / "Precalc" / "Q.precalc";
    std::vector<char> bytes(fs::file_size(plain));
    std::ifstream(plain, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    bytes[0] = 0; // the flags' byte
    RandomAccessLZWBuffer::CPackedWriter8 writer;
    ASSERT_TRUE(writer.PackFromData(bytes.size(), bytes.data()));
    for (const fs::directory_entry& e : fs::directory_iterator(m_dir / "Precalc")) fs::remove(e.path());
    ASSERT_TRUE(writer.SaveToFile(m_dir / "Precalc" / "Q.precalc.packed.lzw", false, 0));
    // Served only with the record of its type, as a finished run leaves it.
    ASSERT_TRUE(WriteDataChecksum(m_dir / "Precalc" / "Q.precalc.packed.lzw", "Q"));

    const uint8_t askBefore = AskIfSaveAfterDecompressAllToMem.load();
    AskIfSaveAfterDecompressAllToMem = 1;
    TModalBoxHost asking(false);
    asking.m_pWindow = m_pWindow;
    g_pWindowHost.store(&asking);
    m_pWindow->m_mouseInput.bSetupFinished = true;
    m_pWindow->resize(640, 520);
    m_pWindow->show();
    m_pWindow->repaint();
    // The paint itself loaded nothing.
    EXPECT_EQ(PeekGlobalRegister(*CurrentProblem()->m_pStartPosition), nullptr);
    PaintAndPump();
    AskIfSaveAfterDecompressAllToMem = askBefore;
    EXPECT_EQ(asking.m_nBoxesInPaint.load(), 0);
    EXPECT_EQ(CountTexts(asking, L"Save full decompressed data file "), 1u);
    EXPECT_FALSE(m_pWindow->DetailsTabRect().isNull());
    g_pWindowHost.store(&m_host);
}
