// Tests after a black reply: guards, pins, safe checks, forks, material.
#include <gtest/gtest.h>

#include <cstring>

#include "search/reply_tests_b.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kPlies = 15; // White to move, room on the stack

TEST(ReplyTestsGuard, IsSquareGuardedByOtherWhitePiece) {
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K3R3", "e5", false},       // the rook already guards; nothing new
        {"7k/8/8/8/8/8/8/K1B5", "f4", true},        // the bishop slides along its diagonal
        {"7k/8/8/8/8/8/8/K5N1", "f3", false},       // the knight's own square does not count
        {"7k/8/8/8/8/8/8/K5N1", "e5", true},        // Nf3 guards e5
        {"7k/8/8/1P6/8/8/8/K7", "c7", true},        // b6, then the pawn guards c7
        {"7k/8/1p6/1P6/8/8/8/K7", "c7", false},     // the push is blocked
        {"7k/8/8/8/3P4/8/4R3/4K3", "c4", true},     // Rc2 reaches c4
        {"4r2k/8/8/8/3P4/8/4R3/4K3", "c4", false},  // pinned: Rc2 leaves the pin line, e4 is blocked by d4
        {"7k/8/8/8/R1N5/8/8/K7", "f4", true},       // the knight uncovers the rook
        {"7k/8/8/8/8/4n3/8/K3R3", "e6", true},      // Rxe3 opens the file to e6
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(p->IsSquareGuardedByOtherWhitePiece(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected)
            << c.fen << " " << c.target;
    }
}

TEST(ReplyTestsPins, PinGrades) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t byLastMove;
        uint8_t ofOfficer;
    } cases[] = {
        {"7k/4r3/8/8/4N3/8/8/4K3", "a7", "e7", 2, 2},  // nothing can cover the knight
        {"7k/4r3/8/8/4N3/3P4/8/4K3", "a7", "e7", 1, 1}, // a pawn covers it
        {"7k/4r3/8/8/4N3/8/8/R3K3", "a7", "e7", 1, 1},  // Ra4 can come to guard it
        {"7k/8/8/b7/8/2B5/8/4K3", "b6", "a5", 0, 0},    // the bishop can take the pinner
        {"7k/4r3/8/8/4N3/8/4P3/4K3", "a7", "e7", 0, 0}, // a second piece stands between
        {"7k/4r3/8/8/4P3/3b4/8/4K3", "a7", "e7", 2, 0}, // pinned pawn held from taking d3
        {"7k/4r3/8/8/4P3/8/8/4K3", "a7", "e7", 0, 0},   // pinned pawn with nothing to take
        // Two squares from the king and attacked once: only a move after which
        // the moved piece guards e3 counts (the king's steps are covered), not
        // the bishop that Nc5 would uncover.
        {"4r2k/8/1B6/2N5/8/2p1N1p1/8/4K1n1", "a8", "e8", 2, 2},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        p.SetLastMove(c.from, c.to);
        EXPECT_EQ(p->EvaluatePinByLastBlackMove(), c.byLastMove) << c.fen;
        EXPECT_EQ(p->EvaluatePinOfWhiteOfficer(), c.ofOfficer) << c.fen;
    }
}

TEST(ReplyTestsPins, SquareCoveredByWhitePiece) {
    const struct {
        const char* fen;
        const char* square;
        bool scanBoard; // piece-square table not valid
        bool expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/4K3", "e2", false, false}, // the king does not count
        {"7k/8/8/8/8/3P4/8/4K3", "e4", false, true},
        {"7k/8/8/8/8/6N1/8/4K3", "e4", false, true},
        {"7k/8/8/8/8/8/8/R3K3", "a6", false, true},
        {"7k/8/8/8/8/8/8/R3K3", "a6", true, true},
        {"7k/8/8/8/8/p7/8/R3K3", "a6", false, false}, // blocked
        {"7k/8/8/8/8/p7/8/R3K3", "a6", true, false},
        {"7k/8/8/8/8/8/6B1/4K3", "b7", true, true},
        {"7k/8/8/8/8/8/6B1/4K3", "b8", false, false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        if (c.scanBoard) p->m_bPieceSquaresValid = 0;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(p->IsSquareCoveredByWhitePiece(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected)
            << c.fen << " " << c.square;
    }
}

TEST(ReplyTestsPins, LineOpenedByLastMove) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        const char* z;
        uint8_t expected;
    } cases[] = {
        // Nb6 uncovers the rook d8 toward d2; the rook a8 defends it.
        {"r2r4/7k/1n6/8/8/8/3Q4/7K", "d5", "b6", "d2", Sq("d8")},
        {"3r4/7k/1n6/8/8/8/3Q4/7K", "d5", "b6", "d2", kNoSquare}, // undefended
        {"r2n4/7k/1n6/8/8/8/3Q4/7K", "d5", "b6", "d2", kNoSquare}, // a knight is no line piece
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        p.SetLastMove(c.from, c.to);
        const uint8_t z = Sq(c.z);
        EXPECT_EQ(p->TestLineOpenedByLastMove(int8_t(FileOf(z)), int8_t(RankOf(z))), c.expected) << c.fen;
    }
}

