// Does a black piece still have a move that neither throws material away nor
// allows a quick mate? Each move is played on the child slot of the position;
// the position itself is left as found.
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

using trial_moves::ChildSlot;

namespace {

// The kinds differ in what they forgive. Plain is the base test, KeepingPiece also asks
// IsLastMovedPieceWinnable, and PawnSafe adds a check of pawn pushes. OrCounterplay accepts a loss
// if Black keeps counterplay, and Lenient ignores the loss of a moved pawn.
enum class TSoundness : uint8_t { Plain, KeepingPiece, PawnSafe, OrCounterplay, Lenient };

// Room on the stack for a child and for the mate-in-one test below it.
inline bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 2 && b.m_shPliesLeft < kBoardStackSize;
}

// A pawn changes file only when it captures, so the second test also finds en passant, where the
// destination square is empty.
inline bool IsCaptureOrSidewaysPawnMove(const TChessboard& b, const TChessMove& m) {
    if (IsWhitePiece(b.m_aSquares[m.m_nTo])) return true;
    return IsBlackPawnKind(b.m_aSquares[m.m_nFrom]) && FileOf(m.m_nFrom) != FileOf(m.m_nTo);
}

// True means the move just played into child does not count as sound. Whatever the kind, a mate in
// one for White rejects it.
bool IsRejected(TChessboard& child, TSoundness kind, bool pawn) {
    switch (kind) {
    case TSoundness::Plain:
        return child.CanLastMovedPieceBeWon() || child.CanWhiteTakeBlackQueenOnVacatedDiagonal() ||
               child.HasMateInOne();
    case TSoundness::KeepingPiece:
    case TSoundness::PawnSafe:
        return child.CanLastMovedPieceBeWon() || child.CanWhiteTakeBlackQueenOnVacatedDiagonal() ||
               child.HasMateInOne() || child.IsLastMovedPieceWinnable();
    case TSoundness::OrCounterplay: {
        const bool lost = child.CanLastMovedPieceBeWon() || child.CanWhiteTakeBlackQueenOnVacatedDiagonal();
        // The counterplay search runs only once some loss has been found. It plays its moves on
        // slots below child, so child is still intact for the mate test that follows.
        if ((lost || child.IsLastMovedPieceWinnable()) && !child.DoesBlackKeepCounterplayAfterEveryWhiteMove())
            return true;
        return child.HasMateInOne();
    }
    case TSoundness::Lenient:
        if (child.CanWhiteTakeBlackQueenOnVacatedDiagonal() || child.HasMateInOne()) return true;
        return !pawn && (child.CanLastMovedPieceBeWon() || child.IsLastMovedPieceWinnable());
    }
    return false;
}

// A pawn push that White's pawn could answer on the destination, with two
// white attackers there and no black guard, is no sound move.
bool IsPawnMoveSafe(const TChessboard& before, const TChessboard& child, const TChessMove& m) {
    // Captures pass at once; only straight pushes are examined. The white pawn's capture is asked
    // of the position before the push, the attackers and guards of the position after it.
    if (FileOf(m.m_nFrom) != FileOf(m.m_nTo)) return true;
    const int8_t f = int8_t(FileOf(m.m_nTo)), r = int8_t(RankOf(m.m_nTo));
    if (!before.CanWhitePawnCaptureOnSquare(f, r)) return true;
    uint8_t attackers[32];
    if (child.ListUnpinnedWhiteAttackersWithXRays(f, r, attackers) < 2) return true;
    // A guard by the black king alone does not count. A push to a square covered by a white pawn
    // and a rook is unsafe unless another black piece protects it.
    return child.IsSquareAttackedByBlackExceptKing(f, r);
}

// Stops at the first move that passes all tests, and a piece without any candidate move gives
// false. Each try reuses the same child slot, so child holds only the latest move.
bool HasSoundMove(TChessboard& b, uint8_t square, bool capturesOnly, TSoundness kind) {
    if (!HasRoom(b)) return true; // no room to look: the piece is not held
    const bool pawn = IsBlackPawnKind(b.m_aSquares[square]);
    // The push test asks for the exact code BP, while the pawn flag above covers all black pawn
    // kinds.
    const bool pawnTest =
        b.m_aSquares[square] == BP && (kind == TSoundness::PawnSafe || kind == TSoundness::OrCounterplay);
    TChessMove moves[kMaxMoves];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        if (capturesOnly && !IsCaptureOrSidewaysPawnMove(b, moves[i])) continue;
        TChessMove move = moves[i];
        TChessboard& child = ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        // A reply that ends the line (255) counts as a sound move without further tests.
        if (made == 255) return true;
        if (IsRejected(child, kind, pawn)) continue;
        if (pawnTest && !IsPawnMoveSafe(b, child, move)) continue;
        return true;
    }
    return false;
}

// Black to move after a pass White made while in check: the checking piece
// stands for a move of its own.
bool IsPassOutOfCheck(const TChessboard& b) {
    // A pass is recognised by equal from and to squares.
    return b.m_pParent && b.m_move.m_nFrom == b.m_move.m_nTo && b.m_pParent->m_nWhiteChecker != kNoSquare;
}

