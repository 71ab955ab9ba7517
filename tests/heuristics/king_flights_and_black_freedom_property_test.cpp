// Properties over random legal positions (fixed seed) of the black-king
// flight counts and shape tests, Black's freedom after a white pass and the
// start-position threat searches: every predicate leaves the 144 bytes of its
// position as it found them, the plain counts agree with a naive count, and
// every mate they claim is a real mate by a naive solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Random boards are loaded into the engine's TChessboard and, as the same FEN text or board array,
// into two plain models. Flight and ring counts must equal a square-by-square scan, while freedom,
// threat and quick-mate answers are compared with a brute-force solver that plays the moves out.
// Engine calls go through Unchanged, which compares the position's bytes before and after, so a
// predicate that tries moves on the board must take them all back. The loop at the end picks the
// checks to run from the round number and the side to move.
bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// The result is held until the comparison is done and then handed back, so a call can be wrapped
// inside an EXPECT_EQ. The callable has to return a value, because a void result cannot be stored.
// A difference is reported under the given name without ending the test.
template <typename F>
auto Unchanged(TChessboard& b, const char* name, F f) {
    const TChessboard before = b;
    auto result = f();
    EXPECT_TRUE(SameBytes(before, b)) << name;
    return result;
}

bool IsEdge(int s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }

// Naive flights around (file, rank) with the black king lifted.
void NaiveFlightsAround(oracle::Board board, int file, int rank, int& flights, int& edge) {
    // Without the lift the king would shield squares behind it: with the king on e5 and a white
    // rook on e1, e6 is attacked only once e5 is empty. The board came in by value, so the
    // caller's copy keeps its king.
    board[oracle::KingSquare(board, false)] = 0;
    flights = edge = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            // The centre is skipped, but the king's old square is not: around a7 with the king
            // lifted from a8, a8 is a candidate like any other neighbour.
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const int s = SquareOf(f, r);
            // The white king's own square never counts (the engine sees it as covered).
            if (oracle::IsBlack(board[s]) || board[s] == WK || oracle::IsAttackedBy(board, s, true)) continue;
            ++flights;
            // An edge flight is counted in both totals, so edge is a part of flights and not an
            // addition to it.
            if (IsEdge(s)) ++edge;
        }
}

// Here the king stays on the board and still blocks lines, unlike in the flight counts. A square
// holding a white piece other than the king counts as free when no white piece guards it. The
// result is cut to three because the engine stops counting there.
int NaiveOuterRing(const oracle::Board& board) {
    const int k = oracle::KingSquare(board, false);
    int count = 0;
    for (int s = 0; s < 64; ++s)
        if (KingDistance(s, k) == 2 && !oracle::IsBlack(board[s]) && board[s] != WK && !oracle::IsAttackedBy(board, s, true))
            ++count;
    return std::min(count, 3);
}

// All free edge squares together add one. A king on e1 with nothing covered has d1, f1, d2, e2 and
// f2: the first edge square and the three on rank 2 make 4, so the answer is true for n = 3 and
// would be false for n = 4.
bool NaiveMoreFlightsThanEdgeOnce(const oracle::Board& board, int n) {
    oracle::Board lifted = board;
    const int k = oracle::KingSquare(board, false);
    lifted[k] = 0;
    int count = 0;
    bool edgeSeen = false;
    for (int s = 0; s < 64; ++s) {
        if (KingDistance(s, k) != 1 || oracle::IsBlack(lifted[s]) || oracle::IsAttackedBy(lifted, s, true)) continue;
        if (IsEdge(s)) {
            if (edgeSeen) continue;
            edgeSeen = true;
        }
        ++count;
    }
    return count > n;
}