TEST(ReplyTestsChecks, CountSafeWhiteChecks) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"4k3/7R/8/8/8/8/8/K7", 1},     // Re7+ is taken by the king, Rh8+ is safe
        {"4k3/7R/2N5/8/8/8/8/K7", 2},   // the knight covers e7
        {"8/8/8/4k3/4p3/8/3P4/K2R4", 0}, // d4+ is taken en passant
        {"8/8/8/4k3/4p3/8/3P4/K2RR3", 1}, // the pinned pawn cannot take en passant
        {"4k3/8/8/8/8/8/4K3/4R3", 6},   // king steps off the file; Ke3 is no check
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->CountSafeWhiteChecks(), c.expected) << c.fen;
    }
}

TEST(ReplyTestsChecks, CollectSafeWhiteChecksCompactsInPlace) {
    TestPosition p("4k3/7R/8/8/8/8/8/K7", kPlies);
    TChessMove moves[kMaxMoves];
    uint8_t n = p->GenerateWhiteCheckingMoves(moves);
    n = p->RemoveIllegalWhiteMoves(moves, n);
    p.m_pContext->m_pCurrentMoveList = moves;
    p.m_pContext->m_nCurrentMoveCount = n;
    ASSERT_EQ(p->CollectSafeWhiteChecks(0, moves), 1);
    EXPECT_EQ(MoveText(moves[0]), "h7h8");
}

TEST(ReplyTestsChecks, CanWhiteWinPieceByCheck) {
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"r3k3/8/8/8/8/8/8/Q6K", "a8", true},   // Qxa8+
        {"r3k3/8/1n6/8/8/8/8/Q6K", "a8", false}, // the knight takes back or takes the queen
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->CanWhiteWinPieceByCheck(Sq(c.target)), c.expected) << c.fen;
    }
}

// exd6+ en passant is White's only check. Kxd6 takes back a pawn, which
// only squares with the pawn exd6 took; then h4 still wins the knight.
TEST(ReplyTestsChecks, CanWhiteWinPieceByCheckCountsThePawnTakenEnPassant) {
    const char* fen = "8/4k3/8/3pP1n1/7P/8/8/K7";
    {
        TestPosition p(fen, kPlies);
        p.SetLastMove("d7", "d5");
        EXPECT_TRUE(p->CanWhiteWinPieceByCheck(Sq("g5")));
    }
    {
        SCOPED_TRACE("without the double step White has no check at all");
        TestPosition p(fen, kPlies);
        EXPECT_FALSE(p->CanWhiteWinPieceByCheck(Sq("g5")));
    }
}

// e4+ is White's only check that keeps g2 on the knight h3, but fxe3 e.p.
// answers it by taking a pawn, and a pawn is half the knight's value.
TEST(ReplyTestsChecks, CanWhiteWinPieceByCheckCountsThePawnAnEvasionTakesEnPassant) {
    TestPosition p("8/8/8/5k2/5p2/3P3n/4P1P1/K7", kPlies);
    EXPECT_FALSE(p->CanWhiteWinPieceByCheck(Sq("h3")));
}

