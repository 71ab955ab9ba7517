// Pawns about to promote: safe promotion steps, unstoppable pawns, the
// king's escort, the black pawns a white king step would release and the
// safe promotion test with its shortcuts. Every test leaves the position
// byte for byte as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Runs a test and checks that the position came back unchanged.
bool Unchanged(TChessboard& b, const std::function<bool()>& test) {
    TChessboard before = b;
    const bool result = test();
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&b), sizeof(TChessboard)));
    return result;
}

bool PromotesSafely(const char* fen) {
    TestPosition tp(fen, 1);
    return Unchanged(*tp, [&] { return tp->CanWhitePawnPromoteSafely(); });
}

bool HasSafePromotion(const char* fen) {
    TestPosition tp(fen, 1);
    return Unchanged(*tp, [&] { return tp->HasSafeWhitePromotion(); });
}

} // namespace

TEST(WhitePawnPromotesSafely, Cases) {
    struct Case {
        const char* fen;
        bool safe;
    } cases[] = {
        {"8/P1k5/8/8/8/8/8/4K3", true},     // king two squares from a8
        {"8/Pk6/8/8/8/8/8/R3K3", false},    // king next to a8, guarded or not
        {"8/Pk6/8/8/8/8/8/4K3", false},
        {"8/P7/8/8/8/8/8/r3K2k", false},    // the rook sees a8 once a7 is lifted
        {"8/P7/8/8/8/8/7k/1r2K3", true},    // rook on b1 guards nothing on the a-file
        {"n7/P7/8/8/8/8/7k/4K3", false},    // blocked and nothing to take
        {"nr6/P7/8/8/8/8/7k/4K3", true},    // a7xb8 is free
        {"nr6/P7/8/8/8/6b1/7k/K7", false},  // the bishop on g3 guards b8
        {"8/8/8/8/8/8/P6k/4K3", false},     // no pawn on the 7th rank
    };
    for (const Case& c : cases) EXPECT_EQ(PromotesSafely(c.fen), c.safe) << c.fen;
}

TEST(WhitePawnPromotesSafely, PinnedBlackGuardStillCounts) {
    // The black bishop on e5 is pinned against its king by the bishop on b2,
    // yet it counts as guarding b8.
    EXPECT_FALSE(PromotesSafely("7k/1P6/8/4b3/8/8/1B6/K7"));
    EXPECT_TRUE(PromotesSafely("7k/1P6/8/8/8/8/8/K7"));
}

TEST(WhitePawnUnstoppable, KingCatchOfficersAndGuards) {
    struct Case {
        const char* fen;
        const char* pawn;
        bool unstoppable;
    } cases[] = {
        {"8/P7/2k5/8/8/8/8/4K3", "a7", false},   // king on c6 catches it
        {"8/P7/8/2k5/8/8/8/4K3", "a7", true},    // king on c5 is too late
        {"K7/P7/8/2k5/8/8/7p/8", "a7", true},    // no black officer: a8 does not matter
        {"7r/P7/8/2k5/8/8/8/4K3", "a7", false},  // rook guards a8
        {"8/P7/8/2k5/4b3/8/8/4K3", "a7", false}, // bishop e4 guards a8
        {"8/P7/8/8/2k5/4b3/8/4K3", "a7", false}, // bishop e3 attacks the pawn
        {"8/P7/8/2k5/8/8/4b3/4K3", "a7", true},  // bishop e2 reaches neither
        {"7k/1P6/8/4b3/8/8/1B6/K7", "b7", false}, // pinned bishop still guards b8
        {"8/P7/8/2k5/8/8/7n/4K3", "a7", true},   // a far knight is not looked at
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 1);
        const uint8_t pawn = Sq(c.pawn);
        EXPECT_EQ(Unchanged(*tp, [&] { return tp->IsWhitePawnUnstoppable(pawn); }), c.unstoppable) << c.fen;
        EXPECT_EQ(Unchanged(*tp, [&] { return tp->HasUnstoppableWhitePawn(); }), c.unstoppable) << c.fen;
    }
}

