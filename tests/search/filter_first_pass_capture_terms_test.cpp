// The first-pass terms after the base score: White in check, captures,
// checking captures, king steps, lost pieces, recaptures and promotions.
// Each table holds one rule's cases: a node (White to move), one move, the
// record's answers set by hand and the score before and after the terms.
#include <gtest/gtest.h>

#include <functional>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/filter_first_pass.h"
#include "search/node_filter_frame.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TTermCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    uint8_t promotion;
    uint8_t captureClass;
    int s0, b0;
    std::function<void(TestPosition&, TNodeFilterFrame&, TFirstPassMove&)> setup;
    int s, b;
};

void RunTerms(const TTermCase& c) {
    SCOPED_TRACE(c.name);
    TestPosition node(c.fen, 9);
    TChessMove move = Mv(c.from, c.to, c.promotion);
    TNodeFilterFrame f;
    TFirstPassMove m;
    m.pMove = &move;
    m.nPiece = node->m_aSquares[move.m_nFrom];
    m.nCaptured = node->m_aSquares[move.m_nTo];
    m.nCaptureClass = c.captureClass;
    m.nMovedPieceValue = 5;
    TChessMove played = move;
    TChessboard* child = node.Play(*node, played);
    ASSERT_NE(child, nullptr);
    m.record.Prepare(move);
    m.record.m_pChild = child;
    m.nAnalysisScore = int16_t(c.s0);
    m.nSurvivorTerm = int16_t(c.b0);
    if (c.setup) c.setup(node, f, m);
    ScoreFirstPassCaptureTerms(*node, f, m);
    EXPECT_EQ(m.nAnalysisScore, c.s);
    EXPECT_EQ(m.nSurvivorTerm, c.b);
}

void RunTable(std::initializer_list<TTermCase> cases) {
    for (const TTermCase& c : cases) RunTerms(c);
}

void SetHeuristics(TestPosition& node, uint32_t set) {
    node->m_nSpecialHeuristics = set;
    node->m_nHeuristicStateWord = node->ComputeHeuristicStateWord();
}

// White's king on a1 is in check from the a3 rook; Kb1 answers it.
constexpr const char* kInCheck = "7k/8/8/8/8/r7/8/K7";
constexpr const char* kQuiet = "7k/8/8/8/8/8/r7/2K5";

TEST(FirstPassCaptureTerms, SafeCheckReplyInCheck) {
    const auto safe = [](TestPosition&, TNodeFilterFrame&, TFirstPassMove& m) { m.record.m_bSafeCheckReply = true; };
    RunTable({
        {"in check, the reply checks safely", kInCheck, "a1", "b1", 0, 0, 10, 0, safe, 16, 0},
        {"odd score rounds down", kInCheck, "a1", "b1", 0, 0, 7, 0, safe, 11, 0},
        {"in check, no safe checking reply", kInCheck, "a1", "b1", 0, 0, 10, 0, nullptr, 10, 0},
        {"not in check", kQuiet, "c1", "d1", 0, 0, 10, 0, safe, 10, 0},
    });
}

