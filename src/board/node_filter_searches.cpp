// The small searches the node move filter runs on one candidate of White:
// the king hunt towards the edge, the single-defence positions and a capture
// without mate. Every move is tried on the thread's position stack (slot of
// the position's children), so the position itself never changes.
#include <array>
#include <vector>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

// The position may put children on the stack: a slot below it exists.
bool CanTryMoves(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 &&
           b.m_shPliesLeft < kBoardStackSize;
}

bool IsInnerSquare(int s) { return FileOf(s) >= 1 && FileOf(s) <= 6 && RankOf(s) >= 1 && RankOf(s) <= 6; }

bool IsBlackOfficer(uint8_t code) { return IsBlackPiece(code) && (code & 0x1F) >= PK_BISHOP; }

// The black king is on the edge, and (when asked) two squares from the
// white king.
bool IsKingHeldOnEdge(const TChessboard& b, bool twoApart) {
    return b.BlackKingEdgeDistance() == 0 && (!twoApart || KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) == 2);
}

// After White took a black officer: the white queen stands where Black
// cannot take it.
bool IsWhiteQueenSafe(const TChessboard& c) {
    const uint8_t q = WhiteQueenSquare(c);
    if (q == kNoSquare) return false;
    uint8_t found[4];
    if (c.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(q)), int8_t(RankOf(q)), found)) return false;
    return KingDistance(q, c.BlackKingSquare()) != 1 || c.FindWhiteAttacker(int8_t(FileOf(q)), int8_t(RankOf(q)), found);
}

// At the last level of the hunt: after a black reply White mates, promotes
// by force, or (with a queen) can safely take the first mobile black officer.
bool IsReplyAnsweredAtLastLevel(TChessboard& c) {
    if (c.HasMateInOne() || c.CanWhiteForcePromotion()) return true;
    if (c.m_aPieceCounts[PC_WQ] == 0) return false;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackOfficer(c.m_aSquares[s]) || !c.IsBlackPieceMobile(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        uint8_t capturer[4];
        return c.FindSafeWhiteCapturer(int8_t(FileOf(s)), int8_t(RankOf(s)), capturer);
    }
    return true;
}

// The double step that made `s` would leave an en passant right that its
// 64 squares cannot show.
bool LeavesEnPassantUnshown(const TChessboard& s) {
    const TChessMove& m = s.m_move;
    const uint8_t code = s.m_aSquares[m.m_nTo];
    const bool white = s.IsWhiteToMove(); // the side to move; the pawn is the other side's
    const uint8_t pawn = white ? BP : WP, own = white ? WP : BP;
    if (code != pawn || FileOf(m.m_nFrom) != FileOf(m.m_nTo)) return false;
    if (white ? !(RankOf(m.m_nFrom) == 6 && RankOf(m.m_nTo) == 4) : !(RankOf(m.m_nFrom) == 1 && RankOf(m.m_nTo) == 3))
        return false;
    const uint8_t checker = white ? s.m_nWhiteChecker : s.m_nBlackChecker;
    if (checker != kNoSquare && checker != m.m_nTo) return false;
    const int f = FileOf(m.m_nTo);
    return (f > 0 && s.m_aSquares[m.m_nTo - 1] == own) || (f < 7 && s.m_aSquares[m.m_nTo + 1] == own);
}

// No move of the line from `s` up to (not including) the root arrived on
// the square.
bool IsUntouchedOnLine(const TChessboard& s, const TChessboard* root, uint8_t square) {
    for (const TChessboard* p = &s; p && p != root; p = p->m_pParent)
        if (p->m_move.m_nTo == square) return false;
    return true;
}

// The castling rights the squares suggest (king and rook at home) differ
// from the rights the line has kept.
bool MisstatesCastling(const TChessboard& s, bool white) {
    const uint8_t king = white ? 4 : 60, rookA = white ? 0 : 56, rookH = white ? 7 : 63;
    const uint8_t kingCode = white ? WK : BK, rookCode = white ? WR : BR;
    if (s.m_aSquares[king] != kingCode) return false;
    const bool onA = s.m_aSquares[rookA] == rookCode, onH = s.m_aSquares[rookH] == rookCode;
    if (!onA && !onH) return false;
    const int expected = (onH ? 1 : 0) + (onA ? 2 : 0);
    const TChessboard* root = s.m_pContext ? s.m_pContext->m_pRootBoard : nullptr;
    int actual = 0;
    if (root && root->m_aSquares[king] == kingCode && IsUntouchedOnLine(s, root, king)) {
        if (root->m_aSquares[rookA] == rookCode && IsUntouchedOnLine(s, root, rookA)) actual += 2;
        if (root->m_aSquares[rookH] == rookCode && IsUntouchedOnLine(s, root, rookH)) actual += 1;
    }
    return expected != actual;
}

} // namespace

