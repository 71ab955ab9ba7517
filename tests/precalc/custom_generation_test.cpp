// Generation of blockade types from the window's command: the driver finds
// the single-queen class on the start position itself, the mates it stores
// are real, and a start position that is no blockade is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/lz4_codec.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/fen_letters.h"
#include "support/precalc_generation.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TPrecalcDataScope;

namespace {

std::string Placement(const TChessboard& b) {
    return testing_support::PlacementOf(b.m_aSquares);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::vector<uint8_t> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
        std::fclose(f);
    }
    return out;
}

class CustomGenerationTest : public ::testing::Test {
protected:
    // The bishops a1 and h8 are walled in by the pawns b2 and g7, which the
    // rook b1 and the white king g6 stop. Queen and black king are free; the
    // g-pawn counts as free, though it cannot move.
    static constexpr const char* kBlockade = "6kb/6p1/6K1/8/Q7/8/1p6/bR6";

    struct TRun {
        uint8_t m_nResult = 0;
        uint64_t m_nCode = 0;       // the type code the command saw before the run
        uint8_t m_nClassAfter = 0;  // the start position's single-queen class after it
        uint8_t m_nGenerationRun = 0; // the problem's generation-run byte after it
    };

    // One run of the window's command over the type of `fen`. `staleClass`
    // is a single-queen class left in the start position's context by an
    // earlier analysis (255 for none).
    static TRun Generate(const char* fen, uint8_t staleClass = 255, int plies = 9) {
        TRun run;
        TestPosition start(fen, plies);
        start.m_pContext->m_nSingleQueenMateKind = staleClass;
        TChessboard* const own = start.m_problem.m_pStartPosition;
        start.m_problem.m_pStartPosition = &*start;
        TSquareList64 fixed{}, pawns{};
        run.m_nCode = start->GetRegisterTypeCode(fixed, pawns);
        TGlobalRegister generation(run.m_nCode);
        g_globalRegisterSet.MarkGeneration("custom", true);
        uint8_t squares[64];
        std::memcpy(squares, start->m_aSquares, 64);
        const uint16_t problemPlies = start.m_problem.m_shPlies;
        run.m_nResult = GeneratePrecalcData(&generation, &start.m_problem, nullptr, nullptr, 1);
        g_globalRegisterSet.MarkGeneration("custom", false);
        // The placements and levels of the run leave the problem as it was.
        EXPECT_EQ(std::memcmp(squares, start->m_aSquares, 64), 0);
        EXPECT_EQ(start.m_problem.m_shPlies, problemPlies);
        run.m_nClassAfter = start.m_pContext->m_nSingleQueenMateKind;
        run.m_nGenerationRun = start.m_problem.m_bGenerationRun;
        start.m_problem.m_pStartPosition = own;
        g_globalRegisterSet.ReleaseRegisters(false);
        return run;
    }

    // The register of a blockade's type as the loader builds it.
    static std::unique_ptr<TGlobalRegister> BlockadeRegister(uint64_t code, const char* fen = kBlockade) {
        TestPosition layout(fen, 9);
        TSquareList64 fixed{}, pawns{};
        layout->ClassifyPiecesForBlockade(fixed, pawns);
        std::set<int8_t> fixedSet;
        for (int i = 0; i < fixed.m_nCount; ++i) fixedSet.insert(int8_t(fixed.m_aSquares[i]));
        return std::make_unique<TGlobalRegister>(code, *layout, fixedSet);
    }

    std::vector<std::filesystem::path> FilesWritten() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_scope.Dir().Path()))
            if (entry.is_regular_file()) out.push_back(entry.path());
        return out;
    }

    void SetUp() override {
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        g_globalRegisterSet.m_nMemoryBudget = 1 << 26;
        std::filesystem::create_directories(m_scope.Dir().Path() / "CustomPrecalc");
    }
    void TearDown() override {
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
    }

    TPrecalcDataScope m_scope;
    THeadlessWindowHost m_host{true};
    int32_t m_nLanguage = 1;
};

// The text of the box that ends a run at a type without data: the search's
// own text, in every language.
constexpr const wchar_t* kMissingTypeBox = L"No global register found for position type Rbbpp";

