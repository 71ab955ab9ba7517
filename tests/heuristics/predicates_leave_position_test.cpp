// Random legal positions (fixed seed): every predicate of the king zone, the
// heavy pieces, the set-up, the cut-off test, the node filter, the watched
// figures, the candidate generator and White's mobility leaves the 144-byte
// position as it found it; the legal moves onto a square agree with a naive
// move generator; a mate by safe checks is a real mate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Draws random boards, sets each up as a TestPosition, and runs the predicates over it while a
// snapshot taken beforehand is compared with the live board after each step. When White is to
// move, the same position then goes to two independent references: the oracle for the sources of
// legal moves and the brute-force solver for the claimed mates. One random generator feeds both
// the boards and the predicate arguments, so adding or removing a draw anywhere changes the
// positions that follow.
class UnchangedChecker {
public:
    explicit UnchangedChecker(TChessboard& b) : m_board(b), m_before(b) {}
    void Check(const char* what) {
        // ASSERT_EQ leaves only this function, so the caller must look for the fatal failure
        // itself before going on.
        ASSERT_EQ(0, std::memcmp(&m_before, &m_board, sizeof(TChessboard))) << what;
    }

private:
    TChessboard& m_board;
    // Copied once and never refreshed, so the checker has to be built before the first predicate
    // runs.
    const TChessboard m_before;
};

