// Small forcing searches on the thread's position stack: can White force a
// safe promoting move within one more move, and can White force its way to
// a target position (squares that may differ only where White can bring the
// difference about)? Every move is made on a copy in the child slot.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/forcing_white_moves.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

using fixed_depth_mates::kListSize;

constexpr int kSquareListRoom = 23;

void InsertBounded(TSquareList& list, uint8_t square) {
    if (list.Contains(square) || list.m_nCount >= kSquareListRoom) return;
    list.Insert(square);
}

// The officers of one colour (count offset 0 White, 1 Black) the target has
// beyond the position.
int MissingOfficers(const TChessboard& x, const TChessboard& target, int side) {
    int missing = 0;
    for (int kind : {PC_WN, PC_WB, PC_WR, PC_WQ}) {
        const int d = int(target.m_aPieceCounts[kind + side]) - int(x.m_aPieceCounts[kind + side]);
        if (d > 0) missing += d;
    }
    return missing;
}

bool IsOfficerOrKing(uint8_t code) { return code != 0 && (code & 0x1F) != PK_PAWN; }

} // namespace

bool TChessboard::CanWhiteForcePromotingMove() {
    if (HasPromotingWhitePawnMove()) return true;
    if (!CanSearchBelow(*this)) return false;

    TChessMove list[kMaxMoves];
    uint8_t n = 0;
    for (int s = 40; s < 48; ++s)
        if (m_aSquares[s] == WP) n = uint8_t(n + GenerateWhitePieceMoves(uint8_t(s), list + n));
    n = forcing_moves::AppendForcingWhiteMoves(*this, n, list);
    if (m_shPliesLeft >= 2) {
        const uint8_t listed = n;
        for (int s = 0; s < 64; ++s) {
            if (!IsWhitePiece(m_aSquares[s])) continue;
            TChessMove pseudo[kListSize];
            // Every move of the piece: a quiet move may prepare the promotion.
            const uint8_t k = GenerateWhitePieceMoves(uint8_t(s), pseudo);
            for (uint8_t i = 0; i < k && n < kMaxMoves; ++i) {
                bool seen = false;
                for (uint8_t j = 0; j < listed && !seen; ++j) seen = IsSameMove(list[j], pseudo[i]);
                if (seen) continue;
                TChessboard& child = trial_moves::ChildSlot(*this);
                TChessMove trial = pseudo[i];
                if (child.MakeWhiteMove(trial) && child.m_nBlackChecker == kNoSquare) list[n++] = pseudo[i];
            }
        }
    }

    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = list[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (!CanSearchBelow(child)) continue;
        TChessMove replies[kListSize];
        const int count = fixed_depth_mates::GenerateBlackReplies(child, replies);
        bool made = false, fails = false;
        for (int j = 0; j < count && !fails; ++j) {
            TChessboard& reply = trial_moves::ChildSlot(child);
            const uint8_t r = reply.MakeBlackMove(replies[j], false);
            if (r == 0) continue;
            made = true;
            fails = (r & 0x80) != 0 || !reply.HasPromotingWhitePawnMove();
        }
        if (fails) continue;
        if (made || child.m_nBlackChecker != kNoSquare) return true;
    }
    return false;
}

uint8_t TChessboard::ListWhitePiecesOffTarget(const TChessboard& target, const TSquareList& free,
                                              TSquareList& out) const {
    if (const int missing = MissingOfficers(*this, target, 0)) return uint8_t(missing);
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!IsWhitePiece(code) || target.m_aSquares[s] == code) continue;
            if (code == WP) {
                // A black pawn that can come to take there excuses it.
                bool excused = false;
                if (free.m_nCount) {
                    for (uint8_t i = 0; i < free.m_nCount && !excused; ++i)
                        excused = target.CanBlackPawnReachSquare(int8_t(f), int8_t(r), free.m_aSquares[i]);
                } else {
                    for (int p = 0; p < 64 && !excused; ++p)
                        excused = IsBlackPawnKind(m_aSquares[p]) &&
                                  target.CanBlackPawnReachSquare(int8_t(f), int8_t(r), uint8_t(p));
                }
                if (excused) continue;
            }
            InsertBounded(out, s);
        }
    return 0;
}

uint8_t TChessboard::ListBlackPiecesOffTarget(const TChessboard& target, const TSquareList& free,
                                              TSquareList& out) const {
    if (const int missing = MissingOfficers(*this, target, 1)) return uint8_t(missing);
    TSquareList spare = free; // each free square excuses one pawn at most
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (!IsBlackPiece(code) || target.m_aSquares[s] == code) continue;
            if (IsBlackPawnKind(code)) {
                // Without free squares a displaced black pawn is never excused.
                int used = -1;
                for (uint8_t i = 0; i < spare.m_nCount && used < 0; ++i) {
                    const uint8_t p = spare.m_aSquares[i];
                    if (IsBlackPawnKind(m_aSquares[p])) continue;
                    if (target.CanBlackPawnReachSquare(int8_t(FileOf(p)), int8_t(RankOf(p)), s)) used = i;
                }
                if (used >= 0) {
                    // The squares left keep their order: a later pawn takes the
                    // first one it can reach.
                    for (uint8_t i = uint8_t(used); i + 1 < spare.m_nCount; ++i)
                        spare.m_aSquares[i] = spare.m_aSquares[i + 1];
                    --spare.m_nCount;
                    continue;
                }
            }
            InsertBounded(out, s);
        }
    return 0;
}

