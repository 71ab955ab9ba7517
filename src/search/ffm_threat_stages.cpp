// The threat-test stages of the FindForcedMate candidate lists: every white
// move is tried on the child slot of the thread's position stack and kept
// when it checks, leaves Black one reply, builds a discovered-check battery,
// safely wins an active officer near the black king, threatens mate or
// squeezes Black. One routine serves every member; the members differ in the
// one-reply test, the safe-capture test and their two threat predicates.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/ffm_generator_helpers.h"
#include "search/search_context.h"

namespace {

// Whether a member has the safe-capture test, and whether it needs a white
// queen or rook before the move.
enum class TSafeCapture { None, Always, WithHeavyPiece };

using TThreatPredicate = bool (TChessboard::*)();

int BlackOfficers(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

bool HasWhiteHeavyPiece(const TChessboard& b) { return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] != 0; }

// White, before its move, could have taken a black queen (first one found
// in square order).
bool CouldWhiteTakeBlackQueen(TChessboard& p) {
    if (!p.m_aPieceCounts[PC_BQ]) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_aSquares[s] == BQ && p.CanWhiteCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s)))) return true;
    return false;
}

// P before the move, T after it, c the piece P had on the arrival square.
template <TSafeCapture SafeCapture>
bool IsSafeCaptureNearKing(TChessboard& p, TChessboard& t, uint8_t to, uint8_t c) {
    if constexpr (SafeCapture == TSafeCapture::None) {
        return false;
    } else {
        if constexpr (SafeCapture == TSafeCapture::WithHeavyPiece)
            if (!HasWhiteHeavyPiece(p)) return false;
        // By code: 0x84 and above are the black officers (and a marked pawn,
        // which the blocked-in test then turns away).
        return KingDistance(to, p.BlackKingSquare()) <= 3 && c >= 0x84 && BlackOfficers(p) <= 4 &&
               !threat_stages::CanBlackCaptureOnSquare(t, int8_t(FileOf(to)), int8_t(RankOf(to))) &&
               !p.IsBlackPieceBlockedIn(int8_t(FileOf(to)), int8_t(RankOf(to)));
    }
}

// The safe-capture predicate is asked for a capture that cannot be taken
// back, with a white queen or rook on the board and few black officers,
// unless it took a small piece while a black queen was there to be taken.
bool QualifiesForSafeCapturePredicate(TChessboard& p, TChessboard& t, uint8_t to, uint8_t c) {
    if (!c || !HasWhiteHeavyPiece(p) || BlackOfficers(p) > 4) return false;
    if (g_aPieceValue[c & 0x1F] <= 3 && CouldWhiteTakeBlackQueen(p)) return false;
    return !threat_stages::CanBlackCaptureOnSquare(t, int8_t(FileOf(to)), int8_t(RankOf(to)));
}

template <bool OneReply, TSafeCapture SafeCapture, TThreatPredicate QuietPredicate, TThreatPredicate SafePredicate>
uint8_t AppendThreatMoves(TChessboard& p, uint8_t count, TChessMove* list) {
    TChessMove generated[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(p, generated);
    const uint8_t given = count;
    for (int i = 0; i < n && count < kMaxMoves; ++i) {
        const TChessMove candidate = generated[i];
        if (ffm_generators::IsListed(list, given, candidate)) continue;
        const uint8_t to = candidate.m_nTo;
        // The piece that stood on the arrival square: en passant takes nothing here.
        const uint8_t c = candidate.m_nFrom == to ? 0 : p.m_aSquares[to];
        TChessboard& t = trial_moves::ChildSlot(p);
        TChessMove move = candidate; // the make-move writes into the move
        if (!t.MakeWhiteMove(move)) continue;
        bool keep = t.m_nBlackChecker != kNoSquare;
        if constexpr (OneReply)
            if (!keep) keep = t.HasBlackExactlyOneLegalMove();
        if (!keep) keep = c && t.m_aSquares[to] != WP && t.IsAlignedPinLineToBlackKing(to);
        if (!keep) keep = IsSafeCaptureNearKing<SafeCapture>(p, t, to, c);
        if (!keep) {
            const TThreatPredicate predicate =
                QualifiesForSafeCapturePredicate(p, t, to, c) ? SafePredicate : QuietPredicate;
            keep = (t.*predicate)();
        }
        if (!keep) keep = trial_moves::IsSqueezeAfterWhiteMove(t, c, to);
        if (keep) list[count++] = candidate;
    }
    return count;
}

} // namespace

