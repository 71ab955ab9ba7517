// Making White's move: legality, the derived fields of the new position and
// the checker square, for the full make-move and the lean one of the
// mate-in-one tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// ---- Single moves: legality and checker, both make-moves alike ----

struct MoveCase {
    // The name becomes part of the generated gtest name at the end of the suite, so it must be
    // unique in the table and hold only letters, digits and underscores.
    const char* name;
    const char* fen;
    // Needed for the en passant rows, where the right to capture rests on the double step Black
    // has just played. In the other rows nullptr leaves the position without a last move set by
    // the test.
    const char* lastFrom; // Black's last move, or nullptr
    const char* lastTo;
    const char* from;
    const char* to;
    uint8_t promotion;
    // For a refused move the checker column is nullptr and is not looked at, because the checker
    // is compared only once a child position exists.
    bool made;
    const char* checker; // square, "64" for a double check, nullptr for none
};

// Rows often come in pairs that differ in one detail. With the king on a5, pawns on d5 and e5 and
// a rook on h5, taking en passant empties both d5 and e5 and exposes the king, so the move is
// refused. A knight on f5 in the next row keeps the rank shut, and the same capture is made.
// Likewise d7-d8 with a rook on a7 and the king on e7 is a double check with a queen, but only the
// rook's check with a knight, which does not attack e7 from d8.
const MoveCase kMoveCases[] = {
    // Pins.
    {"PinnedRookAlongLine", "4r2k/8/8/8/4R3/8/8/4K3", nullptr, nullptr, "e4", "e6", 0, true, nullptr},
    {"PinnedRookOffLine", "4r2k/8/8/8/4R3/8/8/4K3", nullptr, nullptr, "e4", "d4", 0, false, nullptr},
    {"PinnedRookTakesPinner", "4r2k/8/8/8/4R3/8/8/4K3", nullptr, nullptr, "e4", "e8", 0, true, "e8"},
    {"PinnedBishopAlongDiagonal", "7k/7p/8/8/q7/8/2B5/3K4", nullptr, nullptr, "c2", "b3", 0, true, nullptr},
    {"PinnedBishopOffDiagonal", "7k/7p/8/8/q7/8/2B5/3K4", nullptr, nullptr, "c2", "d3", 0, false, nullptr},
    {"PinnedBishopTakesPinner", "7k/7p/8/8/q7/8/2B5/3K4", nullptr, nullptr, "c2", "a4", 0, true, nullptr},
    {"DiagonallyPinnedPawnPush", "7k/8/8/8/8/2n1b3/3P4/2K5", nullptr, nullptr, "d2", "d3", 0, false, nullptr},
    {"DiagonallyPinnedPawnDoubleStep", "7k/8/8/8/8/2n1b3/3P4/2K5", nullptr, nullptr, "d2", "d4", 0, false, nullptr},
    {"DiagonallyPinnedPawnTakesPinner", "7k/8/8/8/8/2n1b3/3P4/2K5", nullptr, nullptr, "d2", "e3", 0, true, nullptr},
    {"DiagonallyPinnedPawnTakesOffLine", "7k/8/8/8/8/2n1b3/3P4/2K5", nullptr, nullptr, "d2", "c3", 0, false, nullptr},
    {"PinnedKnightNeverMoves", "4r2k/8/8/8/8/8/4N3/4K3", nullptr, nullptr, "e2", "c3", 0, false, nullptr},
    // En passant.
    {"EnPassantOpensRankToRook", "8/8/8/K2Pp2r/8/8/8/7k", "e7", "e5", "d5", "e6", 0, false, nullptr},
    {"EnPassantRankStillBlocked", "8/8/8/K2Ppn1r/8/8/8/7k", "e7", "e5", "d5", "e6", 0, true, nullptr},
    {"EnPassantOpensDiagonalToBishop", "8/6b1/8/3Pp3/8/8/1K6/7k", "e7", "e5", "d5", "e6", 0, false, nullptr},
    {"EnPassantTakesCheckingPawn", "8/8/8/3Pp3/5K2/8/8/7k", "e7", "e5", "d5", "e6", 0, true, nullptr},
    {"EnPassantChecksAlongRankOnce", "8/8/8/R2Pp2k/8/8/8/K7", "e7", "e5", "d5", "e6", 0, true, "a5"},
    {"EnPassantChecksAlongDiagonal", "7k/8/8/3Pp3/8/8/1B6/K7", "e7", "e5", "d5", "e6", 0, true, "b2"},
    // White in check: only moves that end the check.
    {"InCheckKnightIgnoresCheck", "4r2k/8/8/8/8/8/8/1N2KB2", nullptr, nullptr, "b1", "c3", 0, false, nullptr},
    {"InCheckBishopBlocks", "4r2k/8/8/8/8/8/8/1N2KB2", nullptr, nullptr, "f1", "e2", 0, true, nullptr},
    {"InCheckKingStaysOnFile", "4r2k/8/8/8/8/8/8/1N2KB2", nullptr, nullptr, "e1", "e2", 0, false, nullptr},
    {"InCheckKingSteps", "4r2k/8/8/8/8/8/8/1N2KB2", nullptr, nullptr, "e1", "d1", 0, true, nullptr},
    {"KingOntoAttackedSquare", "7k/7p/8/8/8/8/3r4/4K3", nullptr, nullptr, "e1", "e2", 0, false, nullptr},
    {"KingTakesUndefendedPiece", "7k/7p/8/8/8/8/3r4/4K3", nullptr, nullptr, "e1", "d2", 0, true, nullptr},
    // Castling.
    {"CastlingOntoAttackedSquare", "6rk/8/8/8/8/8/8/4K2R", nullptr, nullptr, "e1", "g1", 0, false, nullptr},
    {"CastlingPassageNotTestedHere", "5r1k/8/8/8/8/8/8/4K2R", nullptr, nullptr, "e1", "g1", 0, true, nullptr},
    {"CastlingRookChecks", "5k2/8/8/8/8/8/8/4K2R", nullptr, nullptr, "e1", "g1", 0, true, "f1"},
    {"QueenSideCastlingRookChecks", "3k4/8/8/8/8/8/8/R3K3", nullptr, nullptr, "e1", "c1", 0, true, "d1"},
    // Promotions and discovered checks.
    {"QueenPromotionChecks", "8/3Pk3/8/8/8/8/8/K7", nullptr, nullptr, "d7", "d8", PK_QUEEN, true, "d8"},
    {"QueenPromotionDoubleCheck", "8/R2Pk3/8/8/8/8/8/K7", nullptr, nullptr, "d7", "d8", PK_QUEEN, true, "64"},
    {"KnightPromotionDiscoversOnly", "8/R2Pk3/8/8/8/8/8/K7", nullptr, nullptr, "d7", "d8", PK_KNIGHT, true, "a7"},
    {"KnightJumpDiscoversDiagonal", "7k/8/8/8/3N4/8/1B6/K7", nullptr, nullptr, "d4", "e6", 0, true, "b2"},
    {"BishopAlongLineKeepsItShut", "7k/8/8/8/3B4/8/1B6/K7", nullptr, nullptr, "d4", "e5", 0, true, "e5"},
    {"PawnCheck", "8/8/4k3/8/3P4/8/8/K7", nullptr, nullptr, "d4", "d5", 0, true, "d5"},
    {"RookCheckBlocked", "4k3/4p3/8/8/8/8/8/K2R4", nullptr, nullptr, "d1", "e1", 0, true, nullptr},
};

