// Checking-move existence and its in-check branch: named positions for the
// rules with a special case, and cross-checks against "some legal move,
// made, leaves the enemy king in check" on named and random positions.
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

// Ply arguments for TestPosition: the odd one puts White to move, the even one Black.
constexpr int kWhiteToMove = 3;
constexpr int kBlackToMove = 2;

// The move applied to the 64 squares: en passant, castling and promotion
// included, nothing else looked at.
oracle::Board Apply(const TChessboard& b, const TChessMove& m) {
    oracle::Board after;
    std::memcpy(after.data(), b.m_aSquares, 64);
    const uint8_t code = after[m.m_nFrom];
    const int from = m.m_nFrom, to = m.m_nTo;
    // A pawn that changes file onto an empty square can only be taking en passant. The victim
    // shares the target's file and the mover's rank: for e4d3 it stands on d4. This has to run
    // before the mover is written to the target, which would no longer be empty.
    if ((code & 0x1F) == PK_PAWN && FileOf(from) != FileOf(to) && !after[to])
        after[SquareOf(FileOf(to), RankOf(from))] = 0;
    // A king move of two squares is castling. For e8g8, 60 to 62, the rook goes from 63 to 61; for
    // e8c8, 60 to 58, it goes from 56 to 59.
    if ((code & 0x1F) == PK_KING && std::abs(to - from) == 2) {
        const int rookFrom = to > from ? from + 3 : from - 4, rookTo = (from + to) / 2;
        after[rookTo] = after[rookFrom];
        after[rookFrom] = 0;
    }
    after[to] = code;
    after[from] = 0;
    // A promotion without a stated kind becomes a queen. Masking with 0xC0 keeps just the colour
    // of the pawn's code.
    if ((code & 0x1F) == PK_PAWN && (RankOf(to) == 0 || RankOf(to) == 7))
        after[to] = uint8_t((code & 0xC0) | (m.PromotionKind() ? m.PromotionKind() : uint8_t(PK_QUEEN)));
    return after;
}

// Whether the move checks: the make-move's checker byte when the move is
// made (it must agree with the squares), the squares alone when the
// make-move refuses it for reasons of its own.
bool DoesMoveCheck(TestPosition& tp, const TChessMove& move) {
    const TChessboard& b = *tp;
    const bool white = b.IsWhiteToMove();
    const bool onSquares = oracle::InCheck(Apply(b, move), !white);
    // Play gives null when the move is refused. The answer then rests on the squares alone, and
    // there is no checker byte to compare.
    const TChessboard* child = tp.Play(b, move);
    if (child) {
        const bool byChecker = (white ? child->m_nBlackChecker : child->m_nWhiteChecker) != 255;
        EXPECT_EQ(byChecker, onSquares) << MoveText(move);
    }
    return onSquares;
}

// Reads the moving piece from its source square, so it must be asked on the board before the move.
// Testing both end ranks is enough for either colour, because a pawn can only arrive on the one
// ahead of it.
bool IsPromotion(const TChessboard& b, const TChessMove& m) {
    return (b.m_aSquares[m.m_nFrom] & 0x1F) == PK_PAWN && (RankOf(m.m_nTo) == 0 || RankOf(m.m_nTo) == 7);
}

