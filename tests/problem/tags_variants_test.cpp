/*
 * Checks the text form of variants: a name in braces, then moves with optional comments in square
 * brackets. Texts are parsed into a TProblemVariant, its parts are compared, and it is written
 * again with ToText under different choices of name, numbering and moves to skip. The parser drops
 * check and mate marks from the stored text, and a replay on a board adds them again. The main
 * variant's name follows the shared LanguageId at the time of parsing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/settings.h"
#include "problem/chess_exception.h"
#include "problem/tags_variants.h"
#include "support/test_position.h"

namespace {

// LanguageId is shared by the whole process. A failed ASSERT returns from the test early, and the
// destructor still puts the value back then.
struct LanguageGuard {
    int32_t saved = LanguageId;
    ~LanguageGuard() { LanguageId = saved; }
};

TProblemVariant Parse(const std::wstring& text, bool translate = true) {
    TProblemVariant variant;
    ParseVariantText(variant, text, translate);
    return variant;
}

const std::wstring kUkrainianMain = L"\u041e\u0441\u043d\u043e\u0432\u043d\u0438\u0439 "
                                    L"\u0432\u0430\u0440\u0456\u0430\u043d\u0442";
const std::wstring kPolishMain = L"Wariant g\u0142\u00f3wny";

} // namespace

TEST(VariantParse, NamesMovesTextsAndComments) {
    LanguageGuard guard;
    LanguageId = 1;
    TProblemVariant plain = Parse(L"e2-e4 e7-e5");
    EXPECT_EQ(plain.m_sName, L"");
    ASSERT_EQ(plain.m_moves.size(), 2u);
    EXPECT_TRUE(IsSameMove(plain.m_moves[1].m_move, testing_support::Mv("e7", "e5")));

    TProblemVariant marks = Parse(L"{Main variant} e2-e4+ d7-d5 Qd1-h5x");
    EXPECT_EQ(marks.m_sName, L"Main variant");
    ASSERT_EQ(marks.m_moves.size(), 3u);
    EXPECT_EQ(marks.m_moves[0].m_sText, "e2-e4");
    EXPECT_EQ(marks.m_moves[1].m_sText, "d7-d5");
    EXPECT_EQ(marks.m_moves[2].m_sText, "Qd1-h5");
    EXPECT_TRUE(IsSameMove(marks.m_moves[2].m_move, testing_support::Mv("d1", "h5")));

    TProblemVariant commented = Parse(L"{V} e2-e4[The key] e7-e5 Ng1:f3[a, b]");
    ASSERT_EQ(commented.m_moves.size(), 3u);
    EXPECT_EQ(commented.m_moves[0].m_sComment, L"The key");
    EXPECT_EQ(commented.m_moves[1].m_sComment, L"");
    EXPECT_EQ(commented.m_moves[2].m_sComment, L"a, b");
    EXPECT_EQ(commented.m_moves[2].m_sText, "Ng1:f3");

    // Castling is read for the side whose turn it is.
    TProblemVariant castling = Parse(L"{C} 0-0 0-0-0");
    ASSERT_EQ(castling.m_moves.size(), 2u);
    EXPECT_TRUE(IsSameMove(castling.m_moves[0].m_move, testing_support::Mv("e1", "g1")));
    EXPECT_TRUE(IsSameMove(castling.m_moves[1].m_move, testing_support::Mv("e8", "c8")));

    TProblemVariant promotion = Parse(L"{P} e7-e8Q++");
    ASSERT_EQ(promotion.m_moves.size(), 1u);
    EXPECT_EQ(promotion.m_moves[0].m_move.m_nPromotion & 0x1F, 12);
    EXPECT_EQ(promotion.m_moves[0].m_sText, "e7-e8Q");
}

// The main variant's name is recognised in each of the three languages and turned into the one
// LanguageId selects, with 7 falling back to English. The whole name has to match, so "Main
// variant 2" stays as typed.
TEST(VariantParse, MainVariantNameFollowsTheLanguage) {
    LanguageGuard guard;
    LanguageId = 2;
    TProblemVariant variant = Parse(L"{Main variant} e2-e4");
    EXPECT_EQ(variant.m_sName, kUkrainianMain);
    // The second argument picks the name: 1 writes the main variant's name in English whatever the
    // language, 0 writes the stored name, and -1 leaves the name out.
    EXPECT_EQ(variant.ToText(true, 1, false), L"{Main variant} e2-e4");
    EXPECT_EQ(variant.ToText(true, 0, false), L"{" + kUkrainianMain + L"} e2-e4");

    LanguageId = 0;
    EXPECT_EQ(Parse(L"{" + kUkrainianMain + L"}").m_sName, kPolishMain);
    LanguageId = 7;
    EXPECT_EQ(Parse(L"{" + kPolishMain + L"}").m_sName, L"Main variant");
    EXPECT_EQ(Parse(L"{" + kPolishMain + L"}", false).m_sName, kPolishMain);
    EXPECT_EQ(Parse(L"{Main variant 2}").m_sName, L"Main variant 2");
}

TEST(VariantParse, UnreadableMovesThrowAndLeaveTheVariant) {
    const wchar_t* bad[] = {
        L"{V} e2-e4 [good]", // the comment is read as the next move
        L"{V} e2-e4 e7",
        L"{V} x",
        L"{V} e2-e9",
        L"{V} i2-e4",
    };
    for (const wchar_t* text : bad) {
        // Filled beforehand so that a half-finished parse would show: in "{V} e2-e4 e7" the name
        // and the first move are readable before the failure.
        TProblemVariant variant = Parse(L"{Old} d2-d4");
        EXPECT_THROW(ParseVariantText(variant, text, true), ChessException) << text;
        EXPECT_EQ(variant.m_sName, L"Old");
        EXPECT_EQ(variant.m_moves.size(), 1u);
    }
    TProblemVariant variant;
    // A bad promotion letter throws std::string where the moves above throw ChessException, so a
    // caller has to be ready for both types.
    EXPECT_THROW(ParseVariantText(variant, L"{V} e7-e8X", true), std::string);
}

TEST(VariantParse, MoveTokens) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> tokens, comments;
    };
    // An unclosed comment runs to the end of the text, leading dashes are skipped, and a line
    // break ends the list: "e2-e4 \r\ne7-e5" yields one move, and a break before the first move
    // yields none.
    const Case cases[] = {
        {L"  e2-e4[c1]  e7-e5 ", {L"e2-e4", L"e7-e5"}, {L"c1", L""}},
        {L"e2-e4[open", {L"e2-e4"}, {L"open"}},
        {L"--e4", {L"e4"}, {L""}},
        {L" \n e2-e4", {}, {}},
        {L"e2-e4 \r\ne7-e5", {L"e2-e4"}, {L""}},
        {L"", {}, {}},
    };
    for (const Case& c : cases) {
        size_t cursor = 0;
        std::wstring token, comment;
        std::vector<std::wstring> tokens, comments;
        while (GetVariantMoveToken(c.text, cursor, token, comment)) {
            tokens.push_back(token);
            comments.push_back(comment);
            ASSERT_LE(cursor, c.text.size());
        }
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(comments, c.comments);
    }
}

TEST(VariantText, CommentsNumberingAndComparison) {
    TProblemVariant variant = Parse(L"{V} e2-e4[good] e7-e5 Ng1-f3 Nb8-c6");
    EXPECT_EQ(variant.ToText(true, 1, false), L"{V} e2-e4[good] e7-e5 Ng1-f3 Nb8-c6");
    EXPECT_EQ(variant.ToText(false, 1, false), L"{V} e2-e4 e7-e5 Ng1-f3 Nb8-c6");
    // With numbering on, comments change to round brackets, and Black's move gets its own "1. ..."
    // because a comment separates it from White's; "Nb8-c6" follows its White move directly and
    // needs no number.
    EXPECT_EQ(variant.ToText(true, 1, true), L"{V} 1.e2-e4(good) 1. ...e7-e5 2.Ng1-f3 Nb8-c6");
    EXPECT_EQ(variant.ToText(true, -1, true), L"1.e2-e4(good) 1. ...e7-e5 2.Ng1-f3 Nb8-c6");

    // This one shares two leading moves with variant and the next one three, though neither has
    // the comment [good], so comments do not count in this comparison. The output starts after the
    // longer shared run: with both given, only the fourth half-move is left, written "2.
    // ...Nb8-c6".
    TProblemVariant first = Parse(L"{A} e2-e4 e7-e5 Bf1-c4");
    TProblemVariant second = Parse(L"{B} e2-e4 e7-e5 Ng1-f3 Ng8-f6");
    // Equal leading moves of either variant are left out.
    EXPECT_EQ(variant.ToText(false, -1, true, &first), L"2.Ng1-f3 Nb8-c6");
    EXPECT_EQ(variant.ToText(false, -1, true, &first, &second), L"2. ...Nb8-c6");
    EXPECT_EQ(variant.ToText(false, -1, false, &second, &first), L"Nb8-c6");
    EXPECT_EQ(variant.ToText(false, -1, true, &variant), L"");
}

TEST(VariantText, SectionsAndTags) {
    TVariantMap variants;
    EXPECT_EQ(VariantsToText(variants, 1), L"");
    // Kept untranslated, so the map key is the Polish name. The map orders by name, and 'S' sorts
    // before 'W', which puts the side variant first in the output although it is inserted second.
    TProblemVariant main = Parse(L"{" + kPolishMain + L"} e2-e4[x] e7-e5", false);
    TProblemVariant side = Parse(L"{Side} d2-d4");
    variants[main.m_sName] = main;
    variants[side.m_sName] = side;
    EXPECT_EQ(VariantsToText(variants, 1),
              L"//!VARIANTS\n//!{Side} d2-d4\n//!{Main variant} e2-e4[x] e7-e5\n//!ENDVARIANTS\n");
    EXPECT_EQ(VariantsToText(variants, -1), L"//!VARIANTS\n//!d2-d4\n//!e2-e4[x] e7-e5\n//!ENDVARIANTS\n");

    // The file form reads back to the same variant.
    TProblemVariant again = Parse(main.ToText(true, 1, false));
    EXPECT_EQ(again.m_sName, L"Main variant");
    EXPECT_TRUE(again.m_moves == Parse(L"{" + kPolishMain + L"} e2-e4[x] e7-e5").m_moves);

    TVariantMap copy;
    AssignVariantMap(copy, variants);
    EXPECT_EQ(copy.size(), 2u);
    DestroyVariantMap(copy);
    EXPECT_TRUE(copy.empty());

    TTagSet tags;
    EXPECT_EQ(TagsToText(tags), L"");
    tags.insert(L"Miniature");
    tags.insert(L"Bristol");
    EXPECT_EQ(TagsToText(tags), L"//#TAGS\n//#Bristol\n//#Miniature\n");
    DestroyTagMap(tags);
    EXPECT_TRUE(tags.empty());
}

TEST(VariantText, MoveEquality) {
    TVariantMove a, b;
    a.m_move = TChessMove{52, 60, 12, 3};
    // Differs from a in the 0x80 bit, the last field and the text, and still equals it. The
    // comment and the promotion kind, 12 against 16, do count.
    b.m_move = TChessMove{52, 60, 12 | 0x80, -1};
    a.m_sText = "e7-e8Q";
    b.m_sText = "Pe7-e8Q";
    EXPECT_TRUE(a == b);
    b.m_sComment = L"!";
    EXPECT_FALSE(a == b);
    b.m_sComment.clear();
    b.m_move.m_nPromotion = 16;
    EXPECT_FALSE(a == b);
}

TEST(VariantText, ReplayAddsMarks) {
    LanguageGuard guard;
    LanguageId = 1;
    struct Case {
        const char* fen;
        std::wstring variant;
        std::wstring stored;
        std::wstring own;
    };
    // In the third case the knight gives check from d6 and opens the e-file for the rook, hence
    // "++". In the fourth the queen on b6 takes a7, b7 and b8 from the king without attacking a8,
    // a stalemate marked '='.
    const Case cases[] = {
        // Back-rank mate: the rook is the only attacker, the pawns block.
        {"6k1/5ppp/8/8/8/8/8/R5K1", L"Ra1-a8", L"Ra1-a8x model mate", L"Ra8x model mate"},
        {"4k3/8/8/8/8/8/8/R6K", L"Ra1-a8 Ke8-e7", L"Ra1-a8+ Ke8-e7", L"Ra8+ Ke7"},
        {"4k3/8/8/8/4N3/8/8/4R2K", L"Ne4-d6", L"Ne4-d6++", L"Nd6++"},
        {"k7/8/8/2Q5/8/8/8/7K", L"Qc5-b6", L"Qc5-b6=", L"Qb6="},
        // A move that cannot be made ends the replay; the rest is written as stored.
        {"4k3/8/8/8/8/8/8/R6K", L"Ra1-b3 Ke8-e7", L"Ra1-b3 Ke8-e7", L"Ra1-b3 Ke8-e7"},
    };
    for (const Case& c : cases) {
        testing_support::TestPosition tp(c.fen, 5);
        TProblemVariant variant = Parse(c.variant);
        EXPECT_EQ(variant.ToText(false, -1, false, nullptr, nullptr, &tp.m_board, false), c.stored)
            << c.fen;
        // The same board is replayed a second time, so the first call has to leave it in its
        // starting position. The last argument asks for the short form without the square the
        // piece comes from.
        EXPECT_EQ(variant.ToText(false, -1, false, nullptr, nullptr, &tp.m_board, true), c.own)
            << c.fen;
        // Without a position there are no marks.
        EXPECT_EQ(variant.ToText(false, -1, false), c.variant) << c.fen;
    }
}
