#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

// A strong definition replaces this one only if it yields the same symbol: class, name, parameter
// types and const all count, the return type does not. A definition kept in a static library is a
// special case: the weak body already satisfies the symbol, so the linker may never fetch the
// library member.
__attribute__((weak)) void TChessboard::SetBlackKingEdgeDistance() { PendingStub("SetBlackKingEdgeDistance"); }
__attribute__((weak)) void TChessboard::FlipBoardAndSwapColours() { PendingStub("FlipBoardAndSwapColours"); }
// A caller never receives false from here. The process ends before a result exists, so this cannot
// be mistaken for a set-up that was tried and refused.
__attribute__((weak)) bool TChessboard::SetUpFromSquares(bool bClearHeuristics) { PendingStub("SetUpFromSquares"); }
__attribute__((weak)) bool TChessboard::TrySetUpFromSquares(bool bClearHeuristics) { PendingStub("TrySetUpFromSquares"); }
// There are two outputs besides the return value, and neither is written before the abort. The one
// behind pCount is 64 bits wide, so the address of a byte counter does not fit it.
__attribute__((weak)) uint8_t TChessboard::ComputeWhiteCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs, uint64_t* pCount) const { PendingStub("ComputeWhiteCheckerCode"); }
__attribute__((weak)) uint8_t TChessboard::ComputeBlackCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs, uint64_t* pCount) const { PendingStub("ComputeBlackCheckerCode"); }
__attribute__((weak)) void TChessboard::UpdateWhitePieceSquares() { PendingStub("UpdateWhitePieceSquares"); }
__attribute__((weak)) void TChessboard::PutPiece(uint8_t square, uint8_t code) { PendingStub("PutPiece"); }
__attribute__((weak)) void TChessboard::UpdateCountsAfterWhitePromotion(const TChessMove& move) { PendingStub("UpdateCountsAfterWhitePromotion"); }
__attribute__((weak)) void TChessboard::UpdateCountsAfterBlackPromotion(const TChessMove& move) { PendingStub("UpdateCountsAfterBlackPromotion"); }
// The square goes out through a reference, so a caller must supply a variable and cannot pass null
// to decline it.
__attribute__((weak)) uint8_t TChessboard::RemoveSingleWhiteMinorPiece(uint8_t& outSquare) { PendingStub("RemoveSingleWhiteMinorPiece"); }
__attribute__((weak)) bool TChessboard::HasWhiteBishopsOnBothColours() const { PendingStub("HasWhiteBishopsOnBothColours"); }
__attribute__((weak)) bool TChessboard::AreWhiteBishopsOnSameColour() const { PendingStub("AreWhiteBishopsOnSameColour"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByBlack(int8_t file, int8_t rank) const { PendingStub("IsSquareAttackedByBlack"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByBlackExceptKing(int8_t file, int8_t rank) const { PendingStub("IsSquareAttackedByBlackExceptKing"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByWhite(int8_t file, int8_t rank) const { PendingStub("IsSquareAttackedByWhite"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByWhiteScanning(int8_t file, int8_t rank) const { PendingStub("IsSquareAttackedByWhiteScanning"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByWhiteWithXRay(int8_t file, int8_t rank) const { PendingStub("IsSquareAttackedByWhiteWithXRay"); }
// The forms with an extra square to empty are non-const, unlike the plain attack tests above, so
// they cannot be called through a const TChessboard.
__attribute__((weak)) bool TChessboard::IsSquareAttackedByBlackWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) { PendingStub("IsSquareAttackedByBlackWithSquareEmptied"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByBlackExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) { PendingStub("IsSquareAttackedByBlackExceptKingWithSquareEmptied"); }
__attribute__((weak)) bool TChessboard::IsSquareAttackedByWhiteWithSquareEmptied(int8_t file, int8_t rank, uint8_t square) { PendingStub("IsSquareAttackedByWhiteWithSquareEmptied"); }
// The target comes first and the piece second, the reverse of CanWhitePieceMoveToSquare. Both are
// uint8_t, so swapped arguments compile without complaint.
__attribute__((weak)) bool TChessboard::DoesPieceAttackSquare(uint8_t target, uint8_t pieceSquare) const { PendingStub("DoesPieceAttackSquare"); }
__attribute__((weak)) bool TChessboard::DoesPieceAttackSquareWithSquareEmptied(uint8_t target, uint8_t pieceSquare, uint8_t square) { PendingStub("DoesPieceAttackSquareWithSquareEmptied"); }
// The steps are signed because a ray needs negative directions: fileStep -1 with rankStep 0 runs
// along a rank towards the lower files.
__attribute__((weak)) bool TChessboard::IsWhiteRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("IsWhiteRookOrQueenFirstOnRay"); }
__attribute__((weak)) bool TChessboard::IsWhiteBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("IsWhiteBishopOrQueenFirstOnRay"); }
__attribute__((weak)) uint8_t TChessboard::FindWhiteBishopOrQueenOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("FindWhiteBishopOrQueenOnRay"); }
__attribute__((weak)) bool TChessboard::CanWhiteKingStepOut() { PendingStub("CanWhiteKingStepOut"); }
__attribute__((weak)) bool TChessboard::IsPinLineToBlackKing(int8_t file, int8_t rank) const { PendingStub("IsPinLineToBlackKing"); }
__attribute__((weak)) bool TChessboard::IsPinLineToWhiteKing(int8_t file, int8_t rank) const { PendingStub("IsPinLineToWhiteKing"); }
// Takes one square index where IsPinLineToBlackKing takes file and rank, so a call cannot be
// switched between the two by changing the name alone.
__attribute__((weak)) bool TChessboard::IsAlignedPinLineToBlackKing(uint8_t square) const { PendingStub("IsAlignedPinLineToBlackKing"); }
__attribute__((weak)) bool TChessboard::IsBlackPieceImmobilisedByPin(int8_t file, int8_t rank) const { PendingStub("IsBlackPieceImmobilisedByPin"); }
__attribute__((weak)) bool TChessboard::IsWhitePieceImmobilisedByPin(int8_t file, int8_t rank) const { PendingStub("IsWhitePieceImmobilisedByPin"); }
__attribute__((weak)) bool TChessboard::DoesWhiteMoveExposeOwnKing(const TChessMove& move) { PendingStub("DoesWhiteMoveExposeOwnKing"); }
__attribute__((weak)) bool TChessboard::DoesBlackMoveExposeOwnKing(const TChessMove& move) { PendingStub("DoesBlackMoveExposeOwnKing"); }
__attribute__((weak)) bool TChessboard::DoesWhiteMoveDiscoverCheck(const TChessMove& move) { PendingStub("DoesWhiteMoveDiscoverCheck"); }
__attribute__((weak)) bool TChessboard::CanWhitePieceMoveToSquare(uint8_t pieceSquare, uint8_t target) const { PendingStub("CanWhitePieceMoveToSquare"); }
// Six values of one type in a row: the emptied square's file and rank lead, then the two ends of
// the path. The compiler cannot detect a wrong order.
__attribute__((weak)) bool TChessboard::IsPathClearWithSquareEmptied(int8_t file, int8_t rank, int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("IsPathClearWithSquareEmptied"); }
// Needs just the two squares and leaves the board const, whereas DoesWhiteMoveExposeOwnKing takes
// a whole move and is non-const.
__attribute__((weak)) bool TChessboard::DoesWhiteMoveBreakPin(uint8_t from, uint8_t to) const { PendingStub("DoesWhiteMoveBreakPin"); }
__attribute__((weak)) bool TChessboard::DoesBlackMoveBreakPin(uint8_t from, uint8_t to) const { PendingStub("DoesBlackMoveBreakPin"); }
__attribute__((weak)) bool TChessboard::IsLineBetweenEmpty(uint8_t a, uint8_t b) const { PendingStub("IsLineBetweenEmpty"); }
__attribute__((weak)) uint8_t TChessboard::FirstPieceOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("FirstPieceOnRay"); }
__attribute__((weak)) bool TChessboard::IsSquareUntouchedSinceRoot(uint8_t square) const { PendingStub("IsSquareUntouchedSinceRoot"); }
__attribute__((weak)) bool TChessboard::IsBlackRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("IsBlackRookOrQueenFirstOnRay"); }
__attribute__((weak)) bool TChessboard::IsBlackBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const { PendingStub("IsBlackBishopOrQueenFirstOnRay"); }
// PendingStub's prefix is fixed, so this prints "not implemented yet: TChessboard::TPieceRemoval"
// although the name is a type of its own. The abort comes before construction completes, so no
// object of this form ever exists to be destroyed.
__attribute__((weak)) TPieceRemoval::TPieceRemoval(TChessboard*, uint8_t) { PendingStub("TPieceRemoval"); }
__attribute__((weak)) TTemporaryMove::TTemporaryMove(TChessboard*, uint8_t, uint8_t, uint8_t) { PendingStub("TTemporaryMove"); }
// Empty rather than aborting, as it can run only for an object whose constructor returned, which
// the weak constructor above never does. Constructor and destructor are separate symbols and are
// overridden separately. Replace them together, or a working constructor would be paired with a
// destructor that does nothing.
__attribute__((weak)) TTemporaryMove::~TTemporaryMove() {}
