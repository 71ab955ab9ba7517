// Flight squares and king-zone queries around the black king: named edge
// cases and cross-checks of the counts against a plain model of the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 3;
constexpr int kBlackToMove = 2;

// Model: free squares around (file, rank), which may lie off the board, in
// the loop order of the queries.
std::vector<int> ModelFlightsAt(const oracle::Board& b, int file, int rank) {
    std::vector<int> out;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            // The white king's own square is never free (its reach counts it).
            if (!oracle::IsBlack(b[s]) && b[s] != WK && !oracle::IsAttackedBy(b, s, true)) out.push_back(s);
        }
    return out;
}

std::vector<int> ModelFlights(const oracle::Board& b, int centre) {
    return ModelFlightsAt(b, FileOf(centre), RankOf(centre));
}

oracle::Board WithoutBlackKing(oracle::Board b) {
    b[oracle::KingSquare(b, false)] = 0;
    return b;
}

TEST(KingFlightSquares, CountsAgreeWithTheRulesModel) {
    std::mt19937 rng(1234);
    int cases = 0, lifted = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 2 + round % 18);
        if (oracle::InCheck(b, true)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen);
        TestPosition tp(fen, kBlackToMove);
        const TChessboard before = *tp;
        const int king = oracle::KingSquare(b, false);
        const std::vector<int> now = ModelFlights(b, king);
        const std::vector<int> free = ModelFlights(WithoutBlackKing(b), king);
        ASSERT_EQ(tp->CountBlackKingFlightSquares(), now.size());
        ASSERT_EQ(tp->ListBlackKingFlightSquares(), now.size());
        for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(tp.m_pContext->m_aBlackKingFlightSquares[i], now[i]);
        ASSERT_EQ(tp->CountBlackKingFlightSquaresAt(int8_t(FileOf(king)), int8_t(RankOf(king))), free.size());
        // Another centre: the king's own square may count there.
        const int centre = int(rng() % 64);
        ASSERT_EQ(tp->CountBlackKingFlightSquaresAt(int8_t(FileOf(centre)), int8_t(RankOf(centre))),
                  ModelFlights(WithoutBlackKing(b), centre).size());
        // A centre just off the board: only its neighbours on the board count.
        const int offFile = int(rng() % 10) - 1;
        const int offRank = offFile < 0 || offFile > 7 ? int(rng() % 10) - 1 : (rng() % 2 ? -1 : 8);
        ASSERT_EQ(tp->CountBlackKingFlightSquaresAt(int8_t(offFile), int8_t(offRank)),
                  ModelFlightsAt(WithoutBlackKing(b), offFile, offRank).size())
            << offFile << "," << offRank;
        ASSERT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
        ++cases;
        lifted += free.size() != now.size();
    }
    EXPECT_GT(cases, 2000);
    EXPECT_GT(lifted, 20); // checks along a line through the king
}

TEST(KingFlightSquares, CornerAndCheckingRook) {
    TestPosition corner("k7/8/8/8/8/8/8/7K", kBlackToMove);
    EXPECT_EQ(corner->CountBlackKingFlightSquares(), 3);

    // The rook checks along the 5th rank: e5 is free while the king stands on
    // d5, attacked once it is lifted.
    TestPosition rook("8/8/8/R2k4/8/8/8/7K", kBlackToMove);
    ASSERT_NE(rook->m_nBlackChecker, 255);
    EXPECT_EQ(rook->CountBlackKingFlightSquares(), 7);
    EXPECT_EQ(rook->CountBlackKingFlightSquaresAt(3, 4), 6);
}