// m_nBlackChecker names the square of the white piece that checks Black's king, with two values
// outside the board: 255 for no check and 64 for two checkers at once. For example "a5" is
// compared as 32, the literal "64" as the number 64.
void ExpectChecker(const TChessboard& b, const char* checker, const char* name) {
    uint8_t expected = checker == nullptr ? 255 : std::string(checker) == "64" ? 64 : Sq(checker);
    EXPECT_EQ(b.m_nBlackChecker, expected) << name;
}

} // namespace

class MakeWhiteMoveCase : public ::testing::TestWithParam<MoveCase> {};

// Plays the same move through both forms from the same root. Both must agree with the table on
// legality, and where both make the move they must also agree with each other on the squares and
// the checker.
TEST_P(MakeWhiteMoveCase, LegalityAndCheckerAgreeInBothForms) {
    const MoveCase& c = GetParam();
    // Seven plies left means White is to move, as odd counts do throughout these tests. The child
    // must then show six.
    TestPosition tp(c.fen, 7);
    if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);

    TChessMove move = Mv(c.from, c.to, c.promotion);
    TChessboard* full = tp.Play(*tp, move);
    EXPECT_EQ(full != nullptr, c.made) << c.name;
    if (full) {
        ExpectChecker(*full, c.checker, c.name);
        // A move that was made can't leave White's own king in check, so this field must read
        // "none" whatever the row says about Black's king.
        EXPECT_EQ(full->m_nWhiteChecker, 255);
        EXPECT_EQ(full->m_shPliesLeft, 6);
    }
    // The result is copied out by value before the second make-move runs, so the comparison below
    // does not depend on the board behind the returned pointer staying unchanged.
    TChessboard fullCopy{};
    if (full) fullCopy = *full;

    // Built anew instead of reusing the first move, because making a move writes into its score
    // byte.
    TChessMove lean = Mv(c.from, c.to, c.promotion);
    TChessboard* restricted = tp.PlayRestricted(*tp, lean);
    EXPECT_EQ(restricted != nullptr, c.made) << c.name;
    if (full && restricted) {
        EXPECT_EQ(0, std::memcmp(fullCopy.m_aSquares, restricted->m_aSquares, 64)) << c.name;
        EXPECT_EQ(restricted->m_nBlackChecker, fullCopy.m_nBlackChecker) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, MakeWhiteMoveCase, ::testing::ValuesIn(kMoveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// En passant is the one capture whose victim does not stand on the arrival square. The capture
// record must therefore name e5, not e6, and the score byte of the move carries 1 as the mark for
// it.
TEST(MakeWhiteMove, EnPassantMarksTheMoveAndTakesThePawn) {
    TestPosition tp("7k/8/8/3Pp3/8/8/8/K7", 7);
    tp.SetLastMove("e7", "e5");
    TChessMove move = Mv("d5", "e6");
    // An arbitrary value other than 0 and 1, so that a score byte left untouched would show up.
    move.m_nScore = 77;
    TChessboard* child = tp.Play(*tp, move);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_move.m_nScore, 1);
    EXPECT_EQ(child->m_aSquares[Sq("e5")], 0);
    EXPECT_EQ(child->m_aSquares[Sq("e6")], WP);
    EXPECT_EQ(child->m_aPieceCounts[PC_BP], 0);
    EXPECT_EQ(tp.m_pContext->m_aCaptureSquares[0], Sq("e5"));
    EXPECT_EQ(tp.m_pContext->m_aCapturedPieces[0], BP);
    // The upper four bits of m_nMoveRestriction count Black's losses, hence the shift by 4; the
    // one pawn taken gives 1.
    EXPECT_EQ((child->m_nMoveRestriction & MR_BLACK_LOSSES) >> 4, 1);

    // The caller's own move gets the mark too; an ordinary move clears
    // whatever score the caller had in that byte.
    TChessboard* slot = &tp.m_pContext->m_aBoardStack[tp->m_shPliesLeft];
    // Drives the two make-move methods directly on a stack slot, so the test can see what happens
    // to the caller's move object. Both take it by reference and change it.
    for (bool restricted : {false, true}) {
        TChessMove ep = Mv("d5", "e6");
        ep.m_nScore = 77;
        *slot = *tp;
        // The struct copy also brought over the root's own parent pointer, so it has to be
        // replaced after each copy and before the move is made.
        slot->m_pParent = &*tp;
        ASSERT_TRUE(restricted ? slot->MakeWhiteMoveRestricted(ep) : slot->MakeWhiteMove(ep));
        EXPECT_EQ(ep.m_nScore, 1);
        TChessMove plain = Mv("a1", "a2");
        plain.m_nScore = 77;
        *slot = *tp;
        // The slot was changed by the en passant move above, so it is filled from the root again
        // and linked again before the plain king move.
        slot->m_pParent = &*tp;
        ASSERT_TRUE(restricted ? slot->MakeWhiteMoveRestricted(plain) : slot->MakeWhiteMove(plain));
        EXPECT_EQ(plain.m_nScore, 0);
        EXPECT_EQ(slot->m_move.m_nScore, 0);
    }
}

// Castling shifts two pieces, so the rook has to be right both on the board and in the list of
// White's piece squares. A list entry still naming h1 would point at an empty square.
TEST(MakeWhiteMove, CastlingMovesTheRookAndItsTableEntry) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K2R", 7);
    TChessboard* child = tp.Play(*tp, Mv("e1", "g1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aSquares[Sq("f1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("h1")], 0);
    EXPECT_EQ(child->WhiteKingSquare(), Sq("g1"));
    // Both rooks share one run of entries starting at WPS_ROOK1. The check after the king side
    // move accepts either order of a1 and f1.
    const uint8_t* rooks = child->m_aWhitePieceSquares + WPS_ROOK1;
    EXPECT_TRUE((rooks[0] == Sq("a1") && rooks[1] == Sq("f1")) || (rooks[0] == Sq("f1") && rooks[1] == Sq("a1")));

    child = tp.Play(*tp, Mv("e1", "c1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_aSquares[Sq("d1")], WR);
    EXPECT_EQ(child->m_aSquares[Sq("a1")], 0);
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_ROOK1], Sq("d1"));
}

