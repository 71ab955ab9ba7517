// SH_ clauses of a problem file: read, written and read again, every clause
// is kept; a name the reader does not know is refused with a clear message.
#include <gtest/gtest.h>

#include <string>

#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"

namespace {

std::string ParseError(const std::string& text) {
    TProblemMap problems;
    try {
        ParseProblemFileText(text, problems);
    } catch (const std::string& message) {
        return message;
    } catch (...) {
        return "an exception other than the reader's message";
    }
    return std::string();
}

} // namespace

TEST(HeuristicClausesInFiles, EveryNamedRuleSurvivesTheRoundTrip) {
    // One clause per rule a file can name, with the parameter texts the
    // program writes itself; names in any case, blanks inside the brackets.
    const std::string clauses =
        "SH_AREKINGSNEAR() SH_SWEEPINGWHITEROOK OFF SH_KEEPKINGONTHEEDGE(STRICT, incl.corner) "
        "SH_ONECOLORPLAYPOSSIBLE(WhiteSquaresOnly) SH_ZUGZWANGTRIANGLES() SH_DONTLEAVEMAINDIAGONAL(C1) "
        "SH_KEEPKINGWITHINEXTEDGE(C3f,A,D1,M5,strict) SH_DONTLETFIGUREUNBLOCK(EFF,C7,F7) "
        "SH_FINDFORCEDMATE(#2-Preliminary) SH_DONTRECEDEBLACKKING() SH_DONTLETPROMOTEDQUEENMOVE(strict) "
        "SH_KEYLINE(D) SH_KEYDIAGONAL(C1-H6) SH_DONTLOSEANYFIGURES(incl.pawnsBeforePromo) "
        "SH_DONTLETBLACKQUEENCHECKTWICE() SH_USEBLOCKBLACKPAWNSLEVEL() sh_keysquare(E4) "
        "SH_ASSERTBLACKKINGSURROUNDED(strict) SH_SINGLEQUEENMATE() SH_3MOVESTOMATE() SH_KEYWHITEFIGURE(H1) "
        "SH_CAPTUREKNIGHT() SH_SKIPWORSTWHITEMOVES() SH_DONTLETPROMOTEDFIGUREMOVE(strict) "
        "Sh_KeepKingNearCorner(2M) SH_SEASNAKE(D4,E5,2) SH_REDUCTIONTOGLOBREGPOS() SH_ZUGZWANG OFF";
    const std::string text = "1 #5 " + clauses + "\n{ FEN: 4k3/8/8/8/8/8/8/4K3 }\n";
    TProblemMap first;
    ParseProblemFileText(text, first);
    const auto& params = first.at(1)->m_heuristicParams;

    // Every named bit but SH_SAVEQUEEN/ROOK, which no file can name.
    size_t named = 0;
    for (int i = 0; i < 32; ++i) {
        const uint32_t bit = uint32_t(1) << i;
        if (GetSpecialHeuristicName(bit)[0] == '.' || bit == SH_SAVEQUEEN_ROOK) continue;
        ++named;
        EXPECT_TRUE(params.count(bit)) << GetSpecialHeuristicName(bit);
    }
    EXPECT_EQ(params.size(), named);
    EXPECT_EQ(params.at(SH_KEEPKINGONTHEEDGE), "STRICT,incl.corner");
    EXPECT_EQ(params.at(SH_FINDFORCEDMATE), "#2-Preliminary");
    EXPECT_EQ(params.at(SH_KEYSQUARE), "E4");
    EXPECT_EQ(params.at(SH_KEEPKINGNEARCORNER), "2M");
    EXPECT_EQ(params.at(SH_SWEEPINGWHITEROOK), "OFF");
    EXPECT_EQ(params.at(SH_AREKINGSNEAR), "");

    const std::string written = ProblemFileText(first);
    TProblemMap second;
    ParseProblemFileText(written, second);
    EXPECT_EQ(second.at(1)->m_heuristicParams, params);
    EXPECT_EQ(ProblemFileText(second), written);
}

TEST(HeuristicClausesInFiles, UnknownOrUnwritableNamesAreRefusedWithAMessage) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"1 #4 SH_NOSUCHRULE(E4) { FEN: 4k3/8/8/8/8/8/8/4K3 }",
         "Opening bracket expected { or unrecognized option encountered: SH_NOSUCHRULE"},
        {"1 #4 SH_KEYSQUAREX(E4) { FEN: 4k3/8/8/8/8/8/8/4K3 }",
         "Opening bracket expected { or unrecognized option encountered: SH_KEYSQUAREX"},
        // The lexer ends a name at the slash, so this rule cannot be named.
        {"1 #4 SH_SAVEQUEEN/ROOK() { FEN: 4k3/8/8/8/8/8/8/4K3 }",
         "Opening bracket expected { or unrecognized option encountered: SH_SAVEQUEEN"},
        {"1 #4 SH_KEYSQUARE(E4", "Unexpected end of file."},
        {"1 #4 SH_KEYSQUARE", "Unexpected end of file."},
    };
    for (const auto& c : cases) {
        const std::string message = ParseError(c.text);
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.text;
    }
}
