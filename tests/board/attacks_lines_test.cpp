#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/attack_tables.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TChessboard Position(const char* fen) {
    TChessboard b{};
    FillSquares(b, fen);
    EXPECT_TRUE(b.TrySetUpFromSquares(true)) << fen;
    return b;
}

bool ByBlack(const TChessboard& b, const char* s) { return b.IsSquareAttackedByBlack(FileOf(Sq(s)), RankOf(Sq(s))); }
bool ByWhite(const TChessboard& b, const char* s) { return b.IsSquareAttackedByWhite(FileOf(Sq(s)), RankOf(Sq(s))); }

} // namespace

TEST(AttackTests, KingsPawnsAndKnights) {
    TChessboard b = Position("4k3/7p/8/8/8/8/8/N3K3");
    EXPECT_TRUE(ByBlack(b, "e8")) << "a king's own square counts as attacked";
    EXPECT_TRUE(ByBlack(b, "g6"));
    EXPECT_FALSE(ByBlack(b, "a6")) << "no wrap from the h-file";
    EXPECT_FALSE(b.IsSquareAttackedByBlackExceptKing(4, 6));
    EXPECT_TRUE(ByWhite(b, "b3"));
    EXPECT_TRUE(ByWhite(b, "c2"));
    EXPECT_FALSE(ByWhite(b, "h2")) << "knights on the a-file never wrap";
}

TEST(AttackTests, WhitePawnsIgnoredOnFirstRank) {
    TChessboard b = Position("4k3/8/8/8/8/8/2P5/4K3");
    EXPECT_TRUE(ByWhite(b, "b3"));
    EXPECT_FALSE(ByWhite(b, "b1"));
}

TEST(AttackTests, SlidersScanningAndOfficerTableAgree) {
    const char* fens[] = {"4k3/8/2b5/8/3Q4/8/1R6/4K2B", "r3k2r/8/8/3n4/8/2B5/8/R2QK2R",
                          "4k3/8/8/8/8/8/8/RN2K3"};
    for (const char* fen : fens) {
        TChessboard b = Position(fen);
        ASSERT_TRUE(b.m_bPieceSquaresValid) << fen;
        for (int sq = 0; sq < 64; ++sq)
            EXPECT_EQ(b.IsSquareAttackedByWhite(FileOf(sq), RankOf(sq)),
                      b.IsSquareAttackedByWhiteScanning(FileOf(sq), RankOf(sq)))
                << fen << " square " << sq;
    }
}

// The attack tests of both colours against the plain geometry, on random
// positions with and without the officer table, every square a target.
TEST(AttackTests, AgreeWithPlainGeometryOnRandomPositions) {
    std::mt19937 rng(20261228);
    for (int round = 0; round < 1500; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 16);
        if (oracle::InCheck(b, true) || oracle::InCheck(b, false)) continue;
        TestPosition tp(oracle::ToFen(b));
        if (round % 2) tp->m_bPieceSquaresValid = 0;
        for (int t = 0; t < 64; ++t) {
            SCOPED_TRACE(oracle::ToFen(b) + " target " + oracle::SquareName(t));
            const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
            ASSERT_EQ(tp->IsSquareAttackedByBlack(f, r), oracle::IsAttackedBy(b, t, false) || b[t] == BK);
            // Without the king, but the king still blocks lines.
            bool exceptKing = false;
            for (int s = 0; s < 64 && !exceptKing; ++s)
                exceptKing = b[s] != BK && oracle::IsColour(b[s], false) && oracle::Attacks(b, s, t);
            ASSERT_EQ(tp->IsSquareAttackedByBlackExceptKing(f, r), exceptKing);
            ASSERT_EQ(tp->IsSquareAttackedByWhiteScanning(f, r), oracle::IsAttackedBy(b, t, true) || b[t] == WK);
            ASSERT_EQ(tp->IsSquareAttackedByWhite(f, r), oracle::IsAttackedBy(b, t, true) || b[t] == WK);
        }
        // The set form of the x-ray test answers as the square-by-square one,
        // on the whole board and on a random part of it.
        uint64_t xrayed = 0;
        for (int t = 0; t < 64; ++t)
            if (tp->IsSquareAttackedByWhiteWithXRay(int8_t(FileOf(t)), int8_t(RankOf(t)))) xrayed |= uint64_t(1) << t;
        const uint64_t part = (uint64_t(rng()) << 32) | rng();
        SCOPED_TRACE(oracle::ToFen(b) + (tp->m_bPieceSquaresValid ? " listed" : " scanning"));
        ASSERT_EQ(tp->WhiteXRayAttackedSquares(~uint64_t(0)), xrayed);
        ASSERT_EQ(tp->WhiteXRayAttackedSquares(part), xrayed & part);
    }
}