// Asks for legality only, with no look at material or mate. This serves the case where White
// passed while in check.
bool HasLegalPseudoMove(TChessboard& b, uint8_t square, bool capturesOnlyForPawn) {
    TChessMove moves[kMaxMoves];
    uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    if (capturesOnlyForPawn && IsBlackPawnKind(b.m_aSquares[square])) {
        uint8_t kept = 0;
        for (uint8_t i = 0; i < n; ++i)
            if (IsCaptureOrSidewaysPawnMove(b, moves[i])) moves[kept++] = moves[i];
        n = kept;
    }
    return n != 0 && b.RemoveIllegalBlackMoves(moves, n) != 0;
}

} // namespace

bool TChessboard::HasBlackPieceSoundMove(uint8_t square, bool capturesOnly) {
    return HasSoundMove(*this, square, capturesOnly, TSoundness::Plain);
}

bool TChessboard::HasBlackPieceSoundMoveKeepingPiece(uint8_t square, bool capturesOnly) {
    return HasSoundMove(*this, square, capturesOnly, TSoundness::KeepingPiece);
}

bool TChessboard::HasBlackPieceSoundMovePawnSafe(uint8_t square, bool capturesOnly) {
    return HasSoundMove(*this, square, capturesOnly, TSoundness::PawnSafe);
}

bool TChessboard::HasBlackPieceSoundMoveOrCounterplay(uint8_t square, bool capturesOnly) {
    return HasSoundMove(*this, square, capturesOnly, TSoundness::OrCounterplay);
}

bool TChessboard::HasBlackPieceSoundMoveLenient(uint8_t square) {
    return HasSoundMove(*this, square, false, TSoundness::Lenient);
}

// With White to move, the question is put after a pass if White is not in check. In check a pass
// is no option, so every playable evasion must leave the piece on the board with a sound move. One
// evasion that captures it or leaves it none gives 0, and no evasions at all give 1.
uint8_t TChessboard::CanBlackPieceMoveSoundly(uint8_t square) {
    if (!IsWhiteToMove()) return HasBlackPieceSoundMoveLenient(square) ? 1 : 0;
    if (!HasRoom(*this)) return 1;
    if (m_nWhiteChecker == kNoSquare) {
        TChessboard& pass = ChildSlot(*this);
        if (!pass.MakeWhiteNullMove()) return 1;
        return pass.HasBlackPieceSoundMoveLenient(square) ? 1 : 0;
    }
    TChessMove evasions[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove move = evasions[i];
        if (!child.MakeWhiteMove(move)) continue;
        if (move.m_nTo == square || !child.HasBlackPieceSoundMoveLenient(square)) return 0;
    }
    return 1;
}

// Despite the name, a move must normally be sound in the Plain sense; mere legality is enough only
// after a pass out of check. With White to move, the answer comes from the position after a pass.
uint8_t TChessboard::HasBlackLegalMove() {
    if (IsWhiteToMove()) {
        if (!HasRoom(*this)) return 1;
        TChessboard& pass = ChildSlot(*this);
        if (!pass.MakeWhiteNullMove()) return 1;
        return pass.HasBlackLegalMove();
    }
    const bool special = IsPassOutOfCheck(*this);
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackPiece(m_aSquares[s])) continue;
        if (special) {
            // The checking piece counts without generating its moves.
            if (s == m_pParent->m_nWhiteChecker || HasLegalPseudoMove(*this, s, false)) return 1;
        } else if (HasBlackPieceSoundMove(s, false)) {
            return 1;
        }
    }
    return 0;
}

// Counts pieces, not moves. Pawns count only through captures, so a pawn that can merely push is
// left out, in both the special and the normal case.
uint8_t TChessboard::CountBlackPiecesWithSoundMove() {
    if (IsWhiteToMove() && HasRoom(*this)) {
        TChessboard& pass = ChildSlot(*this);
        if (pass.MakeWhiteNullMove()) return pass.CountBlackPiecesWithSoundMove();
    }
    // Every black piece is counted here, in line with the other tests, which answer yes when they
    // cannot look.
    if (!HasRoom(*this)) { // no room to look: no piece counts as held
        uint8_t pieces = 0;
        for (uint8_t s = 0; s < 64; ++s) pieces += IsBlackPiece(m_aSquares[s]) ? 1 : 0;
        return pieces;
    }
    const bool special = IsPassOutOfCheck(*this);
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code)) continue;
        if (special) {
            if (s == m_pParent->m_nWhiteChecker || HasLegalPseudoMove(*this, s, true)) ++count;
        } else if (HasBlackPieceSoundMoveOrCounterplay(s, IsBlackPawnKind(code))) {
            ++count;
        }
    }
    return count;
}

// One white move is enough to deny counterplay: after it the black king must have no flight
// square, or no move that avoids mate in one, and EvaluateBlackImmediateCapture(1) must return 0.
// If White has no playable move, Black keeps counterplay.
bool TChessboard::DoesBlackKeepCounterplayAfterEveryWhiteMove() {
    // Without room for the white move, Black's reply and White's mate below
    // it, Black is taken to keep counterplay.
    if (!HasRoom(*this) || m_shPliesLeft < 3) return true;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    if (n < 0) return true;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = ChildSlot(*this);
        TChessMove move = moves[i];
        if (!child.MakeWhiteMove(move)) continue;
        const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(child);
        // The king's moves are tried only when it has flights, since without them the king is
        // already held.
        const bool held = flights == 0 || !child.HasBlackPieceMoveAvoidingMateInOne(child.BlackKingSquare());
        if (held && child.EvaluateBlackImmediateCapture(1) == 0) return false;
    }
    return true;
}
