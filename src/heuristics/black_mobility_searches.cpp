// How much room Black has: after a white pass (with White to move), Black's
// pieces are examined a1 to h8 by one scan whose piece kinds, per-move test,
// cap and list are the member's. Trial moves go to the children's slot of
// the thread's position stack; nothing is undone.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

enum class TPieces { AllButPawns, AllButKing, Officers, UnwatchedOfficers, UnwatchedAllButPawns, All };
// SafeMove: the two safe-move counters' own test; SafeMovePlain, SafeMoveEx
// and SafeMoveQuick: the piece's safe-move predicate of the same name.
enum class TTest { LegalMove, MateInOne, QuickMate, SafeMove, SafeMovePlain, SafeMoveEx, SafeMoveQuick };

struct TScan {
    TPieces m_pieces;
    TTest m_test;
    uint8_t m_nCap;       // 0: no cap
    bool m_bPawnPushes;   // false: a pawn's non-capturing moves are dropped
    TSquareList* m_pList; // squares of the counting pieces, or null
};

bool IsPredicateTest(TTest test) {
    return test == TTest::SafeMovePlain || test == TTest::SafeMoveEx || test == TTest::SafeMoveQuick;
}

// A black queen alone on a diagonal through `from` (not on it): 255 none.
uint8_t LoneQueenOnDiagonalThrough(const TChessboard& b, uint8_t from) {
    if (b.m_aPieceCounts[PC_BQ] != 1) return kNoSquare;
    for (uint8_t q = 0; q < 64; ++q) {
        if (b.m_aSquares[q] != BQ) continue;
        const int df = FileOf(q) - FileOf(from), dr = RankOf(q) - RankOf(from);
        return q != from && (df == dr || df == -dr) ? q : kNoSquare;
    }
    return kNoSquare;
}

// A straight pawn push onto a square that a white pawn can take, that White
// attacks twice or more, and that no black piece but the king guards.
bool IsPushIntoWhitePawnTrap(TChessboard& b, const TChessMove& move) {
    const uint8_t to = move.m_nTo;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    if (r < 2) return false;
    bool pawnTakes = false;
    for (int side = -1; side <= 1 && !pawnTakes; side += 2) {
        const int pf = f + side;
        if (pf < 0 || pf > 7) continue;
        const uint8_t pawn = SquareOf(pf, r - 1);
        pawnTakes = b.m_aSquares[pawn] == WP && !b.DoesWhiteMoveBreakPin(pawn, to);
    }
    if (!pawnTakes) return false;
    uint8_t list[40];
    if (b.ListWhiteAttackers(f, r, list) < 2) return false;
    trial_moves::TLiftedSquare lifted(b, move.m_nFrom);
    return b.ListBlackAttackersExceptKing(f, r, list) == 0;
}

// The piece on the square has a move that is answered 255, or after which
// White has no mate in one, cannot win the moved piece and cannot step onto
// the square of a lone black queen on a diagonal through its origin. The Ex
// form also counts a push into a white pawn's trap unsafe; the Quick form
// is the Ex form without the IsLastMovedPieceWinnable test.
template <TTest form>
bool MovesSafely(TChessboard& b, uint8_t square, bool capturesOnly) {
    TChessMove moves[2 * trial_moves::kPieceRoom];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    const uint8_t queen = LoneQueenOnDiagonalThrough(b, square);
    const bool pawn = IsBlackPawnKind(b.m_aSquares[square]);
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove& move = moves[i];
        const bool straight = FileOf(move.m_nTo) == FileOf(move.m_nFrom) && b.m_aSquares[move.m_nTo] == 0;
        if (capturesOnly && straight) continue;
        if (form != TTest::SafeMovePlain && pawn && straight && IsPushIntoWhitePawnTrap(b, move)) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove played = move;
        const uint8_t made = child.MakeBlackMove(played, false);
        if (made == 0) continue;
        if (made == 255) return true;
        if (child.HasMateInOne() || child.CanLastMovedPieceBeWon()) continue;
        if (form != TTest::SafeMoveQuick && child.IsLastMovedPieceWinnable()) continue;
        if (queen != kNoSquare && child.CanWhitePlayToSquare(queen, 0)) continue;
        return true;
    }
    return false;
}

