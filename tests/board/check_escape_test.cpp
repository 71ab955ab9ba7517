// The check-escape (mate) test, the black blocker search and the flight
// test: hand-made positions plus cross-checks against the naive rules model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Side to move follows from the parity of the plies left: an even count is Black to move, an odd
// one White. The walk test further down relies on the same rule with 100 and 101.
constexpr int kBlackToMove = 2;

// One row of the escape table. With lastFrom null no last move is set, and lastTo is not read.
struct EscapeCase {
    const char* label;
    const char* fen;
    const char* lastFrom; // White's last move, or nullptr
    const char* lastTo;
    bool escapes;
};

// The last move is part of the input, not only the placement: 8/8/4ppp1/5kp1/2NpPpp1/8/8/4RR1K is
// an escape after e2-e4, because d4 takes on e3, and mate after e3-e4. The f4 pawn cannot stand in
// for d4 while the rook on f1 pins it to the king on f5.
TEST(CheckEscape, HandMadePositions) {
    const EscapeCase cases[] = {
        {"double check: blocked and attacked neighbours, checkers capturable", "R6k/1b3Npp/8/8/8/2K5/8/5r2",
         nullptr, nullptr, false},
        {"smothered king: the rook takes the knight", "6nk/5Npp/8/8/8/2K5/8/5r2", nullptr, nullptr, true},
        {"smothered king, nothing takes the knight", "6nk/5Npp/8/8/8/2K5/8/8", nullptr, nullptr, false},
        {"knight check with a free corner neighbour", "7k/5N1p/6p1/8/8/8/8/K7", nullptr, nullptr, true},
        {"rook check: the square behind the king is covered", "8/8/1R6/R5k1/1R6/8/8/K7", nullptr, nullptr,
         false},
        {"rook check: a piece beyond the checker takes it despite the rook behind",
         "3rkr2/3p1p2/8/4R3/8/4r3/8/4R2K", nullptr, nullptr, true},
        {"rook check: nothing beyond the checker", "3rkr2/3p1p2/8/4R3/8/8/8/7K", nullptr, nullptr, false},
        {"pinned bishop may not take the checker", "R3k3/4pp2/1Nb5/8/B7/8/7K/8", nullptr, nullptr, false},
        {"unpinned bishop takes the checker", "R3k3/4pp2/1Nb5/8/8/8/7K/8", nullptr, nullptr, true},
        {"pawn pinned on the file, a knight later in the scan takes", "3rkb2/3ppp2/3N4/1n6/8/8/8/4R2K", nullptr,
         nullptr, true},
        {"pawn pinned on the file, no other capturer", "3rkb2/3ppp2/3N4/8/8/8/8/4R2K", nullptr, nullptr, false},
        {"interposition by a pawn's double step", "8/2p5/1R6/R6k/1R6/8/8/K7", nullptr, nullptr, true},
        {"no interposition without the pawn", "8/8/1R6/R6k/1R6/8/8/K7", nullptr, nullptr, false},
        {"en passant takes the checking pawn", "8/8/4ppp1/5kp1/2NpPpp1/8/8/4RR1K", "e2", "e4", true},
        {"en passant only after the double step", "8/8/4ppp1/5kp1/2NpPpp1/8/8/4RR1K", "e3", "e4", false},
        {"en passant by a pawn pinned on the king's file", "8/8/4ppp1/5kp1/2N1Ppp1/8/8/4RR1K", "e2", "e4",
         false},
        {"en passant by the unpinned pawn below the king", "8/8/4ppp1/5kp1/2N1Ppp1/8/8/4R2K", "e2", "e4",
         true},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kBlackToMove);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        // Precondition of the escape test: Black must be in check. A mistyped row would otherwise
        // be judged on a question that does not apply to it.
        ASSERT_NE(tp->m_nBlackChecker, kNoSquare);
        // Snapshot for the byte comparison below, so a piece that is lifted or moved during the
        // test and not put back shows up even when the answer is right.
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackEscapeCheck(), c.escapes);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "position changed";
    }
}

TEST(CheckEscape, DoubleCheckIsSeen) {
    TestPosition tp("R6k/1b3Npp/8/8/8/2K5/8/5r2", kBlackToMove);
    // 64 is one past the last square index, 63, and stands for more than one checker. Here the
    // rook on a8 checks along the rank and the knight on f7 checks as well, so no single square
    // could be stored.
    EXPECT_EQ(tp->m_nBlackChecker, 64);
}

