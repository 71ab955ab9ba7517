// Ordering of White's candidate moves before a white node searches them:
// every move is made on the thread's stack slot and scored, refused moves
// get 127 so that they sort behind every legal one.
#include <cassert>

#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

constexpr int8_t kRefused = 127;

// Can Black take the piece on `square` at once? En passant is left out:
// only queens and other officers are ever asked about.
bool CanBlackTakeOn(TChessboard& b, uint8_t square) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    const int kingDistance = KingDistance(b.BlackKingSquare(), square);
    if (b.m_nBlackChecker == kNoSquare || b.m_nBlackChecker == square) {
        if (kingDistance <= 1 && !b.IsSquareAttackedByWhite(f, r)) return true;
        uint8_t attacker;
        return b.FindUnpinnedBlackAttackerExceptKing(f, r, &attacker) != 0;
    }
    // Another piece gives check: only the king may take, and it must not
    // step into a line that its own square shielded.
    if (kingDistance != 1) return false;
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const bool attacked = b.IsSquareAttackedByWhiteScanning(f, r);
    b.m_aSquares[king] = BK;
    return !attacked;
}

// The child slot of `parent`, holding a copy of it with the move made.
TChessboard* MakeOnStack(const TChessboard& parent, TChessMove& move) {
    assert(parent.m_pContext && parent.m_shPliesLeft >= 1 && parent.m_shPliesLeft < kBoardStackSize);
    TChessboard* child = &parent.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
    *child = parent;
    child->m_pParent = &parent;
    return child->MakeWhiteMove(move) ? child : nullptr;
}

} // namespace

uint8_t TChessboard::ScoreAndSortWhiteMoves(uint8_t count, TChessMove* moves) {
    uint8_t legal = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& move = moves[i];
        TChessboard* child = MakeOnStack(*this, move);
        if (!child) {
            move.m_nScore = kRefused;
            continue;
        }
        ++legal;
        int score = 0;
        if (child->m_nBlackChecker != kNoSquare) score = -8;
        else if (child->HasMateInOneAfterBlackPass()) score = -4;

        const uint8_t to = move.m_nTo;
        if (move.PromotionKind() == PK_QUEEN) {
            if (!CanBlackTakeOn(*child, to)) score -= 4;
        } else if (child->m_aSquares[to] >= WB && CanBlackTakeOn(*child, to)) {
            score += 2;
        }
        if (child->GetBestBlackPromotionGain() != 0) score += 4;
        move.m_nScore = int8_t(score);
    }
    SortMovesByScore(moves, moves + count);
    return legal;
}

uint8_t TChessboard::ScoreAndSortWhiteMovesForMate(TChessMove* moves, uint8_t count) {
    uint8_t legal = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& move = moves[i];
        TChessboard* child = MakeOnStack(*this, move);
        if (!child) {
            move.m_nScore = kRefused;
            continue;
        }
        ++legal;
        const uint8_t checker = child->m_nBlackChecker;
        if (checker != kNoSquare && !child->CanBlackEscapeCheck()) {
            move.m_nScore = -128;
            continue;
        }
        if (m_aSquares[move.m_nTo] == BR) {
            if (m_aPieceCounts[PC_WQ] == 0) {
                move.m_nScore = -64;
                continue;
            }
            const uint8_t queen = WhiteQueenSquare(*child);
            if (queen < 64 && !CanBlackTakeOn(*child, queen)) {
                move.m_nScore = -64;
                continue;
            }
        }
        int8_t score = 0;
        if (checker == 64) {
            score = -32;
        } else if (checker < 64 && child->m_aSquares[checker] == WQ) {
            const uint8_t queen = WhiteQueenSquare(*child);
            if (queen < 64 && !CanBlackTakeOn(*child, queen)) score = -32;
        }
        move.m_nScore = score;
    }
    SortMovesByScore(moves, moves + count);
    return legal;
}
