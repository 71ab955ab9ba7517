// Verdicts on single black pawns and the pawn counts beside them. Odd plies
// left mean White is to move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct VerdictCase {
    const char* name;
    const char* placement;
    int pliesLeft;
    const char* pawn;
    int threat;        // IsBlackPawnThreatening != 0, -1 not checked
    int run;           // GetBlackPawnRunVerdict (and the form without flag), -1 not checked
    int flag;          // its flag
    int threatVerdict; // GetBlackPawnThreatVerdict, -1 not checked
};

const VerdictCase kVerdicts[] = {
    {"capture onto an undefended rook promotes", "7K/8/8/8/8/7k/1p6/R7", 2, "b2", 1, 1, 0, 1},
    {"white king takes the lone pawn", "k7/8/8/4p3/3K4/8/8/8", 1, "e5", 0, -1, 0, 0},
    {"white pawn takes it", "k7/8/8/8/4p3/3P4/8/K7", 1, "e4", 0, -1, 0, 0},
    {"own pawn in front", "k7/8/8/4p3/8/4p3/8/K7", 1, "e5", 0, 0, 0, 0},
    {"free file to the first rank", "k7/8/8/8/4p3/8/8/K7", 1, "e4", 1, 1, 0, 1},
    {"path square covered by a white pawn", "k7/8/8/4p3/8/8/5P2/K7", 1, "e5", 0, 0, 0, 0},
    {"lone knight blocks the file", "k7/8/8/8/4p3/8/4N3/K7", 1, "e4", 0, 0, 1, 0},
    // A knight blockading d1 that Black guards: threatening while no white
    // move brings another guard to d1, whatever else White can move; the
    // threat verdict asks whether White can move anything else at all.
    {"blockade nobody can reinforce", "k7/8/8/1K6/P7/8/3p4/3N3r", 1, "d2", 1, -1, 0, 0},
    {"the king can come to e2", "k7/8/8/8/P7/5K2/3p4/3N3r", 1, "d2", 0, -1, 0, 0},
    {"blockader is White's only mobile piece", "K7/8/k7/8/8/8/3p4/1r1N4", 1, "d2", -1, 255, 0, 255},
    {"the king wins the pawn, the path stays free", "k7/8/5K2/4p3/8/8/8/8", 1, "e5", 0, 254, 0, 0},
    {"two rooks, one covers the path", "k7/8/8/8/4p3/8/8/K2R2R1", 1, "e4", 0, 0, 0, 0},
    {"lone knight covers a square Black guards", "k7/8/8/2b5/4p3/8/8/K4N2", 1, "e4", 1, 255, 0, 255},
    // Two rooks against four minor pieces: a lone rook on a square Black
    // guards does not stop the pawn.
    {"two rooks, four black officers", "n1bb4/1k6/7R/8/4p3/8/R7/K5n1", 1, "e4", 1, -1, 0, -1},
};

TEST(BlackPawnVerdicts, Table) {
    for (const VerdictCase& c : kVerdicts) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, c.pliesLeft);
        TChessboard before = *tp;
        const uint8_t s = Sq(c.pawn);
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (c.threat >= 0) {
            EXPECT_EQ(c.threat != 0, tp->IsBlackPawnThreatening(f, r) != 0);
        }
        if (c.run >= 0) {
            uint8_t flag = 0;
            EXPECT_EQ(c.run, tp->GetBlackPawnRunVerdict(f, r, &flag));
            EXPECT_EQ(c.flag, flag);
            EXPECT_EQ(c.run, tp->GetBlackPawnRunVerdictNoFlag(f, r));
        }
        if (c.threatVerdict >= 0) {
            EXPECT_EQ(c.threatVerdict, tp->GetBlackPawnThreatVerdict(f, r));
        }
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)));
    }
}

// The rook on a4 attacks the pawn and is White's only officer: the run
// verdicts and the threat verdict judge a pawn the set-up marked blocked
// (0xA2) like any pawn; IsBlackPawnThreatening gives up on it at once.
TEST(BlackPawnVerdicts, AMarkedPawnAttackedByTheOnlyOfficer) {
    const struct {
        uint8_t pawn;
        int run, threatVerdict;
        bool threatening;
    } cases[] = {
        {BP, 255, 255, true},
        {uint8_t(BP | MARK), 255, 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pawn));
        TestPosition tp("8/8/8/4k3/R2p4/8/8/K7", 5);
        tp->m_aSquares[Sq("d4")] = c.pawn;
        const int8_t f = int8_t(FileOf(Sq("d4"))), r = int8_t(RankOf(Sq("d4")));
        uint8_t flag = 0;
        EXPECT_EQ(c.run, tp->GetBlackPawnRunVerdict(f, r, &flag));
        EXPECT_EQ(c.run, tp->GetBlackPawnRunVerdictNoFlag(f, r));
        EXPECT_EQ(c.threatVerdict, tp->GetBlackPawnThreatVerdict(f, r));
        EXPECT_EQ(c.threatening, tp->IsBlackPawnThreatening(f, r) != 0);
    }
}

