// Random legal positions (fixed seed): the key-square and rook-winning
// terminal tests, the blocked and free white figures, the piece en prise and
// the held-figure walk
// leave the 144-byte position as they found it, and every mate they claim is
// a real mate by a brute-force search of the same depth.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// White to move after the black move that produced `after`.
brute_force::Position WhiteToMove(const TChessboard& after, const TChessMove& blackMove, uint8_t movedCode) {
    brute_force::Position p;
    std::memcpy(p.squares.data(), after.m_aSquares, 64);
    p.whiteToMove = true;
    if (movedCode == BP && blackMove.m_nFrom - blackMove.m_nTo == 16) p.epTarget = uint8_t(blackMove.m_nFrom - 8);
    return p;
}

std::unique_ptr<TestPosition> MakePosition(const std::string& fen, int plies) {
    try {
        return std::make_unique<TestPosition>(fen, plies);
    } catch (...) {
        return nullptr;
    }
}

// Every black move of `from` (or every reply when from is 255) that the
// make-move accepts is met by a white mate in at most `moves`.
void ExpectEveryAcceptedMoveMated(TestPosition& tp, uint8_t from, int moves, brute_force::Solver& solver,
                                  const char* what) {
    TChessboard& b = *tp;
    TChessMove list[kMaxMoves];
    int n = 0;
    if (from < 64) {
        n = b.GenerateBlackPieceMoves(from, list);
    } else if (b.m_nBlackChecker != kNoSquare) {
        n = b.GenerateBlackCheckEvasions(list);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (IsBlackPiece(b.m_aSquares[s])) n += b.GenerateBlackPieceMoves(s, list + n);
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t moved = b.m_aSquares[list[i].m_nFrom];
        uint8_t result = 0;
        TChessboard* after = tp.Play(b, list[i], &result);
        if (!after || result != 1) continue;
        EXPECT_TRUE(solver.WhiteMates(WhiteToMove(*after, list[i], moved), moves))
            << what << " after " << MoveText(list[i]);
    }
}

TEST(TerminalTestsAndHeldFiguresProperty, PositionsUnchangedAndMatesReal) {
    std::mt19937 rng(18022026);
    brute_force::Solver solver;
    int keySquareWins = 0, heldFigures = 0;
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 5);
        const bool whiteToMove = round % 3 == 0;
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen + (whiteToMove ? " w" : " b"));
        auto tp = MakePosition(fen, whiteToMove ? 5 : 6);
        if (!tp) continue;
        TChessboard& b = **tp;
        const TChessboard before = b;

        TSquareList64 free;
        (void)b.CountBlockedWhitePieces();
        b.ListFreeWhiteFigures(free);
        const uint8_t lost = b.FindWhiteHeavyPieceEnPrise();
        if (lost != kNoSquare) {
            EXPECT_TRUE(IsWhitePiece(b.m_aSquares[lost]) && b.m_aSquares[lost] != WP);
        }
        for (uint8_t s = 0; s < 64; ++s) {
            uint8_t mover = kNoSquare;
            if (IsWhitePiece(b.m_aSquares[s])) (void)b.DoesPieceStopBlackPromotion(s);
            if (b.FindLegalWhiteMoverToSquare(int8_t(FileOf(s)), int8_t(RankOf(s)), &mover)) {
                EXPECT_TRUE(IsWhitePiece(b.m_aSquares[mover]));
            }
        }
        ASSERT_TRUE(SameBytes(before, b)) << "blocked and free figures, piece en prise";
        for (uint8_t i = 0; i < free.m_nCount; ++i) EXPECT_TRUE(IsWhitePiece(b.m_aSquares[free.m_aSquares[i]]));

        if (whiteToMove) {
            TChessMove out{};
            const uint16_t found = b.FindRookWinningMoveIterative(&out, 2);
            ASSERT_TRUE(SameBytes(before, b)) << "FindRookWinningMoveIterative";
            EXPECT_LE(found, 2);
            continue;
        }

        // Black to move, six plies left.
        const bool quick = b.IsQuickWinAfterWhiteMove();
        ASSERT_TRUE(SameBytes(before, b)) << "IsQuickWinAfterWhiteMove";
        brute_force::Position start;
        std::memcpy(start.squares.data(), b.m_aSquares, 64);
        start.whiteToMove = false;
        const bool inCheck = b.m_nBlackChecker != kNoSquare;
        if (brute_force::LegalMoves(start).empty() && inCheck) {
            EXPECT_TRUE(quick) << "a mate is a quick win";
        }
        if (quick && !inCheck) {
            EXPECT_TRUE(b.m_aPieceCounts[PC_BR] == 0 && b.m_aPieceCounts[PC_WQ] > 0);
        }
        for (uint16_t moves = 1; moves <= 3; ++moves) {
            const bool lose = b.DoesEveryBlackReplyLose(moves);
            ASSERT_TRUE(SameBytes(before, b)) << "DoesEveryBlackReplyLose";
            if (brute_force::LegalMoves(start).empty()) {
                EXPECT_EQ(lose, inCheck);
            }
        }

        // The key square on a white piece that has just arrived there.
        for (uint8_t s = 0; s < 64; ++s) {
            if (!IsWhitePiece(b.m_aSquares[s]) || b.m_aSquares[s] == WP || inCheck) continue;
            TChessboard& keyed = b;
            keyed.m_move = TChessMove{s, s, 0, 0};
            tp->m_pContext->m_nKeySquare = s;
            const TChessboard keyedBefore = keyed;
            const bool wins = keyed.IsKeySquareCheckMateInTwo();
            ASSERT_TRUE(SameBytes(keyedBefore, keyed)) << "IsKeySquareCheckMateInTwo";
            // Without black pawns and rooks every reply must be mated at once
            // or by checks within two moves.
            if (wins && b.m_aPieceCounts[PC_BP] == 0 && b.m_aPieceCounts[PC_BR] == 0) {
                ++keySquareWins;
                ExpectEveryAcceptedMoveMated(*tp, kNoSquare, 2, solver, "IsKeySquareCheckMateInTwo");
            }
            keyed.m_move = before.m_move;
            break;
        }
        tp->m_pContext->m_nKeySquare = before.m_pContext->m_nKeySquare;

        // Held black officers, four plies left: an answer of kind 0 or 1 is a
        // mate in one or two after each accepted move of the figure, a
        // capture answer a mate in two.
        b.m_shPliesLeft = 4;
        const TChessboard shallow = b;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = b.m_aSquares[s];
            if (!IsBlackPiece(code) || code == BK || code == BP) continue;
            TSquareList held, mates, backed;
            held.Clear();
            mates.Clear();
            backed.Clear();
            uint8_t kind = 0;
            const bool isHeld = b.IsBlackFigureHeldByWhite(s, 0, held, mates, backed, &kind);
            ASSERT_TRUE(SameBytes(shallow, b)) << "IsBlackFigureHeldByWhite";
            if (!isHeld) {
                EXPECT_EQ(held.m_nCount, 0);
                continue;
            }
            ++heldFigures;
            ExpectEveryAcceptedMoveMated(*tp, s, kind == 0 ? 1 : 2, solver, "IsBlackFigureHeldByWhite");
        }
    }
    // The sample must reach the interesting answers.
    EXPECT_GT(keySquareWins, 0);
    EXPECT_GT(heldFigures, 0);
}

} // namespace