TEST(KingFlightSquares, LiftedPieceIsPutBack) {
    // Without the rook on a5 the king on d5 has all eight squares.
    TestPosition tp("8/8/8/R2k4/8/8/8/R6K", kBlackToMove);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->CountBlackKingFlightSquaresAtWithoutPiece(3, 4, Sq("a5")), 8);
    EXPECT_EQ(tp->m_aSquares[Sq("a5")], WR);
    EXPECT_EQ(0, std::memcmp(before.m_aSquares, tp->m_aSquares, 64));
    EXPECT_EQ(0, std::memcmp(before.m_aPieceCounts, tp->m_aPieceCounts, sizeof(before.m_aPieceCounts)));

    // Lifting either of two rooks keeps the square table pointing at the other.
    for (const char* square : {"a1", "a5"}) {
        TestPosition two("8/8/8/R2k4/8/8/8/R6K", kBlackToMove);
        ASSERT_TRUE(two->m_bPieceSquaresValid);
        const uint8_t code = two->LiftPiece(Sq(square));
        EXPECT_EQ(code, WR);
        EXPECT_EQ(two->m_aPieceCounts[PC_WR], 1);
        EXPECT_EQ(two->m_aSquares[two->m_aWhitePieceSquares[WPS_ROOK1]], WR) << square;
        two->PutPiece(Sq(square), code);
        EXPECT_EQ(two->m_aPieceCounts[PC_WR], 2);
    }
}

TEST(KingFlightSquares, AfterMove) {
    // Ra8+ against the king on g8: h8 behind the king is attacked.
    TestPosition white("6k1/8/8/8/8/8/8/R6K", kWhiteToMove);
    const TChessboard before = *white;
    EXPECT_EQ(white->CountBlackKingFlightSquaresAfterMove(Mv("a1", "a8")), 3);
    EXPECT_EQ(0, std::memcmp(&before, &*white, sizeof(TChessboard)));

    // Black takes White's last piece with plies to spare: the reply refutes at once.
    TestPosition refute("8/8/8/8/8/8/1R6/k6K", kBlackToMove + 2);
    uint8_t result = 0;
    refute.Play(*refute, Mv("a1", "b2"), &result);
    ASSERT_EQ(result, 255);
    EXPECT_EQ(refute->CountBlackKingFlightSquaresAfterMove(Mv("a1", "b2")), 8);
    EXPECT_EQ(refute->GetMaxBlackKingFlightSquaresAfterReply(), 9);
}

TEST(KingFlightSquares, MaxAfterReplyWithoutMoves) {
    TestPosition stalemate("k7/2Q5/1K6/8/8/8/8/8", kBlackToMove);
    EXPECT_EQ(stalemate->GetMaxBlackKingFlightSquaresAfterReply(), 0);
}

// Under one-colour play (either low bit of the move restriction) Black may
// also pass, whatever the special heuristics: the king g4 keeps its three
// squares, where every move leaves it two at most.
TEST(KingFlightSquares, MaxAfterReplyCountsThePassOfOneColourPlay) {
    const struct {
        uint8_t restriction;
        uint8_t most;
    } cases[] = {{0, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (const auto& c : cases) {
        TestPosition tp("8/6K1/8/P4N2/6k1/8/5Q2/8", kBlackToMove);
        ASSERT_EQ(tp->m_nBlackChecker, 255);
        tp->m_nSpecialHeuristics = 0;
        tp->m_nMoveRestriction = c.restriction;
        EXPECT_EQ(tp->GetMaxBlackKingFlightSquaresAfterReply(), c.most) << int(c.restriction);
    }
}

// Largest count over Black's legal replies, on the model; 9 when the engine
// refutes a reply at once (its ending verdicts).
TEST(KingFlightSquares, MaxAfterReplyAgreesWithTheRulesModel) {
    std::mt19937 rng(77);
    int cases = 0, inCheck = 0;
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 3 + round % 12);
        if (oracle::InCheck(b, true)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen);
        TestPosition tp(fen, kBlackToMove);
        TChessMove moves[kMaxMoves];
        uint8_t n = tp->GenerateLegalBlackMoves(moves);
        bool refuted = false;
        for (int i = 0; i < n; ++i) {
            uint8_t result = 0;
            tp.Play(*tp, moves[i], &result);
            refuted = refuted || result == 255;
        }
        size_t expected = 0;
        if (refuted) {
            expected = 9;
        } else {
            for (const auto& m : oracle::LegalMoves(b, false, -1)) {
                const oracle::Board after = oracle::Apply(b, m);
                // A pawn reaching the 1st rank stands there as a new queen.
                oracle::Board placed = after;
                if (placed[m.to] == BP && RankOf(m.to) == 0) placed[m.to] = BQ;
                const int king = oracle::KingSquare(placed, false);
                expected = std::max(expected, ModelFlights(WithoutBlackKing(placed), king).size());
            }
        }
        const TChessboard before = *tp;
        ASSERT_EQ(tp->GetMaxBlackKingFlightSquaresAfterReply(), expected);
        ASSERT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
        ++cases;
        inCheck += oracle::InCheck(b, false);
    }
    EXPECT_GT(cases, 1500);
    EXPECT_GT(inCheck, 100);
}

