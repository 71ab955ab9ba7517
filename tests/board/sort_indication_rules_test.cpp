// Sort-indication rules on the line of play: earlier moves against their own
// rules, the history against a variant, the board against a FEN pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/sort_indications.h"
#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::TestPosition;

namespace {

constexpr const char* kStart = "4k3/4p3/8/3P4/8/8/8/R3K3";

// 1. Ra1-a6 e7-e5 2. d5:e6 (en passant) Ke8-d8 3. Ra6-a8+ Kd8-e7 4. Ke1-e2.
struct TLine {
    TestPosition m_tp{kStart, 9};
    std::vector<TChessboard*> m_after; // m_after[i]: after ply i + 1
    TLine() {
        const TChessMove moves[] = {Mv("a1", "a6"), Mv("e7", "e5"), Mv("d5", "e6"), Mv("e8", "d8"),
                                    Mv("a6", "a8"), Mv("d8", "e7"), Mv("e1", "e2")};
        const TChessboard* at = &*m_tp;
        for (const TChessMove& m : moves) {
            TChessboard* next = m_tp.Play(*at, m);
            if (!next) break;
            m_after.push_back(next);
            at = next;
        }
    }
    TChessboard& AfterWhite(int moveNumber) { return *m_after.at(size_t(2 * moveNumber - 2)); }
};

TSortIndications Rules(const std::string& text) {
    TSortIndications rules;
    ParseSortIndications(rules, text);
    return rules;
}

} // namespace

TEST(MatchesFenRowPattern, ReadsEightRanksOfEightSquares) {
    TestPosition tp("4k3/4p3/8/3P4/8/8/8/R3K3");
    const uint8_t* squares = tp->m_aSquares;
    const struct {
        const char* pattern;
        bool expected;
    } cases[] = {
        {"4k3/4p3/8/3P4/8/8/8/R3K3", true},
        {"4k3/8/8/3P4/8/8/8/R3K3", true},         // a digit lets a black pawn stand
        {"4k3/4p3/8/8/8/8/8/R3K3", false},        // but not a white pawn
        {"4k3/4p3/8/3P4/8/8/8/4K3", false},       // nor any other piece
        {"4k3/4p3/8/3P4/8/8/8/R3K3 w - - 0 1", true},
        {"4k3/4p3/8/03P04/8/8/8/R3K3", true},     // 0 covers no square
        {"4k3/4p3/8/3P4/8/8/8/R3K", false},       // the text ends inside a rank
        {"4k3/4p3/8/3P4/8/8/8", false},           // a rank missing
        {"", false},
        {"4k4/4p3/8/3P4/8/8/8/R3K3", false},      // a rank of nine squares
        {"9/4p3/8/3P4/8/8/8/R3K3", false},
        {"4k3/4p3/8/3P5/8/8/8/R3K3", false},
        {"4k34p3/8/3P4/8/8/8/R3K3/", false},      // no separator
        {"4k3/4p3/8/3X4/8/8/8/R3K3", false},      // no such piece letter
    };
    for (const auto& c : cases) EXPECT_EQ(TChessboard::MatchesFenRowPattern(squares, c.pattern), c.expected) << c.pattern;
}