bool CanBlackPieceMoveSafely(TChessboard& b, uint8_t square, bool capturesOnly) {
    return MovesSafely<TTest::SafeMovePlain>(b, square, capturesOnly);
}

bool CanBlackPieceMoveSafelyEx(TChessboard& b, uint8_t square, bool capturesOnly) {
    return MovesSafely<TTest::SafeMoveEx>(b, square, capturesOnly);
}

bool CanBlackPieceMoveSafelyQuick(TChessboard& b, uint8_t square, bool capturesOnly) {
    return MovesSafely<TTest::SafeMoveQuick>(b, square, capturesOnly);
}

bool IsExamined(uint8_t code, TPieces pieces) {
    if (!IsBlackPiece(code)) return false;
    const uint8_t kind = code & 0x1F;
    switch (pieces) {
    case TPieces::AllButPawns:
    case TPieces::UnwatchedAllButPawns: return kind != PK_PAWN;
    case TPieces::AllButKing: return kind != PK_KING;
    case TPieces::Officers:
    case TPieces::UnwatchedOfficers: return kind != PK_PAWN && kind != PK_KING;
    default: return true;
    }
}

// Under SH_DONTLETFIGUREUNBLOCK a watched officer is left out, unless one of
// the context's watched figures on its square is an extra watched one.
bool IsLeftOutAsWatched(const TChessboard& b, uint8_t square) {
    if (!(b.m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    bool watched = false;
    for (uint8_t w : b.m_aWatchedFigures) watched = watched || w == square;
    if (!watched) return false;
    const TSearchContext& ctx = *b.m_pContext;
    const uint8_t count = std::min<uint8_t>(ctx.m_nWatchedFigureCount, 8);
    for (uint8_t i = 0; i < count; ++i)
        if (b.m_aWatchedFigures[i] == square && ctx.IsExtraWatchedFigure(ctx.m_aWatchedFigureSquares[i]))
            return false;
    return true;
}

// The piece on s counts: one of its moves passes the scan's test.
bool PieceCounts(TChessboard& b, int s, const TScan& scan, bool passedOutOfCheck) {
    TChessMove moves[2 * trial_moves::kPieceRoom];
    uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
    if (!scan.m_bPawnPushes && IsBlackPawnKind(b.m_aSquares[s])) {
        uint8_t kept = 0;
        for (uint8_t i = 0; i < n; ++i)
            if (b.m_aSquares[moves[i].m_nTo] != 0 || FileOf(moves[i].m_nTo) != FileOf(moves[i].m_nFrom))
                moves[kept++] = moves[i];
        n = kept;
    }
    const bool safeMove = scan.m_test == TTest::SafeMove;
    if (!safeMove) n = b.RemoveIllegalBlackMoves(moves, n);
    if (scan.m_test == TTest::LegalMove || (passedOutOfCheck && !safeMove)) return n != 0;
    if (IsPredicateTest(scan.m_test)) {
        if (n == 0 || b.m_shPliesLeft < 1) return n != 0;
        const bool capturesOnly =
            scan.m_test == TTest::SafeMoveEx && IsBlackPawnKind(b.m_aSquares[s]);
        switch (scan.m_test) {
        case TTest::SafeMovePlain: return CanBlackPieceMoveSafely(b, uint8_t(s), capturesOnly);
        case TTest::SafeMoveEx: return CanBlackPieceMoveSafelyEx(b, uint8_t(s), capturesOnly);
        default: return CanBlackPieceMoveSafelyQuick(b, uint8_t(s), capturesOnly);
        }
    }
    if (b.m_shPliesLeft < 1) return n != 0; // no ply left to try a move: Black is not held
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255) return true;
        switch (scan.m_test) {
        case TTest::MateInOne:
            if (!child.HasMateInOne()) return true;
            break;
        case TTest::QuickMate:
            if (!trial_moves::IsQuickMateForWhite(child)) return true;
            break;
        default:
            if (!child.HasMateInOne() && !child.CanLastMovedPieceBeWon()) return true;
            break;
        }
    }
    return false;
}

