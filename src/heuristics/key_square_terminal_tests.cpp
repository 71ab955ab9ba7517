// Terminal tests of the key-square and rook-winning mini-searches: whether a
// white move wins at once, whether the black rook stays capturable, whether
// the key-square search should look deeper after a white move; the black
// node of the rook-winning search and its deepening.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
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
        // exact code: the candidate pawns are code 0x82
        return pf >= 0 && pf <= 7 && m_aSquares[SquareOf(pf, r + 2)] == BP && m_aSquares[SquareOf(pf, r + 1)] == 0 &&
               counts(pf, r + 2);
    };
    auto doubleStep = [&](int pf) {
        // exact code: the candidate pawns are code 0x82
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

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

bool IsCorner(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

} // namespace

bool TChessboard::IsQuickWinAfterWhiteMove() {
    // Material rule: no black rook, no black promotion gain and a white queen
    // that stays (two queens, or one Black cannot take). Without a white
    // queen the rule does not apply.
    if (m_aPieceCounts[PC_BR] == 0 && m_aPieceCounts[PC_WQ] > 0 && GetBestBlackPromotionGain() == 0) {
        if (m_aPieceCounts[PC_WQ] >= 2) return true;
        const uint8_t queen = WhiteQueenSquare(*this);
        if (queen < 64 && !CanBlackCaptureOnSquare(Fi(queen), Ra(queen))) return true;
    }
    const uint8_t checker = m_nBlackChecker;
    if (checker == kNoSquare) return false;
    if (!CanBlackEscapeCheck()) return true;
    if (!m_pContext || m_shPliesLeft == 0) return false;
    const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
    const uint8_t bk = BlackKingSquare();
    if (flights > 0) {
        if (IsCorner(bk) && KingDistance(bk, WhiteKingSquare()) == 2 &&
            DoAllBlackRepliesLoseAtOnce())
            return true;
    } else if (checker < 64 && !CanBlackCaptureOnSquare(Fi(checker), Ra(checker)) &&
               DoAllCheckRepliesHangHeavyPiece()) {
        return true;
    }
    if (checker < 64 && CanBlackCaptureOnSquare(Fi(checker), Ra(checker))) return false;
    const uint8_t rook = FirstSquareHolding(*this, BR);
    if (rook < 64 && IsSquareAttackedByWhite(Fi(rook), Ra(rook))) return DoesBlackRookStayCapturable(rook);
    return false;
}

bool TChessboard::IsKeySquareCheckMateInTwo() {
    // With no ply left no reply can be made (its slot would lie below the
    // stack): every reply would pass unplayed and a mate be claimed.
    if (!m_pContext || m_shPliesLeft == 0) return false;
    const uint8_t key = m_pContext->m_nKeySquare;
    if (key >= 64 || m_move.m_nTo != key || m_nBlackChecker != kNoSquare) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(*this, moves);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t moving = m_aSquares[moves[i].m_nFrom], to = moves[i].m_nTo;
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        uint8_t capturers[40];
        if (moving == BP) { // exact code: a marked pawn's move is judged as any piece's
            if (to == key) return false;
            if (RankOf(to) != 0) continue;
            if (child.ListLegalWhiteCapturers<1>(Fi(to), Ra(to), capturers) == 0) return false;
            continue;
        }
        if (child.HasMateInOne()) continue;
        bool mated = false;
        const uint16_t plies = child.m_shPliesLeft;
        if (plies == 2 || plies == 3) {
            mated = child.IsMateInTwoByCheck();
        } else if (plies > 3) {
            // Longer lines: the two-move check search on a copy that believes
            // three plies remain.
            TChessboard& shallow = m_pContext->m_aBoardStack[plies];
            shallow = child;
            shallow.m_shPliesLeft = 3;
            shallow.m_pParent = child.m_pParent;
            mated = shallow.IsMateInTwoByCheck();
        }
        if (mated) continue;
        // Not mated: only a lone black rook that White can take keeps the line.
        if (child.m_aPieceCounts[PC_BR] != 1 || child.m_aPieceCounts[PC_BQ] != 0) return false;
        const uint8_t rook = FirstSquareHolding(child, BR);
        if (rook >= 64 || child.ListLegalWhiteCapturers<1>(Fi(rook), Ra(rook), capturers) == 0) return false;
    }
    return true;
}

bool TChessboard::DoesEveryBlackReplyLose(uint16_t moves) {
    if (!m_pContext || m_shPliesLeft == 0) return false;
    const bool inCheck = m_nBlackChecker != kNoSquare;
    TChessMove replies[kMaxMoves];
    int n = trial_moves::GenerateBlackMoves(*this, replies);
    if (n < 0) return false;
    if (moves > 2 && n > 0) {
        const uint8_t kept = ScoreBlackRepliesForEscape(uint8_t(n), replies);
        if (kept == 255) return false;
        n = kept;
    }
    if (n == 0) return inCheck;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove reply = replies[i];
        const uint8_t result = child.MakeBlackMove(reply, false);
        if (result == 0) continue;
        if (result == 255) return false;
        made = true;
        if (moves <= 2 && child.IsBlackReplyDangerous()) return false;
        if (!child.CanWhiteWinBlackRook(uint16_t(moves - 1))) return false;
    }
    return made || inCheck;
}

uint16_t TChessboard::FindRookWinningMoveIterative(TChessMove* out, uint16_t maxMoves) {
    if (!m_pContext) return 0;
    for (uint16_t i = 1; i <= maxMoves && i != 0; ++i) {
        // A success without a move of its own (White already reaches the rook)
        // hands back a null move, not one left over from an earlier search.
        m_pContext->m_keySquareMove = TChessMove{};
        if (FindMoveWinningBlackRook(i)) {
            *out = m_pContext->m_keySquareMove;
            return i;
        }
    }
    return 0;
}