// The rook left h1 and came back: h1 holds a white rook again, but a move
// since the root ended there.
TEST(MakeWhiteMove, CastlingRefusedAfterTheRookLeftAndCameBack) {
    // Nine plies leave room for the four quiet moves and the castling attempt after them.
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 9);
    TChessboard* p1 = tp.Play(*tp, Mv("h1", "h2"));
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = tp.Play(*p1, Mv("a8", "b8"));
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = tp.Play(*p2, Mv("h2", "h1"));
    ASSERT_NE(p3, nullptr);
    TChessboard* p4 = tp.Play(*p3, Mv("b8", "a8"));
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(p4->m_aSquares[Sq("h1")], WR);
    // The king never moved in this line and h1 holds a white rook, so the refusal can only come
    // from the history of h1. Both forms must look at it.
    EXPECT_EQ(tp.Play(*p4, Mv("e1", "g1")), nullptr);
    EXPECT_EQ(tp.PlayRestricted(*p4, Mv("e1", "g1")), nullptr);

    // Without the rook's trip the same castling is made two moves later.
    TChessboard* q1 = tp.Play(*tp, Mv("e1", "f2"));
    // Here it is the king that leaves e1 and returns, and castling is still expected to be made.
    // The make-move does not refuse on the king's history; RawWhiteMoves checks that itself before
    // it offers castling.
    ASSERT_NE(q1, nullptr);
    TChessboard* q2 = tp.Play(*q1, Mv("a8", "b8"));
    ASSERT_NE(q2, nullptr);
    TChessboard* q3 = tp.Play(*q2, Mv("f2", "e1"));
    ASSERT_NE(q3, nullptr);
    TChessboard* q4 = tp.Play(*q3, Mv("b8", "a8"));
    ASSERT_NE(q4, nullptr);
    EXPECT_NE(tp.Play(*q4, Mv("e1", "g1")), nullptr);
}