TEST(ReplyTestsChecks, BestWhiteCaptureClass) {
    const struct {
        const char* fen;
        const char* move;
        uint8_t flag;
        uint8_t expected;
    } cases[] = {
        {"4r2k/8/8/8/8/3p4/4B3/4K3", "e2d3", 0, 0}, // pinned bishop leaves its line
        {"7k/8/8/8/8/3p4/4B3/4K3", "e2d3", 0, 1},
        {"7k/8/8/6b1/8/8/8/2B1K3", "c1g5", 0, 3}, // no rooks or queens: a minor counts 3
        {"7k/8/8/6b1/8/8/8/2B1K3", "c1g5", 1, 2},
        {"7k/8/8/6b1/8/8/8/2B1K2R", "c1g5", 0, 2},
        {"7k/8/8/b7/8/8/3p4/4K3", "e1d2", 0, 0}, // the bishop guards d2
        {"7k/8/8/8/8/8/3p4/4K3", "e1d2", 0, 1},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        TChessMove list[1] = {Mv(std::string(c.move, 2).c_str(), c.move + 2)};
        p.m_pContext->m_pCurrentMoveList = list;
        p.m_pContext->m_nCurrentMoveCount = 1;
        EXPECT_EQ(p->BestWhiteCaptureClass(0, c.flag), c.expected) << c.fen << " " << c.move;
    }
}

TEST(ReplyTestsChecks, HasWhiteMateThreatMove) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        {"7k/6pp/8/1N6/8/8/1R6/K7", kPlies, true},  // Rd2 and Rd8#
        {"7k/6pp/8/1N6/8/8/1R6/K7", 1, false},      // one ply left
        {"7k/7p/6p1/1N6/8/8/1R6/K7", kPlies, false}, // g7 is free
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        EXPECT_EQ(p->HasWhiteMateThreatMove(), c.expected) << c.fen << " " << c.plies;
    }
}

TEST(ReplyTestsForks, EvaluateWhiteKnightForkByTheWhiteKing) {
    const struct {
        const char* fen;
        const char* square;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/8/8/3r4/4K3", "c3", 3},    // Black's only officer
        {"r6k/8/8/8/8/8/3n4/4K3", "c3", 2},   // an officer, not the only one
        {"3r3k/8/8/8/8/8/3r4/4K3", "c3", 0},  // the rook on d8 guards d2
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->EvaluateWhiteKnightFork(Sq(c.square)), c.expected) << c.fen;
    }
}

TEST(ReplyTestsForks, CanWhiteQueenReachCheckLine) {
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/Q6K", "a4", true},
        {"4k3/8/1n6/8/8/8/8/Q6K", "a4", false}, // the knight takes on a4 and a8
        {"4k3/8/8/8/8/8/8/QQ5K", "a4", false},  // two queens
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(p->CanWhiteQueenReachCheckLine(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected) << c.fen;
    }
}

TEST(ReplyTestsForks, ListSliderSquaresNearKing) {
    const struct {
        const char* fen;
        const char* king;
        const char* piece;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/4K3/8/2R5/8", "e4", "c2", 0}, // two files away
        {"7k/8/8/8/4K3/8/3R4/8", "e4", "d2", 3}, // d3, d4, d5
        {"7k/8/8/8/3PK3/8/3R4/8", "e4", "d2", 2}, // stops on d4
        {"7k/8/8/8/4K3/8/2B5/8", "e4", "c2", 2}, // d3 and the king's square
        {"7k/8/8/8/4K3/8/4Q3/8", "e4", "e2", 4}, // e3, e4, d3, f3
        {"7k/3R4/8/8/4K3/8/8/8", "e4", "d7", 3}, // down the file: d5, d4, d3
        {"7k/3R4/8/8/3pK3/8/3N4/8", "e4", "d7", 2}, // stops on d4, the nearer man
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(TChessboard::ListSliderSquaresNearKing(*p, Sq(c.king), Sq(c.piece)), c.expected) << c.fen;
    }
}

TEST(ReplyTestsForks, FindSingleWhiteOfficer) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/RR2K3", kNoSquare},
        {"7k/8/8/8/8/8/8/RRQ1K3", Sq("c1")},
        {"7k/8/8/8/8/8/8/2B1K3", Sq("c1")},
        {"7k/8/8/8/8/8/8/1NB1K3", kNoSquare},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->FindSingleWhiteOfficer(), c.expected) << c.fen;
        p->m_bPieceSquaresValid = 0;
        EXPECT_EQ(p->FindSingleWhiteOfficer(), c.expected) << c.fen << " by scanning";
    }
}

