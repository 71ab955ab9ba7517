// Cautious stand-ins for the FindForcedMate stages that are being built
// elsewhere: each appends every legal white move not listed yet, so no
// candidate is ever lost.
#include "search/ffm_generator_helpers.h"

using ffm_generators::AppendAllLegalWhiteMoves;

// Gives a set of candidate stages one shared body: each member passes its list and count to the
// same helper and returns the helper's new count, so the stage's name has no effect on the moves
// found. The macro covers the plain members; the two templates below forward in the same way and
// are instantiated by hand for the kinds that the candidate runs use.
#define QV_STANDIN(NAME)                                                                                   \
    uint8_t TChessboard::NAME(uint8_t count, TChessMove* moves) { return AppendAllLegalWhiteMoves(*this, count, moves); }
// The AppendFirst forms share this body too, so nothing here holds them to a single move.
QV_STANDIN(AppendWhiteMateThreatMoves)
QV_STANDIN(AppendWhiteThreatMoves)
QV_STANDIN(AppendWhiteThreatMovesVerified)
QV_STANDIN(AppendWhiteMateInOneThreatMoves)
QV_STANDIN(AppendWhitePawnMateThreatMoves)
QV_STANDIN(AppendWhiteBishopMateThreatMoves)
QV_STANDIN(AppendMovesAgainstLoneBlackQueen)
QV_STANDIN(AppendWhiteQueenAndCheckerCaptures)
QV_STANDIN(AppendCapturesNearBlackKing)
QV_STANDIN(AppendFirstWhiteMateInOneThreatMove)
QV_STANDIN(AppendFirstWhitePawnMateThreatMove)
QV_STANDIN(AppendFirstWhiteBishopMateThreatMove)
QV_STANDIN(AppendFirstWhiteQueenOrCheckerCapture)
#undef QV_STANDIN

template <int Kind, bool Verify> uint8_t TChessboard::AppendWhiteThreatMovesForKind(uint8_t count, TChessMove* moves) {
    // Kind and Verify only select the symbol; the result is the same for each pair.
    return AppendAllLegalWhiteMoves(*this, count, moves);
}
template <int Kind> uint8_t TChessboard::AppendQueenCaptureFollowUps(uint8_t count, TChessMove* moves) {
    return AppendAllLegalWhiteMoves(*this, count, moves);
}

// The definition is visible only in this source file, so a pair missing here would fail at link
// time. Kinds 3 and 6 are absent because AppendKindStage sends them to other stages.
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<4, false>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<4, true>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<5, false>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<5, true>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<7, false>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<7, true>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<8, false>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<8, true>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<9, false>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendWhiteThreatMovesForKind<9, true>(uint8_t, TChessMove*);
// Kinds 0 to 2 never reach this stage, and GenerateByKind maps 10 to 12 onto 9, so 3 to 9 suffice.
template uint8_t TChessboard::AppendQueenCaptureFollowUps<3>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<4>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<5>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<6>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<7>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<8>(uint8_t, TChessMove*);
template uint8_t TChessboard::AppendQueenCaptureFollowUps<9>(uint8_t, TChessMove*);