// The same king move is refused with the heuristic flag set and made with it cleared, while the
// set of fixed squares stays filled. So the flag, not the set alone, turns the rule on.
TEST(MakeWhiteMove, SingleQueenFixedSquaresHoldTheKing) {
    TestPosition tp("7k/8/8/8/8/8/8/4K3", 7);
    tp->m_nSpecialHeuristics = SH_SINGLEQUEENMATE;
    tp.m_pContext->m_aSingleQueenFixedSquares.Clear().Insert(Sq("e1"));
    EXPECT_EQ(tp.Play(*tp, Mv("e1", "d1")), nullptr);
    tp->m_nSpecialHeuristics = 0;
    EXPECT_NE(tp.Play(*tp, Mv("e1", "d1")), nullptr);
}

// ---- Move restriction modes ----

TEST(MakeWhiteMove, OneColourModes) {
    // Mode 1 admits only light arrival squares (file + rank odd), mode 2 only dark ones.
    struct Case {
        // Stored in m_nMoveRestriction of the root. Colours follow from zero-based file plus rank:
        // f3 is 5 + 2 = 7, odd and light, so g1-f3 passes in mode 1 and fails in mode 2; c3 is 2 +
        // 2 = 4, even and dark, so b1-c3 does the opposite.
        uint8_t mode;
        const char* from;
        const char* to;
        bool made;
    } cases[] = {
        {1, "g1", "f3", true},  {2, "g1", "f3", false}, {1, "b1", "c3", false}, {2, "b1", "c3", true},
        {1, "e2", "e4", false}, // e4 is light, but no double step in one-colour play
        {2, "e2", "e4", false}, {1, "e2", "e3", false}, {2, "e2", "e3", true},
        {1, "a3", "a1", false}, {1, "a3", "b3", true},
    };
    for (const Case& c : cases) {
        // Each case gets a position of its own, so nothing carries over from the mode or the moves
        // of the case before.
        TestPosition tp("7k/8/8/8/8/R7/4P3/1N2K1N1", 7);
        tp->m_nMoveRestriction = c.mode;
        EXPECT_EQ(tp.Play(*tp, Mv(c.from, c.to)) != nullptr, c.made) << int(c.mode) << c.from << c.to;
        EXPECT_EQ(tp.PlayRestricted(*tp, Mv(c.from, c.to)) != nullptr, c.made) << int(c.mode) << c.from << c.to;
    }
}