// One row of the blocker table: the empty square to be reached and the black piece that should be
// named for it.
struct BlockerCase {
    const char* label;
    const char* fen;
    const char* square;
    const char* expected; // nullptr: none
};

// These rows fix which piece is named when several could go, so they also pin the scan order: both
// c6 and e6 reach d4, and c6 is expected. The randomized test is looser and accepts a piece as
// long as its move is legal.
TEST(BlackBlocker, HandMadePositions) {
    const BlockerCase cases[] = {
        {"pinned pawn skipped, knight found next", "8/R3p2k/8/2n5/8/8/8/K7", "e6", "c5"},
        {"double step", "7k/4p3/8/8/8/8/8/K7", "e5", "e7"},
        {"no double step over a piece", "7k/4p3/4P3/8/8/8/8/K7", "e5", nullptr},
        {"pinned bishop ends its diagonal", "K7/8/3B4/6q1/5b2/8/7k/8", "d2", nullptr},
        {"unpinned bishop found", "K7/8/8/6q1/5b2/8/7k/8", "d2", "f4"},
        {"rook pinned on a file moves along it", "4k3/8/4r3/8/8/8/8/K3R3", "e3", "e6"},
        {"rook pinned on a file may not leave it", "4k3/8/4r3/8/8/8/8/K3R3", "c6", nullptr},
        {"the king is never the answer", "8/8/8/8/8/8/3k4/K7", "d3", nullptr},
        {"pinned knight skipped", "4k3/4n3/8/8/8/8/8/K3R3", "d5", nullptr},
        {"knights in ascending jump order", "7k/8/2n1n3/8/8/8/8/K7", "d4", "c6"},
        {"queen on a file", "7k/8/8/3q4/8/8/8/K7", "d2", "d5"},
    };
    for (const BlockerCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kBlackToMove);
        // 0xEE lies outside the 0 to 7 range of files and ranks, so an unchanged pair proves that
        // a failed search wrote nothing.
        uint8_t pair[2] = {0xEE, 0xEE};
        const uint8_t s = Sq(c.square);
        const bool found = tp->FindUnpinnedBlackBlockerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), pair);
        if (!c.expected) {
            EXPECT_FALSE(found);
            EXPECT_EQ(pair[0], 0xEE);
            EXPECT_EQ(pair[1], 0xEE);
        } else {
            ASSERT_TRUE(found);
            // The answer comes back as file first, then rank, the same order as the arguments.
            EXPECT_EQ(SquareOf(pair[0], pair[1]), Sq(c.expected));
        }
    }
}

TEST(FlightSquare, LiftsThePieceOnTheSquare) {
    // Rook a5 checks along the 5th rank; h5 only counts as attacked with the king lifted.
    TestPosition mated("8/8/1R6/R5k1/1R6/8/8/K7", kBlackToMove);
    const TChessboard before = *mated;
    // File and rank count from 0, so (6, 4) is g5, the king's own square. The rooks on b6 and b4
    // cover the ranks above and below, and a5 covers f5 and h5.
    EXPECT_FALSE(mated->HasFlightSquareFrom(6, 4));
    EXPECT_EQ(0, std::memcmp(&before, &*mated, sizeof(TChessboard)));
    // Without the rook on b4 the fourth rank is open, so f4, g4 and h4 become flights.
    TestPosition free("8/8/1R6/R5k1/8/8/8/K7", kBlackToMove);
    EXPECT_TRUE(free->HasFlightSquareFrom(6, 4));
    // Own pieces are no flight squares; a white piece is, when unprotected.
    TestPosition corner("6nk/6pp/8/8/8/8/8/K7", kBlackToMove);
    // (7, 7) is h8. Its three neighbours g8, g7 and h7 hold black pieces, which leaves no square
    // to go to.
    EXPECT_FALSE(corner->HasFlightSquareFrom(7, 7));
    TestPosition capture("6Nk/6pp/8/8/8/8/8/K7", kBlackToMove);
    EXPECT_TRUE(capture->HasFlightSquareFrom(7, 7));
}

// ---- Randomized cross-checks ----

// A random board with Black to move; when a white pawn could just have made a
// double step without leaving Black in check before it, that is sometimes
// taken as White's last move.
struct RandomCase {
    oracle::Board board;
    // -1 in both fields means that no double step is assumed as White's last move; otherwise they
    // hold its start and target squares.
    int epFrom = -1, epTo = -1;
};