// The white rook takes on d5: a pawn (class 1), or a knight next to the
// black king on e6 (class 2) that can move.
TEST(FirstPassCaptureTerms, CaptureClassAndSurvivorTerm) {
    RunTable({
        {"pawn taken", "7k/8/8/3p4/8/8/8/3R2K1", "d1", "d5", 0, 1, 10, 1, nullptr, 9, 1},
        {"pawn taken, score at 0 stays 0", "7k/8/8/3p4/8/8/8/3R2K1", "d1", "d5", 0, 1, 0, 1, nullptr, 0, 1},
        {"no survivor term: nothing", "7k/8/8/3p4/8/8/8/3R2K1", "d1", "d5", 0, 1, 10, 0, nullptr, 10, 0},
        // s - 2, then divided by the class next to the king with few black officers there.
        {"mobile knight next to the king", "8/8/4k3/3n4/8/8/8/3R2K1", "d1", "d5", 0, 2, 12, 1, nullptr, 5, 1},
        // Far from the king: s - 2 only.
        {"mobile knight far from the king", "7k/8/8/3n4/8/8/8/3R2K1", "d1", "d5", 0, 2, 12, 1, nullptr, 10, 1},
        // Black's only officer and no pawn below the 3rd rank: a further s / 4.
        {"Black's only officer", "7k/8/8/3n4/8/8/8/3R2K1", "d1", "d5", 0, 2, 12, 1,
         [](TestPosition&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nBlackOfficers = 1;
             f.nLowestBlackPawnSquare = -1;
         },
         2, 1},
        {"Black's only officer, its lowest pawn on the 3rd rank", "7k/8/8/3n4/8/8/8/3R2K1", "d1", "d5", 0, 2, 12, 1,
         [](TestPosition&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nBlackOfficers = 1;
             f.nLowestBlackPawnSquare = 16;
         },
         2, 1},
        {"Black's only officer, a pawn on the 2nd rank", "7k/8/8/3n4/8/8/8/3R2K1", "d1", "d5", 0, 2, 12, 1,
         [](TestPosition&, TNodeFilterFrame& f, TFirstPassMove&) {
             f.nBlackOfficers = 1;
             f.nLowestBlackPawnSquare = 12;
         },
         10, 1},
    });
}

// Rxd5 takes a mobile knight (class 2) under the watched-figure heuristic;
// the survivor term is 0, so only the checking-capture rule scores.
TEST(FirstPassCaptureTerms, CheckingCapture) {
    const char* fen = "7k/8/8/3n4/8/8/8/3R2K1";
    const auto watch = [](TestPosition& node, TNodeFilterFrame&, TFirstPassMove&) {
        SetHeuristics(node, SH_DONTLETFIGUREUNBLOCK);
    };
    const auto with = [watch](std::function<void(TestPosition&, TFirstPassMove&)> more) {
        return [watch, more](TestPosition& node, TNodeFilterFrame& f, TFirstPassMove& m) {
            watch(node, f, m);
            more(node, m);
        };
    };
    RunTable({
        {"the capture gives check", fen, "d1", "d5", 0, 2, 10, 0,
         with([](TestPosition&, TFirstPassMove& m) { m.record.m_bGivesCheck = true; }), 1, 0},
        {"a low score stays", fen, "d1", "d5", 0, 2, 2, 0, watch, 2, 0},
        {"no safe checking capture: 2", fen, "d1", "d5", 0, 2, 10, 0, watch, 2, 0},
        {"Black has a promotion reply", fen, "d1", "d5", 0, 2, 10, 0,
         with([](TestPosition&, TFirstPassMove& m) { m.record.m_nPromotionReplies = 1; }), 10, 0},
        {"Black has a checking reply", fen, "d1", "d5", 0, 2, 10, 0,
         with([](TestPosition&, TFirstPassMove& m) { m.record.m_bCheckReply = true; }), 10, 0},
        {"Black can take an officer back", fen, "d1", "d5", 0, 2, 10, 0,
         with([](TestPosition&, TFirstPassMove& m) { m.record.m_nOfficerCaptureReplies = 1; }), 10, 0},
        {"the watch was relaxed", fen, "d1", "d5", 0, 2, 10, 0,
         with([](TestPosition& node, TFirstPassMove&) { node.m_pContext->m_bFigureUnblockFallback = 1; }), 10, 0},
        {"heuristic off", fen, "d1", "d5", 0, 2, 10, 0, nullptr, 10, 0},
        {"a pawn taken", "7k/8/8/3p4/8/8/8/3R2K1", "d1", "d5", 0, 1, 10, 0, watch, 10, 0},
    });
}

TEST(FirstPassCaptureTerms, KingStepsAndKeySquarePawnCaptures) {
    const auto started = [](TestPosition&, TNodeFilterFrame& f, TFirstPassMove&) { f.bFigureWatchStarted = true; };
    // The key square holds the black king.
    const auto key = [](TestPosition& node, TNodeFilterFrame&, TFirstPassMove&) {
        SetHeuristics(node, SH_KEYSQUARE);
        node.m_pContext->m_nKeySquare = Sq("e6");
    };
    RunTable({
        {"king step once the watch started", kQuiet, "c1", "d1", 0, 0, 10, 0, started, 9, 0},
        {"king step before", kQuiet, "c1", "d1", 0, 0, 10, 0, nullptr, 10, 0},
        {"pawn capture, the king on the key square", "8/8/4k3/3p4/4P3/8/8/6K1", "e4", "d5", 0, 1, 10, 0, key, 4, 0},
        {"same, low score", "8/8/4k3/3p4/4P3/8/8/6K1", "e4", "d5", 0, 1, 4, 0, key, 0, 0},
        {"pawn push", "8/8/4k3/8/4P3/8/8/6K1", "e4", "e5", 0, 0, 10, 0, key, 10, 0},
    });
}