// ---- King hunt ----

bool TChessboard::CanWhiteDriveBlackKingToEdge(uint8_t depth, bool twoApart) {
    if (IsWhiteToMove()) {
        if (IsKingHeldOnEdge(*this, twoApart)) return true;
        if (!CanTryMoves(*this)) return false;
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(*this, moves);
        const bool hasQueen = m_aPieceCounts[PC_WQ] != 0;
        for (int i = 0; i < n; ++i) {
            const bool tookOfficer = hasQueen && IsBlackOfficer(m_aSquares[moves[i].m_nTo]);
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (!child.MakeWhiteMove(moves[i])) continue;
            if (tookOfficer && IsWhiteQueenSafe(child)) return true;
            if (child.m_nBlackChecker != kNoSquare && child.AreAllBlackRepliesDrivenToEdge(depth, twoApart))
                return true;
        }
        return false;
    }
    if (!CanTryMoves(*this) || HasBlackSafeCheck()) return false;
    // Only the king's steps back into the inner squares are looked at.
    TChessMove moves[trial_moves::kPieceRoom];
    const uint8_t n = GenerateBlackPieceMoves(BlackKingSquare(), moves);
    for (uint8_t i = 0; i < n; ++i) {
        if (!IsInnerSquare(moves[i].m_nTo)) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255 || !child.CanWhiteDriveBlackKingToEdge(depth, twoApart)) return false;
    }
    return true;
}

bool TChessboard::AreAllBlackRepliesDrivenToEdge(uint8_t depth, bool twoApart) {
    if (!CanTryMoves(*this)) return false;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    bool anyMade = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        anyMade = true;
        if (IsKingHeldOnEdge(child, twoApart)) continue;
        const bool answered = depth > 1 ? child.CanWhiteDriveBlackKingToEdge(uint8_t(depth - 1), twoApart)
                                        : IsReplyAnsweredAtLastLevel(child);
        if (!answered) return false;
    }
    return anyMade || inCheck;
}

// ---- Single-defence positions ----

void TChessboard::CollectSingleDefencePositions(std::vector<std::array<uint8_t, 64>>& out, bool mateInOneOnly) {
    if (m_shPliesLeft <= 1 || !IsWhiteToMove() || !CanTryMoves(*this)) return;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    TChessMove replies[kMaxMoves];
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        if (!CanTryMoves(child)) return;
        const int nr = trial_moves::GenerateBlackMoves(child, replies);
        if (nr <= 0) continue;
        int escapes = 0;
        int candidate = -1;
        for (int j = 0; j < nr && escapes < 2; ++j) {
            TChessboard& grandchild = trial_moves::ChildSlot(child);
            TChessMove reply = replies[j];
            const uint8_t made = grandchild.MakeBlackMove(reply, false);
            if (made == 0) continue;
            if (made == 255) {
                ++escapes;
                continue;
            }
            const bool mated = mateInOneOnly ? grandchild.HasMateInOne() : trial_moves::IsQuickMateForWhite(grandchild);
            if (!mated) {
                ++escapes;
                candidate = j;
            }
        }
        if (escapes != 1 || candidate < 0) continue;
        TChessboard& single = trial_moves::ChildSlot(child);
        if (single.MakeBlackMove(replies[candidate], false) == 0) continue;
        if (LeavesEnPassantUnshown(single) || MisstatesCastling(single, true) || MisstatesCastling(single, false))
            continue;
        std::array<uint8_t, 64> squares;
        std::copy(single.m_aSquares, single.m_aSquares + 64, squares.begin());
        out.push_back(squares);
    }
}

// ---- Capture without mate ----

bool TChessboard::CanBlackCaptureOnSquareWithoutMate(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t square = SquareOf(file, rank);
    uint8_t found[4];
    if (IsWhiteToMove()) {
        if (m_nWhiteChecker != kNoSquare) return FindUnpinnedBlackAttackerExceptKing(file, rank, found) != 0;
        if (!CanTryMoves(*this)) return true;
        TChessboard& pass = trial_moves::ChildSlot(*this);
        return !pass.MakeWhiteNullMove() || pass.CanBlackCaptureOnSquareWithoutMate(file, rank);
    }
    if (!FindUnpinnedBlackAttackerExceptKing(file, rank, found)) return false;
    if (!CanTryMoves(*this)) return true;
    const uint8_t from = found[0] & 63;
    TChessMove moves[trial_moves::kPieceRoom];
    const uint8_t n = GenerateBlackPieceMoves(from, moves);
    for (uint8_t i = 0; i < n; ++i) {
        if (moves[i].m_nTo != square) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 255 || (made == 1 && !child.HasMateInOne())) return true;
    }
    return false;
}
