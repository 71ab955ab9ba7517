// Two node values of the first pass: the sweeping rook's target pawn and the
// white king's route to the black king.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// The board stack must exist and the plies left must lie between 1 and kBoardStackSize - 1 before
// a child slot is taken. Both places below that play a trial move ask this first.
bool HasNextSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 &&
           b.m_shPliesLeft < kBoardStackSize;
}

bool IsAttackedByBlack(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

// The rook's move played on the next slot; null when refused.
TChessboard* PlayRookMove(TChessboard& b, uint8_t from, uint8_t to) {
    if (!HasNextSlot(b)) return nullptr;
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove move = MakeMove(from, to);
    return child.MakeWhiteMove(move) ? &child : nullptr;
}

// Black's replies after the rook has taken on its file still leave the
// ordering a reply to search.
bool DoRepliesStandAfterRookTakes(TChessboard& child) {
    TChessMove replies[kMaxMoves];
    int n = 0;
    if (child.m_nBlackChecker != kNoSquare) {
        n = child.GenerateBlackCheckEvasions(replies);
    } else {
        for (int s = 0; s < 64; ++s) {
            if (!IsBlackPiece(child.m_aSquares[s])) continue;
            // Stops with false once fewer than kPieceRoom entries are free, so the next piece's
            // moves cannot run past the end of the buffer.
            if (n > kMaxMoves - trial_moves::kPieceRoom) return false;
            n += child.GenerateBlackPieceMoves(uint8_t(s), replies + n);
        }
        // A king move onto its own square stands for a pass. It joins the list when a restriction
        // mode is set, and not when Black is in check, since that case takes the branch above.
        if ((child.m_nMoveRestriction & MR_MODE) && n < kMaxMoves) {
            const uint8_t k = child.BlackKingSquare();
            replies[n++] = MakeMove(k, k);
        }
    }
    return SortBlackReplies<0, 1, 0>(&child, uint8_t(n), replies) >= 0;
}

} // namespace

// The sign of the result tells the caller how the pawn is reached. A negative square means the
// rook already stands on a line with its target, a positive one means it first swings along its
// rank to another file. Zero means no target, which is unambiguous because black pawns are looked
// for on squares 8 to 55.
int8_t TChessboard::AnalyseRookSweep() {
    if (m_aPieceCounts[PC_WR] == 0) return 0;
    // Without a valid piece list the rook slot is refilled from the board with the first white
    // rook in square order; the check on R below also covers a stale entry.
    if (!m_bPieceSquaresValid) {
        uint8_t first = kNoSquare;
        for (uint8_t s = 0; s < 64 && first == kNoSquare; ++s)
            if (m_aSquares[s] == WR) first = s;
        m_aWhitePieceSquares[WPS_ROOK1] = first;
    }
    const uint8_t R = m_aWhitePieceSquares[WPS_ROOK1];
    if (R >= 64 || m_aSquares[R] != WR) return 0;

    // The lowest black pawn of each file, in square order.
    uint8_t pawns[8];
    int count = 0;
    uint8_t seenFiles = 0;
    // Ascending squares run rank by rank, so the first pawn met on a file is its lowest. With
    // pawns on 12 and 20, both on file 4, 12 is kept and 20 skipped. One entry per file also keeps
    // the count within the eight slots.
    for (int s = 8; s <= 55; ++s)
        if ((m_aSquares[s] & 0x9F) == BP && !(seenFiles & (1u << FileOf(s)))) {
            seenFiles = uint8_t(seenFiles | (1u << FileOf(s)));
            pawns[count++] = uint8_t(s);
        }
    // The list is sorted by rank, so a second entry on rank 1 puts the first there too: two pawns
    // one step from promotion, and the analysis gives up.
    if (count == 0 || (count >= 2 && RankOf(pawns[1]) == 1)) return 0;
    const uint8_t b = pawns[0];
    auto wins = [&](uint8_t p) { return TryWinPawnWithRook(p, R) != 0; };

    uint8_t o = kNoSquare;
    for (int i = 0; i < count && o == kNoSquare; ++i)
        if (FileOf(pawns[i]) == FileOf(R)) o = pawns[i];
    // A pawn on the rook's own file goes first even when another pawn is lower, provided that
    // lowest pawn is not yet one step from promotion.
    if (o != kNoSquare && o != b && RankOf(b) >= 2 && !IsAttackedByBlack(*this, o) && wins(o)) {
        if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return int8_t(-o);
        if (TChessboard* child = PlayRookMove(*this, R, o))
            if (DoRepliesStandAfterRookTakes(*child)) return int8_t(-o);
    }

    for (int i = 0; i < count; ++i) {
        // With the lowest pawn on rank 1 there is no time for another target, so the loop ends
        // after the first entry.
        if (i > 0 && RankOf(b) < 2) return 0;
        const uint8_t t = pawns[i];
        if (IsAttackedByBlack(*this, t) || !wins(t)) continue;
        // The pawn returned is the one found ahead of the rook, which need not be t itself.
        if (AreOnFileOrRank(R, t)) {
            const uint8_t p = FindRookWinnablePawnAhead(R);
            if (p != 0) return int8_t(-p);
            continue;
        }
        // The corner of the rook's two-leg path. A rook on 0 aiming at a pawn on 44 (file 4, rank
        // 5) turns on square 4. The between tests leave out the corner itself, so it is checked
        // separately; a black piece there may be captured.
        const uint8_t I = SquareOf(FileOf(t), RankOf(R));
        if (!IsBetweenEmpty(m_aSquares, R, I) || !IsBetweenEmpty(m_aSquares, I, t)) continue;
        if (IsAttackedByBlack(*this, I) || IsWhitePiece(m_aSquares[I])) continue;
        const uint8_t p = FindRookWinnablePawnAhead(I);
        if (p == 0) continue;
        if (TChessboard* child = PlayRookMove(*this, R, I))
            if (!child->CanBlackDefendSquareAfterRookMove(t)) return int8_t(p);
    }
    return 0;
}

