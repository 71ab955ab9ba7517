// Small services of the white nodes: the test that calls for the retry with
// the black king held on the edge, the stored problem moves put first, and
// the key-figure checks that force Black to take its last move back.
#include <cstring>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"
#include "search/white_node_satellites.h"

using fixed_depth_mates::kListSize;

namespace {

inline bool IsEdgeSquare(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}

} // namespace

bool TChessboard::IsEdgeKingFallbackDue() const {
    if (!m_pContext || !m_pContext->m_bHeuristicsFallback || !m_pParent) return false;
    const uint8_t from = m_move.m_nFrom, to = m_move.m_nTo;
    if (to > 63 || from > 63 || m_aSquares[to] != BK || IsEdgeSquare(from) || !IsEdgeSquare(to)) return false;
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_BR] != 0)
        return false;
    const int bb = m_aPieceCounts[PC_BB], bn = m_aPieceCounts[PC_BN];
    const bool blackFits = (bb == 1 && bn == 0) || (bb == 0 && bn == 0 && HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) &&
                                                    (m_nMoveRestriction & MR_MODE) != 0);
    if (!blackFits || m_aPieceCounts[PC_WB] > 1 || !m_bPieceSquaresValid) return false;
    if (bb == 1 && m_aPieceCounts[PC_WB] == 1) {
        uint8_t black = kNoSquare;
        for (uint8_t s = 0; s < 64 && black == kNoSquare; ++s)
            if (m_aSquares[s] == BB) black = s;
        uint8_t white = m_aWhitePieceSquares[WPS_BISHOP1];
        if (white > 63) white = m_aWhitePieceSquares[WPS_BISHOP2];
        if (black > 63 || white > 63 || SquareColour(black) == SquareColour(white)) return false;
    }
    // HasFlightSquareFrom is not const; it only reads the board.
    return !const_cast<TChessboard*>(this)->HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
}

template <class TMoveSet>
uint8_t TChessboard::PrependListedLegalMoves(TChessMove* moves, uint8_t count, const TMoveSet& set) {
    if (set.empty()) return count;
    TChessMove generated[kListSize];
    const int n = fixed_depth_mates::GenerateWhiteMoves(*this, generated);
    for (const TChessMove& element : set) {
        if (count >= kMaxMoves) break; // the node's list is full
        bool listed = false;
        for (int k = 0; k < count && !listed; ++k) listed = IsSameMove(moves[k], element);
        if (listed) continue;
        for (int k = 0; k < n; ++k) {
            if (!IsSameMove(generated[k], element)) continue;
            // Generated moves may still leave the king in check.
            TChessMove move = generated[k];
            if (RemoveIllegalWhiteMoves(&move, 1) == 1) {
                std::memmove(moves + 1, moves, sizeof(TChessMove) * count);
                moves[0] = move;
                ++count;
            }
            break;
        }
    }
    return count;
}

template uint8_t TChessboard::PrependListedLegalMoves<TMoveSet>(TChessMove*, uint8_t, const TMoveSet&);

uint8_t TChessboard::CollectChecksForcingReturn(TChessMove* out) {
    const uint16_t p = m_shPliesLeft;
    // The child and grandchild take the stack slots p and p - 1.
    if (p < 2) return 0;
    TChessMove checks[kListSize];
    const uint8_t checkCount = GenerateWhiteCheckingMoves(checks);
    if (checkCount == 0) return 0;

    // Black's last move, from f to t; a root has none, so no reply returns.
    uint8_t f = kNoSquare, t = kNoSquare;
    if (m_pParent && !m_move.IsNull()) {
        f = m_move.m_nFrom;
        t = m_move.m_nTo;
    }
    TChessboard* const child = &m_pContext->m_aBoardStack[p];
    TChessboard* const grandchild = &m_pContext->m_aBoardStack[p - 1];
    uint8_t kept = 0;
    for (int i = 0; i < checkCount && kept < kMaxMoves; ++i) {
        *child = *this;
        child->m_pParent = this;
        TChessMove check = checks[i];
        if (!child->MakeWhiteMove(check)) continue;
        TChessMove replies[kListSize];
        const int replyCount = fixed_depth_mates::GenerateBlackReplies(*child, replies);
        bool rejected = false;
        for (int j = 0; j < replyCount && !rejected; ++j) {
            *grandchild = *child;
            grandchild->m_pParent = child;
            TChessMove reply = replies[j];
            const uint8_t made = grandchild->MakeBlackMove(reply, false);
            if (made == 0) continue;
            if (made == MR_DOUBTFUL) {
                rejected = true; // the reply refutes at once
            } else if (reply.m_nFrom == t && reply.m_nTo == f) {
                rejected = line_repetition::IsCountedRepetition(*grandchild, m_pProblem->m_shSearchPlies);
            } else if (reply.m_nTo != f || reply.IsNull()) {
                rejected = true;
            } else {
                rejected = grandchild->m_shPliesLeft == 1 ||
                           (HasSpecialHeuristic(SH_SEASNAKE) ? grandchild->HasBlackMoveAvoidingQuickMate()
                                                             : grandchild->HasBlackMoveAvoidingMateInOne());
            }
        }
        if (!rejected) out[kept++] = checks[i];
    }
    return kept;
}