// The command's type check alone (no class in the context yet) lets the
// blockade through; the driver's own detection gives the class the run's
// searches rely on. Level 1 stores real mates in one; from level 2 on the
// black king's capture of the queen leads to a type without data, so the
// run ends with the box that names it and a failure, keeping the saved
// level and writing no ".lz4" file.
// The run makes no folder for its data: without one the first level's save
// fails with the box that names the file, and the run fails.
TEST_F(CustomGenerationTest, MissingDataFolderFailsTheSaveWithItsBox) {
    std::filesystem::remove_all(m_scope.Dir().Path() / "CustomPrecalc");
    const TRun run = Generate(kBlockade);
    EXPECT_EQ(run.m_nResult, 0);
    const auto reg = BlockadeRegister(run.m_nCode);
    const auto events = m_host.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().m_kind, L"information");
    EXPECT_EQ(events.back().m_text, L"Error opening file " + reg->GetFileName(0, false, false).wstring());
    EXPECT_EQ(events.back().m_caption, L"An error occurred during data generation");
    EXPECT_FALSE(std::filesystem::exists(m_scope.Dir().Path() / "CustomPrecalc"));
}

TEST_F(CustomGenerationTest, DriverFindsTheBlockadeAndStopsAtATypeWithoutData) {
    const TRun run = Generate(kBlockade);
    EXPECT_EQ(run.m_nResult, 0);
    ASSERT_EQ(run.m_nCode & 1, 1u);
    EXPECT_EQ(run.m_nClassAfter, 0);
    // The buffer was had: the run counts as a generation run.
    EXPECT_EQ(run.m_nGenerationRun, 1);
    const auto events = m_host.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().m_kind, L"information");
    EXPECT_EQ(events.back().m_text, kMissingTypeBox);
    const auto reg = BlockadeRegister(run.m_nCode);
    EXPECT_EQ(reg->m_sType, "Qkp(g7)+Kg6+Rb1+ba1h8+pb2");
    EXPECT_FALSE(std::filesystem::exists(reg->GetFileName(1, false, false)));
    const uint64_t count = reg->GetIndexCount();
    const std::vector<uint8_t> values = ReadBytes(reg->GetFileName(0, false, false));
    ASSERT_EQ(values.size(), count);
    TestPosition layout(kBlockade, 9);
    unsigned unknown = 0, mates = 0, checked = 0;
    for (uint64_t i = 0; i < count; ++i) {
        TChessboard b = *layout;
        ASSERT_TRUE(reg->IndexToPositionHalfBoardOrCustom(i, b));
        int men = 0;
        for (int s = 0; s < 64; ++s) men += b.m_aSquares[s] != 0;
        // An index of no placement keeps its mark.
        if (men != 8) {
            EXPECT_EQ(values[i], 255);
            continue;
        }
        bool legal = false;
        try {
            legal = b.TrySetUpFromSquares(true) && b.m_nBlackChecker == kNoSquare;
        } catch (...) {
        }
        // Only positions that are not legal are stored as "no mate".
        if (values[i] == 0) {
            EXPECT_FALSE(legal) << Placement(b);
            continue;
        }
        ASSERT_TRUE(legal) << Placement(b);
        if (values[i] == 255) {
            ++unknown;
            continue;
        }
        // Only the first level was saved.
        ASSERT_EQ(values[i], 1) << Placement(b);
        ++mates;
        if (checked < 50 && KingDistance(b.BlackKingSquare(), 1) > 1) {
            ++checked;
            EXPECT_TRUE(brute_force::MatesWithin(Placement(b), 1)) << Placement(b);
        }
    }
    EXPECT_EQ(checked, 50u);
    EXPECT_GT(mates, checked);
    EXPECT_GT(unknown, 0u);
}