// The side to move has a legal move after which the enemy king is in check:
// every legal move from the generators. With `promotionAsPawnInCheck`, a
// promoting answer to a check is judged as the pawn it was (the in-check
// branch's rule): it checks only through the line it opens.
bool HasCheckingMoveByPlaying(TestPosition& tp, bool promotionAsPawnInCheck = true) {
    TChessboard& b = *tp;
    const bool white = b.IsWhiteToMove();
    const bool inCheck = (white ? b.m_nWhiteChecker : b.m_nBlackChecker) != 255;
    TChessMove moves[kMaxMoves];
    uint8_t n = 0;
    if (inCheck) {
        n = white ? b.GenerateWhiteCheckEvasions(moves) : b.GenerateBlackCheckEvasions(moves);
    } else {
        // Every square is handed over, empty and enemy ones too, so this relies on the generators
        // adding nothing for those.
        for (int s = 0; s < 64; ++s)
            n = uint8_t(n + (white ? b.GenerateWhitePieceMoves(uint8_t(s), moves + n)
                                   : b.GenerateBlackPieceMoves(uint8_t(s), moves + n)));
    }
    n = white ? b.RemoveIllegalWhiteMoves(moves, n) : b.RemoveIllegalBlackMoves(moves, n);
    for (int i = 0; i < n; ++i) {
        if (inCheck && promotionAsPawnInCheck && IsPromotion(b, moves[i])) {
            oracle::Board after = Apply(b, moves[i]);
            // A pawn on its last rank has no square ahead to attack, so with the pawn put back in
            // place of the new piece a check can come only from a line the move has opened.
            after[moves[i].m_nTo] = white ? WP : BP;
            if (oracle::InCheck(after, !white)) return true;
            // A promoting answer is settled by the pawn test alone. Falling through would play the
            // real promotion and count the new piece's check.
            continue;
        }
        if (DoesMoveCheck(tp, moves[i])) return true;
    }
    return false;
}

// The same found through the checking-move generator (side not in check).
bool HasCheckingMoveByGenerator(TestPosition& tp) {
    TChessboard& b = *tp;
    const bool white = b.IsWhiteToMove();
    TChessMove moves[kMaxMoves];
    uint8_t n = white ? b.GenerateWhiteCheckingMoves(moves) : b.GenerateBlackCheckingMoves(moves);
    n = white ? b.RemoveIllegalWhiteMoves(moves, n) : b.RemoveIllegalBlackMoves(moves, n);
    // Quiet moves in the generator's list do no harm here, because each move is still tested for
    // check. What shows up is a list that lacks every legal checking move, or one that offers a
    // check where none is legal.
    for (int i = 0; i < n; ++i)
        if (DoesMoveCheck(tp, moves[i])) return true;
    return false;
}

// Asks the test of the side to move and checks that the position is untouched.
bool AskCanGiveCheck(TChessboard& b) {
    // The raw bytes of the whole object are compared, so a scratch field changed during the test
    // and not restored counts as a difference too.
    const TChessboard before = b;
    const bool answer = b.IsWhiteToMove() ? b.CanWhiteGiveCheck() : b.CanBlackGiveCheck();
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << "position changed";
    return answer;
}

// lastFrom and lastTo are set together or not at all. why goes into the trace, so a failing row
// explains which rule it stands for.
struct NamedCase {
    const char* fen;
    int plies;
    const char* lastFrom; // nullptr: no parent
    const char* lastTo;
    bool expected;
    const char* why;
};