// The king's way out against the plain geometry, White in check or not:
// a neighbour free of white men and, with the king lifted, not attacked.
TEST(AttackTests, KingStepOutAgreesWithPlainGeometry) {
    std::mt19937 rng(20261229);
    int checks = 0;
    for (int round = 0; round < 3000; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 3 + round % 18);
        if (oracle::InCheck(b, false)) continue;
        TestPosition tp(oracle::ToFen(b));
        if (round % 2) tp->m_bPieceSquaresValid = 0;
        oracle::Board lifted = b;
        const int king = oracle::KingSquare(b, true);
        lifted[king] = 0;
        bool expected = false;
        for (int s = 0; s < 64 && !expected; ++s)
            expected = KingDistance(s, king) == 1 && !oracle::IsColour(lifted[s], true) &&
                       !oracle::IsAttackedBy(lifted, s, false) &&
                       KingDistance(s, oracle::KingSquare(b, false)) > 1;
        checks += oracle::InCheck(b, true);
        const TChessboard before = *tp;
        SCOPED_TRACE(oracle::ToFen(b));
        ASSERT_EQ(tp->CanWhiteKingStepOut(), expected);
        ASSERT_EQ(tp->HasWhiteKingFlightSquare(), expected);
        ASSERT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp),
                              sizeof before),
                  0);
    }
    EXPECT_GT(checks, 100);
}

TEST(AttackTests, EmptiedSquareWrappers) {
    TChessboard b = Position("4k3/8/8/8/8/8/4N3/4RK2");
    EXPECT_FALSE(ByWhite(b, "e4"));
    EXPECT_TRUE(b.IsSquareAttackedByWhiteWithSquareEmptied(4, 3, Sq("e2")));
    EXPECT_EQ(b.m_aSquares[Sq("e2")], WN);
    TChessboard black = Position("4r1k1/8/8/8/4p3/8/8/K7");
    EXPECT_FALSE(black.IsSquareAttackedByBlackExceptKing(4, 0));
    EXPECT_TRUE(black.IsSquareAttackedByBlackExceptKingWithSquareEmptied(4, 0, Sq("e4")));
    EXPECT_TRUE(black.IsSquareAttackedByBlackWithSquareEmptied(4, 0, Sq("e4")));
    EXPECT_EQ(black.m_aSquares[Sq("e4")], BP);
}

TEST(AttackTests, XRayThroughOwnPieces) {
    // Listed rook a1, white bishop a5, target a8.
    TChessboard b = Position("k7/8/8/B7/8/8/8/R3K3");
    EXPECT_FALSE(ByWhite(b, "a8"));
    EXPECT_TRUE(b.IsSquareAttackedByWhiteWithXRay(0, 7));
    // A black pawn blocks even the x-ray.
    TChessboard blocked = Position("k7/8/8/p7/8/8/8/R3K3");
    EXPECT_FALSE(blocked.IsSquareAttackedByWhiteWithXRay(0, 7));
    // Two pieces between: the table path says no, the scanning path yes.
    TChessboard two = Position("7k/8/8/8/R3K1N1/8/8/8");
    two.m_aSquares[Sq("h4")] = 0;
    two.m_aSquares[Sq("g4")] = 0;
    two.m_aSquares[Sq("b4")] = WN;
    ASSERT_TRUE(two.TrySetUpFromSquares(true));
    ASSERT_TRUE(two.m_bPieceSquaresValid);
    EXPECT_FALSE(two.IsSquareAttackedByWhiteWithXRay(6, 3));
    two.m_bPieceSquaresValid = 0;
    EXPECT_TRUE(two.IsSquareAttackedByWhiteWithXRay(6, 3));
}

