// Safe checks for either side: a check after which the other side cannot take
// the checking piece at once. Tried moves are played on the stack slot of the
// position's children, so nothing has to be undone; with the wrong side to
// move the searches first let it pass on that slot.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/chess_problem.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace {

bool IsKingStep(const TChessboard& b, const TChessMove& move) {
    return (b.m_aSquares[move.m_nFrom] & 0x5F) == WK && KingDistance(move.m_nFrom, move.m_nTo) == 1;
}

bool IsKingMove(const TChessboard& b, const TChessMove& move) { return (b.m_aSquares[move.m_nFrom] & 0x5F) == WK; }

// The move that produced the position can be undone: what now stands on its
// arrival square is no pawn (colour bits cleared), and it took
// nothing or was a pass. A promotion is reversible by this rule; no earlier
// position can match across it, as the pawn is gone.
bool IsReversible(const TChessboard& p) {
    const TChessboard* parent = p.m_pParent;
    if (!parent) return false;
    const TChessMove& move = p.m_move;
    if ((p.m_aSquares[move.m_nTo & 63] & 0x3F) == PK_PAWN) return false;
    return move.IsNull() || parent->m_aSquares[move.m_nTo & 63] == 0;
}

bool HaveSameBlackCastlingRights(const TChessboard& p0, const TChessboard& e) {
    const TChessboard* root = p0.m_pContext ? p0.m_pContext->m_pRootBoard : nullptr;
    if (!root || root->m_aSquares[60] != BK || !line_repetition::HasBlackKingAndCornerRook(p0) ||
        !line_repetition::HasBlackKingAndCornerRook(e))
        return true;
    const int candidate = line_repetition::BlackCastlingRights(e);
    return candidate == 0 || candidate == line_repetition::BlackCastlingRights(p0);
}

// White to move: the checks of `moves` that Black cannot take at once,
// counted (and copied to `out` when given) up to `stopAt`. With
// OnlyDiscoveringKingMoves a castling check is dropped too: the king's own
// move must uncover the check.
template <bool SkipRepetitions, bool OnlyDiscoveringKingMoves = false, bool PawnByKind = false>
uint8_t CollectSafeChecks(TChessboard& b, const TChessMove* moves, uint8_t count, TChessMove* out, uint8_t stopAt) {
    uint8_t found = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& move = moves[i];
        const bool kingMove = OnlyDiscoveringKingMoves ? IsKingMove(b, move) : IsKingStep(b, move);
        if (kingMove && !b.IsWhiteKingStepDiscoveringCheck(move)) continue;
        TChessboard& child = trial_moves::ChildSlot(b);
        TChessMove played = move;
        if (!child.MakeWhiteMove(played)) continue;
        if (SkipRepetitions && child.IsRepetitionOnPath()) continue;
        if (!(PawnByKind ? forcing_check_lines::IsWhiteCheckSafe(child, move.m_nTo)
                         : child.IsWhiteCheckSafe(move.m_nTo)))
            continue;
        if (out) out[found] = move;
        if (++found == stopAt) break;
    }
    return found;
}

// Black to move: the copy in the children's slot after a black pass, or null
// when Black is in check (no pass can be made).
TChessboard* PassForBlack(const TChessboard& b) {
    TChessboard& copy = trial_moves::ChildSlot(b);
    return copy.MakeBlackNullMoveIfNotInCheck() ? &copy : nullptr;
}

// White to move: the copy after a white pass made only out of check.
TChessboard* PassForWhite(const TChessboard& b) {
    TChessboard& copy = trial_moves::ChildSlot(b);
    return copy.MakeWhiteNullMoveIfNotInCheck() ? &copy : nullptr;
}

// A check is tried on the children's slot: without a board stack, or at its
// last slot, there is none to write.
bool HasChildSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

} // namespace

// ---- The three steps that decide a safe white check ----

bool TChessboard::IsWhiteKingStepDiscoveringCheck(const TChessMove& move) const {
    const int from = move.m_nFrom, king = BlackKingSquare();
    if (from == king || !AreAligned(from, king) || !IsBetweenEmpty(m_aSquares, from, king)) return false;
    const int df = Sign(FileOf(king) - FileOf(from)), dr = Sign(RankOf(king) - RankOf(from));
    const int sf = Sign(FileOf(move.m_nTo) - FileOf(from)), sr = Sign(RankOf(move.m_nTo) - RankOf(from));
    if ((sf == df && sr == dr) || (sf == -df && sr == -dr)) return false; // stays on the line
    const uint8_t behind = FirstOccupiedSquare(m_aSquares, FileOf(from), RankOf(from), -df, -dr);
    if (behind == kNoSquare) return false;
    const uint8_t code = m_aSquares[behind];
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return (code & mask) == mask && !IsBlackPiece(code);
}

