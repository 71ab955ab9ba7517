// Empty forms of the reply orderings until the reply ordering is built. They
// keep every legal reply in the given order and never decide a node. They
// must drop the illegal ones (king moves onto attacked squares, pinned pieces
// leaving their line): the black node makes the replies it gets from here
// without testing them again.
#include "heuristics/reply_ordering.h"

#include "search/search_context.h"

namespace {

int KeepLegalReplies(TChessboard* pPosition, uint8_t count, TChessMove* moves) {
    TSearchContext* ctx = pPosition->m_pContext;
    if (ctx) {
        if (ctx->m_nReplyOrderingNesting == 0) ctx->m_pReplyOrderingOuterBoard = pPosition;
        ++ctx->m_nReplyOrderingNesting;
    }
    const uint8_t kept = pPosition->RemoveIllegalBlackMoves(moves, count);
    if (ctx) --ctx->m_nReplyOrderingNesting;
    return kept;
}

} // namespace

// Empty form until the reply ordering is built: the legal replies, unordered.
template <int Mode, int FullCutOff, int LogMoves>
int SortBlackReplies(TChessboard* pPosition, uint8_t count, TChessMove* moves) {
    return KeepLegalReplies(pPosition, count, moves);
}

// Empty form until the reply ordering is built: the legal replies, unordered.
template <int Light, int LogMoves>
int SortBlackRepliesLight(TChessboard* pPosition, uint8_t count, TChessMove* moves) {
    return KeepLegalReplies(pPosition, count, moves);
}

template int SortBlackReplies<0, 0, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<0, 1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<0, 1, 1>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<1, 1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackReplies<1, 1, 1>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackRepliesLight<0, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackRepliesLight<1, 0>(TChessboard*, uint8_t, TChessMove*);
template int SortBlackRepliesLight<1, 1>(TChessboard*, uint8_t, TChessMove*);
