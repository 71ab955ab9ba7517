// White's usable pieces after a black pass, for the set-up tests of the
// special heuristics, and the least mobility a quiet white move leaves Black.
// The watched figures of SH_DONTLETFIGUREUNBLOCK are respected.
#include <algorithm>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

constexpr int kPieceRoom = trial_moves::kPieceRoom;

// Runs `count` on the position with White to move: after a black pass when
// Black is to move (the position itself is never changed).
// With `inCheck` the pass is made also when Black is in check (the white
// checking piece then counts at once).
template <class Count>
uint8_t AfterBlackPass(TChessboard& b, Count count, bool inCheck = false) {
    if (b.IsWhiteToMove()) return count(b);
    if (b.m_nBlackChecker != kNoSquare && !inCheck) return 0; // no pass can be made; callers do not ask
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft == 0 || b.m_shPliesLeft >= kBoardStackSize)
        return 0;
    TChessboard& pass = ChildSlot(b);
    const uint8_t king = b.BlackKingSquare();
    pass.m_move = TChessMove{king, king, 0, 0};
    --pass.m_shPliesLeft;
    pass.m_pContext->m_aStopPly[pass.m_shPliesLeft] = 0;
    pass.m_nWhiteChecker = b.m_nWhiteChecker;
    return count(pass);
}

// The checking piece of a pass made while Black was in check: 255 none, 64
// several (each white piece attacking the black king then counts).
uint8_t CheckerOfPassOutOfCheck(const TChessboard& b) {
    if (!b.m_pParent || b.m_move.m_nFrom != b.m_move.m_nTo) return kNoSquare;
    return b.m_pParent->m_nBlackChecker;
}

bool IsCheckingPiece(const TChessboard& b, uint8_t checker, uint8_t s) {
    if (checker == kNoSquare) return false;
    if (checker < 64) return checker == s;
    return b.DoesPieceAttackSquare(b.BlackKingSquare(), s);
}

// A white piece directly below a black pawn next to a watched figure stays put.
bool IsSkippedBelowWatchedPawn(const TChessboard& b, uint8_t s) {
    if (s >= 48 || !IsBlackPawnKind(b.m_aSquares[s + 8]) || !b.m_pContext->m_nWatchedFigureCount)
        return false;
    return b.IsSquareNextToWatchedFigure(uint8_t(s + 8));
}

bool IsWatchedFigureSquare(const TChessboard& b, uint8_t s) {
    for (uint8_t w : b.m_aWatchedFigures)
        if (w == s) return true;
    return false;
}

// The piece's only move takes a watched figure that cannot move and that
// Black guards.
bool IsHeldByWatchedFigure(TChessboard& b, const TChessMove* moves, uint8_t n) {
    if (!b.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || n != 1) return false;
    const uint8_t to = moves[0].m_nTo;
    if (!IsWatchedFigureSquare(b, to)) return false;
    return !b.IsBlackPieceMobile(int8_t(FileOf(to)), int8_t(RankOf(to))) &&
           b.IsSquareAttackedByBlackExceptKing(int8_t(FileOf(to)), int8_t(RankOf(to)));
}

// A white pawn stepping right below a black pawn is blocked for good unless
// White can win the blocker or the pawn can capture from its new square.
bool IsBlockedPawnStep(TChessboard& b, const TChessMove& m) {
    const uint8_t to = m.m_nTo;
    if (RankOf(to) == 7 || !IsBlackPawnKind(b.m_aSquares[to + 8])) return false;
    const uint8_t blocker = uint8_t(to + 8);
    const int bf = FileOf(blocker), br = RankOf(blocker);
    for (int side : {-1, 1}) {
        const int f = FileOf(to) + side;
        if (f >= 0 && f <= 7 && IsBlackPiece(b.m_aSquares[SquareOf(f, RankOf(to) + 1)])) return false;
    }
    bool guarded = false;
    if (b.m_aPieceCounts[PC_BP] && br < 6)
        for (int side : {-1, 1}) {
            const int f = bf + side;
            if (f < 0 || f > 7) continue;
            const uint8_t g = SquareOf(f, br + 1);
            if (IsBlackPawnKind(b.m_aSquares[g]) && !b.DoesBlackMoveBreakPin(g, blocker))
                guarded = true;
        }
    if (guarded || b.IsNextToBlackBishop(int8_t(bf), int8_t(br))) return true;
    return !b.IsSquareAttackedByWhite(int8_t(bf), int8_t(br));
}

