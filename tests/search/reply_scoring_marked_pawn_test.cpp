// A black pawn that the set-up marked blocked (code 0xA2) is still a pawn for
// the reply scoring: the rules that look for a black officer or for black
// pawns ask the kind, not the plain pawn code. The instances with rules of
// their own give codes in some rules, and there 0xA2 is above 130 and not
// the pawn code. Each row scores one reply with the pawn marked and unmarked.
#include <gtest/gtest.h>

#include "support/reply_ordering_fixture.h"
#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::ScoreOf;

namespace {

// As the set-up marks a pawn: the count table leaves the marked code out.
void MarkPawn(TChessboard& b, const char* pawn) {
    b.m_aSquares[Sq(pawn)] |= MARK;
    --b.m_aPieceCounts[PC_BP];
}

// The score of one reply by the common ordering or by the instance that has
// rules of its own (no full cut-off test). The generators give a marked pawn
// no move, so its reply is added to the list by hand.
int ScoreWithPawn(bool instance, const char* fen, const char* pawn, bool marked, const char* from, const char* to,
                  uint8_t rootKind) {
    TestPosition pos(fen, 14);
    pos->m_shSearchFlags = 0;
    pos->m_nRootKind = rootKind;
    if (marked) MarkPawn(*pos, pawn);
    testing_support::TPlainCutOffScope plain;
    reply_fixture::TOrdered o;
    int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || reply_fixture::SameReply(o.moves[i], Mv(from, to));
    if (!listed) o.moves[count++] = Mv(from, to);
    o.result = instance ? SortBlackReplies<0, 0, 0>(&*pos, uint8_t(count), o.moves)
                        : SortBlackReplies<0, 1, 0>(&*pos, uint8_t(count), o.moves);
    return ScoreOf(o, Mv(from, to));
}

TEST(MarkedBlackPawn, ScoresAsAPawn) {
    struct TRow {
        const char* name;
        const char* fen; // Black to move
        const char* pawn;
        const char* from;
        const char* to;
        int score;
        int markedScore;
        int instanceScore;       // the instance with rules of its own, plain pawn
        int instanceMarkedScore; // ... and marked
        uint8_t rootKind = 0;
    };
    const TRow rows[] = {
        // Kf8 leaves the h6 pawn to the bishop. The piece the king leaves
        // behind counts only when it is a bishop, rook, queen or knight: the
        // common rules ask the kind (nothing for a pawn, marked or not); the
        // instance's own rules a code above 130 (a marked pawn counts).
        {"king leaves a pawn behind", "8/6k1/7p/7P/5B2/8/8/K7", "h6", "g7", "f8", 4, 4, 4, 8},
        // Qxd4 far ahead in material, with White's knight and pawn on d4 and
        // Black's e5 pawn covering it: the queen counts as safe. The taken
        // bishop threatened e5: the common relief asks for an officer by kind,
        // the instance's own a code above 130.
        {"queen covered by a pawn", "rr5k/7b/8/4p3/q2B4/4PN2/8/7K", "e5", "a4", "d4", -8, -8, -8, -12},
        // hxg6 takes the checking knight. The pawn rules score the plain
        // pawn's capture; the instance's dispatch sends only code 130 to
        // them, the common one any pawn.
        {"pawn takes the checker", "7k/7p/6N1/8/8/8/P7/1K6", "h7", "h7", "g6", -18, -18, -18, -12},
        // Qd5+ White cannot answer by taking, with eight men on the board
        // (the marked g7 pawn one of them) under the defence root: S -= 6.
        {"unanswered check among eight men", "3q3k/1p4p1/8/8/8/1P6/P7/2B4K", "g7", "d8", "d5", -14, -14, -14, -14,
         2},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ScoreWithPawn(false, r.fen, r.pawn, false, r.from, r.to, r.rootKind), r.score);
        EXPECT_EQ(ScoreWithPawn(false, r.fen, r.pawn, true, r.from, r.to, r.rootKind), r.markedScore);
        EXPECT_EQ(ScoreWithPawn(true, r.fen, r.pawn, false, r.from, r.to, r.rootKind), r.instanceScore);
        EXPECT_EQ(ScoreWithPawn(true, r.fen, r.pawn, true, r.from, r.to, r.rootKind), r.instanceMarkedScore);
    }
}

} // namespace

namespace {

int LightScoreWithPawn(const char* fen, uint32_t heuristics, const char* pawn, bool marked, const char* from,
                       const char* to) {
    reply_fixture::LightNode node(fen, 14, heuristics);
    if (marked) node->m_aSquares[Sq(pawn)] |= MARK;
    return ScoreOf(node, Mv(from, to), false);
}

// The light ordering's rules that name a black pawn standing on a square.
TEST(MarkedBlackPawn, LightOrderingScoresItAsAPawn) {
    struct TRow {
        const char* name;
        const char* fen; // Black to move
        uint32_t heuristics;
        const char* pawn;
        const char* from;
        const char* to;
        int score;
    };
    const TRow rows[] = {
        // The rook leaves e1, the square in front of the e2 pawn: S -= 7.
        {"promotion square unmasked", "7k/8/8/8/8/1Q5K/4p3/4r3", 0, "e2", "e1", "a1", -8},
        // The d2 pawn stops the d5 pawn's way down the file.
        {"own pawn further down the file", "7k/8/8/3p4/8/8/3p4/KR6", 0, "d2", "d5", "d4", 4},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        const int plain = LightScoreWithPawn(r.fen, r.heuristics, r.pawn, false, r.from, r.to);
        EXPECT_EQ(plain, r.score);
        EXPECT_EQ(LightScoreWithPawn(r.fen, r.heuristics, r.pawn, true, r.from, r.to), plain);
    }
}

} // namespace