// Returns false when White is in check, since that cannot happen with Black to move. On success
// the en passant fields may still be -1.
bool MakeRandomCase(std::mt19937& rng, int men, RandomCase& out) {
    out.board = oracle::RandomBoard(rng, men);
    out.epFrom = out.epTo = -1;
    if (oracle::InCheck(out.board, true)) return false;
    // The coin is thrown before each file, so the search often stops early: file a is looked at in
    // about half of the cases, file b in at most a quarter. That keeps a good share of cases
    // without a last move.
    for (int f = 0; f < 8 && rng() % 2; ++f) {
        const int to = SquareOf(f, 3), mid = SquareOf(f, 2), from = SquareOf(f, 1);
        if (out.board[to] != WP || out.board[mid] || out.board[from]) continue;
        // Takes the double step back. If Black was already in check then, Black would have left
        // that check standing on the previous move, so this history is impossible and the next
        // file is tried.
        oracle::Board before = out.board;
        before[to] = 0;
        before[from] = WP;
        if (oracle::InCheck(before, false)) continue;
        out.epFrom = from;
        out.epTo = to;
        break;
    }
    return true;
}

// Checks the test against the model; false when the case does not apply
// (White in check, Black not in check).
bool CrossCheckEscape(const RandomCase& rc, int& mates) {
    if (oracle::InCheck(rc.board, true) || !oracle::InCheck(rc.board, false)) return false;
    const std::string fen = oracle::ToFen(rc.board);
    SCOPED_TRACE(fen + (rc.epTo >= 0 ? " after " + oracle::SquareName(rc.epFrom) + "-" + oracle::SquareName(rc.epTo)
                                     : ""));
    TestPosition tp(fen, kBlackToMove);
    if (rc.epTo >= 0) tp.SetLastMove(oracle::SquareName(rc.epFrom).c_str(), oracle::SquareName(rc.epTo).c_str());
    // The model wants the square the pawn skipped, one rank or 8 squares below its target: e3 for
    // a pawn that went to e4. Black escapes exactly when the model finds a legal move.
    const bool expected = !oracle::LegalMoves(rc.board, false, rc.epTo >= 0 ? rc.epTo - 8 : -1).empty();
    // Counts by the model's verdict, not the engine's, so the minimum numbers in the callers stay
    // meaningful when the engine is wrong.
    mates += !expected;
    const TChessboard before = *tp;
    // EXPECT is needed here because the fatal ASSERT macros do not compile in a function that
    // returns a value. The callers end their loops through HasFailure() instead.
    EXPECT_EQ(tp->CanBlackEscapeCheck(), expected);
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    return true;
}

TEST(CheckEscape, AgreesWithTheRulesModel) {
    std::mt19937 rng(777);
    int inCheck = 0, mates = 0;
    // Stops at the first failure so that one fault does not flood the output with thousands of
    // traces. The fixed seed makes the same boards come up again on the next run.
    for (int round = 0; round < 100000 && inCheck < 8000 && !HasFailure(); ++round) {
        RandomCase rc;
        if (MakeRandomCase(rng, 3 + round % 12, rc) && CrossCheckEscape(rc, mates)) ++inCheck;
    }
    // Guards against an empty success: if the board generator changed and gave few checks or
    // mates, the comparisons above would pass without having tested much.
    EXPECT_GT(inCheck, 4000);
    EXPECT_GT(mates, 100);
}

