// Verdicts over all of Black's replies: the single reply that escapes a
// quick mate (and which), or whether every reply is mated quickly. Replies
// are played on the children's slot of the thread's position stack.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 2 && b.m_shPliesLeft < kBoardStackSize;
}

// The reply position with `cap` plies left, on the slot below it (parent:
// the reply position's parent), when it has more than that.
TChessboard& Capped(TChessboard& reply, uint16_t cap) {
    if (reply.m_shPliesLeft <= cap) return reply;
    TChessboard& capped = reply.m_pContext->m_aBoardStack[reply.m_shPliesLeft];
    capped = reply;
    capped.m_pParent = reply.m_pParent;
    capped.m_shPliesLeft = cap;
    return capped;
}

// White to move after a reply: mate in one, else a mate in two, else (with
// five or more plies) a three-move mate by checks.
bool IsMatedDeep(TChessboard& reply) {
    if (reply.HasMateInOne()) return true;
    const uint16_t plies = reply.m_shPliesLeft;
    if (plies <= 1) return false;
    if (plies <= 3) return reply.IsMateInTwo();
    return Capped(reply, 5).IsMateInThreeByChecks();
}

// The same test only up to a mate in two.
bool IsMatedShort(TChessboard& reply) {
    if (reply.m_shPliesLeft <= 1) return reply.HasMateInOne();
    return Capped(reply, 3).IsMateInTwo();
}

enum class TEscape { Deep, DeepWithSacrifice, DeepWithFourMoves, DeepKeepingPiece };

// Further refutations of an accepted reply, asked on the reply position.
bool IsRefutedFurther(TChessboard& reply, TEscape escape) {
    switch (escape) {
    case TEscape::DeepWithSacrifice: return reply.HasCheckingSacrificeNextToBlackKing();
    case TEscape::DeepWithFourMoves: return reply.IsMateInFour() || reply.HasCheckingSacrificeNextToBlackKing();
    case TEscape::DeepKeepingPiece: return reply.IsLastMovedPieceWinnable();
    default: return false;
    }
}

// 1 one escaping reply (written to pOut), 0 several, a reply answered 255,
// or none while Black was neither in check nor had a reply; 2 none.
uint8_t FindOnlyEscape(TChessboard& b, TChessMove* pOut, TEscape escape) {
    if (!HasRoom(b)) return 0;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(b, replies);
    if (n < 0) return 0;
    bool accepted = false;
    int escaping = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return 0;
        accepted = true;
        if (IsMatedDeep(child)) continue;
        if (IsRefutedFurther(child, escape)) continue;
        if (pOut) *pOut = replies[i];
        if (++escaping > 1) return 0;
    }
    if (escaping == 1) return 1;
    return b.m_nBlackChecker != kNoSquare || accepted ? 2 : 0;
}

// A black pawn's step to an empty square (or a pass), no promotion, with a
// white piece somewhere below its new square on the same file.
bool IsQuietPawnStepAboveWhitePiece(const TChessboard& b, const TChessMove& reply) {
    if (reply.m_nFrom >= 64 || reply.m_nTo >= 64 || !IsBlackPawnKind(b.m_aSquares[reply.m_nFrom]))
        return false;
    if (reply.m_nPromotion != 0) return false;
    if (reply.m_nTo != reply.m_nFrom && b.m_aSquares[reply.m_nTo] != 0) return false;
    for (int s = reply.m_nTo - 8; s >= 0; s -= 8)
        if (IsWhitePiece(b.m_aSquares[s])) return true;
    return false;
}

} // namespace

template <int Form> uint8_t TChessboard::FindOnlyBlackDefence(TChessMove* pOut) {
    static_assert(Form == 1 || Form == 2);
    return FindOnlyEscape(*this, pOut, Form == 1 ? TEscape::Deep : TEscape::DeepWithSacrifice);
}
template uint8_t TChessboard::FindOnlyBlackDefence<1>(TChessMove*);
template uint8_t TChessboard::FindOnlyBlackDefence<2>(TChessMove*);

