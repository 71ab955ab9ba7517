// Rows of (position, question, expected answer) for board predicates; every
// row also checks that the question leaves the position byte for byte as it
// was.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "search/search_context.h"
#include "support/test_position.h"

namespace testing_support {

struct TPositionCase {
    const char* label;
    const char* fen;
    int plies;
    std::function<int(TChessboard&)> call;
    int expected;
};

inline void RunPositionCases(const std::vector<TPositionCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        EXPECT_EQ(c.call(*p), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

} // namespace testing_support
