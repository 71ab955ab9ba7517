// Black's freedom if White did nothing: which black pieces could move, and
// whether such a move would lose the piece at once or allow a mate. With
// White to move, White passes first on the thread's position stack; the
// trial moves go to the slot below. Nothing is undone: the slots are scratch.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

enum class TGroup { All, NonPawns, Officers };
enum class TRule { AvoidsMateInOne, AvoidsMateInFour, NotWon, NoMateNotWon, NoMateNoPromotionNotWon, AnyLegal };

struct TWalk {
    TGroup m_group;
    TRule m_rule;
    uint8_t m_nLimit;            // 0: no limit
    bool m_bToleratesDoubtful;   // the first doubtful piece is not counted, later ones are
    bool m_bStoresOfficer;       // the officer counters note the square they count
    bool m_bUnfiltered;          // the list form tries every generated move
    TSquareList* m_pList;
};

bool InGroup(uint8_t code, TGroup group) {
    if (!IsBlackPiece(code)) return false;
    const uint8_t kind = code & 0x1F;
    switch (group) {
    case TGroup::NonPawns: return kind != PK_PAWN;
    case TGroup::Officers: return kind != PK_PAWN && kind != PK_KING;
    default: return true;
    }
}

enum class TVerdict { Passes, FailsOnlyAsWon, Fails };

// The rule on the position after the black move (White to move).
TVerdict Judge(TChessboard& child, TRule rule) {
    switch (rule) {
    case TRule::AvoidsMateInOne: return child.HasMateInOne() ? TVerdict::Fails : TVerdict::Passes;
    case TRule::AvoidsMateInFour: return child.IsMateInFour() ? TVerdict::Fails : TVerdict::Passes;
    case TRule::NotWon: return child.CanLastMovedPieceBeWon() ? TVerdict::FailsOnlyAsWon : TVerdict::Passes;
    case TRule::NoMateNotWon:
        if (child.HasMateInOne()) return TVerdict::Fails;
        return child.CanLastMovedPieceBeWon() ? TVerdict::FailsOnlyAsWon : TVerdict::Passes;
    case TRule::NoMateNoPromotionNotWon:
        if (child.HasMateInOne() || child.CanWhiteForcePromotion()) return TVerdict::Fails;
        return child.CanLastMovedPieceBeWon() ? TVerdict::FailsOnlyAsWon : TVerdict::Passes;
    default: return TVerdict::Passes;
    }
}

// Whether a 255 answer (the reply refutes at once) lets the piece count.
bool RefutationCounts(TRule rule) { return rule == TRule::AvoidsMateInOne || rule == TRule::AvoidsMateInFour; }

enum class TPiece { Counts, Doubtful, Skipped };

TPiece ExaminePiece(TChessboard& b, uint8_t square, const TWalk& walk, bool passedInCheck) {
    TChessMove moves[2 * trial_moves::kPieceRoom];
    uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    const bool filter = passedInCheck || !walk.m_bUnfiltered;
    if (filter) n = b.RemoveIllegalBlackMoves(moves, n);
    if (n == 0) return TPiece::Skipped;
    if (passedInCheck || walk.m_rule == TRule::AnyLegal) return TPiece::Counts;
    if (b.m_shPliesLeft == 0) return TPiece::Counts; // no ply left to try a move: Black is not held
    bool wonOnly = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255) {
            if (RefutationCounts(walk.m_rule)) return TPiece::Counts;
            if (walk.m_bToleratesDoubtful) return TPiece::Doubtful;
            continue;
        }
        const TVerdict v = Judge(child, walk.m_rule);
        if (v == TVerdict::Passes) return TPiece::Counts;
        wonOnly = wonOnly || v == TVerdict::FailsOnlyAsWon;
    }
    return walk.m_bToleratesDoubtful && wonOnly ? TPiece::Doubtful : TPiece::Skipped;
}

uint8_t Walk(TChessboard& b, const TWalk& walk) {
    if (!b.m_pContext || !b.m_pContext->m_aBoardStack || b.m_shPliesLeft >= kBoardStackSize) return 0;
    if (b.IsWhiteToMove()) {
        TChessboard& pass = trial_moves::ChildSlot(b);
        if (!pass.MakeWhiteNullMove()) return 0;
        return Walk(pass, walk);
    }
    const TChessboard* parent = b.m_pParent;
    const bool passedInCheck = parent && b.m_move.m_nFrom == b.m_move.m_nTo && parent->m_nWhiteChecker < 64;
    const uint8_t checker = passedInCheck ? parent->m_nWhiteChecker : kNoSquare;
    uint8_t count = 0;
    bool doubtfulSeen = false;
    for (int s = 0; s < 64; ++s) {
        if (!InGroup(b.m_aSquares[s], walk.m_group)) continue;
        TPiece verdict = s == checker ? TPiece::Counts : ExaminePiece(b, uint8_t(s), walk, passedInCheck);
        if (verdict == TPiece::Doubtful) {
            verdict = doubtfulSeen ? TPiece::Counts : TPiece::Skipped;
            doubtfulSeen = true;
        }
        if (verdict != TPiece::Counts) continue;
        if (walk.m_pList) walk.m_pList->Insert(uint8_t(s));
        if (walk.m_bStoresOfficer) b.m_pContext->m_nMobileBlackOfficerSquare = uint8_t(s);
        if (++count == walk.m_nLimit) break;
    }
    return count;
}

