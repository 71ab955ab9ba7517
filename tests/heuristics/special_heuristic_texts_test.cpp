// The parameter texts of the single rules, the shown form of a rule and the
// text of a whole set.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// Bare kings: the texts under test come from the parameters, not from the pieces on the board.
constexpr const char* kKings = "4k3/8/8/8/8/8/8/4K3";

// A position whose context has every parameter at its neutral value.
struct NeutralPosition : TestPosition {
    // The base class must build the position and its context first; the body then overwrites the
    // parameters one by one. A text expected by a row can therefore come just from what that row
    // sets, whatever defaults the context starts with.
    NeutralPosition() : TestPosition(kKings, 9) {
        TSearchContext& c = *m_pContext;
        c.m_bStrictKingOnEdge = 0;
        c.m_bDontLetKingMoveExceptions = 0;
        c.m_bEdgeIncludesInnerCorners = 0;
        c.m_nEdgeRelaxCaptureCount = 0;
        c.m_bEdgeRelaxCountPawns = 0;
        c.m_bEdgeRelaxExtEdgeOnly = 0;
        c.m_bEdgeRelaxOnAdvancedPawn = 0;
        c.m_shEdgeRelaxDeferMoves = 0;
        c.m_shEdgeRelaxCheckPly = 0;
        c.m_bExtEdgeStrict = 0;
        // 255 lies outside the squares 0 to 63 and stands for no square, which Square2String turns
        // into an empty text. Zero would not be neutral here, because it is a1.
        c.m_nMainDiagonalPieceSquare = 255;
        c.m_bFollowWatchedFigures = 0;
        c.m_nWatchedFigureCount = 0;
        c.m_nFFMKind = 0;
        c.m_bFFMPreliminaryPass = 0;
        c.m_bFFMCycleTwice = 0;
        c.m_bPromotedFigureRules = 0;
        c.m_nDontLoseFiguresPawnMode = 0;
        c.m_bEdgeFlightsOnce = 0;
        c.m_nKingNearCornerLimit = 0;
        c.m_nKeySquare = 255;
        c.m_nKeyWhiteFigureSquare = 255;
        c.m_seaSnakeParams.m_nApproachSquare = 255; c.m_seaSnakeParams.m_nTurnBackSquare = 255;
        c.m_nSeaSnakeLevel = 0;
        // Here 1 is the neutral value: with 0 the text of a set gains the remark
        // (CannotApplyDLFUDynamically), and every row of the last test would have to expect it.
        c.m_bApplyDLFUDynamically = 1;
    }
    // The parameters live in three places: the context behind Ctx(), the board behind p->
    // (m_nMoveRestriction, m_nRootKind) and the problem in m_problem. A row has to write to the
    // one from which its rule reads.
    TSearchContext& Ctx() { return *m_pContext; }
};

// Replaces the list instead of extending it: the count restarts at 0 and is also the write index.
// Older entries behind the new count stay in the array and have no meaning.
void Watch(TSearchContext& c, std::initializer_list<const char*> squares) {
    c.m_nWatchedFigureCount = 0;
    for (const char* s : squares) c.m_aWatchedFigureSquares[c.m_nWatchedFigureCount++] = Sq(s);
}

} // namespace

TEST(SpecialHeuristicTexts, Square2StringWritesUpperCaseSquaresOrTheDefault) {
    EXPECT_EQ(Square2String(0, nullptr), "A1");
    // The index is rank times 8 plus file, both from 0: e2 is 1 * 8 + 4 = 12.
    EXPECT_EQ(Square2String(12, nullptr), "E2");
    EXPECT_EQ(Square2String(63, nullptr), "H8");
    // 64 is the first value past h8. From there on the second argument is the answer, and a null
    // one gives an empty text.
    EXPECT_EQ(Square2String(64, nullptr), "");
    EXPECT_EQ(Square2String(255, nullptr), "");
    EXPECT_EQ(Square2String(255, "none"), "none");
    EXPECT_EQ(Square2String(7, "none"), "H1");
}