TEST(WhitePawnUnstoppable, NoPawnOnTheSeventhRank) {
    TestPosition tp("8/8/P7/8/2k5/8/8/4K3", 1);
    EXPECT_FALSE(tp->HasUnstoppableWhitePawn());
}

TEST(BlackPawnUnstoppable, MirrorWithPinnedWhiteGuardsLeftOut) {
    struct Case {
        const char* fen;
        uint8_t found;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7", 255},                      // no black pawn
        {"7k/8/8/8/8/8/2p5/7K", Sq("c2")},               // no white officer
        {"7k/8/8/8/8/2K5/2p5/8", 255},                   // king on c3 catches it
        {"7k/8/8/8/2K5/8/2p5/8", Sq("c2")},              // king on c4 is too late
        {"7k/8/8/8/8/8/2p5/R6K", 255},                   // rook a1 guards c1
        {"7k/8/4K3/8/8/4B3/2p5/8", 255},                 // bishop e3 guards c1
        {"7k/8/4K3/8/8/4B3/2p5/4r3", Sq("c2")},          // bishop pinned on the e-file
        {"7k/8/8/8/8/8/2p4p/R6K", 255},                  // h2 caught by the king, c2 guarded
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 2);
        uint8_t found = 0;
        Unchanged(*tp, [&] {
            found = tp->FindUnstoppableBlackPawn();
            return true;
        });
        EXPECT_EQ(found, c.found) << c.fen;
    }
}

TEST(WhiteKingEscort, Ranks) {
    struct Case {
        const char* king;
        const char* pawn;
        bool escort;
    } cases[] = {
        {"b6", "c5", false}, // pawn on the 5th rank
        {"b7", "c6", true},  {"d7", "c6", true},  {"b8", "c6", false}, {"c7", "c6", false},
        {"b6", "c6", false}, {"d8", "c7", true},  {"b7", "c7", true},  {"e8", "c7", false},
    };
    for (const Case& c : cases) {
        TestPosition tp("7k/8/8/8/8/8/8/K7", 1);
        tp->m_nWhiteKingFile = int8_t(FileOf(Sq(c.king)));
        tp->m_nWhiteKingRank = int8_t(RankOf(Sq(c.king)));
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(tp->DoesWhiteKingEscortPawn(int8_t(FileOf(p)), int8_t(RankOf(p))), c.escort)
            << c.king << " " << c.pawn;
    }
}

TEST(WhiteKingReleasesBlackPawn, OnlyGuardLeaves) {
    struct Case {
        const char* fen;
        const char* square;
        bool released;
    } cases[] = {
        {"7k/8/8/8/8/8/1pK5/8", "d3", true},   // the king leaves b1 unguarded
        {"7k/8/8/8/8/8/1pK5/8", "c1", false},  // still next to b1
        {"7k/8/8/8/8/8/1pK5/8", "c2", false},  // it stays where it is
        // Staying on d1: b1 counts as held through the king's square, but
        // the king itself still blocks its rook there.
        {"7k/8/8/8/8/8/1p6/3KR3", "d1", true},
        {"7k/8/8/8/8/8/1pK5/7R", "d3", false}, // the rook guards b1 too
        {"7k/8/8/8/4K3/8/1p6/8", "d3", false}, // b1 was not held before
        {"7k/8/8/8/8/8/1p6/1K6", "c2", false}, // the king on b1 steps aside, still guarding
        {"7k/8/8/8/8/8/1p6/1K6", "d2", true},
        {"7k/8/8/8/8/1p6/2K5/8", "e4", true},  // a 3rd-rank pawn and no white piece to bring
        {"7k/8/8/8/N7/1p6/2K5/8", "e4", false}, // the knight can come to attack b1
        // The knight's step uncovers the rook's line to b1, but no moved piece attacks it.
        {"7k/8/8/8/8/1p6/8/K3N2R", "h5", true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 1);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(Unchanged(*tp, [&] { return tp->DoesWhiteKingMoveReleaseBlackPawn(s); }), c.released)
            << c.fen << " " << c.square;
    }
}