// A white pawn has just made its double step and checks the black king; black
// pawns often stand beside it.
TEST(CheckEscape, AgreesWithTheRulesModelAfterDoubleSteps) {
    std::mt19937 rng(31337);
    int cases = 0, mates = 0, escapesByPawn = 0;
    for (int round = 0; round < 200000 && cases < 20000 && !HasFailure(); ++round) {
        RandomCase rc;
        rc.board = oracle::RandomBoard(rng, 12 + round % 20);
        const int f = int(rng() % 8);
        // Puts the king on a file next to the pawn, where a pawn on the fourth rank attacks the
        // fifth. A pawn on e4 gets the king on d5 or f5; on the edge files there is just one
        // choice, b for a and g for h.
        const int kf = f == 0 ? 1 : f == 7 ? 6 : f + (rng() % 2 ? 1 : -1);
        oracle::Board& b = rc.board;
        // The random board brings its own kings. They must go before the new ones are placed, or a
        // side would have two.
        for (int s = 0; s < 64; ++s)
            if (b[s] == BK || b[s] == WK) b[s] = 0;
        // The start square and the skipped square have to be empty after a double step.
        b[SquareOf(f, 1)] = b[SquareOf(f, 2)] = 0;
        b[SquareOf(f, 3)] = WP;
        b[SquareOf(kf, 4)] = BK;
        // Each neighbour square that exists gets a black pawn with a chance of two in three, which
        // makes en passant captures frequent.
        for (int side = -1; side <= 1; side += 2)
            if (f + side >= 0 && f + side <= 7 && rng() % 3) b[SquareOf(f + side, 3)] = BP;
        int wk;
        // Draws until the square is empty and not adjacent to the black king, as kings may not
        // touch.
        do wk = int(rng() % 64);
        while (b[wk] || KingDistance(wk, SquareOf(kf, 4)) < 2);
        b[wk] = WK;
        oracle::Board before = b;
        before[SquareOf(f, 3)] = 0;
        before[SquareOf(f, 1)] = WP;
        // After this filter the pawn is the sole checker. The king stands one file and three ranks
        // from the square the pawn left, so no line to it can have been opened by the move.
        if (oracle::InCheck(before, false)) continue;
        rc.epFrom = SquareOf(f, 1);
        rc.epTo = SquareOf(f, 3);
        int matesBefore = mates;
        // Black is in check from the pawn by construction, so a refusal here means that White is
        // in check.
        if (!CrossCheckEscape(rc, mates)) continue;
        ++cases;
        // An unchanged mate count means that the model found a legal move, so the list below is
        // not empty and onlyEp cannot stay true by default.
        if (mates == matesBefore) {
            // Escapes that only the capture en passant provides.
            const auto legal = oracle::LegalMoves(b, false, rc.epTo - 8);
            bool onlyEp = true;
            for (const auto& m : legal) onlyEp = onlyEp && m.enPassant;
            escapesByPawn += onlyEp;
        }
    }
    EXPECT_GT(cases, 10000);
    EXPECT_GT(mates, 40);
    // These are the cases that would be reported as mate if the engine overlooked the en passant
    // capture.
    EXPECT_GT(escapesByPawn, 200);
}

TEST(BlackBlocker, AgreesWithTheRulesModel) {
    std::mt19937 rng(4242);
    int found = 0, tested = 0;
    for (int round = 0; round < 3000; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 14);
        // With Black in check the legal moves would be limited to replies to that check, and the
        // list could not tell which unpinned pieces reach a given square.
        if (oracle::InCheck(b, true) || oracle::InCheck(b, false)) continue;
        const std::string fen = oracle::ToFen(b);
        TestPosition tp(fen, kBlackToMove);
        const auto legal = oracle::LegalMoves(b, false, -1);
        for (int t = 0; t < 64; ++t) {
            // A blocker moves to an empty square; captures are outside this search.
            if (b[t]) continue;
            SCOPED_TRACE(fen + " square " + oracle::SquareName(t));
            bool expected = false;
            for (const auto& m : legal)
                if (m.to == t && b[m.from] != BK) expected = true;
            uint8_t pair[2] = {0xEE, 0xEE};
            const bool got = tp->FindUnpinnedBlackBlockerExceptKing(int8_t(FileOf(t)), int8_t(RankOf(t)), pair);
            ASSERT_EQ(got, expected);
            ++tested;
            if (!got) continue;
            ++found;
            // When several pieces can go to the square the model does not say which one to name,
            // so the named piece is checked for a legal move there instead of being compared with
            // a fixed answer.
            const int from = SquareOf(pair[0], pair[1]);
            bool listed = false;
            for (const auto& m : legal)
                if (m.from == from && m.to == t) listed = true;
            ASSERT_TRUE(listed) << "named piece " << oracle::SquareName(from) << " cannot go there";
        }
    }
    EXPECT_GT(found, 1000);
    EXPECT_GT(tested, 10000);
}

