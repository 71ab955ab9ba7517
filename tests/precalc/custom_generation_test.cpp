// Generation of a blockade type whose captures and promotions lead to types
// without data: the mates it stores are real, and no position where a mate
// may run through the missing data is stored as "no mate".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <set>
#include <string>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::TestPosition;
using testing_support::TScopedTempDir;

namespace {

std::string Placement(const TChessboard& b) {
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            char c = 0;
            switch (b.m_aSquares[rank * 8 + file]) {
            case WK: c = 'K'; break;
            case WQ: c = 'Q'; break;
            case WR: c = 'R'; break;
            case WP: c = 'P'; break;
            case BK: c = 'k'; break;
            case BP: c = 'p'; break;
            default: break;
            }
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += c;
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    return out;
}

class CustomGenerationTest : public ::testing::Test {
protected:
    static constexpr const char* kBlockade = "7k/R7/8/4p3/8/1p4p1/1P4P1/K6Q";
    // One run over the blockade's type; the code of its type.
    static uint8_t Generate(uint64_t& code) {
        TestPosition start(kBlockade, 9);
        start.m_pContext->m_nSingleQueenMateKind = 0;
        TChessboard* const own = start.m_problem.m_pStartPosition;
        start.m_problem.m_pStartPosition = &*start;
        TSquareList64 fixed{}, pawns{};
        code = start->GetRegisterTypeCode(fixed, pawns);
        TGlobalRegister generation(code);
        g_globalRegisterSet.MarkGeneration("custom", true);
        uint8_t squares[64];
        std::memcpy(squares, start->m_aSquares, 64);
        const uint16_t plies = start.m_problem.m_shPlies;
        const uint8_t result = GeneratePrecalcData(&generation, &start.m_problem, nullptr, nullptr, 1);
        g_globalRegisterSet.MarkGeneration("custom", false);
        // The placements and levels of the run leave the problem as it was.
        EXPECT_EQ(std::memcmp(squares, start->m_aSquares, 64), 0);
        EXPECT_EQ(start.m_problem.m_shPlies, plies);
        start.m_problem.m_pStartPosition = own;
        g_globalRegisterSet.ReleaseRegisters(false);
        return result;
    }
    static std::string ReadAll(const std::filesystem::path& path) {
        std::string out;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF) out += char(c);
            std::fclose(f);
        }
        return out;
    }

    void SetUp() override {
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        m_savedBudget = g_globalRegisterSet.m_nMemoryBudget.load();
        m_savedPacked = UseDataPackedForRandomAccess.load();
        m_savedDisk = GlobalRegisterForceDiskAccess.load();
        UseDataPackedForRandomAccess = 0;
        GlobalRegisterForceDiskAccess = 0;
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = 1 << 26;
    }
    void TearDown() override {
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = m_savedBudget;
        UseDataPackedForRandomAccess = m_savedPacked;
        GlobalRegisterForceDiskAccess = m_savedDisk;
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
    }

    TScopedTempDir m_dir;
    THeadlessWindowHost m_host{true};
    int32_t m_nLanguage = 1;
    uint64_t m_savedBudget = 0;
    uint8_t m_savedPacked = 0, m_savedDisk = 0;
    std::filesystem::path m_file;
};

// King a1, rook a7 and the pawns on b2, b3, g2 and g3 are fixed; queen,
// black king and the e-pawn are free. Taking the e-pawn or promoting it
// leads to types without data.
TEST_F(CustomGenerationTest, MissingSubtypeDataLeavesValuesUnknown) {
    uint64_t code = 0;
    ASSERT_EQ(Generate(code), 1);
    ASSERT_EQ(code & 1, 1u);
    TestPosition layout(kBlockade);
    TSquareList64 fixed{}, pawns{};
    layout->ClassifyPiecesForBlockade(fixed, pawns);
    std::set<int8_t> fixedSet;
    for (int i = 0; i < fixed.m_nCount; ++i) fixedSet.insert(int8_t(fixed.m_aSquares[i]));
    TGlobalRegister reg(code, *layout, fixedSet);
    EXPECT_EQ(reg.m_sType, "Qkp(e7)+Ka1+Ra7+Pb2g2+pb3g3");
    const std::filesystem::path file = reg.GetFileName(0, false, false);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(reg.GetFileName(1, false, false)));
    const uint64_t count = reg.GetIndexCount();
    ASSERT_EQ(std::filesystem::file_size(file), count);
    std::vector<uint8_t> values(count);
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(values.data(), 1, count, f), count);
        std::fclose(f);
    }
    unsigned mates = 0, unknown = 0, checked = 0;
    for (uint64_t i = 0; i < count; ++i) {
        TChessboard b = *layout;
        if (!reg.IndexToPositionHalfBoardOrCustom(i, b)) {
            EXPECT_EQ(values[i], 255);
            continue;
        }
        int men = 0;
        for (int s = 0; s < 64; ++s) men += b.m_aSquares[s] != 0;
        // An index of no placement keeps its mark.
        if (men != 9) {
            EXPECT_EQ(values[i], 255);
            continue;
        }
        bool legal = true;
        {
            try {
                legal = b.TrySetUpFromSquares(true) && b.m_nBlackChecker == kNoSquare;
            } catch (...) {
                legal = false;
            }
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
        ++mates;
        // A stored mate is a real one where the black king cannot reach the
        // unguarded rook and g-pawn in time: then the fixed men only
        // restrict White.
        const int kingSquare = b.BlackKingSquare();
        auto distance = [&](int file, int rank) {
            return std::max(std::abs(FileOf(kingSquare) - file), std::abs(RankOf(kingSquare) - rank));
        };
        const int far = std::min(distance(6, 1), distance(0, 6));
        if (values[i] <= 3 && far >= 4 && checked < 40 && i % 5 == 0) {
            ++checked;
            EXPECT_TRUE(brute_force::MatesWithin(Placement(b), values[i])) << Placement(b) << " #" << int(values[i]);
        }
    }
    EXPECT_GT(mates, 0u);
    EXPECT_GT(unknown, 0u);
    EXPECT_GT(checked, 10u);
}

// A second run asks whether to go on and, going on from the next level,
// keeps the file as it was.
TEST_F(CustomGenerationTest, SecondRunAsksAndKeepsTheValues) {
    uint64_t code = 0;
    ASSERT_EQ(Generate(code), 1);
    std::set<int8_t> fixedSet;
    {
        TestPosition layout(kBlockade);
        TSquareList64 fixed{}, pawns{};
        layout->ClassifyPiecesForBlockade(fixed, pawns);
        for (int i = 0; i < fixed.m_nCount; ++i) fixedSet.insert(int8_t(fixed.m_aSquares[i]));
        TGlobalRegister reg(code, *layout, fixedSet);
        m_file = reg.GetFileName(0, false, false);
    }
    const std::string first = ReadAll(m_file);
    ASSERT_FALSE(first.empty());
    // The questions: the free pawn's ranges, then going on.
    const size_t before = m_host.Events().size();
    uint64_t again = 0;
    EXPECT_EQ(Generate(again), 1);
    EXPECT_EQ(again, code);
    ASSERT_EQ(m_host.Events().size(), before + 2);
    EXPECT_NE(m_host.Events().back().m_text.find(L"The file already exists and contains up to #4."),
              std::wstring::npos);
    EXPECT_TRUE(ReadAll(m_file) == first);
}

} // namespace
