// The predicates after a black reply that make moves: moves onto one square,
// the promotion threat, safe checks, repeated checks and the two fixed-depth
// searches. Every tried move is played on a copy in the ply-stack slot of the
// position's children (index = its plies left), so nothing is undone.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "board/trial_moves.h"

namespace {

// Sibling moves share this slot, so a child's board is valid only until the next move is tried
// from the same position.
inline TChessboard* ChildSlot(const TChessboard& b) { return &trial_moves::ChildSlot(b); }

} // namespace

// ---- Promotion threat ----

bool TChessboard::HasPromotingWhitePawnMove() {
    // Squares 48 to 55 are the seventh rank. The file tests keep captures from wrapping round the
    // edge: from a7 the offset 7 would give 55, which is h7, and from h7 the offset 9 would leave
    // the board.
    if (m_aPieceCounts[PC_WP] == 0) return false;
    for (int s = 48; s < 56; ++s) {
        if (m_aSquares[s] != WP) continue;
        const int8_t f = int8_t(FileOf(s));
        if (!m_aSquares[s + 8] && IsWhitePromotionSafe(f, 6, f, 7)) return true;
        if (f > 0 && IsBlackPiece(m_aSquares[s + 7]) && IsWhitePromotionSafe(f, 6, int8_t(f - 1), 7)) return true;
        if (f < 7 && IsBlackPiece(m_aSquares[s + 9]) && IsWhitePromotionSafe(f, 6, int8_t(f + 1), 7)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteKeepPromotionThreat(uint8_t square) {
    // The test needs room for a white move, a black answer and the promotion after it, so two
    // plies or fewer give false.
    if (m_shPliesLeft <= 2 || !m_pContext) return false;
    bool pawnOnSeventh = false;
    for (int s = 48; s < 56 && !pawnOnSeventh; ++s) pawnOnSeventh = m_aSquares[s] == WP;
    if (!pawnOnSeventh) return false;
    TChessMove whiteMoves[32], blackMoves[32];
    const uint8_t nw = ListWhiteMovesOntoSquare(square, whiteMoves);
    for (uint8_t i = 0; i < nw; ++i) {
        TChessboard* child = ChildSlot(*this);
        if (!child->MakeWhiteMove(whiteMoves[i])) continue;
        const uint8_t nb = child->ListBlackMovesOntoSquare(square, blackMoves);
        // Black's answers are limited to moves onto the same square. If there are none, holds
        // stays true and the white move is accepted without looking for the promotion.
        bool holds = true;
        for (uint8_t j = 0; j < nb && holds; ++j) {
            TChessboard* grandchild = ChildSlot(*child);
            const uint8_t made = grandchild->MakeBlackMove(blackMoves[j], false);
            if (made == 0) continue;
            // A result of 255 counts against white, whereas 0 means the move could not be made and
            // is skipped above.
            holds = made != 255 && grandchild->HasPromotingWhitePawnMove();
        }
        if (holds) return true;
    }
    return false;
}

// ---- Repetitions ----

bool TChessboard::IsBlackQueenCheckingRepeatedly(uint8_t checks) const {
    // Steps back two plies at a time from white's present check. With checks = 3 the loop runs
    // twice and so covers three checks; 0 or 1 asks for the present check alone.
    if (m_nWhiteChecker == kNoSquare) return false;
    const TChessboard* p = this;
    for (int step = 1; step < checks; ++step) {
        // Clearing bit 0x20 lets a marked queen match as well.
        if ((p->m_aSquares[p->m_move.m_nTo] & 0xDF) != BQ) return false;
        if (!p->m_pParent || !p->m_pParent->m_pParent) return false;
        const TChessboard* r = p->m_pParent->m_pParent;
        if (!r->m_pParent || r->m_nWhiteChecker == kNoSquare) return false;
        // The queen must have left the very square that gave the earlier check. The value 64 names
        // no square, so that comparison is skipped for it.
        if (r->m_nWhiteChecker != 64 && p->m_move.m_nFrom != r->m_nWhiteChecker) return false;
        p = r;
    }
    return true;
}

bool TChessboard::IsKnightCheckCycleRepetition(uint8_t moves) const {
    // Each counted move is a white and a black ply, so two moves need at least four plies below
    // the root.
    if (int(m_shPliesAtRoot) - int(m_shPliesLeft) < 2 * moves || !m_pParent || m_aPieceCounts[PC_WN] == 0)
        return false;
    int captures = 0, knightMoves = 0;
    const TChessboard* q = this;
    // The walk does not stop at the requested number of moves. It goes further back until a
    // position matches, the parents run out, black has captured, or a white move gave no check.
    for (int step = 1;; ++step) {
        const TChessboard* parent = q->m_pParent;
        if (!parent) return false;
        if (!q->m_move.IsNull() && parent->m_aSquares[q->m_move.m_nTo] != 0) return false;
        const TChessboard* grand = parent->m_pParent;
        if (!grand || parent->m_nBlackChecker == kNoSquare) return false;
        const uint8_t to = parent->m_move.m_nTo;
        if (grand->m_aSquares[to] != 0) ++captures;
        if (parent->m_aSquares[to] == WN) ++knightMoves;
        q = grand;
        if (step >= moves && captures > 0 && knightMoves > 0) {
            bool same = true;
            for (int s = 0; s < 64 && same; ++s)
                same = m_aSquares[s] == q->m_aSquares[s] || (m_aSquares[s] == 0 && IsBlackPiece(q->m_aSquares[s]));
            if (same) return true;
        }
    }
}

// ---- Fixed-depth searches ----

bool TChessboard::HasMateInTwoWithMoveToSquare(uint8_t square) {
    // The child slots lie on the context's stack: without one there is
    // nowhere to play. With fewer than three plies left the horizon refuses
    // every reply, and the test below would take any check onto the square
    // for a mate.
    if (!m_pContext || m_shPliesLeft < 3) return false;
    TChessMove moves[64];
    const uint8_t count = m_bPieceSquaresValid ? GenerateWhiteMovesToSquareByPieceList(moves, square)
                                               : GenerateWhiteMovesToSquare(moves, square);
    TChessMove replies[kMaxMoves];
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = ChildSlot(*this);
        if (!child->MakeWhiteMove(moves[i])) continue;
        const int n = trial_moves::GenerateBlackMoves(*child, replies);
        if (n < 0) continue;
        // White's move works only if each playable reply allows a mate in one. Without a playable
        // reply it must be check, or stalemate would pass for mate.
        bool mates = true, anyReply = false;
        for (int j = 0; j < n && mates; ++j) {
            TChessboard* grandchild = ChildSlot(*child);
            const uint8_t made = grandchild->MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            anyReply = true;
            mates = made != 255 && grandchild->HasMateInOne();
        }
        if (mates && (anyReply || child->m_nBlackChecker != kNoSquare)) return true;
    }
    return false;
}

// Recurses with one ply less per move, black needing one surviving reply and white one check that
// cannot be met. Exhausted limits count as survival, so true is not a proof that black escapes.
bool TChessboard::CanBlackSurviveChecks(uint16_t plies) {
    if (!m_pContext || plies == 0 || m_shPliesLeft == 0) return true;
    if (!IsWhiteToMove()) {
        TChessMove replies[kMaxMoves];
        const int n = trial_moves::GenerateBlackMoves(*this, replies);
        if (n < 0) return true;
        bool anyReply = false;
        for (int j = 0; j < n; ++j) {
            TChessboard* child = ChildSlot(*this);
            const uint8_t made = child->MakeBlackMove(replies[j], false);
            if (made == 0) continue;
            if (made == 255) return true;
            anyReply = true;
            if (child->CanBlackSurviveChecks(uint16_t(plies - 1))) return true;
        }
        // Replies that were all tried and failed mean false. With none playable, black survives
        // only if not in check, so stalemate counts as survival.
        return anyReply ? false : m_nBlackChecker == kNoSquare;
    }
    // On the last ply no move is played here: one safe check is enough to deny survival.
    if (plies == 1) return !HasWhiteSafeCheckEx(255, 0);
    TChessMove checks[2 * kMaxMoves];
    const uint8_t count = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = ChildSlot(*this);
        TChessMove move = checks[i];
        if (!child->MakeWhiteMove(move)) continue;
        TChessboard& c = *child;
        const uint8_t to = checks[i].m_nTo;
        const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
        const uint8_t king = c.BlackKingSquare();
        const uint8_t checker = c.m_nBlackChecker;
        uint8_t found;
        auto kingTakes = [&](uint8_t s) {
            return KingDistance(king, s) == 1 && !c.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)));
        };
        auto pieceTakes = [&](uint8_t s) {
            return c.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), &found) != 0;
        };
        bool out;
        // A generated move that leaves no checker recorded is not judged by captures but searched
        // further with black to move.
        if (checker == kNoSquare) {
            out = c.CanBlackSurviveChecks(uint16_t(plies - 1));
        } else if (checker == to) {
            // Against a check, survival rests on capturing. King steps to other squares and
            // interpositions do not set out.
            out = kingTakes(to) || pieceTakes(to);
            // A pawn that checks by its double step can also be taken en passant. After e2-e4,
            // from 12 to 28, a black pawn on d4 (27) or f4 (29) captures on e3 (20), provided that
            // does not expose its king.
            if (!out && c.m_aSquares[to] == WP && tr == 3 && checks[i].m_nFrom == to - 16) {
                if (tf > 0 && IsBlackPawnKind(c.m_aSquares[to - 1]))
                    out = !c.DoesBlackMoveExposeOwnKing(MakeMove(uint8_t(to - 1), uint8_t(to - 8)));
                if (!out && tf < 7 && IsBlackPawnKind(c.m_aSquares[to + 1]))
                    out = !c.DoesBlackMoveExposeOwnKing(MakeMove(uint8_t(to + 1), uint8_t(to - 8)));
            }
        } else if (checker < 64) {
            out = kingTakes(checker) || pieceTakes(checker);
            // In a discovered check the king may also take the piece that moved. He is lifted so
            // that lines running through his present square count against the target.
            if (!out && KingDistance(king, to) == 1) {
                const uint8_t code = c.m_aSquares[king];
                c.m_aSquares[king] = 0;
                out = !c.IsSquareAttackedByWhiteScanning(tf, tr);
                c.m_aSquares[king] = code;
            }
        } else {
            // No single checker can be captured here, so the king taking the moved piece beside
            // him is the one way out that counts.
            out = KingDistance(king, to) == 1 && !c.IsSquareAttackedByWhite(tf, tr);
        }
        if (!out) return false;
    }
    // Reached when each playable check had an answer, and also when there were no checks to try.
    return true;
}