// A second run asks whether to go on: Yes goes on from the next level, No
// fills the longest level again, both keep the file's values and stop at
// the same type without data; Cancel ends the run as stopped.
TEST_F(CustomGenerationTest, SecondRunAsksAndKeepsTheValues) {
    const TRun first = Generate(kBlockade);
    ASSERT_EQ(first.m_nResult, 0);
    const std::filesystem::path file = BlockadeRegister(first.m_nCode)->GetFileName(0, false, false);
    const std::vector<uint8_t> values = ReadBytes(file);
    ASSERT_FALSE(values.empty());
    unsigned longest = 0;
    for (uint8_t v : values)
        if (v != 255) longest = std::max<unsigned>(longest, v);
    ASSERT_EQ(longest, 1u);
    const struct {
        TAnswer answer;
        uint8_t result;
        bool box;
    } cases[] = {{TAnswer::Cancel, 255, false}, {TAnswer::No, 0, true}, {TAnswer::Yes, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        m_host.SetThreeWayAnswer(c.answer);
        // The questions: the free pawn's ranges, then going on; then the box.
        const size_t before = m_host.Events().size();
        const TRun second = Generate(kBlockade);
        EXPECT_EQ(second.m_nResult, c.result);
        EXPECT_EQ(second.m_nCode, first.m_nCode);
        const auto events = m_host.Events();
        ASSERT_EQ(events.size(), before + 2 + c.box);
        EXPECT_NE(events[before + 1].m_text.find(L"The file already exists and contains up to #" +
                                                 std::to_wstring(longest) + L"."),
                  std::wstring::npos);
        if (c.box) EXPECT_EQ(events.back().m_text, kMissingTypeBox);
        EXPECT_TRUE(ReadBytes(file) == values);
    }
    // In Polish the box keeps the search's text.
    LanguageId = 0;
    m_host.SetThreeWayAnswer(TAnswer::No);
    EXPECT_EQ(Generate(kBlockade).m_nResult, 0);
    EXPECT_EQ(m_host.Events().back().m_text, kMissingTypeBox);
    // The Ukrainian question is Ukrainian throughout.
    LanguageId = 2;
    m_host.SetThreeWayAnswer(TAnswer::Cancel);
    EXPECT_EQ(Generate(kBlockade).m_nResult, 255);
    const std::wstring question = m_host.Events().back().m_text;
    EXPECT_EQ(question.find(L"#" + std::to_wstring(longest) + L"."), question.find(L"#"));
    EXPECT_EQ(question.find_first_of(L"ABCDEFGHIJKLMOPQRSTUVWXYZabcdefghijklmopqrstuvwxyz"), std::wstring::npos)
        << "only the mate sign's n is Latin";
}

// Rook a1 and bishop b1 behind the pawns a2 and c2, the white king c1 and
// the pawn d2: the queen finds no mate in one anywhere, so no longer mate
// exists either, the final pass marks every open position "no mate" and the
// finished data go to the ".lz4" file.
TEST_F(CustomGenerationTest, TypeWithoutMatesEndsWithTheFinalPass) {
    static constexpr const char* kMateless = "7k/8/8/3Q4/8/8/p1pP4/rbK5";
    const TRun run = Generate(kMateless);
    ASSERT_EQ(run.m_nResult, 1);
    EXPECT_EQ(run.m_nClassAfter, 1);
    const auto reg = BlockadeRegister(run.m_nCode, kMateless);
    EXPECT_EQ(reg->m_sType, "Qk+Kc1+Pd2+ra1+bb1+pa2c2");
    const uint64_t count = reg->GetIndexCount();
    const std::vector<uint8_t> values = ReadBytes(reg->GetFileName(0, false, false));
    ASSERT_EQ(values.size(), count);
    const std::vector<uint8_t> packed = ReadBytes(reg->GetFileName(1, false, false));
    uint8_t* unpacked = nullptr;
    uint64_t unpackedSize = 0;
    const bool decoded = DecompressLz4(packed.data(), packed.size(), &unpacked, &unpackedSize);
    const std::vector<uint8_t> finished(unpacked, unpacked + (decoded ? unpackedSize : 0));
    std::free(unpacked);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(finished == values);
    TestPosition layout(kMateless, 9);
    unsigned legalCount = 0;
    for (uint64_t i = 0; i < count; ++i) {
        TChessboard b = *layout;
        ASSERT_TRUE(reg->IndexToPositionHalfBoardOrCustom(i, b));
        int men = 0;
        for (int s = 0; s < 64; ++s) men += b.m_aSquares[s] != 0;
        if (men != 8) {
            EXPECT_EQ(values[i], 255);
            continue;
        }
        ASSERT_EQ(values[i], 0) << Placement(b);
        bool legal = false;
        try {
            legal = b.TrySetUpFromSquares(true) && b.m_nBlackChecker == kNoSquare;
        } catch (...) {
        }
        if (!legal) continue;
        ++legalCount;
        EXPECT_FALSE(brute_force::MatesWithin(Placement(b), 1)) << Placement(b);
    }
    EXPECT_GT(legalCount, 1000u);
}

// A start position that is no single-queen blockade is refused by the
// driver even when the command let it through on a class left over from an
// earlier analysis: failure, no question, no file.
TEST_F(CustomGenerationTest, StartPositionThatIsNoBlockadeIsRefused) {
    const struct {
        const char* m_sFen;
        int m_nPlies;
    } cases[] = {
        {"7k/R7/8/4p3/8/1p4p1/1P4P1/K6Q", 9}, // no black officer
        {kBlockade, 7},                       // too short a stipulation
        {"6kb/6p1/8/5K2/Q7/8/1p6/bR6", 9},    // the g-pawn runs, the white king is loose
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sFen);
        const size_t before = m_host.Events().size();
        const TRun run = Generate(c.m_sFen, 0, c.m_nPlies);
        ASSERT_EQ(run.m_nCode & 1, 1u); // the command saw a blockade type
        EXPECT_EQ(run.m_nResult, 0);
        EXPECT_EQ(run.m_nClassAfter, 255);
        EXPECT_EQ(m_host.Events().size(), before);
        EXPECT_TRUE(FilesWritten().empty());
    }
}

} // namespace