// Mode 3 works with two sets in the context: wall squares, which Black's pawns must keep occupied
// and White may not arrive on, and cage squares, which White may neither enter nor cross.
TEST(MakeWhiteMove, CagedBishopMode) {
    // Black's bishop c8 behind its pawns b7 and d7; f8 stays.
    TestPosition tp("2b2b1k/1p1p4/8/8/8/8/8/RR2K3", 9);
    tp->m_nMoveRestriction = 3;
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_aBishopCageWalls.Clear();
    ctx.m_aBishopCageWalls.Insert(Sq("b7"));
    ctx.m_aBishopCageWalls.Insert(Sq("d7"));
    ctx.m_aBishopCageSquares.Clear().Insert(Sq("a5"));

    // At the root the first bishop goes even when the move is then refused.
    TChessboard* refused = &ctx.m_aBoardStack[tp->m_shPliesLeft];
    *refused = *tp;
    // The method is called on a slot filled by hand because the test has to inspect the board
    // after a refusal.
    refused->m_pParent = &*tp;
    TChessMove wall = Mv("a1", "a5");
    // a5 is a cage square, so the move fails, yet the bishop on c8 is already gone from the
    // squares and the count. A board on which a make-move returned false is therefore not an
    // unchanged copy of its parent.
    EXPECT_FALSE(refused->MakeWhiteMove(wall));
    EXPECT_EQ(refused->m_aSquares[Sq("c8")], 0);
    EXPECT_EQ(refused->m_aSquares[Sq("f8")], BB);
    EXPECT_EQ(refused->m_aPieceCounts[PC_BB], 1);

    // The rook's path crosses a cage square.
    EXPECT_EQ(tp.Play(*tp, Mv("a1", "a6")), nullptr);
    EXPECT_EQ(tp.PlayRestricted(*tp, Mv("a1", "a6")), nullptr);
    EXPECT_EQ(tp.Play(*tp, Mv("b1", "b7")), nullptr); // arrival on a wall

    // a4 is short of the cage square a5, so the same rook may go up the same file this far.
    TChessboard* p1 = tp.Play(*tp, Mv("a1", "a4"));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->m_aSquares[Sq("c8")], 0);
    // Below the root the remaining bishop stays.
    TChessboard* p2 = tp.Play(*p1, Mv("h8", "g8"));
    ASSERT_NE(p2, nullptr);
    // White's second move of the line is made from a position that is not the root. The removal
    // must not run again, or f8 would be emptied and the count would fall to 0.
    TChessboard* p3 = tp.Play(*p2, Mv("e1", "d1"));
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->m_aSquares[Sq("f8")], BB);
    EXPECT_EQ(p3->m_aPieceCounts[PC_BB], 1);

    // Black's last move left a wall square: every white move is refused.
    TChessboard* p2b = tp.Play(*p1, Mv("b7", "b6"));
    ASSERT_NE(p2b, nullptr);
    EXPECT_EQ(tp.Play(*p2b, Mv("e1", "d1")), nullptr);
    EXPECT_EQ(tp.PlayRestricted(*p2b, Mv("e1", "d1")), nullptr);
}

// ---- Tree walk against positions set up from scratch ----