TEST(FlightSquare, AgreesWithTheRulesModel) {
    std::mt19937 rng(99);
    int withFlight = 0, without = 0;
    for (int round = 0; round < 4000; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 16);
        if (oracle::InCheck(b, true)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen);
        TestPosition tp(fen, kBlackToMove);
        const int king = oracle::KingSquare(b, false);
        // The king must not shield the squares behind it. With a rook on a5 and the king on g5, h5
        // looks unattacked until the king is taken off the board.
        oracle::Board lifted = b;
        lifted[king] = 0;
        bool expected = false;
        for (int s = 0; s < 64; ++s)
            if (KingDistance(s, king) == 1 && !oracle::IsBlack(b[s]) && !oracle::IsAttackedBy(lifted, s, true))
                expected = true;
        ASSERT_EQ(tp->HasFlightSquareFrom(int8_t(FileOf(king)), int8_t(RankOf(king))), expected);
        (expected ? withFlight : without)++;
    }
    EXPECT_GT(without, 100);
    EXPECT_GT(withFlight, 100);
}

} // namespace

namespace {

// Copies the squares byte for byte, which works only while the engine and the model use the same
// one-byte piece codes and the same square order.
oracle::Board BoardOf(const TChessboard& b) {
    oracle::Board board;
    std::memcpy(board.data(), b.m_aSquares, 64);
    return board;
}

// A few placements of mates2000 (every 40th line) when the data folder is
// there; the perft positions always.
std::vector<std::pair<std::string, bool>> WalkStarts() {
    std::vector<std::pair<std::string, bool>> starts = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", true},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", true},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", true},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", true},
    };
    // getenv gives null when the variable is unset, and the relative fallback then depends on the
    // working directory. If the file cannot be opened the loop below does not run and the built-in
    // starts remain.
    const char* dir = std::getenv("QUORVANE_DATA_DIR");
    std::ifstream in(std::string(dir ? dir : "../shared/data") + "/mates2000.epd");
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n % 40) continue;
        // Keeps just the placement before the first space and the side letter after it. The length
        // test skips lines that end at the space, where there would be no letter to read.
        const size_t space = line.find(' ');
        if (space == std::string::npos || space + 1 >= line.size()) continue;
        starts.emplace_back(line.substr(0, space), line[space + 1] == 'w');
    }
    return starts;
}

} // namespace

