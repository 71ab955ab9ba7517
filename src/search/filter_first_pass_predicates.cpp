// Board tests of the node move filter's first pass: the safe check among the
// candidates, counts around the black king, the rook shuffle, winnable
// black officers and Black's capture test.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// The mask keeps the piece kind and drops the higher bits of the code. King and empty square fall
// to 100, so a "worth less than 6" test admits pawn, minor piece and rook, but neither queen nor
// king.
int PieceWorth(uint8_t code) {
    switch (code & 0x1F) {
    case PK_PAWN: return 1;
    case PK_BISHOP:
    case PK_KNIGHT: return 3;
    case PK_ROOK: return 5;
    case PK_QUEEN: return 9;
    default: return 100;
    }
}

} // namespace

// Plays each published move in the stack slot for this board's plies left, overwriting that slot.
// False also means that the test could not be made: no context, no published list, no board stack,
// or a ply count that has no slot.
bool TChessboard::HasSafeCheckAmongCandidates() {
    TSearchContext* ctx = m_pContext;
    if (!ctx || !ctx->m_pPublishedMoves || !ctx->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessboard& child = ctx->m_aBoardStack[m_shPliesLeft];
    if (!IsWhiteToMove()) {
        // Black passes; the answer is the one for White's turn after it.
        child = *this;
        // The copy brings along this board's own parent pointer, so it has to be reset after the
        // assignment; otherwise the chain of positions would skip a board.
        child.m_pParent = this;
        return child.MakeBlackNullMoveIfNotInCheck() && child.HasSafeCheckAmongCandidates();
    }
    const uint8_t bk = BlackKingSquare();
    for (uint8_t i = 0; i < ctx->m_nPublishedMoveCount; ++i) {
        TChessMove m = ctx->m_pPublishedMoves[i];
        // Only the local copy loses its upper promotion bits; the published list stays as it is.
        m.m_nPromotion &= 0x1F;
        if (m.IsNull()) continue;
        child = *this;
        child.m_pParent = this;
        if (!child.MakeWhiteMove(m) || child.m_nBlackChecker == 0xFF) continue;
        const uint8_t to = m.m_nTo;
        const int8_t tf = int8_t(FileOf(to)), tr = int8_t(RankOf(to));
        if (child.m_nBlackChecker != to) {
            // A discovered (or double) check: the king can take the moved
            // piece only next to it and where White does not cover it.
            if (KingDistance(to, bk) > 1) return true;
            // The king is taken off a copy because it would hide squares behind it from White's
            // line pieces. With a white rook on a8 checking a king on e8, a piece that moved to f8
            // is covered only once e8 is empty.
            TChessboard lifted = child;
            lifted.m_aSquares[bk] = 0;
            if (lifted.IsSquareAttackedByWhiteScanning(tf, tr)) return true;
            continue;
        }
        // From here the moved piece itself gives the check, so being taken is what spoils it:
        // first by the king, if it stands next to an uncovered piece, then by an unpinned black
        // man.
        if (KingDistance(to, bk) == 1 && !child.IsSquareAttackedByWhite(tf, tr)) continue;
        uint8_t attacker;
        if (child.FindUnpinnedBlackAttackerExceptKing(tf, tr, &attacker)) continue;
        // A pawn that has just stepped two squares may be taken en passant.
        if (child.m_aSquares[to] == WP && to == m.m_nFrom + 16) {
            bool enPassant = false;
            for (int df : {-1, 1}) {
                const int f = tf + df;
                if (!IsOnBoard(f, tr) || (child.m_aSquares[SquareOf(f, tr)] & 0x9F) != BP) continue;
                // Squares run eight to a rank, so the capture lands one rank behind the pawn.
                // After e2-e4 (12 to 28), a black pawn on d4 (27) or f4 (29) captures on e3 (20).
                // Both neighbours are tried, since one may be unable to capture without exposing
                // its king while the other can.
                const TChessMove capture{SquareOf(f, tr), uint8_t(to - 8), 0, 0};
                if (!child.DoesBlackMoveExposeOwnKing(capture)) enPassant = true;
            }
            if (enPassant) continue;
        }
        return true;
    }
    return false;
}

// The sum is over squares, not pieces: a white piece bearing on three squares next to the king
// adds three. The list is scratch space that each call fills anew.
uint8_t TChessboard::CountUnpinnedWhiteAttackersAroundBlackKing() const {
    uint8_t list[32];
    uint8_t total = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r))
                total = uint8_t(total + ListUnpinnedWhiteAttackersWithXRays(int8_t(f), int8_t(r), list));
        }
    return total;
}

