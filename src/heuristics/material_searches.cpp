// Small alternating searches on the thread's ply stack that recognise quick
// material wins: White forcing a gain of two units after which a position
// test of the calling service holds, the white nodes of the queen-against-
// rooks search, and two verdicts over all of Black's replies. Every tried
// move is played on a copy in the slot of the position's children.
#include <algorithm>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

using trial_moves::ChildSlot;

inline int ValueOf(uint8_t code) { return code ? g_aPieceValue[code & 0x1F] : 0; }
inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// A pause, hand-over or stop request aimed at every thread or at this one.
bool IsStopRequested(const TChessboard& b) {
    const TChessProblem* problem = b.m_pProblem;
    if (!problem || problem->m_nRunState.load(std::memory_order_relaxed) == 0) return false;
    const int16_t target = problem->m_nStopTargetId.load(std::memory_order_relaxed);
    return target == -1 || (b.m_pContext && target == int16_t(b.m_pContext->m_nThreadId));
}

// Black's legal replies: evasions in check, else every piece's moves and the
// pass of the move-restriction mode. -1 when they do not fit.
int LegalBlackReplies(TChessboard& b, TChessMove* moves) {
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    return n < 0 ? -1 : b.RemoveIllegalBlackMoves(moves, uint8_t(n));
}

// One white node of the queen-against-rooks search; Store keeps the first
// move that wins in the context.
template <bool Store>
bool QueenWinsBlackRooks(TChessboard& b, uint16_t moves) {
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] == 0 || !b.m_pContext || IsStopRequested(b)) return false;
    if (moves <= 1) {
        if (c[PC_BQ] != 0 || c[PC_BR] > 1) return false;
        if (c[PC_BR] == 0) return true;
        int rook = 0;
        while (rook < 64 && b.m_aSquares[rook] != BR) ++rook;
        if (rook < 64 && b.CanWhiteReachSquareLegally(Fi(rook), Ra(rook))) return true;
        return b.HasMateInOne();
    }
    if (b.m_shPliesLeft == 0) return false;
    TChessMove list[kMaxMoves];
    int n = trial_moves::GenerateWhiteMoves(b, list);
    if (n <= 0) return false;
    if (moves > 3) n = b.ScoreAndSortWhiteMovesForMate(list, uint8_t(n));
    for (int i = 0; i < n; ++i) {
        TChessMove move = list[i];
        const bool tookRook = b.m_aSquares[move.m_nTo] == BR;
        TChessboard& child = ChildSlot(b);
        if (!child.MakeWhiteMove(move)) continue;
        bool success = false;
        if (tookRook && child.m_aPieceCounts[PC_WQ] > 0) {
            if (child.m_aPieceCounts[PC_WQ] > 1) {
                success = true;
            } else {
                int q = 0;
                while (q < 64 && child.m_aSquares[q] != WQ) ++q;
                const uint8_t bk = child.BlackKingSquare();
                bool taken;
                if (child.m_nBlackChecker == kNoSquare || child.m_nBlackChecker == q) {
                    uint8_t out[32];
                    taken = (KingDistance(bk, q) <= 1 && !child.IsSquareAttackedByWhite(Fi(q), Ra(q))) ||
                            child.FindUnpinnedBlackAttackerExceptKing(Fi(q), Ra(q), out) != 0;
                } else {
                    // Another piece checks: only the king can take.
                    taken = false;
                    if (KingDistance(bk, q) == 1) {
                        child.m_aSquares[bk] = 0;
                        taken = !child.IsSquareAttackedByWhiteScanning(Fi(q), Ra(q));
                        child.m_aSquares[bk] = BK;
                    }
                }
                success = !taken;
            }
        }
        if (!success && (child.m_nBlackChecker != kNoSquare || child.DoesWhiteThreatenMateInOne()))
            success = child.DoesEveryBlackReplyLose(moves);
        if (success) {
            if constexpr (Store) b.m_pContext->m_keySquareMove = list[i];
            return true;
        }
    }
    return false;
}

} // namespace

