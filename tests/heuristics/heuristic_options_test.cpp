// Heuristic settings from outside the start-position analysis: square sets,
// the problem file's heuristic clauses and the texts of known compositions.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "heuristics/heuristic_setup.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/problem_file.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Cuts the array at m_nCount, so entries past the count do not affect a comparison, and keeps the
// list's own order.
std::vector<uint8_t> Squares(const TSquareList64& list) {
    return std::vector<uint8_t>(list.m_aSquares, list.m_aSquares + list.m_nCount);
}

// Reads the counted list in the search context. The board holds a second copy in
// m_aWatchedFigures, where unused slots read 255, so tests that care about both check that array
// separately.
std::vector<uint8_t> WatchedInContext(const TChessboard& b) {
    const TSearchContext& c = *b.m_pContext;
    return std::vector<uint8_t>(c.m_aWatchedFigureSquares,
                                c.m_aWatchedFigureSquares + c.m_nWatchedFigureCount);
}

// ---- ParseSetOfSquares ----

TEST(ParseSetOfSquares, ReadsSquaresInOrderOfFirstAppearance) {
    // The bytes C2 A0 are a no-break space in UTF-8, and A0 alone is the same character in a
    // single-byte code page; both must separate squares. Their literals are split in two because a
    // hex escape runs on over any hex digit and would swallow the b of b2. Separators may lead,
    // repeat or be missing between two squares, and a repeated square keeps its first place.
    struct TCase {
        const char* text;
        std::vector<const char*> squares;
    } cases[] = {
        {"a1 , b2 , c3", {"a1", "b2", "c3"}},
        {"A1\tB2", {"a1", "b2"}},
        {"a1,a1", {"a1"}},
        {"h8a1", {"h8", "a1"}},
        {"", {}},
        {"\r\n e4,,d5", {"e4", "d5"}},
        {"a1\xC2\xA0"
         "b2",
         {"a1", "b2"}},
        {"a1\xA0"
         "b2",
         {"a1", "b2"}},
    };
    for (const TCase& c : cases) {
        TSquareList64 list;
        // A stale count above the list's capacity: the parser has to start from zero itself and
        // may not append to what the caller passed in, not even for the empty text.
        list.m_nCount = 77;
        std::vector<uint8_t> expected;
        for (const char* s : c.squares) expected.push_back(Sq(s));
        EXPECT_EQ(Squares(ParseSetOfSquares(list, c.text)), expected) << c.text;
    }
    // The largest possible set, written from 63 down to 0. The loop leaves a comma at the end,
    // which pop_back removes because a trailing separator is an error. Finding 63 in the first
    // slot shows that the list follows the text and is not sorted.
    std::string all;
    for (int s = 63; s >= 0; --s) all += SquareName(s) + ",";
    all.pop_back();
    TSquareList64 list;
    EXPECT_EQ(ParseSetOfSquares(list, all).m_nCount, 64);
    EXPECT_EQ(list.m_aSquares[0], 63);
}

TEST(ParseSetOfSquares, MalformedTextsNameTheWholeText) {
    // A separator must be followed by a square, so a trailing comma or blank fails, and so does a
    // lone blank although the empty text is accepted. The others are a reversed or half square, a
    // rank or file off the board, a semicolon, and the byte C2 without the A0 that would complete
    // a no-break space.
    for (const char* text :
         {"a1,", "a1 ", " ", "1a", "a1,b", "a9", "i1", "a1;b2", "a1\xC2,b2", "a1\xC2"}) {
        TSquareList64 list;
        try {
            ParseSetOfSquares(list, text);
            // Without this line a text that is wrongly accepted would pass unnoticed, since the
            // check below runs just when something is thrown.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Error in ParseSetOfSquares: ") + text);
        }
    }
}

TEST(AreSquareListsEqual, ComparesAsSets) {
    auto list = [](std::vector<const char*> squares) {
        // The braces zero the list, so Insert starts from a count of 0.
        TSquareList l{};
        for (const char* s : squares) l.Insert(Sq(s));
        return l;
    };
    EXPECT_TRUE(AreSquareListsEqual(list({"a1", "b2"}), list({"b2", "a1"})));
    EXPECT_FALSE(AreSquareListsEqual(list({"a1"}), list({"a1", "b2"})));
    // Equal counts with one differing member: comparing sizes alone would not be enough.
    EXPECT_FALSE(AreSquareListsEqual(list({"a1", "b2"}), list({"a1", "c3"})));
    EXPECT_TRUE(AreSquareListsEqual(list({}), list({})));
}

// ---- The problem file's clauses ----

constexpr uint32_t kEdgeRules =
    SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;

