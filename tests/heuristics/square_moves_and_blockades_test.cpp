// Black's legal moves onto one square, white interposers, knight checks,
// blockade tests, first-step counts and the nearest listed square.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "heuristics/forcing_white_moves.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::string MovesText(const TChessMove* moves, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + MoveText(moves[i]);
    return t;
}

std::string PairsText(const uint8_t* pairs, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + SquareName(SquareOf(pairs[2 * i], pairs[2 * i + 1]));
    return t;
}

} // namespace

TEST(BlackMovesToSquare, TableOfPositions) {
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;
        const char* expected; // in the generator's order
    };
    const TCase cases[] = {
        // Knights, diagonal pieces, straight pieces, pawns, king.
        {"every kind onto a white piece", "8/4k3/8/1b1r4/4p3/3Q4/1n6/6K1", "d3", "b2d3 b5d3 d5d3 e4d3"},
        {"double check: the king step only", "3rk3/8/3N4/8/8/8/8/4R1K1", "d7", "e8d7"},
        {"double check: an attacked target gives nothing", "3rk3/8/2PN4/8/8/8/8/4R1K1", "d7", ""},
        {"single check: an interposition between king and checker", "4k3/8/8/8/8/2r5/8/4R1K1", "e3", "c3e3"},
        {"single check: a pinned rook may not interpose", "4k3/3r4/8/8/B7/8/8/4R1K1", "e7", ""},
        {"single check: an unpinned rook interposes", "4k3/3r4/8/8/8/8/8/4R1K1", "e7", "d7e7"},
        {"single check: a target off the line gives the king step only", "4k3/2r5/8/8/8/8/8/4R1K1", "d7", "e8d7"},
        {"double push", "4k3/4p3/8/8/8/8/8/6K1", "e5", "e7e5"},
        {"double push blocked", "4k3/4p3/4n3/8/8/8/8/6K1", "e5", ""},
        {"promotion captures in four kinds", "8/8/8/8/8/5k2/3p4/4R1K1", "e1", "d2e1q d2e1r d2e1b d2e1n"},
        {"a push onto the first rank stays one move", "8/8/8/8/8/5k2/3p4/6K1", "d1", "d2d1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition p(c.fen, 2);
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->GenerateLegalBlackMovesToSquare(Sq(c.target), moves);
        EXPECT_EQ(MovesText(moves, n), c.expected);
    }
}

TEST(BlackMovesToSquare, DefendersOfTwoSquares) {
    const struct {
        const char* name;
        const char* fen;
        const char* expected; // first group (defenders of b4), then of f4
    } cases[] = {
        // Rd4 guards both the b4 bishop and the f4 knight: it qualifies in
        // each group and is listed twice; Rb8 and Rf8 guard only one.
        {"one move in both groups", "3r3k/8/8/8/1b3n2/8/7K/8", "d8d4 d8d4"},
        // A white pawn on c3 takes on d4: no defender arrives safely.
        {"the arrival square is taken", "3r3k/8/8/8/1b3n2/2P5/7K/8", ""},
        // The queen already guards b4: it is no new defender of b4, but it
        // comes to f4's defence on e4 and still covers b4 along the rank.
        {"a piece already defending one square", "7k/8/8/8/1b3n2/8/7K/1q6", "b1e4"},
        // The excluded pieces themselves do not move.
        {"the two pieces stay", "7k/8/8/8/1r3r2/8/7K/8", ""},
        // Qf7 leaves the f-file for a square that guards b4 and so opens the
        // f8 rook's way to f4: every such step covers f4, not only Qc4.
        {"a queen stepping off a rook's file uncovers it", "k4r2/5q2/8/8/1b3n2/8/8/K7", "f7c4 f7b3 f7e7 f7b7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition p(c.fen, 2);
        const TChessboard before = *p;
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->ListBlackMovesDefendingBothSquares(Sq("b4"), Sq("f4"), moves);
        EXPECT_EQ(MovesText(moves, n), c.expected);
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*p), sizeof(TChessboard)));
    }
}