// Each row sets a few parameters on a neutral position and compares the text of one rule. Most
// rules write nothing when their parameters are neutral, but SH_KEEPKINGNEARCORNER writes "0M".
// There the sign of the limit chooses the letter: 3 gives "3S", while -2 loses its sign and gives
// "2M".
TEST(SpecialHeuristicTexts, ParameterTextOfEveryRule) {
    struct Case {
        const char* what;
        uint32_t bit;
        // Runs on a fresh NeutralPosition just before the text is asked for, so a row names only
        // what differs from neutral.
        std::function<void(NeutralPosition&)> set;
        const char* text;
    };
    // Some rows pack their values. Of m_nMoveRestriction the low two bits count: 0x0D ends in
    // binary 01 and means white squares, 0x30 ends in 00 and gives no text. m_shKeyDiagonal holds
    // one end in the low byte and the other in the high byte: c1 = 2 and h6 = 47 make 2 + 47 * 256
    // = 12034, and an end of 64 is no square, which leaves "C1-".
    const Case cases[] = {
        // The edge: strict marks, the inner corners and the relaxation items.
        {"edge free", SH_KEEPKINGONTHEEDGE, [](NeutralPosition&) {}, ""},
        {"edge strict", SH_KEEPKINGONTHEEDGE, [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = 1; }, "STRICT"},
        {"edge strict with exceptions", SH_KEEPKINGONTHEEDGE,
         [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = p.Ctx().m_bDontLetKingMoveExceptions = 1; },
         "ALMOST_STRICT"},
        {"exceptions alone", SH_KEEPKINGONTHEEDGE, [](NeutralPosition& p) { p.Ctx().m_bDontLetKingMoveExceptions = 1; },
         ""},
        {"edge strict with corners", SH_KEEPKINGONTHEEDGE,
         [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = p.Ctx().m_bEdgeIncludesInnerCorners = 1; },
         "STRICT,incl.corner"},
        {"edge with captures", SH_KEEPKINGONTHEEDGE,
         [](NeutralPosition& p) {
             p.Ctx().m_bStrictKingOnEdge = 1;
             // Gives "C3f". The f appears while m_bEdgeRelaxCountPawns is 0; with pawns counted
             // the item is the bare number, as in the "C2" row.
             p.Ctx().m_nEdgeRelaxCaptureCount = 3;
             p.Ctx().m_bExtEdgeStrict = 1;
         },
         "STRICT,C3f,strict"},
        {"edge relaxation kept for the extended edge", SH_KEEPKINGONTHEEDGE,
         [](NeutralPosition& p) {
             p.Ctx().m_bStrictKingOnEdge = 1;
             p.Ctx().m_nEdgeRelaxCaptureCount = 3;
             // Hides the relaxation items from this rule, so the capture count of 3 set above
             // leaves no trace and just the strict mark remains.
             p.Ctx().m_bEdgeRelaxExtEdgeOnly = 1;
         },
         "STRICT"},
        {"edge deferred, corners once", SH_KEEPKINGONTHEEDGE,
         [](NeutralPosition& p) {
             // This rule writes the corner item ahead of the relaxation items, while the extended
             // edge writes it after them. The order of the items is part of the expected text.
             p.Ctx().m_bEdgeIncludesInnerCorners = 1;
             p.Ctx().m_bEdgeRelaxOnAdvancedPawn = 1;
             // A value above zero becomes a letter with its number: 2 deferred moves give "D2",
             // and check ply 7 gives "M7".
             p.Ctx().m_shEdgeRelaxDeferMoves = 2;
             p.Ctx().m_shEdgeRelaxCheckPly = 7;
         },
         "incl.corner,A,D2,M7"},
        {"extended edge free", SH_KEEPKINGWITHINEXTEDGE, [](NeutralPosition&) {}, ""},
        {"extended edge, pawns count", SH_KEEPKINGWITHINEXTEDGE,
         [](NeutralPosition& p) {
             p.Ctx().m_nEdgeRelaxCaptureCount = 2;
             p.Ctx().m_bEdgeRelaxCountPawns = 1;
         },
         "C2"},
        {"extended edge, every item", SH_KEEPKINGWITHINEXTEDGE,
         [](NeutralPosition& p) {
             TSearchContext& c = p.Ctx();
             c.m_nEdgeRelaxCaptureCount = 3;
             c.m_bEdgeRelaxOnAdvancedPawn = 1;
             c.m_shEdgeRelaxDeferMoves = 1;
             c.m_shEdgeRelaxCheckPly = 5;
             c.m_bEdgeIncludesInnerCorners = 1;
             // Two separate flags make the two spellings: this one writes the small "strict" at
             // the end, m_bStrictKingOnEdge the capital "STRICT" at the front of the other rule.
             // Both are set here, and just the small one may show.
             c.m_bExtEdgeStrict = 1;
             c.m_bStrictKingOnEdge = 1; // the other rule's mark
         },
         "C3f,A,D1,M5,incl.corner,strict"},
        // One-colour play: the low two bits only.
        {"white squares", SH_ONECOLORPLAYPOSSIBLE, [](NeutralPosition& p) { p->m_nMoveRestriction = 0x0D; },
         "WhiteSquaresOnly"},
        {"black squares", SH_ONECOLORPLAYPOSSIBLE, [](NeutralPosition& p) { p->m_nMoveRestriction = 2; },
         "BlackSquaresOnly"},
        {"caged bishop", SH_ONECOLORPLAYPOSSIBLE, [](NeutralPosition& p) { p->m_nMoveRestriction = 3; },
         "SeparatedBlackBishop"},
        {"no colour", SH_ONECOLORPLAYPOSSIBLE, [](NeutralPosition& p) { p->m_nMoveRestriction = 0x30; }, ""},
        {"main diagonal none", SH_DONTLEAVEMAINDIAGONAL, [](NeutralPosition&) {}, ""},
        {"main diagonal", SH_DONTLEAVEMAINDIAGONAL,
         [](NeutralPosition& p) { p.Ctx().m_nMainDiagonalPieceSquare = Sq("c1"); },
         "C1"},
        // Watched figures.
        {"followed figures", SH_DONTLETFIGUREUNBLOCK,
         [](NeutralPosition& p) {
             // Puts "EFF" in front of the squares, and it is written even when the list is empty.
             // The squares follow in the order of the list, not sorted.
             p.Ctx().m_bFollowWatchedFigures = 1;
             Watch(p.Ctx(), {"c7", "f7"});
         },
         "EFF,C7,F7"},
        {"fixed figures", SH_DONTLETFIGUREUNBLOCK, [](NeutralPosition& p) { Watch(p.Ctx(), {"c7", "f7", "a1"}); },
         "C7,F7,A1"},
        {"no figure", SH_DONTLETFIGUREUNBLOCK, [](NeutralPosition&) {}, ""},
        {"a negative count lists no square", SH_DONTLETFIGUREUNBLOCK,
         [](NeutralPosition& p) {
             Watch(p.Ctx(), {"c7"});
             // The cast stores 255, which is -1 when read as a signed byte. The text must then
             // list nothing, although c7 is still in the array; taken as unsigned, the count would
             // run far past the one square written.
             p.Ctx().m_nWatchedFigureCount = uint8_t(-1);
         },
         ""},
        {"followed, no figure", SH_DONTLETFIGUREUNBLOCK,
         [](NeutralPosition& p) { p.Ctx().m_bFollowWatchedFigures = 1; },
         "EFF"},
        // FindForcedMate kinds and suffixes.
        {"FFM #2 preliminary", SH_FINDFORCEDMATE,
         [](NeutralPosition& p) {
             // The kind is a code and not the mate length: 5 stands for "#2", 4 for "#1+" and 9
             // for "#5". Kinds 0, 1 and 10 have no text of their own.
             p.Ctx().m_nFFMKind = 5;
             p.Ctx().m_bFFMPreliminaryPass = 1;
         },
         "#2-Preliminary"},
        {"FFM checks", SH_FINDFORCEDMATE, [](NeutralPosition& p) { p.Ctx().m_nFFMKind = 2; }, "CheckOnly"},
        {"FFM #1+", SH_FINDFORCEDMATE, [](NeutralPosition& p) { p.Ctx().m_nFFMKind = 4; }, "#1+"},
        {"FFM #5 both", SH_FINDFORCEDMATE,
         [](NeutralPosition& p) {
             p.Ctx().m_nFFMKind = 9;
             // Both suffixes may appear together, the preliminary one first. They do not depend on
             // the kind having a text: kind 0 with m_bFFMCycleTwice gives a bare "-Custom".
             p.Ctx().m_bFFMPreliminaryPass = p.Ctx().m_bFFMCycleTwice = 1;
         },
         "#5-Preliminary-Custom"},
        {"FFM kind 0 twice", SH_FINDFORCEDMATE, [](NeutralPosition& p) { p.Ctx().m_bFFMCycleTwice = 1; }, "-Custom"},
        {"FFM kind 1", SH_FINDFORCEDMATE, [](NeutralPosition& p) { p.Ctx().m_nFFMKind = 1; }, ""},
        {"FFM unknown kind", SH_FINDFORCEDMATE, [](NeutralPosition& p) { p.Ctx().m_nFFMKind = 10; }, ""},
        // Promoted figures, lost figures, strict surroundings.
        {"promoted queen strict", SH_DONTLETPROMOTEDQUEENMOVE,
         [](NeutralPosition& p) { p.Ctx().m_bPromotedFigureRules = 1; }, "strict"},
        {"promoted figure strict", SH_DONTLETPROMOTEDFIGUREMOVE,
         [](NeutralPosition& p) { p.Ctx().m_bPromotedFigureRules = 1; }, "strict"},
        {"promoted figure free", SH_DONTLETPROMOTEDFIGUREMOVE, [](NeutralPosition&) {}, ""},
        {"figures only", SH_DONTLOSEANYFIGURES, [](NeutralPosition&) {}, ""},
        {"pawns too", SH_DONTLOSEANYFIGURES, [](NeutralPosition& p) { p.Ctx().m_nDontLoseFiguresPawnMode = 1; },
         "incl.pawns"},
        {"promotable pawns", SH_DONTLOSEANYFIGURES, [](NeutralPosition& p) { p.Ctx().m_nDontLoseFiguresPawnMode = 2; },
         "incl.pawnsBeforePromo"},
        {"pawn mode above 2", SH_DONTLOSEANYFIGURES, [](NeutralPosition& p) { p.Ctx().m_nDontLoseFiguresPawnMode = 7; },
         "incl.pawnsBeforePromo"},
        {"surrounded strict", SH_ASSERTBLACKKINGSURROUNDED, [](NeutralPosition& p) { p.Ctx().m_bEdgeFlightsOnce = 1; },
         "strict"},
        // Key line, diagonal, square and figure.
        {"key line d", SH_KEYLINE, [](NeutralPosition& p) { p.m_problem.m_nHeuristicParamByte = 3; }, "D"},
        {"key line none", SH_KEYLINE, [](NeutralPosition& p) { p.m_problem.m_nHeuristicParamByte = 255; }, ""},
        {"key diagonal", SH_KEYDIAGONAL,
         [](NeutralPosition& p) { p.m_problem.m_shKeyDiagonal = uint16_t(Sq("c1") | Sq("h6") << 8); }, "C1-H6"},
        {"key diagonal open end", SH_KEYDIAGONAL,
         [](NeutralPosition& p) { p.m_problem.m_shKeyDiagonal = uint16_t(Sq("c1") | 64 << 8); }, "C1-"},
        {"key square", SH_KEYSQUARE, [](NeutralPosition& p) { p.Ctx().m_nKeySquare = Sq("e4"); }, "E4"},
        {"key square none", SH_KEYSQUARE, [](NeutralPosition&) {}, ""},
        {"key white figure", SH_KEYWHITEFIGURE, [](NeutralPosition& p) { p.Ctx().m_nKeyWhiteFigureSquare = Sq("h1"); },
         "H1"},
        // Near the corner: squares or moves.
        {"corner squares", SH_KEEPKINGNEARCORNER, [](NeutralPosition& p) { p.Ctx().m_nKingNearCornerLimit = 3; }, "3S"},
        {"corner moves", SH_KEEPKINGNEARCORNER, [](NeutralPosition& p) { p.Ctx().m_nKingNearCornerLimit = -2; }, "2M"},
        {"corner zero", SH_KEEPKINGNEARCORNER, [](NeutralPosition&) {}, "0M"},
        // The sea snake.
        {"sea snake", SH_SEASNAKE, [](NeutralPosition& p) { p.Ctx().m_seaSnakeParams.m_nApproachSquare = Sq("d4"); p.Ctx().m_seaSnakeParams.m_nTurnBackSquare = Sq("e5"); },
         "D4,E5"},
        {"sea snake level", SH_SEASNAKE,
         [](NeutralPosition& p) {
             p.Ctx().m_seaSnakeParams.m_nApproachSquare = Sq("d4"); p.Ctx().m_seaSnakeParams.m_nTurnBackSquare = Sq("e5");
             // A level above zero is added as a third item. The plain sea snake row keeps level 0
             // and ends after the two squares, and so does the row with level -1.
             p.Ctx().m_nSeaSnakeLevel = 2;
         },
         "D4,E5,2"},
        {"sea snake negative level", SH_SEASNAKE,
         [](NeutralPosition& p) {
             p.Ctx().m_seaSnakeParams.m_nApproachSquare = Sq("d4"); p.Ctx().m_seaSnakeParams.m_nTurnBackSquare = Sq("e5");
             p.Ctx().m_nSeaSnakeLevel = -1;
         },
         "D4,E5"},
        // Rules without parameters, unnamed bits and several bits.
        {"kings near", SH_AREKINGSNEAR, [](NeutralPosition& p) { p.Ctx().m_bEdgeFlightsOnce = 1; }, ""},
        {"zugzwang", SH_ZUGZWANG, [](NeutralPosition& p) { p.Ctx().m_nKeySquare = Sq("e4"); }, ""},
        {"unnamed bit", 0x100, [](NeutralPosition& p) { p.Ctx().m_nKeySquare = Sq("e4"); }, ""},
        {"two bits", SH_KEYSQUARE | SH_KEYWHITEFIGURE, [](NeutralPosition& p) { p.Ctx().m_nKeySquare = Sq("e4"); }, ""},
    };
    for (const Case& c : cases) {
        // A new position for each row, so that no parameter set by one row reaches the next.
        NeutralPosition p;
        c.set(p);
        // The function gets just the rule bit and the board, so it has to reach the context and
        // the problem through the board. &*p turns the wrapper into that board pointer.
        EXPECT_EQ(GetSpecialHeuristicParameterText(c.bit, &*p), c.text) << c.what;
    }
}

