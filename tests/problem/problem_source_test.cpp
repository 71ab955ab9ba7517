/*
 * Feeds short source texts to the parser and checks which fields of the record they fill, then
 * checks how a filled record changes a position and its problem. Parse runs a whole text against a
 * bare two-king board, while the helpers for identifiers, placements and years are also called
 * directly with single lines. The first line of a text is where the leading identifier is looked
 * for, so cases about other fields put a filler such as "x" there. ApplyProblemSource is tested
 * with records filled by hand, independent of the parser.
 */
#include "problem/problem_source.h"

#include <gtest/gtest.h>

#include <string>

#include "problem/chess_problem.h"
#include "support/test_position.h"

namespace {

using testing_support::Sq;
using testing_support::TestPosition;

TProblemSource Parse(const std::wstring& text) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 3);
    TProblemSource record;
    // The planted 77 shows that the parser resets the record: "Journal 0995" expects year 0 and
    // would report 77 if the old value survived.
    record.m_nYear = 77; // every field starts empty
    ParseProblemSource(*tp, record, text);
    return record;
}

TEST(ProblemSourceTest, FirstLineIdentifiers) {
    struct Case {
        const wchar_t* line;
        const wchar_t* id;
    };
    // On the first line a Meson number counts only with a position in brackets after it, so 4711
    // gives M4711 in one case and nothing in the other. A later "Meson: 99" line needs no
    // position.
    const Case cases[] = {
        {L"Problem 12345", L"Y12345"},
        {L"P1234567", L"P1234567"},
        {L"Some text P0001234", L"P0001234"},
        {L"Problem 12a45", L""},
        {L"P", L""},
        {L"", L""},
        {L"Meson: 4711 (8/8/8/8/8/8/8/K1k5 w - - 0 1)", L"M4711"},
        {L"Meson: 4711 (no position)", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(SourceIdOfFirstLine(c.line), c.id) << c.line;

    // Identifiers are joined with ", " in the order of their lines, and the YACPDB line adds none.
    const TProblemSource r = Parse(L"Problem 12345\r\nAlbrecht: 1234\nPDB: P7654321\nMeson: 99\nYACPDB: 1");
    EXPECT_TRUE(r.m_bRecognised);
    EXPECT_EQ(r.m_wsIdentifiers, L"Y12345, A1234, P7654321, M99");

    // Database lines count only after a first-line identifier.
    EXPECT_EQ(Parse(L"Title\nAlbrecht: 1234").m_wsIdentifiers, L"");
}

TEST(ProblemSourceTest, DatabaseLines) {
    // The old value makes it visible that a refused line clears the id and does not leave it
    // untouched. It is planted again before the lower-case "albrecht" case because the failed PDB
    // line has already emptied it.
    std::wstring id = L"old";
    EXPECT_TRUE(DatabaseIdFromLine(L"Albrecht: 1234", id));
    EXPECT_EQ(id, L"A1234");
    EXPECT_TRUE(DatabaseIdFromLine(L"PDB: P1000", id));
    EXPECT_EQ(id, L"P1000");
    EXPECT_TRUE(DatabaseIdFromLine(L"Meson: 7", id));
    EXPECT_EQ(id, L"M7");
    EXPECT_FALSE(DatabaseIdFromLine(L"PDB: ", id));
    EXPECT_EQ(id, L"");
    id = L"old";
    EXPECT_FALSE(DatabaseIdFromLine(L"albrecht: 1", id));
    EXPECT_EQ(id, L"");
}

TEST(ProblemSourceTest, AwardsAndStipulation) {
    struct Case {
        const wchar_t* text;
        int16_t award;
    };
    // For a shared award the first number of the range counts, so "2nd-4th Prize" gives 2. Places
    // beyond the third give 0, and the text then stays unrecognised because "x" contributes
    // nothing.
    const Case cases[] = {
        {L"x\n1st Prize", 1},        {L"x\nJournal 1st Prize", 0},     {L"x\nTourney, 1. Preis", 1},
        {L"x\n1.-2. Preis", 1},      {L"x\n2nd-4th Prize", 2},         {L"x\nSchwalbe 2. Platz", 2},
        {L"x\n3rd-5th Prize", 3},    {L"x\n3.-4. Preis", 3},           {L"x\n4th Prize", 0},
        {L"x\n>2nd Place\r", 2},
    };
    for (const Case& c : cases) {
        const TProblemSource r = Parse(c.text);
        EXPECT_EQ(r.m_shAward, c.award) << c.text;
        EXPECT_EQ(r.m_bRecognised, c.award != 0) << c.text;
    }
    EXPECT_EQ(Parse(L"x\n#3").m_nMoves, 3);
    EXPECT_EQ(Parse(L"x\n  #2 \r").m_nMoves, 2);
    EXPECT_EQ(Parse(L"x\n#0").m_nMoves, 0);
    EXPECT_FALSE(Parse(L"x\n#0").m_bRecognised);
    EXPECT_EQ(Parse(L"x\n#x").m_nMoves, 0);
    // Twenty digits do not fit in 32 bits; the count must stop at the maximum and not wrap round.
    EXPECT_EQ(Parse(L"x\n#99999999999999999999").m_nMoves, INT32_MAX);
}

TEST(ProblemSourceTest, PlacementLines) {
    EXPECT_TRUE(LooksLikeFenPlacement(L"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_TRUE(LooksLikeFenPlacement(L"4k3/8/8/8/8/8/8/4K3"));
    EXPECT_FALSE(LooksLikeFenPlacement(L"4k3/8/8/8/8/8/4K3"));       // 7 ranks
    // The last rank adds up to 4 + 1 + 4 = 9 files, which makes 7 * 8 + 9 = 65.
    EXPECT_FALSE(LooksLikeFenPlacement(L"4k3/8/8/8/8/8/8/4K4"));     // 65 squares
    // Here the last rank is 3 + 2 + 3 = 8, so the square count is right and only the second king
    // rules the line out.
    EXPECT_FALSE(LooksLikeFenPlacement(L"4k3/8/8/8/8/8/8/3KK3"));    // two white kings
    EXPECT_FALSE(LooksLikeFenPlacement(L"4k3/8/8/8/8/8/8/4K3/"));    // eighth slash
    EXPECT_FALSE(LooksLikeFenPlacement(L""));

    const TProblemSource r = Parse(L"x\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_TRUE(r.m_bRecognised);
    // The record keeps the whole line, with side to move, castling rights and counters, not just
    // the eight ranks.
    EXPECT_EQ(r.m_sPlacement, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(ProblemSourceTest, Years) {
    struct Case {
        const wchar_t* line;
        int32_t year;
    };
    const Case cases[] = {
        {L"Journal 1995", 1995},       {L"1995", 1995},
        {L"(1995)", 1995},             {L"Journal 0995", 0},
        {L"Journal/2001", 2001},       {L"Vol |999 1996", 1996}, // the first candidate is out of range
        {L"Journal 12345", 0},      {L"Schwalbe. 1990 1991", 1991}, // after "." the second year holds
        {L"Schwalbe 1990 1991", 1990}, {L"x1995", 0},
        {L"Schwalbe - 1990 1991", 1991}, // and after "-"
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(std::wstring(L"title\n") + c.line).m_nYear, c.year) << c.line;

    // The result is the index of the separator before the year, not of its first digit: the blank
    // in "ab 1995" is at 2. A search from 3 starts behind that blank and finds nothing, and a
    // start past the end gives -1.
    EXPECT_EQ(FindYearMatch(L"ab 1995", 0), 2);
    EXPECT_EQ(FindYearMatch(L"ab 1995", 3), -1);
    EXPECT_EQ(FindYearMatch(L"ab 1995", 99), -1);
    EXPECT_EQ(FindYearMatch(L"ab|2995", 0), 2);
    // The match at 3 takes the first "|" as the separator and the second as the leading character
    // of "|995".
    EXPECT_EQ(FindYearMatch(L"ab ||995", 0), 3); // the pattern's "|" stands for itself too

    // Only the first year counts; a later year line is read as an author line.
    const TProblemSource r = Parse(L"x\nJournal 1995\nOther 1996");
    EXPECT_EQ(r.m_nYear, 1995);
}

TEST(ProblemSourceTest, Authors) {
    // A name needs one comma with a blank after it, and the parts are then swapped to put the
    // given name first. A second comma, even a trailing one, or a digit rejects the whole line.
    EXPECT_EQ(Parse(L"x\nDoe, John").m_wsAuthors, L"John Doe");
    EXPECT_EQ(Parse(L"x\nDoe, John\nSmith ,  Anna ").m_wsAuthors, L"John Doe, Anna Smith");
    EXPECT_EQ(Parse(L"x\nDoe, John, Smith").m_wsAuthors, L"");
    EXPECT_EQ(Parse(L"x\nDoe, John,").m_wsAuthors, L"");
    EXPECT_EQ(Parse(L"x\nDoe,John").m_wsAuthors, L"");
    EXPECT_EQ(Parse(L"x\nDoe, 2John").m_wsAuthors, L"");
    EXPECT_EQ(Parse(L"x\nSource: Doe, John").m_wsAuthors, L"");
    EXPECT_FALSE(Parse(L"x\nDoe, John, Smith").m_bRecognised);

    // After a PDB identifier, any line with a blank and no digit is a name as it stands.
    const TProblemSource pdb = Parse(L"P1234567\nJohn Doe\nAnna Smith 2\nSolo");
    EXPECT_EQ(pdb.m_wsAuthors, L"John Doe");
    EXPECT_EQ(pdb.m_wsIdentifiers, L"P1234567");
}

TEST(ProblemSourceTest, WholeSourceText) {
    // The lines mix ">" marks, tabs, blanks and CRLF ends, which must be gone before a line is
    // judged; the placement, for instance, is expected without its leading blank.
    const std::wstring text =
        L">Problem 12345\r\n"
        L"  Doe, John\r\n"
        L"\t>>Die Schwalbe 1995 \r\n"
        L"1st Prize\r\n"
        L">#2\r\n"
        L" 4k3/8/8/8/8/8/8/R3K3 w - - 0 1\r\n";
    const TProblemSource r = Parse(text);
    EXPECT_TRUE(r.m_bRecognised);
    EXPECT_EQ(r.m_wsIdentifiers, L"Y12345");
    EXPECT_EQ(r.m_wsAuthors, L"John Doe");
    EXPECT_EQ(r.m_nYear, 1995);
    EXPECT_EQ(r.m_shAward, 1);
    EXPECT_EQ(r.m_nMoves, 2);
    EXPECT_EQ(r.m_sPlacement, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");

    EXPECT_FALSE(Parse(L"just some words\nand more").m_bRecognised);
    EXPECT_FALSE(Parse(L"").m_bRecognised);
}

TEST(ProblemSourceTest, ApplyToPositionAndProblem) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 3);
    TProblemSource r;
    r.m_nMoves = 2;
    r.m_wsAuthors = L"John Doe";
    r.m_nYear = 1995;
    r.m_wsIdentifiers = L"Y12345";
    r.m_shAward = 2;
    r.m_sPlacement = "7k/8/8/8/8/8/8/R3K3 w - - 0 1";
    ApplyProblemSource(*tp, r);
    // Two moves make 2 * 2 - 1 = 3 plies, since the side that starts also plays the last one.
    EXPECT_EQ(tp.m_problem.m_shPlies, 3);
    EXPECT_EQ(tp.m_problem.m_shSearchPlies, 3);
    EXPECT_EQ(tp->m_shPliesLeft, 3);
    EXPECT_EQ(tp->m_shPliesAtRoot, 3);
    EXPECT_EQ(tp.m_problem.m_description, L"John Doe, 1995, Y12345");
    EXPECT_EQ(tp.m_problem.m_tags.count(L"2nd prize"), 1u);
    EXPECT_EQ(tp->m_aSquares[Sq("a1")], WR);
    EXPECT_EQ(tp->m_aSquares[Sq("h8")], BK);
    EXPECT_EQ(tp->m_aSquares[Sq("e8")], 0);

    ApplyProblemSource(*tp, r); // the award tag is not added twice
    EXPECT_EQ(tp.m_problem.m_tags.size(), 1u);

    // Without a move count the plies stay at 3. The description is replaced, not extended, and
    // missing parts leave no stray comma.
    TProblemSource partial;
    partial.m_nYear = 2001;
    partial.m_wsIdentifiers = L"P1";
    ApplyProblemSource(*tp, partial);
    EXPECT_EQ(tp.m_problem.m_description, L"2001, P1");
    EXPECT_EQ(tp->m_shPliesLeft, 3);

    TProblemSource huge;
    huge.m_nMoves = 1000000;
    ApplyProblemSource(*tp, huge);
    // The ply count is capped: 599 is 2 * 300 - 1, the value for 300 moves.
    EXPECT_EQ(tp->m_shPliesLeft, 599);
    EXPECT_EQ(tp.m_problem.m_description, L"2001, P1"); // nothing to describe: kept
}

} // namespace
