// Shared pieces of the sea-snake candidate generator's files.
#pragma once

#include <cstdlib>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "board/king_region.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

// The white king can be caught on the square by a black pawn step: Black
// attacks it or a step cuts the king's route to the approach square.
bool CanWhiteKingBeCaughtOnAnOmbrel(TChessboard& b, int8_t file, int8_t rank);

namespace sea_snake {

using TResult = TChessboard::TCandidateResult;

// The generator's result: the candidate count and whether a mate was proven.
inline TResult& Return(TResult& out, uint8_t count, uint8_t mate) {
    out.m_nCount = count;
    out.m_bMateFound = mate;
    return out;
}

constexpr uint16_t kReleaseBit = 0x1000;
constexpr uint16_t kCaptureMark = 0x2000;
constexpr uint16_t kStrictEdgeBit = 0x8000;

// The piece on `from` stands on a line with its own king, the move leaves
// that line, and the line is a pin line.
inline bool IsWhitePiecePinned(const TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t king = b.WhiteKingSquare();
    if (from == king || !AreAligned(from, king)) return false;
    const int df = FileOf(from) - FileOf(king), dr = RankOf(from) - RankOf(king);
    if ((FileOf(to) - FileOf(king)) * dr == (RankOf(to) - RankOf(king)) * df) return false;
    return b.IsPinLineToWhiteKing(int8_t(FileOf(from)), int8_t(RankOf(from)));
}
inline bool IsBlackPiecePinned(const TChessboard& b, uint8_t square) {
    const uint8_t king = b.BlackKingSquare();
    if (square == king || !AreAligned(square, king)) return false;
    return b.IsPinLineToBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

// The white move neither exposes White's king nor is refused by the
// make-move; on success `child` holds the position after it.
inline bool PlayLegalWhiteMove(TChessboard& b, const TChessMove& move, TChessboard*& child) {
    TChessMove list[1] = {move};
    if (b.RemoveIllegalWhiteMoves(list, 1) != 1) return false;
    child = &trial_moves::ChildSlot(b);
    TChessMove played = move;
    return child->MakeWhiteMove(played);
}

// The moves of White onto the square, by piece list when it is valid.
inline uint8_t MovesOntoSquare(const TChessboard& b, uint8_t square, TChessMove* moves) {
    return b.m_bPieceSquaresValid ? b.GenerateWhiteMovesToSquareByPieceList(moves, square)
                                  : b.GenerateWhiteMovesToSquare(moves, square);
}

// Runs a search with SH_SEASNAKE off, both words restored afterwards.
template <class F>
auto WithoutSeaSnake(TChessboard& b, F&& f) {
    const uint32_t set = b.m_nSpecialHeuristics, word = b.m_nHeuristicStateWord;
    b.m_nSpecialHeuristics &= ~uint32_t(SH_SEASNAKE);
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    auto result = f();
    b.m_nSpecialHeuristics = set;
    b.m_nHeuristicStateWord = word;
    return result;
}

// Drops SH_SEASNAKE for this position and the positions searched below it.
inline void DropSeaSnake(TChessboard& b) {
    b.m_nSpecialHeuristics &= ~uint32_t(SH_SEASNAKE);
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
}

// White's full move list: the evasions in check, else every piece's moves
// square by square.
inline uint8_t FullWhiteMoveList(TChessboard& b, TChessMove* moves) {
    const int n = trial_moves::GenerateWhiteMoves(b, moves);
    return n < 0 ? b.GenerateAllLegalWhiteMoves(moves) : uint8_t(n);
}

// A stop request of the problem aimed at every thread or at this one.
inline bool IsSeaSnakeStopRequested(const TChessboard& b) {
    const TChessProblem* problem = b.m_pProblem;
    if (!problem || !b.m_pContext) return false;
    if (problem->m_nRunState.load(std::memory_order_acquire) < 2) return false;
    const int16_t target = problem->m_nStopTargetId.load(std::memory_order_acquire);
    return target == -1 || target == int16_t(b.m_pContext->m_nThreadId);
}

// What the pawn-capture stage hands back: the capture set S, the captures
// written, the keep flag, the weak count, or a proven mate by moves[0].
struct TPawnCaptureStage {
    TSquareList m_set;
    uint8_t m_nCount;
    uint8_t m_bKeep;
    uint8_t m_nWeak;
    uint8_t m_bMate;
};
TPawnCaptureStage RunPawnCaptureStage(TChessboard& b, uint8_t tracked, TChessMove* moves, const int8_t* table);

// The allowed captures of the piece on the square; with the flag, a king
// capture also needs the sea-snake king-square test.
uint8_t CollectAllowedCapturesOfSquare(TChessboard& b, uint8_t tracked, TChessMove* moves, bool kingNeedsSafeSquare);

// A white capture of the black officer that has just moved, played on
// `child`, is kept for the king march: the other black replies are mated
// quickly, or (when captures' replies are checked) every reply is answered
// by a quick mate, or Black is mated.
bool IsOfficerCaptureKept(TChessboard& child);

} // namespace sea_snake
