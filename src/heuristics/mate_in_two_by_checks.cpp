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

// The piece on `square` attacks the black king from there by its own
// geometry (`code` is the piece standing there after the move).
bool AttacksBlackKing(const TChessboard& b, uint8_t code, int square) {
    const int king = b.BlackKingSquare();
    const int df = FileOf(king) - FileOf(square), dr = RankOf(king) - RankOf(square);
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (code & 0x1F) {
    case PK_PAWN: return adf == 1 && dr == 1;
    case PK_KNIGHT: return adf * adr == 2;
    case PK_BISHOP: return adf == adr && IsBetweenEmpty(b.m_aSquares, square, king);
    case PK_ROOK: return (df == 0 || dr == 0) && IsBetweenEmpty(b.m_aSquares, square, king);
    case PK_QUEEN: return (adf == adr || df == 0 || dr == 0) && IsBetweenEmpty(b.m_aSquares, square, king);
    default: return false;
    }
}

// A line-opening capture of a piece that stands on an edge is left out
// while the black king's edge distance is known, unless the line runs
// along that edge.
bool IsSkippedEdgeDiscovery(const TChessboard& b, int from) {
    if ((b.m_shStateFlags & 0x18) == 0) return false;
    const int f = FileOf(from), r = RankOf(from), kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    if (!IsEdgeCoordinate(f) && !IsEdgeCoordinate(r)) return false;
    const bool alongEdge = (IsEdgeCoordinate(f) && f == kf) || (IsEdgeCoordinate(r) && r == kr);
    return !alongEdge;
}

// The capture's destination opens or keeps a line on the black king.
bool IsLineCapture(TChessboard& e, uint8_t t) {
    return e.IsAlignedPinLineToBlackKing(t) ||
           ((e.m_aSquares[t] & 0x0C) != 0 && e.DoesWhiteSliderAimThroughOnePiece(t));
}

bool TryCheck(TChessboard& b, const TChessMove& move, bool bDirectAllowed) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t code = b.m_aSquares[from];
    const bool castling = code == WK && from == 4 && (to == 6 || to == 2);
    const bool discovered =
        !castling && b.DoesWhiteMoveDiscoverCheck(move) && !IsSkippedEdgeDiscovery(b, from);
    if (castling) return bDirectAllowed && b.DoesWhiteCastlingMateInOneOrTwo(from, from, to);
    if (discovered || move.PromotionKind() != 0)
        return (bDirectAllowed || discovered || code == WP) &&
               b.DoesWhiteFlaggedMoveMateInOneOrTwo(from, to, move.m_nPromotion);
    if (!bDirectAllowed && code != WP) return false;
    // An en passant capture that checks with the pawn itself.
    const bool enPassant = code == WP && FileOf(from) != FileOf(to) && b.m_aSquares[to] == 0;
    if (enPassant && AttacksBlackKing(b, WP, to)) return b.DoesWhiteMoveMateInOneOrTwo(from, to);
    return MatesAtOnce(b, move);
}

} // namespace

bool TChessboard::HasMateInTwoByChecks() {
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
                e->DoesEveryBlackReplyAllowMateInOne())
                return true;
        }
        return false;
    }
    const mate_by_checks::TPreFilter filter = mate_by_checks::PreFilter(*this);
    if (filter == mate_by_checks::TPreFilter::Reject) return false;
    const bool directAllowed = filter == mate_by_checks::TPreFilter::All;

    TChessMove checks[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckingMoves(checks);
    for (uint8_t i = 0; i < n; ++i)
        if (TryCheck(*this, checks[i], directAllowed)) return true;

    if (m_shPliesLeft <= 1) return false;
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(m_aSquares[s])) continue;
        TChessMove captures[trial_moves::kPieceRoom];
        const uint8_t count = GenerateWhitePiecePseudoMoves(uint8_t(s), captures);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* e = PlayWhite(*this, captures[i]);
            if (e && IsLineCapture(*e, captures[i].m_nTo) && e->DoesEveryBlackReplyAllowMateInOne()) return true;
        }
    }
    return false;
}
