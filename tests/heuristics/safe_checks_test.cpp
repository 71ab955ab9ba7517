// Safe checks of either side: the searches, the static and per-piece forms,
// and the king-step, checker-safety and repetition steps they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

std::vector<std::string> SafeChecks(TChessboard& b) {
    TChessMove out[256];
    const uint8_t n = b.GenerateWhiteSafeChecks(0, out);
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < n; ++i) texts.push_back(MoveText(out[i]));
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(WhiteSafeChecks, BlackToMoveAnswersAsAfterAPass) {
    for (const char* fen : {"7k/8/8/8/8/8/8/K5R1", "7k/6p1/8/8/8/8/8/K7", "4k3/8/8/8/4B3/8/8/K3R3"}) {
        SCOPED_TRACE(fen);
        TestPosition white(fen, 1), black(fen, 2);
        const TChessboard before = *black;
        EXPECT_EQ(black->HasWhiteSafeCheck(), white->HasWhiteSafeCheck());
        EXPECT_EQ(black->HasWhiteSafeCheckEx(), white->HasWhiteSafeCheckEx());
        TChessMove out[256];
        EXPECT_EQ(black->GenerateWhiteSafeChecks(0, out), white->GenerateWhiteSafeChecks(0, out));
        EXPECT_EQ(black->CountWhiteSafeChecksStatic(), white->CountWhiteSafeChecksStatic());
        EXPECT_TRUE(SameBytes(before, *black));
    }
}

TEST(WhiteSafeChecks, KingStepsOnlyOffTheLineOpenedForTheRook) {
    // The king on e4 screens the rook on e1: its steps off the e-file check;
    // e3 and e5 stay on the line.
    TestPosition tp("4k3/8/8/8/4K3/8/8/4R3", 1);
    EXPECT_EQ(SafeChecks(*tp), (std::vector<std::string>{"e4d3", "e4d4", "e4d5", "e4f3", "e4f4", "e4f5"}));
    EXPECT_FALSE(tp->IsWhiteKingStepDiscoveringCheck(Mv("e4", "e5")));
    EXPECT_FALSE(tp->IsWhiteKingStepDiscoveringCheck(Mv("e4", "e3")));
    EXPECT_TRUE(tp->IsWhiteKingStepDiscoveringCheck(Mv("e4", "d4")));
    // A bishop behind the king does not open a file.
    TestPosition bishop("4k3/8/8/8/4K3/8/8/4B3", 1);
    EXPECT_FALSE(bishop->IsWhiteKingStepDiscoveringCheck(Mv("e4", "d4")));
}

TEST(WhiteSafeChecks, CastlingIsTriedWithoutTheKingStepFilter) {
    TestPosition tp("5k2/8/8/8/8/8/8/4K2R", 1);
    const std::vector<std::string> checks = SafeChecks(*tp);
    EXPECT_NE(std::find(checks.begin(), checks.end(), "e1g1"), checks.end());
}

TEST(WhiteSafeChecks, CheckerSafety) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool safe;
    } cases[] = {
        // A direct check next to the king: covered by the white king, safe.
        {"7k/5K2/8/8/8/8/8/6R1", "g1", "g8", true},
        // Uncovered: the king takes.
        {"7k/8/8/8/8/8/8/K5R1", "g1", "g8", false},
        // Covered, but a knight takes.
        {"7k/5K2/5n2/8/8/8/8/6R1", "g1", "g8", false},
        // Discovered check with the bishop two squares away: safe although
        // the black rook on d1 could take the checking rook.
        {"4k3/8/8/8/8/4B3/7K/3rR3", "e3", "c5", true},
        // The bishop lands next to the king uncovered: the king takes it.
        {"4k3/8/4B3/8/8/8/8/K3R3", "e6", "d7", false},
        // Covered by a knight: safe.
        {"4k3/8/1N2B3/8/8/8/8/K3R3", "e6", "d7", true},
        // A double step that d4xe3 en passant answers.
        {"8/8/8/3k4/3p4/8/4P3/K3R3", "e2", "e4", false},
        // The same capture would open the d-file onto the king: safe.
        {"8/8/8/3k4/3p4/8/4P3/K2RR3", "e2", "e4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
        TestPosition tp(c.fen, 3);
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->m_nBlackChecker, 255);
        const TChessboard before = *child;
        EXPECT_EQ(child->IsWhiteCheckSafe(Sq(c.to)), c.safe);
        EXPECT_TRUE(SameBytes(before, *child));
    }
}