// Model of the breakout tests, with the king lifted for every attack test
// (second ring) or standing (open area, whose inner count lifts it).
bool ModelSecondRing(const oracle::Board& b) {
    const int king = oracle::KingSquare(b, false);
    const oracle::Board open = WithoutBlackKing(b);
    for (int n : ModelFlights(open, king))
        for (int m : ModelFlights(open, n))
            if (KingDistance(m, king) >= 2) return true;
    return false;
}

bool ModelOpenArea(const oracle::Board& b, int steps, int centre) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(centre) + df, r = RankOf(centre) + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || oracle::IsAttackedBy(b, SquareOf(f, r), true)) continue;
            if (steps == 1 ? ModelFlights(WithoutBlackKing(b), SquareOf(f, r)).size() > 3
                           : ModelOpenArea(b, steps - 1, SquareOf(f, r)))
                return true;
        }
    return false;
}

TEST(KingFlightSquares, BreakoutTestsAgreeWithTheRulesModel) {
    std::mt19937 rng(4711);
    int cases = 0, ring = 0, open = 0;
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 20);
        if (oracle::InCheck(b, true)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen);
        TestPosition tp(fen, kBlackToMove);
        const TChessboard before = *tp;
        const bool expectedRing = ModelSecondRing(b);
        ASSERT_EQ(tp->CanBlackKingReachSecondRing(), expectedRing);
        const int king = oracle::KingSquare(b, false);
        const int steps = 1 + round % 2;
        const bool expectedOpen = ModelOpenArea(b, steps, king);
        ASSERT_EQ(tp->CanBlackKingReachOpenArea(uint8_t(steps), int8_t(FileOf(king)), int8_t(RankOf(king))),
                  expectedOpen);
        ASSERT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
        ++cases;
        ring += expectedRing;
        open += expectedOpen;
    }
    EXPECT_GT(cases, 1500);
    EXPECT_GT(ring, 200);
    EXPECT_LT(ring, cases - 100);
    EXPECT_GT(open, 200);
    EXPECT_LT(open, cases - 100);
}

TEST(KingFlightSquares, NearOwnAdvancedPawn) {
    struct Case {
        const char* fen;
        bool expected;
        const char* marked = nullptr; // a pawn the set-up marked as blocked
    } cases[] = {
        {"8/8/8/8/p3p3/3k4/8/K7", false},  // lowest pawn on the 4th rank stops the scan
        {"8/8/8/8/p3p3/3k4/2p5/K7", true}, // c2 next to the king comes first
        {"8/8/8/3k4/8/8/2p5/K7", false},   // king on the 5th rank
        {"8/8/8/8/8/3k4/1p6/7K", true},    // two away on the 2nd rank, b2 not attacked
        {"8/8/8/8/8/3k4/1p6/2K5", false},  // two away, attacked and not defended
        {"8/8/8/8/8/2nk4/1p6/2K5", false}, // the c3 knight does not guard b2
        {"8/8/8/8/8/b2k4/1p6/2K5", true},  // attacked but guarded by the a3 bishop
        {"8/8/8/8/8/3k4/2p5/K7", false, "c2"}, // a marked pawn is not looked at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, kBlackToMove);
        if (c.marked) tp->m_aSquares[Sq(c.marked)] = uint8_t(BP | MARK);
        EXPECT_EQ(tp->IsBlackKingNearOwnAdvancedPawn(), c.expected);
    }
}

