// The display of the data: Black's moves after which White's material
// cannot mate are settled as no mate without the data; the others are left
// to the data (none here, so they stay unknown unless a mate in one shows).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "platform/window_host.h"
#include "precalc/precalc_display.h"
#include "support/precalc_generation.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

int ScoreOf(const TDisplayMoveMap& map, const char* from, const char* to) {
    for (const auto& [score, entries] : map)
        for (const TDisplayMoveEntry& e : entries)
            if (e.m_move.m_nFrom == Sq(from) && e.m_move.m_nTo == Sq(to)) return score;
    return -1;
}

} // namespace

TEST(DisplayMoves, BlackMovesSettledByWhitesMaterial) {
    TPrecalcDataScope scope; // an empty data folder
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool settled;
        const char* why;
    } cases[] = {
        {"8/8/8/4k3/5B2/8/2NN4/7K", "e5", "f4", true, "two knights against the bare king off the edge"},
        {"8/8/8/3k4/8/8/2NN4/7K", "d5", "e5", true, "the same after a quiet move"},
        {"8/8/8/4k3/3N4/8/8/1B5K", "e5", "d4", true, "lone bishop, no black man beside the king"},
        {"6Nk/7p/8/8/8/8/8/1B5K", "h8", "g8", false, "lone bishop, king on g8 with a pawn beside it"},
        {"8/8/8/4k3/3B4/8/8/2N4K", "e5", "d4", true, "lone knight against the bare king"},
        {"8/8/8/8/8/3k4/2N5/7K", "d3", "c2", true, "nothing left to White"},
        {"8/8/8/8/8/3k4/2N4P/7K", "d3", "c2", false, "White keeps a pawn"},
        {"7Q/8/8/8/8/3k4/2N5/7K", "d3", "c2", false, "White keeps a queen"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 6);
        TDisplayMoveMap map;
        EvaluateMovesForDisplay(&*tp, nullptr, map);
        const int score = ScoreOf(map, c.from, c.to);
        ASSERT_NE(score, -1) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(score == kDisplayNoMate, c.settled) << c.fen << " " << c.from << c.to << ": " << c.why << ", score "
                                                      << score;
    }
}

// Data a run is still filling hold 127 for a length not known yet: the
// display calls such a move unknown, never a mate in more than 127 moves.
TEST(DisplayMoves, WorkingValuesOfARunShowAsUnknown) {
    TPrecalcDataScope scope;
    const std::filesystem::path dir = scope.Dir().Path() / "Precalc";
    std::filesystem::create_directories(dir);
    {
        std::vector<char> values(10 * 64 * 64, char(127));
        values[0] = 0;
        std::ofstream(dir / "R.precalc", std::ios::binary).write(values.data(), std::streamsize(values.size()));
    }
    g_globalRegisterSet.MarkGeneration("R", true);
    // White to move with odd plies, Black with even ones.
    for (const int plies : {9, 8}) {
        SCOPED_TRACE(plies);
        TestPosition tp("8/8/8/4k3/8/8/8/KR6", plies);
        TDisplayMoveMap map;
        EvaluateMovesForDisplay(&*tp, nullptr, map);
        ASSERT_FALSE(map.empty());
        for (const auto& [score, entries] : map)
            EXPECT_TRUE(score == kDisplayUnknown || score == kDisplayNoMate || (score <= 127 && score >= -127))
                << score;
        EXPECT_TRUE(map.count(kDisplayUnknown));
    }
    g_globalRegisterSet.MarkGeneration("R", false);
}

// A probe that meets a position with neither data nor a material verdict
// puts its placement on the clipboard, says so in a box and gives up.
TEST(DisplayMoves, SuccessorProbeReportsAMissingRegister) {
    TPrecalcDataScope scope; // an empty data folder
    THeadlessWindowHost host(true);
    g_pWindowHost = &host;
    TestPosition tp("7k/8/8/8/8/8/8/KQ6", 5);
    std::string thrown;
    try {
        tp->GetMateLengthFromSuccessors(nullptr);
    } catch (const std::string& text) {
        thrown = text;
    }
    g_pWindowHost = nullptr;
    const std::string lead = "Register not found or loaded for position ";
    ASSERT_EQ(thrown.rfind(lead, 0), 0u) << thrown;
    ASSERT_EQ(thrown.substr(thrown.size() - 2), " !");
    const std::string fen = thrown.substr(lead.size(), thrown.size() - lead.size() - 2);
    EXPECT_EQ(fen.find(' '), std::string::npos) << "placement only";
    const auto events = host.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_kind, L"clipboard");
    EXPECT_EQ(events[0].m_text, std::wstring(fen.begin(), fen.end()));
    EXPECT_EQ(events[1].m_kind, L"information");
    EXPECT_EQ(events[1].m_text, std::wstring(thrown.begin(), thrown.end()));
    EXPECT_EQ(events[1].m_caption, L"Info");
}