uint8_t Scan(TChessboard& b, const TScan& scan) {
    // Squares are added to the caller's list, each at most once.
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) return 0;
    if (b.IsWhiteToMove()) {
        // White passes, in check or not.
        TChessboard& pass = trial_moves::ChildSlot(b);
        if (!pass.MakeWhiteNullMove()) return 0;
        return Scan(pass, scan);
    }
    // A pass made out of check lets Black take the white king: the checker
    // counts at once.
    const TChessboard* parent = b.m_pParent;
    const bool passedOutOfCheck = parent && b.m_move.m_nFrom == b.m_move.m_nTo && parent->m_nWhiteChecker <= 64;
    const uint8_t checker = passedOutOfCheck ? parent->m_nWhiteChecker : kNoSquare;
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!IsExamined(b.m_aSquares[s], scan.m_pieces)) continue;
        if ((scan.m_pieces == TPieces::UnwatchedOfficers || scan.m_pieces == TPieces::UnwatchedAllButPawns) &&
            IsLeftOutAsWatched(b, uint8_t(s)))
            continue;
        if (s != checker && !PieceCounts(b, s, scan, passedOutOfCheck)) continue;
        if (scan.m_pList) scan.m_pList->Insert(uint8_t(s));
        ++count;
        if (count == scan.m_nCap) break;
    }
    return count;
}

} // namespace

bool TChessboard::HasBlackMoveAvoidingMateInOne() {
    return Scan(*this, {TPieces::AllButPawns, TTest::MateInOne, 1, true, nullptr}) != 0;
}

bool TChessboard::HasBlackMoveAvoidingQuickMate() {
    return Scan(*this, {TPieces::AllButPawns, TTest::QuickMate, 1, true, nullptr}) != 0;
}

// Stopped at 2: the callers only tell none, one and several apart.
uint8_t TChessboard::CountBlackPiecesAvoidingMateInOne() {
    return Scan(*this, {TPieces::AllButPawns, TTest::MateInOne, 2, true, nullptr});
}

uint8_t TChessboard::CountBlackOfficersAvoidingMateInOne() {
    return Scan(*this, {TPieces::Officers, TTest::MateInOne, 127, true, nullptr});
}

uint8_t TChessboard::HasBlackOfficerAvoidingMateInOne() {
    return Scan(*this, {TPieces::Officers, TTest::MateInOne, 1, true, nullptr});
}

uint8_t TChessboard::HasMobileBlackOfficer() {
    return Scan(*this, {TPieces::Officers, TTest::LegalMove, 1, true, nullptr});
}

uint8_t TChessboard::CountMobileBlackOfficers() {
    return Scan(*this, {TPieces::Officers, TTest::LegalMove, 2, true, nullptr});
}

bool TChessboard::HasMobileBlackPiece() {
    return Scan(*this, {TPieces::All, TTest::LegalMove, 1, true, nullptr}) != 0;
}

bool TChessboard::HasMobileBlackNonKingPiece() {
    return Scan(*this, {TPieces::AllButKing, TTest::LegalMove, 1, true, nullptr}) != 0;
}

uint8_t TChessboard::ListMobileBlackPieces(uint8_t, TSquareList* pList) {
    return Scan(*this, {TPieces::All, TTest::LegalMove, 0, true, pList});
}

uint8_t TChessboard::CountMobileBlackPieces(bool bCountPawnPushes, uint8_t) {
    return Scan(*this, {TPieces::All, TTest::LegalMove, 0, bCountPawnPushes, nullptr});
}

uint8_t TChessboard::CountMobileBlackPiecesWithoutPawnPushes() {
    return Scan(*this, {TPieces::All, TTest::LegalMove, 0, false, nullptr});
}

uint8_t TChessboard::ListMobileBlackPiecesWithoutPawnPushes(uint8_t, TSquareList* pList) {
    return Scan(*this, {TPieces::All, TTest::LegalMove, 0, false, pList});
}

bool TChessboard::HasBlackPieceWithSafeMove() {
    return Scan(*this, {TPieces::AllButKing, TTest::SafeMovePlain, 1, true, nullptr}) != 0;
}