TEST(BlackMovesToSquare, EnPassantOnlyWhenTheKingStaysCovered) {
    // After e2-e4 the d4 pawn's capture would open the 4th rank from the h4
    // rook onto the a4 king.
    TestPosition exposed("8/8/8/8/k2pP2R/8/8/6K1", 2);
    exposed.SetLastMove("e2", "e4");
    TChessMove moves[kMaxMoves];
    uint8_t n = exposed->GenerateLegalBlackMovesToSquare(Sq("e3"), moves);
    EXPECT_EQ(MovesText(moves, n), "");
    TestPosition safe("8/8/8/k7/3pPp1R/8/8/6K1", 2);
    safe.SetLastMove("e2", "e4");
    n = safe->GenerateLegalBlackMovesToSquare(Sq("e3"), moves);
    EXPECT_EQ(MovesText(moves, n), "d4e3 f4e3");
    // The d4 pawn shields the g7 king from the b2 bishop; the f4 pawn is free.
    TestPosition diagonal("8/6k1/8/8/3pPp2/8/1B6/K7", 2);
    diagonal.SetLastMove("e2", "e4");
    n = diagonal->GenerateLegalBlackMovesToSquare(Sq("e3"), moves);
    EXPECT_EQ(MovesText(moves, n), "f4e3");
    // Without the double step there is no en passant.
    TestPosition quiet("8/8/8/k7/3pPp1R/8/8/6K1", 2);
    quiet.SetLastMove("e3", "e4");
    n = quiet->GenerateLegalBlackMovesToSquare(Sq("e3"), moves);
    EXPECT_EQ(MovesText(moves, n), "");
}

TEST(WhiteInterposers, PawnsKnightsAndLinesWithPins) {
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        const char* withTable;
        const char* scanning;
    };
    const TCase cases[] = {
        {"double push", "4k3/8/8/8/8/8/4P3/K7", "e4", "e2", "e2"},
        {"single push", "4k3/8/8/8/8/4P3/8/K7", "e4", "e3", "e3"},
        {"pawn, knight, queen, rook, bishop", "4k3/8/8/5Q2/8/1R6/3P4/KB2N3", "d3", "d2 e1 f5 b3 b1", "d2 e1 b3 b1 f5"},
        {"a pinned rook moving along the pin line", "4r3/8/8/8/8/8/4R3/4K2k", "e5", "e2", "e2"},
        {"a pinned rook leaving the pin line", "4r3/8/8/8/8/8/4R3/4K2k", "c2", "", ""},
        {"a pinned knight", "4r3/8/8/8/8/8/4N3/4K2k", "c3", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int table = 0; table < 2; ++table) {
            TestPosition p(c.fen, 1);
            if (table) ASSERT_TRUE(p->m_bPieceSquaresValid);
            else p->m_bPieceSquaresValid = 0;
            uint8_t pairs[32];
            const uint8_t s = Sq(c.square);
            const uint8_t n = p->ListWhiteInterposersForSquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
            EXPECT_EQ(PairsText(pairs, n), table ? c.withTable : c.scanning);
        }
    }
}

TEST(BlackKnightChecks, JumpsOntoCheckingSquares) {
    TChessMove moves[8];
    TestPosition p("4k3/8/8/8/3n4/8/8/4K3", 2);
    // d4 to e1: file plus rank distance 4; c2 and f3 check.
    const uint8_t n = p->GenerateBlackKnightCheckingMoves(3, 3, moves);
    EXPECT_EQ(MovesText(moves, n), "d4c2 d4f3");
    TestPosition odd("4k3/8/8/8/4n3/8/8/K7", 2);
    EXPECT_EQ(odd->GenerateBlackKnightCheckingMoves(4, 3, moves), 0) << "e4 to a1: distance 7";
}

TEST(BlackBlockades, KnightSquaresAndBlockedPieces) {
    TestPosition corner("n7/2p5/1p6/8/8/8/8/4K2k", 2);
    EXPECT_TRUE(corner->AreKnightSquaresHeldByBlack(0, 7, 0));
    TestPosition king("n7/2k5/1p6/8/8/8/8/4K3", 2);
    EXPECT_FALSE(king->AreKnightSquaresHeldByBlack(0, 7, 0));
    EXPECT_TRUE(king->AreKnightSquaresHeldByBlack(0, 7, 1));
    TestPosition white("n7/2P5/1p6/8/8/8/8/4K2k", 2);
    EXPECT_FALSE(white->AreKnightSquaresHeldByBlack(0, 7, 1));

    TestPosition rook("rn6/p7/8/8/8/8/8/4K2k", 2);
    EXPECT_TRUE(rook->IsBlackPieceBlockedIn(0, 7));
    TestPosition rooks("rr6/p7/8/8/8/8/8/4K2k", 2);
    EXPECT_FALSE(rooks->IsBlackPieceBlockedIn(0, 7)) << "the b8 rook has a free square";
}

