// Static capture tests after a black reply: cheapest capturer, lone heavy
// piece, unmasked sliders, threat balance, officers next to the black king,
// approach lines and the king fork.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

namespace {

uint8_t SquareOrNone(const char* name) { return name ? Sq(name) : kNoSquare; }

struct CapturerCase {
    const char* label;
    const char* fen;
    const char* target;
    const char* excluded; // null: none
    const char* expected; // null: 255
};

TEST(CaptureTests, FindCheapestWhiteCapturer) {
    const CapturerCase cases[] = {
        {"equal attacker, black king next to the target", "8/8/4k3/3n4/5N2/8/8/K7", "d5", nullptr, nullptr},
        {"equal attacker, black king far away", "7k/8/8/3n4/5N2/8/8/K7", "d5", nullptr, "f4"},
        {"cheaper pawn wins whatever defends", "8/8/4k3/3n4/4PN2/8/8/K7", "d5", nullptr, "e4"},
        {"pawn excluded, two attackers left the knight", "8/8/4k3/3n4/4PN2/8/8/K7", "d5", "e4", "f4"},
        {"defended target, equal attacker", "7k/8/2p5/3n4/5N2/8/8/K7", "d5", nullptr, nullptr},
        {"no attacker", "7k/8/8/3n4/8/8/8/K7", "d5", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen);
        const uint8_t t = Sq(c.target);
        const TChessboard before = *pos;
        EXPECT_EQ(pos->FindCheapestWhiteCapturer(int8_t(FileOf(t)), int8_t(RankOf(t)), SquareOrNone(c.excluded)),
                  SquareOrNone(c.expected))
            << c.label;
        EXPECT_EQ(0, std::memcmp(&before, &*pos, sizeof(TChessboard))) << c.label;
    }
}

TEST(CaptureTests, LoneWhiteHeavyPieceEnPrise) {
    struct Case {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/8/8/8/8/2b5/8/3R3K", false},  // the bishop does not reach d1
        {"k7/8/8/8/8/2b5/3R4/7K", true},   // the bishop takes on d2
        {"k7/8/8/8/8/2b5/3R4/1Q5K", false}, // queen and rook: no test
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        EXPECT_EQ(pos->IsLoneWhiteHeavyPieceEnPrise(), c.expected) << c.fen;
    }
}

TEST(CaptureTests, LoneWhiteQueenFoundWhenItsSlotNamesATakenQueen) {
    // A second queen (a promotion) keeps g1 in the slot; once g1 is gone the
    // slot names an empty square and the queen left on d2 is the one the
    // bishop takes.
    TestPosition pos("k7/8/8/8/8/2b5/8/6QK", 2);
    pos->PutPiece(Sq("d2"), WQ);
    pos->LiftPiece(Sq("g1"));
    ASSERT_TRUE(pos->m_bPieceSquaresValid);
    ASSERT_EQ(pos->m_aWhitePieceSquares[WPS_QUEEN], Sq("g1"));
    EXPECT_TRUE(pos->IsLoneWhiteHeavyPieceEnPrise());
}

TEST(CaptureTests, BlackCaptureOnSquareByTheKing) {
    struct Case {
        const char* label;
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"unguarded neighbour", "k7/1N6/8/8/8/8/8/7K", "b7", true},
        {"guarded neighbour", "k7/1N6/8/8/8/8/8/1R5K", "b7", false},
        {"the king's own square is no capture", "k7/8/8/8/8/8/8/7K", "a8", false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(pos->CanBlackCaptureOnSquare(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected) << c.label;
    }
}

// En passant of a white pawn that has just stepped to d4: a black pawn with
// the set-up mark (0xA2) takes by kind; the threat stages' test asks for the
// exact code 0x82.
TEST(CaptureTests, BlackEnPassantTakerByKindOrByCode) {
    const struct {
        const char* label;
        bool marked;
        bool byKind, byCode;
    } cases[] = {
        {"plain pawn", false, true, true},
        {"marked pawn", true, true, false},
    };
    for (const auto& c : cases) {
        TestPosition pos("7k/8/8/8/2pP4/8/8/K7", 2);
        pos.SetLastMove("d2", "d4");
        if (c.marked) pos->m_aSquares[Sq("c4")] = uint8_t(BP | MARK);
        EXPECT_EQ(pos->CanBlackCaptureOnSquare(3, 3), c.byKind) << c.label;
        EXPECT_EQ(threat_stages::CanBlackCaptureOnSquare(*pos, 3, 3), c.byCode) << c.label;
    }
}

struct SliderCase {
    const char* label;
    const char* fen; // after Black's knight left d4 for f5
    const char* expected;
};

TEST(CaptureTests, FindWhiteSliderUnmaskedByLastMove) {
    const SliderCase cases[] = {
        {"rook unmasked onto a defended queen", "8/8/8/5nk1/R6q/8/8/K7", "h4"},
        {"rook onto a rook that Black retakes", "8/8/8/5nk1/R6r/8/8/K7", nullptr},
        {"rook onto an undefended rook", "7k/8/8/5n2/R5r1/8/8/K7", "g4"},
        {"bishop cannot use a rank", "8/8/8/5nk1/B6q/8/8/K7", nullptr},
        {"rook from above the line's far end", "8/8/8/5nk1/q6R/8/8/7K", "a4"},
        {"queen unmasked along a diagonal", "7k/8/5r2/5n2/8/8/8/Q5K1", "f6"},
        {"a white pawn in front masks the queen", "7k/8/5r2/5n2/8/8/1P6/Q5K1", nullptr},
        {"rook pinned along its file stays", "r6k/8/8/5n2/R6q/8/8/K7", nullptr},
        {"two lines win: the rank to the left comes before the file below", "3q3k/8/8/5n2/R5r1/8/8/K2R4", "g4"},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 3);
        pos.SetLastMove("d4", "f5");
        EXPECT_EQ(pos->FindWhiteSliderUnmaskedByLastMove(), SquareOrNone(c.expected)) << c.label;
    }
}

TEST(CaptureTests, EvaluateCaptureThreats) {
    struct Case {
        const char* label;
        const char* fen;
        uint8_t flag;
        int expected;
    } cases[] = {
        {"defended knight, nothing won", "k7/8/8/8/2p5/3n4/8/R5K1", 0, -2},
        {"defended knight without heavy pieces weighs 3", "k7/8/8/8/2p5/3n4/8/6K1", 0, -3},
        {"undefended knight is won", "k7/8/8/8/8/3n4/8/R5K1", 0, 2},
        {"flagged knight a white pawn takes", "k7/8/8/8/2p5/3n4/4P3/R5K1", 1, 2},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 3);
        const uint8_t squares[1] = {Sq("d3")};
        const uint8_t flags[1] = {c.flag};
        EXPECT_EQ(pos->EvaluateCaptureThreats(1, squares, flags, 0), c.expected) << c.label;
    }
}