// Counts outward from the square both towards the king and away from it, stopping at the first
// occupied square or the edge; the square itself is not counted. For e4 with the king on e8 and an
// otherwise empty file, e5 to e7 and e3 to e1 give 6. The step is built from signs alone, so the
// result describes a king line only if square and king are aligned.
uint8_t TChessboard::CountFreeSquaresOnKingLine(uint8_t square) const {
    if (square >= 64) return 0;
    const int sf = Sign(m_nBlackKingFile - FileOf(square)), sr = Sign(m_nBlackKingRank - RankOf(square));
    if (!sf && !sr) return 0;
    uint8_t count = 0;
    for (int dir : {1, -1})
        for (int f = FileOf(square) + dir * sf, r = RankOf(square) + dir * sr; IsOnBoard(f, r) && !m_aSquares[SquareOf(f, r)];
             f += dir * sf, r += dir * sr)
            ++count;
    return count;
}

// Recognises two white rooks that swapped ranks, or files, in mirrored moves two plies apart.
// Ra1-a3 followed by Rh3-h1 matches: the first rook ends on the rank the second left and started
// on the rank the second reached. The result packs both target squares, here 16 * 256 + 7 = 4103.
// Zero can stand for "none" because a match never has both targets on square 0.
uint16_t TChessboard::DetectRookShuffle() const {
    const TChessboard* p1 = m_pParent;
    const TChessboard* p3 = p1 && p1->m_pParent ? p1->m_pParent->m_pParent : nullptr;
    if (!p3) return 0;
    const TChessMove last = p1->m_move, prev = p3->m_move;
    if (last.m_nTo >= 64 || prev.m_nTo >= 64 || last.m_nFrom >= 64 || prev.m_nFrom >= 64) return 0;
    // Both targets must still hold a white rook now, so a single rook going out and back does not
    // match by itself.
    if (m_aSquares[last.m_nTo] != WR || m_aSquares[prev.m_nTo] != WR) return 0;
    const bool lastOnFile = FileOf(last.m_nFrom) == FileOf(last.m_nTo);
    const bool prevOnFile = FileOf(prev.m_nFrom) == FileOf(prev.m_nTo);
    if (lastOnFile != prevOnFile) return 0;
    bool holds;
    if (lastOnFile)
        holds = RankOf(prev.m_nTo) == RankOf(last.m_nFrom) && RankOf(prev.m_nFrom) == RankOf(last.m_nTo);
    else
        holds = FileOf(prev.m_nTo) == FileOf(last.m_nFrom) && FileOf(prev.m_nFrom) == FileOf(last.m_nTo);
    return holds ? uint16_t(prev.m_nTo * 256 + last.m_nTo) : 0;
}

// A defended officer counts as winnable only if a pawn can capture it or, for a queen, if
// something cheaper than a queen attacks it. An undefended one needs just a legal white move to
// its square.
bool TChessboard::CanWhiteWinBlackOfficer() {
    uint8_t list[32];
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        // Officers only: a pawn the set-up marked as blocked is still a pawn.
        if (!IsBlackPiece(code) || code == BK || (code & 0x1F) == PK_PAWN) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        if (IsSquareAttackedByBlack(f, r)) {
            if (CanWhitePawnCaptureOnSquare(f, r)) return true;
            if (code == BQ) {
                const uint8_t n = ListWhiteAttackers(f, r, list);
                for (uint8_t i = 0; i < n && i < 32; ++i)
                    if (list[i] < 64 && PieceWorth(m_aSquares[list[i]]) < 6) return true;
            }
        } else {
            uint8_t mover;
            if (FindLegalWhiteMoverToSquare(f, r, &mover)) return true;
        }
    }
    return false;
}

// A quiet move counts as well as a capture: what matters is where the piece stands.
bool TChessboard::IsMovedPieceSafeNearBlackKing(uint8_t distance) {
    const uint8_t to = m_move.m_nTo;
    // On a board reached by a black move the target square holds no white piece, so the answer is
    // false there.
    if (to >= 64 || m_move.IsNull() || !IsWhitePiece(m_aSquares[to])) return false;
    if (KingDistance(to, BlackKingSquare()) > distance) return false;
    return !CanBlackTakeOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)));
}