TEST(StepCounts, NeighboursNotHeldByTheOwnColour) {
    TestPosition p("4k3/8/8/8/3pP3/3R4/2PP4/K7", 1);
    EXPECT_EQ(p->CountOrthogonalStepsOfPiece(Sq("d3")), 3) << "d4 is Black's and counts, d2 is White's";
    EXPECT_EQ(p->CountDiagonalStepsOfPiece(Sq("d3")), 2) << "c2 and e4 are White's";
    EXPECT_EQ(p->CountOrthogonalStepsOfPiece(Sq("a1")), 2) << "two neighbours on the board";
    EXPECT_EQ(p->CountDiagonalStepsOfPiece(Sq("h5")), 2) << "empty square: every neighbour";
}

TEST(StepCounts, BlackPawnsOnLowRanks) {
    TestPosition p("4k3/8/8/8/p7/1p6/2p5/K7", 1);
    EXPECT_EQ(p->CountBlackPawnsOnLowRanks(1), 1);
    EXPECT_EQ(p->CountBlackPawnsOnLowRanks(2), 2);
    EXPECT_EQ(p->CountBlackPawnsOnLowRanks(3), 3);
}

TEST(NearestSquare, FirstOfTheNearest) {
    TSquareList64 list{};
    list.Insert(Sq("h8"));
    list.Insert(Sq("c3"));
    list.Insert(Sq("e3"));
    list.Insert(Sq("d2"));
    EXPECT_EQ(list.FindNearestSquare(Sq("d4")), Sq("c3")) << "c3 and e3 both at distance 1";
    EXPECT_EQ(list.FindNearestSquare(Sq("g7")), Sq("h8"));
}

TEST(WhiteMovesPinningBlackPiece, TableOfPositions) {
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        const char* expected;
    };
    const TCase cases[] = {
        {"a bishop arrives behind a knight on the king's diagonal", "k7/8/8/3n4/8/5B2/8/4K3", "d5", "f3e4"},
        {"a black rook on the king's file is not pinned here", "4k3/8/8/4r3/8/8/8/R3K3", "e5", ""},
        {"a black pawn that can still push is skipped", "4k3/8/4p3/8/8/8/8/4RK2", "e6", ""},
        {"a stuck pawn: the knight masking the rook leaves the file", "4k3/8/4p3/3PN3/8/8/8/4RK2", "e6",
         "e5d3 e5d7 e5c4 e5c6 e5f3 e5f7 e5g4 e5g6"},
        {"a promotion behind the piece on the rank", "k1n5/3P4/8/8/8/8/1R6/4K3", "c8", "d7d8q d7d8r"},
        {"long castling onto the d-file", "3k4/8/8/3n4/8/8/8/R3K3", "d5", "a1d1 e1c1"},
        {"no castling through an attacked d1", "3k4/8/8/3n3b/8/8/8/R3K3", "d5", "a1d1"},
        // The make-move would put the rook on the bishop's square.
        {"no castling while a piece stands on d1", "3k4/8/8/3n4/8/8/8/R2bK3", "d5", "a1d1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition p(c.fen, 3);
        TChessMove moves[kMaxMoves];
        const uint8_t s = Sq(c.piece);
        const uint8_t n = p->GenerateWhiteMovesPinningBlackPieceScanning(moves, int8_t(FileOf(s)), int8_t(RankOf(s)));
        EXPECT_EQ(MovesText(moves, n), c.expected);
        ASSERT_TRUE(p->m_bPieceSquaresValid);
        const uint8_t m = p->GenerateWhiteMovesPinningBlackPiece(moves, int8_t(FileOf(s)), int8_t(RankOf(s)));
        EXPECT_EQ(MovesText(moves, m), c.expected) << "with the piece-square table";
    }
}

TEST(WhiteMovesPinningBlackPiece, NoCastlingAfterTheKingMoved) {
    TestPosition p("3k4/8/8/3n4/8/8/8/R3K3", 3);
    p.SetLastMove("e2", "e1");
    TChessMove moves[kMaxMoves];
    const uint8_t n = p->GenerateWhiteMovesPinningBlackPieceScanning(moves, 3, 4);
    EXPECT_EQ(MovesText(moves, n), "a1d1");
}