uint8_t TChessboard::FindOnlyBlackDefenceDeep(TChessMove* pOut) {
    return FindOnlyEscape(*this, pOut, TEscape::DeepWithFourMoves);
}

bool TChessboard::FindOnlyBlackReplyAgainstQuickMate(TChessMove* pOut) {
    return FindOnlyEscape(*this, pOut, TEscape::DeepWithSacrifice) == 1;
}

bool TChessboard::HasSingleSafeBlackDefence(TChessMove* pOut) {
    return FindOnlyEscape(*this, pOut, TEscape::DeepKeepingPiece) == 1;
}

uint8_t TChessboard::FindOnlyBlackReplyAgainstMateInOne(TChessMove* pOut, int excluded) {
    if (trial_moves::CountBlackKingFlightsKingLifted(*this) > (excluded >= 0 ? 2 : 1)) return 0;
    if (!HasRoom(*this)) return 0;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return 0;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    bool accepted = false;
    int escaping = 0;
    for (int i = 0; i < n; ++i) {
        if (replies[i].m_nTo == excluded) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return 0;
        accepted = true;
        const bool escapes = !inCheck || replies[i].m_nTo == m_nBlackChecker ||
                             child.m_aSquares[replies[i].m_nTo] == BK || !child.HasMateInOne();
        if (!escapes) continue;
        if (pOut) *pOut = replies[i];
        if (++escaping > 1) return 0;
    }
    if (escaping == 1) return 1;
    return inCheck || accepted ? 2 : 0;
}

bool TChessboard::AreAllBlackRepliesMatedQuickly() {
    if (!HasRoom(*this)) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    bool accepted = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255 || !IsMatedShort(child)) return false;
        accepted = true;
    }
    return accepted || m_nBlackChecker != kNoSquare;
}

bool TChessboard::AreOtherBlackRepliesMated(const TChessMove* pMove) {
    if (!HasRoom(*this)) return false;
    uint8_t excluded = kNoSquare;
    if (HasSpecialHeuristic(SH_SEASNAKE)) {
        excluded = SeaSnakeTrackedSquare();
    } else if (pMove) {
        excluded = pMove->m_nFrom;
        if (excluded >= 64 || !IsBlackPiece(m_aSquares[excluded])) excluded = pMove->m_nTo;
    }
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        TChessMove& reply = replies[i];
        if (reply.m_nFrom == excluded && m_aSquares[reply.m_nTo] == 0) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made == 255) return false;
        // A quiet pawn step in front of a white piece on its file needs no
        // mate test unless the pawn threatens something with it.
        if (IsQuietPawnStepAboveWhitePiece(*this, reply) && !child.DoesBlackPawnStepThreaten()) continue;
        if (!IsMatedShort(child)) return false;
    }
    return true;
}

bool TChessboard::HasWhiteMoveForcingGivenReply(uint16_t reply, TSquareList* pKingSquares,
                                                 const TTrackedPieceRecord* pTracked) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize) return false;
    if (IsMatedShort(*this)) return true;
    if (m_pParent && m_move.m_nTo != m_move.m_nFrom && m_move.m_nTo < 64 && m_pParent->m_aSquares[m_move.m_nTo] != 0)
        return false;
    // One ply left: the white moves' positions have no slot for Black's
    // replies below them.
    if (m_shPliesLeft < 3) return false;
    TChessMove exempt{};
    if (pTracked) exempt = TrackedSquaresAsMove(*pTracked);
    const uint8_t king = WhiteKingSquare();
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    bool forcing = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t captured = m_aSquares[moves[i].m_nTo];
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = moves[i];
        if (!child.MakeWhiteMove(played)) continue;
        if (IsBlackPiece(captured) && (captured & 0x1F) > 3 && child.AreOtherBlackRepliesMated(pTracked ? &exempt : nullptr))
            return true;
        if (child.HasBlackReplyEscapingExcept(reply)) continue;
        if (!pKingSquares) return true;
        forcing = true;
        if (moves[i].m_nFrom == king) pKingSquares->Insert(moves[i].m_nTo);
    }
    return forcing;
}