TEST(CaptureTests, CanWhiteTakeOfficerNextToBlackKing) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"lone rook takes the knight", "3nk3/8/8/8/8/8/8/3R2K1", true},
        {"knight defended by a rook", "r2nk3/8/8/8/8/8/8/3R2K1", false},
        {"two attackers are not the single capture", "3nk3/8/8/8/8/8/3R4/3R2K1", false},
        {"knight away from the king", "n3k3/8/8/8/8/8/8/R5K1", false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(pos->CanWhiteTakeOfficerNextToBlackKing(), c.expected) << c.label;
    }
}

TEST(ApproachLines, CanBlackPieceApproachWhiteKing) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"knight three files and three ranks away", "7k/8/8/8/3n4/8/8/K7", "d4", false},
        {"knight three files and two ranks away", "7k/8/8/8/8/3n4/8/K7", "d3", true},
        {"bishop on the king's file two ranks away", "7k/8/8/8/8/4b3/8/4K3", "e3", true},
        {"rook slides along the rank next to the king", "7k/8/8/8/8/8/7r/4K3", "h2", true},
        {"rook blocked on that rank", "7k/8/8/8/8/8/6Pr/4K3", "h2", false},
        {"kings two squares apart", "8/8/8/8/8/4k3/8/4K3", "e3", true},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(pos->CanBlackPieceApproachWhiteKing(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.label;
    }
}

