/*
 * Checks the built-in tables of known chess problems, which are keyed by piece placement, against
 * an independent rules model, and then checks what a TChessProblem makes of them. Main lines are
 * cut into moves and played one by one on an oracle::Board; a fault travels up as text, and an
 * empty string means that none was found. The solve tests set a placement up in a problem, apply
 * the table entries as sort indications and compare variants, move numbers and squares. The theme
 * tests work on process-wide tables, so their fixture saves, refills and restores them around each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "heuristics/predefined_compositions.h"
#include "platform/tag_names.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/sort_indications.h"
#include "support/test_position.h"

using testing_support::Sq;

namespace {

// Serves as the position that is in none of the tables. Like the keys, it holds the placement
// only, without side to move or castling rights.
const std::string kInitialPlacement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// The set merges keys that several tables share. With the counts tested below that makes 17 + 73 -
// 14 = 76 keys, since the hints key is already in both other tables.
std::set<std::string> AllKeys() {
    std::set<std::string> keys;
    for (const auto& entry : g_predefinedHeuristics) keys.insert(entry.first);
    for (const auto& entry : g_knownSolutions) keys.insert(entry.first);
    for (const auto& entry : g_positionHints) keys.insert(entry.first);
    return keys;
}

// The oracle board takes over the same piece codes as TChessboard, which is why PlayMove can
// compare a square directly with PieceOfLetter. The side to move is not part of it and is passed
// to each oracle call.
oracle::Board BoardOf(const std::string& placement) {
    TChessboard board{};
    testing_support::FillSquares(board, placement);
    oracle::Board b{};
    std::copy(board.m_aSquares, board.m_aSquares + 64, b.begin());
    return b;
}

// Every letter outside the five officers falls through to a pawn, so PlayMove passes 'P' for a
// move without a piece letter. The colour is a bit on top of the kind: 0x40 for White, 0x80 for
// Black.
uint8_t PieceOfLetter(char letter, bool white) {
    const uint8_t kind = letter == 'K'   ? PK_KING
                         : letter == 'Q' ? PK_QUEEN
                         : letter == 'R' ? PK_ROOK
                         : letter == 'B' ? PK_BISHOP
                         : letter == 'N' ? PK_KNIGHT
                                         : PK_PAWN;
    return uint8_t(kind | (white ? 0x40 : 0x80));
}

// Plays one move in long notation ("Rg4:g1", "g2-g1Q+", "Qe3-e1x") on the
// board with the independent rules model; empty result when it is legal
// there and its marks tell the truth, else what is wrong.
std::string PlayMove(oracle::Board& b, bool white, int& epTarget, const std::string& token) {
    // The groups are piece, start, separator, target, promotion and mark: "g2-g1Q+" gives an empty
    // piece, g2, "-", g1, Q and "+". Castling written with letters O does not match and is
    // reported as unreadable.
    static const std::regex move(
        R"(([KQRBN]?)([a-h][1-8])([-:])([a-h][1-8])([QRBN]?)(\+\+|\+|x)?)");
    std::smatch m;
    if (!std::regex_match(token, m, move)) return "unreadable move " + token;
    const int from = Sq(m[2].str().c_str()), to = Sq(m[4].str().c_str());
    const char letter = m[1].length() ? m[1].str()[0] : 'P';
    if (b[from] != PieceOfLetter(letter, white)) return token + ": no such piece on its square";
    const auto legal = oracle::LegalMoves(b, white, epTarget);
    // Promotions to different kinds share start and target, so the first hit is enough here; the
    // kind is checked and set from the text further down.
    const auto it = std::find_if(legal.begin(), legal.end(), [&](const oracle::Move& l) {
        return l.from == from && l.to == to;
    });
    if (it == legal.end()) return token + ": illegal";
    // In an en passant capture the target square is empty, so the square alone would miss it. This
    // must be read before Apply changes the board.
    const bool capture = b[to] != 0 || it->enPassant;
    if (capture != (m[3] == ":")) return token + ": capture mark wrong";
    // Ranks count from 0, so White promotes on 7 and Black on 0. The comparison below works both
    // ways: a promotion letter is required on the last rank and refused anywhere else.
    const bool lastRank = letter == 'P' && RankOf(to) == (white ? 7 : 0);
    if (lastRank != (m[5].length() != 0)) return token + ": promotion wrong";
    b = oracle::Apply(b, *it);
    // Puts the piece named in the text on the square, whichever promotion the search above hit. It
    // has to come before the check test, because a knight on that square checks other squares than
    // a queen does.
    if (lastRank) b[to] = PieceOfLetter(m[5].str()[0], white);
    // A pawn's double step spans 16 squares and the mean is the square passed over: 12 to 28 gives
    // 20. Every other move resets the target to -1, so the right lasts for one reply only.
    epTarget = letter == 'P' && std::abs(to - from) == 16 ? (from + to) / 2 : -1;
    const bool check = oracle::InCheck(b, !white);
    // A mark that claims too much is a fault, while a check without a mark passes.
    if (m[6].length() && !check) return token + ": marked as check";
    // The test above has already made sure of the check, so no legal reply means mate here and not
    // stalemate. A "++" is tested as a check only.
    if (m[6] == "x" && !oracle::LegalMoves(b, !white, epTarget).empty())
        return token + ": marked as mate";
    return "";
}

// Plays a main line ("1. Bc1-a3 Kg1-h2 2.Ba3-d6+ ...") from White's move.
std::string PlayLine(const std::string& placement, const std::string& line) {
    oracle::Board b = BoardOf(placement);
    bool white = true;
    int epTarget = -1;
    // Strips a move number glued to its move: "2.Ba3-d6+" leaves "Ba3-d6+", and a bare "1." leaves
    // nothing. The number itself is not compared with the moves played so far.
    static const std::regex number(R"(([1-9][0-9]*)\.(.*))");
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        // Without another blank the last token reaches to the end of the line, and pos then lands
        // behind it and ends the loop.
        if (end == std::string::npos) end = line.size();
        std::string token = line.substr(pos, end - pos);
        pos = end + 1;
        std::smatch m;
        if (std::regex_match(token, m, number)) token = m[2];
        // Skips bare move numbers and doubled blanks before the side changes; otherwise Black
        // would be asked to play White's next move.
        if (token.empty()) continue;
        const std::string fault = PlayMove(b, white, epTarget, token);
        // Stops at the first fault, since all later moves would be judged on a wrong position.
        if (!fault.empty()) return fault;
        white = !white;
    }
    return "";
}

// The problem's start position set up from a placement, White to move.
void SetUpProblem(TChessProblem& problem, const std::string& placement) {
    // The squares must be filled first, because TrySetUpFromSquares works from them. If the ASSERT
    // fails it leaves only this helper: the test is marked as failed but its next statements still
    // run.
    testing_support::FillSquares(*problem.m_pStartPosition, placement);
    ASSERT_TRUE(problem.m_pStartPosition->TrySetUpFromSquares(true)) << placement;
}

// Looks at start and target only. Where the capture field matters, the caller has to test it as
// well.
bool SameSquares(const TSortIndication& item, const char* from, const char* to) {
    return item.m_nFrom == Sq(from) && item.m_nTo == Sq(to);
}

} // namespace

// ---- The tables' data ----

TEST(PredefinedCompositions, TablesHoldTheirRows) {
    // The sizes are pinned, so adding or removing a row means changing these numbers too. 18 texts
    // for 17 keys fits the one key below that has two texts.
    EXPECT_EQ(g_predefinedHeuristics.size(), 17u);
    size_t texts = 0;
    for (const auto& entry : g_predefinedHeuristics) texts += entry.second.size();
    EXPECT_EQ(texts, 18u);
    EXPECT_EQ(g_knownSolutions.size(), 73u);
    // An ASSERT, because the next line and the key lookup further down dereference begin().
    ASSERT_EQ(g_positionHints.size(), 1u);
    EXPECT_EQ(g_positionHints.begin()->second.size(), 34u);

    // The tables share keys; a mistyped key would fall out of the overlap.
    size_t shared = 0;
    // Counts the heuristic keys that also have a main line; 14 of 17 leaves three without one.
    for (const auto& entry : g_predefinedHeuristics) shared += g_knownSolutions.count(entry.first);
    EXPECT_EQ(shared, 14u);
    const std::string hintsKey = g_positionHints.begin()->first;
    EXPECT_EQ(g_knownSolutions.count(hintsKey), 1u);
    EXPECT_EQ(g_predefinedHeuristics.count(hintsKey), 1u);
}

TEST(PredefinedCompositions, HeuristicTextsByPlacement) {
    struct Case {
        const char* placement;
        std::vector<std::string> texts; // in byte order
    };
    // The texts are held in a std::set, so they come out sorted whatever order the table lists
    // them in: "AssertBKS(strict)" before "LFQMDepth(#3)".
    const Case cases[] = {
        {"8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n", {"DLFU(h1,d5,e7)"}},
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn", {"SafeMode"}},
        {"4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1",
         {"AssertBKS(strict)", "LFQMDepth(#3)"}},
        {"8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8", {"DontLetPromotedQueenMove NO"}},
    };
    for (const Case& c : cases) {
        const std::set<std::string>* texts = FindPredefinedHeuristicTexts(c.placement);
        ASSERT_NE(texts, nullptr) << c.placement;
        EXPECT_EQ(std::vector<std::string>(texts->begin(), texts->end()), c.texts) << c.placement;
    }
    EXPECT_EQ(FindPredefinedHeuristicTexts(kInitialPlacement), nullptr);
    // Key 1 of the main lines has no heuristic text.
    EXPECT_EQ(FindPredefinedHeuristicTexts("8/8/8/8/7R/7P/6p1/2B1K1kb"), nullptr);
}

// Each key goes through a round trip, from text to position and back to text. A rank written "44"
// instead of "8" would describe the same empty rank, yet no lookup with the writer's text would
// find it.
TEST(PredefinedCompositions, EveryKeyIsALegalPlacementInTheWritersForm) {
    for (const std::string& key : AllKeys()) {
        EXPECT_TRUE(IsValidFEN(key)) << key << ": " << FenRefusalReason(key);
        testing_support::TestPosition position(key);
        // Lookups compare bytes, so a key must be exactly what the writer makes.
        EXPECT_EQ(ToFENString(*position, true), key);
        // White to move: Black must not stand in check.
        EXPECT_FALSE(oracle::InCheck(BoardOf(key), false)) << key;
    }
}

TEST(PredefinedCompositions, EveryMainLineIsPlayableFromItsPosition) {
    // The checker itself finds wrong lines.
    const std::string key62 = "8/8/8/8/6R1/2B2p1K/5b2/7k";
    // Four lines with one fault each: a rook moving diagonally, a check mark on a quiet move, a
    // capture of the pawn on f3 written with "-", and a black king stepping to g2 beside the king
    // on h3. Each must give a non-empty fault, or the empty results expected below would prove
    // nothing.
    EXPECT_NE(PlayLine(key62, "1. Rg4-f5 "), "");
    EXPECT_NE(PlayLine(key62, "1. Rg4-f4+ "), "");
    EXPECT_NE(PlayLine(key62, "1. Rg4-f4 Kh1-g1 2. Kh3-g4 Kg1-g2 3. Rf4-f3 "), "");
    EXPECT_NE(PlayLine(key62, "1. Rg4-f4 Kh1-g2 "), "");
    for (const auto& [key, texts] : g_knownSolutions) {
        for (const std::string& text : texts) {
            // The comma tells the two kinds of text apart: a main line has none and is played
            // through with both sides' moves.
            if (text.find(',') == std::string::npos) {
                EXPECT_EQ(PlayLine(key, text), "") << key << " | " << text;
                continue;
            }
            // A list of White moves: it must parse, and its first move must
            // be legal in the start position.
            TSortIndications list;
            ASSERT_NO_THROW(ParseSortIndications(list, text)) << text;
            ASSERT_FALSE(list.m_mapByMove.empty());
            // The map is ordered by move number, so this is the first indication of the lowest
            // number. Later moves cannot be tested in this way, as the list does not hold Black's
            // replies between them.
            const TSortIndication& first = list.m_mapByMove.begin()->second.front();
            const auto legal = oracle::LegalMoves(BoardOf(key), true, -1);
            EXPECT_TRUE(std::any_of(legal.begin(), legal.end(), [&](const oracle::Move& m) {
                return m.from == first.m_nFrom && m.to == first.m_nTo;
            })) << text;
        }
    }
}

TEST(PredefinedCompositions, EveryHintMoveIsLegalOnItsPattern) {
    for (const auto& [key, hints] : g_positionHints) {
        for (const auto& [pattern, move] : hints) {
            // Each pattern is a full placement of its own, so every hint starts from a new board
            // and not from the table's key. PlayMove then also checks the capture, promotion and
            // check marks of the hint.
            oracle::Board b = BoardOf(pattern);
            int epTarget = -1;
            EXPECT_FALSE(oracle::InCheck(b, false)) << pattern;
            EXPECT_EQ(PlayMove(b, true, epTarget, move), "") << pattern;
        }
    }
}

TEST(PredefinedCompositions, HasPredefinedSettingsForKeysOfEveryTable) {
    // These two tables have the same type and can share one loop through pointers. The hints table
    // holds pairs of pattern and move instead of texts and needs the loop below.
    for (const auto* table : {&g_predefinedHeuristics, &g_knownSolutions})
        for (const auto& entry : *table)
            EXPECT_TRUE(HasPredefinedSettings(entry.first)) << entry.first;
    for (const auto& entry : g_positionHints) EXPECT_TRUE(HasPredefinedSettings(entry.first));
    // Only in the heuristics table, only in the main lines.
    EXPECT_TRUE(HasPredefinedSettings("8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8"));
    EXPECT_TRUE(HasPredefinedSettings("8/8/8/8/7R/7P/6p1/2B1K1kb"));

    EXPECT_FALSE(HasPredefinedSettings(kInitialPlacement));
    EXPECT_FALSE(HasPredefinedSettings(""));
    // A mirrored key is another position.
    EXPECT_FALSE(HasPredefinedSettings("8/8/8/8/R7/P7/1p6/bk1K1B2"));

    // The member form takes the placement from the problem's start position, so setting up another
    // placement in the same object must change its answer.
    TChessProblem problem;
    SetUpProblem(problem, kInitialPlacement);
    EXPECT_FALSE(problem.HasPredefinedData());
    SetUpProblem(problem, "6Q1/8/8/5r2/2p5/4K3/7p/7k");
    EXPECT_TRUE(problem.HasPredefinedData());
}

// ---- Main lines and hints as sort indications of a solve ----

TEST(PredefinedSortIndications, MainLinesBecomeVariantsInByteOrder) {
    TChessProblem problem;
    SetUpProblem(problem, "8/8/8/8/6R1/2B2p1K/5b2/7k");
    // The result counts the variants made, not the indications: it is 3 here, but 0 for a plain
    // move list that still fills the map.
    EXPECT_EQ(problem.ApplyPredefinedSortIndications(), 3u);
    const TSortIndications& active = problem.m_activeSortIndications;
    ASSERT_EQ(active.m_variants.size(), 3u);
    // The lines differ at index 5, which is Black's third move as White has the even indexes. The
    // targets b6, c5 and h4 are in byte order and so fix the order of the variants.
    const char* blackThirdMove[] = {"b6", "c5", "h4"}; // Bf2 to
    size_t index = 0;
    for (const TProblemVariant& variant : active.m_variants) {
        EXPECT_EQ(variant.m_sName, L"Variant" + std::to_wstring(index));
        // Nine half-moves are five by White and four by Black, which is why indications exist for
        // move 5 and not for move 6.
        ASSERT_EQ(variant.m_moves.size(), 9u);
        EXPECT_EQ(variant.m_moves[5].m_move.m_nFrom, Sq("f2"));
        EXPECT_EQ(variant.m_moves[5].m_move.m_nTo, Sq(blackThirdMove[index]));
        ++index;
    }
    // One indication per White move and variant, under its move number.
    const auto* first = problem.FindMoveIndications(1);
    ASSERT_NE(first, nullptr);
    // The three variants begin with the same move, and each still adds its own item; equal moves
    // are not merged.
    ASSERT_EQ(first->size(), 3u);
    for (const TSortIndication& item : *first) {
        EXPECT_TRUE(SameSquares(item, "g4", "f4"));
        EXPECT_NE(item.m_pSourceVariant, nullptr);
    }
    ASSERT_NE(problem.FindMoveIndications(5), nullptr);
    EXPECT_EQ(problem.FindMoveIndications(6), nullptr);
    EXPECT_EQ(problem.FindMoveIndications(0), nullptr); // no hints here
}

TEST(PredefinedSortIndications, LinesOfOtherKeys) {
    // Key 27: a key move alone, with its trailing blank.
    TChessProblem keyMove;
    SetUpProblem(keyMove, "3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K");
    EXPECT_EQ(keyMove.ApplyPredefinedSortIndications(), 1u);
    ASSERT_EQ(keyMove.m_activeSortIndications.m_variants.size(), 1u);
    const TProblemVariant& single = *keyMove.m_activeSortIndications.m_variants.begin();
    // The blank behind the move must not turn into a second, empty move.
    ASSERT_EQ(single.m_moves.size(), 1u);
    EXPECT_EQ(single.m_moves[0].m_move.m_nFrom, Sq("d8"));
    EXPECT_EQ(single.m_moves[0].m_move.m_nTo, Sq("f8"));

    // Key 11: move numbers without a blank and mate marks.
    TChessProblem marks;
    SetUpProblem(marks, "K7/6p1/2Q3Pb/6p1/6Pp/2Pb3p/6pr/4B2k");
    EXPECT_EQ(marks.ApplyPredefinedSortIndications(), 3u);
    const TProblemVariant& longest = *marks.m_activeSortIndications.m_variants.begin();
    EXPECT_EQ(longest.m_sName, L"Variant0");
    // Index 20 is the last of 21 half-moves and so White's eleventh move.
    ASSERT_EQ(longest.m_moves.size(), 21u);
    EXPECT_EQ(longest.m_moves[0].m_sText, "Ka8-b8");
    EXPECT_EQ(longest.m_moves[1].m_sText, "Bd3-e2");
    EXPECT_EQ(longest.m_moves[20].m_move.m_nFrom, Sq("e3"));
    EXPECT_EQ(longest.m_moves[20].m_move.m_nTo, Sq("e1"));

    // Key 2: a list of numbered White moves and no variant.
    TChessProblem list;
    SetUpProblem(list, "8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7");
    EXPECT_EQ(list.ApplyPredefinedSortIndications(), 0u);
    const TSortIndications& active = list.m_activeSortIndications;
    EXPECT_TRUE(active.m_variants.empty());
    // The map is filled although no variant was made. Its 21 numbers run from 1, so at(21) is the
    // last move.
    ASSERT_EQ(active.m_mapByMove.size(), 21u);
    EXPECT_EQ(active.m_mapByMove.begin()->first, 1);
    EXPECT_TRUE(SameSquares(active.m_mapByMove.at(10).front(), "h6", "g7"));
    EXPECT_TRUE(SameSquares(active.m_mapByMove.at(21).front(), "c2", "e1"));
}

TEST(PredefinedSortIndications, HintsFollowTheMainLine) {
    TChessProblem problem;
    const std::string key = "8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn";
    SetUpProblem(problem, key);
    EXPECT_EQ(problem.ApplyPredefinedSortIndications(), 1u); // hints are no variants
    const TSortIndications& active = problem.m_activeSortIndications;
    ASSERT_EQ(active.m_variants.size(), 1u);
    EXPECT_EQ(active.m_variants.begin()->m_moves.size(), 10u);

    // Hints have no move number and are filed under 0, apart from the numbered moves of the main
    // line.
    const auto* hints = problem.FindMoveIndications(0);
    ASSERT_NE(hints, nullptr);
    ASSERT_EQ(hints->size(), 34u);
    // In byte order of the patterns, each with its pattern.
    std::vector<std::string> patterns;
    for (const TSortIndication& item : *hints) {
        patterns.push_back(item.m_sPositionText);
        // A null source variant is what sets a hint apart from an item taken from a main line.
        EXPECT_EQ(item.m_pSourceVariant, nullptr);
        EXPECT_EQ(item.m_nFromText, 1u); // made as an item of an indication text
    }
    EXPECT_TRUE(std::is_sorted(patterns.begin(), patterns.end()));
    EXPECT_EQ(patterns.front(), "8/8/8/8/3N1p2/6pB/3K1pP1/5kbn");
    EXPECT_TRUE(SameSquares(hints->front(), "d4", "e2"));
    EXPECT_EQ(active.HasUnnumberedIndications(), 1);
    // This is a maximum over the patterns: the first pattern above has only ten piece letters.
    EXPECT_EQ(active.GetMostPositionLetters(), 11);
    // The three patterns with the same move stay three indications.
    EXPECT_EQ(std::count_if(hints->begin(), hints->end(),
                            [](const TSortIndication& item) {
                                // The capture field is tested here because SameSquares ignores it.
                                return SameSquares(item, "f3", "d4") && item.m_nCapture == 255;
                            }),
              3);
}

TEST(PredefinedSortIndications, OtherPositionsGetNothing) {
    TChessProblem problem;
    SetUpProblem(problem, kInitialPlacement);
    EXPECT_EQ(problem.ApplyPredefinedSortIndications(), 0u);
    EXPECT_TRUE(problem.m_activeSortIndications.m_mapByMove.empty());
    EXPECT_TRUE(problem.m_activeSortIndications.m_variants.empty());
}

// ---- Theme names ----

class ProblemThemes : public ::testing::Test {
protected:
    // The table and the three name sets are globals, so they are copied before anything changes
    // them. The sets are emptied before indexing so that they hold only names from this run; the
    // size checks depend on that.
    void SetUp() override {
        m_savedTable = g_problemThemes;
        for (int i = 0; i < 3; ++i) m_savedSets[i] = g_aThemeNameSets[i];
        for (auto& set : g_aThemeNameSets) set.clear();
        IndexThemeTable(g_problemThemes, g_aThemeNameSets);
    }
    // Puts the unindexed table back. The next test then starts from rows with an empty third
    // column, as TableAfterStartUpFilling expects.
    void TearDown() override {
        g_problemThemes = m_savedTable;
        for (int i = 0; i < 3; ++i) g_aThemeNameSets[i] = m_savedSets[i];
    }

    // Each call uses a new problem, so no tags carry over. The result is a set, and two tags that
    // translate to the same name become one.
    static std::set<std::wstring> Translated(std::set<std::wstring> tags, int language) {
        TChessProblem problem;
        problem.m_tags = std::move(tags);
        TranslateTagNames(problem, language, 0);
        return problem.m_tags;
    }

    TThemeTable m_savedTable;
    std::set<std::wstring> m_savedSets[3];
};

TEST_F(ProblemThemes, TableAfterStartUpFilling) {
    ASSERT_EQ(m_savedTable.size(), 52u);
    // The saved copy dates from before indexing, so its third column is still empty. The live
    // table shows the filling: column 2 takes the text of column 1.
    for (const TThemeRow& row : m_savedTable) EXPECT_TRUE(row[2].empty());
    for (const TThemeRow& row : g_problemThemes) EXPECT_EQ(row[2], row[1]);
    EXPECT_EQ(g_problemThemes[4], g_problemThemes[5]); // the sea snake stands twice
    EXPECT_EQ(g_problemThemes.back()[0], L"zderoszowanie");
    // One row stands twice, so 52 rows give 51 names. In column 1 the shared name takes away one
    // more, which leaves 50.
    EXPECT_EQ(g_aThemeNameSets[0].size(), 51u);
    EXPECT_EQ(g_aThemeNameSets[1].size(), 50u); // two rows share "stalemate avoidance"
}

TEST_F(ProblemThemes, TagsInEachLanguage) {
    struct Case {
        std::set<std::wstring> tags;
        int language;
        std::set<std::wstring> expected;
    };
    // Language is the index of the table column. Tags are found from any language, and a name
    // already in the wanted one stays. "roszada" and "castling" together collapse into one tag.
    // The match is exact, so "Castling" with a capital is left alone. Translation need not lead
    // back: "zagrożenie patem" becomes "stalemate avoidance", which becomes "unikanie pata".
    const Case cases[] = {
        {{L"zagrożenie patem"}, 1, {L"stalemate avoidance"}},
        {{L"stalemate avoidance"}, 0, {L"unikanie pata"}},
        {{L"wąż morski", L"mat Beniowskiego"}, 2, {L"sea snake", L"smothered mate"}},
        {{L"King's walk", L"totalna bierność :)"}, 0, {L"wędrówka króla", L"totalna bierność :)"}},
        {{L"przesłona (Plachuty/Nowotnego etc.)"}, 1, {L"Plachutta/Novotny"}},
        {{L"Siegfried (Queen)"}, 2, {L"Siegfried (Queen)"}},
        {{L"roszada", L"castling"}, 1, {L"castling"}},
        {{L"roszada", L"castling"}, 0, {L"roszada"}},
        // Not theme names: no translation.
        {{L"Castling", L"own tag"}, 0, {L"Castling", L"own tag"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Translated(c.tags, c.language), c.expected) << c.language;
}
