// Attacker lists: fixed order, batteries, pins, marks, valuation, and a
// randomized cross-check against plain geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using SearchFn = uint8_t (TChessboard::*)(int8_t, int8_t, uint8_t*) const;

// An entry holds the square in its low six bits and two marks above them: 64 for a pinned piece,
// 128 for one that attacks only through the piece in front of it. Both together read as +192, as
// in "d5+192".
std::string EntryName(uint8_t entry) {
    std::string name = oracle::SquareName(entry & 63);
    if (entry >= 64) name += "+" + std::to_string(entry & 0xC0);
    return name;
}

// Runs one list search and turns the entries into names in the order they were written, so that
// comparing the result also checks the order. The caller's count must stay below 32, since the
// byte behind the last entry is read as well.
std::vector<std::string> RunList(const TChessboard& b, SearchFn fn, const char* target) {
    uint8_t out[32];
    // The filler makes a write past the reported count visible: out[n] must still hold it. Only
    // that one byte behind the list is looked at.
    std::fill(std::begin(out), std::end(out), 0xEE);
    const uint8_t s = Sq(target);
    const uint8_t n = (b.*fn)(int8_t(FileOf(s)), int8_t(RankOf(s)), out);
    std::vector<std::string> names;
    for (uint8_t i = 0; i < n; ++i) names.push_back(EntryName(out[i]));
    EXPECT_EQ(out[n], 0xEE) << "nothing is written behind the last entry";
    return names;
}

// First-attacker variants: "" when none (and the byte untouched).
std::string RunFirst(const TChessboard& b, SearchFn fn, const char* target) {
    // The search must leave this byte alone when it finds nothing, so it starts with a value that
    // can be recognised afterwards.
    uint8_t out = 0xEE;
    const uint8_t s = Sq(target);
    const uint8_t found = (b.*fn)(int8_t(FileOf(s)), int8_t(RankOf(s)), &out);
    if (!found) {
        EXPECT_EQ(out, 0xEE);
        return "";
    }
    EXPECT_EQ(found, 1);
    return EntryName(out);
}

// One list search on one position. The expected entries are in the order the search must write
// them, in the notation of EntryName. Most rows leave out the last two members and so keep the
// piece table valid and the board as the FEN gives it.
struct ListCase {
    const char* label;
    const char* fen;
    const char* target;
    SearchFn fn;
    std::vector<std::string> expected;
    bool invalidateTable = false;
    // Changes the board after it is set up, for contents that the row's FEN does not give.
    void (*prepare)(TChessboard&) = nullptr;
};

using B = TChessboard;

// Full order of White: king e5, pawns c3 e3, knights b5 f3, bishop a7,
// rooks d1 a4, queen d8, target d4.
const char* kWhiteFullOrder = "3Q4/B7/7k/1N2K3/R7/2P1PN2/8/3R4";
// The Black mirror, target d5.
const char* kBlackFullOrder = "3r4/8/2p1pn2/r7/1n2k3/7K/b7/3q4";
// Pin: white king e1, knight e2, black rook e8.
const char* kKnightPinned = "4r2k/8/8/8/8/8/4N3/4K3";
// Pinned front of a battery: king a1, bishop c3 pinned by black bishop f6, queen e1.
const char* kPinnedFront = "7k/8/5b2/8/8/2B5/8/K3Q3";
// Pinned piece behind a battery's front: king d1, black rook d8, rook c5, queen d5.
const char* kPinnedBehind = "3r3k/8/8/2RQ4/8/8/8/3K4";
// Black pawn e4 pinned on the e-file, a black bishop behind it on c6.
const char* kPinnedPawnBattery = "4k3/8/2b5/8/4p3/8/8/4R2K";

// Writes marked codes straight into the squares; nothing else in the position is changed.
// Unmarked, the pawn on e5, the knight on b5 and the bishop on a1 would all attack d4. The row
// that uses this expects a1 alone: the mark takes the pawn and the knight out of the list, but not
// the bishop.
void MarkPawnKnightAndBishop(TChessboard& b) {
    b.m_aSquares[Sq("e5")] = 0xA2;
    b.m_aSquares[Sq("b5")] = 0xB0;
    b.m_aSquares[Sq("a1")] = 0xA4;
}