bool TChessboard::CanWhiteForceMaterialGain(uint8_t plies, int16_t balance) {
    if (!m_pContext || plies == 0 || m_shPliesLeft == 0) return false;
    TChessMove moves[kMaxMoves];
    if (plies & 1) {
        const int n = trial_moves::GenerateWhiteMoves(*this, moves);
        for (int i = 0; i < n; ++i) {
            TChessMove move = moves[i];
            int gain = ValueOf(m_aSquares[move.m_nTo]);
            const int promoted = g_aPieceValue[move.PromotionKind()];
            if (promoted) gain += promoted - 2;
            TChessboard& child = ChildSlot(*this);
            if (!child.MakeWhiteMove(move)) continue;
            const int after = balance + gain;
            if (after >= 2) {
                const int best = std::max<int>(child.GetBlackPawnPromotionGain(), child.GetBlackBestCaptureValue());
                const auto filter = m_pContext->m_pfnSubSearchFilter;
                if (after - best >= 2 && filter && filter(child)) return true;
            }
            if (plies > 1 && child.CanWhiteForceMaterialGain(uint8_t(plies - 1), int16_t(after))) return true;
        }
        return false;
    }
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    bool played = false;
    for (int i = 0; i < n; ++i) {
        TChessMove move = moves[i];
        uint8_t taken = m_aSquares[move.m_nTo];
        // En passant takes a white pawn beside the empty arrival square.
        if (!taken && IsBlackPawnKind(m_aSquares[move.m_nFrom]) &&
            FileOf(move.m_nFrom) != FileOf(move.m_nTo))
            taken = WP;
        // A white pawn about to promote counts double.
        int loss = (taken == WP && RankOf(move.m_nTo) == 6) ? 2 : (IsWhitePiece(taken) ? ValueOf(taken) : 0);
        const int promoted = g_aPieceValue[move.PromotionKind()];
        if (promoted) loss += promoted - 1;
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return false;
        played = true;
        if (!child.CanWhiteForceMaterialGain(uint8_t(plies - 1), int16_t(balance - loss))) return false;
    }
    return played || m_nBlackChecker != kNoSquare;
}

bool TChessboard::CanWhiteQueenWinBlackRooks(uint16_t moves) { return QueenWinsBlackRooks<false>(*this, moves); }

bool TChessboard::FindWhiteQueenMoveWinningBlackRooks(uint16_t moves) { return QueenWinsBlackRooks<true>(*this, moves); }

bool TChessboard::DoesEveryBlackReplyHangRookOrQueen() {
    TChessMove replies[kMaxMoves];
    const int n = LegalBlackReplies(*this, replies);
    if (n < 0) return false;
    const uint8_t bk = BlackKingSquare();
    for (int i = 0; i < n; ++i) {
        const uint8_t from = replies[i].m_nFrom, to = replies[i].m_nTo;
        const uint8_t code = m_aSquares[from];
        if ((code & 0x88) != 0x88) return false;
        // The piece has left its square: no other black piece may guard its
        // arrival, and next to its king White must attack it twice.
        m_aSquares[from] = 0;
        bool hangs = !IsSquareAttackedByBlackExceptKing(Fi(to), Ra(to));
        if (hangs && KingDistance(to, bk) <= 1) {
            uint8_t list[32];
            hangs = ListWhiteAttackersWithXRays(Fi(to), Ra(to), list) >= 2;
        }
        m_aSquares[from] = code;
        if (!hangs) return false;
    }
    return true;
}

bool TChessboard::DoesEveryBlackReplyAllowMateOrLoseHeavyPiece() {
    if (!m_pContext || m_shPliesLeft == 0) return false;
    TChessMove replies[kMaxMoves];
    const int n = LegalBlackReplies(*this, replies);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        TChessMove move = replies[i];
        const uint8_t code = m_aSquares[move.m_nFrom];
        TChessboard& child = ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return false;
        bool loses;
        if (code == BK)
            loses = child.HasMateInOne();
        else if ((code & 0x88) == 0x88)
            loses = child.CanWhiteReachSquareLegally(Fi(move.m_nTo), Ra(move.m_nTo));
        else
            loses = false;
        if (!loses) return false;
    }
    return true;
}