// Both arguments must describe the same placement, since k is read from the engine and then used
// to choose squares on the plain board. Calls that have a naive twin are compared exactly; the
// others are held only to a range or to leaving the position alone.
void CheckFlightCounts(TChessboard& b, const oracle::Board& board) {
    const int k = b.BlackKingSquare();
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(Unchanged(b, "HasBlackKingMoreFlightsThanEdgeOnce", [&] { return b.HasBlackKingMoreFlightsThanEdgeOnce(uint8_t(n)); }),
                  NaiveMoreFlightsThanEdgeOnce(board, n))
            << n;
    // The pattern and edge-half counts depend on limit and mode, so no single naive number fits
    // them. Eight is the ceiling because a king has at most eight neighbours.
    for (int limit = 0; limit <= 4; ++limit)
        for (uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(254)}) {
            const uint8_t plain = Unchanged(b, "CountBlackKingFlightsWithPatterns",
                                            [&] { return b.CountBlackKingFlightsWithPatterns(uint8_t(limit), mode); });
            const uint8_t half = Unchanged(b, "CountBlackKingFlightsEdgeHalf",
                                           [&] { return b.CountBlackKingFlightsEdgeHalf(uint8_t(limit), mode); });
            EXPECT_LE(plain, 8);
            EXPECT_LE(half, 8);
        }
    Unchanged(b, "HasBlackKingCentralFlight", [&] { return b.HasBlackKingCentralFlight(); });
    Unchanged(b, "IsBlackKingNeighbourPieceHanging", [&] { return b.IsBlackKingNeighbourPieceHanging(); });
    Unchanged(b, "CheckBlackPawnHistoryOnSquare", [&] { return b.CheckBlackPawnHistoryOnSquare(uint8_t(k)); });

    EXPECT_EQ(Unchanged(b, "CountBlackKingOuterRingFreeSquaresUpToThree",
                        [&] { return b.CountBlackKingOuterRingFreeSquaresUpToThree(); }),
              NaiveOuterRing(board));
    for (int s = 0; s < 64; ++s) {
        if (KingDistance(s, k) != 1) continue;
        int flights, edge;
        NaiveFlightsAround(board, FileOf(s), RankOf(s), flights, edge);
        // Edge flights count half, with the halving rounded in favour of the count: 3 flights with
        // 1 on the edge stay 3, 3 with 2 on the edge give 2, and 5 with 3 on the edge give 4.
        EXPECT_EQ(Unchanged(b, "CountFlightsAroundSquareEdgeHalf",
                            [&] { return b.CountFlightsAroundSquareEdgeHalf(FileOf(s), RankOf(s)); }),
                  flights - edge / 2)
            << SquareName(s);
    }
    // The range goes one step past the board at both ends, since the line beside a king on the
    // a-file or the eighth rank has index -1 or 8. Such an index must not disturb the position
    // either.
    for (int line = -1; line <= 8; ++line) {
        Unchanged(b, "IsFileHeldByWhiteHeavyPiece", [&] { return b.IsFileHeldByWhiteHeavyPiece(line); });
        Unchanged(b, "IsRankHeldByWhiteHeavyPiece", [&] { return b.IsRankHeldByWhiteHeavyPiece(line); });
    }
    Unchanged(b, "IsBlackKingNeighbourGuardedByBlackOfficer", [&] { return b.IsBlackKingNeighbourGuardedByBlackOfficer(); });
    Unchanged(b, "DoesWhiteHeavyPieceFenceBlackKing", [&] { return b.DoesWhiteHeavyPieceFenceBlackKing(); });
    for (int q = 0; q < 64; ++q) {
        if (b.m_aSquares[q] != WQ) continue;
        for (int t = 0; t < 64; ++t) {
            // Targets are the king's own square and its neighbours; farther squares are left out.
            if (KingDistance(t, k) > 1) continue;
            Unchanged(b, "CanWhiteQueenAttackSquareAlongFile",
                      [&] { return b.CanWhiteQueenAttackSquareAlongFile(FileOf(t), RankOf(t), uint8_t(q)); });
            Unchanged(b, "CanWhiteQueenAttackSquareAlongRank",
                      [&] { return b.CanWhiteQueenAttackSquareAlongRank(FileOf(t), RankOf(t), uint8_t(q)); });
        }
    }
}

