// Safe white capturers: hand-made cases and a cross-check against the naive
// rules model (a capture is safe when Black has no legal move back onto the
// capturer's square).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Puts the same target to both the listing and the single-answer function, so every hand-made case
// checks that they agree. The names come back in the order the list was filled, which the callers
// compare exactly.
std::vector<std::string> SafeCapturers(TChessboard& b, const char* target) {
    uint8_t out[32];
    const uint8_t t = Sq(target);
    const TChessboard before = b;
    const uint8_t n = b.ListSafeWhiteCapturers(int8_t(FileOf(t)), int8_t(RankOf(t)), out);
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << "position changed";
    std::vector<std::string> names;
    for (uint8_t i = 0; i < n; ++i) names.push_back(oracle::SquareName(out[i]));

    uint8_t first[32];
    const bool found = b.FindSafeWhiteCapturer(int8_t(FileOf(t)), int8_t(RankOf(t)), first);
    EXPECT_EQ(found, n != 0);
    // The buffer is not initialised, so it is read only when the function reports that it found a
    // capturer.
    if (found && n) {
        EXPECT_EQ(oracle::SquareName(first[0]), names[0]) << "first accepted candidate";
    }
    return names;
}

struct Case {
    const char* label;
    const char* fen;
    const char* target;
    std::vector<std::string> expected;
    // Left at nullptr unless the case depends on Black's last move: an en passant capture is
    // listed only after a double step such as f7-f5.
    const char* lastFrom = nullptr; // Black's last move
    const char* lastTo = nullptr;
};

using V = std::vector<std::string>;

