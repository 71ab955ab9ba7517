// Forcing check lines and the single-escape check: each row a position, the
// call and the answer; the position is left byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/king_edge_deferral.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

struct Row {
    const char* name;
    const char* fen;
    int plies;
    std::function<bool(TChessboard&)> call;
    bool expected;
};

TEST(ForcingCheckLines, Rows) {
    const char* const boxed = "7k/7p/8/8/8/8/8/KR6"; // Rb8+ leaves only Kg7
    const char* const checkThenMate = "7k/6pp/7n/3B4/8/8/R7/2K5";
    const Row rows[] = {
        {"one ply left", checkThenMate, 1, [](TChessboard& b) { return b.FindForcingCheckLine(kNoSquare); }, false},
        {"check, single interposition, mate", checkThenMate, 3,
         [](TChessboard& b) { return b.FindForcingCheckLine(kNoSquare); }, true},
        {"a check without mate behind it", boxed, 5, [](TChessboard& b) { return b.FindForcingCheckLine(kNoSquare); },
         false},
        {"one safe check is enough for one move", boxed, 5, [](TChessboard& b) { return b.CanForceWithSafeChecks(1); },
         true},
        {"no move, no checks", boxed, 5, [](TChessboard& b) { return b.CanForceWithSafeChecks(0); }, false},
        {"a mating check on the last ply", "k7/8/1K6/8/8/8/8/7R", 1,
         [](TChessboard& b) { return b.CanForceWithSafeChecks(3); }, true},
        {"a check on the last ply that Black escapes", "k7/8/1K6/8/8/8/8/R7", 1,
         [](TChessboard& b) { return b.CanForceWithSafeChecks(3); }, false},
        {"no check the king cannot take", "7k/8/8/8/8/8/8/K7", 5,
         [](TChessboard& b) { return b.CanForceWithSafeChecks(2); }, false},
        {"the single escape is the given move", boxed, 5,
         [](TChessboard& b) { return b.HasMateOrSingleEscapeCheck(Sq("h8"), Sq("g7")); }, true},
        {"the single escape is another move", boxed, 5,
         [](TChessboard& b) { return b.HasMateOrSingleEscapeCheck(Sq("h8"), Sq("g8")); }, false},
        {"a mating check, whatever the move", "k7/8/1K6/8/8/8/8/7R", 3,
         [](TChessboard& b) { return b.HasMateOrSingleEscapeCheck(kNoSquare, kNoSquare); }, true},
        {"one move allowed and no mate in one", checkThenMate, 5,
         [](TChessboard& b) { return b.FindMateWithExtensions(1, kNoSquare, kNoSquare); }, false},
        {"a mate in two", checkThenMate, 5,
         [](TChessboard& b) { return b.FindMateWithExtensions(3, kNoSquare, kNoSquare); }, true},
        // Ra8+ keeps b8; Black's only answers are king moves, Kxd7 among them
        // when the knight stands there.
        {"every evasion keeps the square", "4k3/8/8/8/8/8/8/R5K1", 3,
         [](TChessboard& b) { return b.DoesCheckingCaptureKeepSquare(Sq("b8"), Mv("a1", "a8")); }, true},
        {"an evasion takes a white piece", "4k3/3N4/8/8/8/8/8/R5K1", 3,
         [](TChessboard& b) { return b.DoesCheckingCaptureKeepSquare(Sq("b8"), Mv("a1", "a8")); }, false},
        {"no ply left for the evasions", "4k3/3N4/8/8/8/8/8/R5K1", 1,
         [](TChessboard& b) { return b.DoesCheckingCaptureKeepSquare(Sq("b8"), Mv("a1", "a8")); }, false},
    };
    for (const Row& row : rows) {
        TestPosition p(row.fen, row.plies);
        const TChessboard before = *p;
        EXPECT_EQ(row.call(*p), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// The safe-check list keeps a king move only when it uncovers the check: a
// checking castling move (the rook gives the check) is left out, the same
// rook's own checks stay.
TEST(ForcingCheckLines, SafeCheckListLeavesOutCastling) {
    TestPosition p("5k2/8/8/8/8/8/8/4K2R", 5);
    TChessMove all[2 * kMaxMoves];
    const uint8_t checks = p->GenerateWhiteCheckingMoves(all);
    std::vector<std::string> generated;
    for (uint8_t i = 0; i < checks; ++i) generated.push_back(MoveText(all[i]));
    ASSERT_NE(std::find(generated.begin(), generated.end(), "e1g1"), generated.end()) << "castling should check";
    const TChessboard before = *p;
    TChessMove out[kMaxMoves];
    const uint8_t n = p->GenerateWhiteSafeChecksNoRepetition(out);
    std::vector<std::string> safe;
    for (uint8_t i = 0; i < n; ++i) safe.push_back(MoveText(out[i]));
    std::sort(safe.begin(), safe.end());
    EXPECT_EQ(safe, (std::vector<std::string>{"h1f1", "h1h8"}));
    EXPECT_TRUE(SameBoard(before, *p));
}

// A tracked black piece that reaches the stop square ends its line as won.
TEST(ForcingCheckLines, TrackedPieceReachingTheStopSquare) {
    // Black's only move is the pawn step a3-a2; with the pawn tracked and a2
    // as the stop square White needs no mate after it.
    TestPosition p("7k/5K2/6P1/8/8/p7/8/8", 3);
    const TChessboard before = *p;
    EXPECT_FALSE(p->FindMateWithExtensions(3, kNoSquare, kNoSquare));
    EXPECT_TRUE(p->FindMateWithExtensions(3, Sq("a3"), Sq("a2")));
    EXPECT_TRUE(SameBoard(before, *p));
}

// A pass in the ancestor counts as a threat when White then mates by any
// short test: in one, in two, or deeper (here only in three). The line below
// the ancestor is left as it was.
TEST(ForcingCheckLines, ThreatAfterPassFindsDeeperMates) {
    const struct {
        const char* name;
        const char* fen; // Black to move; Kh8-g8 and Ra1-a2 lead to the tested position
        uint8_t expected;
    } rows[] = {
        {"mate in one after the pass", "7k/8/6K1/8/8/8/8/R7", 1},
        {"mate in three after the pass, not in two", "7k/8/8/4K3/8/8/8/R7", 1},
        {"no mate in four after the pass", "7k/8/8/8/8/8/8/R3K3", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition q(row.fen, 10);
        TChessboard* reply = q.Play(*q, Mv("h8", "g8"));
        ASSERT_NE(reply, nullptr);
        TChessboard* p = q.Play(*reply, Mv("a1", "a2"));
        ASSERT_NE(p, nullptr);
        const TChessboard replyBefore = *reply, pBefore = *p;
        EXPECT_EQ(p->HasThreatAfterBlackPassInAncestor(*q), row.expected);
        EXPECT_TRUE(SameBoard(replyBefore, *reply));
        EXPECT_TRUE(SameBoard(pBefore, *p));
    }
}

// With Black in check in the ancestor no pass is tried.
TEST(ForcingCheckLines, ThreatAfterPassNeedsBlackOutOfCheck) {
    TestPosition p("k7/8/1K6/8/8/8/8/7R", 3);
    TChessboard* w = p.Play(*p, Mv("h1", "h8")); // check
    ASSERT_NE(w, nullptr);
    const TChessboard wBefore = *w;
    TChessboard copy = *w;
    copy.m_pParent = w;
    EXPECT_EQ(copy.HasThreatAfterBlackPassInAncestor(*w), 0);
    EXPECT_TRUE(SameBoard(wBefore, *w));
}

} // namespace

namespace {

// The guard-pawn form of the danger test also rejects a move of the pawn
// that guards the key square when White then has no mate at once.
TEST(KeySquareSearches, GuardPawnMoveIsDangerous) {
    const struct {
        const char* name;
        uint8_t guardPawn;
        bool base, guard;
    } rows[] = {
        {"the guard pawn moved", Sq("a4"), false, true},
        {"another pawn is the guard", Sq("h4"), false, false},
        {"no guard pawn", 0, false, false},
    };
    for (const auto& row : rows) {
        TestPosition p("k7/8/8/8/8/p7/8/KQ6", 3);
        p.SetLastMove("a4", "a3");
        p.m_pContext->m_nKeySquareDefenderSquare = row.guardPawn;
        const TChessboard before = *p;
        EXPECT_EQ(p->IsBlackReplyDangerous(), row.base) << row.name;
        EXPECT_EQ(p->IsBlackReplyDangerousGuardPawn(), row.guard) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

// With one white move allowed only the quick success tests decide: a mate,
// a win by material, or a quiet move onto the key square after which every
// reply is mated at once.
TEST(KeySquareSearches, QuickSuccessWithOneMove) {
    const struct {
        const char* name;
        const char* fen;
        const char* key;
        bool found;
        const char* move;
    } rows[] = {
        {"a mate", "k7/8/1K6/8/8/8/8/7R", "a8", true, "h1h8"},
        {"a safe queen against no rook", "k7/8/2K5/8/8/8/8/3Q4", "a8", true, nullptr},
        {"onto the key square, every reply mated", "7k/8/5K2/8/8/8/8/R7", "f7", true, "f6f7"},
        {"a rook alone wins nothing at once", "7k/8/8/8/3K4/8/8/R7", "f7", false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p(row.fen, 5);
        p.m_pContext->m_nKeySquare = Sq(row.key);
        const TChessboard before = *p;
        for (int form = 0; form < 3; ++form) {
            p.m_pContext->m_keySquareMove = TChessMove{};
            const bool found = form == 0   ? p->FindKeySquareWin(1)
                               : form == 1 ? p->FindKeySquareWinGuardPawn(1)
                                           : p->FindKeySquareWinExtended(1);
            EXPECT_EQ(found, row.found) << form;
            if (found && row.move) {
                EXPECT_EQ(MoveText(p.m_pContext->m_keySquareMove), row.move) << form;
            }
            EXPECT_TRUE(SameBoard(before, *p)) << form;
        }
    }
}

// Without a key square every member answers false before any move.
TEST(KeySquareSearches, NoKeySquareNoSearch) {
    TestPosition p("k7/8/1K6/8/8/8/8/7R", 3); // Rh8 mates
    p.m_pContext->m_nKeySquare = kNoSquare;
    EXPECT_FALSE(p->FindKeySquareWin(2));
    EXPECT_FALSE(p->FindKeySquareWinGuardPawn(2));
    EXPECT_FALSE(p->FindKeySquareWinExtended(2));
    p.m_pContext->m_nKeySquare = Sq("a8");
    EXPECT_TRUE(p->FindKeySquareWin(2));
}

} // namespace

namespace {

TEST(QuickMateCandidates, Rows) {
    const Row rows[] = {
        {"a move that mates", "k7/8/1K6/8/8/8/8/7R", 3,
         [](TChessboard& b) { return b.DoesWhiteMoveForceQuickMate(Mv("h1", "h8")); }, true},
        {"a move that stalemates", "7k/5K2/8/6P1/8/8/8/8", 3,
         [](TChessboard& b) { return b.DoesWhiteMoveForceQuickMate(Mv("g5", "g6")); }, false},
        {"kings too far apart", "k7/8/8/8/8/8/8/5K1R", 5,
         [](TChessboard& b) { return b.HasWhiteKingOppositionMoveForcingMate(); }, false},
        {"a pass would be mated at once", "k7/8/1K6/8/8/8/8/7R", 4,
         [](TChessboard& b) { return b.DoesWhiteThreatenMateInFour(); }, true},
        {"no pass out of check", "k6R/8/1K6/8/8/8/8/8", 4,
         [](TChessboard& b) { return b.DoesWhiteThreatenMateInFour(); }, false},
        {"nothing to mate with", "k7/8/1K6/8/8/8/8/8", 4,
         [](TChessboard& b) { return b.DoesWhiteThreatenMateInFour(); }, false},
    };
    for (const Row& row : rows) {
        TestPosition p(row.fen, row.plies);
        const TChessboard before = *p;
        EXPECT_EQ(row.call(*p), row.expected) << row.name;
        EXPECT_TRUE(SameBoard(before, *p)) << row.name;
    }
}

} // namespace

// The search asks the cut-off test without the reply: a king-edge deferral
// met inside it must not arm the context's deadline.
TEST(ForcingCheckLines, ExtendedSearchLeavesTheDeferralDeadline) {
    TestPosition p("6k1/8/8/8/8/8/8/KR6", 7);
    ArmKingEdgeDeferral(p);
    p->m_nRootKind = 2; // no reply ordering asks the cut-off test
    (void)p->FindMateWithExtensions(7, kNoSquare, kNoSquare);
    EXPECT_EQ(p.m_pContext->m_shEdgeRelaxCheckPly, 77);
}