// White to move, not in check, at least three plies: after White's pass the
// counts of pieces with a move escaping mate in one agree with the solver.
void CheckFreedomAgainstSolver(TChessboard& b, const std::string& fen, brute_force::Solver& solver) {
    TSquareList list;
    // Clearing here means the comparison with m_nCount does not depend on the callee emptying the
    // list first.
    list.Clear();
    const uint8_t listed = Unchanged(b, "ListBlackPiecesAvoidingMateInOne", [&] { return b.ListBlackPiecesAvoidingMateInOne(&list); });
    EXPECT_EQ(listed, list.m_nCount);
    const uint8_t nonPawns = Unchanged(b, "CountBlackMenAvoidingMateInOne", [&] { return b.CountBlackMenAvoidingMateInOne(); });
    const uint8_t nonPawnsCapped =
        Unchanged(b, "CountBlackPiecesAvoidingMateInOne", [&] { return b.CountBlackPiecesAvoidingMateInOne(); });

    brute_force::Position passed = brute_force::ParsePlacement(fen);
    passed.unmoved = 0;
    // Turning the move over to Black on the same placement is White's pass. It makes sense only
    // while White is not in check, which the caller tests; otherwise Black could take the king.
    passed.whiteToMove = false;
    std::vector<int> escapes(64, 0);
    // The mark belongs to the piece and not to the move: a rook with five escaping moves is still
    // one entry, as is a pawn with several promotions.
    for (const brute_force::Move& m : brute_force::LegalMoves(passed))
        if (!solver.WhiteMates(brute_force::MakeMove(passed, m), 1)) escapes[m.from] = 1;
    int all = 0, withoutPawns = 0;
    // The list is checked in both directions, so a piece listed wrongly and a piece left out each
    // fail with their own square name.
    for (int s = 0; s < 64; ++s) {
        if (!escapes[s]) {
            EXPECT_FALSE(list.Contains(uint8_t(s))) << SquareName(s) << " listed, but every move is mated";
            continue;
        }
        EXPECT_TRUE(list.Contains(uint8_t(s))) << SquareName(s) << " escapes but is not listed";
        ++all;
        if (passed.squares[s] != BP) ++withoutPawns;
    }
    // The list includes pawns, while the other two counts leave them out but keep the king. The
    // last one is capped at two: four escaping pieces other than pawns must give 4 and then 2.
    EXPECT_EQ(listed, all);
    EXPECT_EQ(nonPawns, withoutPawns);
    EXPECT_EQ(nonPawnsCapped, std::min(withoutPawns, 2));

    // With one ply left after Black's move, "no officer move avoids the mate"
    // claims a mate in one after each of them.
    const uint8_t officer = Unchanged(b, "HasBlackOfficerMoveAvoidingMateInFour",
                                      [&] { return b.HasBlackOfficerMoveAvoidingMateInFour(); });
    // Only the answer 0 is a claim that can be refuted, so other answers are not compared. With
    // three plies left, the pass and Black's move use two and leave one for the mate. King and
    // pawn moves are skipped because the claim does not cover them.
    if (officer == 0 && b.m_shPliesLeft == 3) {
        for (const brute_force::Move& m : brute_force::LegalMoves(passed)) {
            const uint8_t code = passed.squares[m.from];
            if (code == BK || code == BP) continue;
            EXPECT_TRUE(solver.WhiteMates(brute_force::MakeMove(passed, m), 1)) << brute_force::MoveText(m);
        }
    }
}

// A quiet move after which a black pass allows a mate in one.
bool HasQuietPassMate(const std::string& fen, brute_force::Solver& solver) {
    brute_force::Position start = brute_force::ParsePlacement(fen);
    start.unmoved = 0;
    for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
        brute_force::Position after = brute_force::MakeMove(start, m);
        // A checking move is not quiet, and Black could not pass while in check.
        if (brute_force::InCheck(after, false)) continue;
        // Giving White the move again stands for Black's pass. The en passant target left by a
        // double step has to go as well, as that right lasts for one reply only.
        after.whiteToMove = true;
        after.epTarget = kNoSquare;
        if (solver.WhiteMates(after, 1)) return true;
    }
    return false;
}

