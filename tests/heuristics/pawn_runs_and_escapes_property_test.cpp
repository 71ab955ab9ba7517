// Random low-material positions (fixed seed): the distance maps, knight
// race, pawn verdicts and chain walk, White's defensive move tests and the
// escape and mobility tests after a pass leave the position byte for byte as
// they found it; every mate they claim is a real mate of the stated length
// (checked by the brute-force solver), and a move they call safe to use
// unplayed is legal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool AcceptAll(TChessboard&) { return true; }

// Runs the call between a byte snapshot and a comparison. The snapshot is made with memcpy because
// copying member by member need not carry padding bytes, which memcmp would then report as
// changes. Results leave the call through the lambda's captures.
template <class F>
void ExpectUnchanged(TChessboard& b, const char* name, F&& call) {
    TChessboard before;
    std::memcpy(static_cast<void*>(&before), static_cast<const void*>(&b), sizeof before);
    call();
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&b), sizeof before), 0) << name;
}

// Takes the length in White moves, not plies, and compares keys as text, so the key must be
// spelled as the solver spells it.
bool HasKey(const std::string& fen, int moves, const std::string& key) {
    const auto keys = brute_force::FindKeys(fen, moves);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Compares only the from and to squares; the kind of promotion plays no part.
bool IsLegalWhiteMove(const oracle::Board& board, const TChessMove& m) {
    for (const oracle::Move& o : oracle::LegalMoves(board, true, -1))
        if (o.from == m.m_nFrom && o.to == m.m_nTo) return true;
    return false;
}

// No black pawn about to promote: the oracle's boards do not promote.
bool HasBlackPawnOnSecondRank(const oracle::Board& board) {
    for (int s = 8; s < 16; ++s)
        if (board[s] == BP) return true;
    return false;
}

// Returns null when the set-up throws for a position, and the callers skip that round. Otherwise
// the sub-search filter is replaced by one that turns no board away.
std::unique_ptr<TestPosition> MakePosition(const std::string& fen, int plies) {
    try {
        auto tp = std::make_unique<TestPosition>(fen, plies);
        tp->m_pContext->m_pfnSubSearchFilter = AcceptAll;
        return tp;
    } catch (...) {
        return nullptr;
    }
}

// Most results are discarded here, since the point is that the board stays unchanged. The
// exceptions are the agreement between the pawn verdicts and the emptied frontier.
void RunReadOnlyPredicates(TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (code == BQ || code == BB) {
            int8_t map[64];
            // The expansion has to be seeded: -1 marks a square not yet reached, the piece's own
            // square has distance 0, and the frontier holds that square alone.
            std::memset(map, -1, sizeof map);
            map[s] = 0;
            TSquareList64 frontier;
            frontier.m_nCount = 0;
            frontier.Insert(uint8_t(s));
            ExpectUnchanged(b, "distance map", [&] {
                if (code == BQ) b.ExpandBlackQueenDistanceMap(map, frontier, uint8_t(s));
                else b.ExpandBlackBishopDistanceMap(map, frontier, uint8_t(s));
            });
            // An empty frontier shows that the expansion ran until no square was left to extend
            // from.
            EXPECT_EQ(0, frontier.m_nCount);
        }
        if (code == BN)
            for (int p = 8; p < 56; ++p)
                if (b.m_aSquares[p] == WP)
                    ExpectUnchanged(b, "CanBlackKnightCatchWhitePawn", [&] {
                        // The square passed is the one directly ahead of the pawn. Squares 8 to 55
                        // are ranks 2 to 7, so rank plus one stays on the board.
                        b.CanBlackKnightCatchWhitePawn(uint8_t(s), int8_t(FileOf(p)), int8_t(RankOf(p) + 1), kNoSquare);
                    });
        if (code == BP) {
            ExpectUnchanged(b, "pawn verdicts", [&] {
                uint8_t flag = 0;
                const uint8_t run = b.GetBlackPawnRunVerdict(f, r, &flag);
                EXPECT_EQ(run, b.GetBlackPawnRunVerdictNoFlag(f, r));
                // The two threat forms part only over a white blockader on
                // the promotion square of a pawn about to promote.
                const uint8_t threat = b.GetBlackPawnThreatVerdict(f, r);
                if (threat != b.IsBlackPawnThreatening(f, r)) {
                    EXPECT_TRUE(r == 1 && IsWhitePiece(b.m_aSquares[s - 8])) << SquareName(s);
                }
                uint8_t out[2];
                b.TestBlackPromotionStep(out, f, r, f, int8_t(r - 1));
                // Aims at the first rank one file to the right, wrapping from the h-file to the
                // a-file so that the target is a real square.
                b.CanBlackPawnReachSquare(int8_t((f + 1) % 8), 0, uint8_t(s));
            });
            TSquareList known{}, held{};
            uint8_t rook = 0;
            ExpectUnchanged(b, "TraceBlackPawnCaptureChainFrom", [&] {
                b.TraceBlackPawnCaptureChainFrom(f, r, known, held, rook, 0, false);
                b.TraceBlackPawnCaptureChainFrom(f, r, known, held, rook, -1, true);
            });
            // Only the held list is emptied before the next walk; the known list and the rook
            // value keep what the two walks above left in them.
            held.Clear();
            ExpectUnchanged(b, "TraceBlackPawnCaptureChain",
                            [&] { b.TraceBlackPawnCaptureChain(f, r, known, held, rook, 0, false); });
        }
    }
    // A step of 3 samples 22 squares yet still touches each file and each rank, which keeps the
    // cost per position down.
    for (int s = 0; s < 64; s += 3) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        TChessMove moves[32];
        TSquareList none{};
        ExpectUnchanged(b, "square tests", [&] {
            b.ListWhiteKingMovesUncoveringSquare(f, r, moves);
            b.IsSquareAttackedByImmobileWhiteFigure(f, r);
            b.FindWhitePawnGuardOfSquare(f, r, none);
        });
        if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK) {
            // Picks some other square without asking whether the piece could move there: from d1
            // (3) it gives e3 (20), and past the top of the board it wraps round.
            const uint8_t to = uint8_t((s + 17) % 64);
            if (b.m_aSquares[to] == 0)
                ExpectUnchanged(b, "CanWhiteWinPieceAfterMove",
                                [&] { b.CanWhiteWinPieceAfterMove(int8_t(FileOf(to)), int8_t(RankOf(to)), uint8_t(s), to); });
        }
        // The rook must be able to drop straight down its file to the first rank. A file number is
        // also the index of that file's first-rank square, so a rook on d4 (27) needs d1 (3) empty
        // and nothing between.
        if (b.m_aSquares[s] == WR && b.IsWhiteToMove() && r > 0 && b.m_aSquares[FileOf(s)] == 0 &&
            b.IsLineBetweenEmpty(uint8_t(s), uint8_t(FileOf(s))))
            ExpectUnchanged(b, "DoesWhiteRookStopLeaveNoDefence",
                            [&] { b.DoesWhiteRookStopLeaveNoDefence(uint8_t(s), uint8_t(FileOf(s)), 0); });
    }
    TSquareList64 set;
    set.m_nCount = 0;
    ExpectUnchanged(b, "counts after a black pass", [&] {
        b.CountUsefulWhiteMoversAfterBlackPass(&set);
        b.CountMobileWhitePiecesAfterBlackPass();
    });
}

} // namespace