// Positions reached by the engine's own generators and make-moves (so with
// the officer table kept up move by move): the king-step set test and the
// check-escape test against the rules model at every ply.
TEST(CheckEscape, AgreesWithTheRulesModelAlongPlayedLines) {
    std::mt19937 rng(5150);
    int positions = 0, inCheck = 0;
    const auto starts = WalkStarts();
    for (const auto& [fen, whiteToMove] : starts) {
        for (int game = 0; game < 12 && !HasFailure(); ++game) {
            // 101 or 100 sets the side to move by parity and leaves far more plies than the 14
            // that are played.
            TestPosition tp(fen, whiteToMove ? 101 : 100);
            TChessboard* pos = &*tp;
            for (int ply = 0; ply < 14 && !HasFailure(); ++ply) {
                const oracle::Board board = BoardOf(*pos);
                SCOPED_TRACE(oracle::ToFen(board) + " ply " + std::to_string(ply));
                // The king-step sets, with the king on its square and lifted.
                const int king = pos->BlackKingSquare();
                oracle::Board lifted = board;
                lifted[king] = 0;
                bool open = false, openLifted = false;
                for (int s = 0; s < 64; ++s) {
                    if (KingDistance(s, king) != 1 || oracle::IsBlack(board[s])) continue;
                    open = open || !oracle::IsAttackedBy(board, s, true);
                    openLifted = openLifted || !oracle::IsAttackedBy(lifted, s, true);
                }
                // Bit s stands for square s. The mask includes neighbours occupied by black
                // pieces, so the engine has to leave those out itself to match the expected value.
                uint64_t zone = 0;
                for (int s = 0; s < 64; ++s)
                    if (KingDistance(s, king) == 1) zone |= uint64_t(1) << s;
                ASSERT_EQ(pos->IsAnySquareOpenToBlackKing(zone), open);
                // Lifts the king in the square array alone and puts it back before the assertion,
                // so that the later checks see the full position.
                pos->m_aSquares[king] = 0;
                const bool gotLifted = pos->IsAnySquareOpenToBlackKing(zone);
                pos->m_aSquares[king] = BK;
                ASSERT_EQ(gotLifted, openLifted);
                ++positions;

                // The attacker scan behind the checker codes, every square, both colours.
                for (int white = 0; white < 2; ++white) {
                    const int ownKing = oracle::KingSquare(board, white != 0);
                    for (int target = 0; target < 64; ++target) {
                        // The attacking side's own king square is left out as a target.
                        if (target == ownKing) continue;
                        uint8_t expected = kNoSquare;
                        std::vector<int> listed;
                        for (int s = 0; s < 64; ++s) {
                            if (!oracle::IsColour(board[s], white != 0) || !oracle::Attacks(board, s, target)) continue;
                            // Builds the code the engine should return: kNoSquare for no attacker,
                            // the square for one, 64 for more. Attackers on 3 and 10 take it from
                            // kNoSquare to 3 to 64, and a third leaves it at 64.
                            expected = expected == kNoSquare ? uint8_t(s) : 64;
                            // The king counts as an attacker in the code but is missing from the
                            // list of pairs, so it is kept out here too.
                            if (s != ownKing) listed.push_back(s);
                        }
                        uint8_t pairs[64];
                        uint64_t count = 0;
                        const uint8_t code =
                            white ? pos->ComputeWhiteCheckerCode(int8_t(FileOf(target)), int8_t(RankOf(target)), pairs, &count)
                                  : pos->ComputeBlackCheckerCode(int8_t(FileOf(target)), int8_t(RankOf(target)), pairs, &count);
                        std::vector<int> got;
                        for (uint64_t i = 0; i < count; ++i) got.push_back(SquareOf(pairs[2 * i], pairs[2 * i + 1]));
                        // The engine's scan order is not under test here; listed is already
                        // ascending because the squares were visited in order.
                        std::sort(got.begin(), got.end());
                        ASSERT_EQ(code, expected) << "target " << target << " white " << white;
                        ASSERT_EQ(got, listed) << "target " << target << " white " << white;
                    }
                }

                if (!pos->IsWhiteToMove() && pos->m_nBlackChecker != kNoSquare) {
                    const TChessMove& last = pos->m_move;
                    // A white pawn that has moved 16 squares up has made a double step, and the
                    // target is the square between: from 12 to 28 gives 20. The piece test is
                    // needed because other pieces can also move two ranks.
                    const int ep = board[last.m_nTo] == WP && last.m_nTo == last.m_nFrom + 16 ? last.m_nTo - 8 : -1;
                    const bool expected = !oracle::LegalMoves(board, false, ep).empty();
                    const TChessboard before = *pos;
                    ASSERT_EQ(pos->CanBlackEscapeCheck(), expected);
                    ASSERT_EQ(0, std::memcmp(&before, pos, sizeof(TChessboard)));
                    ++inCheck;
                }

                // One random move made by the engine.
                TChessMove moves[kMaxMoves];
                int count = 0;
                // The generator depends on the state: one for Black, one for White in check, and
                // otherwise one call per white piece that appends behind the moves already
                // collected.
                if (!pos->IsWhiteToMove())
                    count = pos->GenerateLegalBlackMoves(moves);
                else if (pos->m_nWhiteChecker != kNoSquare)
                    count = pos->GenerateWhiteCheckEvasions(moves);
                else
                    for (int s = 0; s < 64; ++s)
                        if (IsWhitePiece(pos->m_aSquares[s])) count += pos->GenerateWhitePieceMoves(uint8_t(s), moves + count);
                std::shuffle(moves, moves + count, rng);
                // The child goes into a separate stack slot chosen by the parent's plies left, as
                // the parent has to stay intact while the child points to it.
                TChessboard* child = &pos->m_pContext->m_aBoardStack[pos->m_shPliesLeft];
                bool made = false;
                // A generated move can still be refused when it is made. The position is copied
                // afresh for each attempt, so nothing from a refused move carries over into the
                // next.
                for (int i = 0; i < count && !made; ++i) {
                    *child = *pos;
                    // Has to follow the copy, which brings along the parent's own link.
                    child->m_pParent = pos;
                    made = pos->IsWhiteToMove() ? child->MakeWhiteMove(moves[i]) : child->MakeBlackMove(moves[i], false) != 0;
                }
                // No move could be made, for example in mate or stalemate, so this game ends
                // early.
                if (!made) break;
                pos = child;
            }
        }
    }
    // Without the shared positions only the five built-in starts are walked.
    const bool shared = starts.size() > 5;
    // The five built-in starts give at most 5 * 12 * 14 = 840 positions, so 1000 can be asked for
    // only when the shared file was read.
    EXPECT_GT(positions, shared ? 1000 : 500);
    EXPECT_GT(inCheck, shared ? 50 : 10);
}