// The rows fix the order king, pawns, knights, diagonals, file, rank, with a battery's rear pieces
// directly behind their front piece. On the diagonal through d4 the colours differ: White lists g1
// before a7, Black a7 before g1. The king is listed by geometry alone, even when the target is
// defended, as with c1 next to d2 under the rook on d8.
const std::vector<ListCase>& ListCases() {
    // A pin is judged against the target: the rook on e2 is pinned on the e-file, yet stays
    // unmarked when it takes on e8. Leaving out a pinned front piece does not drop what stands
    // behind it: for b4 the bishop on c3 goes, but the queen on e1 remains as e1+128. For a5 the
    // queen on d5 stands behind the rook on c5 and is pinned by d8, which gives 128 + 64 = 192.
    static const std::vector<ListCase> cases = {
        {"white full order, table invalid", kWhiteFullOrder, "d4", &B::ListWhiteAttackersWithXRays,
         {"e5", "c3", "e3", "f3", "b5", "a7", "d1", "d8", "a4"}, true},
        {"white full order, table valid", kWhiteFullOrder, "d4", &B::ListWhiteAttackersWithXRays,
         {"e5", "c3", "e3", "f3", "b5", "a7", "d1", "d8", "a4"}},
        {"white full order without king", kWhiteFullOrder, "d4", &B::ListWhiteAttackersExceptKing,
         {"c3", "e3", "f3", "b5", "a7", "d1", "d8", "a4"}},
        {"black full order", kBlackFullOrder, "d5", &B::ListBlackAttackersWithXRays,
         {"e4", "c6", "e6", "b4", "f6", "a2", "d1", "d8", "a5"}},
        {"black full order without king", kBlackFullOrder, "d5", &B::ListUnpinnedBlackAttackersWithXRaysExceptKing,
         {"c6", "e6", "b4", "f6", "a2", "d1", "d8", "a5"}},
        {"white diagonal order", "7k/B7/8/8/8/8/8/K5B1", "d4", &B::ListWhiteAttackers, {"g1", "a7"}},
        {"black diagonal order", "8/b7/8/7K/8/8/8/6bk", "d4", &B::ListBlackAttackers, {"a7", "g1"}},
        {"white knights by jump order", "7k/8/8/5N2/8/1N6/8/K7", "d4", &B::ListWhiteAttackers, {"b3", "f5"}, true},
        {"black knights by jump order", "7k/8/8/5n2/8/1n6/8/K7", "d4", &B::ListBlackAttackers, {"b3", "f5"}},
        {"file battery with x-rays", "7k/8/8/8/8/3R4/8/K2Q4", "d5", &B::ListWhiteAttackersWithXRays,
         {"d3", "d1+128"}},
        {"file battery without x-rays", "7k/8/8/8/8/3R4/8/K2Q4", "d5", &B::ListWhiteAttackers, {"d3"}},
        {"three-piece battery", "7k/8/8/8/3R4/3R4/8/K2Q4", "d8", &B::ListWhiteAttackersWithXRays,
         {"d4", "d3+128", "d1+128"}},
        {"battery ends at an enemy piece", "7k/8/8/8/8/3R4/3p4/K2Q4", "d5", &B::ListWhiteAttackersWithXRays, {"d3"}},
        {"battery ends at a slider of the other kind", "7k/8/8/8/8/3B4/8/K2Q4", "d5",
         &B::ListWhiteAttackersWithXRays, {}},
        {"battery behind a pawn", "7k/8/8/8/4P3/8/2Q5/K7", "f5", &B::ListWhiteAttackersWithXRays,
         {"e4", "c2+128"}},
        {"pawn without x-rays", "7k/8/8/8/4P3/8/2Q5/K7", "f5", &B::ListWhiteAttackers, {"e4"}},
        {"black battery behind a pawn", "k7/8/2q5/8/4p3/8/8/7K", "f3", &B::ListBlackAttackersWithXRays,
         {"e4", "c6+128"}},
        {"pinned knight marked", kKnightPinned, "d4", &B::ListWhiteAttackers, {"e2+64"}},
        {"pinned knight marked with x-rays", kKnightPinned, "d4", &B::ListWhiteAttackersWithXRays, {"e2+64"}},
        {"pinned knight left out", kKnightPinned, "d4", &B::ListUnpinnedWhiteAttackers, {}},
        {"pinned knight left out, x-rays", kKnightPinned, "d4", &B::ListUnpinnedWhiteAttackersWithXRays, {}},
        {"pinned rook takes along its line", "4r2k/8/8/8/8/8/4R3/4K3", "e8", &B::ListUnpinnedWhiteAttackers,
         {"e2"}},
        {"pinned rook takes along its line, x-rays", "4r2k/8/8/8/8/8/4R3/4K3", "e8",
         &B::ListWhiteAttackersWithXRays, {"e2"}},
        {"pinned front of a battery marked", kPinnedFront, "b4", &B::ListWhiteAttackersWithXRays,
         {"c3+64", "e1+128"}},
        {"pinned front of a battery left out", kPinnedFront, "b4", &B::ListUnpinnedWhiteAttackersWithXRays,
         {"e1+128"}},
        {"pinned front, no x-rays", kPinnedFront, "b4", &B::ListUnpinnedWhiteAttackers, {}},
        {"pinned piece behind the front marked", kPinnedBehind, "a5", &B::ListWhiteAttackersWithXRays,
         {"c5", "d5+192"}},
        {"pinned piece behind the front left out", kPinnedBehind, "a5", &B::ListUnpinnedWhiteAttackersWithXRays,
         {"c5"}},
        {"pinned black pawn left out", "7k/8/8/8/8/8/1p6/B6K", "c1", &B::ListUnpinnedBlackAttackersWithXRays, {}},
        {"pinned black pawn, battery behind it kept", kPinnedPawnBattery, "f3",
         &B::ListUnpinnedBlackAttackersWithXRays, {"c6+128"}},
        {"pinned black pawn marked, battery behind it", kPinnedPawnBattery, "f3", &B::ListBlackAttackersWithXRays,
         {"e4+64", "c6+128"}},
        {"black pawn pinned along the diagonal", "k7/1p6/8/8/8/8/6B1/7K", "a6", &B::ListBlackAttackersExceptKing,
         {"b7+64"}},
        {"black pawn takes the pinner", "k7/1p6/2B5/8/8/8/8/7K", "c6", &B::ListBlackAttackers, {"b7"}},
        {"pinned black bishop behind a pawn", "8/8/8/k1b1R3/8/4p3/8/7K", "f2", &B::ListBlackAttackersWithXRays,
         {"e3", "c5+192"}},
        {"edge piece pinned along the edge", "r6k/8/8/8/8/8/R7/K7", "b2", &B::ListWhiteAttackers,
         {"a1", "a2+64"}},
        {"king listed next to a defended target", "3r3k/8/8/8/8/8/8/2K5", "d2", &B::ListWhiteAttackers, {"c1"}},
        {"king's own square", "7k/8/8/8/8/8/8/2K5", "c1", &B::ListWhiteAttackers, {"c1"}},
        {"marked pawn and knight are no attackers", "7k/p7/8/1n2p3/8/8/8/b5nK", "d4", &B::ListBlackAttackers,
         {"a1"}, false, MarkPawnKnightAndBishop},
        {"no wrap across the board's edge", "7k/8/8/8/p7/8/8/7K", "h2", &B::ListBlackAttackers, {}},
    };
    return cases;
}