TEST(SafeWhitePromotion, NotInCheck) {
    struct Case {
        const char* fen;
        bool safe;
    } cases[] = {
        {"7k/8/8/8/8/8/P7/K7", false},          // no pawn on the 7th rank
        {"4k3/P7/8/8/8/8/8/K7", true},          // plain free push
        {"2r1k3/P7/8/8/8/8/8/K7", false},       // rook on c8 guards a8
        // g7 pinned by the bishop on h8; taking the pinner stays on the line.
        {"6nb/6P1/8/8/8/8/8/K6k", true},
        {"6rb/6P1/8/8/8/8/8/K6k", false},       // rook on g8 retakes on h8
        // The push leaves the 7th rank while the rook pins the pawn.
        {"8/K2P3r/8/8/8/8/8/7k", false},
        {"8/K2P4/8/8/8/8/8/7k", true},
        // The black king next to d8: only a white guard makes the push safe.
        {"8/3Pk3/8/8/8/8/8/K2R4", true},
        {"8/3Pk3/8/8/8/8/8/K7", false},
        // Second pawn: b7xc8 while d7 also covers c8 and Black has one taker.
        {"2r5/1P1Pn3/8/8/8/8/8/K6k", true},
        {"2r5/1P1Pn3/8/8/7k/8/2q5/K7", false},  // the queen is a second taker
        // The push never gets the second pawn's help: c7 covers b8 and the
        // rook is Black's only taker, yet b8 does not count.
        {"2r5/1PPk4/8/8/8/8/8/K7", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasSafePromotion(c.fen), c.safe) << c.fen;
}

TEST(SafeWhitePromotion, InCheck) {
    struct Case {
        const char* fen;
        bool safe;
    } cases[] = {
        {"2r4k/1P6/8/8/8/8/8/2K5", true},     // b7xc8 answers the check
        {"2r4k/1P2n3/8/8/8/8/8/2K5", false},  // the knight retakes on c8
        {"2r4k/3P4/8/8/8/8/8/2K5", true},     // d7xc8
        {"7k/1P6/2r5/8/8/8/8/2K5", false},    // checker below the 8th rank
    };
    for (const Case& c : cases) EXPECT_EQ(HasSafePromotion(c.fen), c.safe) << c.fen;
}

TEST(SafeWhitePromotion, Shortcuts) {
    TestPosition tp("7k/8/8/8/8/8/8/K2Q4", 1);
    EXPECT_FALSE(tp->HasWhiteNewQueenOrSafePromotion(1));
    tp->m_shStateFlags |= STF_WHITE_QUEEN_PROMOTED;
    EXPECT_TRUE(tp->HasWhiteNewQueenOrSafePromotion(1));

    // The bit survives the queen's capture: then the shortcut is gone.
    TestPosition noQueen("7k/8/8/8/8/8/8/K7", 1);
    noQueen->m_shStateFlags |= STF_WHITE_QUEEN_PROMOTED;
    EXPECT_FALSE(noQueen->HasWhiteNewQueenOrSafePromotion(1));
    TestPosition withPawn("4k3/P7/8/8/8/8/8/K7", 1);
    EXPECT_TRUE(withPawn->HasWhiteNewQueenOrSafePromotion(1));
}

TEST(SafeWhitePromotion, JustPromotedShortcut) {
    TestPosition tp("8/4P3/8/8/8/8/8/K6k", 5);
    const TChessboard* afterPromotion = tp.Play(*tp, Mv("e7", "e8", PK_QUEEN));
    ASSERT_NE(afterPromotion, nullptr);
    const TChessboard* afterReply = tp.Play(*afterPromotion, Mv("h1", "h2"));
    ASSERT_NE(afterReply, nullptr);
    TChessboard copy = *afterReply;
    EXPECT_TRUE(copy.HasWhiteJustPromotedOrSafePromotion());

    // A queen there from the start and a quiet move: no shortcut, no pawn.
    TestPosition quiet("4Q3/8/8/8/8/8/8/K6k", 5);
    const TChessboard* p1 = quiet.Play(*quiet, Mv("e8", "e7"));
    ASSERT_NE(p1, nullptr);
    const TChessboard* p2 = quiet.Play(*p1, Mv("h1", "h2"));
    ASSERT_NE(p2, nullptr);
    copy = *p2;
    EXPECT_FALSE(copy.HasWhiteJustPromotedOrSafePromotion());
}