TEST(SpecialHeuristicTexts, NullPositionGivesNoParameters) {
    // Runs over all 32 bits, named or not. Rules that write something even for a neutral position
    // must stay empty too: SH_KEEPKINGNEARCORNER gives no "0M" here.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(GetSpecialHeuristicParameterText(uint32_t(1) << i, nullptr), "") << i;
}

TEST(SpecialHeuristicTexts, ShownRuleRenamesOnlyTheWholeStrictEdgeForms) {
    // The edge rule takes the other name when its whole parameter text is the strict mark, in
    // capitals or small letters.
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGONTHEEDGE, "STRICT"), "SH_DONTLETKINGMOVE");
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGONTHEEDGE, "strict"), "SH_DONTLETKINGMOVE");
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGONTHEEDGE, "ALMOST_STRICT"), "SH_DONTLETKINGMOVE(excptns)");
    // One more item and the rule keeps its own name with the text in brackets; renaming it would
    // lose the corner item.
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGONTHEEDGE, "STRICT,incl.corner"),
              "SH_KEEPKINGONTHEEDGE(STRICT,incl.corner)");
    // An empty text adds no brackets.
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGONTHEEDGE, ""), "SH_KEEPKINGONTHEEDGE");
    // The same word under another bit renames nothing, so the bit must be tested along with the
    // text.
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE, "strict"), "SH_KEEPKINGWITHINEXTEDGE(strict)");
    EXPECT_EQ(ShownSpecialHeuristic(SH_KEYSQUARE, "E4"), "SH_KEYSQUARE(E4)");
}