TEST(AttackerLists, FixedOrderBatteriesAndPins) {
    for (const ListCase& c : ListCases()) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen);
        if (c.invalidateTable) tp->m_bPieceSquaresValid = 0;
        if (c.prepare) c.prepare(*tp);
        // Taken after the table flag and the squares have been changed, so the comparison at the
        // end sees only what the search itself might alter.
        const TChessboard before = *tp;
        EXPECT_EQ(RunList(*tp, c.fn, c.target), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// Like ListCase, but for searches that stop at one attacker; an empty expected name means that
// none is found.
struct FirstCase {
    const char* label;
    const char* fen;
    const char* target;
    SearchFn fn;
    const char* expected;
};

// The single-attacker searches follow the order of the lists and apply the same filters. For b4
// the bishop on c3 is pinned by f6, so the search that leaves out pinned pieces goes on to the
// rook on b1; without the black bishop it stops at c3. The searches without that filter return a
// pinned piece with its mark, as in "e2+64".
TEST(AttackerLists, FirstAttacker) {
    const std::vector<FirstCase> cases = {
        {"king first", kWhiteFullOrder, "d4", &B::FindWhiteAttacker, "e5"},
        {"pawn first without king", kWhiteFullOrder, "d4", &B::FindWhiteAttackerExceptKing, "c3"},
        {"unpinned, king first", kWhiteFullOrder, "d4", &B::FindUnpinnedWhiteAttacker, "e5"},
        {"black king first", kBlackFullOrder, "d5", &B::FindBlackAttacker, "e4"},
        {"black pawn first without king", kBlackFullOrder, "d5", &B::FindUnpinnedBlackAttackerExceptKing, "c6"},
        {"pinned knight marked", kKnightPinned, "d4", &B::FindWhiteAttacker, "e2+64"},
        {"pinned knight marked, no king", kKnightPinned, "d4", &B::FindWhiteAttackerExceptKing, "e2+64"},
        {"pinned knight left out", kKnightPinned, "d4", &B::FindUnpinnedWhiteAttacker, ""},
        {"pinned knight left out, no king", kKnightPinned, "d4", &B::FindUnpinnedWhiteAttackerExceptKing, ""},
        {"unpinned front found", "7k/8/8/8/8/2B5/8/K3Q3", "b4",
         &B::FindUnpinnedWhiteAttackerExceptKing, "c3"},
        {"pinned bishop skipped for the rook", "7k/8/5b2/8/8/2B5/8/KR6", "b4",
         &B::FindUnpinnedWhiteAttackerExceptKing, "b1"},
        {"no attacker", "7k/8/8/8/8/8/8/K7", "e4", &B::FindBlackAttackerExceptKing, ""},
    };
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen);
        EXPECT_EQ(RunFirst(*tp, c.fn, c.target), c.expected);
    }
}