// Only positive claims are compared with the solver and the oracle: a mate that is not found is no
// failure, but a reported one must be a key. Every third round has 1 ply left, the others 3.
TEST(PawnRunsAndEscapesProperty, WhiteToMove) {
    std::mt19937 rng(1812);
    int mates = 0, safe = 0;
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 5);
        if (oracle::InCheck(board, false)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        const int plies = round % 3 == 0 ? 1 : 3;
        auto tp = MakePosition(fen, plies);
        if (!tp) continue;
        TChessboard& b = **tp;
        RunReadOnlyPredicates(b);

        TChessMove move{};
        bool found = false;
        ExpectUnchanged(b, "FindWhiteMoveForcingQuickMate", [&] { found = b.FindWhiteMoveForcingQuickMate(move); });
        if (found) {
            ++mates;
            // Converts plies to White moves: 1 ply gives a mate in one, 3 plies a mate in two.
            EXPECT_TRUE(HasKey(fen, (plies + 1) / 2, MoveText(move))) << "reported " << MoveText(move);
        }

        const bool whiteInCheck = oracle::InCheck(board, true);
        // Pseudo-legal moves include those that leave White's own king attacked, so the classifier
        // is also given moves it must not put in class 1.
        for (const oracle::Move& o : oracle::PseudoMoves(board, true, -1)) {
            const TChessMove m{uint8_t(o.from), uint8_t(o.to), 0, 0};
            uint8_t cls = 0;
            ExpectUnchanged(b, "white move tests", [&] {
                cls = b.ClassifyWhiteMoveSafety(m);
                b.IsWhiteMovePieceTakeable(m);
                b.DoesWhiteMoveCoverSquare(m, uint8_t((o.to + 9) % 64));
            });
            // In check only the king's steps are judged on their own.
            if (cls == 1 && (!whiteInCheck || o.from == b.WhiteKingSquare())) {
                ++safe;
                EXPECT_TRUE(IsLegalWhiteMove(board, m)) << "called safe: " << MoveText(m);
            }
        }
        if (whiteInCheck) {
            TChessMove list[2 * kMaxMoves];
            uint8_t n = 0;
            const uint8_t bk = b.BlackKingSquare();
            ExpectUnchanged(b, "ListWhiteEvasionsGuardingSquares", [&] {
                // Asks about the black king's square and the one two files to its right on the
                // same rank, wrapping at the edge: a king on g8 pairs with a8.
                n = b.ListWhiteEvasionsGuardingSquares(int8_t(FileOf(bk)), int8_t(RankOf(bk)), int8_t((FileOf(bk) + 2) % 8),
                                                       int8_t(RankOf(bk)), list);
            });
            for (uint8_t i = 0; i < n; ++i) EXPECT_TRUE(IsLegalWhiteMove(board, list[i])) << "listed " << MoveText(list[i]);
        }
    }
    // Both floors guard against a run in which the checks above pass because hardly any claim was
    // made.
    EXPECT_GT(mates, 5);
    EXPECT_GT(safe, 100);
}