TEST(AttackTests, DoesPieceAttackSquare) {
    TChessboard b = Position("4k3/8/8/4p3/4P3/8/8/R3K3");
    EXPECT_TRUE(b.DoesPieceAttackSquare(Sq("d5"), Sq("e4")));
    EXPECT_FALSE(b.DoesPieceAttackSquare(Sq("e5"), Sq("e4")));
    EXPECT_TRUE(b.DoesPieceAttackSquare(Sq("d4"), Sq("e5")));
    EXPECT_TRUE(b.DoesPieceAttackSquare(Sq("a8"), Sq("a1")));
    EXPECT_FALSE(b.DoesPieceAttackSquare(Sq("f1"), Sq("a1"))) << "the king is in the way";
    EXPECT_TRUE(b.DoesPieceAttackSquareWithSquareEmptied(Sq("f1"), Sq("a1"), Sq("e1")));
    EXPECT_FALSE(b.DoesPieceAttackSquare(Sq("a1"), Sq("c3"))) << "empty square attacks nothing";
    // By the distance rules a piece's own square counts, for the line pieces
    // as for the king.
    EXPECT_TRUE(b.DoesPieceAttackSquare(Sq("a1"), Sq("a1")));
    EXPECT_TRUE(b.DoesPieceAttackSquare(Sq("e1"), Sq("e1")));
    EXPECT_FALSE(b.DoesPieceAttackSquare(Sq("e4"), Sq("e4"))) << "a pawn's file distance must be 1";
}

TEST(AttackTests, RayProbesAndKingStepOut) {
    TChessboard b = Position("4k3/8/8/8/8/1r6/PP6/K7");
    EXPECT_TRUE(b.IsBlackRookOrQueenFirstOnRay(2, 2, -1, 0));
    EXPECT_FALSE(b.IsWhiteRookOrQueenFirstOnRay(2, 2, -1, 0));
    EXPECT_FALSE(b.IsBlackRookOrQueenFirstOnRay(1, 0, 0, 1)) << "the white pawn on b2 comes first";
    // King a1, white pieces on a2 and b1, black rook on b8: b2 is the only way out and is attacked.
    TChessboard boxed = Position("1r2k3/8/8/8/8/8/P7/KN6");
    EXPECT_FALSE(boxed.CanWhiteKingStepOut());
    EXPECT_EQ(boxed.m_aSquares[Sq("a1")], WK);
    TChessboard free = Position("4k3/8/8/8/8/8/P7/KN6");
    EXPECT_TRUE(free.CanWhiteKingStepOut());
    // A black pawn carrying the set-up mark still takes b2.
    TChessboard marked = Position("4k3/8/8/8/8/2p5/P7/KN6");
    EXPECT_FALSE(marked.CanWhiteKingStepOut());
    marked.m_aSquares[Sq("c3")] = BP | MARK;
    EXPECT_TRUE(marked.IsSquareAttackedByBlack(1, 1));
    EXPECT_FALSE(marked.CanWhiteKingStepOut());
    TChessboard diag = Position("4k3/8/5q2/8/8/8/8/B3K3");
    EXPECT_EQ(diag.FindWhiteBishopOrQueenOnRay(5, 5, -1, -1), Sq("a1"));
    EXPECT_EQ(diag.FindWhiteBishopOrQueenOnRay(0, 0, 1, 1), kNoSquare);
}

TEST(LinesAndPins, ImmobilisedByPin) {
    struct Case {
        const char* fen;
        const char* square;
        bool black;
        bool expected;
    } cases[] = {
        {"4k3/4n3/8/8/8/8/8/K3R3", "e7", true, true},   // knight pinned on the file
        {"4k3/4r3/8/8/8/8/8/K3R3", "e7", true, false},  // rook moves along the file
        {"4k3/4p3/8/8/8/8/8/K3Q3", "e7", true, false},  // pawn can advance on the file
        {"k7/1p6/2B5/8/8/8/8/7K", "b7", true, true},    // pawn pinned on a diagonal counts as immobilised
        {"4r2k/8/8/8/8/8/4P3/4K3", "e2", false, false}, // white pawn can advance
        {"7k/8/8/8/8/8/8/K2N3r", "d1", false, true},    // white knight pinned on the rank
    };
    for (const auto& c : cases) {
        TChessboard b = Position(c.fen);
        uint8_t s = Sq(c.square);
        bool result = c.black ? b.IsBlackPieceImmobilisedByPin(FileOf(s), RankOf(s))
                              : b.IsWhitePieceImmobilisedByPin(FileOf(s), RankOf(s));
        EXPECT_EQ(result, c.expected) << c.fen;
    }
}