namespace {

// White's moves by geometry alone, without any pin or check filtering.
std::vector<TChessMove> RawWhiteMoves(const TChessboard& b) {
    std::vector<TChessMove> out;
    const uint8_t* sq = b.m_aSquares;
    // 0 empty, 1 black piece to take, -1 off board or blocked.
    auto target = [&](int f, int r) {
        // Has to come before the board is read: a file of -1 or 8 would otherwise turn into a
        // square on a neighbouring rank or outside the array.
        if (!IsOnBoard(f, r)) return -1;
        uint8_t c = sq[SquareOf(f, r)];
        if (c == 0) return 0;
        // Black's king counts as blocked like a white piece, so no move that takes it is ever
        // produced.
        return IsBlackPiece(c) && c != BK ? 1 : -1;
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = sq[s];
        if (!IsWhitePiece(code)) continue;
        const int f = FileOf(s), r = RankOf(s);
        auto add = [&](int f2, int r2, uint8_t promotion = 0) {
            // The score starts at 99, so Walk can tell an en passant mark of 1 from a byte nobody
            // wrote.
            out.push_back(TChessMove{uint8_t(s), SquareOf(f2, r2), promotion, 99});
        };
        auto addPawn = [&](int f2, int r2) {
            if (r2 == 7)
                for (uint8_t k : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT}) add(f2, r2, k);
            else
                add(f2, r2);
        };
        // Adds empty squares until the ray ends. A black piece is added and stops the ray; a
        // blocked square or the edge stops it without being added.
        auto slide = [&](int df, int dr) {
            for (int f2 = f + df, r2 = r + dr;; f2 += df, r2 += dr) {
                int t = target(f2, r2);
                if (t < 0) break;
                add(f2, r2);
                if (t == 1) break;
            }
        };
        switch (code) {
        case WP:
            if (target(f, r + 1) == 0) {
                addPawn(f, r + 1);
                // Nested inside the test of the first square, because a double step may not jump
                // over a piece.
                if (r == 1 && target(f, r + 2) == 0) add(f, r + 2);
            }
            for (int df : {-1, 1}) {
                int t = target(f + df, r + 1);
                if (t == 1) {
                    // An empty diagonal square is a target only for en passant. For a pawn on d5
                    // and df = 1 the last move must have been e7-e5, rank index 6 to 4, with a
                    // black pawn now on e5; the capture then lands on e6.
                    addPawn(f + df, r + 1);
                } else if (t == 0 && r == 4 && b.m_pParent && b.m_move.m_nTo == SquareOf(f + df, 4) &&
                           b.m_move.m_nFrom == SquareOf(f + df, 6) && sq[b.m_move.m_nTo] == BP) {
                    add(f + df, r + 1);
                }
            }
            break;
        case WN: {
            const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
            for (auto& j : jumps)
                if (target(f + j[0], r + j[1]) >= 0) add(f + j[0], r + j[1]);
            break;
        }
        case WK:
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if ((df || dr) && target(f + df, r + dr) >= 0) add(f + df, r + dr);
            // King on e1, not in check, and no trip since the root. These conditions, and the
            // attack on the square the king passes, must be tested here: Oracle judges only the
            // final position and would accept such a castling. The arrival square is left
            // unchecked, so the make-move has to refuse it.
            if (s == 4 && b.m_nWhiteChecker == 255 && b.IsSquareUntouchedSinceRoot(4)) {
                if (sq[7] == WR && !sq[5] && !sq[6] && b.IsSquareUntouchedSinceRoot(7) && !b.IsSquareAttackedByBlack(5, 0))
                    add(6, 0);
                // b1 must be empty for the rook to pass, but may be attacked, since the king only
                // crosses d1.
                if (sq[0] == WR && !sq[1] && !sq[2] && !sq[3] && b.IsSquareUntouchedSinceRoot(0) &&
                    !b.IsSquareAttackedByBlack(3, 0))
                    add(2, 0);
            }
            break;
        default:
            // The piece code is tested by bits and the two tests are not exclusive, so a queen
            // slides along lines and diagonals alike.
            if (code & PK_ROOK)
                for (auto d : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) slide(d.first, d.second);
            if (code & PK_BISHOP)
                for (auto d : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) slide(d.first, d.second);
            break;
        }
    }
    return out;
}

// Totals over the whole walk. They let the test show that the tree really contained the kinds of
// moves it is meant to cover.
struct WalkStats {
    uint64_t tried = 0, made = 0, checks = 0, doubleChecks = 0, enPassant = 0;
};

// Plays the move on bare squares and sets the result up from scratch.
TChessboard Oracle(const TChessboard& p, const TChessMove& m) {
    TChessboard o = p;
    uint8_t* sq = o.m_aSquares;
    const uint8_t moving = sq[m.m_nFrom];
    // A pawn that changes file onto an empty square is taking en passant. The victim stands one
    // rank below the arrival square: for d5-e6, 44 - 8 = 36, which is e5. This must be read before
    // the pawn is placed.
    if (moving == WP && sq[m.m_nTo] == 0 && FileOf(m.m_nFrom) != FileOf(m.m_nTo)) sq[m.m_nTo - 8] = 0;
    // A king going from e1 to g1 can only be castling. Just the rook is handled here; the king is
    // moved by the common lines below.
    if (moving == WK && m.m_nFrom == 4 && m.m_nTo == 6) {
        sq[5] = sq[7];
        sq[7] = 0;
    }
    if (moving == WK && m.m_nFrom == 4 && m.m_nTo == 2) {
        sq[3] = sq[0];
        sq[0] = 0;
    }
    sq[m.m_nTo] = m.m_nPromotion ? uint8_t(WHITE | m.m_nPromotion) : moving;
    sq[m.m_nFrom] = 0;
    o.TrySetUpFromSquares(true);
    return o;
}