TEST(AttackerLists, KnightsFromTheOfficerTableInItsOrder) {
    TestPosition tp("7k/8/8/5N2/8/1N6/8/K7");
    ASSERT_TRUE(tp->m_bPieceSquaresValid);
    // Both slots hold white knights, so after the swap the table still describes the board and
    // only its order is changed. The list must then follow the table and give f5 before b3.
    std::swap(tp->m_aWhitePieceSquares[WPS_KNIGHT1], tp->m_aWhitePieceSquares[WPS_KNIGHT2]);
    ASSERT_EQ(tp->m_aWhitePieceSquares[WPS_KNIGHT1], Sq("f5"));
    EXPECT_EQ(RunList(*tp, &B::ListWhiteAttackers, "d4"), (std::vector<std::string>{"f5", "b3"}));
    // With the table declared invalid the knights have to be found from the board, and the swapped
    // slots no longer matter: the order is by jump again.
    tp->m_bPieceSquaresValid = 0;
    EXPECT_EQ(RunList(*tp, &B::ListWhiteAttackers, "d4"), (std::vector<std::string>{"b3", "f5"}));
}

TEST(AttackerLists, CheapestListedPiece) {
    TestPosition tp("7k/8/8/8/3q4/4P3/1R1N1B2/K7");
    // These squares are put into lists by hand, so the functions are tested on the entries alone;
    // whether the pieces attack a common square plays no part, and list3 even mixes colours.
    const uint8_t rook = Sq("b2"), knight = Sq("d2"), bishop = Sq("f2"), queen = Sq("d4"), pawn = Sq("e3");
    const uint8_t list1[] = {rook, knight, bishop};
    EXPECT_EQ(tp->FindCheapestListedPiece(3, list1), knight);
    // Both entries carry a mark, one pinned and one x-ray. Marked entries are passed over, which
    // leaves nothing to choose and gives 255, the same answer as for an empty list.
    const uint8_t list2[] = {uint8_t(queen + 64), uint8_t(pawn + 128)};
    EXPECT_EQ(tp->FindCheapestListedPiece(2, list2), 255);
    EXPECT_EQ(tp->FindCheapestListedPiece(0, list1), 255);
    // The knight would be cheapest, but its pin mark rules it out, so the choice is between queen
    // and rook.
    const uint8_t list3[] = {uint8_t(knight + 64), queen, rook};
    EXPECT_EQ(tp->FindCheapestListedPiece(3, list3), rook);

    // A single square serves as a list of one. The rook is worth 5 here and the comparison is
    // strict: not cheaper than 5, but cheaper than 6.
    EXPECT_FALSE(tp->IsAnyListedPieceCheaperThan(1, &rook, 5));
    EXPECT_TRUE(tp->IsAnyListedPieceCheaperThan(1, &rook, 6));
    EXPECT_FALSE(tp->IsAnyListedPieceCheaperThan(2, list2, 99)); // pinned and x-ray entries pass
    EXPECT_FALSE(tp->IsAnyListedPieceCheaperThan(0, list1, 99));
}