TEST(LinesAndPins, PinLinesAndBreakingPins) {
    TChessboard b = Position("4k3/4n3/8/8/8/8/8/K3R3");
    EXPECT_TRUE(b.IsPinLineToBlackKing(4, 6));
    EXPECT_TRUE(b.IsAlignedPinLineToBlackKing(Sq("e7")));
    EXPECT_FALSE(b.IsAlignedPinLineToBlackKing(Sq("d6")));
    EXPECT_TRUE(b.DoesBlackMoveBreakPin(Sq("e7"), Sq("c6")));
    // A rook pinned on a file may move along it.
    TChessboard rook = Position("4k3/4r3/8/8/8/8/8/K3R3");
    EXPECT_FALSE(rook.DoesBlackMoveBreakPin(Sq("e7"), Sq("e3")));
    EXPECT_TRUE(rook.DoesBlackMoveBreakPin(Sq("e7"), Sq("d7")));
    // Pieces on an edge can be pinned only along that edge.
    TChessboard edge = Position("7k/8/8/8/8/8/8/K2B3r");
    EXPECT_TRUE(edge.DoesWhiteMoveBreakPin(Sq("d1"), Sq("e2")));
    TChessboard notEdge = Position("7k/8/8/8/8/1K6/8/3B3r");
    EXPECT_FALSE(notEdge.DoesWhiteMoveBreakPin(Sq("d1"), Sq("e2")));
}

TEST(LinesAndPins, LeavingPieceDiscoversCheckOnlyForTheLinesKind) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool discovers;
    };
    const Case cases[] = {
        {"knight leaves the file, rook behind", "4k3/8/8/4N3/8/8/8/K3R3", "e5", "c6", true},
        {"the piece stays on the file", "4k3/8/8/4R3/8/8/8/K3R3", "e5", "e3", false},
        {"a bishop behind on a file", "4k3/8/8/4N3/8/8/8/K3B3", "e5", "c6", false},
        {"a black piece shields the king", "4k3/4p3/8/4N3/8/8/8/K3R3", "e5", "c6", false},
        {"knight leaves the diagonal, queen behind", "4k3/8/2N5/8/Q7/8/8/K7", "c6", "d4", true},
        {"a rook behind on a diagonal", "4k3/8/2N5/8/R7/8/8/K7", "c6", "d4", false},
        {"the piece is on no line with the king", "4k3/8/8/8/8/2N5/8/K3R3", "c3", "d5", false},
    };
    for (const Case& c : cases) {
        TChessboard b = Position(c.fen);
        EXPECT_EQ(b.DoesWhitePieceLeavingDiscoverCheck(Sq(c.from), Sq(c.to)), c.discovers) << c.name;
    }
}

TEST(LinesAndPins, EnPassantExposureAndDiscovery) {
    // White king a5, pawn b5, black pawn c5 just from c7, black rook h5.
    TestPosition exposed("4k3/8/8/KPp4r/8/8/8/8", 1);
    exposed.SetLastMove("c7", "c5");
    EXPECT_TRUE(exposed->DoesWhiteMoveExposeOwnKing(Mv("b5", "c6")));
    EXPECT_EQ(exposed->m_aSquares[Sq("b5")], WP);
    TestPosition shielded("4k3/8/8/KPp2P1r/8/8/8/8", 1);
    shielded.SetLastMove("c7", "c5");
    EXPECT_FALSE(shielded->DoesWhiteMoveExposeOwnKing(Mv("b5", "c6")));
    // The capture opens the long diagonal from a1 to h8.
    TestPosition discovered("7k/8/8/3Pp3/8/8/8/B3K3", 1);
    discovered.SetLastMove("e7", "e5");
    EXPECT_TRUE(discovered->DoesWhiteMoveDiscoverCheck(Mv("d5", "e6")));
    EXPECT_EQ(discovered->m_aSquares[Sq("d5")], WP);
    EXPECT_EQ(discovered->m_aSquares[Sq("e5")], BP);
    // Black's capture exposing its king along the fourth rank.
    TestPosition black("8/8/8/8/k2Pp2R/8/8/4K3", 2);
    black.SetLastMove("d2", "d4");
    EXPECT_TRUE(black->DoesBlackMoveExposeOwnKing(Mv("e4", "d3")));
}

