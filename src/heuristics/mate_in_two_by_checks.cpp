// A fast test that may miss mates: White mates in at most two moves by a
// check (judged by mate at once, or, for promotions, castling and
// discovered checks, also by every reply allowing mate at once), or by a
// capture that opens or keeps a line on the black king.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/mate_by_checks.h"
#include "search/search_context.h"

namespace {

TChessboard* PlayWhite(TChessboard& b, TChessMove move) {
    TChessboard& child = trial_moves::ChildSlot(b);
    return child.MakeWhiteMove(move) ? &child : nullptr;
}

bool MatesAtOnce(TChessboard& b, const TChessMove& move) {
    TChessboard* child = PlayWhite(b, move);
    return child && child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck();
}

// The capture's destination opens or keeps a line on the black king.
bool IsLineCapture(TChessboard& e, uint8_t t) {
    return e.IsAlignedPinLineToBlackKing(t) ||
           ((e.m_aSquares[t] & 0x0C) != 0 && e.DoesWhiteSliderAimThroughOnePiece(t));
}

// Each shape of check is judged by its own probe: a direct check must mate
// at once; a promotion, a castling, a discovered check and an en passant
// capture whose pawn checks may also mate on the next move.
bool JudgeCheck(TChessboard& b, const TChessMove& move, mate_by_checks::TCheckShape shape) {
    using mate_by_checks::TCheckShape;
    switch (shape) {
    case TCheckShape::Direct: return MatesAtOnce(b, move);
    case TCheckShape::PawnEnPassant: return b.DoesWhiteMoveMateInOneOrTwo(move.m_nFrom, move.m_nTo);
    case TCheckShape::Castling: return b.DoesWhiteCastlingMateInOneOrTwo(move.m_nFrom, move.m_nFrom, move.m_nTo);
    case TCheckShape::Promotion:
    case TCheckShape::Discovered: return b.DoesWhiteFlaggedMoveMateInOneOrTwo(move.m_nFrom, move.m_nTo, move.m_nPromotion);
    }
    return false;
}

} // namespace

bool TChessboard::HasMateInTwoByChecks() {
    // Without a stack slot below the position no move can be tried: no mate is claimed.
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (m_nWhiteChecker != kNoSquare) {
        TChessMove moves[kMaxMoves];
        const uint8_t n = GenerateWhiteCheckEvasions(moves);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t t = moves[i].m_nTo;
            const bool captured = m_aSquares[t] != 0 && !moves[i].IsNull();
            TChessboard* e = PlayWhite(*this, moves[i]);
            if (!e) continue;
            if (e->m_nBlackChecker != kNoSquare) {
                if (!e->CanBlackEscapeCheck()) return true;
                continue;
            }
            if (captured && (KingDistance(t, e->BlackKingSquare()) <= 1 || IsLineCapture(*e, t)) &&
                e->DoesEveryBlackReplyAllowMateInOne<2>())
                return true;
        }
        return false;
    }
    const mate_by_checks::TPreFilter filter = mate_by_checks::PreFilter(*this);
    if (filter == mate_by_checks::TPreFilter::Reject) return false;
    if (mate_by_checks::ForEachShapedCheckCandidate(*this, JudgeCheck, filter == mate_by_checks::TPreFilter::PawnsOnly))
        return true;

    if (m_shPliesLeft <= 1) return false;
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(m_aSquares[s])) continue;
        TChessMove captures[trial_moves::kPieceRoom];
        const uint8_t count = GenerateWhitePiecePseudoMoves(uint8_t(s), captures);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* e = PlayWhite(*this, captures[i]);
            if (e && IsLineCapture(*e, captures[i].m_nTo) && e->DoesEveryBlackReplyAllowMateInOne<2>()) return true;
        }
    }
    return false;
}