// A pawn the set-up marked blocked (0xA2) may still take in the forcing
// check lines' safe-check list: a double step beside it that it can take en
// passant is no safe check there. The other safe-check searches let only an
// unmarked pawn (0x82) take.
TEST(WhiteSafeChecks, AMarkedPawnTakesEnPassant) {
    const struct {
        uint8_t pawn;
        bool safeByKind, safeByCode;
    } cases[] = {
        {BP, false, false},
        {uint8_t(BP | MARK), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pawn));
        TestPosition tp("8/8/8/3k4/3p4/8/4P3/K3R3", 3);
        tp->m_aSquares[Sq("d4")] = c.pawn;
        TChessboard* child = tp.Play(*tp, Mv("e2", "e4"));
        ASSERT_NE(child, nullptr);
        ASSERT_NE(child->m_nBlackChecker, 255);
        EXPECT_EQ(forcing_check_lines::IsWhiteCheckSafe(*child, Sq("e4")), c.safeByKind);
        EXPECT_EQ(child->IsWhiteCheckSafe(Sq("e4")), c.safeByCode);
        // The searches ask their own forms: e2-e4 is the only check that can
        // be safe here.
        TChessMove out[2 * kMaxMoves];
        EXPECT_EQ(tp->GenerateWhiteSafeChecksNoRepetition(out), c.safeByKind ? 1 : 0);
        EXPECT_EQ(tp->GenerateWhiteSafeChecks(0, out), c.safeByCode ? 1 : 0);
    }
}

// The line Re8+ Kh7 Re1 Kh8 leaves White to repeat Re8+.
struct RepetitionLine {
    TestPosition tp{"7k/6p1/8/7p/8/8/8/4R1K1", 9};
    TChessboard line[4];
    explicit RepetitionLine(uint16_t stipulationPlies) {
        tp.m_problem.m_shPlies = tp.m_problem.m_shSearchPlies = stipulationPlies;
        const TChessMove moves[4] = {Mv("e1", "e8"), Mv("h8", "h7"), Mv("e8", "e1"), Mv("h7", "h8")};
        const TChessboard* from = &*tp;
        for (int i = 0; i < 4; ++i) {
            TChessboard* child = tp.Play(*from, moves[i]);
            if (!child) throw std::runtime_error("line move refused");
            line[i] = *child;
            line[i].m_pParent = i ? &line[i - 1] : &*tp;
            from = &line[i];
        }
    }
    TChessboard& Last() { return line[3]; }
};

TEST(WhiteSafeChecks, RepetitionIsSkippedOnlyByTheExForms) {
    RepetitionLine within(9);
    TChessboard& d = within.Last();
    EXPECT_TRUE(d.HasWhiteSafeCheck());
    EXPECT_FALSE(d.HasWhiteSafeCheckEx());
    EXPECT_TRUE(d.HasWhitePieceSafeCheck(Sq("e1")));
    EXPECT_FALSE(d.HasWhitePieceSafeCheckEx(Sq("e1")));
    EXPECT_EQ(d.CountWhitePieceSafeChecks(Sq("e1")), 1);
    TChessMove out[256];
    EXPECT_EQ(d.GenerateWhiteSafeChecks(0, out), 1);

    // The earlier position lies outside the problem's plies: no repetition.
    RepetitionLine outside(7);
    EXPECT_TRUE(outside.Last().HasWhiteSafeCheckEx());
}

TEST(WhiteSafeChecks, DifferentBlackCastlingRightsAreNoRepetition) {
    // The a8 rook steps to b8 and back while White shuffles: the placement
    // repeats but the rook has moved.
    TestPosition tp("r3k3/8/8/8/8/8/8/R3K3", 9);
    tp.m_problem.m_shPlies = tp.m_problem.m_shSearchPlies = 9;
    tp.m_pContext->m_pRootBoard = &*tp;
    const TChessMove moves[5] = {Mv("e1", "f1"), Mv("a8", "b8"), Mv("f1", "e1"), Mv("b8", "a8"), Mv("e1", "f1")};
    TChessboard line[5];
    const TChessboard* from = &*tp;
    for (int i = 0; i < 5; ++i) {
        TChessboard* child = tp.Play(*from, moves[i]);
        ASSERT_NE(child, nullptr) << i;
        line[i] = *child;
        line[i].m_pParent = i ? &line[i - 1] : &*tp;
        from = &line[i];
    }
    // line[4] has the placement of line[0], four plies up.
    EXPECT_EQ(std::memcmp(line[4].m_aSquares, line[0].m_aSquares, 64), 0);
    EXPECT_FALSE(line[4].IsRepetitionOnPath());
}

TEST(WhiteSafeChecks, NoSafeCheckWritesNothing) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 1);
    TChessMove out[4];
    std::memset(out, 0xAB, sizeof(out));
    EXPECT_EQ(tp->GenerateWhiteSafeChecks(0, out), 0);
    for (const TChessMove& m : out) EXPECT_EQ(m.m_nFrom, 0xAB);
    EXPECT_EQ(tp->CountWhiteSafeChecksStatic(), 0);
}