// Three things must hold together: just one black attacker in the list, a pawn, and no black piece
// protecting it. In the last row the pinned pawn on e4 drops out and the bishop on c6 is the only
// entry left, but it is no pawn, so the answer is 0.
TEST(AttackerLists, LoneUndefendedBlackPawnAttacker) {
    struct Case {
        const char* fen;
        const char* square;
        const char* expected; // "" for 0
    } cases[] = {
        {"k7/8/8/8/8/3p4/8/K7", "e2", "d3"},       // lone and undefended
        {"k7/8/8/8/4p3/3p4/8/K7", "e2", ""},       // the e4 pawn protects it
        {"k7/8/8/8/8/3p1p2/8/K7", "e2", ""},       // two attackers
        {"k7/8/8/8/8/3n4/8/K7", "f2", ""},         // lone attacker, but a knight
        {"4k3/8/2b5/8/4p3/8/8/4R2K", "f3", ""},    // pinned pawn left out; the lone entry is an x-ray
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen);
        const uint8_t result = tp->FindLoneUndefendedBlackPawnAttacker(Sq(c.square));
        // The test on the first character turns the empty name into the expected 0, so Sq is not
        // called for it.
        EXPECT_EQ(result, *c.expected ? Sq(c.expected) : 0);
    }
}

TEST(AttackerLists, EmptiedSquareWrappers) {
    // Black rook a4 behind a white knight on c4: with c4 emptied it reaches e4.
    TestPosition tp("k7/8/8/8/r1N5/8/8/7K");
    uint8_t out = 0xEE;
    // The knight on c4 blocks the rook's rank, so there is no attacker of e4 (4, 3) and the byte
    // keeps its filler.
    EXPECT_EQ(tp->FindBlackAttacker(4, 3, &out), 0);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindBlackAttackerWithSquareEmptied(4, 3, &out, Sq("c4")), 1);
    EXPECT_EQ(out, Sq("a4"));
    // The square is emptied only for the length of the call: the knight must be back on c4
    // afterwards, and every other byte unchanged.
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));

    // Emptying the pinning line's blocker pins the attacker.
    TestPosition pin("4k3/8/8/8/4n3/4P3/8/4R2K"); // knight e4 shielded from the rook by e3
    // The target (3, 1) is d2, one knight's jump from e4. While the pawn stands on e3 the rook on
    // e1 does not pin the knight against the king on e8.
    EXPECT_EQ(pin->FindUnpinnedBlackAttackerExceptKing(3, 1, &out), 1);
    EXPECT_EQ(out, Sq("e4"));
    out = 0xEE;
    // With e3 emptied the knight is pinned and the search for unpinned attackers finds nothing.
    // The pin must therefore be worked out on the changed board, not on the one before the call.
    EXPECT_EQ(pin->FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(3, 1, &out, Sq("e3")), 0);
    EXPECT_EQ(out, 0xEE);
    EXPECT_EQ(pin->m_aSquares[Sq("e3")], WP);
}

