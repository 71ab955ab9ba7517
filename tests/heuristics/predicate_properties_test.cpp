// Properties of the safe-check, mate-by-checks, promotion, mobility and
// reply-verdict predicates over random legal positions (fixed seed): every
// predicate leaves the 144 bytes of its position as it found them, and a
// mate that a search claims is a real mate by a naive solver of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Compares the raw object and not chosen fields, so a predicate that tries moves on the board must
// put every byte back, helper fields included.
bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// The text is kept beside the position because the naive solver parses it by itself and shares no
// state with the board under test.
struct RandomPosition {
    std::string fen;
    std::unique_ptr<TestPosition> tp;
};

// A random placement with the side not to move out of check.
bool MakeRandomPosition(std::mt19937& rng, int men, int plies, RandomPosition& out) {
    // Odd plies mean White to move, even plies Black: the first test uses 1 and 3, the second 4.
    const bool white = plies & 1;
    const oracle::Board b = oracle::RandomBoard(rng, men);
    // The side that has just moved cannot have left its king in check, so such a board is dropped.
    if (oracle::InCheck(b, !white)) return false;
    out.fen = oracle::ToFen(b);
    try {
        // A placement the constructor refuses is treated as a miss and not as a failure. The
        // callers skip the round, and their minimum counts at the end notice if too many are lost.
        out.tp = std::make_unique<TestPosition>(out.fen, plies);
    } catch (...) {
        return false;
    }
    return true;
}

// Carries only start, target and promotion over; the solver works out captures from its own board.
brute_force::Move ToBrute(const TChessMove& m) { return brute_force::Move{m.m_nFrom, m.m_nTo, m.PromotionKind()}; }

// Runs the predicate and checks that the position kept every byte.
template <typename F>
auto Unchanged(TChessboard& b, const char* name, F f) {
    // The copy is taken before the call and compared after it. The predicate's result is passed
    // through, so a call can stand inside an EXPECT or an assignment.
    const TChessboard before = b;
    auto result = f();
    EXPECT_TRUE(SameBytes(before, b)) << name;
    return result;
}

