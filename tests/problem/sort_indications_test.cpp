/*
 * Checks how typed move descriptions such as "1.Qd1-h5" become items grouped by move number, and
 * how items are written back as text. The table tests parse a text, compare the fields, write the
 * item and read it again, so reader and writer are held to one notation. Later tests fill a whole
 * TSortIndications from text and from a variant, and check that items taken from a variant point
 * into the set that the same object owns. LanguageId is shared state that picks the message
 * language, so a test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/settings.h"
#include "precalc/sort_indication_text.h"
#include "problem/move_lists.h"
#include "problem/sort_indications.h"

namespace {

// Numbers squares rank by rank from a1 = 0 to h8 = 63: "e4" gives 3 * 8 + 4 = 28. There is no
// range check, so the argument must be a lower-case file letter and a digit from 1 to 8.
uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

// Restores the language after a test that changes it.
struct LanguageGuard {
    // Read when the guard is built, so the guard has to be declared before the test assigns
    // LanguageId; otherwise the changed value would be saved and restored.
    int32_t saved = LanguageId;
    ~LanguageGuard() { LanguageId = saved; }
};

std::string ParseError(const std::string& text) {
    TSortIndication item;
    try {
        ParseSortIndication(item, text);
    } catch (const std::string& message) {
        return message;
    }
    return "(no error)";
}

TVariantMove VariantMove(const char* from, const char* to, const char* text) {
    TVariantMove entry;
    entry.m_move = TChessMove{Sq(from), Sq(to), 0, 0};
    entry.m_sText = text;
    return entry;
}

} // namespace

TEST(SortIndicationParse, ItemFields) {
    struct Case {
        const char* text;
        int16_t number;
        // 255 means the text gave no such square or no capture information. For capture, '-' or no
        // sign gives 255, '>' and castling give 0, and ':' gives 1. A piece of 0 means no letter
        // was typed: "e2>e4" has 0 while "Pe2-e4" has 0x42.
        uint8_t piece, from, to, capture, check, promotion, negated, starred;
        // The writer uses its own spelling: "Hd1-H5" comes out as "Qd1-h5", castling as its king
        // squares, and the star is dropped, which is why the read-back below does not compare
        // m_bStarred.
        const char* written;
    };
    const Case cases[] = {
        {"1. Qd1-h5", 1, 0x4C, Sq("d1"), Sq("h5"), 255, 0, 0, 0, 0, "1.Qd1-h5"},
        {"~Nf3", 0, 0x50, 255, Sq("f3"), 255, 0, 0, 1, 0, "~Nf3"},
        {"2.e4*", 2, 0, 255, Sq("e4"), 255, 0, 0, 0, 1, "2.e4"},
        {"e7-e8Q++", 0, 0, Sq("e7"), Sq("e8"), 255, 2, 12, 0, 0, "e7-e8Q++"},
        {"0-0", 0, 0, Sq("e1"), Sq("g1"), 0, 0, 0, 0, 0, "e1>g1"},
        {"0-0-0", 0, 0, Sq("e1"), Sq("c1"), 0, 0, 0, 0, 0, "e1>c1"},
        {"2.Qh5*+", 2, 0x4C, 255, Sq("h5"), 255, 1, 0, 0, 1, "2.Qh5+"},
        {"Pe2-e4", 0, 0x42, Sq("e2"), Sq("e4"), 255, 0, 0, 0, 0, "pe2-e4"},
        {"Rh1:h8", 0, 0x48, Sq("h1"), Sq("h8"), 1, 0, 0, 0, 0, "Rh1:h8"},
        {"e2>e4", 0, 0, Sq("e2"), Sq("e4"), 0, 0, 0, 0, 0, "e2>e4"},
        {":d5", 0, 0, 255, Sq("d5"), 1, 0, 0, 0, 0, ":d5"},
        {"  ~3.  Hd1-H5  ", 3, 0x4C, Sq("d1"), Sq("h5"), 255, 0, 0, 1, 0, "~3.Qd1-h5"},
        {"Sg1-f3", 0, 0x50, Sq("g1"), Sq("f3"), 255, 0, 0, 0, 0, "Ng1-f3"},
        {"~0-0+", 0, 0, Sq("e1"), Sq("g1"), 0, 1, 0, 1, 0, "~e1>g1+"},
        // The number is the leading digits before the '.': none here.
        {"~ 2.e4", 0, 0, 255, Sq("e4"), 255, 0, 0, 1, 0, "~e4"},
    };
    for (const Case& c : cases) {
        TSortIndication item;
        ASSERT_TRUE(ParseSortIndication(item, c.text)) << c.text;
        EXPECT_EQ(item.m_shMoveNumber, c.number) << c.text;
        EXPECT_EQ(item.m_nPiece, c.piece) << c.text;
        EXPECT_EQ(item.m_nFrom, c.from) << c.text;
        EXPECT_EQ(item.m_nTo, c.to) << c.text;
        EXPECT_EQ(item.m_nCapture, c.capture) << c.text;
        EXPECT_EQ(item.m_nCheck, c.check) << c.text;
        EXPECT_EQ(item.m_nPromotion, c.promotion) << c.text;
        EXPECT_EQ(item.m_bNegated, c.negated) << c.text;
        EXPECT_EQ(item.m_bStarred, c.starred) << c.text;
        EXPECT_EQ(SortIndicationToText(item), c.written) << c.text;

        // The written form reads back to the same move.
        TSortIndication again;
        ASSERT_TRUE(ParseSortIndication(again, SortIndicationToText(item))) << c.text;
        EXPECT_EQ(again.m_nPiece, item.m_nPiece) << c.text;
        EXPECT_EQ(again.m_nFrom, item.m_nFrom) << c.text;
        EXPECT_EQ(again.m_nTo, item.m_nTo) << c.text;
        EXPECT_EQ(again.m_nCapture, item.m_nCapture) << c.text;
        EXPECT_EQ(again.m_nCheck, item.m_nCheck) << c.text;
        EXPECT_EQ(again.m_shMoveNumber, item.m_shMoveNumber) << c.text;
    }
}

TEST(SortIndicationParse, EmptyTextLeavesItemUnset) {
    TSortIndication item;
    item.m_nTo = 7;
    EXPECT_FALSE(ParseSortIndication(item, "   "));
    EXPECT_EQ(item.m_nTo, 7);
}

TEST(SortIndicationParse, ErrorMessages) {
    LanguageGuard guard;
    LanguageId = 1;
    const std::string tooLong =
        "Move description too long (note that moves should be separated with a comma or semicolon)";
    struct Case {
        const char* text;
        std::string message;
    };
    // The kind of failure decides the message: a misshapen move is invalid, text left after a
    // complete move is too long, and a letter with no piece behind it is named. "e2e4" falls in
    // the last group since squares need a sign between them. 99999 is above 32767, the limit of a
    // 16-bit move number, and is refused rather than wrapped.
    const Case cases[] = {
        {"e2-e9", "Invalid description of SortIndication: e2-e9"},
        {"i2-e4", "Invalid description of SortIndication: i2-e4"},
        {"a9-e4", "Invalid description of SortIndication: a9-e4"},
        {"0-0-", "Invalid description of SortIndication: 0-0-"},
        {"0-0-0-0", "Invalid description of SortIndication: 0-0-0-0"},
        {"4", "Invalid description of SortIndication: 4"},
        {"1.", "Invalid description of SortIndication: 1."},
        {"Q", "Invalid description of SortIndication: Q"},
        {"e2 - e4", "Invalid description of SortIndication: e2 - e4"},
        {"99999.e4", "Invalid description of SortIndication: 99999.e4"},
        // A pawn promotion would be written as a blank that cannot be read back.
        {"h1p+", "Invalid description of SortIndication: h1p+"},
        {"e2-e4Q1", tooLong},
        {"e24", tooLong},
        {"e2-e4 ; d2-d4", tooLong},
        {"Xe4", "Unknown figure letter: X"},
        {"e2-e4j", "Unknown figure letter: j"},
        {"e2e4", "Unknown figure letter: e"},
        {"e-e4", "Unknown figure letter: e"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.message) << c.text;

    LanguageId = 0;
    EXPECT_EQ(ParseError("e2-e9"), "Niepoprawny opis SortIndication: e2-e9");
    EXPECT_EQ(ParseError("e2-e4Q1"), tooLong);
}

TEST(SortIndicationsParse, SeparatorsAndOrder) {
    struct Case {
        const char* text;
        const char* written;
        // 1 as soon as one item has no move number. Items are kept by ascending number, unnumbered
        // ones first, and in typing order inside one number, so "3.Qh5, 1.d4, e3, 1.c4" comes out
        // as e3, 1.d4, 1.c4, 3.Qh5. Blank pieces between separators are skipped.
        uint8_t unnumbered;
    };
    const Case cases[] = {
        {"e2-e4, d2-d4", "e2-e4; d2-d4", 1},
        {"e2-e4; d2-d4", "e2-e4; d2-d4", 1},
        {"e2-e4;", "e2-e4", 1},
        {" , ,2.e4,", "2.e4", 0},
        {"3.Qh5, 1.d4, e3, 1.c4", "e3; 1.d4; 1.c4; 3.Qh5", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        TSortIndications indications;
        ParseSortIndications(indications, c.text);
        EXPECT_EQ(SortIndicationsToText(indications), c.written) << c.text;
        EXPECT_EQ(indications.HasUnnumberedIndications(), c.unnumbered) << c.text;
        for (const auto& [number, items] : indications.m_mapByMove)
            for (const TSortIndication& item : items) {
                // Typed items carry 1 here and no source variant; items made by AddVariant carry 0
                // and a pointer.
                EXPECT_EQ(item.m_nFromText, 1u);
                EXPECT_EQ(item.m_pSourceVariant, nullptr);
            }
    }
}

TEST(SortIndicationsParse, CommaWinsOverSemicolon) {
    TSortIndications indications;
    try {
        // A text with a comma is split at commas only, so the first piece is "e2-e4; d2-d4" and
        // the semicolon counts as text after a finished move.
        ParseSortIndications(indications, "e2-e4; d2-d4, c2-c4");
        FAIL() << "no error";
    } catch (const std::string& message) {
        EXPECT_EQ(message, "Move description too long (note that moves should be separated with "
                           "a comma or semicolon)");
    }
}

TEST(SortIndicationsParse, FailureLeavesEverythingAsBefore) {
    TSortIndications indications;
    ParseSortIndications(indications, "1.e4, 2.Nf3");
    TProblemVariant variant;
    variant.m_sName = L"V";
    variant.m_moves = {VariantMove("d2", "d4", "d2-d4")};
    // Number 1 now holds the typed e4 followed by the variant's d2-d4, so back() further down
    // picks the item that has a source pointer.
    indications.AddVariant(variant);
    const std::string before = SortIndicationsToText(indications);

    // "c4" is readable and comes before the bad piece. Had it been stored at once, the unnumbered
    // flag would turn to 1 and the text would change.
    EXPECT_THROW(ParseSortIndications(indications, "c4, e2-e9"), std::string);
    EXPECT_EQ(SortIndicationsToText(indications), before);
    EXPECT_EQ(indications.HasUnnumberedIndications(), 0);
    ASSERT_EQ(indications.m_variants.size(), 1u);
    // The item taken from the variant refers to the variant the object holds.
    const TSortIndication& fromVariant = indications.m_mapByMove.at(1).back();
    EXPECT_EQ(fromVariant.m_pSourceVariant, &*indications.m_variants.begin());
}

TEST(SortIndicationsVariant, WhiteMovesBecomeNumberedItems) {
    TProblemVariant variant;
    variant.m_sName = L"Main variant";
    // Half-moves at even positions are White's, and position i gets number i / 2 + 1: positions 0,
    // 2 and 4 become moves 1, 2 and 3. Black's two moves produce no items.
    variant.m_moves = {VariantMove("e2", "e4", "e2-e4"), VariantMove("e7", "e5", "e7-e5"),
                       VariantMove("g1", "f3", "Ng1-f3"), VariantMove("b8", "c6", "Nb8-c6"),
                       VariantMove("e1", "g1", "0-0")};
    TSortIndications indications;
    indications.AddVariant(variant);
    EXPECT_EQ(SortIndicationsToText(indications), "1.e2-e4; 2.Ng1-f3; 3.e1>g1");
    EXPECT_EQ(indications.HasUnnumberedIndications(), 0);
    ASSERT_EQ(indications.m_variants.size(), 1u);
    const TProblemVariant* stored = &*indications.m_variants.begin();
    // The stored copy keeps the texts unnumbered.
    EXPECT_EQ(stored->m_moves[0].m_sText, "e2-e4");
    for (const auto& [number, items] : indications.m_mapByMove)
        for (const TSortIndication& item : items) {
            EXPECT_EQ(item.m_pSourceVariant, stored);
            EXPECT_EQ(item.m_nFromText, 0u);
        }

    // A second variant of the same name is not stored again.
    indications.AddVariant(variant);
    EXPECT_EQ(indications.m_variants.size(), 1u);
    // The set keeps one variant per name, yet the items are added again, so number 1 now has two.
    EXPECT_EQ(indications.m_mapByMove.at(1).size(), 2u);

    // A copy refers to its own variants; freeing the set clears the references.
    TSortIndications copy;
    // Assignment has to repoint the copied items. Left as they were, they would refer to variants
    // owned by the source and dangle once it is destroyed.
    copy = indications;
    const TProblemVariant* copyStored = &*copy.m_variants.begin();
    EXPECT_NE(copyStored, stored);
    EXPECT_EQ(copy.m_mapByMove.at(2).front().m_pSourceVariant, copyStored);
    copy.DestroyVariantSet();
    EXPECT_EQ(copy.m_mapByMove.at(2).front().m_pSourceVariant, nullptr);
    EXPECT_EQ(indications.m_mapByMove.at(2).front().m_pSourceVariant, stored);
}

TEST(SortIndicationsVariant, UnreadableMoveTextPassesTheError) {
    TProblemVariant variant;
    variant.m_sName = L"V";
    variant.m_moves = {VariantMove("e7", "e8", "Pe7xe8N")};
    TSortIndications indications;
    EXPECT_THROW(indications.AddVariant(variant), std::string);
}

TEST(SortIndicationText, FieldsWrittenByTheirOwnRules) {
    auto make = [](uint8_t piece, uint8_t from, uint8_t to, uint8_t capture, uint8_t check,
                   uint8_t promotion, int16_t number, uint8_t negated) {
        TSortIndication item;
        item.m_nPiece = piece;
        item.m_nFrom = from;
        item.m_nTo = to;
        item.m_nCapture = capture;
        item.m_nCheck = check;
        item.m_nPromotion = promotion;
        item.m_shMoveNumber = number;
        item.m_bNegated = negated;
        return item;
    };
    struct Case {
        TSortIndication item;
        const char* text;
    };
    // 0x42 writes 'p' but 0x82 a blank; a capture of 1 or 200 writes ':'; a check of 2 or 7 writes
    // "++"; number 0 is left out while -3 is written. In "E- " the piece code has no letter, 70 is
    // off the board yet differs from 255 and so still brings the '-', and promotion 2 writes the
    // blank.
    const Case cases[] = {
        {make(0x42, Sq("e2"), Sq("e4"), 255, 0, 0, 1, 0), "1.pe2-e4"},
        {make(0x82, Sq("e7"), Sq("e5"), 255, 0, 0, 0, 0), " e7-e5"},
        {make(0, 255, Sq("d5"), 1, 0, 0, 0, 0), ":d5"},
        {make(0, 255, Sq("d5"), 200, 0, 0, 0, 0), ":d5"},
        {make(0x4C, 255, Sq("h5"), 255, 2, 0, 0, 1), "~Qh5++"},
        {make(0, 255, Sq("h5"), 255, 7, 0, -3, 0), "-3.h5++"},
        {make(0x53, 70, 255, 255, 0, 2, 0, 0), "E- "},
        {make(0, Sq("a7"), Sq("a8"), 255, 1, 16, 0, 0), "a7-a8N+"},
        {make(0x41, Sq("e1"), Sq("g1"), 0, 0, 0, 0, 0), "Ke1>g1"},
        {make(0, 255, 255, 255, 0, 3, 0, 0), "E"},
    };
    for (const Case& c : cases) EXPECT_EQ(SortIndicationToText(c.item), c.text);
}

TEST(SortIndicationsFuzz, ArbitraryBytesNeverCrash) {
    // The first sample passes its length because a plain literal would end at its first zero byte.
    // "\x94" and "e4" are separate literals since a hex escape would otherwise swallow the 'e' and
    // '4' as further digits.
    const std::string samples[] = {
        std::string("\0\0\0", 3), "\xff\xfe.\x80", "~~~~", "....", "++++", "*+", "0", "0-",
        "~.", "9.", "a", "a:", ":", ">", "-", ",;,;", "e2-e4,\xc3\xa9", "1.\xe2\x80\x94" "e4",
        std::string(5000, ','), std::string(100, '9') + ".e4"};
    std::string result;
    for (const std::string& s : samples) TryParseSortIndicationText(s, result);

    std::mt19937 rng(12345);
    const char alphabet[] = "abcdefghKQRBNPHWGSxX0123456789-:>~*+.,; \t\x80\xff";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int length = int(rng() % 24);
        for (int i = 0; i < length; ++i) {
            if (rng() % 8 == 0)
                text += char(rng() & 0xFF);
            else
                text += alphabet[rng() % (sizeof(alphabet) - 1)];
        }
        if (TryParseSortIndicationText(text, result)) {
            // Whatever was read is written in a form that reads again.
            std::string again;
            EXPECT_TRUE(TryParseSortIndicationText(result, again)) << text << " -> " << result;
        } else {
            // On failure result holds the message instead of the written move.
            EXPECT_FALSE(result.empty()) << text;
        }
    }
}