// ---- Randomized cross-check ----

struct Expected {
    // The pieces that attack the target directly, kept apart from the battery pieces because the
    // search under test marks only the latter with 128.
    std::vector<uint8_t> direct; // square | 64 when pinned, in no particular order
    std::vector<uint8_t> xrays;  // square | 64 when pinned
};

// Plays the move on a copy of the board and looks whether the mover's king is then in check. This
// tells a pin only if that king was not in check before, which is why the random test drops such
// boards.
bool OwnKingExposedAfter(const oracle::Board& b, int from, int to, bool white) {
    oracle::Board n = b;
    n[to] = n[from];
    n[from] = 0;
    return oracle::InCheck(n, white);
}

// Works out the attackers of one square from the board alone, piece by piece, as a second opinion
// on the searches. The target may hold a piece of either colour, so defenders are found as well. A
// piece standing on the target itself lies on no line to it and cannot enter the x-ray list.
Expected OracleAttackers(const oracle::Board& b, int t, bool white) {
    Expected e;
    // Each mask joins a colour bit (0x40 white, 0x80 black) with a line bit (0x04 diagonal, 0x08
    // straight); a piece fits only if it has both bits.
    const uint8_t diagMask = white ? 0x44 : 0x84, straightMask = white ? 0x48 : 0x88;
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = b[s];
        if (!oracle::IsColour(c, white)) continue;
        uint8_t pinned = 0;
        // The king is left out because his own step into check is no pin. A rear battery piece is
        // moved over the pieces between, which does no harm: what counts is whether leaving its
        // square opens a line to the king.
        if ((c & 0x1F) != PK_KING && OwnKingExposedAfter(b, s, t, white)) pinned = 64;
        if (oracle::Attacks(b, s, t)) {
            e.direct.push_back(uint8_t(s | pinned));
            continue;
        }
        // Behind own line pieces of the ray's kind (a pawn only as the front).
        const int df = FileOf(s) - FileOf(t), dr = RankOf(s) - RankOf(t);
        // A straight line needs exactly one of the two differences to be zero. When both are zero
        // the square is the target itself, and neither test holds.
        const bool diagonal = df != 0 && std::abs(df) == std::abs(dr), straight = (df == 0) != (dr == 0);
        if (!diagonal && !straight) continue;
        const uint8_t mask = diagonal ? diagMask : straightMask;
        if ((c & mask) != mask) continue;
        const int sf = Sign(df), sr = Sign(dr);
        // The walk goes from the target outward to the piece, so the first piece met is the front
        // of the battery. Only there may a pawn stand, and only one that attacks the target; any
        // further piece between must move along the same kind of line. For f5, e4 may be a pawn in
        // front of the queen on c2.
        bool ok = true, any = false;
        for (int f = FileOf(t) + sf, r = RankOf(t) + sr; SquareOf(f, r) != s; f += sf, r += sr) {
            const uint8_t between = b[SquareOf(f, r)];
            if (!between) continue;
            const bool frontPawn = diagonal && !any && between == (white ? WP : BP) &&
                                   oracle::Attacks(b, SquareOf(f, r), t);
            if (frontPawn || (between & mask) == mask) {
                any = true;
                continue;
            }
            // One piece of another kind, or of the other colour, breaks the battery, and the rest
            // of the line need not be looked at.
            ok = false;
            break;
        }
        if (ok && any) e.xrays.push_back(uint8_t(s | pinned));
    }
    return e;
}