// White to move, not in check: after White's pass, a "no escape" answer of
// the mobility searches claims that every legal move of Black's king and
// pieces (pawns aside) allows a quick mate: checked by the naive solver.
void CheckBlackMobility(TChessboard& b, const std::string& fen, int plies, brute_force::Solver& solver) {
    // Both answers are kept for the solver check below; several of the calls after them are made
    // only for the byte comparison.
    const bool inMateOne = Unchanged(b, "HasBlackMoveAvoidingMateInOne", [&] { return b.HasBlackMoveAvoidingMateInOne(); });
    const bool inQuick = Unchanged(b, "HasBlackMoveAvoidingQuickMate", [&] { return b.HasBlackMoveAvoidingQuickMate(); });
    Unchanged(b, "CountBlackPiecesAvoidingMateInOne", [&] { return b.CountBlackPiecesAvoidingMateInOne(); });
    Unchanged(b, "CountBlackMenAvoidingMateInOne", [&] { return b.CountBlackMenAvoidingMateInOne(); });
    Unchanged(b, "CountBlackOfficersAvoidingMateInOne", [&] { return b.CountBlackOfficersAvoidingMateInOne(); });
    Unchanged(b, "CountMobileBlackOfficers", [&] { return b.CountMobileBlackOfficers(); });
    Unchanged(b, "CountBlackPiecesWithSafeMove", [&] { return b.CountBlackPiecesWithSafeMove(); });
    TSquareList list{};
    // This count is the reference for the rest: CountMobileBlackPieces must equal it, and the
    // variants that demand a safe move or leave out pawn pushes can only be equal or smaller.
    const uint8_t mobile = Unchanged(b, "ListMobileBlackPieces", [&] { return b.ListMobileBlackPieces(0, &list); });
    EXPECT_EQ(mobile, Unchanged(b, "CountMobileBlackPieces", [&] { return b.CountMobileBlackPieces(true); }));
    TSquareList safe{};
    EXPECT_GE(mobile, Unchanged(b, "ListBlackPiecesWithSafeMove", [&] { return b.ListBlackPiecesWithSafeMove(0, &safe); }));
    EXPECT_GE(mobile, Unchanged(b, "ListBlackPiecesWithSafeMoveExceptPawnPushes",
                                [&] { return b.ListBlackPiecesWithSafeMoveExceptPawnPushes(0, &safe); }));
    Unchanged(b, "HasBlackPieceWithSafeMove", [&] { return b.HasBlackPieceWithSafeMove(); });
    EXPECT_GE(mobile, Unchanged(b, "CountMobileBlackPiecesWithoutPawnPushes",
                                [&] { return b.CountMobileBlackPiecesWithoutPawnPushes(); }));
    // 255 stands for no checker. White cannot pass while in check, and the pass, Black's move and
    // the mating move take three plies, so other positions have nothing to compare.
    if (b.m_nWhiteChecker != 255 || plies < 3) return;
    brute_force::Position passed = brute_force::ParsePlacement(fen);
    passed.whiteToMove = false;
    int mobileByOracle = 0;
    // Marks start squares, so a piece with several moves is counted once.
    std::vector<bool> counted(64, false);
    for (const brute_force::Move& m : brute_force::LegalMoves(passed)) {
        if (!counted[m.from]) ++mobileByOracle;
        counted[m.from] = true;
        // Pawns are skipped only after they have been counted: they belong to the mobility total
        // but not to the mate claims.
        if (passed.squares[m.from] == BP) continue;
        const brute_force::Position after = brute_force::MakeMove(passed, m);
        // Only a "no" is a claim that can be checked. A "yes" promises no mate, so nothing follows
        // from it here.
        if (!inMateOne) {
            EXPECT_TRUE(solver.WhiteMates(after, 1)) << brute_force::MoveText(m);
        }
        if (!inQuick) {
            // With 3 plies the pass and the reply leave one, enough for a mate in one. From 5
            // plies on three are left, and a mate in two counts as well.
            EXPECT_TRUE(solver.WhiteMates(after, plies - 2 >= 3 ? 2 : 1)) << brute_force::MoveText(m);
        }
    }
    EXPECT_EQ(mobile, mobileByOracle);
}