TEST(SingleBlackDefence, OneReplyLeft) {
    // Black can only play h3-h2; White has no mate after it.
    TestPosition one("k7/p1K5/P7/8/8/7p/8/8", 2);
    TChessMove out{};
    EXPECT_TRUE(one->HasSingleBlackDefence(&out));
    EXPECT_EQ(MoveText(out), "h3h2");
    out = {};
    EXPECT_TRUE(one->HasSingleBlackReplyAgainstMateInOne(&out)) << "not in check: no mate test";
    EXPECT_EQ(MoveText(out), "h3h2");
    // With a white rook on b1 that reply is met by Rb8 mate.
    TestPosition refuted("k7/p1K5/P7/8/8/7p/8/1R6", 2);
    EXPECT_FALSE(refuted->HasSingleBlackDefence(&out));
    EXPECT_TRUE(refuted->HasSingleBlackReplyAgainstMateInOne(&out)) << "the light form does not look when not in check";
}

TEST(SingleBlackDefence, NoReplyIsNoSingleDefence) {
    TChessMove out{};
    TestPosition stalemate("k7/p1K5/P7/8/8/8/8/8", 2);
    EXPECT_FALSE(stalemate->HasSingleBlackDefence(&out));
    EXPECT_FALSE(stalemate->HasSingleBlackReplyAgainstMateInOne(&out));
    TestPosition mated("kR6/p1K5/P7/8/8/8/8/8", 2);
    EXPECT_FALSE(mated->HasSingleBlackDefence(&out));
    EXPECT_FALSE(mated->HasSingleBlackReplyAgainstMateInOne(&out));
}

TEST(ForcingWhiteMoves, ChecksAndTheBatteryCapture) {
    // Bxd4 checks; Nxd4 masks the a1 bishop aimed at the black king (the
    // appending form only).
    TestPosition p("7k/8/8/8/3p4/5N2/8/B3K3", 3);
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(MovesText(moves, p->ListForcingWhiteMoves(0, moves)), "a1d4");
    EXPECT_EQ(MovesText(moves, forcing_moves::AppendForcingWhiteMoves(*p, 0, moves)), "a1d4 f3d4");
    // Entries already listed are not appended again.
    moves[0] = Mv("f3", "d4");
    moves[1] = Mv("e1", "e2");
    moves[2] = Mv("a1", "d4");
    EXPECT_EQ(MovesText(moves, forcing_moves::AppendForcingWhiteMoves(*p, 3, moves)), "f3d4 e1e2 a1d4");
}

TEST(ForcingWhiteMoves, MovesLeavingBlackOneReply) {
    TestPosition p("k7/8/1K6/8/8/8/8/7R", 3);
    TChessMove moves[kMaxMoves];
    const std::string listed = MovesText(moves, p->ListForcingWhiteMoves(0, moves));
    EXPECT_NE(listed.find("h1h2"), std::string::npos) << listed;
    EXPECT_NE(listed.find("h1h8"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("b6c6"), std::string::npos) << "Black keeps a7 and b8: " << listed;
}

// Quiet moves with no check, single reply or mate threat that still leave
// Black squeezed (White ahead in material): listed only with more than two
// plies left after the move.
TEST(ForcingWhiteMoves, SqueezeOfTheBlackKing) {
    const struct {
        const char* label;
        const char* fen;
        const char* move;
        int plies;
        bool listed;
    } cases[] = {
        {"no flight and no sound reply", "8/5NN1/1Q6/5K2/8/5n2/8/7k", "b6f2", 7, true},
        {"too few plies left", "8/5NN1/1Q6/5K2/8/5n2/8/7k", "b6f2", 3, false},
        {"one flight after winning a bishop", "R7/4K3/4R1b1/8/3b4/1n6/8/7k", "e6g6", 7, true},
        {"a quiet move leaving two flights", "R7/4K3/4R1b1/8/3b4/1n6/8/7k", "e6e5", 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        TChessMove moves[kMaxMoves];
        for (int form = 0; form < 3; ++form) {
            const uint8_t n = form == 0   ? p->ListForcingWhiteMoves(0, moves)
                              : form == 1 ? forcing_moves::AppendForcingWhiteMoves(*p, 0, moves)
                                          : p->ListWhiteThreatMoves(0, moves);
            const std::string listed = MovesText(moves, n);
            EXPECT_EQ(listed.find(c.move) != std::string::npos, c.listed) << form << ": " << listed;
        }
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard)));
    }
}

