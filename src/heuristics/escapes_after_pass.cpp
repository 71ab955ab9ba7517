// Black to move: does a black piece have a reply that escapes (a mate in one,
// or the loss of the moved piece), and does Black have an escaping reply
// other than a given one. Every reply is played on the thread's position
// stack; the position itself is never changed.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// Captures only: the arrival square is occupied, or a pawn changes file (en passant).
bool PassesFilter(const TChessboard& b, const TChessMove& m, bool capturesOnly) {
    if (!capturesOnly) return true;
    if (b.m_aSquares[m.m_nTo] != 0) return true;
    return IsBlackPawnKind(b.m_aSquares[m.m_nFrom]) && FileOf(m.m_nFrom) != FileOf(m.m_nTo);
}

} // namespace

bool TChessboard::HasBlackPieceReplyAvoidingMateInOne(uint8_t square, bool capturesOnly) {
    if (!HasStackRoom(*this)) return true; // no room to look: the piece is not held
    TChessMove moves[2 * trial_moves::kPieceRoom];
    const uint8_t n = GenerateBlackPieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        if (!PassesFilter(*this, moves[i], capturesOnly)) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = moves[i];
        const uint8_t made = child.MakeBlackMove(played, false);
        if (made == 0) continue;
        if (made == 255 || !child.HasMateInOne()) return true;
    }
    return false;
}

bool TChessboard::HasBlackPieceSafeReply(uint8_t square, bool capturesOnly) {
    if (!HasStackRoom(*this)) return true;
    TChessMove moves[2 * trial_moves::kPieceRoom];
    const uint8_t n = GenerateBlackPieceMoves(square, moves);
    const bool pawn = IsBlackPawnKind(m_aSquares[square]);
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove move = moves[i];
        if (!PassesFilter(*this, move, capturesOnly)) continue;
        const uint8_t to = move.m_nTo;
        // Asked before the push is played.
        const bool pawnTakes = pawn && CanWhitePawnCaptureOnSquare(Fi(to), Ra(to));
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = move;
        const uint8_t made = child.MakeBlackMove(played, false);
        if (made == 0) continue;
        if (made == 255) return true;
        if (child.CanLastMovedPieceBeWon() || child.CanWhiteTakeBlackQueenOnVacatedDiagonal() || child.HasMateInOne())
            continue;
        if (!pawn || FileOf(move.m_nFrom) != FileOf(to)) return true;
        if (!pawnTakes) return true;
        uint8_t list[64];
        if (child.ListUnpinnedWhiteAttackersWithXRays(Fi(to), Ra(to), list) < 2) return true;
        if (child.IsSquareAttackedByBlackExceptKing(Fi(to), Ra(to))) return true;
    }
    return false;
}

bool TChessboard::HasBlackReplyEscapingExcept(uint16_t excluded) {
    if (!HasStackRoom(*this)) return true;
    const uint8_t xFrom = uint8_t(excluded >> 8), xTo = uint8_t(excluded & 0xFF);
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return true;
    bool accepted = false;
    int excludedIndex = -1;
    for (int i = 0; i < n; ++i) {
        const TChessMove reply = replies[i];
        if (reply.m_nFrom == xFrom && reply.m_nTo == xTo) {
            excludedIndex = i;
            continue;
        }
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = reply;
        const uint8_t made = child.MakeBlackMove(played, false);
        if (made == 0) continue;
        accepted = true;
        if (made == 255) return true;
        if (child.HasMateInOne()) continue;
        if (child.m_nWhiteChecker == kNoSquare) return true;
        if (trial_moves::IsQuickMateForWhite(child)) continue;
        if (reply.m_nTo != xTo || child.m_shPliesLeft <= 1) return true;
        const bool escapes = child.m_shPliesLeft == 3 ? child.HasBlackMoveAvoidingMateInOne()
                                                      : child.HasBlackMoveAvoidingQuickMate();
        if (escapes) return true;
    }
    // A stalemate is a draw, not a loss: Black escapes when it has no legal
    // move at all, the excluded one included.
    if (accepted || m_nBlackChecker != kNoSquare) return false;
    if (excludedIndex < 0) return true;
    TChessboard& child = trial_moves::ChildSlot(*this);
    TChessMove played = replies[excludedIndex];
    return child.MakeBlackMove(played, false) == 0;
}