TEST(LinesAndPins, CanWhitePieceMoveToSquareAndPaths) {
    TChessboard b = Position("4k3/8/8/8/8/8/2B5/K6r");
    EXPECT_TRUE(b.CanWhitePieceMoveToSquare(Sq("c2"), Sq("e4")));
    EXPECT_FALSE(b.CanWhitePieceMoveToSquare(Sq("c2"), Sq("c3")));
    TChessboard pinned = Position("4k3/8/8/8/8/8/8/K1B4r");
    EXPECT_FALSE(pinned.CanWhitePieceMoveToSquare(Sq("c1"), Sq("d2")));
    EXPECT_TRUE(b.IsPathClearWithSquareEmptied(2, 1, 2, 0, 2, 4)) << "c2 counts as empty";
    EXPECT_FALSE(b.IsPathClearWithSquareEmptied(7, 7, 2, 0, 2, 4));
    EXPECT_EQ(b.m_aSquares[Sq("c2")], WB);
    EXPECT_TRUE(b.IsPathClearWithSquareEmptied(7, 7, 0, 0, 1, 2)) << "a knight jump";
    EXPECT_FALSE(b.IsPathClearWithSquareEmptied(7, 7, 0, 0, 4, 3)) << "not on one line";
}

// The path test with a piece put on an empty square: blocked only when the
// square lies between the two ends; the square is empty again afterwards.
TEST(LinesAndPins, IsPathClearWithPieceOnSquare) {
    TChessboard b = Position("4k3/8/8/8/8/8/8/K7");
    const struct { const char* square; bool clear; } cases[] = {{"c3", false}, {"b2", false}, {"f6", true},
                                                               {"a2", true}, {"e5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.square);
        EXPECT_EQ(b.IsPathClearWithPieceOnSquare(0, 0, 5, 5, WP, Sq(c.square)), c.clear) << "a1-f6";
        EXPECT_EQ(b.m_aSquares[Sq(c.square)], 0);
    }
}

// The set forms of the white attack test (open squares for the black king)
// answer as the square-by-square test and as the rules model, for single
// squares and for random sets, with the officer table and without it.
TEST(AttackTests, SquareSetFormAgreesWithSquareTestAndRulesModel) {
    std::mt19937 rng(2027);
    int tables = 0, freeSets = 0, attackedSets = 0;
    for (int round = 0; round < 3000; ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 20);
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        TChessboard listed, scanned;
        if (!SetUpWithAndWithoutTable(fen, listed, scanned)) continue;
        tables += listed.m_bPieceSquaresValid;
        for (const TChessboard* b : {&listed, &scanned}) {
            for (int s = 0; s < 64; ++s) {
                const bool attacked = b->IsSquareAttackedByWhite(FileOf(s), RankOf(s));
                const bool open = !attacked && !oracle::IsBlack(board[s]);
                ASSERT_EQ(b->IsAnySquareOpenToBlackKing(uint64_t(1) << s), open) << "square " << s;
                if (board[s] != WK) {
                    ASSERT_EQ(attacked, oracle::IsAttackedBy(board, s, true)) << "square " << s;
                }
            }
            for (int trial = 0; trial < 8; ++trial) {
                const uint64_t set = uint64_t(rng()) << 32 ^ rng() ^ (trial % 2 ? uint64_t(rng()) << 17 : 0);
                const uint64_t sparse = set & (uint64_t(rng()) << 32 | rng()) & (uint64_t(rng()) << 32 | rng());
                uint64_t kingSteps = 0; // the sets the check-escape test asks about
                const int king = oracle::KingSquare(board, false);
                for (int s = 0; s < 64; ++s)
                    if (KingDistance(s, king) == 1 && (set >> s & 1)) kingSteps |= uint64_t(1) << s;
                for (uint64_t squares : {set, sparse, kingSteps}) {
                    uint64_t open = 0;
                    for (int s = 0; s < 64; ++s)
                        if ((squares >> s & 1) && !oracle::IsBlack(board[s]) &&
                            !b->IsSquareAttackedByWhite(FileOf(s), RankOf(s)))
                            open |= uint64_t(1) << s;
                    const bool expected = open != 0;
                    ASSERT_EQ(b->IsAnySquareOpenToBlackKing(squares), expected) << std::hex << squares;
                    ASSERT_EQ(b->SquaresOpenToBlackKing(squares), open) << std::hex << squares;
                    (expected ? freeSets : attackedSets)++;
                }
            }
        }
    }
    EXPECT_GT(tables, 1000);
    EXPECT_GT(freeSets, 1000);
    EXPECT_GT(attackedSets, 1000);
}