uint8_t TChessboard::AppendWhiteMateThreatMoves(uint8_t count, TChessMove* moves) {
    return AppendThreatMoves<false, TSafeCapture::None, &TChessboard::DoesWhiteThreatenMateInOne,
                             &TChessboard::DoesWhiteThreatenMateInTwo>(*this, count, moves);
}

uint8_t TChessboard::AppendForcingWhiteMoves(uint8_t count, TChessMove* moves) {
    return AppendThreatMoves<true, TSafeCapture::None, &TChessboard::DoesWhiteThreatenMateInOne,
                             &TChessboard::DoesWhiteThreatenMateInTwo>(*this, count, moves);
}

uint8_t TChessboard::AppendWhiteThreatMoves(uint8_t count, TChessMove* moves) {
    return AppendThreatMoves<false, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMateInThreeByChecks,
                             &TChessboard::DoesWhiteThreatenMate>(*this, count, moves);
}

uint8_t TChessboard::AppendWhiteThreatMovesVerified(uint8_t count, TChessMove* moves) {
    return AppendThreatMoves<true, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMateInThreeByChecks,
                             &TChessboard::DoesWhiteThreatenMate>(*this, count, moves);
}

template <int Kind, bool Verify>
uint8_t TChessboard::AppendWhiteThreatMovesForKind(uint8_t count, TChessMove* moves) {
    static_assert(Kind == 4 || Kind == 5 || Kind == 7 || Kind == 8 || Kind == 9, "no threat-test member of this kind");
    if constexpr (Kind == 4)
        return AppendThreatMoves<Verify, TSafeCapture::WithHeavyPiece, &TChessboard::DoesWhiteThreatenMateByChecks,
                                 &TChessboard::DoesWhiteThreatenMateInThreeByChecks>(*this, count, moves);
    else if constexpr (Kind == 5)
        return AppendThreatMoves<Verify, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMateInTwo,
                                 &TChessboard::DoesWhiteThreatenMateInThree>(*this, count, moves);
    else if constexpr (Kind == 7)
        return AppendThreatMoves<Verify, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMateInThree,
                                 &TChessboard::DoesWhiteThreatenMate>(*this, count, moves);
    else if constexpr (Kind == 8)
        return AppendThreatMoves<Verify, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMate,
                                 &TChessboard::DoesWhiteThreatenMate>(*this, count, moves);
    else
        return AppendThreatMoves<Verify, TSafeCapture::Always, &TChessboard::DoesWhiteThreatenMateInFive,
                                 &TChessboard::DoesWhiteThreatenMate>(*this, count, moves);
}

#define QV_THREAT_MEMBER(K)                                                                                 \
    template uint8_t TChessboard::AppendWhiteThreatMovesForKind<K, false>(uint8_t, TChessMove*);           \
    template uint8_t TChessboard::AppendWhiteThreatMovesForKind<K, true>(uint8_t, TChessMove*);
QV_THREAT_MEMBER(4)
QV_THREAT_MEMBER(5)
QV_THREAT_MEMBER(7)
QV_THREAT_MEMBER(8)
QV_THREAT_MEMBER(9)
#undef QV_THREAT_MEMBER

bool TChessboard::CanWhiteCaptureOnSquare(int8_t file, int8_t rank) {
    const uint8_t s = SquareOf(file, rank);
    const uint8_t king = WhiteKingSquare();
    // The king takes only when the square is free of black attack with the
    // king lifted off its own square (its square may shield a line): in check
    // from elsewhere from exactly one square away, else from at most one.
    auto kingTakes = [&](bool exactlyOne) {
        const int distance = KingDistance(king, s);
        if (exactlyOne ? distance != 1 : distance > 1) return false;
        trial_moves::TLiftedSquare lifted(*this, king);
        return !IsSquareAttackedByBlack(file, rank);
    };
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != s) return kingTakes(true);
    if (kingTakes(false)) return true;
    uint8_t attacker;
    if (FindUnpinnedWhiteAttackerExceptKing(file, rank, &attacker)) return true;
    // En passant of a black pawn that has just stepped two squares (the
    // unmarked code: a pawn the set-up marked blocked does not step).
    if (m_aSquares[s] == BP && rank == 4 && m_pParent && m_move.m_nTo == s &&
        m_move.m_nFrom == s + 16 && (m_shPliesLeft & 1) == 1) {
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(file + side, 4) || m_aSquares[SquareOf(file + side, 4)] != WP) continue;
            const TChessMove ep{SquareOf(file + side, 4), uint8_t(s + 8), 0, 0};
            if (!DoesWhiteMoveExposeOwnKing(ep)) return true;
        }
    }
    return false;
}
