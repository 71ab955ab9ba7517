// Terminal tests of the key-square and rook-winning mini-searches: whether
// the black rook stays capturable, and whether the key-square search should
// look deeper after a white move.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

bool TChessboard::CanBlackPawnAttackSquareNextMove(uint8_t square) const {
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 5) return false;
    const int king = BlackKingSquare();
    auto counts = [&](int pf, int pr) {
        const int p = SquareOf(pf, pr);
        if (!AreAligned(p, king) || pf == 0 || pf == 7 || pf == FileOf(king)) return true;
        return !IsPinLineToBlackKing(int8_t(pf), int8_t(pr));
    };
    auto step = [&](int pf) {
        return pf >= 0 && pf <= 7 && m_aSquares[SquareOf(pf, r + 2)] == BP && m_aSquares[SquareOf(pf, r + 1)] == 0 &&
               counts(pf, r + 2);
    };
    auto doubleStep = [&](int pf) {
        return pf >= 0 && pf <= 7 && m_aSquares[SquareOf(pf, 6)] == BP && m_aSquares[SquareOf(pf, 5)] == 0 &&
               m_aSquares[SquareOf(pf, 4)] == 0 && counts(pf, 6);
    };
    if (step(f - 1) || step(f + 1)) return true;
    return r == 3 && (doubleStep(f - 1) || doubleStep(f + 1));
}

bool TChessboard::ShouldExtendKeySquareSearch() {
    if (!m_pContext || m_nBlackChecker != kNoSquare) return false;
    if (m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_BR] != 1) return false;
    const uint8_t key = m_pContext->m_nKeySquare;
    if (KingDistance(WhiteKingSquare(), BlackKingSquare()) != 2 || !m_bPieceSquaresValid || key >= 64) return false;
    if (HasBlackSafeCheck()) return false;
    const uint8_t queen = m_aWhitePieceSquares[WPS_QUEEN];
    if (queen >= 64 || CanBlackCaptureOnSquare(int8_t(FileOf(queen)), int8_t(RankOf(queen)))) return false;
    return CanBlackPawnAttackSquareNextMove(key) && !HasMateInOneAfterBlackPass();
}

bool TChessboard::DoesBlackRookStayCapturable(uint8_t rookSquare) {
    const bool inCheck = m_nBlackChecker != kNoSquare;
    if (!m_pContext || m_shPliesLeft < 1) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t result = child.MakeBlackMove(moves[i], false);
        if (result == 0) continue;
        if (result == 255) return false;
        made = true;
        const uint8_t target = moves[i].m_nFrom == rookSquare ? moves[i].m_nTo : rookSquare;
        if (!child.CanWhiteReachSquareLegally(int8_t(FileOf(target)), int8_t(RankOf(target)))) return false;
    }
    return made || inCheck;
}