TEST(AttackerLists, AgreeWithPlainGeometryOnRandomPositions) {
    // The fixed seed makes a failing position come up again on the next run.
    std::mt19937 rng(20240611);
    int checked = 0;
    for (int round = 0; round < 4000; ++round) {
        oracle::Board b = oracle::RandomBoard(rng, 4 + round % 14);
        // With a king already in check OwnKingExposedAfter would report a pin for pieces that
        // merely fail to end the check, so these boards are passed over.
        if (oracle::InCheck(b, true) || oracle::InCheck(b, false)) continue;
        TestPosition tp(oracle::ToFen(b));
        // Every other round makes the searches work without the piece table, so both ways of
        // finding pieces are compared with the oracle.
        if (round % 2) tp->m_bPieceSquaresValid = 0;
        for (int t = 0; t < 64; ++t) {
            // The lists name a king even for his own square, as a fixed row above shows, so
            // squares with kings are left out of the comparison.
            if (b[t] == WK || b[t] == BK) continue;
            for (int colour = 0; colour < 2; ++colour) {
                const bool white = colour == 0;
                SCOPED_TRACE(oracle::ToFen(b) + " target " + oracle::SquareName(t) + (white ? " white" : " black"));
                const Expected e = OracleAttackers(b, t, white);
                const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
                uint8_t direct[32], xray[32], unpinned[32], first = 0xEE;
                const uint8_t nd = white ? tp->ListWhiteAttackers(f, r, direct) : tp->ListBlackAttackers(f, r, direct);
                const uint8_t nx = white ? tp->ListWhiteAttackersWithXRays(f, r, xray)
                                         : tp->ListBlackAttackersWithXRays(f, r, xray);
                const uint8_t nu = white ? tp->ListUnpinnedWhiteAttackers(f, r, unpinned)
                                         : tp->ListUnpinnedBlackAttackers(f, r, unpinned);

                // The oracle goes through the squares by number and has no attack order, so both
                // sides are sorted first. Order is checked by the fixed rows and, between the
                // searches, further down.
                std::vector<uint8_t> got(direct, direct + nd), want = e.direct;
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want);

                // The x-ray list is the direct list with the batteries slotted in.
                std::vector<uint8_t> xDirect, xBehind;
                for (int i = 0; i < nx; ++i)
                    (xray[i] & 128 ? xBehind : xDirect).push_back(uint8_t(xray[i] & 127));
                // Compared unsorted: the added battery pieces must not disturb the order of the
                // direct attackers or their pin marks.
                EXPECT_EQ(xDirect, std::vector<uint8_t>(direct, direct + nd));
                std::vector<uint8_t> wantBehind = e.xrays;
                std::sort(xBehind.begin(), xBehind.end());
                std::sort(wantBehind.begin(), wantBehind.end());
                EXPECT_EQ(xBehind, wantBehind);

                // A direct entry below 64 carries no pin mark. Filtering the direct list this way
                // gives the unpinned list in its proper order.
                std::vector<uint8_t> wantUnpinned;
                for (int i = 0; i < nd; ++i)
                    if (direct[i] < 64) wantUnpinned.push_back(direct[i]);
                EXPECT_EQ(std::vector<uint8_t>(unpinned, unpinned + nu), wantUnpinned);

                const uint8_t found = white ? tp->FindWhiteAttacker(f, r, &first) : tp->FindBlackAttacker(f, r, &first);
                EXPECT_EQ(found, nd ? 1 : 0);
                if (nd) {
                    // The first attacker is the head of the direct list, with its pin mark if it
                    // has one.
                    EXPECT_EQ(first, direct[0]);
                }
                first = 0xEE;
                const uint8_t foundUnpinned = white ? tp->FindUnpinnedWhiteAttackerExceptKing(f, r, &first)
                                                    : tp->FindUnpinnedBlackAttackerExceptKing(f, r, &first);
                const int king = oracle::KingSquare(b, white);
                // The king can only be passed over here by his square, since the entries do not
                // tell the kind of piece.
                const auto firstNonKing = std::find_if(wantUnpinned.begin(), wantUnpinned.end(),
                                                       [&](uint8_t e) { return e != king; });
                EXPECT_EQ(foundUnpinned, firstNonKing != wantUnpinned.end() ? 1 : 0);
                if (firstNonKing != wantUnpinned.end()) {
                    EXPECT_EQ(first, *firstNonKing);
                }
                // Stops at the first target that fails, so that the trace names one position and
                // is not buried under thousands of further messages.
                if (::testing::Test::HasFailure()) return;
            }
        }
        ++checked;
    }
    // Boards with a king in check are not counted. The bound keeps the test from passing when
    // almost all random boards were passed over.
    EXPECT_GT(checked, 1000);
}

} // namespace