bool TChessboard::CanBlackTakeOnSquare(int8_t file, int8_t rank) {
    const uint8_t square = SquareOf(file, rank);
    const uint8_t bk = BlackKingSquare();
    const bool kingNext = KingDistance(square, bk) == 1;
    // With no check, or with the checker standing on this very square, any black man may capture.
    // If another piece gives the check, taking here would leave that check in force, so only the
    // king's own capture remains, tested in the last line.
    if (m_nBlackChecker == 0xFF || m_nBlackChecker == square) {
        if (kingNext && !IsSquareAttackedByWhite(file, rank)) return true;
        uint8_t attacker;
        if (FindUnpinnedBlackAttackerExceptKing(file, rank, &attacker)) return true;
        // En passant of a pawn that has just made its double step.
        if (m_aSquares[square] == WP && rank == 3 && m_move.m_nTo == square && m_move.m_nFrom + 16 == square &&
            !IsWhiteToMove()) {
            for (int df : {-1, 1}) {
                const int f = file + df;
                if (!IsOnBoard(f, rank) || (m_aSquares[SquareOf(f, rank)] & uint8_t(~MARK)) != BP) continue;
                const TChessMove capture{SquareOf(f, rank), uint8_t(square - 8), 0, 0};
                if (!DoesBlackMoveExposeOwnKing(capture)) return true;
            }
        }
        return false;
    }
    // The king's square is emptied because the checking line may run on through it: a rook on e1
    // checking a king on e5 also covers e6.
    return kingNext && !IsSquareAttackedByWhiteWithSquareEmptied(file, rank, bk);
}

// The two watched lists are matched by index: the board's entry gives the square used for distance
// and defence, the context's entry is the one looked up among the targets. Distance 0 counts as
// near, and entries of 64 or more are skipped.
bool TChessboard::IsUndefendedTargetFigureNear(uint8_t square) const {
    if (!m_pContext || square >= 64) return false;
    const TSearchContext& ctx = *m_pContext;
    const uint8_t watched = std::min<uint8_t>(ctx.m_nWatchedFigureCount, 8);
    const uint8_t targets = std::min<uint8_t>(ctx.m_nTargetFigureCount, 8);
    for (uint8_t i = 0; i < watched; ++i) {
        const uint8_t figure = m_aWatchedFigures[i];
        if (figure >= 64 || KingDistance(figure, square) > 1) continue;
        bool isTarget = false;
        for (uint8_t j = 0; j < targets && !isTarget; ++j)
            isTarget = ctx.m_aTargetFigures[j] == ctx.m_aWatchedFigureSquares[i];
        if (isTarget && !IsSquareAttackedByBlack(FileOf(figure), RankOf(figure))) return true;
    }
    return false;
}

bool TChessboard::CanPieceCheckAgainAfterReply(uint8_t square, const TChessMove& reply) const {
    if (square >= 64) return false;
    TChessboard after = *this;
    after.m_pParent = this;
    TChessMove move = reply;
    // A reply that cannot be played gives false, and so does one that captures the piece, because
    // the square then holds a black man.
    if (!after.MakeBlackMove(move, false) || !IsWhitePiece(after.m_aSquares[square])) return false;
    TChessMove checks[kMaxMoves];
    uint8_t n = after.GenerateWhiteCheckingMoves(checks);
    n = after.RemoveIllegalWhiteMoves(checks, n);
    for (uint8_t i = 0; i < n; ++i)
        if (checks[i].m_nFrom == square) return true;
    return false;
}

namespace {

TChessboard* NextSlotOf(const TChessboard& b) {
    TSearchContext* ctx = b.m_pContext;
    if (!ctx || !ctx->m_aBoardStack || b.m_shPliesLeft < 1 || b.m_shPliesLeft >= kBoardStackSize) return nullptr;
    return &ctx->m_aBoardStack[b.m_shPliesLeft];
}

} // namespace

// The capture must give check, since Black's answers come from the evasion generator. True
// requires that White attacks the square afterwards, that the capturing piece cannot be taken, and
// that not one generated evasion can be played.
bool TChessboard::DoesCheckingCaptureHoldSquare(int8_t square, const TChessMove& capture) {
    TChessboard* child = NextSlotOf(*this);
    if (!child || square < 0 || square >= 64) return false;
    *child = *this;
    child->m_pParent = this;
    TChessMove m = capture;
    m.m_nPromotion &= 0x1F;
    if (!child->MakeWhiteMove(m)) return false;
    const int8_t tf = int8_t(FileOf(m.m_nTo)), tr = int8_t(RankOf(m.m_nTo));
    if (!child->IsSquareAttackedByWhite(int8_t(FileOf(square)), int8_t(RankOf(square)))) return false;
    if (child->IsSquareAttackedByBlackExceptKing(tf, tr)) return false;
    if (KingDistance(m.m_nTo, child->BlackKingSquare()) == 1 && !child->IsSquareAttackedByWhite(tf, tr)) return false;
    // The evasions need a further slot, found from the child's own ply count. Without one the
    // answer is false, even if everything before it held.
    TChessboard* grandChild = NextSlotOf(*child);
    if (!grandChild) return false;
    TChessMove evasions[kMaxMoves];
    const uint8_t n = child->GenerateBlackCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        *grandChild = *child;
        grandChild->m_pParent = child;
        if (grandChild->MakeBlackMove(evasions[i], false)) return false; // an evasion exists (or refutes)
    }
    return true;
}

