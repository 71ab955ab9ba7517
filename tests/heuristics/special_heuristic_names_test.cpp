/*
 * Checks the mapping between rule bits and their names in both directions. One named bit gives its
 * name, while zero, an unnamed bit or several bits together give "..."; the lookup by name answers
 * with the bit or with -1. One test chains the two and feeds the names back into the lookup.
 */
#include <gtest/gtest.h>

#include <string>

#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"

TEST(SpecialHeuristicNames, NamedBitsAndTheirNames) {
    struct Case {
        uint32_t bit;
        const char* name;
    };
    const Case cases[] = {
        {SH_AREKINGSNEAR, "SH_AREKINGSNEAR"},
        {SH_DONTLETFIGUREUNBLOCK, "SH_DONTLETFIGUREUNBLOCK"},
        {SH_FINDFORCEDMATE, "SH_FINDFORCEDMATE"},
        {SH_SAVEQUEEN_ROOK, "SH_SAVEQUEEN/ROOK"},
        {SH_KEYSQUARE, "SH_KEYSQUARE"},
        {SH_SEASNAKE, "SH_SEASNAKE"},
        {SH_REDUCTIONTOGLOBREGPOS, "SH_REDUCTIONTOGLOBREGPOS"},
        {SH_ZUGZWANG, "SH_ZUGZWANG"},
    };
    for (const Case& c : cases) EXPECT_STREQ(GetSpecialHeuristicName(c.bit), c.name) << std::hex << c.bit;
}

TEST(SpecialHeuristicNames, NoSingleNamedBitGivesDots) {
    // Zero, three unnamed single bits, and three values with more than one bit set.
    for (uint32_t value : {0u, 0x100u, 0x10000000u, 0x20000000u, 0x30000000u, 0x3u, 0xFFFFFFFFu})
        EXPECT_STREQ(GetSpecialHeuristicName(value), "...") << std::hex << value;
}

TEST(SpecialHeuristicNames, EveryNamedBitIsFoundByItsOwnName) {
    for (int index = 0; index < 32; ++index) {
        uint32_t bit = uint32_t(1) << index;
        std::string name = GetSpecialHeuristicName(bit);
        // Unnamed bits share one text, so the way back cannot tell them apart.
        if (name[0] == '.') continue;
        EXPECT_EQ(FindSpecialHeuristicByName(name), int64_t(bit)) << name;
    }
}

TEST(SpecialHeuristicNames, LookupIgnoresCaseAndRefusesUnknownNames) {
    EXPECT_EQ(FindSpecialHeuristicByName("sh_keysquare"), 0x40000);
    EXPECT_EQ(FindSpecialHeuristicByName("Sh_SaveQueen/Rook"), 0x4000);
    // The 64-bit signed result keeps bit 31 positive and distinct from the -1 of a failed lookup.
    EXPECT_EQ(FindSpecialHeuristicByName("SH_ZUGZWANG"), int64_t(0x80000000u));
    // One letter more or less is refused: the whole name must match.
    EXPECT_EQ(FindSpecialHeuristicByName("SH_KEYSQUAREX"), -1);
    EXPECT_EQ(FindSpecialHeuristicByName("SH_KEYSQUAR"), -1);
    EXPECT_EQ(FindSpecialHeuristicByName(""), -1);
    // The unnamed bits share "...": the lowest of them answers.
    EXPECT_EQ(FindSpecialHeuristicByName("..."), 0x100);
}