namespace {

template <bool PawnByKind>
bool IsPawnThatTakes(uint8_t code) { return PawnByKind ? IsBlackPawnKind(code) : code == BP; }

// The moved piece survives the check. The safe checks of the forcing check
// lines let a black pawn of either marking take en passant; the other
// safe-check searches only an unmarked one (exact code 0x82).
template <bool PawnByKind>
bool IsCheckSafe(TChessboard& b, uint8_t arrival) {
    const int8_t f = int8_t(FileOf(arrival)), r = int8_t(RankOf(arrival));
    const uint8_t king = b.BlackKingSquare();
    const bool nextToKing = KingDistance(king, arrival) == 1;
    if (b.m_nBlackChecker == kNoSquare || b.m_nBlackChecker == arrival) {
        if (nextToKing && !b.IsSquareAttackedByWhite(f, r)) return false;
        uint8_t found;
        if (b.FindUnpinnedBlackAttackerExceptKing(f, r, &found)) return false;
        if (b.m_aSquares[arrival] == WP && r == 3 && b.m_move.m_nFrom == arrival - 16 && b.m_move.m_nTo == arrival &&
            !b.IsWhiteToMove()) {
            if (f > 0 && IsPawnThatTakes<PawnByKind>(b.m_aSquares[arrival - 1]) &&
                !b.DoesBlackMoveExposeOwnKing(MakeMove(uint8_t(arrival - 1), uint8_t(arrival - 8))))
                return false;
            if (f < 7 && IsPawnThatTakes<PawnByKind>(b.m_aSquares[arrival + 1]) &&
                !b.DoesBlackMoveExposeOwnKing(MakeMove(uint8_t(arrival + 1), uint8_t(arrival - 8))))
                return false;
        }
        return true;
    }
    // A discovered or double check: only the king can take the moved piece.
    if (!nextToKing) return true;
    trial_moves::TLiftedSquare lifted(b, king);
    return b.IsSquareAttackedByWhiteScanning(f, r);
}

} // namespace

bool TChessboard::IsWhiteCheckSafe(uint8_t arrival) { return IsCheckSafe<false>(*this, arrival); }

bool forcing_check_lines::IsWhiteCheckSafe(TChessboard& board, uint8_t arrival) {
    return IsCheckSafe<true>(board, arrival);
}

bool TChessboard::IsRepetitionOnPath() const {
    const TChessboard* p = this;
    for (int i = 0; i < 4; ++i) {
        if (!IsReversible(*p)) return false;
        p = p->m_pParent;
    }
    const TChessboard* e = p;
    for (;;) {
        if (std::memcmp(m_aSquares, e->m_aSquares, 64) == 0 && HaveSameBlackCastlingRights(*this, *e)) {
            const uint16_t plies = e->m_shPliesLeft;
            const uint16_t limit = m_pProblem ? m_pProblem->m_shSearchPlies : 0;
            return ((plies ^ m_shPliesLeft) & 1) == 0 && plies != 0 && plies <= limit;
        }
        if (!IsReversible(*e) || !IsReversible(*e->m_pParent)) return false;
        e = e->m_pParent->m_pParent;
    }
}

// ---- White safe-check searches ----

bool TChessboard::HasWhiteSafeCheck() {
    if (!HasChildSlot(*this)) return false;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass && pass->HasWhiteSafeCheck();
    }
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = GenerateWhiteCheckingMoves(moves);
    return CollectSafeChecks<false>(*this, moves, count, nullptr, 1) != 0;
}

bool TChessboard::HasWhiteSafeCheckEx(uint8_t, uint8_t) {
    if (!HasChildSlot(*this)) return false;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass && pass->HasWhiteSafeCheck(); // no repetition test after a pass
    }
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = GenerateWhiteCheckingMoves(moves);
    return CollectSafeChecks<true>(*this, moves, count, nullptr, 1) != 0;
}

uint8_t TChessboard::GenerateWhiteSafeChecks(uint8_t unused, TChessMove* out) {
    if (!HasChildSlot(*this)) return 0;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass ? pass->GenerateWhiteSafeChecks(unused, out) : 0;
    }
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = GenerateWhiteCheckingMoves(moves);
    return CollectSafeChecks<false>(*this, moves, count, out, 0);
}

uint8_t TChessboard::GenerateWhiteSafeChecksNoRepetition(TChessMove* out) {
    if (!HasChildSlot(*this)) return 0;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass ? pass->GenerateWhiteSafeChecks(0, out) : 0;
    }
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = GenerateWhiteCheckingMoves(moves);
    return CollectSafeChecks<true, true, true>(*this, moves, count, out, 0);
}

// ---- Static white safe-check tests: nothing played ----