// The white rook goes from d1 to d4 (value 5, class 3) and is lost there.
TEST(FirstPassCaptureTerms, LostHeavyPiece) {
    const char* fen = "7k/8/8/8/8/8/8/3R2K1";
    const auto loss = [](bool sacrifice, bool material, int control) {
        return [=](TestPosition&, TNodeFilterFrame& f, TFirstPassMove& m) {
            m.record.m_bSacrificeAccepted = sacrifice;
            m.record.m_bMaterialLoss = material;
            m.record.m_shMinCaptureReplyControl = int16_t(control);
            f.nKingControlScore = 20;
        };
    };
    RunTable({
        {"sacrifice accepted with loss", fen, "d1", "d4", 0, 0, 10, 0, loss(true, true, 20), (10 + 25) / 4, 0},
        {"sacrifice accepted", fen, "d1", "d4", 0, 0, 10, 0, loss(true, false, 20), 2, 0},
        // s + 4 x 5.
        {"material lost", fen, "d1", "d4", 0, 0, 10, 0, loss(false, true, 20), 30, 0},
        {"material lost, Black's replies weak in control", fen, "d1", "d4", 0, 0, 10, 0, loss(false, true, 13), 60, 0},
        // A capture of class 3 is worth the rook.
        {"material lost for a rook", "7k/8/8/8/3r4/8/8/3R2K1", "d1", "d4", 0, 3, 10, 0, loss(false, true, 13), 10, 0},
        {"nothing lost", fen, "d1", "d4", 0, 0, 10, 0, loss(false, false, 0), 10, 0},
    });
}

TEST(FirstPassCaptureTerms, RecaptureOfTheLastWhiteMove) {
    const auto recaptured = [](TestPosition&, TNodeFilterFrame& f, TFirstPassMove&) {
        f.bBlackRecapturedLastWhiteMove = true;
    };
    RunTable({
        {"Black took back", kQuiet, "c1", "d1", 0, 0, 10, 0, recaptured, 26, 0},
        {"no recapture", kQuiet, "c1", "d1", 0, 0, 10, 0, nullptr, 10, 0},
    });
}

// The b7 pawn promotes on b8, the black king on h8 (queen and rook check it
// there; the bishop can check from e5; the knight cannot check).
TEST(FirstPassCaptureTerms, Promotions) {
    const char* free = "7k/1P6/8/8/8/8/8/K7";
    const char* taken = "r6k/1P6/8/8/8/8/8/2K5"; // the a8 rook takes on b8
    RunTable({
        {"queen with check", free, "b7", "b8", PK_QUEEN, 0, 12, 0, nullptr, 4, 0},
        {"rook with check, 8 or more", free, "b7", "b8", PK_ROOK, 0, 12, 0, nullptr, 9, 0},
        {"rook with check, below 8", free, "b7", "b8", PK_ROOK, 0, 8, 0, nullptr, 7, 0},
        {"rook with check, 7 after the division", free, "b7", "b8", PK_ROOK, 0, 10, 0, nullptr, 8, 0},
        {"bishop that can check", free, "b7", "b8", PK_BISHOP, 0, 16, 0, nullptr, 14, 0},
        {"knight, no check", free, "b7", "b8", PK_KNIGHT, 0, 16, 0, nullptr, 17, 0},
        {"queen Black takes", taken, "b7", "b8", PK_QUEEN, 0, 12, 0, nullptr, 12, 0},
        {"rook Black takes", taken, "b7", "b8", PK_ROOK, 0, 12, 0, nullptr, 13, 0},
    });
}

} // namespace