struct PromotionStepCase {
    const char* name;
    const char* placement;
    const char* pawn;
    const char* target;
    uint8_t safe, gain;
};

TEST(BlackPawnVerdicts, PromotionStep) {
    const PromotionStepCase cases[] = {
        {"free step", "k7/8/8/8/8/8/3p4/7K", "d2", "d1", 1, 8},
        {"pinned along the second rank", "8/8/8/8/8/8/k2p3R/4K3", "d2", "d1", 0, 0},
        {"white king next to the square, Black guards it", "k7/8/8/8/b7/8/3pK3/8", "d2", "d1", 1, 8},
        {"white king next to the square, unguarded", "k7/8/8/8/8/8/3pK3/8", "d2", "d1", 0, 0},
        {"a white rook covers the square", "k7/8/8/8/8/8/3p4/6RK", "d2", "d1", 0, 0},
        {"Black in check from elsewhere", "k7/8/8/8/8/8/R2p4/7K", "d2", "d1", 0, 0},
    };
    for (const PromotionStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.placement, 2);
        const TChessboard before = *tp;
        uint8_t out[2] = {7, 7};
        const uint8_t p = Sq(c.pawn), t = Sq(c.target);
        tp->TestBlackPromotionStep(out, int8_t(FileOf(p)), int8_t(RankOf(p)), int8_t(FileOf(t)), int8_t(RankOf(t)));
        EXPECT_EQ(c.safe, out[0]);
        EXPECT_EQ(c.gain, out[1]);
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)));
    }
}

TEST(BlackPawnVerdicts, PawnReachesSquare) {
    struct Case {
        const char* placement;
        const char* pawn;
        const char* target;
        bool expected;
    } const cases[] = {
        {"k7/8/8/4p3/8/8/8/K7", "e5", "e5", true},   // its own square
        {"k7/8/8/4p3/8/8/8/K7", "e5", "e6", false},  // behind it
        {"k7/8/8/4p3/8/8/8/K7", "e5", "a5", false},  // on its own rank
        {"k7/8/8/4p3/8/8/8/K7", "e5", "d4", true},   // one capture step
        {"k7/8/8/4p3/8/8/8/K7", "e5", "e1", true},   // pushes down a free file
        {"k7/8/8/4p3/8/4N3/8/K7", "e5", "e1", false}, // a white piece blocks the file
        {"k7/8/8/4p3/3N4/8/8/K7", "e5", "c1", true},  // takes on d4, then walks on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + c.target);
        TestPosition tp(c.placement, 2);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(c.expected, tp->CanBlackPawnReachSquare(int8_t(FileOf(t)), int8_t(RankOf(t)), Sq(c.pawn)));
    }
}

TEST(BlackPawnVerdicts, HeldPawnGoesToTheSecondSet) {
    TestPosition tp("k7/8/8/8/4p3/8/4N3/K7", 1);
    TSquareList one{}, two{};
    uint8_t marks[23] = {};
    tp->ClassifyBlackPawns(one, marks, two);
    EXPECT_EQ(0, one.m_nCount);
    ASSERT_EQ(1, two.m_nCount);
    EXPECT_EQ(Sq("e4"), two.m_aSquares[0]);
}

struct AheadCase {
    const char* placement;
    const char* square;
    bool expected;
};

TEST(BlackPawnVerdicts, PawnOrKingAheadOnAdjacentFiles) {
    const AheadCase cases[] = {
        {"k7/8/8/3p4/8/8/8/K7", "e3", true},   // black pawn on a neighbour file
        {"k7/8/8/8/8/8/8/K7", "e3", false},     // nothing ahead
        {"8/8/3k4/8/8/8/8/K7", "e3", false},   // the black king does not count
        {"k7/4P3/8/8/8/8/8/K7", "e7", false},  // from the 7th rank nothing is ahead
        {"k7/8/8/8/8/8/2P5/K7", "e1", false},  // two files away
    };
    for (const AheadCase& c : cases) {
        SCOPED_TRACE(c.placement);
        TestPosition tp(c.placement, 1);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.expected, tp->HasPawnOrKingAheadOnAdjacentFiles(int8_t(FileOf(s)), int8_t(RankOf(s))));
    }
}

TEST(BlackPawnVerdicts, PawnsNearPromotion) {
    TestPosition tp("k7/8/8/8/8/p7/1pp5/7K", 1);
    EXPECT_EQ(2, tp->CountBlackPawnsNearPromotion(false));
    EXPECT_EQ(3, tp->CountBlackPawnsNearPromotion(true));
}

} // namespace
