/*
 * Checks that each interface text is present in three languages and that changing the global
 * language setting changes the text returned.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/settings.h"
#include "problem/ui_texts.h"

TEST(UiTexts, EveryTextExistsInThreeLanguagesAndFollowsTheSetting) {
    for (int id = 0; id < int(TUiText::Count); ++id)
        for (int language : {0, 1, 2}) EXPECT_GT(std::strlen(UiTextIn(TUiText(id), language)), 0u) << id;

    const int32_t saved = LanguageId.load();
    struct Case {
        int language;
        const char* expected;
    } cases[] = {{0, "Błąd"}, {1, "Error"}, {2, "Помилка"}, {7, "Error"}};
    for (const Case& c : cases) {
        LanguageId = c.language;
        EXPECT_STREQ(UiText(TUiText::ErrorCaption), c.expected) << c.language;
    }
    LanguageId = saved;
    // Count is the loop's end marker and not a text, so it gives an empty string.
    EXPECT_STREQ(UiTextIn(TUiText::Count, 1), "");
}