// Checks how the single texts are joined: rules in ascending bit order with ", " between them,
// then the remarks on quick mode and on figures not applied dynamically.
TEST(SpecialHeuristicTexts, TextOfWholeSets) {
    struct Case {
        const char* what;
        uint32_t set;
        // Passed to the function as an argument, not stored in the position. It shows as a remark
        // unless m_nRootKind is 2 or the problem is in safe mode; root kind 1 still shows it.
        int quick;
        std::function<void(NeutralPosition&)> prepare;
        const char* text;
    };
    // The quick mode remark brings its own leading space. Alone it reads " QuickMode", and after a
    // rule the separator adds a second space, as in "SH_KEYSQUARE(E4),  QuickMode". The last
    // remark follows after one space and without a comma.
    const Case cases[] = {
        {"empty", 0, 0, [](NeutralPosition&) {}, ""},
        {"empty, quick mode", 0, 1, [](NeutralPosition&) {}, " QuickMode"},
        {"quick mode in pass 1", 0, 1, [](NeutralPosition& p) { p->m_nRootKind = 1; }, " QuickMode"},
        {"no quick mode in the final pass", 0, 1, [](NeutralPosition& p) { p->m_nRootKind = 2; }, ""},
        {"no quick mode in safe mode", 0, 1, [](NeutralPosition& p) { p.m_problem.m_bSafeMode = 1; }, ""},
        {"two rules without parameters", SH_AREKINGSNEAR | SH_ZUGZWANG, 0, [](NeutralPosition&) {},
         "SH_AREKINGSNEAR, SH_ZUGZWANG"},
        {"strict edge", SH_KEEPKINGONTHEEDGE, 0, [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = 1; },
         "SH_DONTLETKINGMOVE"},
        {"strict edge with exceptions", SH_KEEPKINGONTHEEDGE, 0,
         [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = p.Ctx().m_bDontLetKingMoveExceptions = 1; },
         "SH_DONTLETKINGMOVE(excptns)"},
        {"strict edge with corners keeps its name", SH_KEEPKINGONTHEEDGE, 0,
         [](NeutralPosition& p) { p.Ctx().m_bStrictKingOnEdge = p.Ctx().m_bEdgeIncludesInnerCorners = 1; },
         "SH_KEEPKINGONTHEEDGE(STRICT,incl.corner)"},
        {"figures not applied dynamically", 0, 0, [](NeutralPosition& p) { p.Ctx().m_bApplyDLFUDynamically = 0; },
         " (CannotApplyDLFUDynamically)"},
        {"mixed, ascending bits, both remarks", SH_KEYSQUARE | SH_FINDFORCEDMATE | SH_DONTLETFIGUREUNBLOCK, 1,
         [](NeutralPosition& p) {
             // The set names the key square first, yet it comes last in the text: the bits decide
             // the order, not the way the set is written.
             p.Ctx().m_nKeySquare = Sq("e4");
             p.Ctx().m_nFFMKind = 5;
             p.Ctx().m_bFollowWatchedFigures = 1;
             Watch(p.Ctx(), {"c7"});
             p.Ctx().m_bApplyDLFUDynamically = 0;
         },
         "SH_DONTLETFIGUREUNBLOCK(EFF,C7), SH_FINDFORCEDMATE(#2), SH_KEYSQUARE(E4),  QuickMode "
         "(CannotApplyDLFUDynamically)"},
        {"unnamed bit", 0x100 | SH_SEASNAKE, 0,
         [](NeutralPosition& p) { p.Ctx().m_seaSnakeParams.m_nApproachSquare = Sq("a1"); p.Ctx().m_seaSnakeParams.m_nTurnBackSquare = Sq("h8"); }, "..., SH_SEASNAKE(A1,H8)"},
    };
    for (const Case& c : cases) {
        NeutralPosition p;
        // The set is read from the board, so it must be stored before the text is made. The
        // parameters of rules whose bits are not set do not appear.
        p->m_nSpecialHeuristics = c.set;
        c.prepare(p);
        // Starts with old content to show that the function replaces the string and does not
        // append to it. The empty rows would otherwise return "left over".
        std::string out = "left over";
        EXPECT_EQ(SpecialHeuristicsToText(out, *p, c.quick), c.text) << c.what;
        // The text comes back twice, as the return value and in the string passed in, and both
        // must agree.
        EXPECT_EQ(out, c.text) << c.what;
    }
}