TEST(KingFlightSquares, DiagonalNeighbourNextToKing) {
    TestPosition tp("8/8/8/8/3k4/8/8/K7", kBlackToMove); // king d4
    EXPECT_EQ(tp->FindDiagonalNeighbourNextToBlackKing(Sq("e2")), Sq("d3")); // (-1,+1) of e2
    EXPECT_EQ(tp->FindDiagonalNeighbourNextToBlackKing(Sq("f6")), Sq("e5")); // (-1,-1) first
    EXPECT_EQ(tp->FindDiagonalNeighbourNextToBlackKing(Sq("h8")), kNoSquare);
    EXPECT_EQ(tp->FindDiagonalNeighbourNextToBlackKing(Sq("a1")), kNoSquare); // off board and far
}

TEST(KingFlightSquares, DistanceScore) {
    TestPosition tp("8/8/8/8/3k4/8/8/K7", kBlackToMove); // king d4
    struct Case {
        const char* square;
        int expected;
    } cases[] = {
        {"d4", 255}, {"d1", 0}, {"d7", 36}, {"a5", 12}, {"f4", 2 + 4}, {"a2", 3 + 4}, {"h1", 4 + 4},
    };
    for (const Case& c : cases) {
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->GetBlackKingDistanceScore(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.square;
    }
    TestPosition high("8/3k4/8/8/8/8/8/K7", kBlackToMove); // king d7
    EXPECT_EQ(high->GetBlackKingDistanceScore(2, 6), 0);     // c7 next to the king's file
    EXPECT_EQ(high->GetBlackKingDistanceScore(1, 6), 2 + 2); // b7
}

TEST(KingFlightSquares, ListedSquaresNearKing) {
    TestPosition tp("8/8/8/8/8/8/1k6/7K", kBlackToMove); // king b2
    TSquareList list{};
    for (const char* s : {"a3", "c2", "e2", "a1", "h1"}) list.Insert(Sq(s));
    list.Insert(0x80 | 9); // bit 7 set: falls out
    // a3 -> a2 and c2 -> c1 are near b2; e2 -> e1 is three files away; 1st rank never.
    EXPECT_EQ(tp->CountListedSquaresNearBlackKing(list), 2);
    TSquareList high{};
    high.Insert(Sq("a4")); // above 16: not counted
    EXPECT_EQ(tp->CountListedSquaresNearBlackKing(high), 0);
}

TEST(KingFlightSquares, DoublyGuardedByQueen) {
    // d2 next to e3: queen d1 and rook a2 both attack it.
    TestPosition both("7k/8/8/8/8/8/R7/3Q3K", kWhiteToMove);
    EXPECT_TRUE(both->IsSquareNextToDoublyGuardedByQueen(4, 2));
    TestPosition queenOnly("7k/8/8/8/8/8/8/3Q3K", kWhiteToMove);
    EXPECT_FALSE(queenOnly->IsSquareNextToDoublyGuardedByQueen(6, 3)); // g4: its neighbours have one attacker
    TestPosition rookOnly("7k/8/8/8/8/8/R7/B6K", kWhiteToMove);
    EXPECT_FALSE(rookOnly->IsSquareNextToDoublyGuardedByQueen(4, 2)); // no queen
    // The black rook guards d2 and e2, the only squares both attack.
    TestPosition defended("7k/8/8/8/8/8/R5r1/3Q3K", kWhiteToMove);
    EXPECT_FALSE(defended->IsSquareNextToDoublyGuardedByQueen(4, 2));
    EXPECT_FALSE(both->HasWhiteKingUnguardedNeighbour());
}

} // namespace
