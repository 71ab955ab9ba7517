// After White has taken Black's queen: a white pawn on the 6th or 7th rank
// that runs on towards promotion is a candidate when, whatever Black
// replies, White can renew a mate threat. The kinds differ only in the depth
// of that threat. Trial positions use the thread's position stack from the
// position's own slot downwards.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/ffm_generator_helpers.h"
#include "search/search_context.h"

namespace {

using TThreatPredicate = bool (TChessboard::*)();

template <int Kind> constexpr TThreatPredicate KindThreat() {
    if constexpr (Kind == 4) return &TChessboard::DoesWhiteThreatenMateByChecks;
    else if constexpr (Kind == 5) return &TChessboard::DoesWhiteThreatenMateInTwo;
    else if constexpr (Kind == 6) return &TChessboard::DoesWhiteThreatenMateInThreeByChecks;
    else if constexpr (Kind == 7) return &TChessboard::DoesWhiteThreatenMateInThree;
    else if constexpr (Kind == 8) return &TChessboard::DoesWhiteThreatenMate;
    else return &TChessboard::DoesWhiteThreatenMateInFive;
}

// White to move: some white move, made, leaves the kind's mate threat.
template <int Kind> bool HasWhiteMoveRenewingThreat(TChessboard& r) {
    if constexpr (Kind == 3) {
        return r.HasWhiteMoveThreateningMateInOne();
    } else {
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(r, moves);
        for (int i = 0; i < n; ++i) {
            TChessboard& w = trial_moves::ChildSlot(r);
            if (w.MakeWhiteMove(moves[i]) && (w.*KindThreat<Kind>())()) return true;
        }
        return false;
    }
}

// Black to move: every black reply is met by a white move that renews the
// threat; a reply that refutes at once fails the test.
template <int Kind> bool KeepsMateThreat(TChessboard& t) {
    if (t.m_shPliesLeft < 3) return false;
    TChessMove replies[kMaxMoves];
    const int n = trial_moves::GenerateBlackMoves(t, replies);
    if (n < 0) return false; // replies not listed cannot count as answered
    for (int i = 0; i < n; ++i) {
        TChessboard& r = trial_moves::ChildSlot(t);
        const uint8_t made = r.MakeBlackMove(replies[i], false);
        if (made == 0) continue;
        if (made == 255) return false;
        if (!HasWhiteMoveRenewingThreat<Kind>(r)) return false;
    }
    return true;
}

// The pawn may leave its square along `direction` (0 push, -1 towards the
// a-file, +1 towards the h-file) without uncovering its own king.
bool IsPawnStepFreeOfPin(const TChessboard& b, int f, int r, int direction) {
    const int wf = b.m_nWhiteKingFile, wr = b.m_nWhiteKingRank;
    const int df = f - wf, dr = r - wr;
    if (df != 0 && dr != 0 && df != dr && df != -dr) return true;
    const bool staysOnLine = direction == 0 ? df == 0 : direction < 0 ? dr == -df : dr == df;
    if (staysOnLine) return true;
    // An edge pawn has nothing beyond it but along its file.
    if ((f == 0 || f == 7) && wf != f) return true;
    return !b.IsPinLineToWhiteKing(int8_t(f), int8_t(r));
}

// A 6th-rank pawn arriving on `to` needs the square ahead empty and, with
// the pawn lifted, free of black attack (the king aside).
bool IsPromotionPathFree(TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t ahead = uint8_t(to + 8);
    if (b.m_aSquares[ahead]) return false;
    trial_moves::TLiftedSquare lifted(b, from);
    return !b.IsSquareAttackedByBlackExceptKing(int8_t(FileOf(ahead)), int8_t(RankOf(ahead)));
}

template <int Kind> uint8_t AppendFollowUps(TChessboard& p, uint8_t count, TChessMove* list) {
    if (p.m_shPliesLeft <= 3) return count;
    // At most three candidates for each of the 16 squares.
    TChessMove candidates[48];
    int n = 0;
    for (uint8_t a = 40; a < 56; ++a) {
        if (p.m_aSquares[a] != WP) continue;
        const int f = FileOf(a), r = RankOf(a);
        const bool promotes = a >= 48;
        auto consider = [&](int direction) {
            const uint8_t to = uint8_t(a + 8 + direction);
            if (!IsPawnStepFreeOfPin(p, f, r, direction)) return;
            if (!promotes && !IsPromotionPathFree(p, a, to)) return;
            candidates[n++] = TChessMove{a, to, uint8_t(promotes ? PK_QUEEN : 0), 0};
        };
        if (!p.m_aSquares[a + 8]) consider(0);
        if (f > 0 && IsBlackPiece(p.m_aSquares[a + 7])) consider(-1);
        if (f < 7 && IsBlackPiece(p.m_aSquares[a + 9])) consider(+1);
    }
    const uint8_t given = count;
    for (int i = 0; i < n && count < kMaxMoves; ++i) {
        if (ffm_generators::IsListed(list, given, candidates[i])) continue;
        TChessboard& t = trial_moves::ChildSlot(p);
        TChessMove move = candidates[i];
        if (!t.MakeWhiteMove(move)) continue;
        bool keeps;
        if constexpr (Kind == 3) keeps = KeepsMateThreat<3>(t);
        else keeps = t.DoesWhiteKeepMateThreat<Kind>();
        if (keeps) list[count++] = candidates[i];
    }
    return count;
}

} // namespace

template <int Kind> uint8_t TChessboard::AppendQueenCaptureFollowUps(uint8_t count, TChessMove* moves) {
    static_assert(Kind >= 3 && Kind <= 9, "follow-up stages exist for kinds 3 to 9");
    return AppendFollowUps<Kind>(*this, count, moves);
}

template <int Kind> bool TChessboard::DoesWhiteKeepMateThreat() {
    static_assert(Kind >= 4 && Kind <= 9, "kind 3 makes this test inside its stage");
    return KeepsMateThreat<Kind>(*this);
}

template uint8_t TChessboard::AppendQueenCaptureFollowUps<3>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<4>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<5>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<6>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<7>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<8>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<9>(uint8_t, TChessMove*);
template bool TChessboard::DoesWhiteKeepMateThreat<4>();
template bool TChessboard::DoesWhiteKeepMateThreat<5>();
template bool TChessboard::DoesWhiteKeepMateThreat<6>();
template bool TChessboard::DoesWhiteKeepMateThreat<7>();
template bool TChessboard::DoesWhiteKeepMateThreat<8>();
template bool TChessboard::DoesWhiteKeepMateThreat<9>();