// With the rook on f1 and king on f8, Nxd5 opens the file with check, so the c6 pawn may not take
// back. Nxe8 also opens it, but the king can take on e8 unless the bishop on b5 covers that
// square. For en passant the target is the pawn on f5 while the capturer lands on f6, so a king on
// g7 takes back there, unless the rook on f1 guards f6 through the emptied f5.
TEST(SafeCapturers, HandMadePositions) {
    const Case cases[] = {
        {"double check: the king takes a free piece next to it", "k3r3/8/8/7b/8/3n4/7R/4Kn2", "f1", V{"e1"}},
        {"double check: a rook may not take", "k3r3/8/8/7b/8/3n4/7R/4Kn2", "h5", V{}},
        {"the checker itself may be taken by any piece", "7k/8/8/8/4r3/8/2B5/4K3", "e4", V{"c2"}},
        {"undefended knight, black king three squares away", "8/4k3/8/8/R3n3/8/8/K7", "e4", V{"a4"}},
        {"knight covered by a bishop", "8/4k3/6b1/8/R3n3/8/8/K7", "e4", V{}},
        {"capturers in candidate order, king last", "7k/8/4K3/3r4/4PN2/8/8/3R4", "d5", V{"e4", "f4", "d1", "e6"}},
        {"discovered check is safe although the piece is covered", "5k2/8/2p2N2/3n4/4P3/8/8/3R1RK1", "d5",
         V{"f6"}},
        {"discovered check: the king takes back on a free square", "4nk2/8/5N2/8/8/8/8/5RK1", "e8", V{}},
        {"discovered check: the king cannot take back", "4nk2/8/5N2/1B6/8/8/8/5RK1", "e8", V{"f6", "b5"}},
        {"king next to the square: battery still covers it", "8/8/4k3/3p4/8/8/3R4/3R2K1", "d5", V{"d2"}},
        {"king next to the square: nothing covers it", "8/8/4k3/3p4/8/8/3R4/6K1", "d5", V{}},
        {"pinned attacker is no candidate", "4r2k/8/8/8/2n5/8/4B3/4K3", "c4", V{}},
        {"pinned attacker takes along its line", "7k/8/8/8/8/3r4/3R4/3K4", "d3", V{"d2"}},
        {"en passant", "k7/8/8/4Pp2/8/8/8/K7", "f5", V{"e5"}, "f7", "f5"},
        {"no en passant after a single step", "k7/8/8/4Pp2/8/8/8/K7", "f5", V{}, "f6", "f5"},
        {"no en passant without a last move", "k7/8/8/4Pp2/8/8/8/K7", "f5", V{}},
        {"en passant: the king takes back", "8/6k1/8/4Pp2/8/8/8/K7", "f5", V{}, "f7", "f5"},
        {"rook then en passant, both covered by the rook", "8/6k1/8/4Pp2/8/8/8/K4R2", "f5", V{"f1", "e5"}, "f7",
         "f5"},
        {"en passant from both sides", "k7/8/8/4PpP1/8/8/8/K7", "f5", V{"e5", "g5"}, "f7", "f5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(SafeCapturers(*tp, c.target), c.expected);
    }
}

TEST(SafeCapturers, DoubleCheckIsSeen) {
    TestPosition tp("k3r3/8/8/7b/8/3n4/7R/4Kn2", 1);
    // Square indexes end at 63, so 64 is neither checker's square: a double check is recorded
    // apart from a single one.
    EXPECT_EQ(tp->m_nWhiteChecker, 64);
}

// White to move; when a black pawn could just have made its double step
// (White not in check before it), that is sometimes taken as the last move.
TEST(SafeCapturers, AgreeWithTheRulesModel) {
    // The fixed seed gives the same boards on each run, so a failure can be repeated.
    std::mt19937 rng(5150);
    int targets = 0, accepted = 0, rejected = 0, epCases = 0;
    for (int round = 0; round < 6000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 4 + round % 16);
        // White is on move here, so a black king already in check could not arise in play.
        if (oracle::InCheck(b, false)) continue;
        int epFrom = -1, epTo = -1;
        // The random draw ends the search early, so many boards keep no last move. File a is
        // looked at three times in four, file h only after eight such draws, about one in ten.
        for (int f = 0; f < 8 && rng() % 4; ++f) {
            const int to = SquareOf(f, 4), mid = SquareOf(f, 5), from = SquareOf(f, 6);
            if (b[to] != BP || b[mid] || b[from]) continue;
            oracle::Board before = b;
            before[to] = 0;
            before[from] = BP;
            // White moved just before the double step and cannot have left its own king in check,
            // so such a step is not used.
            if (oracle::InCheck(before, true)) continue;
            epFrom = from;
            epTo = to;
            break;
        }
        const std::string fen = oracle::ToFen(b);
        TestPosition tp(fen, 1);
        if (epTo >= 0) {
            tp.SetLastMove(oracle::SquareName(epFrom).c_str(), oracle::SquareName(epTo).c_str());
            ++epCases;
        }
        // The en passant square lies one rank above the pawn: for f5, index 37, it is 45, or f6.
        const auto whiteMoves = oracle::LegalMoves(b, true, epTo >= 0 ? epTo + 8 : -1);
        for (int t = 0; t < 64; ++t) {
            if (!oracle::IsBlack(b[t]) || b[t] == BK) continue;
            SCOPED_TRACE(fen + " target " + oracle::SquareName(t) +
                         (epTo >= 0 ? " after " + oracle::SquareName(epFrom) + "-" + oracle::SquareName(epTo) : ""));
            std::vector<int> expected;
            for (const auto& m : whiteMoves) {
                const bool takes = m.to == t || (m.enPassant && m.to == t + 8);
                if (!takes) continue;
                const oracle::Board after = oracle::Apply(b, m);
                bool retaken = false;
                // Looks for replies on the square where the capturer landed, which after en
                // passant is not the target square.
                for (const auto& reply : oracle::LegalMoves(after, false, -1)) retaken = retaken || reply.to == m.to;
                if (!retaken) expected.push_back(m.from);
                (retaken ? rejected : accepted)++;
            }
            std::sort(expected.begin(), expected.end());
            // A pawn that captures on the last rank yields one move per promotion piece, all from
            // the same square, but the list names each capturer once.
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

            uint8_t out[32];
            const uint8_t n = tp->ListSafeWhiteCapturers(int8_t(FileOf(t)), int8_t(RankOf(t)), out);
            std::vector<int> got(out, out + n);
            // The two sides find capturers in different orders, so only the sets are compared; the
            // order is checked by the hand-made cases.
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected);
            ++targets;
        }
    }
    // Without these minimums the test could pass after comparing almost nothing, for instance if
    // nearly all boards were skipped.
    EXPECT_GT(targets, 5000);
    EXPECT_GT(accepted, 500);
    EXPECT_GT(rejected, 500);
    EXPECT_GT(epCases, 20);
}

} // namespace
