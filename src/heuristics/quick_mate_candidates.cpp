// The quick-mate tests of the quicker-mate driver: a white move after which
// every black reply is met by a short mate, the king step into opposition
// that does so, and White's moves that would mate quickly if Black passed.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 && b.m_shPliesLeft < kBoardStackSize;
}

bool IsListed(const TChessMove* moves, uint8_t count, const TChessMove& m) {
    for (uint8_t i = 0; i < count; ++i)
        if (moves[i].m_nFrom == m.m_nFrom && moves[i].m_nTo == m.m_nTo && moves[i].PromotionKind() == m.PromotionKind())
            return true;
    return false;
}

// Before White's move: Black's queen can be taken at once (first found).
bool CanWhiteTakeBlackQueen(TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == BQ && b.CanWhiteCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    return false;
}

// The mate threat that decides a non-checking move: a capture with heavy
// white force against few black officers is asked for a mate in two unless
// the capturer can be taken back or a black queen could have been taken
// instead; everything else for a mate in one.
bool DoesMoveThreatenMate(TChessboard& b, TChessboard& child, const TChessMove& move, uint8_t taken) {
    const uint8_t* c = b.m_aPieceCounts;
    const bool heavy = c[PC_WQ] + c[PC_WR] != 0;
    const int officers = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (!taken || !heavy || officers > 4) return child.DoesWhiteThreatenMateInOne();
    if (g_aPieceValue[taken & 0x1F] <= 3 && c[PC_BQ] && CanWhiteTakeBlackQueen(b))
        return child.DoesWhiteThreatenMateInOne();
    if (child.CanBlackCaptureOnSquare(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo))))
        return child.DoesWhiteThreatenMateInOne();
    return child.DoesWhiteThreatenMateInTwo();
}

// A move without a threat that still squeezes Black: more plies to come,
// White ahead in material, the black king (lifted) with at most `allowed`
// flights, nothing heavy en prise, and Black able to move only when the king
// has a flight.
bool IsSqueeze(TChessboard& child, uint8_t allowed) {
    if (child.m_shPliesLeft < 3) return false;
    if (Material(child, 0) <= Material(child, 1)) return false;
    uint8_t flights;
    {
        trial_moves::TLiftedSquare king(child, child.BlackKingSquare());
        flights = child.CountBlackKingFlightSquares();
    }
    if (flights > allowed) return false;
    if (child.FindWhiteHeavyPieceEnPrise() != kNoSquare) return false;
    return (child.HasBlackLegalMove() == 1) == (flights > 0);
}

} // namespace

bool TChessboard::DoesWhiteMoveForceQuickMate(TChessMove move) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessboard& child = trial_moves::ChildSlot(*this);
    if (!child.MakeWhiteMove(move)) return false;
    // No ply is left for a reply to be answered: only a mate counts.
    if (child.m_shPliesLeft == 0) return child.m_nBlackChecker != kNoSquare && !child.CanBlackMove();
    TChessMove replies[2 * kMaxMoves];
    const int count = trial_moves::GenerateBlackMoves(child, replies);
    if (count < 0) return false;
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = trial_moves::ChildSlot(child);
        const uint8_t made = reply.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255 || reply.m_shPliesLeft == 0 || !reply.FindMateIterative<13>()) return false;
        anyReply = true;
    }
    return anyReply || child.m_nBlackChecker != kNoSquare;
}

bool TChessboard::HasWhiteKingOppositionMoveForcingMate() {
    const uint8_t wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) > 3) return false;
    TChessMove moves[8];
    const uint8_t n = GenerateWhiteKingMoves(m_nWhiteKingFile, m_nWhiteKingRank, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = moves[i].m_nTo;
        const bool onRank = RankOf(to) == RankOf(bk) && std::abs(FileOf(to) - FileOf(bk)) == 2;
        const bool onFile = FileOf(to) == FileOf(bk) && std::abs(RankOf(to) - RankOf(bk)) == 2;
        if ((onRank || onFile) && DoesWhiteMoveForceQuickMate(moves[i])) return true;
    }
    return false;
}

uint8_t TChessboard::AppendWhiteCapturesThreateningMate(uint8_t square, uint8_t count, TChessMove* moves) {
    if (square >= 64 || !HasRoom(*this) || !IsWhiteToMove()) return count;
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != square) return count;
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    uint8_t attackers[64];
    const uint8_t n = ListUnpinnedWhiteAttackers(f, r, attackers);
    for (uint8_t i = 0; i < n && count < kMaxMoves; ++i) {
        const uint8_t from = attackers[i] & 63;
        const uint8_t capturer = m_aSquares[from];
        const uint8_t promotion = capturer == WP && r == 7 ? PK_QUEEN : 0;
        const TChessMove capture{from, square, promotion, 0};
        if (IsListed(moves, count, capture)) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = capture;
        if (!child.MakeWhiteMove(played)) continue;
        if (capturer > WP && child.CanBlackCaptureOnSquare(f, r)) continue;
        if (child.DoesWhiteThreatenMateInTwo()) moves[count++] = capture;
    }
    return count;
}

uint8_t TChessboard::CollectWhiteThreatMoves(TChessMove* out) {
    if (!HasRoom(*this) || !IsWhiteToMove()) return 0;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        const uint8_t mover = m_aSquares[m.m_nFrom];
        uint8_t taken = m.m_nFrom == m.m_nTo ? 0 : m_aSquares[m.m_nTo];
        if (!taken && mover == WP && FileOf(m.m_nFrom) != FileOf(m.m_nTo)) taken = BP; // en passant
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = m;
        if (!child.MakeWhiteMove(played)) continue;
        if (child.m_nBlackChecker != kNoSquare || DoesMoveThreatenMate(*this, child, m, taken)) {
            out[count++] = m;
            continue;
        }
        const bool tookOfficer = taken && (taken & 0x1F) != PK_PAWN;
        const bool guardsPromotion =
            IsBlackPawnKind(taken) && child.DoesPieceStopBlackPromotion(m.m_nTo);
        if (IsSqueeze(child, tookOfficer || guardsPromotion ? 1 : 0)) out[count++] = m;
    }
    return count;
}
