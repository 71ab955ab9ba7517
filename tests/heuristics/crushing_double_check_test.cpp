#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

TEST(CrushingDoubleCheck, Table) {
    const struct {
        const char* name;
        const char* fen;
        bool crushing;
    } cases[] = {
        // Nd6 unmasks the e-file rook and checks; the king on e8 has no flight.
        {"knight unmasks the rook", "3qkb2/3p1p2/8/8/4N3/8/8/K3R3", true},
        // The same with the queen behind the knight on the file.
        {"knight unmasks the queen", "3qkb2/3p1p2/8/8/4N3/8/8/K3Q3", true},
        {"no queen, rook or bishop", "4k3/8/8/4N3/8/8/8/K3N3", false},
        {"no double check at all", "4k3/8/8/8/8/8/8/K3R3", false},
        {"double check with an open king", "8/8/8/4k3/8/4N3/8/K3R3", false},
        // The bishop on e5 stands on a dark square, the king on e8 on a light one.
        {"bishop of the other colour in front", "4k3/8/8/4B3/8/8/8/K3R3", false},
        // exd8=Q or exd8=R checks and unmasks the e-file; the king keeps d8 only.
        {"seventh-rank pawn promotes with double check", "3rk3/3pPp2/8/8/8/8/8/K3R3", true},
        // After Nf6+ (or Nd6+) the king escapes to f7 (d7), squares it had
        // before White's move, and has three flights there.
        {"an escape opens the king", "3qkb2/8/8/8/4N3/8/8/K3R3", false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->HasCrushingDoubleCheck(), c.crushing) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << c.name;
    }
}