TEST(MatchPredefinedLineRules, EarlierMovesMatchTheirOwnRules) {
    TLine line;
    ASSERT_EQ(line.m_after.size(), 7u);
    ASSERT_NE(line.AfterWhite(3).m_nBlackChecker, kNoSquare) << "Ra6-a8 checks";
    const struct {
        const char* text;
        bool expected;
        const char* why;
    } cases[] = {
        {"1.Ra1-a6; 2.d5:e6; 3.Ra6-a8+", true, "every move as played"},
        {"1.a6; 2.e6; 3.Ra8+", true, "a rule without from square takes any"},
        {"1.Ra1-a6; 2.d5>e6; 3.Ra6-a8+", false, "en passant is a capture"},
        {"1.Ra1-a6; 2.d5-e6; 3.Ra6-a8+", true, "'-' takes either"},
        {"1.Ra1-a6; 2.d5:e6; 3.Ra6-a8++", false, "a double check is asked for"},
        {"1.Ra1-a6+; 2.d5:e6; 3.Ra6-a8+", false, "the first move gives no check"},
        {"1.Ra1-a5; 2.d5:e6; 3.Ra6-a8+", false, "another arrival square"},
        {"1.Ka1-a6; 2.d5:e6; 3.Ra6-a8+", false, "another piece"},
        {"2.d5:e6; 3.Ra6-a8+", true, "no rule for move 1"},
        {"1.e2; 2.d5:e6; 3.Ra6-a8+; 0.Ra1-a6", true, "the rules without number stand in"},
        {"1.e2; 2.d5:e6; 3.Ra6-a8+; 0.Ra1-a5", false, "neither rule matches move 1"},
        // Move 4 has no rules: the walk starts below it, not at the rule of
        // move 6, which lies ahead of the position.
        {"1.Ra1-a6; 2.d5:e6; 3.Ra6-a8+; 6.h3-h4", true, "a later move's rule is not asked"},
    };
    for (const auto& c : cases) {
        const TSortIndications rules = Rules(c.text);
        EXPECT_EQ(TChessboard::MatchPredefinedLineRules(rules, 4, line.AfterWhite(4)), c.expected)
            << c.text << ": " << c.why;
    }
    // At the smallest move number nothing is tested.
    EXPECT_TRUE(TChessboard::MatchPredefinedLineRules(Rules("1.h1-h2; 2.h3-h4"), 1, line.AfterWhite(1)));
    // The line does not reach back to a move number the rules name.
    EXPECT_FALSE(TChessboard::MatchPredefinedLineRules(Rules("1.Ra1-a6; 5.h3-h4"), 9, line.AfterWhite(4)));
}

TEST(MatchPredefinedLineRules, FenPatternOfTheBoardBeforeTheMove) {
    TLine line;
    ASSERT_EQ(line.m_after.size(), 7u);
    const std::string before2 = "4k3/8/R7/3Pp3/8/8/8/4K3"; // the board before 2. d5:e6
    const struct {
        const char* pattern;
        bool strong;
        bool expected;
    } cases[] = {
        {"4k3/8/R7/3Pp3/8/8/8/4K3", false, true},
        {"4k3/8/R7/3P4/8/8/8/4K3", false, true},   // the black pawn stands on a digit
        {"4k3/8/R7/3Pp3/8/8/8/3K4", false, false},
        {"4k3/8/R7/3Pp3/8/8/8/4K", false, false},  // malformed
    };
    for (const auto& c : cases) {
        TSortIndications rules = Rules("1.Ra1-a6; 2.d5:e6; 3.Ra6-a8+");
        TSortIndication& rule = rules.m_mapByMove.at(2).at(0);
        rule.m_sPositionText = c.pattern;
        rule.m_bNegated = c.strong ? 1 : 0;
        EXPECT_EQ(TChessboard::MatchPredefinedLineRules(rules, 4, line.AfterWhite(4)), c.expected) << c.pattern;
    }
    EXPECT_TRUE(TChessboard::MatchesFenRowPattern(line.m_after[2]->m_pParent->m_aSquares, before2));
}

TEST(DoesHistoryMatchMoveLine, ComparesTheMovesUpToThePosition) {
    TLine line;
    ASSERT_EQ(line.m_after.size(), 7u);
    TProblemVariant variant;
    for (const TChessMove& m : {Mv("a1", "a6"), Mv("e7", "e5"), Mv("d5", "e6"), Mv("e8", "d8")})
        variant.m_moves.push_back(TVariantMove{m, "", L""});
    const TSortIndications rules;
    const TChessboard& afterB2 = *line.m_after[3];
    EXPECT_TRUE(TChessboard::DoesHistoryMatchMoveLine(rules, variant, afterB2, 4));
    EXPECT_TRUE(TChessboard::DoesHistoryMatchMoveLine(rules, variant, *line.m_after[1], 2));
    EXPECT_TRUE(TChessboard::DoesHistoryMatchMoveLine(rules, variant, afterB2, 0));
    EXPECT_FALSE(TChessboard::DoesHistoryMatchMoveLine(rules, variant, afterB2, 5)); // longer than the variant
    variant.m_moves[1].m_move = Mv("e7", "e6");
    EXPECT_FALSE(TChessboard::DoesHistoryMatchMoveLine(rules, variant, afterB2, 4));
    // The chain ends before the count is reached.
    TProblemVariant longer;
    for (int i = 0; i < 9; ++i) longer.m_moves.push_back(TVariantMove{Mv("a1", "a2"), "", L""});
    EXPECT_FALSE(TChessboard::DoesHistoryMatchMoveLine(rules, longer, *line.m_after[6], 9));
}