TEST(ApplySpecialHeuristicOptions, EmptyMapLeavesThePositionAlone) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 3);
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    // An arbitrary marker: if the state word were recomputed even for an empty map, the marker
    // would be gone.
    tp->m_nHeuristicStateWord = 0xABCD; // not recomputed
    tp.m_problem.ApplySpecialHeuristicOptions(*tp);
    EXPECT_EQ(tp->m_nSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(tp->m_nHeuristicStateWord, 0xABCDu);
}

TEST(ApplySpecialHeuristicOptions, ClausesSwitchBitsAndTheLargestEdgeRuleWins) {
    struct TCase {
        const char* what;
        // Keyed by heuristic bit, so the order in which a case lists its clauses has no effect.
        // Among clauses the surrounded-king rule beats the two other edge rules, but an edge rule
        // already on the board loses to any edge clause: the third case goes from the surrounded
        // rule down to the extended edge and keeps SH_KEYLINE.
        std::map<uint32_t, std::string> clauses;
        uint32_t before, after;
    } cases[] = {
        {"edge and extended edge",
         {{SH_KEEPKINGONTHEEDGE, ""}, {SH_KEEPKINGWITHINEXTEDGE, ""}},
         0,
         SH_KEEPKINGWITHINEXTEDGE},
        {"surrounded king over both",
         {{SH_KEEPKINGONTHEEDGE, ""},
          {SH_KEEPKINGWITHINEXTEDGE, "x"},
          {SH_ASSERTBLACKKINGSURROUNDED, "strict"}},
         0,
         SH_ASSERTBLACKKINGSURROUNDED},
        {"a clause replaces the analysis' edge rule",
         {{SH_KEEPKINGWITHINEXTEDGE, ""}},
         SH_ASSERTBLACKKINGSURROUNDED | SH_KEYLINE,
         SH_KEEPKINGWITHINEXTEDGE | SH_KEYLINE},
        {"off in lower case clears", {{SH_KEYLINE, "off"}}, SH_KEYLINE | SH_ZUGZWANG, SH_ZUGZWANG},
        {"OFF of an unset bit", {{SH_KEYSQUARE, "OFF"}}, SH_KEYLINE, SH_KEYLINE},
        {"other bits take their text unread",
         {{SH_KEYSQUARE, "e4"}, {SH_ZUGZWANG, ""}},
         0,
         SH_KEYSQUARE | SH_ZUGZWANG},
    };
    for (const TCase& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 3);
        tp.m_problem.m_heuristicParams = c.clauses;
        tp->m_nSpecialHeuristics = c.before;
        tp->m_nHeuristicStateWord = 0xABCD;
        tp.m_problem.ApplySpecialHeuristicOptions(*tp);
        EXPECT_EQ(tp->m_nSpecialHeuristics, c.after) << c.what;
        // Holds for the OFF clause of an unset bit too: the set stays the same there, yet the
        // marker must give way to a computed word. A map with any clause in it leads to a
        // recomputation.
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord()) << c.what;
    }
}

TEST(ApplySpecialHeuristicOptions, WatchedFiguresFromTheFile) {
    // Mirrored solving: c3 and f6 of the file are f3 and c6 on the board.
    TestPosition tp("4k3/8/2n5/8/8/5b2/8/4K3", 3);
    // Mirroring swaps files and keeps ranks: c is file 2 counted from 0 and becomes 7 - 2 = 5,
    // which is f, so c3 turns into f3 and f6 into c6. The order of the text is kept.
    tp.m_problem.m_heuristicParams[SH_DONTLETFIGUREUNBLOCK] = "c3,f6";
    tp.m_problem.m_bPositionMirrored = 1;
    // The squares are taken over for this root kind; the last block of the test shows kind 2,
    // where they are not.
    tp->m_nRootKind = 1;
    tp.m_problem.ApplySpecialHeuristicOptions(*tp);
    EXPECT_TRUE(tp->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(WatchedInContext(*tp), (std::vector<uint8_t>{Sq("f3"), Sq("c6")}));
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("f3"));
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("c6"));
    // 255 marks an unused slot, so two watched squares leave the third one empty.
    EXPECT_EQ(tp->m_aWatchedFigures[2], 255);
    EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());

    // Of a longer set the first 8 squares are taken.
    TestPosition many("4k3/8/8/8/8/8/8/4K3", 3);
    // Ten squares, of which a1 to h1 fill the eight places and a2 and b2 are dropped. Apart from
    // the white king on e1 these squares are empty, so the file's list is not checked against the
    // men on the board.
    many.m_problem.m_heuristicParams[SH_DONTLETFIGUREUNBLOCK] = "a1 b1 c1 d1 e1 f1 g1 h1 a2 b2";
    many.m_problem.ApplySpecialHeuristicOptions(*many);
    EXPECT_EQ(WatchedInContext(*many).size(), 8u);
    EXPECT_EQ(many->m_aWatchedFigures[7], Sq("h1"));

    // With root kind 2 only the bit is set.
    TestPosition kind2("4k3/8/2n5/8/8/5b2/8/4K3", 3);
    kind2.m_problem.m_heuristicParams[SH_DONTLETFIGUREUNBLOCK] = "c6";
    kind2->m_nRootKind = 2;
    kind2.m_problem.ApplySpecialHeuristicOptions(*kind2);
    EXPECT_TRUE(kind2->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    // Both copies must stay empty, the counted one in the context and the one on the board.
    EXPECT_EQ(kind2.m_pContext->m_nWatchedFigureCount, 0);
    EXPECT_EQ(kind2->m_aWatchedFigures[0], 255);
}