// A quiet move whose piece cannot be taken at once is listed for a mate
// threat in two; one whose piece can be taken only for a threat in one. The
// threats are checked by the naive solver, Black passing after the move.
TEST(ForcingWhiteMoves, QuietMoveThreatDepthFollowsThePieceSafety) {
    const struct {
        const char* label;
        const char* fen;
        const char* move;
        bool safe;
        int threat; // the shortest mate after a black pass
        bool listed;
    } cases[] = {
        {"safe rook, mate in two threatened", "k7/8/2K5/8/4p3/8/8/3R4", "d1d2", true, 2, true},
        {"knight the pawn can take, mate in two threatened", "k7/8/2K5/8/6p1/8/8/3R2N1", "g1f3", false, 2, false},
        {"rook the pawn can take, mate in one threatened", "k7/8/1K6/8/4p3/8/8/3R4", "d1d3", false, 1, true},
        {"safe king step, mate in two threatened", "4k3/8/4K3/8/8/8/8/R7", "e6d6", true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        brute_force::Position after = brute_force::ParsePlacement(c.fen);
        after.unmoved = 0;
        bool played = false;
        for (const brute_force::Move& m : brute_force::LegalMoves(after))
            if (!played && brute_force::MoveText(m) == c.move) {
                after = brute_force::MakeMove(after, m);
                played = true;
            }
        ASSERT_TRUE(played);
        ASSERT_FALSE(brute_force::InCheck(after, false));
        bool takeable = false;
        for (const brute_force::Move& r : brute_force::LegalMoves(after))
            takeable = takeable || r.to == Sq(c.move + 2);
        ASSERT_EQ(!takeable, c.safe);
        brute_force::Position passed = after;
        passed.whiteToMove = true;
        passed.epTarget = kNoSquare;
        brute_force::Solver solver;
        ASSERT_EQ(solver.WhiteMates(passed, 1), c.threat == 1);
        ASSERT_TRUE(solver.WhiteMates(passed, 2));

        TestPosition p(c.fen, 5);
        TChessMove moves[kMaxMoves];
        const std::string listed = MovesText(moves, forcing_moves::AppendForcingWhiteMoves(*p, 0, moves));
        EXPECT_EQ(listed.find(c.move) != std::string::npos, c.listed) << listed;
        const std::string fromStart = MovesText(moves, p->ListForcingWhiteMoves(0, moves));
        EXPECT_EQ(fromStart.find(c.move) != std::string::npos, c.listed) << fromStart;
    }
}

TEST(WhiteSafeThreatMove, NoThreatMoveNoSafeThreat) {
    // Bare kings: no white move threatens anything.
    TestPosition p("4k3/8/8/8/8/8/8/4K3", 3);
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(p->ListWhiteThreatMoves(0, moves), 0);
    EXPECT_FALSE(p->HasWhiteSafeThreatMove());
    // A check is judged by the squeeze test alone, never by the threat test.
    TestPosition check("7k/8/8/8/8/8/8/R3K3", 3);
    const uint8_t n = check->ListWhiteThreatMoves(0, moves);
    for (uint8_t i = 0; i < n; ++i) EXPECT_NE(MoveText(moves[i]), "a1a8");
}

TEST(SingleBlackDefence, LongerLinesUseTheShallowCopy) {
    for (int plies : {4, 8}) {
        SCOPED_TRACE(plies);
        TestPosition one("k7/p1K5/P7/8/8/7p/8/8", plies);
        const TChessboard before = *one;
        TChessMove out{};
        EXPECT_TRUE(one->HasSingleBlackDefence(&out));
        EXPECT_EQ(MoveText(out), "h3h2");
        EXPECT_EQ(0, std::memcmp(&before, &*one, sizeof(TChessboard)));
        // Rb8 mates after the only reply.
        TestPosition refuted("k7/p1K5/P7/8/8/7p/8/1R6", plies);
        EXPECT_FALSE(refuted->HasSingleBlackDefence(&out));
    }
}