// Many rows come in pairs that differ in one detail. With pawns on c4 and d4 and the white king on
// e2, c4d3 checks from d3, but only in the row that records d2d4; without a parent the same
// squares give false. Likewise f8e8 as the last move takes castling away from a board that
// otherwise allows it.
const NamedCase kNamedCases[] = {
    {"4k3/p7/8/8/8/8/8/4K3", kBlackToMove, nullptr, nullptr, false, "king and a far pawn"},
    {"8/8/2k5/3p4/4B3/3K4/8/8", kBlackToMove, nullptr, nullptr, true, "pawn takes along its pin diagonal"},
    {"3k4/8/8/3p4/4N3/5K2/8/3R4", kBlackToMove, nullptr, nullptr, false, "file-pinned pawn may not take"},
    {"3k4/8/8/3p4/8/4K3/8/3R4", kBlackToMove, nullptr, nullptr, true, "file-pinned pawn pushes with check"},
    {"8/2p3p1/4K3/8/8/8/8/k7", kBlackToMove, nullptr, nullptr, false, "white king on the 6th rank"},
    {"k7/8/8/8/3n4/8/8/b6K", kBlackToMove, nullptr, nullptr, false, "bishop behind own knight, no line"},
    {"k6K/8/8/8/3n4/8/8/b7", kBlackToMove, nullptr, nullptr, true, "knight unmasks the bishop"},
    {"k6K/8/8/8/3p4/3P4/8/b7", kBlackToMove, nullptr, nullptr, false, "masking pawn cannot move"},
    {"8/8/8/k2q3R/8/8/8/5K2", kBlackToMove, nullptr, nullptr, true, "rank-pinned queen checks along the rank"},
    {"4k3/8/8/8/2pP4/8/4K3/8", kBlackToMove, "d2", "d4", true, "en passant lands checking"},
    {"4k3/8/8/8/1p1P4/8/4K3/8", kBlackToMove, "d2", "d4", false, "pawn three files from the king"},
    {"4k3/8/8/8/2pP4/8/4K3/8", kBlackToMove, nullptr, nullptr, false, "no parent, no en passant"},
    {"4k3/8/8/8/K2Pp2r/8/8/8", kBlackToMove, "d2", "d4", true, "en passant opens the rank"},
    {"1R6/8/1b6/8/1k1Pp3/8/8/6K1", kBlackToMove, "d2", "d4", true, "en passant opens the diagonal"},
    {"1R6/8/1b6/8/1k1Pp2R/8/8/6K1", kBlackToMove, "d2", "d4", false, "en passant would expose the black king"},
    {"7k/K7/8/8/3pP3/3P4/8/6b1", kBlackToMove, "e2", "e4", false, "landing square keeps the diagonal closed"},
    {"8/6k1/8/8/3Pp3/8/4K3/B7", kBlackToMove, "d2", "d4", false, "taken pawn screened a diagonal to the own king"},
    {"4k2r/8/8/8/8/8/8/5K2", kBlackToMove, nullptr, nullptr, true, "short castling checks on the f-file"},
    {"2K1k2r/4pp2/8/8/8/8/8/8", kBlackToMove, nullptr, nullptr, true, "castled rook checks along the 8th rank"},
    {"2K1k2r/4pp2/8/8/8/8/8/8", kBlackToMove, "f8", "e8", false, "king came back to e8"},
    {"r3k2K/3ppp2/8/8/8/8/8/8", kBlackToMove, nullptr, nullptr, true, "long castling checks along the 8th rank"},
    {"rn2k2K/3ppp2/8/8/8/8/8/8", kBlackToMove, nullptr, nullptr, false, "knight on b8 stops long castling"},
    {"K1B1k2r/8/8/8/8/8/8/8", kBlackToMove, nullptr, nullptr, false, "8th rank to the white king not free"},
    {"4k3/8/8/8/3n4/8/8/K3R3", kBlackToMove, nullptr, nullptr, false, "in check: the knight check is no answer"},
    {"4k3/8/8/8/3n4/8/8/K2R4", kBlackToMove, nullptr, nullptr, true, "not in check: the knight checks"},
    {"2k5/8/8/8/8/8/1p6/2R4K", kBlackToMove, nullptr, nullptr, false, "checker taken by a promotion: judged as a pawn"},
    {"2k5/8/8/8/3K4/8/1p6/b1R5", kBlackToMove, nullptr, nullptr, true, "promoting capture of the checker unmasks"},
    {"4r3/8/8/8/4p3/k6R/8/4K3", kBlackToMove, nullptr, nullptr, false, "interposing pawn keeps its file closed"},
    {"8/8/8/2k5/3Pp3/8/4K3/8", kBlackToMove, "d2", "d4", true, "checking pawn taken en passant with check"},
    {"8/8/8/2k5/3Pp3/8/5K2/8", kBlackToMove, "d2", "d4", false, "en passant answer without check"},
    {"8/8/8/2k5/3Pp3/8/4K3/6B1", kBlackToMove, "d2", "d4", false, "en passant answer opens a diagonal to the own king"},
    {"8/3k4/8/8/8/4K3/5Pp1/5N2", kBlackToMove, nullptr, nullptr, true, "promotion to a knight checks"},
    {"4k3/6P1/8/8/8/8/8/4K3", kWhiteToMove, nullptr, nullptr, true, "white promotes with check"},
    {"3k4/8/8/8/8/8/8/R3K3", kWhiteToMove, nullptr, nullptr, true, "white long castling on the d-file"},
    {"3k4/3p4/8/8/8/8/8/4K2R", kWhiteToMove, nullptr, nullptr, true, "white rook checks on the 8th rank"},
    {"3k4/8/8/3pP3/8/8/8/K2Q4", kWhiteToMove, "d7", "d5", true, "white queen checks"},
    {"2k5/8/8/3pP3/8/8/8/K7", kWhiteToMove, "d7", "d5", false, "white en passant lands next to the king"},
    {"8/2k5/8/3pP3/8/8/8/K7", kWhiteToMove, "d7", "d5", true, "white en passant lands checking"},
};