TEST(PredicateProperties, WhiteToMove) {
    // The fixed seed gives the same positions on every run, so a failing one can be reproduced.
    std::mt19937 rng(20261217);
    brute_force::Solver solver;
    int positions = 0, mates = 0, safeChecks = 0;
    // The loop ends after the first round with a failure, which keeps the output to a single
    // position.
    for (int round = 0; round < 6000 && !HasFailure(); ++round) {
        // Every third round gets one ply and the others three. The number of men runs from 2 to 14
        // in a cycle of 13 rounds, and as 3 and 13 share no factor each number meets both depths.
        const int plies = round % 3 == 0 ? 1 : 3;
        RandomPosition rp;
        if (!MakeRandomPosition(rng, 2 + round % 13, plies, rp)) continue;
        ++positions;
        SCOPED_TRACE(rp.fen + " plies " + std::to_string(plies));
        TChessboard& b = **rp.tp;

        Unchanged(b, "HasWhiteSafeCheck", [&] { return b.HasWhiteSafeCheck(); });
        Unchanged(b, "HasWhiteSafeCheckEx", [&] { return b.HasWhiteSafeCheckEx(); });
        Unchanged(b, "HasWhiteSafeCheckStatic", [&] { return b.HasWhiteSafeCheckStatic(); });
        Unchanged(b, "CountWhiteSafeChecksStatic", [&] { return b.CountWhiteSafeChecksStatic(); });
        Unchanged(b, "HasBlackSafeCheck", [&] { return b.HasBlackSafeCheck(); });
        Unchanged(b, "CountBlackSafeChecks", [&] { return b.CountBlackSafeChecks(); });
        TChessMove checks[256];
        const uint8_t n = Unchanged(b, "GenerateWhiteSafeChecks", [&] { return b.GenerateWhiteSafeChecks(0, checks); });
        // The yes/no predicate and the generator must agree: a safe check exists exactly when the
        // list is not empty.
        EXPECT_EQ(n != 0, b.HasWhiteSafeCheck());

        // The per-piece counts add up to the whole list.
        int perPiece = 0;
        // Asks piece by piece over all white men. An equal sum means that the list neither drops a
        // check nor holds one that no piece accounts for.
        for (int s = 0; s < 64; ++s) {
            if (!IsWhitePiece(b.m_aSquares[s])) continue;
            perPiece += Unchanged(b, "CountWhitePieceSafeChecks", [&] { return b.CountWhitePieceSafeChecks(uint8_t(s)); });
            Unchanged(b, "HasWhitePieceSafeCheckEx", [&] { return b.HasWhitePieceSafeCheckEx(uint8_t(s)); });
        }
        EXPECT_EQ(perPiece, n);

        // Each safe check is a legal check that the black king cannot take.
        const brute_force::Position start = brute_force::ParsePlacement(rp.fen);
        const std::vector<brute_force::Move> legal = brute_force::LegalMoves(start);
        for (uint8_t i = 0; i < n; ++i) {
            ++safeChecks;
            const TChessMove& m = checks[i];
            SCOPED_TRACE(MoveText(m));
            bool found = false;
            for (const brute_force::Move& l : legal)
                found = found || (l.from == m.m_nFrom && l.to == m.m_nTo && l.promotion == m.PromotionKind());
            // An ASSERT, since playing a move that is not legal would make the tests below
            // meaningless.
            ASSERT_TRUE(found) << "not a legal move";
            const brute_force::Position after = brute_force::MakeMove(start, ToBrute(m));
            // The flag names the side whose king is examined, and false is Black.
            EXPECT_TRUE(brute_force::InCheck(after, false));
            // Only a capture by the king breaks the rule; another black piece may still take the
            // checking piece.
            for (const brute_force::Move& reply : brute_force::LegalMoves(after))
                EXPECT_FALSE(after.squares[reply.from] == BK && reply.to == m.m_nTo) << "the king takes";
        }

        Unchanged(b, "CanWhiteForcePromotion", [&] { return b.CanWhiteForcePromotion(); });
        Unchanged(b, "CanWhiteForcePromotion(2)", [&] { return b.CanWhiteForcePromotion(2); });
        CheckBlackMobility(b, rp.fen, plies, solver);
        Unchanged(b, "HasWhiteMoveThreateningMateInOne", [&] { return b.HasWhiteMoveThreateningMateInOne(); });

        // The first few legal white moves: the en-prise test and the mate
        // threat on the position after each.
        {
            const brute_force::Position from = brute_force::ParsePlacement(rp.fen);
            const std::vector<brute_force::Move> moves = brute_force::LegalMoves(from);
            // Four moves at most keep the run short. Positions with one ply are left out because a
            // child and a mate threat need more.
            for (size_t i = 0; i < moves.size() && i < 4 && plies >= 3; ++i) {
                TChessboard* child = rp.tp->Play(b, TChessMove{moves[i].from, moves[i].to, moves[i].promotion, 0});
                if (!child) continue;
                SCOPED_TRACE(brute_force::MoveText(moves[i]));
                Unchanged(*child, "IsMovedWhitePieceEnPrise", [&] { return child->IsMovedWhitePieceEnPrise(); });
                const bool threat =
                    Unchanged(*child, "HasMateInOneAfterBlackPass", [&] { return child->HasMateInOneAfterBlackPass(); });
                brute_force::Position after = brute_force::MakeMove(from, moves[i]);
                // Black cannot pass while in check, so a threat is compared only when the move
                // gave no check.
                if (threat && !brute_force::InCheck(after, false)) {
                    // Handing the move back to White stands for Black's pass. The en passant
                    // target has to go with it: after e2-e4 the right on e3 belongs to Black
                    // alone.
                    after.whiteToMove = true;
                    after.epTarget = kNoSquare;
                    EXPECT_TRUE(solver.WhiteMates(after, 1));
                }
            }
        }

        // Mate by checks: a true answer names a move that really mates
        // within the plies.
        const bool has = Unchanged(b, "HasWhiteMateByChecks", [&] { return b.HasWhiteMateByChecks(); });
        // Cleared first, so that a move left by an earlier search cannot pass for the answer. The
        // result goes into the context and not the board, which is why the byte comparison still
        // holds.
        rp.tp->m_pContext->m_foundMateMove = TChessMove{0, 0, 0, 0};
        const bool found = Unchanged(b, "FindWhiteMateByChecks", [&] { return b.FindWhiteMateByChecks(); });
        EXPECT_EQ(has, found);
        if (found) {
            ++mates;
            const TChessMove m = rp.tp->m_pContext->m_foundMateMove;
            SCOPED_TRACE(MoveText(m));
            // The second argument includes the move already made: 1 means that Black is mated on
            // the spot, 2 allows White one more move. Three plies have room for the second case.
            EXPECT_TRUE(solver.BlackLoses(brute_force::MakeMove(start, ToBrute(m)), plies == 1 ? 1 : 2));
        } else if (b.m_aPieceCounts[PC_WQ] != 0) {
            // With a queen there is no pre-filter: every mate in one is found.
            bool mateInOne = false;
            // Looks for misses: no legal move may mate at once if the search said no. Without a
            // queen such a miss is accepted, so the branch is limited to positions with one.
            for (const brute_force::Move& l : legal)
                mateInOne = mateInOne || solver.BlackLoses(brute_force::MakeMove(start, l), 1);
            EXPECT_FALSE(mateInOne);
        }
    }
    // Lower bounds on the sample, without which the test would also pass if nearly all rounds were
    // skipped or no check or mate ever came up.
    EXPECT_GT(positions, 3000);
    EXPECT_GT(safeChecks, 1000);
    EXPECT_GT(mates, 20);
}