TEST(AttackTests, BoardReadAsSquareSetsAgreesSquareBySquare) {
    // Every piece code on every square, the extra bits of the code included:
    // the word-wise and vector readings must each see exactly their bit.
    std::mt19937 rng(44);
    EXPECT_EQ(attack_tables::CountSquares(0), 0);
    EXPECT_EQ(attack_tables::CountSquares(~uint64_t(0)), 64);
    EXPECT_EQ(attack_tables::CountSquares(uint64_t(1) << 63), 1);
    const uint8_t codes[] = {0, WP, WN, WB, WR, WQ, WK, BP, BN, BB, BR, BQ, BK, uint8_t(BB | 0x04), uint8_t(WP | 0x20)};
    for (int round = 0; round < 400; ++round) {
        TChessboard b{};
        // Odd rounds are sparse, so that a code's first square lies anywhere.
        for (int s = 0; s < 64; ++s)
            b.m_aSquares[s] = (round % 2 && rng() % 8) ? 0 : codes[rng() % std::size(codes)];
        uint64_t white = 0, black = 0, occupied = 0, pawns = 0, knights = 0;
        for (int s = 0; s < 64; ++s) {
            const uint8_t c = b.m_aSquares[s];
            if (c & WHITE) white |= uint64_t(1) << s;
            if (c & BLACK) black |= uint64_t(1) << s;
            if (c) occupied |= uint64_t(1) << s;
            if (c == WP) pawns |= uint64_t(1) << s;
            if (c == WN) knights |= uint64_t(1) << s;
        }
        ASSERT_EQ(SquaresOfColour(b, WHITE), white) << round;
        ASSERT_EQ(SquaresOfColour(b, BLACK), black) << round;
        const attack_tables::TSquareSets sets = attack_tables::ReadSquareSets(b.m_aSquares);
        ASSERT_EQ(sets.occupied, occupied) << round;
        ASSERT_EQ(sets.black, black) << round;
        ASSERT_EQ(sets.whitePawns, pawns) << round;
        ASSERT_EQ(sets.whiteKnights, knights) << round;
        ASSERT_EQ(attack_tables::ReadOccupied(b.m_aSquares), occupied) << round;
        int pieces = 0;
        for (int s = 0; s < 64; ++s) pieces += b.m_aSquares[s] != 0;
        ASSERT_EQ(attack_tables::CountSquares(occupied), pieces) << round;
        for (const uint8_t code : codes) {
            uint8_t first = kNoSquare;
            for (int s = 63; s >= 0; --s)
                if (b.m_aSquares[s] == code) first = uint8_t(s);
            ASSERT_EQ(FirstSquareHolding(b, code), first) << round << " code " << int(code);
        }
        for (const uint8_t colour : {WHITE, BLACK}) {
            uint8_t first = kNoSquare;
            uint64_t officers = 0;
            for (int s = 63; s >= 0; --s) {
                const uint8_t c = b.m_aSquares[s];
                if ((c & colour) && (c & 0x1F) != PK_KING && (c & 0x1F) != PK_PAWN) {
                    first = uint8_t(s);
                    officers |= uint64_t(1) << s;
                }
            }
            ASSERT_EQ(OfficerSquares(b, colour), officers) << round << " colour " << int(colour);
            ASSERT_EQ(FirstOfficerSquare(b, colour), first) << round << " colour " << int(colour);
        }
    }
}

TEST(AttackTests, WhiteQueenSquareTrustsTheTableOnlyWhileItHoldsTheQueen) {
    // Queens on d1 and h8: the table names h8, the scan from a1 finds d1.
    struct Case {
        bool valid;
        uint8_t entry;
        bool queenOnH8, queenOnD1;
        uint8_t expected;
    };
    const Case cases[] = {
        {true, 63, true, true, 63},       // a complete table is read as it stands
        {true, 63, false, true, 3},       // a stale entry falls back to the scan
        {false, 63, true, true, 3},       // an incomplete table is not read
        {true, kNoSquare, true, true, 3}, // no entry: the scan
        {true, kNoSquare, false, false, kNoSquare},
    };
    for (const Case& c : cases) {
        TChessboard b{};
        if (c.queenOnD1) b.m_aSquares[3] = WQ;
        if (c.queenOnH8) b.m_aSquares[63] = WQ;
        b.m_aSquares[4] = WK;
        b.m_aSquares[60] = BK;
        b.m_bPieceSquaresValid = c.valid;
        b.m_aWhitePieceSquares[WPS_QUEEN] = c.entry;
        EXPECT_EQ(WhiteQueenSquare(b), c.expected)
            << c.valid << " " << int(c.entry) << " " << c.queenOnH8;
    }
}