// Results are discarded, because only the effect on the board matters here. The first change ends
// this function, but the remaining checks of the same round still run before the test's loop
// stops.
void RunEveryPredicate(TestPosition& tp, std::mt19937& rng) {
    TChessboard& b = *tp;
    UnchangedChecker unchanged(b);
// The stringised expression names the failing call. Predicates are joined with + rather than ||
// because + evaluates each operand, whereas || would skip the rest after the first true one. A
// failure therefore names the whole sum, not a single term.
#define CALL(expr)                                                                                                     \
    do {                                                                                                               \
        (void)(expr);                                                                                                  \
        unchanged.Check(#expr);                                                                                        \
        if (::testing::Test::HasFatalFailure()) return;                                                                \
    } while (0)
    TSquareList list;
    TSquareList64 list64;
    uint8_t squares[64];
    TChessMove moves[kMaxMoves];
    CALL(b.CountBlackPiecesNextToBlackKing() + b.CountBlackPiecesNearBlackKing() + b.CountBlackOfficersNearBlackKing());
    CALL(b.CountBlackOfficersNearBlackKingEx(uint8_t(rng() % 64)) + b.CountBlackOfficersNearBlackKingEx(255));
    CALL(b.CountWhiteOfficersNextToBlackKing() + b.CountWhiteOfficersNearBlackKing() +
         b.CountWhitePiecesNearBlackKing() + b.CountWhitePiecesInBlackKingRegion());
    CALL(b.CountWhitePawnsInBlackKingZone() + b.CountWhitePawnsInWideBlackKingZone());
    CALL(b.CountWhiteOfficerAttackersOfBlackKingZone() + b.CountWhiteOfficerGuardsOfBlackKingZone());
    CALL(b.ListWhiteOfficerAttackersOfBlackKingZone(&list.Clear()) + b.ListWhiteGuardsOfBlackKingZone(&list));
    CALL(b.ListBlackDefendersOfKingZone(list.Clear()) + b.ListBlackOfficersReachingKingZone(list.Clear()));
    CALL(b.CountBlackKingOuterRingFreeSquares() + b.CountBlackKingOuterRingFreeSquaresInPlace());
    CALL(b.CountWhiteKingFlightSquares() + b.HasWhiteKingFreeNeighbour() + b.HasWhiteKingFlightSquare());
    CALL(b.HasSafeWhiteHeavyPieceNextToBlackKing() + b.CanWhiteRookReachBlackKingFlank() +
         b.TestWhiteHeavyPieceLines() + b.GetRookApproachToBlackKing(uint8_t(rng() % 64)));
    uint8_t out;
    CALL(b.IsWhiteQueenTrapped(&out));
    // Each of these predicates is about one kind of black piece, so it is called only for squares
    // where that piece stands.
    for (uint8_t s = 0; s < 64; ++s) {
        if (b.m_aSquares[s] == BQ) CALL(b.CountBlackQueenEscapes(s));
        if (b.m_aSquares[s] == BR) CALL(b.CountBlackRookEscapes(s));
        if (b.m_aSquares[s] == BN) CALL(b.IsBlackKnightStuckOn(int8_t(FileOf(s)), int8_t(RankOf(s))));
        if (b.m_aSquares[s] == BP) CALL(b.CanBlackPawnRunUnopposed(int8_t(FileOf(s)), int8_t(RankOf(s))));
    }
    CALL(b.SumWatchedFigureValuesAttackingSquare(uint8_t(rng() % 64)) + b.CountBlackPawnsOnFirstTwoRanks() +
         b.FindLastWhitePawnSquare() + b.HasBlackPawnCentre());
    // The first variant is called only while the white queen count is nonzero; the scanning one is
    // called with or without a queen.
    if (b.m_aPieceCounts[PC_WQ]) CALL(b.FindWhiteQueenWinningCapture());
    CALL(b.FindWhiteQueenWinningCaptureScanning());
    CALL(b.CanWhiteUnmaskLineOnSquare(b.BlackKingSquare()) + b.CanWhiteUnmaskLineOnSquare(uint8_t(rng() % 64)));
    CALL(b.HasWhiteRecentQueenPromotion(3) + b.FindNextBlackOfficerSquare(255) + b.ListWhiteKingDiscoveringSteps(squares));
    const uint8_t a = uint8_t(rng() % 64), c = uint8_t(rng() % 64);
    CALL(b.CanLineBetweenSquaresOpen(int8_t(FileOf(a)), int8_t(RankOf(a)), int8_t(FileOf(c)), int8_t(RankOf(c))));
    CALL(b.CountWhiteRooksOnBlackKingLinesPastMinors());
    // Each black knight is tried against all eight files, with a rank index drawn from 2 to 7.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == BN)
            for (int f = 0; f < 8; ++f) CALL(b.CanBlackKnightStopWhitePawn(s, 0, 0, int8_t(f), int8_t(2 + rng() % 6)));
    uint8_t map[64] = {};
    // Each flag is set with odds of about one in three.
    for (uint8_t& m : map) m = uint8_t(rng() % 3 == 0);
    CALL(b.IsSquareTouchedByListedPiece(uint8_t(rng() % 64), map) + b.IsSquareNextToWatchedFigure(uint8_t(rng() % 64)));
    CALL(b.IsBlackBishopDiagonallyAdjacent(int8_t(rng() % 8), int8_t(rng() % 8)) + CountPromotableBlackPawns(b.m_aSquares));
    if (b.IsWhiteToMove()) {
        for (uint8_t t = 0; t < 64; ++t)
            if (!IsWhitePiece(b.m_aSquares[t])) CALL(b.GenerateLegalWhiteMovesOntoSquare(t, moves));
        CALL(b.HasWhiteForcingCheckSequence(7) + b.HasWhiteMateBySafeChecksWithin(3));
        CALL(b.AppendQuietWhiteThreatMoves(b.WhiteKingSquare(), 0, moves));
        CALL(b.HasWhiteKingMoveForcingQuickMate() + b.GetMinBlackMobilityAfterQuietWhiteMove());
        CALL(b.ListWhiteMovesMatingAllReplies(moves) + b.ListWhiteMovesMatingAllRepliesDeep(moves));
        // The target differs from the board by at most one relocated white piece. If the first
        // draw hits an empty square, a black piece or the white king, or the second hits an
        // occupied square, it stays an exact copy. The swap edits m_aSquares alone, so the other
        // fields keep the board's values.
        TChessboard target = b;
        const uint8_t moved = uint8_t(rng() % 64);
        if (IsWhitePiece(target.m_aSquares[moved]) && target.m_aSquares[moved] != WK) {
            const uint8_t to = uint8_t(rng() % 64);
            if (!target.m_aSquares[to]) std::swap(target.m_aSquares[moved], target.m_aSquares[to]);
        }
        TMoveSet set;
        TSquareList pawns;
        pawns.Clear();
        CALL(b.FindMoveTowardStoredPosition(target, pawns, set));
    } else {
        TChessMove escape;
        CALL(b.ClassifyBlackRepliesAgainstMateInOne(&escape));
        CALL(b.CountSafelyMobileBlackPieces());
    }
    // White's mobility is also asked for on Black's turn, but not while Black is in check: White
    // to move with Black in check is no legal position.
    if (b.IsWhiteToMove() || b.m_nBlackChecker == kNoSquare) {
        CALL(b.CountMobileWhitePieces(0, 0) + b.CountMobileWhitePiecesAfterBlackPass());
        CALL(b.ListSafelyMobileWhitePieces(0, &list64.Clear()) + b.ListSafelyMobileWhiteOfficers(0, &list64.Clear()));
    }
#undef CALL
}

// The sources of the legal white moves onto each square the generator takes.
void CompareMovesOntoSquares(TChessboard& b, const oracle::Board& board) {
    const std::vector<oracle::Move> legal = oracle::LegalMoves(board, true, -1);
    TChessMove moves[kMaxMoves];
    for (uint8_t t = 0; t < 64; ++t) {
        if (IsWhitePiece(b.m_aSquares[t])) continue;
        // Sets of source squares merge promotions: b7a8 as queen and as knight both count as b7,
        // so promotion kinds are not compared.
        std::set<int> expected, got;
        for (const oracle::Move& m : legal)
            if (m.to == t) expected.insert(m.from);
        const uint8_t n = b.GenerateLegalWhiteMovesOntoSquare(t, moves);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(moves[i].m_nTo, t);
            got.insert(moves[i].m_nFrom);
        }
        EXPECT_EQ(got, expected) << "onto " << oracle::SquareName(t);
    }
}