// A negative square accepts a safe checking capture anywhere. Otherwise the capture must land on
// the square or pass the hold test for it.
bool TChessboard::HasSafeCheckingCaptureOn(int8_t square, uint8_t) {
    TChessMove checks[kMaxMoves];
    uint8_t n = GenerateWhiteCheckingMoves(checks);
    n = RemoveIllegalWhiteMoves(checks, n);
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    uint8_t attackers[32];
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove& m = checks[i];
        if (m.m_nTo >= 64 || !IsBlackPiece(m_aSquares[m.m_nTo]) || m_aSquares[m.m_nTo] == BK) continue;
        const int8_t tf = int8_t(FileOf(m.m_nTo)), tr = int8_t(RankOf(m.m_nTo));
        if (m.m_nFrom == wk) {
            if (IsSquareAttackedByBlackWithSquareEmptied(tf, tr, wk)) continue;
        } else {
            // A piece on a pin line to its king counts only along the line.
            const bool leavesLine = !AreAligned(m.m_nTo, wk) || LineStep(wk, m.m_nTo) != LineStep(wk, m.m_nFrom);
            if (AreAligned(m.m_nFrom, wk) && leavesLine &&
                IsPinLineToWhiteKing(int8_t(FileOf(m.m_nFrom)), int8_t(RankOf(m.m_nFrom))))
                continue;
            // The origin is treated as empty so that lines opened by the move count: a black rook
            // on e1 reaches e6 once the piece on e4 has gone there.
            if (IsSquareAttackedByBlackExceptKingWithSquareEmptied(tf, tr, m.m_nFrom)) continue;
            // The list is made before the capture and so includes the capturing piece. Two entries
            // mean one piece to capture and one to guard it against the king.
            if (KingDistance(m.m_nTo, bk) == 1 && ListWhiteAttackersWithXRays(tf, tr, attackers) < 2) continue;
        }
        if (square < 0 || m.m_nTo == uint8_t(square) || DoesCheckingCaptureHoldSquare(square, m)) return true;
    }
    return false;
}

// Looks from the seventh rank down to the square just above the given one, leaving out the eighth.
// For rank 4 it tests ranks 6 and 5; from rank 6 upward nothing is tested and the result is false.
bool TChessboard::IsFileAboveAttackedByBlack(int8_t file, int8_t rank) const {
    for (int r = 6; r > rank; --r)
        if (IsSquareAttackedByBlack(file, int8_t(r))) return true;
    return false;
}

bool TChessboard::IsNextToWatchedFigure(uint8_t square) const {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || !m_pContext) return false;
    const uint8_t n = std::min<uint8_t>(m_pContext->m_nWatchedFigureCount, 8);
    for (uint8_t i = 0; i < n; ++i)
        if (m_aWatchedFigures[i] < 64 && KingDistance(m_aWatchedFigures[i], square) <= 1) return true;
    return false;
}

namespace {

// Tries rising depths and returns the first that succeeds, so the result is the smallest
// successful depth in the range. The move is written only on success. Since 0 means failure, the
// range has to start at 1 or higher.
template <bool (TChessboard::*Search)(uint8_t)>
uint8_t DeepenKeySquareSearch(TChessboard& b, TChessMove& move, uint8_t from, uint8_t to) {
    TSearchContext* ctx = b.m_pContext;
    if (!ctx || ctx->m_nKeySquare >= 64) return 0;
    for (uint8_t d = from; d <= to; ++d)
        if ((b.*Search)(d)) {
            move = ctx->m_keySquareMove;
            return d;
        }
    return 0;
}

} // namespace

uint8_t TChessboard::DeepenKeySquareSearchA(TChessMove& move, uint8_t n) {
    return DeepenKeySquareSearch<&TChessboard::KeySquareSearchA>(*this, move, 1, n);
}

uint8_t TChessboard::DeepenKeySquareSearchB(TChessMove& move, uint8_t n) {
    return DeepenKeySquareSearch<&TChessboard::KeySquareSearchB>(*this, move, 1, n);
}

// Depths 1 to 3 use search A, and search C is asked only at depth 4. With n = 2 just A at 1 and 2
// runs; with n = 6 the work still ends at depth 4.
uint8_t TChessboard::DeepenKeySquareSearchC(TChessMove& move, uint8_t n) {
    if (const uint8_t d = DeepenKeySquareSearch<&TChessboard::KeySquareSearchA>(
            *this, move, 1, std::min<uint8_t>(n, 3)))
        return d;
    return n >= 4 ? DeepenKeySquareSearch<&TChessboard::KeySquareSearchC>(*this, move, 4, 4) : 0;
}
