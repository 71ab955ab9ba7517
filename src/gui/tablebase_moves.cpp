#include "gui/tablebase_moves.h"

#include "board/chessboard.h"
#include "online/lichess_answer.h"
#include "problem/move_notation.h"
#include "search/search_context.h"

int16_t TablebaseMoveKey(int8_t result, int16_t distance, bool whiteToMove) {
    // Without a distance (or with 0 for a decided result) the result alone
    // gives the group; White's keys are turned so that its wins count up.
    const bool decided = result != 0 && result >= -1;
    if (distance == kTablebaseNoInfo || (distance == 0 && decided)) {
        if (result < -1) return kTablebaseNoInfo;
        if (result == 0) return 0;
        const bool winForWhite = whiteToMove ? result == -1 : result > 0;
        return winForWhite ? kTablebaseWin : kTablebaseLoss;
    }
    if (!whiteToMove) return distance;
    int16_t key = int16_t(-int32_t(distance));
    // White's own move counts: a mate after an even number of replies'
    // plies is one ply longer.
    if (key >= 1 && key <= 0x7FFE && (key & 1) == 0) ++key;
    return key;
}

bool GroupTablebaseMoves(const TLiChessAnswer* answer, TTablebaseMoveMap& map, const TChessboard& position) {
    if (!answer || answer->m_shMoveCount < 0) return false;
    const bool whiteToMove = position.IsWhiteToMove();
    for (const TLiChessMove& m : answer->m_moves) {
        // The answer comes from the network: a square off the board would be
        // read beyond the position's squares.
        if (m.m_nFrom > 63 || m.m_nTo > 63) continue;
        const TChessMove move{m.m_nFrom, m.m_nTo, m.m_nPromotion, int8_t(m.m_nReserved)};
        const uint8_t piece = position.m_aSquares[m.m_nFrom];
        const bool pawn = piece == WP || piece == BP;
        const bool capture = pawn ? (m.m_nFrom & 7) != (m.m_nTo & 7) : position.m_aSquares[m.m_nTo] != 0;
        char text[kMoveTextSize] = {};
        MoveToText(move, text, piece, capture);
        map[TablebaseMoveKey(m.m_nWdl, m.m_shDtm, whiteToMove)].push_back({move, text, m.m_nDtz});
    }
    return true;
}

bool TChessboard::TrySingleQueenMateReduction() {
    if (!m_pContext) return false;
    TSearchContext& ctx = *m_pContext;
    if (m_nBlackChecker != kNoSquare) {
        ctx.m_nSingleQueenMateKind = 255;
        return false;
    }
    if (IsBlackBlockedWithoutWhiteQueenOrPromotion(false)) {
        ctx.m_nSingleQueenTargets = MakeQueenGuardedSquaresKey();
        ctx.m_nSingleQueenTargetIndex = 0;
        if (ctx.m_nSingleQueenTargets != 255) {
            m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
            ctx.m_nSingleQueenMateKind = 0;
        }
    }
    if (HasSpecialHeuristic(SH_SINGLEQUEENMATE)) return true;
    if (IsSingleQueenMateCandidate()) {
        ctx.m_nSingleQueenTargetIndex = 0;
        m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
        ctx.m_nSingleQueenMateKind = 1;
        return true;
    }
    ctx.m_nSingleQueenMateKind = 255;
    return false;
}