// Every listed move leaves Black mated at once or after one more white move
// against every reply (a stalemating move has no reply to answer).
int CheckMovesMatingAllReplies(TChessboard& b, const std::string& fen, bool deep) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = deep ? b.ListWhiteMovesMatingAllRepliesDeep(moves) : b.ListWhiteMovesMatingAllReplies(moves);
    const brute_force::Position start = brute_force::ParsePlacement(fen);
    brute_force::Solver solver;
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        const brute_force::Position after =
            brute_force::MakeMove(start, {moves[i].m_nFrom, moves[i].m_nTo, moves[i].PromotionKind()});
        // No reply and no check is stalemate, which is skipped and not counted. A mate also has no
        // reply, but it is check and so goes on to the solver.
        if (brute_force::LegalMoves(after).empty() && !brute_force::InCheck(after, false)) continue;
        EXPECT_TRUE(solver.BlackLoses(after, 2)) << MoveText(moves[i]) << (deep ? " (deep)" : "");
        ++checked;
    }
    return checked;
}

TEST(PredicatesLeavePosition, RandomLegalPositions) {
    std::mt19937 rng(20261217);
    int tried = 0, mates = 0, listed = 0;
    // Stops after the first failing position, so one fault does not flood the output.
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        // The second argument cycles through 2 to 12 and the side to move through three rounds, so
        // each value meets both sides: round 0 gives 2 with Black to move, round 11 gives 2 with
        // White to move.
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 11);
        const bool whiteToMove = round % 3 != 0;
        // The side that has just moved may not be in check.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            // The placement carries no side to move; the depth does, 3 for White and 2 for Black.
            tp = std::make_unique<TestPosition>(fen, whiteToMove ? 3 : 2);
        } catch (...) {
            continue; // a placement the set-up refuses
        }
        ++tried;
        RunEveryPredicate(*tp, rng);
        if (whiteToMove) {
            CompareMovesOntoSquares(**tp, board);
            listed += CheckMovesMatingAllReplies(**tp, fen, false) + CheckMovesMatingAllReplies(**tp, fen, true);
            // Only a yes is verified; a no is not compared with the solver.
            if ((*tp)->HasWhiteForcingCheckSequence(7)) {
                ++mates;
                EXPECT_TRUE(brute_force::MatesWithin(fen, 2)) << "false mate by safe checks";
            }
        }
    }
    // Guards against a run that passes because nearly every round was skipped.
    EXPECT_GT(tried, 800);
    // Recorded without a minimum, so a run that finds no mates still passes.
    RecordProperty("mates", mates);
    RecordProperty("listed", listed);
}

} // namespace