void CheckThreatsAgainstSolver(TChessboard& b, const std::string& fen, int plies, brute_force::Solver& solver) {
    const bool quiet = Unchanged(b, "HasWhiteQuietMateThreat", [&] { return b.HasWhiteQuietMateThreat(); });
    const bool anyReply = Unchanged(b, "HasWhiteMoveWithMateInOneAfterAnyReply",
                                    [&] { return b.HasWhiteMoveWithMateInOneAfterAnyReply(); });
    Unchanged(b, "HasWhiteOfficerMoveWithOpenReplies", [&] { return b.HasWhiteOfficerMoveWithOpenReplies(); });
    // A claimed threat must have a witness move; the answer false is not compared with the solver.
    if (quiet) {
        EXPECT_TRUE(HasQuietPassMate(fen, solver)) << "quiet threat without a mate after the pass";
    }
    // A move, a reply and the mating move take three plies.
    if (plies < 3) return;
    brute_force::Position start = brute_force::ParsePlacement(fen);
    start.unmoved = 0;
    // After a mating move Black has no reply, so the condition on every reply is met with nothing
    // to test.
    if (solver.WhiteMates(start, 1)) {
        EXPECT_TRUE(anyReply) << "a mate in one is a move that mates after every reply";
    }
    // Either proof is enough: a forced mate in two, or a quiet move that mates next if Black
    // passes.
    if (anyReply) {
        EXPECT_TRUE(solver.WhiteMates(start, 2) || HasQuietPassMate(fen, solver)) << "no mate behind the claim";
    }
}

void CheckFreedomCalls(TChessboard& b) {
    TSquareList list;
    list.Clear();
    Unchanged(b, "ListBlackPiecesAvoidingMateInOne", [&] { return b.ListBlackPiecesAvoidingMateInOne(&list); });
    Unchanged(b, "HasBlackOfficerSafeMove", [&] { return b.HasBlackOfficerSafeMove(); });
    const uint8_t upToThree = Unchanged(b, "CountBlackPiecesWithSafeMoveUpToThree", [&] { return b.CountBlackPiecesWithSafeMoveUpToThree(); });
    EXPECT_LE(upToThree, 3);
    Unchanged(b, "CountBlackPiecesAvoidingMateInOne", [&] { return b.CountBlackPiecesAvoidingMateInOne(); });
    const uint8_t one = Unchanged(b, "CountMobileBlackOfficersUpToOne", [&] { return b.CountMobileBlackOfficersUpToOne(); });
    const uint8_t two = Unchanged(b, "CountMobileBlackOfficersUpToTwo", [&] { return b.CountMobileBlackOfficersUpToTwo(); });
    // The two counters differ only in their cap, so 0 must stay 0, and both 1 and 2 must become 1.
    EXPECT_EQ(one, two > 0 ? 1 : 0);
    Unchanged(b, "CountBlackOfficersWithSafeMove", [&] { return b.CountBlackOfficersWithSafeMove(); });
    Unchanged(b, "IsWhiteKingTrapped", [&] { return b.IsWhiteKingTrapped(); });
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPiece(b.m_aSquares[s])) continue;
        Unchanged(b, "CountBlackPieceSavingMovesOrWhiteEvasions",
                  [&] { return b.CountBlackPieceSavingMovesOrWhiteEvasions(uint8_t(s)); });
        // This count is asked only with Black to move; the call above it runs for either side.
        if (!b.IsWhiteToMove())
            Unchanged(b, "CountBlackPieceSavingMoves", [&] { return b.CountBlackPieceSavingMoves(uint8_t(s)); });
    }
}