TEST(StaticWhiteSafeChecks, DifferFromThePlayedTestWhereTheyShould) {
    const struct {
        const char* fen;
        bool played, staticSafe;
    } cases[] = {
        // Discovered check; the knight lands where a black pawn takes it.
        {"4k3/8/8/3p4/8/4N3/8/K3R3", true, true},
        {"4k3/8/8/8/3p4/8/4N3/K3R3", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasWhiteSafeCheck(), c.played);
        EXPECT_EQ(tp->HasWhiteSafeCheckStatic(), c.staticSafe);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
    // The knight's jump to d4 (taken by the c5 pawn) is safe when played, not
    // in the static form; its other jumps stay safe.
    TestPosition tp("4k3/8/8/2p5/8/8/4N3/K3R3", 1);
    EXPECT_EQ(tp->CountWhitePieceSafeChecks(Sq("e2")), 6);
    EXPECT_EQ(tp->CountWhiteSafeChecksStatic(), 5);
}

TEST(WhitePieceSafeChecks, PieceForms) {
    const struct {
        const char* fen;
        const char* square;
        int count;
    } cases[] = {
        // Empty square, black piece, marked piece (below).
        {"4k3/8/8/8/8/8/8/K3R3", "d4", 0},
        {"4k3/8/8/8/3p4/8/8/K3R3", "d4", 0},
        // A knight there: all its jumps discover the check.
        {"4k3/8/8/8/4N3/8/8/K3R3", "e4", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CountWhitePieceSafeChecks(Sq(c.square)), c.count);
        EXPECT_EQ(tp->HasWhitePieceSafeCheck(Sq(c.square)), c.count != 0);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
    TestPosition marked("4k3/8/8/8/4N3/8/8/K3R3", 1);
    marked->m_aSquares[Sq("e4")] |= 0x20;
    EXPECT_EQ(marked->CountWhitePieceSafeChecks(Sq("e4")), 0);
}

TEST(WhitePieceSafeChecks, PromotionThroughTheVacatedSquare) {
    // Black king on e1 below the e7 pawn, the file clear: e8=Q and e8=R check.
    TestPosition tp("7K/4P3/8/8/8/8/8/4k3", 1);
    TChessMove moves[32];
    const uint8_t n = tp->GenerateWhitePieceCheckingMoves(Sq("e7"), moves);
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < n; ++i) texts.push_back(MoveText(moves[i]));
    EXPECT_EQ(texts, (std::vector<std::string>{"e7e8q", "e7e8r"}));
    EXPECT_EQ(tp->CountWhitePieceSafeChecks(Sq("e7")), 2);
}

TEST(WhitePieceSafeChecks, CastlingOnlyWhileKingAndRookAreUnmoved) {
    TestPosition tp("5k2/8/8/8/8/8/8/4K2R", 1);
    TChessMove moves[32];
    uint8_t n = tp->GenerateWhitePieceCheckingMoves(Sq("e1"), moves);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(MoveText(moves[0]), "e1g1");
    EXPECT_EQ(tp->CountWhitePieceSafeChecks(Sq("e1")), 1);
    // The rook went to h2 and came back.
    tp.SetLastMove("h2", "h1");
    tp.m_parent.m_aSquares[Sq("h2")] = WR;
    tp.m_parent.m_aSquares[Sq("h1")] = 0;
    n = tp->GenerateWhitePieceCheckingMoves(Sq("e1"), moves);
    EXPECT_EQ(n, 0);
}

TEST(BlackSafeChecks, Cases) {
    const struct {
        const char* fen;
        int plies;
        bool has;
        int count;
    } cases[] = {
        // White in check with White to move: true and 1 at once.
        {"k7/8/8/8/8/8/8/r3K3", 1, true, 1},
        // White to move, not in check: the answer after a white pass (Ra1+).
        {"k7/8/8/8/8/8/1r6/4K3", 3, true, 1},
        // Rd1+ next to the white king, guarded by the black king: safe;
        // Re8+ from afar as well.
        {"3r4/8/8/8/8/8/2k5/4K3", 2, true, 2},
        // Undefended next to the king: the king takes; no other check.
        {"k7/8/8/8/8/8/3r4/4K3", 2, false, 0},
        // Every knight move uncovers the e-file; Nd3 and Nf3 check twice
        // from two squares away and are safe although the a3 rook could
        // take the knight. Black's generator lists those two twice (direct
        // and discovered), so they count twice.
        {"4r2k/8/8/4n3/8/R7/8/4K3", 2, true, 10},
        // Rxe1+ leaves White a lone bishop, so the make-move refutes it at
        // once; no white man but the king reaches e1, two squares away: the
        // check counts for the refutation and once more as safe.
        {"4r1k1/1B6/8/8/8/8/8/4N1K1", 4, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasBlackSafeCheck(), c.has);
        EXPECT_EQ(tp->CountBlackSafeChecks(), c.count);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

} // namespace