// With 2 plies left Black replies once and White moves once, so a verdict that no reply escapes
// means that each reply in question allows mate in one. That is what the solver confirms.
TEST(PawnRunsAndEscapesProperty, BlackToMove) {
    std::mt19937 rng(2718);
    int held = 0, answered = 0;
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 5);
        if (oracle::InCheck(board, true)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        auto tp = MakePosition(fen, 2);
        if (!tp) continue;
        TChessboard& b = **tp;
        RunReadOnlyPredicates(b);
        // Such positions still go through the calls and the byte comparison; only the check
        // against the solver is left out for them.
        const bool promotes = HasBlackPawnOnSecondRank(board);
        const auto legal = oracle::LegalMoves(board, false, -1);

        for (int s = 0; s < 64; ++s) {
            if (!IsBlackPiece(b.m_aSquares[s])) continue;
            for (bool capturesOnly : {false, true}) {
                bool avoids = true;
                ExpectUnchanged(b, "black piece replies", [&] {
                    avoids = b.HasBlackPieceReplyAvoidingMateInOne(uint8_t(s), capturesOnly);
                    b.HasBlackPieceSafeReply(uint8_t(s), capturesOnly);
                });
                // True makes no claim that could be refuted here. False says that every reply of
                // this piece, or every capture in the second pass, runs into mate in one.
                if (avoids || promotes) continue;
                ++held;
                for (const oracle::Move& o : legal) {
                    if (o.from != s) continue;
                    // An en passant capture lands on an empty square, so the target square alone
                    // would not show it as a capture.
                    const bool capture = board[o.to] != 0 || o.enPassant;
                    if (capturesOnly && !capture) continue;
                    EXPECT_TRUE(brute_force::MatesWithin(oracle::ToFen(oracle::Apply(board, o)), 1))
                        << "no mate after " << SquareName(o.from) << SquareName(o.to);
                }
            }
        }

        // Packs the move as from times 256 plus to: e7 to e6 is 52 * 256 + 44 = 13356. Without a
        // legal reply 0 is passed, which names no real move because both squares would be a1.
        const uint16_t excluded = legal.empty() ? 0 : uint16_t(legal[0].from * 256 + legal[0].to);
        bool escapes = true;
        ExpectUnchanged(b, "HasBlackReplyEscapingExcept", [&] { escapes = b.HasBlackReplyEscapingExcept(excluded); });
        if (escapes || promotes) continue;
        ++answered;
        // Starts at 1 because reply 0 is the excluded one, about which the verdict says nothing.
        // With one legal reply or none the loop has nothing to check.
        for (size_t i = 1; i < legal.size(); ++i)
            EXPECT_TRUE(brute_force::MatesWithin(oracle::ToFen(oracle::Apply(board, legal[i])), 1))
                << "no mate after " << SquareName(legal[i].from) << SquareName(legal[i].to);
    }
    EXPECT_GT(held, 3);
    EXPECT_GT(answered, 0);
}