bool TChessboard::MatchesTargetSquares(const uint8_t* target, const TSquareList& free) const {
    const uint8_t king = BlackKingSquare();
    const bool hasFree = free.m_nCount != 0;
    const uint8_t vacated = m_pParent ? m_move.m_nFrom : kNoSquare;
    for (int i = 0; i < 64; ++i) {
        const uint8_t x = m_aSquares[i], t = target[i];
        if (x == t) continue;
        if (IsOfficerOrKing(x)) return false;
        if (IsBlackPawnKind(t)) {
            if (hasFree) {
                if (!free.Contains(uint8_t(i))) return false;
                continue;
            }
        } else if (x != 0) { // a pawn where the target has no black pawn
            if (t != 0 && t != WP) return false;
        } else { // an empty square where the target has something else
            if (t != WP || i == vacated) return false;
        }
        // The difference is accepted with free squares, else away from the king.
        if (!hasFree && KingDistance(i, king) < 3) return false;
    }
    return true;
}

void TChessboard::OrderMovesTowardTarget(TChessMove* moves, uint8_t count, const uint8_t* target,
                                         const TSquareList& free) {
    if (!CanSearchBelow(*this)) return;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) {
            moves[i].m_nScore = 127;
            continue;
        }
        const int8_t f = int8_t(FileOf(moves[i].m_nTo)), r = int8_t(RankOf(moves[i].m_nTo));
        int score = child.IsSquareAttackedByBlack(f, r) && !child.IsSquareAttackedByWhite(f, r) ? 10 : 0;
        if (child.m_nBlackChecker != kNoSquare) score -= 5;
        if (child.MatchesTargetSquares(target, free)) score = -128;
        moves[i].m_nScore = int8_t(score);
    }
    SortMovesByScore(moves, moves + count);
}

bool TChessboard::CanForceTargetPosition(uint16_t plies, const uint8_t* target, const TSquareList& free,
                                         bool bChecksOnly, bool bQuickerMate) {
    // The parity of `plies` says who moves: a count that disagrees with the
    // side to move would play the other side's moves here.
    if (plies == 0 || (plies & 1) != (m_shPliesLeft & 1) || !CanSearchBelow(*this)) return false;

    if ((plies & 1) == 0) { // Black to move
        TChessMove replies[kListSize];
        const int count = fixed_depth_mates::GenerateBlackReplies(*this, replies);
        bool anyReply = false;
        for (int i = 0; i < count; ++i) {
            const TChessMove reply = replies[i];
            const bool quiet = reply.IsNull() || m_aSquares[reply.m_nTo] == 0;
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove move = reply;
            const uint8_t made = child.MakeBlackMove(move, false);
            if (made == 0) continue;
            if (made & 0x80) return false;
            anyReply = true;
            if (quiet && child.CanForceTargetPosition(uint16_t(plies - 1), target, free, bChecksOnly, bQuickerMate))
                continue;
            // A capture, or a reply after which the target is out of reach:
            // only a quicker mate rescues it.
            if (!bQuickerMate || !IsMateResult(child.FindQuickerMateAuto())) return false;
        }
        // No reply: a checkmate is as good as the target; a stalemate ends the
        // game without it, so "every reply passes" does not hold there.
        return anyReply || m_nBlackChecker != kNoSquare;
    }

    TChessMove moves[kListSize];
    int count = plies > 1 && bChecksOnly ? GenerateWhiteCheckingMoves(moves)
                                         : fixed_depth_mates::GenerateWhiteMoves(*this, moves);
    if (count > kMaxMoves) count = kMaxMoves; // the ordering counts in a byte
    OrderMovesTowardTarget(moves, uint8_t(count), target, free);
    for (int i = 0; i < count; ++i) {
        if (moves[i].m_nScore == 127) break; // refused moves come last
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (child.MatchesTargetSquares(target, free)) return true;
        if (plies > 1) {
            if (child.CanForceTargetPosition(uint16_t(plies - 1), target, free, bChecksOnly, bQuickerMate))
                return true;
            continue;
        }
        if (child.m_nBlackChecker != kNoSquare && !child.CanBlackEscapeCheck()) return true;
        if (child.m_shPliesLeft > 1 && !child.HasFlightSquareFrom(child.m_nBlackKingFile, child.m_nBlackKingRank) &&
            child.AreAllBlackRepliesMatedQuickly())
            return true;
    }
    return false;
}