TEST(CheckExistence, NamedPositions) {
    for (const NamedCase& c : kNamedCases) {
        SCOPED_TRACE(std::string(c.fen) + " : " + c.why);
        TestPosition tp(c.fen, c.plies);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        EXPECT_EQ(AskCanGiveCheck(*tp), c.expected);
        // The expected value is also worked out by playing the legal moves, so a mistyped row is
        // told apart from a wrong answer of the tested function.
        EXPECT_EQ(HasCheckingMoveByPlaying(tp), c.expected) << "the case itself is wrong";
    }
}

// A black pawn the set-up marked as blocked (0xA2) still checks by its
// captures, en passant included, but never by a push; the mark stays on it.
TEST(CheckExistence, MarkedBlackPawnChecksOnlyByCapture) {
    // In the two push rows the square ahead of the pawn is empty, so the refusal comes from the
    // mark and not from a real blocker. From d4 a push to d3 would otherwise check e2, and from b2
    // a queen on b1 would check h1.
    const struct {
        const char* fen;
        const char* pawn;
        const char* lastFrom;
        const char* lastTo;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/3p4/4N3/3K4/8", "d4", nullptr, nullptr, true, "capture onto the checking square"},
        {"4k3/8/8/8/3p4/8/4K3/8", "d4", nullptr, nullptr, false, "push onto the checking square"},
        {"4k3/8/8/8/3Pp3/8/4K3/8", "e4", "d2", "d4", true, "en passant lands checking"},
        {"8/8/8/2k5/3Pp3/8/4K3/8", "e4", "d2", "d4", true, "in check: checking pawn taken en passant with check"},
        {"k7/8/8/8/8/8/1p6/7K", "b2", nullptr, nullptr, false, "promotion by a push"},
        {"k7/8/8/8/8/8/1p6/2N4K", "b2", nullptr, nullptr, true, "promotion by a capture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " : " + c.why);
        TestPosition tp(c.fen, kBlackToMove);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        // The mark is written by hand once the position and its last move are in place. The pawn's
        // square comes from the row and must hold a black pawn, since its old code is overwritten.
        tp->m_aSquares[Sq(c.pawn)] = uint8_t(BP | MARK);
        EXPECT_EQ(AskCanGiveCheck(*tp), c.expected);
    }
}

// In check, a pawn that promotes while answering is judged as a pawn: its
// new piece's check does not count, although the move played checks.
TEST(CheckExistence, PromotingAnswerToCheckIsJudgedAsPawn) {
    // Each row has at least one promotion that checks when it is really played: in the first,
    // b2c1q takes the rook and looks along the first rank to h1.
    const struct {
        const char* fen;
        int plies;
        const char* why;
    } cases[] = {
        {"2k5/8/8/8/8/8/1p6/2R4K", kBlackToMove, "capture promotes to a queen that sees h1"},
        {"2k5/8/8/8/8/8/1p2K3/2R5", kBlackToMove, "capture promotes to a knight that forks e2"},
        {"8/8/8/2K5/8/8/2p5/k6R", kBlackToMove, "interposing push promotes to a queen that sees c5"},
        {"2r4k/1P6/8/8/8/8/8/2K5", kWhiteToMove, "white capture promotes to a queen that sees h8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " : " + c.why);
        TestPosition tp(c.fen, c.plies);
        // The pawn rule belongs to the in-check branch. If the side to move were not in check, the
        // row would test something else.
        ASSERT_NE(tp->IsWhiteToMove() ? tp->m_nWhiteChecker : tp->m_nBlackChecker, 255);
        EXPECT_FALSE(AskCanGiveCheck(*tp));
        EXPECT_FALSE(HasCheckingMoveByPlaying(tp));
        // The counter-test: with the pawn rule switched off a checking move must turn up,
        // otherwise the two expectations above would hold for a row without any check at all.
        EXPECT_TRUE(HasCheckingMoveByPlaying(tp, false)) << "no promotion here checks when played";
    }
}

TEST(CheckExistence, DoubleCheckCountsOnlyUnmaskingKingSteps) {
    // Rook and bishop check the black king; no capture of either counts.
    TestPosition noLine("4r3/8/8/8/4k3/8/2B5/K3R3", kBlackToMove);
    // 64 is the checker byte for a double check, where no single square can be named. Both boards
    // here depend on reaching that branch.
    ASSERT_EQ(noLine->m_nBlackChecker, 64);
    EXPECT_FALSE(AskCanGiveCheck(*noLine));
    // The king steps off the a1-h8 diagonal and unmasks the black bishop.
    TestPosition unmask("7b/8/8/5N2/3k4/8/8/K2R4", kBlackToMove);
    ASSERT_EQ(unmask->m_nBlackChecker, 64);
    // The black bishop on h8 looks through d4 towards a1. A step to c3 or e5 would stay on that
    // diagonal, while d4c4 leaves it and avoids both white checkers, so one such step is enough
    // for true.
    EXPECT_TRUE(AskCanGiveCheck(*unmask));
    EXPECT_TRUE(HasCheckingMoveByPlaying(unmask));
}

TEST(CheckExistence, DirectOfficerChecksIgnorePawnsAndDiscovery) {
    // The test asks whether a knight, bishop, rook or queen can move to a square from which it
    // attacks the white king itself. In the first row the knight on d4 just opens the bishop's
    // diagonal, so the answer is false although Black does have a checking move.
    struct Case {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k6K/8/8/8/3n4/8/8/b7", false}, // only a discovered check
        {"k7/8/8/8/8/8/1r6/7K", true},   // rook to b1 or h2
        {"k7/pp6/8/8/8/8/6p1/7K", false}, // pawns only, even one that promotes with check
        {"k7/8/8/4n3/8/8/8/7K", false},  // no jump reaches f2 or g3
        {"k7/8/8/8/4n3/8/8/7K", true},   // knight to f2 or g3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, kBlackToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackPieceGiveDirectCheck(), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// ---- Randomized cross-checks ----

// A random board for the given side to move, the other side not in check.
// Kings and rooks sometimes go to their castling squares, and a pawn of the
// side not to move sometimes has just made its double step.
struct RandomCase {
    // epFrom and epTo hold the double step of the side not to move, or -1 when there is none. They
    // are set together, and white names the side to move.
    oracle::Board board;
    bool white = false;
    int epFrom = -1, epTo = -1;
};

// Returns false when the drawn board cannot serve, and the caller then goes on to the next round.
// out is reset first, but after a false return it holds a half-built case that must not be used.
bool MakeRandomCase(std::mt19937& rng, int men, bool white, RandomCase& out) {
    out = RandomCase{};
    out.white = white;
    oracle::Board& b = out.board;
    b = oracle::RandomBoard(rng, men);
    if (rng() % 4 == 0) {
        const bool castler = rng() % 2;
        const int home = castler ? 4 : 60;
        const uint8_t king = castler ? WK : BK, rook = castler ? WR : BR;
        // The old king is taken off first, so that the castling side does not end up with two.
        for (int s = 0; s < 64; ++s)
            if (b[s] == king) b[s] = 0;
        b[home] = king;
        if (rng() % 2) b[home + 3] = rook;
        if (rng() % 2) b[home - 4] = rook;
        // The king and rooks are written over whatever stood there, which may have been the other
        // king. That king is looked up again before the distance between the two is measured.
        if (oracle::KingSquare(b, !castler) < 0 || KingDistance(oracle::KingSquare(b, true), oracle::KingSquare(b, false)) < 2)
            return false;
        // Runs from the b-file to the g-file, the squares between the king and both rooks, and
        // clears about half of them so that castling paths are often open.
        for (int s = home - 3; s <= home + 2; ++s)
            if (s != home && rng() % 2) b[s] = 0;
    }
    if (oracle::KingSquare(b, true) < 0 || oracle::KingSquare(b, false) < 0) return false;
    // The side not to move cannot be in check, since it would have left its king attacked with its
    // own last move.
    if (oracle::InCheck(b, !white)) return false;
    // The side not to move made a double step last.
    const int pawnRank = white ? 4 : 3, startRank = white ? 6 : 1, midRank = white ? 5 : 2;
    const uint8_t pawn = white ? BP : WP;
    for (int f = 0; f < 8 && rng() % 3; ++f) {
        const int to = SquareOf(f, pawnRank), mid = SquareOf(f, midRank), from = SquareOf(f, startRank);
        if (b[to] != pawn || b[mid] || b[from]) continue;
        // Takes the double step back to look at the position before it. If the side now to move
        // was in check there, it had made its previous move without answering that check, so this
        // pawn cannot have moved last. For White to move and a pawn on e5 the pawn goes back to
        // e7.
        oracle::Board before = b;
        before[to] = 0;
        before[from] = pawn;
        if (oracle::InCheck(before, white)) continue;
        out.epFrom = from;
        out.epTo = to;
        break;
    }
    return true;
}

TEST(CheckExistence, AgreesWithPlayedMovesOnRandomPositions) {
    std::mt19937 rng(20240611);
    int cases = 0, inCheck = 0, checks = 0, checksInCheck = 0, enPassant = 0;
    // The board size runs from 3 to 24 men and the sides alternate. The loop ends at the first
    // failure, so the trace names a single position.
    for (int round = 0; round < 80000 && !HasFailure(); ++round) {
        RandomCase rc;
        if (!MakeRandomCase(rng, 3 + round % 22, round % 2 == 0, rc)) continue;
        const std::string fen = oracle::ToFen(rc.board);
        SCOPED_TRACE(fen + (rc.white ? " w" : " b") +
                     (rc.epTo >= 0 ? " after " + oracle::SquareName(rc.epFrom) + oracle::SquareName(rc.epTo) : ""));
        TestPosition tp(fen, rc.white ? kWhiteToMove : kBlackToMove);
        if (rc.epTo >= 0) tp.SetLastMove(oracle::SquareName(rc.epFrom).c_str(), oracle::SquareName(rc.epTo).c_str());
        const bool sideInCheck = (rc.white ? tp->m_nWhiteChecker : tp->m_nBlackChecker) != 255;
        const bool expected = HasCheckingMoveByPlaying(tp);
        ASSERT_EQ(AskCanGiveCheck(*tp), expected);
        // The checking-move generator is compared just for a side that is not in check; answers to
        // a check go through the evasions instead.
        if (!sideInCheck) {
            ASSERT_EQ(HasCheckingMoveByGenerator(tp), expected) << "generator and legal moves differ";
        }
        ++cases;
        inCheck += sideInCheck;
        checks += expected;
        checksInCheck += expected && sideInCheck;
        enPassant += rc.epTo >= 0;
    }
    // The floors make sure that enough boards came through and that checks, answers to check and
    // double steps are each well represented, since a chance mix could otherwise leave a branch
    // nearly untested.
    EXPECT_GT(cases, 30000);
    EXPECT_GT(inCheck, 3000);
    EXPECT_GT(checksInCheck, 300);
    EXPECT_GT(checks, 10000);
    EXPECT_GT(enPassant, 700);
}

// Positions built around a double step: the capturing pawns, the kings and a
// few sliders on the lines through the pawns.
TEST(CheckExistence, AgreesWithPlayedMovesAroundEnPassant) {
    std::mt19937 rng(99);
    static const uint8_t kSliders[] = {WR, WB, WQ, BR, BB, BQ};
    int cases = 0, hits = 0;
    for (int round = 0; round < 40000 && !HasFailure(); ++round) {
        const bool white = round % 2 == 1; // the side that may take en passant
        oracle::Board b{};
        const int f = int(rng() % 8);
        const int pawnRank = white ? 4 : 3;
        const int to = SquareOf(f, pawnRank), from = SquareOf(f, white ? 6 : 1);
        b[to] = white ? BP : WP;
        // Each neighbour square gets a capturing pawn two times out of three, so boards with one,
        // two or no capturers all occur. On the a-file and h-file one side falls off the board and
        // is skipped.
        for (int side = -1; side <= 1; side += 2)
            if (f + side >= 0 && f + side <= 7 && rng() % 3) b[to + side] = white ? WP : BP;
        auto place = [&](uint8_t code) {
            for (int tries = 0; tries < 100; ++tries) {
                // Two draws in three land on the pawn's rank or next to it, because kings and
                // sliders there are the ones an en passant capture tends to expose. The rest may
                // land anywhere.
                const int s = rng() % 3 ? SquareOf(int(rng() % 8), pawnRank + int(rng() % 3) - 1) : int(rng() % 64);
                // The start square and the square passed over must stay empty, or the pawn could
                // not have made its double step.
                if (b[s] || s == from || s == SquareOf(f, white ? 5 : 2)) continue;
                b[s] = code;
                return;
            }
        };
        place(WK);
        place(BK);
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) place(kSliders[rng() % 6]);
        const int wk = oracle::KingSquare(b, true), bk = oracle::KingSquare(b, false);
        // place gives up after 100 tries without a word, so the kings are looked up again before
        // use.
        if (wk < 0 || bk < 0 || KingDistance(wk, bk) < 2) continue;
        if (oracle::InCheck(b, !white)) continue;
        oracle::Board before = b;
        before[to] = 0;
        before[from] = white ? BP : WP;
        if (oracle::InCheck(before, white)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen + (white ? " w" : " b") + " after " + oracle::SquareName(from) + oracle::SquareName(to));
        TestPosition tp(fen, white ? kWhiteToMove : kBlackToMove);
        tp.SetLastMove(oracle::SquareName(from).c_str(), oracle::SquareName(to).c_str());
        const bool expected = HasCheckingMoveByPlaying(tp);
        ASSERT_EQ(AskCanGiveCheck(*tp), expected);
        ++cases;
        hits += expected;
    }
    EXPECT_GT(cases, 5000);
    EXPECT_GT(hits, 500);
}

// The unmasking test alone: after the capture, some slider of the capturing
// side attacks the enemy king.
TEST(CheckExistence, EnPassantUnmaskingAgreesWithTheRulesModel) {
    std::mt19937 rng(5150);
    int cases = 0, unmasked = 0;
    for (int round = 0; round < 30000 && !HasFailure(); ++round) {
        const bool white = round % 2 == 0;
        oracle::Board b = oracle::RandomBoard(rng, 2 + round % 8);
        // f stops at 6 so that f and f + 1 are both on the board. With f = 3, side = 1 and White
        // capturing, the pawn stands on d5 = 35, the victim on e5 = 36, the landing square is e6 =
        // 44 and the start e7 = 52.
        const int f = int(rng() % 7);
        const int side = rng() % 2 ? 1 : -1;
        const int victimFile = f + (side > 0 ? 1 : 0), pawnFile = f + (side > 0 ? 0 : 1);
        const int rank = white ? 4 : 3;
        const int victim = SquareOf(victimFile, rank), pawn = SquareOf(pawnFile, rank);
        const int landing = victim + (white ? 8 : -8), start = victim + (white ? 16 : -16);
        // The two pawns are written over whatever stands there, so boards where that would remove
        // a king are dropped. Landing and start squares must be empty for the double step to fit.
        if (b[victim] == WK || b[victim] == BK || b[pawn] == WK || b[pawn] == BK || b[landing] || b[start]) continue;
        b[victim] = white ? BP : WP;
        b[pawn] = white ? WP : BP;
        if (oracle::InCheck(b, !white)) continue;
        const oracle::Board after = oracle::Apply(b, {pawn, landing, true});
        const int king = oracle::KingSquare(after, !white);
        bool expected = false;
        // Pawns, knights and kings are left out, so a check by the capturing pawn from its landing
        // square does not count. Whether the capture exposes the capturer's own king is not asked
        // either.
        for (int s = 0; s < 64; ++s) {
            const uint8_t c = after[s];
            if (oracle::IsColour(c, white) && (c & 0x1F) != PK_PAWN && (c & 0x1F) != PK_KNIGHT &&
                (c & 0x1F) != PK_KING && oracle::Attacks(after, s, king))
                expected = true;
        }
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen + " pawn " + oracle::SquareName(pawn) + " takes " + oracle::SquareName(victim));
        TestPosition tp(fen, white ? kWhiteToMove : kBlackToMove);
        tp.SetLastMove(oracle::SquareName(start).c_str(), oracle::SquareName(victim).c_str());
        const TChessboard before = *tp;
        const bool got = white ? tp->DoesWhiteEnPassantUnmaskBlackKing(int8_t(pawnFile), int8_t(rank))
                               : tp->DoesBlackEnPassantUnmaskWhiteKing(int8_t(pawnFile), int8_t(rank));
        ASSERT_EQ(got, expected);
        ASSERT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
        ++cases;
        unmasked += expected;
    }
    EXPECT_GT(cases, 10000);
    EXPECT_GT(unmasked, 150);
}

// Officer checks of Black and the white queen's checks against the model:
// the moved piece itself attacks the enemy king after a legal move.
TEST(CheckExistence, PieceChecksAgreeWithTheRulesModel) {
    std::mt19937 rng(8086);
    int blackCases = 0, blackHits = 0, queenCases = 0, queenHits = 0;
    for (int round = 0; round < 20000 && !HasFailure(); ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 3 + round % 16);
        // The same board is used once with Black to move and once with White, so neither king may
        // be in check.
        if (oracle::InCheck(b, true) || oracle::InCheck(b, false)) continue;
        const std::string fen = oracle::ToFen(b);
        SCOPED_TRACE(fen);
        {
            bool expected = false;
            const int king = oracle::KingSquare(b, true);
            for (const auto& m : oracle::LegalMoves(b, false, -1)) {
                const uint8_t kind = b[m.from] & 0x1F;
                if (kind == PK_PAWN || kind == PK_KING) continue;
                // The attack has to come from the square the piece has just reached. A check by
                // another piece whose line was opened does not count.
                if (oracle::Attacks(oracle::Apply(b, m), m.to, king)) expected = true;
            }
            TestPosition tp(fen, kBlackToMove);
            ASSERT_EQ(tp->CanBlackPieceGiveDirectCheck(), expected);
            ++blackCases;
            blackHits += expected;
        }
        const int king = oracle::KingSquare(b, false);
        const auto legal = oracle::LegalMoves(b, true, -1);
        TestPosition tp(fen, kWhiteToMove);
        // Each white queen is asked about on its own, with the legal moves narrowed to those that
        // start on her square.
        for (int q = 0; q < 64; ++q) {
            if (b[q] != WQ) continue;
            bool expected = false;
            for (const auto& m : legal)
                if (m.from == q && oracle::Attacks(oracle::Apply(b, m), m.to, king)) expected = true;
            SCOPED_TRACE("queen " + oracle::SquareName(q));
            ASSERT_EQ(tp->CanWhiteQueenGiveCheck(uint8_t(q)), expected);
            ++queenCases;
            queenHits += expected;
        }
    }
    // Cases and hits have separate floors, because a function that returned false everywhere would
    // agree with the model if no hits were drawn.
    EXPECT_GT(blackCases, 5000);
    EXPECT_GT(blackHits, 1000);
    EXPECT_GT(queenCases, 2000);
    EXPECT_GT(queenHits, 500);
}

} // namespace