// Without the pawn rules only pieces other than pawns are looked at; with
// `checkingPawnCounts` a checking pawn still counts as the checking piece.
template <bool PawnRules>
uint8_t CountSafelyMobile(TChessboard& b, TSquareList64* pList, bool checkingPawnCounts = false) {
    const uint8_t checker = CheckerOfPassOutOfCheck(b);
    const uint8_t bk = b.BlackKingSquare();
    const bool kingHadFlight = b.HasFlightSquareFrom(int8_t(FileOf(bk)), int8_t(RankOf(bk)));
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        if (!IsWhitePiece(code)) continue;
        if (PawnRules && IsSkippedBelowWatchedPawn(b, s)) continue;
        bool mobile = IsCheckingPiece(b, checker, s);
        if (!PawnRules && code == WP && !(mobile && checkingPawnCounts)) continue;
        if (!mobile) {
            TChessMove moves[kPieceRoom];
            const uint8_t n = b.GenerateWhitePieceMoves(s, moves);
            if (PawnRules && IsHeldByWatchedFigure(b, moves, n)) continue;
            for (int i = 0; i < n && !mobile; ++i) {
                if (PawnRules && code == WP && IsBlockedPawnStep(b, moves[i])) continue;
                TChessboard& child = ChildSlot(b);
                TChessMove played = moves[i];
                if (!child.MakeWhiteMove(played)) continue;
                if (!kingHadFlight && child.HasFlightSquareFrom(int8_t(FileOf(bk)), int8_t(RankOf(bk)))) continue;
                if (child.IsMovedWhitePieceEnPrise()) continue;
                if (code == WP && child.CanBlackPawnCaptureEnPassantNow()) continue;
                mobile = true;
            }
        }
        if (!mobile) continue;
        ++count;
        if (pList) pList->Insert(s);
    }
    return count;
}

uint8_t CountMobileNotInCheck(TChessboard& b) {
    const uint8_t checker = CheckerOfPassOutOfCheck(b);
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsWhitePiece(b.m_aSquares[s]) || IsSkippedBelowWatchedPawn(b, s)) continue;
        if (IsCheckingPiece(b, checker, s)) {
            ++count;
            continue;
        }
        TChessMove moves[kPieceRoom];
        uint8_t n = b.GenerateWhitePieceMoves(s, moves);
        if (IsHeldByWatchedFigure(b, moves, n)) continue;
        if (b.RemoveIllegalWhiteMoves(moves, n) > 0) ++count;
    }
    return count;
}

// White in check: the first accepted legal king move decides. 255: no
// king move was accepted; 254: the king has no legal move.
template <class OnChild>
uint8_t TryWhiteKingMoves(TChessboard& b, OnChild onChild) {
    TChessMove moves[kPieceRoom];
    uint8_t n = b.GenerateWhitePieceMoves(b.WhiteKingSquare(), moves);
    n = b.RemoveIllegalWhiteMoves(moves, n);
    if (!n) return 254;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(b);
        TChessMove played = moves[i];
        if (child.MakeWhiteMove(played)) return onChild(child, moves[i]);
    }
    return 255;
}

} // namespace

uint8_t TChessboard::CountMobileWhitePiecesAfterBlackPass() {
    return AfterBlackPass(*this, [](TChessboard& p) { return CountMobileNotInCheck(p); }, true);
}

uint8_t TChessboard::CountMobileWhitePieces(uint8_t, uint8_t) {
    return AfterBlackPass(*this, [](TChessboard& p) -> uint8_t {
        if (p.m_nWhiteChecker != kNoSquare) {
            const uint8_t r = TryWhiteKingMoves(p, [](TChessboard& child, const TChessMove&) {
                return child.CountMobileWhitePiecesNotInCheck(0, 0);
            });
            if (r == 254) return 0;
            if (r != 255) return r;
        }
        return CountMobileNotInCheck(p);
    });
}

uint8_t TChessboard::ListSafelyMobileWhitePieces(uint8_t, TSquareList64* pList) {
    return AfterBlackPass(*this, [pList](TChessboard& p) { return CountSafelyMobile<true>(p, pList); });
}

