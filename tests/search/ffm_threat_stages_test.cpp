// The threat-test stages of the FindForcedMate candidate lists, the white
// capture test they share, and the follow-up stages after a queen capture.
// Mate threats are checked against the naive solver; with three plies left
// every threat predicate comes down to a mate in one after a black pass, so
// the member table there shows only the one-reply and safe-capture tests.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "heuristics/forcing_white_moves.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::string MovesText(const TChessMove* moves, int from, int to) {
    std::string t;
    for (int i = from; i < to; ++i) t += (i > from ? " " : "") + MoveText(moves[i]);
    return t;
}

using TStage = uint8_t (TChessboard::*)(uint8_t, TChessMove*);

// The appended moves of a stage called on an empty list; the position must
// come back unchanged.
std::string StageOutput(TestPosition& p, TStage stage) {
    const TChessboard before = *p;
    TChessMove moves[kMaxMoves];
    const uint8_t n = ((*p).*stage)(0, moves);
    EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << "position changed";
    return MovesText(moves, 0, n);
}

// Which of the two optional tests a member runs.
enum TSafe { kNoSafeCapture, kSafeCapture, kSafeCaptureWithHeavyPiece };

struct TMember {
    const char* name;
    TStage stage;
    bool oneReply;
    TSafe safe;
};

const TMember kMembers[] = {
    {"MateThreat", &TChessboard::AppendWhiteMateThreatMoves, false, kNoSafeCapture},
    {"Forcing", &TChessboard::AppendForcingWhiteMoves, true, kNoSafeCapture},
    {"Threat", &TChessboard::AppendWhiteThreatMoves, false, kSafeCapture},
    {"ThreatVerified", &TChessboard::AppendWhiteThreatMovesVerified, true, kSafeCapture},
    {"Kind4", &TChessboard::AppendWhiteThreatMovesForKind<4>, false, kSafeCaptureWithHeavyPiece},
    {"Kind4Verify", &TChessboard::AppendWhiteThreatMovesForKind<4, true>, true, kSafeCaptureWithHeavyPiece},
    {"Kind5", &TChessboard::AppendWhiteThreatMovesForKind<5>, false, kSafeCapture},
    {"Kind5Verify", &TChessboard::AppendWhiteThreatMovesForKind<5, true>, true, kSafeCapture},
    {"Kind7", &TChessboard::AppendWhiteThreatMovesForKind<7>, false, kSafeCapture},
    {"Kind7Verify", &TChessboard::AppendWhiteThreatMovesForKind<7, true>, true, kSafeCapture},
    {"Kind8", &TChessboard::AppendWhiteThreatMovesForKind<8>, false, kSafeCapture},
    {"Kind8Verify", &TChessboard::AppendWhiteThreatMovesForKind<8, true>, true, kSafeCapture},
    {"Kind9", &TChessboard::AppendWhiteThreatMovesForKind<9>, false, kSafeCapture},
    {"Kind9Verify", &TChessboard::AppendWhiteThreatMovesForKind<9, true>, true, kSafeCapture},
};

// The naive solver's position of a placement (White to move) after a line
// of moves given as text ("e7e8q").
brute_force::Position After(const std::string& fen, std::initializer_list<const char*> line) {
    brute_force::Position p = brute_force::ParsePlacement(fen);
    p.unmoved = 0;
    for (const char* text : line) {
        bool found = false;
        for (const brute_force::Move& m : brute_force::LegalMoves(p))
            if (brute_force::MoveText(m) == text) {
                p = brute_force::MakeMove(p, m);
                found = true;
                break;
            }
        EXPECT_TRUE(found) << text << " is not legal";
    }
    return p;
}

// Black to move, not in check: White mates within `moves` if Black passes.
bool ThreatensMate(brute_force::Position p, int moves) {
    if (brute_force::InCheck(p, false)) return false;
    p.whiteToMove = true;
    p.epTarget = kNoSquare;
    brute_force::Solver solver;
    return solver.WhiteMates(p, moves);
}