TEST(ApplySpecialHeuristicOptions, MalformedSquareListOfAProblemFileStopsWithItsText) {
    TProblemMap problems;
    // The reader stores the text inside the brackets without checking it as squares; the semicolon
    // is noticed when the clause is applied.
    ParseProblemFileText("1 #3 SH_KEEPKINGONTHEEDGE() SH_DONTLETFIGUREUNBLOCK(a1;b2) "
                         "SH_ASSERTBLACKKINGSURROUNDED()\n"
                         "{ FEN: 4k3/8/8/8/8/8/8/4K2R }\n",
                         problems);
    ASSERT_EQ(problems.size(), 1u);
    TChessProblem& problem = *problems.begin()->second;
    EXPECT_EQ(problem.m_heuristicParams[SH_DONTLETFIGUREUNBLOCK], "a1;b2");
    TChessboard& start = *problem.m_pStartPosition;
    // Starts from an empty set, so the edge rule found at the end can come from the clauses alone.
    start.m_nSpecialHeuristics = 0;
    try {
        problem.ApplySpecialHeuristicOptions(start);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error in ParseSetOfSquares: a1;b2");
    }
    // The clause before it holds, the one after it was not applied.
    EXPECT_EQ(start.m_nSpecialHeuristics & kEdgeRules, SH_KEEPKINGONTHEEDGE);
}

TEST(ApplySpecialHeuristicOptions, NoBreakSpacesOfAUtf8ProblemFileSeparateSquares) {
    TProblemMap problems;
    // The literal is split because f is a hex digit and would be read as part of the escape. The
    // ordinary blanks inside the brackets must be gone before the squares are parsed, since
    // ParseSetOfSquares refuses a trailing blank.
    ParseProblemFileText("UTF-8\n\n1 #3 SH_DONTLETFIGUREUNBLOCK( c6\xC2\xA0"
                         "f3 )\n{ FEN: 4k3/8/2n5/8/8/5b2/8/4K3 }\n",
                         problems);
    ASSERT_EQ(problems.size(), 1u);
    // Applied to a position of the same placement with its search context.
    TestPosition tp("4k3/8/2n5/8/8/5b2/8/4K3", 5);
    tp.m_problem.m_heuristicParams = problems.begin()->second->m_heuristicParams;
    tp->m_nRootKind = 1;
    tp.m_problem.ApplySpecialHeuristicOptions(*tp);
    EXPECT_EQ(WatchedInContext(*tp), (std::vector<uint8_t>{Sq("c6"), Sq("f3")}));
}

// ---- Texts of known compositions ----

// Installs a window host that records the boxes, under one language.
class PredefinedHeuristics : public ::testing::Test {
protected:
    void SetUp() override {
        // LanguageId and the host pointer are global, and a test of this fixture changes the
        // language, so the old value is kept for TearDown.
        m_nSavedLanguage = LanguageId.load();
        g_pWindowHost.store(&m_host);
    }
    void TearDown() override {
        // The host is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        g_pWindowHost.store(nullptr);
        LanguageId = m_nSavedLanguage;
    }
    THeadlessWindowHost m_host;
    int32_t m_nSavedLanguage = 1;
};