namespace {

// Legal checks judged as if the moving piece were the checker, with that
// piece lifted off its square.
uint8_t CountStaticSafeChecks(TChessboard& b, uint8_t stopAt) {
    TChessMove moves[2 * kMaxMoves];
    uint8_t count = b.GenerateWhiteCheckingMoves(moves);
    count = b.RemoveIllegalWhiteMoves(moves, count);
    uint8_t found = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& move = moves[i];
        if (IsKingStep(b, move) && !b.IsWhiteKingStepDiscoveringCheck(move)) continue;
        if (b.CanBlackCaptureWithPieceRemoved(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo)), move.m_nFrom))
            continue;
        if (++found == stopAt) break;
    }
    return found;
}

} // namespace

bool TChessboard::HasWhiteSafeCheckStatic(uint8_t, uint8_t) {
    // Nothing is played for White's checks: only the pass needs a slot.
    if (!IsWhiteToMove()) {
        if (!HasChildSlot(*this)) return false;
        TChessboard* pass = PassForBlack(*this);
        return pass && pass->HasWhiteSafeCheckStatic();
    }
    return CountStaticSafeChecks(*this, 1) != 0;
}

uint8_t TChessboard::CountWhiteSafeChecksStatic() {
    if (!IsWhiteToMove()) {
        if (!HasChildSlot(*this)) return 0;
        TChessboard* pass = PassForBlack(*this);
        return pass ? pass->CountWhiteSafeChecksStatic() : 0;
    }
    return CountStaticSafeChecks(*this, 0);
}

// ---- Safe checks of one white piece ----

namespace {

// White to move: the safe checks of the piece on the square.
template <bool SkipRepetitions>
uint8_t CountPieceSafeChecks(TChessboard& b, uint8_t square, uint8_t stopAt) {
    if (square >= 64) return 0;
    TChessMove moves[2 * trial_moves::kPieceRoom + 8];
    const uint8_t count = b.GenerateWhitePieceCheckingMoves(square, moves);
    return CollectSafeChecks<SkipRepetitions>(b, moves, count, nullptr, stopAt);
}

} // namespace

bool TChessboard::HasWhitePieceSafeCheck(uint8_t square) {
    if (!HasChildSlot(*this)) return false;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass && pass->HasWhitePieceSafeCheck(square);
    }
    return CountPieceSafeChecks<false>(*this, square, 1) != 0;
}

bool TChessboard::HasWhitePieceSafeCheckEx(uint8_t square) {
    if (!HasChildSlot(*this)) return false;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass && pass->HasWhitePieceSafeCheck(square); // no repetition test after a pass
    }
    return CountPieceSafeChecks<true>(*this, square, 1) != 0;
}

uint8_t TChessboard::CountWhitePieceSafeChecks(uint8_t square) {
    if (!HasChildSlot(*this)) return 0;
    if (!IsWhiteToMove()) {
        TChessboard* pass = PassForBlack(*this);
        return pass ? pass->CountWhitePieceSafeChecks(square) : 0;
    }
    return CountPieceSafeChecks<false>(*this, square, 0);
}

// ---- Black safe checks ----

namespace {

// Black to move: safe checks counted up to `stopAt`; a check the make-move
// answers with 255 (it refutes at once) counts by itself, and once more
// when its checker is also safe.
uint8_t CountBlackSafeChecksOnMove(TChessboard& b, uint8_t stopAt) {
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = b.GenerateBlackCheckingMoves(moves);
    const uint8_t whiteKing = b.WhiteKingSquare();
    uint8_t found = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255 && ++found == stopAt) return found;
        uint8_t square = child.m_nWhiteChecker;
        uint8_t attacker = kNoSquare;
        if (square == 64) {
            square = moves[i].m_nTo; // double check: only the king can answer
        } else if (square >= 64) {
            continue; // no checker recorded: no square to judge
        } else if (child.FindUnpinnedWhiteAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)),
                                                             &attacker)) {
            continue;
        }
        const bool safe = KingDistance(whiteKing, square) > 1 ||
                          child.FindBlackAttacker(int8_t(FileOf(square)), int8_t(RankOf(square)), &attacker);
        if (safe && ++found == stopAt) return found;
    }
    return found;
}

} // namespace

bool TChessboard::HasBlackSafeCheck() {
    // White in check answers without a search.
    if (IsWhiteToMove() && m_nWhiteChecker != kNoSquare) return true;
    if (!HasChildSlot(*this)) return false;
    if (IsWhiteToMove()) {
        TChessboard* pass = PassForWhite(*this);
        return pass && pass->HasBlackSafeCheck();
    }
    return CountBlackSafeChecksOnMove(*this, 1) != 0;
}

uint8_t TChessboard::CountBlackSafeChecks() {
    if (IsWhiteToMove() && m_nWhiteChecker != kNoSquare) return 1;
    if (!HasChildSlot(*this)) return 0;
    if (IsWhiteToMove()) {
        TChessboard* pass = PassForWhite(*this);
        return pass ? pass->CountBlackSafeChecks() : 0;
    }
    return CountBlackSafeChecksOnMove(*this, 0);
}