uint8_t TChessboard::ListBlackPiecesWithSafeMoveExceptPawnPushes(uint8_t, TSquareList* pList) {
    return Scan(*this, {TPieces::All, TTest::SafeMoveEx, 0, false, pList});
}

uint8_t TChessboard::ListBlackPiecesWithSafeMove(uint8_t, TSquareList* pList) {
    return Scan(*this, {TPieces::All, TTest::SafeMoveQuick, 0, true, pList});
}

uint8_t TChessboard::CountBlackPiecesWithSafeMove() {
    return Scan(*this, {TPieces::AllButPawns, TTest::SafeMove, 2, true, nullptr});
}

// The same count with the watched figures left out.
uint8_t TChessboard::CountBlackPiecesWithSafeMoveDLFU() {
    return Scan(*this, {TPieces::UnwatchedAllButPawns, TTest::SafeMove, 2, true, nullptr});
}

uint8_t TChessboard::CountUnwatchedBlackOfficersWithSafeMove() {
    return Scan(*this, {TPieces::UnwatchedOfficers, TTest::SafeMove, 0, true, nullptr});
}

// ---- One black piece ----

namespace {

bool IsBlackPawnMobile(TChessboard& b, int s) {
    const int f = FileOf(s), r = RankOf(s);
    if (r == 0) return false;
    if (b.m_aSquares[s - 8] == 0 && !b.DoesBlackMoveBreakPin(uint8_t(s), uint8_t(s - 8))) return true;
    for (int side = -1; side <= 1; side += 2) {
        if (f + side < 0 || f + side > 7) continue;
        const uint8_t to = uint8_t(s - 8 + side);
        if (IsWhitePiece(b.m_aSquares[to]) && !b.DoesBlackMoveBreakPin(uint8_t(s), to)) return true;
    }
    if (r != 3) return false;
    for (int side = -1; side <= 1; side += 2) {
        if (f + side < 0 || f + side > 7) continue;
        const uint8_t beside = uint8_t(s + side);
        if (b.m_aSquares[beside] != WP || b.m_move.m_nTo != beside || b.m_move.m_nFrom != beside - 16) continue;
        const TChessMove ep{uint8_t(s), uint8_t(beside - 8), 0, 0};
        if (!b.DoesBlackMoveBreakPin(ep.m_nFrom, ep.m_nTo) && !b.IsBlackEnPassantCaptureIllegal(ep)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::IsBlackPieceMobile(int8_t file, int8_t rank) {
    const int s = SquareOf(file, rank);
    const uint8_t code = m_aSquares[s];
    if (!IsBlackPiece(code) || code > BN) return false;
    switch (code) {
    case BK: return HasFlightSquareFrom(file, rank);
    case BR: return CanBlackRookMove(file, rank);
    case BQ: return CanBlackRookMove(file, rank) || CanBlackBishopMove(file, rank);
    case BB: return CanBlackBishopMove(file, rank);
    case BN: return CanBlackKnightMove(file, rank);
    case BP: return IsBlackPawnMobile(*this, s);
    default: return false;
    }
}

bool TChessboard::CanBlackFigureMove(uint8_t square) {
    const uint8_t code = m_aSquares[square];
    if (!IsBlackPiece(code) || (code & 0x1F) < PK_BISHOP) return false;
    return IsBlackPieceMobile(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

bool TChessboard::HasBlackPieceMoveAvoidingMateInOne(uint8_t square) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return true; // no room to look: the piece is not held
    if (!IsWhiteToMove()) return HasBlackPieceReplyAvoidingMateInOne(square, false);
    if (m_nWhiteChecker == kNoSquare) {
        TChessboard& pass = trial_moves::ChildSlot(*this);
        return pass.MakeWhiteNullMove() && pass.CanBlackPieceAvoidMateInOne(square, false);
    }
    TChessMove evasions[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(evasions[i])) continue;
        if (evasions[i].m_nTo == square || !child.CanBlackPieceAvoidMateInOne(square, false))
            return false;
    }
    return true;
}