// The region walk of every black rook, and the quick mate after moving a
// black piece: a claimed mate is checked by the solver.
void CheckRegionWalk(TChessboard& b, const oracle::Board& board, int round, brute_force::Solver& solver) {
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPiece(b.m_aSquares[s]) || b.m_aSquares[s] == BK) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (b.m_aSquares[s] == BR) {
            TSquareList region, used, cover;
            TSquareList64 extra;
            region.Clear();
            used.Clear();
            cover.Clear();
            extra.Clear();
            uint8_t flag = 0;
            Unchanged(b, "CanBlackRookEscapeAlongLines", [&] { return b.CanBlackRookEscapeAlongLines(f, r, f, r, flag, cover); });
            Unchanged(b, "ExtendSquareRegion", [&] { return b.ExtendSquareRegion(f, r, region, used, cover, extra); });
            // The lists carry over from call to call. Only region, and later cover, are emptied
            // again, so used and extra go into the later walks with whatever the earlier ones left
            // there.
            region.Clear();
            Unchanged(b, "IsSquareRegionCoverable", [&] { return b.IsSquareRegionCoverable(f, r, region, used); });
            region.Clear();
            cover.Clear();
            Unchanged(b, "TestSquareRegionAround",
                      [&] { return b.TestSquareRegionAround(f, r, region, used, cover, extra); });
        }
        // The target is spread over the board but repeatable: s = 10 in round 3 gives 73 % 64 = 9.
        // Occupied targets are dropped, which also covers t == s, and a pawn is never put on the
        // first or last rank.
        const int t = (s * 7 + round) % 64;
        if (board[t] || (b.m_aSquares[s] == BP && (RankOf(t) == 0 || RankOf(t) == 7))) continue;
        const bool mate = Unchanged(b, "HasQuickMateAfterRelocation",
                                    [&] { return b.HasQuickMateAfterRelocation(f, r, int8_t(FileOf(t)), int8_t(RankOf(t))); });
        if (!mate) continue;
        // The piece is simply set down on the new square, whether or not it could move there, so
        // the solver gets the changed placement and not a played move. A claimed mate must then
        // exist within three white moves.
        oracle::Board moved = board;
        moved[t] = moved[s];
        moved[s] = 0;
        brute_force::Position p = brute_force::ParsePlacement(oracle::ToFen(moved));
        p.unmoved = 0;
        EXPECT_TRUE(solver.WhiteMates(p, 3)) << "no mate after " << SquareName(s) << "-" << SquareName(t);
    }
}

TEST(KingFlightsAndBlackFreedomProperties, RandomPositions) {
    std::mt19937 rng(20261218);
    brute_force::Solver solver;
    int positions = 0, solverChecks = 0;
    // The loop ends after the first position with a failure, so the trace points at one FEN.
    for (int round = 0; round < 6000 && !HasFailure(); ++round) {
        const int plies = 2 + round % 3; // 2 and 4: Black to move; 3: White
        const bool white = plies & 1;
        const oracle::Board board = oracle::RandomBoard(rng, 3 + round % 6);
        // The side that is not to move may not stand in check, as such a position cannot arise in
        // play.
        if (oracle::InCheck(board, !white)) continue;
        // Castling rights would differ between the two models.
        if (board[4] == WK || board[60] == BK) continue;
        const std::string fen = oracle::ToFen(board);
        std::unique_ptr<TestPosition> tp;
        // A board that TestPosition refuses is skipped and not counted as a failure; the floor on
        // positions at the end limits how many can vanish this way.
        try {
            tp = std::make_unique<TestPosition>(fen, plies);
        } catch (...) {
            continue;
        }
        ++positions;
        SCOPED_TRACE(fen + " plies " + std::to_string(plies));
        TChessboard& b = **tp;
        CheckFlightCounts(b, board);
        if (round % 2 == 0) CheckFreedomCalls(b);
        if (round % 4 == 3 && b.m_pProblem) CheckRegionWalk(b, board, round, solver);
        // White to move needs round % 3 == 1, and with round % 4 == 1 that leaves rounds 1, 13, 25
        // and so on, 500 of the 6000. For these round % 6 is 1, so RandomBoard gets 4 each time.
        // Changing one of the moduli shifts this mix.
        if (white && b.m_nWhiteChecker == kNoSquare && round % 4 == 1) {
            ++solverChecks;
            CheckFreedomAgainstSolver(b, fen, solver);
            CheckThreatsAgainstSolver(b, fen, plies, solver);
        }
        if (!white) {
            Unchanged(b, "HasBlackReplyDecidedAtOnce", [&] { return b.HasBlackReplyDecidedAtOnce(); });
        }
    }
    // These floors keep the test from passing emptily when too many rounds are skipped.
    EXPECT_GT(positions, 3500);
    EXPECT_GT(solverChecks, 150);
}

} // namespace