uint8_t TChessboard::CountUsefulWhiteMoversAfterBlackPass(TSquareList64* pList) {
    return AfterBlackPass(*this, [pList](TChessboard& p) { return CountSafelyMobile<false>(p, pList, true); }, true);
}

uint8_t TChessboard::ListSafelyMobileWhiteOfficers(uint8_t, TSquareList64* pList) {
    return AfterBlackPass(*this, [pList](TChessboard& p) -> uint8_t {
        if (p.m_nWhiteChecker != kNoSquare) {
            const uint8_t r =
                TryWhiteKingMoves(p, [pList](TChessboard& child, const TChessMove& move) {
                    const uint8_t n = child.ListSafelyMobileWhiteOfficersNotInCheck(0, pList);
                    if (pList && pList->Contains(move.m_nTo)) {
                        // The king is listed where it stood before the move.
                        uint8_t k = 0;
                        for (uint8_t i = 0; i < pList->m_nCount; ++i)
                            if (pList->m_aSquares[i] != move.m_nTo)
                                pList->m_aSquares[k++] = pList->m_aSquares[i];
                        pList->m_nCount = k;
                        pList->Insert(move.m_nFrom);
                    }
                    return n;
                });
            if (r == 254) return 0;
            if (r != 255) return r;
        }
        return CountSafelyMobile<false>(p, pList);
    });
}

uint8_t TChessboard::GetMinBlackMobilityAfterQuietWhiteMove() {
    uint8_t result = uint8_t(m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BB] +
                             m_aPieceCounts[PC_BN] + 1);
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove played = moves[i];
        if (!child.MakeWhiteMove(played) || child.m_nBlackChecker != kNoSquare) continue;
        const uint8_t c = child.CountSafelyMobileBlackPieces();
        if (c != 0) {
            result = std::min(result, c);
            continue;
        }
        TChessMove replies[kMaxMoves];
        const int r = trial_moves::GenerateBlackMoves(child, replies);
        if (r > 0 && child.RemoveIllegalBlackMoves(replies, uint8_t(r)) > 0) result = 0;
    }
    return result;
}

// Black to move: the black pieces with a move that does not simply lose
// them (pawns by their captures only); a pass is made first for White.
uint8_t TChessboard::CountSafelyMobileBlackPieces() {
    if (IsWhiteToMove()) {
        if (m_nWhiteChecker != kNoSquare) return 0;
        TChessboard& pass = ChildSlot(*this);
        if (!pass.MakeWhiteNullMoveIfNotInCheck()) return 0;
        return pass.CountSafelyMobileBlackPieces();
    }
    const uint8_t checker = m_pParent && m_move.m_nFrom == m_move.m_nTo ? m_pParent->m_nWhiteChecker : kNoSquare;
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code)) continue;
        if (checker != kNoSquare && (checker == s || (checker == 64 && DoesPieceAttackSquare(WhiteKingSquare(), s)))) {
            ++count;
            continue;
        }
        TChessMove moves[kPieceRoom];
        uint8_t n = GenerateBlackPieceMoves(s, moves);
        n = RemoveIllegalBlackMoves(moves, n);
        for (int i = 0; i < n; ++i) {
            if (IsBlackPawnKind(code) && FileOf(moves[i].m_nFrom) == FileOf(moves[i].m_nTo))
                continue;
            if (code == BK || IsBlackPieceMoveSafe(moves[i].m_nFrom, moves[i].m_nTo)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool TChessboard::CanBlackPawnCaptureEnPassantNow() {
    const uint8_t to = m_move.m_nTo;
    if (m_aSquares[to] != WP || RankOf(m_move.m_nFrom) != 1 || RankOf(to) != 3) return false;
    for (int side : {-1, 1}) {
        const int f = FileOf(to) + side;
        if (f < 0 || f > 7 || !IsBlackPawnKind(m_aSquares[SquareOf(f, 3)])) continue;
        const TChessMove capture{SquareOf(f, 3), uint8_t(to - 8), 0, 0};
        if (!IsBlackEnPassantCaptureIllegal(capture) && !DoesBlackMoveBreakPin(capture.m_nFrom, capture.m_nTo))
            return true;
    }
    return false;
}