TEST(PredicateProperties, BlackToMove) {
    std::mt19937 rng(1217);
    brute_force::Solver solver;
    int positions = 0, claims = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        RandomPosition rp;
        if (!MakeRandomPosition(rng, 2 + round % 13, 4, rp)) continue;
        ++positions;
        SCOPED_TRACE(rp.fen);
        TChessboard& b = **rp.tp;
        Unchanged(b, "HasBlackSafeCheck", [&] { return b.HasBlackSafeCheck(); });
        Unchanged(b, "CountBlackSafeChecks", [&] { return b.CountBlackSafeChecks(); });
        Unchanged(b, "GetBestBlackPromotionGain", [&] { return b.GetBestBlackPromotionGain(); });
        Unchanged(b, "CanWhiteForcePromotion", [&] { return b.CanWhiteForcePromotion(); });
        // The parsed placement has White to move, so the side is turned; the lambda allows start
        // to stay const.
        const brute_force::Position start = [&] {
            brute_force::Position p = brute_force::ParsePlacement(rp.fen);
            p.whiteToMove = false;
            return p;
        }();
        const std::vector<brute_force::Move> legal = brute_force::LegalMoves(start);
        for (int s = 0; s < 64; ++s) {
            if (!IsBlackPiece(b.m_aSquares[s])) continue;
            SCOPED_TRACE(SquareName(s));
            const bool mobile = Unchanged(b, "IsBlackPieceMobile",
                                          [&] { return b.IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s))); });
            const bool escapes = Unchanged(b, "HasBlackPieceMoveAvoidingMateInOne",
                                           [&] { return b.HasBlackPieceMoveAvoidingMateInOne(uint8_t(s)); });
            bool movable = false;
            for (const brute_force::Move& m : legal) {
                if (m.from != s) continue;
                movable = true;
                // "No escape" claims a mate in one after each of its moves.
                if (!escapes) {
                    EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(start, m), 1)) << brute_force::MoveText(m);
                }
            }
            // While Black is in check, movable counts only moves that answer the check, so the two
            // are compared only when there is none.
            if (b.m_nBlackChecker == 255) {
                EXPECT_EQ(mobile, movable);
            }
        }
        // Scoring Black's replies sorts them and leaves the position alone.
        {
            TChessMove replies[256];
            int n = 0;
            // The bound leaves room for one more piece: at 199 moves a queen adds at most 27,
            // which makes 226 of the 256 entries and still fits the uint8_t passed on below.
            for (int q = 0; q < 64 && n < 200; ++q)
                if (IsBlackPiece(b.m_aSquares[q])) n += b.GenerateBlackPieceMoves(uint8_t(q), replies + n);
            // In check the evasions replace the list from its start, and n is set anew and not
            // added to.
            if (b.m_nBlackChecker != 255) n = b.GenerateBlackCheckEvasions(replies);
            const uint8_t scored = Unchanged(b, "ScoreBlackRepliesForEscape",
                                             [&] { return b.ScoreBlackRepliesForEscape(uint8_t(n), replies); });
            // A result of 255 is kept out of the count and order checks. Otherwise the scores must
            // rise or stay equal over all n replies, not just over the scored ones.
            if (scored != 255) {
                EXPECT_LE(scored, n);
                for (int i = 1; i < n; ++i) EXPECT_LE(replies[i - 1].m_nScore, replies[i].m_nScore);
            }
        }
        // Verdicts over Black's replies: "no reply escapes" and "every reply
        // is mated quickly" claim mates (plies 4: within two moves).
        TChessMove only{};
        const uint8_t verdict = Unchanged(b, "FindOnlyBlackDefence", [&] { return b.FindOnlyBlackDefence(&only); });
        const bool allMated = Unchanged(b, "AreAllBlackRepliesMatedQuickly", [&] { return b.AreAllBlackRepliesMatedQuickly(); });
        Unchanged(b, "HasSingleSafeBlackDefence", [&] { return b.HasSingleSafeBlackDefence(&only); });
        Unchanged(b, "FindOnlyBlackReplyAgainstMateInOne",
                  [&] { return b.FindOnlyBlackReplyAgainstMateInOne(&only, -1); });
        if (verdict == 2 || allMated) {
            ++claims;
            // Without a legal reply the claim of mate holds only if Black is in check; in
            // stalemate neither verdict may be given.
            EXPECT_TRUE(legal.empty() ? b.m_nBlackChecker != 255 : true);
            for (const brute_force::Move& m : legal)
                EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(start, m), 2)) << brute_force::MoveText(m);
        }
        // If every reply is mated there is no single defence, so the other search must not answer
        // 1.
        if (allMated) {
            EXPECT_NE(verdict, 1);
        }
        // These White predicates are asked with Black to move, and only while no white check
        // already stands.
        if (b.m_nBlackChecker == 255) {
            Unchanged(b, "HasWhiteSafeCheck", [&] { return b.HasWhiteSafeCheck(); });
            Unchanged(b, "HasWhiteSafeCheckEx", [&] { return b.HasWhiteSafeCheckEx(); });
            Unchanged(b, "CountWhiteSafeChecksStatic", [&] { return b.CountWhiteSafeChecksStatic(); });
        }
    }
    // Claims are rare in random positions, so a low bound is enough to show that the solver
    // comparison took place at all.
    EXPECT_GT(positions, 2000);
    EXPECT_GT(claims, 10);
}

} // namespace