// Black to move: the piece's moves that are answered 255, or after which it
// is not won, White cannot take the queen on the diagonal it left, and White
// has no mate in one.
uint8_t CountSavingMoves(TChessboard& b, uint8_t square) {
    TChessMove moves[2 * trial_moves::kPieceRoom];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        const uint8_t made = child.MakeBlackMove(moves[i], false);
        if (made == 0) continue;
        if (made == 255 || (!child.CanLastMovedPieceBeWon() && !child.CanWhiteTakeBlackQueenOnVacatedDiagonal() &&
                            !child.HasMateInOne()))
            ++count;
    }
    return count;
}

bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// White to move: no king move leaves Black without a safe check.
bool IsWhiteKingTrappedWhiteToMove(TChessboard& b) {
    if (b.m_nWhiteChecker == kNoSquare && !b.HasBlackSafeCheck()) return false;
    TChessMove moves[2 * trial_moves::kPieceRoom];
    const uint8_t n = b.GenerateWhitePieceMoves(b.WhiteKingSquare(), moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(b);
        if (child.MakeWhiteMove(moves[i]) && !child.HasBlackSafeCheck()) return false;
    }
    return true;
}

} // namespace

uint8_t TChessboard::ListBlackPiecesAvoidingMateInOne(TSquareList* pList) {
    return Walk(*this, {TGroup::All, TRule::AvoidsMateInOne, 0, false, false, true, pList});
}

uint8_t TChessboard::HasBlackOfficerMoveAvoidingMateInFour() {
    return Walk(*this, {TGroup::Officers, TRule::AvoidsMateInFour, 1, false, false, false, nullptr});
}

uint8_t TChessboard::HasBlackOfficerSafeMove() {
    return Walk(*this, {TGroup::Officers, TRule::NotWon, 1, true, false, false, nullptr});
}

uint8_t TChessboard::CountBlackPiecesWithSafeMoveUpToThree() {
    return Walk(*this, {TGroup::NonPawns, TRule::NoMateNotWon, 3, true, false, false, nullptr});
}

// Counted in full: the king-edge rule compares the count with up to 3.
uint8_t TChessboard::CountBlackMenAvoidingMateInOne() {
    return Walk(*this, {TGroup::NonPawns, TRule::AvoidsMateInOne, 127, false, false, false, nullptr});
}

uint8_t TChessboard::CountMobileBlackOfficersUpToOne() {
    return Walk(*this, {TGroup::Officers, TRule::AnyLegal, 1, false, true, false, nullptr});
}

uint8_t TChessboard::CountMobileBlackOfficersUpToTwo() {
    return Walk(*this, {TGroup::Officers, TRule::AnyLegal, 2, false, true, false, nullptr});
}

uint8_t TChessboard::CountBlackOfficersWithSafeMove() {
    return Walk(*this, {TGroup::Officers, TRule::NoMateNoPromotionNotWon, 127, true, false, false, nullptr});
}


uint8_t TChessboard::CountBlackPieceSavingMoves(uint8_t square) {
    if (!HasStackRoom(*this) || IsWhiteToMove()) return 0;
    return CountSavingMoves(*this, square);
}

uint8_t TChessboard::CountBlackPieceSavingMovesOrWhiteEvasions(uint8_t square) {
    if (!HasStackRoom(*this)) return 0;
    if (!IsWhiteToMove()) return CountSavingMoves(*this, square);
    if (m_nWhiteChecker == kNoSquare) {
        TChessboard& pass = trial_moves::ChildSlot(*this);
        if (!pass.MakeWhiteNullMove()) return 0;
        return pass.CountBlackPieceSavingMoves(square);
    }
    TChessMove evasions[kMaxMoves];
    const uint8_t n = GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(evasions[i])) continue;
        if (evasions[i].m_nTo == square || child.CountBlackPieceSavingMoves(square) == 0) return 0;
    }
    return 1;
}

bool TChessboard::IsWhiteKingTrapped() {
    if (!HasStackRoom(*this)) return false;
    if (IsWhiteToMove()) return IsWhiteKingTrappedWhiteToMove(*this);
    if (m_nBlackChecker != kNoSquare) return false;
    TChessboard& pass = trial_moves::ChildSlot(*this);
    if (!pass.MakeBlackNullMoveIfNotInCheck() || !HasStackRoom(pass)) return false;
    return IsWhiteKingTrappedWhiteToMove(pass);
}
