// Over random legal positions: every predicate of the moves-onto-a-square,
// tracking, capture and material groups leaves the 144-byte position exactly
// as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "precalc/global_register.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Installed below as the context's sub-search filter. It answers true for every position, so the
// filter itself never turns one down.
bool AcceptAll(TChessboard&) { return true; }

// Calls `call` and reports the name of the predicate when the position changed.
template <class F>
void ExpectUnchanged(TChessboard& b, const char* name, const std::string& fen, F&& call) {
    TChessboard before;
    // The raw copy takes padding bytes along as well. A member-wise copy need not do so, and the
    // memcmp below could then differ although no field had changed.
    std::memcpy(static_cast<void*>(&before), static_cast<const void*>(&b), sizeof before);
    // The predicate's answer is dropped; only its effect on the position matters here.
    call();
    // EXPECT does not leave the function, so the remaining predicates of the same position still
    // run after a failure.
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&b), sizeof before), 0)
        << name << " " << fen;
}

} // namespace

// Each round draws a board, sets it up as a position and then calls the predicates square by
// square, move by move and finally once for the whole board. The guards in front of many calls
// restrict a predicate to squares holding the kind of piece it is asked about.
TEST(SquarePredicatesProperty, LeaveThePositionAsFound) {
    std::mt19937 rng(31415);
    int checked = 0;
    // A failure lets the current round finish and stops the next one, so the output stays with a
    // single position.
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        // The second argument runs from 2 to 15 and starts again at round 14. As 14 is even,
        // White-to-move rounds get the even values and Black-to-move rounds the odd ones.
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 14);
        const bool white = round % 2 == 0;
        // The side that is not to move may not stand in check; such a board cannot arise in legal
        // play.
        if (oracle::InCheck(board, !white)) continue;
        const std::string fen = oracle::ToFen(board);
        std::unique_ptr<TestPosition> tp;
        try {
            // The second argument is odd when White is to move and even when Black is. A board the
            // constructor throws on is skipped and not counted.
            tp = std::make_unique<TestPosition>(fen, white ? 5 : 4);
        } catch (...) {
            continue;
        }
        TChessboard& b = **tp;
        tp->m_pContext->m_pfnSubSearchFilter = AcceptAll;
        ++checked;
        // These buffers only give the list-making predicates somewhere to write. Nothing reads
        // them, so each call may overwrite what the previous one left.
        TChessMove moves[2 * kMaxMoves];
        uint8_t bytes[64], bytes2[64];
        for (int s = 0; s < 64; ++s) {
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            const uint8_t code = b.m_aSquares[s];
            ExpectUnchanged(b, "GenerateWhiteMovesToSquare", fen, [&] { b.GenerateWhiteMovesToSquare(moves, uint8_t(s)); });
            if (b.m_bPieceSquaresValid)
                ExpectUnchanged(b, "ByPieceList", fen, [&] { b.GenerateWhiteMovesToSquareByPieceList(moves, uint8_t(s)); });
            ExpectUnchanged(b, "RespectingCheck", fen, [&] { b.GenerateWhiteMovesToSquareRespectingCheck(uint8_t(s), moves); });
            ExpectUnchanged(b, "LegalCaptures", fen, [&] { b.GenerateLegalWhiteCapturesOnSquare(uint8_t(s), moves); });
            ExpectUnchanged(b, "CanAnyBlackPieceMoveToSquare", fen, [&] { b.CanAnyBlackPieceMoveToSquare(f, r); });
            if (code == 0)
                ExpectUnchanged(b, "ListBlackPiecesReachingSquare", fen, [&] { b.ListBlackPiecesReachingSquare(f, r, bytes); });
            // Both calls share one snapshot, so a failure names the group and not the single
            // predicate. The same goes for the other blocks holding several calls.
            ExpectUnchanged(b, "OffLine", fen, [&] {
                b.CanBlackPieceMoveOffLine(f, r, 1, 1);
                b.ListBlackPieceMovesOffLine(f, r, 0, 1, moves);
            });
            ExpectUnchanged(b, "Tracking", fen, [&] {
                b.TrackSquareSinceRoot(uint8_t(s));
                b.TrackSquareSinceKeyMove(uint8_t(s));
                b.TraceSquareBackToRoot(uint8_t(s));
            });
            // Lets through empty squares and black pieces except the king: white pieces fail the
            // first test, and the second compares the piece kind in the low five bits.
            if (!IsWhitePiece(code) && (code & 0x1F) != PK_KING) {
                ExpectUnchanged(b, "GenerateWhiteMovesAttackingSquare", fen, [&] {
                    b.GenerateWhiteMovesAttackingSquare(f, r, moves);
                    b.HasWhiteMoveAttackingSquare(f, r);
                });
                // With kNoSquare no piece is lifted. The calls further down pass the square of a
                // real piece instead.
                ExpectUnchanged(b, "CanWhiteTakeArrivingBlackPiece", fen, [&] { b.CanWhiteTakeArrivingBlackPiece(f, r, kNoSquare); });
            }
            if (IsBlackPiece(code)) {
                // Steps of 7 give ten targets, 0, 7, 14 up to 63: a1, the diagonal from h1 to a8,
                // and h8.
                for (int t = 0; t < 64; t += 7)
                    ExpectUnchanged(b, "GenerateBlackPieceMovesAttackingSquare", fen,
                                    [&] { b.GenerateBlackPieceMovesAttackingSquare(uint8_t(s), uint8_t(t), moves); });
                if (code != BK)
                    ExpectUnchanged(b, "CanWhiteTakeArrivingBlackPiece lifted", fen,
                                    [&] { b.CanWhiteTakeArrivingBlackPiece(f, r, uint8_t(s)); });
            }
            if (code == BP)
                ExpectUnchanged(b, "IsBlackPawnThreatening", fen, [&] { b.IsBlackPawnThreatening(f, r); });
            // Rank 1 counts from zero, so this is a black pawn on its last step before promotion.
            // The call gets the pawn's file and, as the second argument, its own square.
            if (code == BP && r == 1)
                ExpectUnchanged(b, "CanWhiteTakeOnFirstRankSquare", fen, [&] { b.CanWhiteTakeOnFirstRankSquare(f, uint8_t(s)); });
            // The arrival square is on the same rank three files on, wrapping round: a piece on
            // the g-file gives (6 + 3) % 8 = 1, the b-file. It can never be the lifted piece's own
            // square.
            if (IsWhitePiece(code) && code != WK)
                ExpectUnchanged(b, "CanWhiteTakeArrivingBlackPiece white lifted", fen,
                                [&] { b.CanWhiteTakeArrivingBlackPiece(int8_t((f + 3) % 8), r, uint8_t(s)); });
            if (IsWhitePiece(code)) {
                ExpectUnchanged(b, "DoesWhitePieceBearOnBlackKing", fen, [&] { b.DoesWhitePieceBearOnBlackKing(f, r); });
                ExpectUnchanged(b, "CanWhitePieceTakeBlackOfficer", fen, [&] { b.CanWhitePieceTakeBlackOfficer(uint8_t(s)); });
            }
            if (code == WQ)
                ExpectUnchanged(b, "CanWhiteQueenEscapeFromSquare", fen, [&] { b.CanWhiteQueenEscapeFromSquare(uint8_t(s)); });
            // The rank test has to come before the board read, as it keeps s + 8 within 63. A pawn
            // on e7 (52) promotes on e8 (60).
            if (code == WP && r == 6 && b.m_aSquares[s + 8] == 0)
                ExpectUnchanged(b, "DoesWhitePromotionGiveCheck", fen,
                                [&] { b.DoesWhitePromotionGiveCheck(TChessMove{uint8_t(s), uint8_t(s + 8), PK_KNIGHT, 0}); });
            ExpectUnchanged(b, "HasPawnOrKingAheadOnAdjacentFiles", fen, [&] { b.HasPawnOrKingAheadOnAdjacentFiles(f, r); });
            if (code == 0)
                ExpectUnchanged(b, "ListBlackPiecesWonThroughVacatedSquare", fen,
                                [&] { b.ListBlackPiecesWonThroughVacatedSquare(uint8_t(s), bytes, bytes2); });
            // Two different squares, both holding black pieces other than the king.
            const int other = (s + 9) % 64;
            // The partner square wraps round the board: s = 60 (e8) is paired with 69 % 64 = 5
            // (f1).
            if (IsBlackPiece(code) && code != BK && IsBlackPiece(b.m_aSquares[other]) && b.m_aSquares[other] != BK)
                ExpectUnchanged(b, "CanWhiteTakeOnSquareWithTwoLifted", fen,
                                [&] { b.CanWhiteTakeOnSquareWithTwoLifted(f, r, uint8_t(s), uint8_t(other)); });
        }
        // The moves come from the oracle's own board, with the same arguments whichever side is to
        // move. The square asked about is the one the move has just left.
        for (const oracle::Move& m : oracle::LegalMoves(board, false, -1)) {
            const TChessMove move{uint8_t(m.from), uint8_t(m.to), 0, 0};
            ExpectUnchanged(b, "IsSquareAttackedByBlackAfterMove", fen,
                            [&] { b.IsSquareAttackedByBlackAfterMove(int8_t(FileOf(m.from)), int8_t(RankOf(m.from)), move); });
        }
        // En passant where the geometry allows it.
        for (int s = 24; s < 40; ++s) {
            if (b.m_aSquares[s] == WP && RankOf(s) == 4)
                for (int side : {-1, 1}) {
                    const int c = s + side;
                    // The file test must precede the board reads: from h5 (39) a step to the right
                    // would give 40, which is a6. For a pawn on e5 (36) and side -1 the victim
                    // stands on d5 (35), and the landing square d6 (43) has to be empty.
                    if (FileOf(s) + side < 0 || FileOf(s) + side > 7 || b.m_aSquares[c] != BP || b.m_aSquares[c + 8]) continue;
                    ExpectUnchanged(b, "IsWhiteEnPassantCaptureIllegal", fen,
                                    [&] { b.IsWhiteEnPassantCaptureIllegal(TChessMove{uint8_t(s), uint8_t(c + 8), 0, 0}); });
                }
            if (b.m_aSquares[s] == BP && RankOf(s) == 3)
                for (int side : {-1, 1}) {
                    const int c = s + side;
                    // The mirror case, landing one rank lower: a pawn on e4 (28) passes a white
                    // pawn on d4 (27) and lands on d3 (19).
                    if (FileOf(s) + side < 0 || FileOf(s) + side > 7 || b.m_aSquares[c] != WP || b.m_aSquares[c - 8]) continue;
                    ExpectUnchanged(b, "IsBlackEnPassantCaptureIllegal", fen,
                                    [&] { b.IsBlackEnPassantCaptureIllegal(TChessMove{uint8_t(s), uint8_t(c - 8), 0, 0}); });
                }
        }
        ExpectUnchanged(b, "PeekGlobalRegister", fen, [&] { PeekGlobalRegister(b); });
        ExpectUnchanged(b, "GetWhiteBestCaptureValue", fen, [&] { b.GetWhiteBestCaptureValue(); });
        // The remaining predicates are split by the side to move, so each is called only in rounds
        // of its own side.
        if (white) {
            ExpectUnchanged(b, "CanWhiteForceMaterialGain", fen, [&] { b.CanWhiteForceMaterialGain(3, 0); });
            ExpectUnchanged(b, "CanWhiteQueenWinBlackRooks", fen, [&] {
                b.CanWhiteQueenWinBlackRooks(2);
                b.FindWhiteQueenMoveWinningBlackRooks(1);
            });
        } else {
            ExpectUnchanged(b, "DoesEveryBlackReplyHangRookOrQueen", fen, [&] { b.DoesEveryBlackReplyHangRookOrQueen(); });
            ExpectUnchanged(b, "DoesEveryBlackReplyAllowMateOrLoseHeavyPiece", fen,
                            [&] { b.DoesEveryBlackReplyAllowMateOrLoseHeavyPiece(); });
        }
    }
    // Skipped boards do not count, so this keeps the test from passing with hardly any position
    // examined. After an early failure the loop is cut short and this line may fail too.
    EXPECT_GT(checked, 500);
}