// Called on the board after the rook's move, with Black to reply. It returns true when some black
// move brings a lasting guard to the square; without a free slot it answers false, which the sweep
// takes as undefended.
bool TChessboard::CanBlackDefendSquareAfterRookMove(uint8_t a) {
    if (a >= 64 || !HasNextSlot(*this)) return false;
    TChessMove moves[kMaxMoves];
    int n = 0;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPiece(m_aSquares[s]) || s == a) continue;
        if (n > kMaxMoves - trial_moves::kPieceRoom) break;
        n += GenerateBlackPieceMoves(uint8_t(s), moves + n);
    }
    const int af = FileOf(a), ar = RankOf(a);
    for (int i = 0; i < n; ++i) {
        const uint8_t f = moves[i].m_nFrom, d = moves[i].m_nTo;
        if (f == d) continue;
        // The geometry tests are a cheap filter on the board before the move, so that a trial move
        // is played just for candidates; the attack test on the child decides.
        const uint8_t kind = m_aSquares[f] & 0x1F;
        const bool diagonal = AreOnDiagonal(d, a) && IsBetweenEmpty(m_aSquares, d, a);
        const bool straight = AreOnFileOrRank(d, a) && IsBetweenEmpty(m_aSquares, d, a);
        bool tried = false;
        switch (kind) {
        case PK_KING: tried = KingDistance(d, a) == 1; break;
        case PK_PAWN: tried = RankOf(d) == ar + 1 && (FileOf(d) == af - 1 || FileOf(d) == af + 1); break;
        case PK_BISHOP:
            // The line from the starting square counts too: when the bishop retreats along the
            // same diagonal, it still stands on f in this board and would block the view from d.
            // The rook case does the same.
            tried = diagonal || (AreOnDiagonal(f, a) && IsBetweenEmpty(m_aSquares, f, a));
            break;
        case PK_ROOK:
            tried = straight || (AreOnFileOrRank(f, a) && IsBetweenEmpty(m_aSquares, f, a));
            break;
        case PK_QUEEN: tried = diagonal || straight; break;
        case PK_KNIGHT: tried = IsKnightJump(d, a); break;
        default: break;
        }
        if (!tried) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return true;
        // A guard counts only if the piece that moved cannot be won and White has no mate by
        // checks.
        if (child.IsSquareAttackedByBlack(int8_t(af), int8_t(ar)) && !child.CanLastMovedPieceBeWon() &&
            !child.HasWhiteMateByChecks())
            return true;
    }
    return false;
}

// Fills the pair with the second square of the route and the number of steps, or leaves both at -1
// when there is no route. A route of four squares gives route[1] and 3.
void TChessboard::FindWhiteKingRouteToBlackKing(int8_t* pair) {
    pair[0] = pair[1] = -1;
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (wk >= 64 || bk >= 64) return;
    uint8_t map[64];
    {
        // The attack test sees the squares with the white king lifted; the
        // release test moves the king itself and needs it in place.
        bool attacked[64];
        {
            // A slider aimed at the king also covers the squares behind him, which he would
            // otherwise appear to shield.
            const trial_moves::TLiftedSquare lift(*this, wk);
            for (uint8_t s = 0; s < 64; ++s)
                attacked[s] = s != bk && IsSquareAttackedByBlackExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)));
        }
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = m_aSquares[s];
            bool usable = !(IsWhitePiece(code) && s != wk) && !attacked[s];
            // The release test is skipped for the king's own square, the black king's square and
            // its neighbours, so a route may still end there.
            if (usable && s != bk && KingDistance(s, bk) > 1 && s != wk && DoesWhiteKingMoveReleaseBlackPawn(s))
                usable = false;
            map[s] = usable ? 1 : 0;
        }
    }
    if (HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE)) {
        // Only squares of White's colour carry the route, the black king's
        // own square included.
        const uint8_t mode = m_nMoveRestriction & MR_MODE;
        // Mode 1 keeps squares whose file plus rank is odd, mode 2 those where it is even: square
        // 0 survives in mode 2 and is dropped in mode 1.
        if (mode == 1 || mode == 2)
            for (uint8_t s = 0; s < 64; ++s)
                if (((FileOf(s) + RankOf(s)) & 1) != (mode & 1)) map[s] = 0;
    }
    // The bishop-diagonal squares that would give the black king a flight stay
    // in the map: the rule names an edge-rule byte and a bishop test of the
    // context that nothing defines, so no square is dropped by it.
    uint8_t route[64];
    const uint8_t n = FindKingRoute(m_nWhiteKingFile, m_nWhiteKingRank, m_nBlackKingFile, m_nBlackKingRank, map,
                                    route, 0, nullptr, kNoSquare);
    if (n >= 2 && n < 128) {
        pair[0] = int8_t(route[1]);
        pair[1] = int8_t(n - 1);
    }
}