// Black to move: whatever Black replies, White has a move after which
// (Black not in check) a black pass allows a mate in one.
bool KeepsMateInOneThreat(const brute_force::Position& p) {
    for (const brute_force::Move& reply : brute_force::LegalMoves(p)) {
        const brute_force::Position r = brute_force::MakeMove(p, reply);
        bool answered = false;
        for (const brute_force::Move& answer : brute_force::LegalMoves(r))
            if (ThreatensMate(brute_force::MakeMove(r, answer), 1)) {
                answered = true;
                break;
            }
        if (!answered) return false;
    }
    return true;
}

} // namespace

// Every member on positions where the threat predicates all reduce to a mate
// in one after a pass: the rows differ by the one-reply test and the
// safe-capture test (for kind 4 only with a white queen or rook).
TEST(ThreatTestStages, MemberTable) {
    struct TCase {
        const char* label;
        const char* fen;
        // [one-reply test][safe-capture: none, always, with a heavy piece]
        const char* expected[2][3];
    };
    const TCase cases[] = {
        {"Black left with one king step", "k7/8/1K6/8/8/8/8/6N1",
         {{"", "", ""},
          {"g1f3 g1e2 g1h3 b6c7 b6a6", "g1f3 g1e2 g1h3 b6c7 b6a6", "g1f3 g1e2 g1h3 b6c7 b6a6"}}},
        {"a rook wins the knight near the king; a knight checks", "7k/6p1/7p/4n3/5N2/K7/8/4R3",
         {{"f4g6", "e1e5 f4g6", "e1e5 f4g6"}, {"f4g6", "e1e5 f4g6", "e1e5 f4g6"}}},
        {"a bishop wins the knight, White has no queen or rook", "7k/6p1/7p/4n3/5N2/K1B5/8/8",
         {{"f4g6", "c3e5 f4g6", "f4g6"}, {"f4g6", "c3e5 f4g6", "f4g6"}}},
        {"a bishop wins the knight, a rook elsewhere", "7k/6p1/7p/4n3/5N2/K1B5/8/7R",
         {{"h1h6 f4g6", "h1h6 c3e5 f4g6", "h1h6 c3e5 f4g6"}, {"h1h6 f4g6", "h1h6 c3e5 f4g6", "h1h6 c3e5 f4g6"}}},
        {"the knight four squares from the king", "7k/6p1/7p/3n4/5N2/K7/8/3R4",
         {{"f4g6", "f4g6", "f4g6"}, {"f4g6", "f4g6", "f4g6"}}},
        {"Black had five officers", "nn5k/bb4p1/7p/4n3/5N2/K7/8/4R3",
         {{"f4g6", "f4g6", "f4g6"}, {"f4g6", "f4g6", "f4g6"}}},
        // Nxe6 masks the a2 bishop (kept), fxe6 does the same with a pawn.
        {"a capture in front of a battery", "6k1/8/4p3/2N2P2/8/8/B6K/8",
         {{"a2e6 c5e6", "a2e6 c5e6", "a2e6 c5e6"}, {"a2e6 c5e6", "a2e6 c5e6", "a2e6 c5e6"}}},
        // exf8=Q and =R check; =B and =N stand in front of the a8 rook.
        {"promotions in front of a battery", "R4r1k/4P3/8/8/8/8/8/K7",
         {{"e7f8q e7f8r e7f8b e7f8n a8a7 a8f8", "e7f8q e7f8r e7f8b e7f8n a8a7 a8f8",
           "e7f8q e7f8r e7f8b e7f8n a8a7 a8f8"},
          {"e7f8q e7f8r e7f8b e7f8n a8a7 a8f8", "e7f8q e7f8r e7f8b e7f8n a8a7 a8f8",
           "e7f8q e7f8r e7f8b e7f8n a8a7 a8f8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        for (const auto& m : kMembers) {
            SCOPED_TRACE(m.name);
            EXPECT_EQ(StageOutput(p, m.stage), c.expected[m.oneReply][m.safe]);
        }
    }
}

TEST(ThreatTestStages, OnlyMovesNotListedAreAppended) {
    TestPosition p("R4r1k/4P3/8/8/8/8/8/K7", 3);
    TChessMove moves[kMaxMoves];
    // Listed with other flag bits and score bytes: not appended again.
    moves[0] = TChessMove{Sq("e7"), Sq("f8"), uint8_t(PK_KNIGHT | kCutOffMark), 77};
    moves[1] = TChessMove{Sq("e7"), Sq("f8"), uint8_t(PK_ROOK | kRootFilterMark), -5};
    moves[2] = Mv("a1", "b1");
    const TChessMove listed[3] = {moves[0], moves[1], moves[2]};
    const uint8_t n = p->AppendWhiteThreatMovesVerified(3, moves);
    EXPECT_EQ(MovesText(moves, 3, n), "e7f8q e7f8b a8a7 a8f8");
    EXPECT_EQ(0, std::memcmp(listed, moves, sizeof(listed)));
    // Everything listed: the count comes back unchanged.
    const uint8_t again = p->AppendWhiteMateThreatMoves(n, moves);
    EXPECT_EQ(again, n);
    // No white move at all (White stalemated).
    TestPosition stalemate("7k/8/8/8/8/8/2q5/K7", 3);
    for (const auto& m : kMembers) EXPECT_EQ(((*stalemate).*m.stage)(2, moves), 2) << m.name;
}

// Deeper plies: a capture is judged by the mate-in-two predicate only when
// it is safe, White has a queen or rook, Black has few officers, and it did
// not take a small piece while a black queen could have been taken instead.
TEST(ThreatTestStages, SafeCapturePredicateOrQuietPredicate) {
    struct TCase {
        const char* label;
        const char* fen;
        const char* expected;
        bool captureKept;
    };
    const TCase cases[] = {
        {"Rxe5 doubles the rooks: mate in two", "3r3k/1pp2ppp/8/R3n3/8/8/1K6/4R3", "e1d1 a5a8 a5d5 a5e5", true},
        {"a knight taken while Qa7 hangs", "3r3k/qpp2ppp/8/R3n3/8/8/1K6/4R3", "e1d1 a5d5", false},
        {"a rook taken while Qa7 hangs", "3r3k/qpp2ppp/8/R3r3/8/8/1K6/4R3", "a5e5", true},
        {"the rook can be taken back", "3r3k/1pp3pp/5p2/R3n3/8/8/1K6/4R3", "e1d1 a5a8 a5d5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 5);
        EXPECT_EQ(StageOutput(p, &TChessboard::AppendWhiteMateThreatMoves), c.expected);
        const std::string forcing = StageOutput(p, &TChessboard::AppendForcingWhiteMoves);
        EXPECT_EQ(forcing.find("a5e5") != std::string::npos, c.captureKept) << forcing;
        // The capture threatens mate in two, never in one: the predicate decides.
        const brute_force::Position after = After(c.fen, {"a5e5"});
        EXPECT_FALSE(ThreatensMate(after, 1));
        EXPECT_TRUE(ThreatensMate(after, 2));
    }
}

// The forcing member asks a quiet move for a mate-in-one threat only; the
// promotion search's forcing list, grown by its own rule, asks a quiet move
// whose piece stays safe for a mate in two. Each row's move threatens mate
// in two after a pass, never in one.
TEST(ThreatTestStages, ForcingMemberJudgesQuietMovesByMateInOne) {
    const struct {
        const char* fen;
        const char* move;
    } cases[] = {
        {"4k3/8/4K3/8/8/8/8/R7", "e6d6"},
        {"k7/8/2K5/8/8/8/8/3R4", "d1d2"},
        {"k7/p7/8/1K6/8/8/8/2Q5", "c1d2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const brute_force::Position after = After(c.fen, {c.move});
        ASSERT_FALSE(ThreatensMate(after, 1));
        ASSERT_TRUE(ThreatensMate(after, 2));
        TestPosition p(c.fen, 5);
        const std::string member = StageOutput(p, &TChessboard::AppendForcingWhiteMoves);
        EXPECT_EQ(member.find(c.move), std::string::npos) << member;
        TChessMove moves[kMaxMoves];
        const std::string promotion = MovesText(moves, 0, forcing_moves::AppendForcingWhiteMoves(*p, 0, moves));
        EXPECT_NE(promotion.find(c.move), std::string::npos) << promotion;
    }
}

// An en passant capture takes nothing from its arrival square: it is judged
// as a quiet move. exd6 opens the e-file for a mate in two after a pass,
// which only the safe-capture predicate would have seen.
TEST(ThreatTestStages, EnPassantIsJudgedAsQuiet) {
    const char* fen = "2r4k/pp3ppp/8/3pP3/8/8/4R3/1K2R3";
    TestPosition p(fen, 5);
    p.SetLastMove("d7", "d5");
    TChessMove all[kMaxMoves];
    const std::string legal = MovesText(all, 0, p->GenerateAllLegalWhiteMoves(all));
    ASSERT_NE(legal.find("e5d6"), std::string::npos) << legal;
    const std::string kept = StageOutput(p, &TChessboard::AppendWhiteMateThreatMoves);
    EXPECT_EQ(kept.find("e5d6"), std::string::npos) << kept;
    brute_force::Position b = brute_force::ParsePlacement(fen);
    b.unmoved = 0;
    b.epTarget = Sq("d6");
    b = brute_force::MakeMove(b, brute_force::Move{Sq("e5"), Sq("d6"), 0});
    EXPECT_FALSE(ThreatensMate(b, 1));
    EXPECT_TRUE(ThreatensMate(b, 2));
}

// With more than two plies left after the move and White ahead, a move that
// stalemates Black, or wins an officer and leaves one flight square while
// Black keeps a sound reply, is kept without any mate threat.
TEST(ThreatTestStages, Squeeze) {
    struct TCase {
        const char* label;
        const char* fen;
        int plies;
        const char* stage; // MateThreat / Forcing / Kind5
        const char* expected;
    };
    const TCase cases[] = {
        {"knight and king moves stalemate Black", "k7/p1K5/P7/8/8/8/8/6N1", 5, "MateThreat", "g1f3 g1e2 g1h3 c7c8"},
        {"the quiet mate-in-two predicate of kind 5", "k7/p1K5/P7/8/8/8/8/6N1", 5, "Kind5", "g1f3 g1e2 g1h3 c7c8"},
        {"one reply left (Kb8) after the king moves", "k7/p1K5/P7/8/8/8/8/6N1", 5, "Forcing",
         "g1f3 g1e2 g1h3 c7c6 c7d6 c7c8 c7d8 c7d7"},
        {"two plies left after the move", "k7/p1K5/P7/8/8/8/8/6N1", 3, "MateThreat", ""},
        {"Rxg6 wins a bishop, one flight square", "R7/4K3/4R1b1/8/3b4/1n6/8/7k", 5, "MateThreat",
         "e6e1 e6g6 a8a1 a8h8"},
        {"Rxg6 with two plies left after it", "R7/4K3/4R1b1/8/3b4/1n6/8/7k", 3, "MateThreat", "e6e1 a8a1 a8h8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        TStage stage = &TChessboard::AppendWhiteMateThreatMoves;
        if (std::string(c.stage) == "Forcing") stage = &TChessboard::AppendForcingWhiteMoves;
        if (std::string(c.stage) == "Kind5") stage = &TChessboard::AppendWhiteThreatMovesForKind<5>;
        EXPECT_EQ(StageOutput(p, stage), c.expected);
    }
    // None of the squeezing moves threatens mate within two moves.
    for (const char* move : {"g1f3", "g1e2", "g1h3", "c7c8"})
        EXPECT_FALSE(ThreatensMate(After("k7/p1K5/P7/8/8/8/8/6N1", {move}), 2)) << move;
    EXPECT_FALSE(ThreatensMate(After("R7/4K3/4R1b1/8/3b4/1n6/8/7k", {"e6g6"}), 2));
}

// White to move asks the white test, Black to move the black twin, which
// lifts the king only while Black is in check from elsewhere.
TEST(CaptureOnSquare, Table) {
    struct TCase {
        bool black;
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    };
    const TCase cases[] = {
        {false, "the king takes an undefended piece", "7k/8/8/8/8/8/3p4/4K3", "d2", true},
        {false, "the king cannot take a defended piece", "3r3k/8/8/8/8/8/3p4/4K3", "d2", false},
        {false, "in check along a line, not behind the king", "7k/8/8/8/8/8/8/r3Kn2", "f1", false},
        {false, "a pinned knight cannot take", "4r2k/8/8/3p4/8/4N3/8/4K3", "d5", false},
        {false, "an unpinned knight takes", "7k/8/8/3p4/8/4N3/8/4K3", "d5", true},
        {false, "in check only the king may take", "7k/8/8/3p4/8/4N3/8/r3K3", "d5", false},
        {false, "in check the king takes next to it", "7k/8/8/8/8/8/3n4/r3K3", "d2", true},
        {false, "a knight takes the checker", "7k/8/8/8/8/8/2N5/r3K3", "a1", true},
        {true, "the king takes an undefended piece", "4k3/3N4/8/8/8/8/8/K7", "d7", true},
        {true, "the king cannot take a defended piece", "4k3/3N4/8/1B6/8/8/8/K7", "d7", false},
        {true, "the king takes the pawn that checks it", "4k3/3P4/8/8/8/8/8/K7", "d7", true},
        {true, "a pinned knight cannot take", "4k3/4n3/8/3P4/8/8/8/K3R3", "d5", false},
        {true, "an unpinned knight takes", "4k3/4n3/8/3P4/8/8/8/K6R", "d5", true},
        {true, "in check only the king may take", "R3k3/8/5n2/3P4/8/8/8/K7", "d5", false},
        {true, "in check the king takes next to it", "R3k3/3N4/8/8/8/8/8/K7", "d7", true},
        {true, "in check the lifted king uncovers the line", "R3kN2/8/8/8/8/8/8/K7", "f8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.black ? "black: " : "white: ") + c.label);
        TestPosition p(c.fen, c.black ? 4 : 3);
        ASSERT_EQ(p->IsWhiteToMove(), !c.black);
        const TChessboard before = *p;
        const int8_t file = int8_t(FileOf(Sq(c.square))), rank = int8_t(RankOf(Sq(c.square)));
        EXPECT_EQ(c.black ? p->CanBlackCaptureOnSquare(file, rank) : p->CanWhiteCaptureOnSquare(file, rank), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard)));
    }
}

TEST(WhiteCaptureOnSquare, EnPassant) {
    // d7-d5 beside the e5 pawn.
    TestPosition p("7k/8/8/3pP3/8/8/8/4K3", 3);
    p.SetLastMove("d7", "d5");
    EXPECT_TRUE(p->CanWhiteCaptureOnSquare(3, 4));
    // Both pawns leave the 5th rank, uncovering the white king.
    TestPosition pinned("7k/8/8/K2pP2r/8/8/8/8", 3);
    pinned.SetLastMove("d7", "d5");
    EXPECT_FALSE(pinned->CanWhiteCaptureOnSquare(3, 4));
    // Without the double step there is no en passant.
    TestPosition quiet("7k/8/8/3pP3/8/8/8/4K3", 3);
    EXPECT_FALSE(quiet->CanWhiteCaptureOnSquare(3, 4));
    // Only the unmarked pawn is taken en passant, not one marked blocked.
    TestPosition marked("7k/8/8/3pP3/8/8/8/4K3", 3);
    marked.SetLastMove("d7", "d5");
    marked->m_aSquares[Sq("d5")] |= MARK;
    EXPECT_FALSE(marked->CanWhiteCaptureOnSquare(3, 4));
}

namespace {

using TFollowUps = uint8_t (TChessboard::*)(uint8_t, TChessMove*);
const std::pair<int, TFollowUps> kFollowUps[] = {
    {3, &TChessboard::AppendQueenCaptureFollowUps<3>}, {4, &TChessboard::AppendQueenCaptureFollowUps<4>},
    {5, &TChessboard::AppendQueenCaptureFollowUps<5>}, {6, &TChessboard::AppendQueenCaptureFollowUps<6>},
    {7, &TChessboard::AppendQueenCaptureFollowUps<7>}, {8, &TChessboard::AppendQueenCaptureFollowUps<8>},
    {9, &TChessboard::AppendQueenCaptureFollowUps<9>},
};

} // namespace

// Five plies left: after the pawn move, Black's reply and White's answer one
// ply remains, where every kind's threat is a mate in one after a pass.
TEST(QueenCaptureFollowUps, CandidatesAndTheirThreatTest) {
    struct TCase {
        const char* label;
        const char* fen;
        const char* expected;
        const char* rejected; // a candidate that some black reply escapes
    };
    const TCase cases[] = {
        // Black cannot move at all; 7th-rank moves are queen promotions, the
        // blocked pushes give nothing, d6-d7 leaves Black without a reply.
        {"Black without a move", "k6n/p1K1PpP1/P2P1Pp1/6P1/8/8/8/8", "d6d7 e7e8q g7g8q g7h8q", nullptr},
        // e6-e7 is not offered: with the pawn lifted the b8 rook covers e8.
        {"a covered promotion square", "1r5k/3P1K1p/4P2P/8/8/8/8/8", "d7d8q", nullptr},
        // The d6 pawn, pinned on the diagonal, may take the pinning bishop.
        {"a diagonal pin", "7k/4b1p1/3P2P1/8/1K6/8/8/8", "d6e7", nullptr},
        // After d6-d7 most rook moves are met, but not every one.
        {"one black reply escapes", "k7/p1K5/P2P4/8/8/8/8/4r3", "", "d6d7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [kind, stage] : kFollowUps) {
            SCOPED_TRACE(kind);
            TestPosition p(c.fen, 5);
            EXPECT_EQ(StageOutput(p, stage), c.expected);
            TestPosition shallow(c.fen, 3);
            EXPECT_EQ(StageOutput(shallow, stage), "");
        }
        std::istringstream moves(c.expected);
        for (std::string move; moves >> move;)
            EXPECT_TRUE(KeepsMateInOneThreat(After(c.fen, {move.c_str()}))) << move;
        if (c.rejected) {
            const brute_force::Position after = After(c.fen, {c.rejected});
            EXPECT_FALSE(KeepsMateInOneThreat(after));
            int answered = 0;
            for (const brute_force::Move& reply : brute_force::LegalMoves(after)) {
                const brute_force::Position r = brute_force::MakeMove(after, reply);
                for (const brute_force::Move& answer : brute_force::LegalMoves(r))
                    if (ThreatensMate(brute_force::MakeMove(r, answer), 1)) {
                        ++answered;
                        break;
                    }
            }
            EXPECT_GT(answered, 0);
        }
    }
}

TEST(QueenCaptureFollowUps, ListedCandidatesAreSkipped) {
    TestPosition p("k6n/p1K1PpP1/P2P1Pp1/6P1/8/8/8/8", 5);
    TChessMove moves[kMaxMoves];
    moves[0] = TChessMove{Sq("g7"), Sq("g8"), uint8_t(PK_QUEEN | kCutOffMark), 9};
    moves[1] = Mv("e7", "e8", PK_ROOK); // another piece: not the queen promotion
    const uint8_t n = p->AppendQueenCaptureFollowUps<6>(2, moves);
    EXPECT_EQ(MovesText(moves, 2, n), "d6d7 e7e8q g7h8q");
}


// Black to move after the pawn move: no reply at all passes, but only with
// at least three plies left.
TEST(QueenCaptureFollowUps, KeepMateThreatNeedsThreePlies) {
    for (int plies : {2, 4}) {
        SCOPED_TRACE(plies);
        TestPosition p("k7/p1K5/P2P4/8/8/8/8/8", plies);
        ASSERT_FALSE(p->IsWhiteToMove());
        const bool expected = plies >= 3;
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<4>(), expected);
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<5>(), expected);
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<6>(), expected);
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<7>(), expected);
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<8>(), expected);
        EXPECT_EQ(p->DoesWhiteKeepMateThreat<9>(), expected);
    }
}