TEST_F(PredefinedHeuristics, KnownCompositionsGetTheirTexts) {
    // Watched black pawns come before the knight.
    TestPosition dlfu("8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n", 9);
    ApplyPredefinedAdditionalHeuristics(*dlfu);
    EXPECT_TRUE(dlfu->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(WatchedInContext(*dlfu), (std::vector<uint8_t>{Sq("d5"), Sq("e7"), Sq("h1")}));

    // Both texts of one entry, in byte order.
    TestPosition two("4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1", 9);
    // The comparison below covers the whole word, so this carried edge rule has to be replaced by
    // the surrounded-king rule and not merely joined by it.
    two->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    ApplyPredefinedAdditionalHeuristics(*two);
    EXPECT_EQ(two->m_nSpecialHeuristics, SH_ASSERTBLACKKINGSURROUNDED);
    EXPECT_EQ(two.m_pContext->m_bEdgeFlightsOnce, 1);
    EXPECT_EQ(two.m_problem.m_shLFQMDepth, 5);

    TestPosition safe("8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn", 9);
    // Cleared first, so that the 1 checked below must come from the composition's text.
    safe.m_problem.m_bSafeMode = 0;
    ApplyPredefinedAdditionalHeuristics(*safe);
    EXPECT_EQ(safe.m_problem.m_bSafeMode.load(), 1);

    TestPosition queen("8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8", 9);
    // This entry takes the promoted-queen bit away and leaves the other carried bit alone.
    queen->m_nSpecialHeuristics = SH_DONTLETPROMOTEDQUEENMOVE | SH_ZUGZWANG;
    ApplyPredefinedAdditionalHeuristics(*queen);
    EXPECT_EQ(queen->m_nSpecialHeuristics, SH_ZUGZWANG);

    // Not a key: nothing changes; the mirrored placement is not a key either.
    for (const char* fen : {"4k3/8/8/8/8/8/8/4K2R", "8/p1p1p2p/7p/8/3R3p/2p5/p5n1/k1K4b"}) {
        TestPosition none(fen, 9);
        none->m_nSpecialHeuristics = SH_KEYLINE;
        ApplyPredefinedAdditionalHeuristics(*none);
        EXPECT_EQ(none->m_nSpecialHeuristics, SH_KEYLINE);
        EXPECT_EQ(none.m_problem.m_shLFQMDepth, -1);
    }
    EXPECT_TRUE(m_host.Events().empty());
}

TEST_F(PredefinedHeuristics, EdgeRulesFollowTheTextOrder) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 9);
    // The last edge text wins, even over AssertBKS, which as a file clause would beat the extended
    // edge. AssertBKS without its STRICT argument also leaves m_bEdgeFlightsOnce at 0.
    ApplyPredefinedHeuristicTexts(*tp, {"AssertBKS", "DontLetKingMove", "ExtEdge"});
    EXPECT_EQ(tp->m_nSpecialHeuristics & kEdgeRules, SH_KEEPKINGWITHINEXTEDGE);
    EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 1);
    EXPECT_EQ(tp.m_pContext->m_bEdgeFlightsOnce, 0);

    TestPosition strict("4k3/8/8/8/8/8/8/4K2R", 9);
    ApplyPredefinedHeuristicTexts(*strict, {"AssertBKS(STRICT)"});
    EXPECT_EQ(strict.m_pContext->m_bEdgeFlightsOnce, 1);
    // Whole-text forms: other letter case or more characters do nothing.
    TestPosition loose("4k3/8/8/8/8/8/8/4K2R", 9);
    loose.m_problem.m_bSafeMode = 0;
    ApplyPredefinedHeuristicTexts(*loose,
                                  {"extedge", "ExtEdge2", "DontLetPromotedQueenMove", "safemode"});
    EXPECT_EQ(loose->m_nSpecialHeuristics, SH_DONTLETPROMOTEDQUEENMOVE);
    EXPECT_EQ(loose.m_problem.m_bSafeMode.load(), 1);
}

TEST_F(PredefinedHeuristics, QuickerMateDepth) {
    // A number after # counts moves and becomes plies as 2 * n - 1, so #4 gives 7; a bare number
    // is taken as plies. Leading blanks, a plus sign and trailing characters are tolerated. Zero,
    // negative or unreadable numbers give -1, and a number too large for the field is held at
    // INT16_MAX.
    struct TCase {
        const char* text;
        int16_t depth;
    } cases[] = {
        {"LFQMDepth(#4)", 7},   {"LFQMDepth(#3)", 5},
        {"LFQMDepth(#5)", 9},   {"LFQMDepth(9)", 9},
        {"LFQMDepth( +7x)", 7}, {"LFQMDepth(0)", -1},
        {"LFQMDepth(#0)", -1},  {"LFQMDepth(x)", -1},
        {"LFQMDepth(-3)", -1},  {"LFQMDepth(#99999999999)", INT16_MAX},
        {"LFQMDepth(#4", 33},
    };
    for (const TCase& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 9);
        // A marker different from -1, which tells a text that sets -1 from one that is ignored:
        // without its closing bracket the last case leaves 33 in place.
        tp.m_problem.m_shLFQMDepth = 33;
        ApplyPredefinedHeuristicTexts(*tp, {c.text});
        EXPECT_EQ(tp.m_problem.m_shLFQMDepth, c.depth) << c.text;
    }
}