TEST(ReplyTestsForks, IsWhitePieceLost) {
    const struct {
        const char* fen;
        uint8_t square;
        bool expected;
    } cases[] = {
        {"4r2k/6pp/8/2p5/3R4/8/8/K7", Sq("d4"), true}, // no safe check left
        {"7k/6pp/8/2p5/3R4/8/8/K7", Sq("d4"), false},  // Rd8+ is safe
        {"7k/6pp/8/8/3R4/8/8/K7", Sq("d4"), false},    // not attacked
        {"7k/8/8/8/8/8/8/K7", kNoSquare, false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->IsWhitePieceLost(c.square), c.expected) << c.fen;
        EXPECT_EQ(p->IsWhitePieceLostWithoutCompensation(c.square), c.expected) << c.fen;
    }
    // Black to move: in check from the f7 knight only the king may take, so
    // the c5 pawn does not win the d4 rook; without the check it does.
    TestPosition checked("4r2k/5Npp/8/2p5/3R4/8/8/K7", kPlies + 1);
    EXPECT_FALSE(checked->IsWhitePieceLostWithoutCompensation(Sq("d4")));
    TestPosition free("4r2k/6pp/8/2p5/3R4/8/8/K7", kPlies + 1);
    EXPECT_TRUE(free->IsWhitePieceLostWithoutCompensation(Sq("d4")));
}

// The piece's own checks, the checks it uncovers by leaving a line, castling
// whose rook checks and an en passant capture that opens a rank.
TEST(ReplyTestsForks, HasSafeCheckWithPiece) {
    const struct {
        const char* fen;
        const char* lastFrom; // Black's last move, or null
        const char* lastTo;
        const char* square;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/3N4/8/8/B6K", nullptr, nullptr, "d4", true},    // any knight move uncovers the bishop
        {"7k/8/8/8/3N4/8/8/B6K", nullptr, nullptr, "a1", false},   // the bishop is blocked by its knight
        {"7k/6R1/8/8/8/8/8/K7", nullptr, nullptr, "g7", false},    // Rh7+ and Rg8+ are taken by the king
        {"7k/8/8/8/8/8/6R1/K7", nullptr, nullptr, "g2", true},     // Rh2+
        {"5k2/8/8/8/8/8/8/4K2R", nullptr, nullptr, "e1", true},    // castling: the rook checks from f1
        {"8/8/8/R2Pp2k/8/8/8/K7", "e7", "e5", "d5", true},         // dxe6 e.p. opens the fifth rank
        {"8/8/8/R2Pp2k/8/8/8/K7", nullptr, nullptr, "d5", false},  // no double step: d6 leaves e5 blocking
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        if (c.lastFrom) p.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(p->HasSafeCheckWithPiece(Sq(c.square)), c.expected) << c.fen << " " << c.square;
    }
}

TEST(ReplyTestsMaterial, IsLastMovedPieceEnPrise) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t captured;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/r7/1P6/8/4K2R", "a8", "a4", WQ, false}, // took a queen
        {"4k3/8/8/8/r7/1P6/8/4K3", "a8", "a4", WN, true},   // a pawn takes the rook
        {"4k3/8/4p3/3n4/8/1B6/8/7K", "f6", "d5", 0, false}, // bishop against one defender
        {"4k3/8/4p3/3n4/8/1B6/8/3R3K", "f6", "d5", 0, false}, // rook worth more than the pawn
        {"4k3/8/8/3n4/8/1B6/8/7K", "f6", "d5", 0, true},    // undefended
        {"3qk3/8/8/R2r3R/8/8/8/7K", "d6", "d5", 0, true},   // two rooks against the queen's cover
        // As many defenders as attackers, each defender worth more than any
        // attacker: not en prise.
        {"3rk3/8/8/3n4/8/1B6/8/7K", "f6", "d5", 0, false},  // bishop against a rook
        {"3rk3/3q4/8/3n4/8/1BN5/8/7K", "f6", "d5", 0, false}, // bishop and knight against queen and rook behind
        // One defender fewer than the attackers.
        {"4k3/3q4/8/3n4/8/1BN5/8/7K", "f6", "d5", 0, true},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        p.SetLastMove(c.from, c.to, c.captured);
        EXPECT_EQ(p->IsLastMovedPieceEnPrise(), c.expected) << c.fen;
    }
}