// Checks the table against the board: for each kind, the first entries, as many as the piece count
// says, must name squares holding that piece. The table means something only while its valid flag
// is set, so otherwise there is nothing to compare.
void ExpectTableListsEveryOfficer(const TChessboard& b) {
    if (!b.m_bPieceSquaresValid) return;
    const struct {
        uint8_t code;
        int entry, count;
    } kinds[] = {{WR, WPS_ROOK1, PC_WR}, {WB, WPS_BISHOP1, PC_WB}, {WN, WPS_KNIGHT1, PC_WN}, {WQ, WPS_QUEEN, PC_WQ}};
    for (const auto& k : kinds)
        for (int i = 0; i < b.m_aPieceCounts[k.count]; ++i)
            EXPECT_EQ(b.m_aSquares[b.m_aWhitePieceSquares[k.entry + i]], k.code);
}

// Compares both make-moves with Oracle at each White node and descends through the resulting
// positions. Black's moves only serve to reach further White nodes and are not checked themselves.
void Walk(TestPosition& tp, const TChessboard& p, int depth, WalkStats& stats) {
    if (depth == 0) return;
    if (!p.IsWhiteToMove()) {
        TChessMove moves[kMaxMoves];
        // The cast is needed because the generator is not a const method, while the walk passes
        // its parent positions as const.
        int count = const_cast<TChessboard&>(p).GenerateLegalBlackMoves(moves);
        for (int i = 0; i < count; ++i) {
            TChessboard* child = tp.Play(p, moves[i]);
            if (child) Walk(tp, *child, depth - 1, stats);
        }
        return;
    }
    for (const TChessMove& raw : RawWhiteMoves(p)) {
        ++stats.tried;
        const TChessboard expected = Oracle(p, raw);
        const bool legal = expected.m_nWhiteChecker == 255;
        const std::string where = std::to_string(raw.m_nFrom) + "-" + std::to_string(raw.m_nTo) + "=" +
                                  std::to_string(raw.m_nPromotion) + " plies " + std::to_string(p.m_shPliesLeft);

        // The lean form works on a local copy, so its result and the full one in the stack slot
        // exist side by side for the comparison.
        TChessMove leanMove = raw;
        TChessboard lean = p;
        lean.m_pParent = &p;
        const bool leanMade = lean.MakeWhiteMoveRestricted(leanMove);

        TChessMove fullMove = raw;
        // The slot index is the parent's ply count, and each ply lowers that count by one. A node
        // with 101 plies left puts its children in slot 101, and the next level writes to slot
        // 100, so the parent stays intact while its other moves are tried.
        TChessboard* child = &tp.m_pContext->m_aBoardStack[p.m_shPliesLeft];
        *child = p;
        child->m_pParent = &p;
        const bool made = child->MakeWhiteMove(fullMove);

        ASSERT_EQ(made, legal) << where;
        ASSERT_EQ(leanMade, legal) << where;
        if (!made) continue;
        ++stats.made;
        // A double check counts here too, since 64 also differs from 255.
        stats.checks += child->m_nBlackChecker != 255;
        stats.doubleChecks += child->m_nBlackChecker == 64;
        stats.enPassant += fullMove.m_nScore == 1;

        EXPECT_EQ(0, std::memcmp(child->m_aSquares, expected.m_aSquares, 64)) << where;
        EXPECT_EQ(0, std::memcmp(child->m_aPieceCounts, expected.m_aPieceCounts, 10)) << where;
        EXPECT_EQ(child->WhiteKingSquare(), expected.WhiteKingSquare()) << where;
        EXPECT_EQ(child->m_nBlackChecker, expected.m_nBlackChecker) << where;
        EXPECT_EQ(child->m_nWhiteChecker, 255) << where;
        EXPECT_EQ(child->m_shPliesLeft, p.m_shPliesLeft - 1) << where;
        EXPECT_EQ(tp.m_pContext->m_aStopPly[child->m_shPliesLeft], 0) << where;
        ExpectTableListsEveryOfficer(*child);

        // The lean form leaves the same position, flags included.
        EXPECT_EQ(0, std::memcmp(lean.m_aSquares, child->m_aSquares, 64)) << where;
        EXPECT_EQ(0, std::memcmp(lean.m_aPieceCounts, child->m_aPieceCounts, 10)) << where;
        EXPECT_EQ(0, std::memcmp(lean.m_aWhitePieceSquares, child->m_aWhitePieceSquares, 7)) << where;
        EXPECT_EQ(lean.m_bPieceSquaresValid, child->m_bPieceSquaresValid) << where;
        EXPECT_EQ(lean.WhiteKingSquare(), child->WhiteKingSquare()) << where;
        EXPECT_EQ(lean.m_nBlackChecker, child->m_nBlackChecker) << where;
        EXPECT_EQ(lean.m_nWhiteChecker, child->m_nWhiteChecker) << where;
        // Four bytes cover from, to, promotion and score, so the en passant mark is compared along
        // with the move.
        EXPECT_EQ(std::memcmp(&lean.m_move, &child->m_move, 4), 0) << where;
        EXPECT_EQ(lean.m_shStateFlags, child->m_shStateFlags) << where;
        EXPECT_EQ(lean.m_nMoveRestriction, child->m_nMoveRestriction) << where;
        // SF_PRECALCULATED_DATA is masked out on both sides: it is the one flag in which the two
        // forms are allowed to differ.
        EXPECT_EQ(lean.m_shSearchFlags & ~SF_PRECALCULATED_DATA, child->m_shSearchFlags & ~SF_PRECALCULATED_DATA)
            << where;
        EXPECT_EQ(lean.m_shPliesLeft, child->m_shPliesLeft) << where;

        Walk(tp, *child, depth - 1, stats);
        // A failed ASSERT returns only from the call it stands in. Without this test the loop
        // would go on with the next move after a failure deeper in the tree.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

struct WalkCase {
    const char* name;
    const char* fen;
    bool whiteToMove;
    const char* lastFrom;
    const char* lastTo;
    // Set to true, this demands at least one such move in the walk. False demands nothing, so it
    // does not claim that the tree has none; the same holds for the double check field.
    bool meetsEnPassant;
    bool meetsDoubleCheck;
};

const WalkCase kWalkCases[] = {
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", true, nullptr, nullptr, true, false},
    {"RankPinsAndEnPassant", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", false, nullptr, nullptr, true, false},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", true, nullptr, nullptr, true, false},
    {"ChecksAndCastling", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", true, nullptr, nullptr, false, false},
    {"CastlingUnderFire", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R", true, nullptr, nullptr, false, false},
    {"DiscoveredChecks", "3k4/1p1p1p2/8/2P1P3/1B1K1R2/8/8/8", false, nullptr, nullptr, true, true},
    {"EnPassantAgainstBlackKing", "8/2p1p3/8/1P1P1P1k/6R1/8/8/B3K3", false, nullptr, nullptr, true, true},
    {"InCheckByKnight", "4k3/8/8/8/8/3n4/PP3PPP/R3K2R", true, "e5", "d3", false, false},
};

} // namespace

class MakeWhiteMoveWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MakeWhiteMoveWalk, AgreesWithPositionsSetUpFromScratch) {
    const WalkCase& c = GetParam();
    // An odd ply count stands for White to move, an even one for Black. With depths 3 and 4 below,
    // both kinds of case cover two White plies and end on one.
    TestPosition tp(c.fen, c.whiteToMove ? 101 : 100);
    if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
    WalkStats stats;
    Walk(tp, *tp, c.whiteToMove ? 3 : 4, stats);
    // These totals keep the test from passing on a walk that compared nothing, for instance if no
    // move had been made at all.
    EXPECT_GT(stats.made, 0u);
    EXPECT_LT(stats.made, stats.tried); // some raw moves were refused
    EXPECT_GT(stats.checks, 0u);
    if (c.meetsEnPassant) {
        EXPECT_GT(stats.enPassant, 0u);
    }
    if (c.meetsDoubleCheck) {
        EXPECT_GT(stats.doubleChecks, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, MakeWhiteMoveWalk, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