TEST_F(PredefinedHeuristics, WatchedFigureTexts) {
    TestPosition once("4k3/8/8/8/8/8/8/4K2n", 9);
    // Repeats are watched once and blanks around a square are allowed. The second text lacks its
    // closing bracket and adds nothing.
    ApplyPredefinedHeuristicTexts(*once, {"DLFU(h1, h1 ,h1)", "DLFU(e8"});
    EXPECT_EQ(WatchedInContext(*once), std::vector<uint8_t>{Sq("h1")});

    // A pawn named after a knight is watched first; a pawn the set-up marked
    // (0xA2) is not the pawn code and waits with the knight.
    TestPosition order("4k3/8/8/3p4/8/8/8/4K2n", 9);
    ApplyPredefinedHeuristicTexts(*order, {"DLFU(H1,d5)"});
    EXPECT_EQ(WatchedInContext(*order), (std::vector<uint8_t>{Sq("d5"), Sq("h1")}));
    TestPosition marked("4k3/8/8/3p4/8/8/8/4K2n", 9);
    // With the mark the square no longer equals BP, so d5 loses its precedence and the order of
    // the text decides: h1, then d5.
    marked->m_aSquares[Sq("d5")] = uint8_t(BP | MARK);
    ApplyPredefinedHeuristicTexts(*marked, {"DLFU(H1,d5)"});
    EXPECT_EQ(WatchedInContext(*marked), (std::vector<uint8_t>{Sq("h1"), Sq("d5")}));
    EXPECT_TRUE(m_host.Events().empty());
}

TEST_F(PredefinedHeuristics, ErrorsAreShownAndEndTheTexts) {
    // A wrong or missing rank is reported with its index counted from 0: in d5,h9 the 9 stands at
    // index 4, and in h the text ends at index 1. A wrong file letter gives the shorter message.
    // The caption follows the language, with 7 falling back to the English one, while the message
    // stays in English.
    struct TCase {
        const char* text;
        int32_t language;
        const wchar_t* message;
        const wchar_t* caption;
        // A bad rank stops the text before anything is watched, so d5,h9 leaves the list empty. A
        // bad file letter is met while pawns are being collected: in h1,d5,i1 the pawn on d5 is
        // already in, but the knight on h1, which waits for the pawns, is not.
        std::vector<uint8_t> watched;
    } cases[] = {
        {"DLFU(d5,h9)", 1,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at "
         L"index 4: d5,h9",
         L"Information", {}},
        {"DLFU(h)", 0,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at "
         L"index 1: h",
         L"Informacja", {}},
        // The pawns listed before a bad file letter are watched, the others not.
        {"DLFU(d5,z1)", 2,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square",
         L"Інформація", {Sq("d5")}},
        {"DLFU(z1,d5)", 0,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square",
         L"Informacja", {}},
        {"DLFU(h1,d5,i1)", 1,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square",
         L"Information", {Sq("d5")}},
        {"DLFU(i1)", 7, L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square",
         L"Information", {}},
    };
    for (const TCase& c : cases) {
        // A new host per case, so the single event expected below belongs to this case alone.
        THeadlessWindowHost host;
        g_pWindowHost.store(&host);
        LanguageId = c.language;
        TestPosition tp("4k3/8/8/3p4/8/8/8/4K2n", 9);
        // Texts before the error stay applied, those after it are skipped.
        ApplyPredefinedHeuristicTexts(*tp, {"AssertBKS", c.text, "ExtEdge"});
        // The unblock bit is masked out since it is not the point here. ExtEdge would have
        // replaced the surrounded-king rule, so an unchanged rule shows that the text after the
        // error was skipped.
        EXPECT_EQ(tp->m_nSpecialHeuristics & ~uint32_t(SH_DONTLETFIGUREUNBLOCK), SH_ASSERTBLACKKINGSURROUNDED)
            << c.text;
        EXPECT_EQ(WatchedInContext(*tp), c.watched) << c.text;
        const auto events = host.Events();
        ASSERT_EQ(events.size(), 1u) << c.text;
        EXPECT_EQ(events[0].m_kind, L"information");
        EXPECT_EQ(events[0].m_text, c.message);
        EXPECT_EQ(events[0].m_caption, c.caption);
        // Puts the fixture's host back before the local one goes out of scope.
        g_pWindowHost.store(&m_host);
    }
}

} // namespace