TEST(ReplyTestsMaterial, CountUndefendedWhitePiecesNextToBlackKing) {
    const struct {
        const char* fen;
        uint16_t expected;
    } cases[] = {
        {"8/8/3NB3/4k3/8/8/8/K7", 0x0202},
        {"8/8/3NN3/4kB2/8/8/8/K7", 0x0303}, // a chain of sole defenders hangs
        {"8/8/3N4/4k3/8/8/8/K7", 0x0001},
        {"8/8/3N4/4kN2/8/8/8/K7", 0x0002}, // the knights defend each other
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->CountUndefendedWhitePiecesNextToBlackKing(), c.expected) << c.fen;
    }
}

TEST(ReplyTestsMaterial, HasBlackPawnLostProtectionNearKing) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"6k1/8/3p4/8/7b/8/8/K7", true},
        {"6k1/2p5/3p4/8/7b/8/8/K7", false}, // c7 still guards d6
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        p.SetLastMove("e7", "h4");
        EXPECT_EQ(p->HasBlackPawnLostProtectionNearKing(), c.expected) << c.fen;
    }
}

TEST(ReplyTestsMaterial, MostValuableLosableWhitePieceNearKing) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"4r2k/8/8/8/8/3b4/4N3/4K3", 3},  // pinned knight attacked twice
        {"4r2k/8/8/8/8/3b4/4N3/4KB2", 0}, // the bishop covers it
        {"4r2k/8/8/8/8/8/4N3/4K3", 0},    // attacked once only
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        p.SetLastMove("a8", "e8");
        EXPECT_EQ(p->MostValuableLosableWhitePieceNearKing(), c.expected) << c.fen;
        EXPECT_EQ(p->MostValuableLosableWhitePieceNearKingBySlider(), c.expected) << c.fen;
    }
}

TEST(ReplyTestsMaterial, CanBlackCoverSquareSafelyWithThePieceOnIt) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"3k4/8/8/3n4/8/8/8/4K3", "d5", true},
        // Pinned on the file; the pawn e6 keeps the king off d7, its only
        // step onto a line with d5.
        {"3k4/8/4P3/3n4/8/8/8/3RK3", "d5", false},
        // Without the pawn Kd8-d7 comes onto the line between the king and d5
        // and is safe there.
        {"3k4/8/8/3n4/8/8/8/3RK3", "d5", true},
        // The king two steps away covers it from a shared neighbour.
        {"8/8/3k4/8/3n4/8/8/3RK3", "d4", true},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(p->CanBlackCoverSquareSafely(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.fen;
    }
}

TEST(ReplyTestsMaterial, HypotheticalMoveLeavesThePositionAsItWas) {
    TestPosition p("3k4/8/8/3n4/8/8/8/R3K2R", kPlies);
    const TChessboard before = *p;
    p->TestSquareAfterHypotheticalMove(Sq("d5"), Sq("a1"), Sq("a8"));
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    p->TestSquareAfterHypotheticalMove(Sq("d5"), Sq("e1"), Sq("d2"));
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
}

// The white king takes the knight on d2; the question is asked about the
// position after the capture, not about the knight's own escapes.
TEST(ReplyTestsMaterial, HypotheticalMoveAnswersForThePositionAfterIt) {
    const struct {
        const char* fen;
        bool before; // the knight on d2 itself escapes safely (Nb3)
        bool after;
    } cases[] = {
        {"7k/8/8/8/8/8/3n4/4K3", true, false}, // only the black king is left, far away
        {"3r3k/8/8/8/8/8/3n4/4K3", true, true}, // Rd4 out of the king's reach
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, kPlies);
        EXPECT_EQ(p->CanBlackCoverSquareSafely(3, 1), c.before) << c.fen;
        EXPECT_EQ(p->TestSquareAfterHypotheticalMove(Sq("d2"), Sq("e1"), Sq("d2")), c.after) << c.fen;
    }
}

TEST(ReplyTestsMaterial, GuardsOfThePromotionSquare) {
    // Rook a8 guards c8; the bishop e6 is pinned by Re1; the queen c1 sees c8
    // once the pawn c7 is lifted.
    TestPosition p("r3k3/2P5/4b3/8/8/8/7K/2q1R3", kPlies);
    const TChessboard before = *p;
    uint8_t list[64];
    EXPECT_EQ(p->ListPinnedBlackGuardsOfPromotionSquare(2, list, Sq("c7")), 3);
    EXPECT_EQ(p->ListBlackGuardsOfPromotionSquare(2, list, Sq("c7")), 2);
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
}

} // namespace