TEST(ApproachLines, IsWhiteHeavyPieceBehindSquareNearBlackKing) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"rook behind a black pawn on the file", "4k3/8/8/8/3p4/8/3R4/K7", true},
        {"no rook on the file", "4k3/8/8/8/3p4/8/8/K7", false},
        {"queen behind on the rank next to the king", "4k3/8/8/8/8/8/8/K7", false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        EXPECT_EQ(pos->IsWhiteHeavyPieceBehindSquareNearBlackKing(3, 5), c.expected) << c.label;
    }
}

TEST(ApproachLines, IsLineBackedByWhiteHeavyPiece) {
    // The black king on e8; the first piece behind the square, away from the
    // king, decides.
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"rook behind on the file, empty between", "4k3/8/8/8/8/8/3R4/K7", "d6", true},
        {"a black pawn between", "4k3/8/8/8/3p4/8/3R4/K7", "d6", false},
        {"a white pawn between", "4k3/8/8/8/8/3P4/3R4/K7", "d6", false},
        {"a piece towards the king does not matter", "4k3/3P4/8/8/8/8/8/K2R4", "d6", true},
        {"queen behind on the rank next to the king", "4k3/Q7/8/8/8/8/8/K7", "b7", true},
        {"rook on the rank, but on the king's side", "4k3/3R4/8/8/8/8/8/K7", "b7", false},
        {"two files from the king", "4k3/8/8/8/8/8/2R5/K7", "c6", false},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 2);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(pos->IsLineBackedByWhiteHeavyPiece(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.label;
    }
}

TEST(KingFork, SingleOfficerIsNoFork) {
    TestPosition pos("7k/8/8/8/8/4n3/8/4K3", 3);
    const TChessboard before = *pos;
    EXPECT_FALSE(pos->CanWhiteKingForkBlackOfficers());
    EXPECT_EQ(0, std::memcmp(&before, &*pos, sizeof(TChessboard)));
}

TEST(KingFork, ThreeUndefendedOfficersForkAtOnce) {
    // From e4 the king stands next to the knights on d5 and f5 and the bishop
    // on e5, none of them defended.
    TestPosition pos("7k/8/8/3nbn2/8/4K3/8/8", 3);
    EXPECT_TRUE(pos->DoesKingSquareForkBlackOfficers(4, 3));
}

TEST(KingFork, TwoOfficersSavedByAnApproachOrAGuard) {
    // Ke4 forks the knights d5 and f5. Both guarding knight moves land on e3
    // or e7, where a white pawn takes; Nf6 (next to f5) or Nxd6 (next to d5)
    // approaches the partner on a square White cannot take, and counts.
    TestPosition approach("7k/8/3P4/3n1n2/8/3K4/3P4/8", 3);
    const TChessboard before = *approach;
    EXPECT_FALSE(approach->CanWhiteKingForkBlackOfficers());
    EXPECT_EQ(0, std::memcmp(&before, &*approach, sizeof(TChessboard)));
    // A white pawn on e5 also takes on f6 and d6: nothing saves both.
    TestPosition fork("7k/8/3P4/3nPn2/8/3K4/3P4/8", 3);
    EXPECT_TRUE(fork->CanWhiteKingForkBlackOfficers());
}

TEST(KingFork, ThirdPieceDefendingBothTargets) {
    // The king on e4 forks d5 and f5; Qg8-e6 would defend both, but only the
    // forked pieces' own moves save them: an approach, or a guard of each other.
    const uint8_t targets[2] = {Sq("d5"), Sq("f5")};
    TestPosition defended("6qk/8/3P4/3nPn2/4K3/8/3P4/8", 2);
    defended->m_nWhiteChecker = 0xFF;
    EXPECT_FALSE(defended->CanBlackSaveForkedTargets(2, targets));
    // Without the d2 pawn Nd5-e3 guards f5 from a square the f5 knight holds.
    TestPosition guard("7k/8/3P4/3nPn2/4K3/8/8/8", 2);
    guard->m_nWhiteChecker = 0xFF;
    EXPECT_TRUE(guard->CanBlackSaveForkedTargets(2, targets));
    TestPosition alone("7k/8/3P4/3nPn2/4K3/8/3P4/8", 2);
    alone->m_nWhiteChecker = 0xFF;
    EXPECT_FALSE(alone->CanBlackSaveForkedTargets(2, targets));
}

} // namespace
