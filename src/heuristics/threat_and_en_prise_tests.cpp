// Tests around a single move: White's mate threat after a black pass, a
// white move that creates one, whether the white piece just moved can be
// won, and the scoring of Black's replies with the test that rejects a
// position at once when one reply is dangerous. Trial positions go to the
// children's slot of the thread's position stack.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

constexpr uint8_t kMarkBits = 64 | 128; // pinned and x-ray marks of the attacker lists

uint8_t ValueOf(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

bool HasRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

} // namespace

// ---- Mate threats ----

bool TChessboard::HasMateInOneAfterBlackPass() {
    if (!HasRoom(*this)) return false;
    TChessboard& copy = trial_moves::ChildSlot(*this);
    // In check Black cannot pass: the test runs on the unchanged copy.
    if (m_nBlackChecker == kNoSquare && !copy.MakeBlackNullMoveIfNotInCheck()) return false;
    return copy.HasMateInOne();
}

bool TChessboard::DoesWhiteThreatenMateInOne() {
    if (!HasRoom(*this) || m_nBlackChecker != kNoSquare) return false;
    TChessboard& pass = trial_moves::ChildSlot(*this);
    return pass.MakeBlackNullMoveIfNotInCheck() && pass.HasMateInOne();
}

bool TChessboard::DoesWhiteThreatenMateInTwo() {
    if (!HasRoom(*this) || m_nBlackChecker != kNoSquare) return false;
    TChessboard& pass = trial_moves::ChildSlot(*this);
    if (!pass.MakeBlackNullMoveIfNotInCheck()) return false;
    if (pass.HasMateInOne()) return true;
    if (pass.m_shPliesLeft <= 1) return false;
    if (pass.m_shPliesLeft <= 3) return pass.IsMateInTwo();
    TChessboard& capped = m_pContext->m_aBoardStack[pass.m_shPliesLeft];
    capped = pass;
    capped.m_pParent = pass.m_pParent;
    capped.m_shPliesLeft = 3;
    return capped.IsMateInTwo();
}

bool TChessboard::HasWhiteMoveThreateningMateInOne() {
    if (!HasRoom(*this) || !IsWhiteToMove()) return false;
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (child.MakeWhiteMove(moves[i]) && child.DoesWhiteThreatenMateInOne()) return true;
    }
    return false;
}

// ---- The white piece just moved ----

bool TChessboard::IsMovedWhitePieceEnPrise() {
    if (!m_pParent) return false;
    const uint8_t to = m_move.m_nTo;
    const uint8_t mover = m_aSquares[to];
    if (!IsWhitePiece(mover) || (mover & 0x1F) == PK_KING) return false;
    const uint8_t moverValue = ValueOf(mover);
    // It won more than it can lose.
    if (ValueOf(m_pParent->m_aSquares[to]) > moverValue) return false;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    uint8_t attackers[40];
    const uint8_t na = ListUnpinnedBlackAttackers(f, r, attackers);
    if (na == 0) return false;
    for (uint8_t i = 0; i < na; ++i)
        if (ValueOf(m_aSquares[attackers[i] & 63]) < moverValue) return true;
    if (na == 1 && KingDistance(WhiteKingSquare(), to) == 1) return false;
    uint8_t defenders[40];
    const bool kingAttacks = m_aSquares[attackers[0] & 63] == BK;
    const uint8_t nd = na == 1 && kingAttacks ? ListWhiteAttackersWithXRaysExceptKing(f, r, defenders)
                                              : ListUnpinnedWhiteAttackersWithXRaysExceptKing(f, r, defenders);
    if (nd == 0) return true;
    if (nd >= na) return false;
    // More attackers than defenders: the dearest attacker against the
    // cheapest defender.
    int dearest = -1, cheapest = -1;
    for (uint8_t i = 0; i < na; ++i) {
        if (attackers[i] & kMarkBits) continue;
        const int v = ValueOf(m_aSquares[attackers[i]]);
        if (v > dearest) dearest = v;
    }
    for (uint8_t i = 0; i < nd; ++i) {
        if (defenders[i] & 64) continue; // pinned
        const int v = ValueOf(m_aSquares[defenders[i] & 63]);
        if (cheapest < 0 || v < cheapest) cheapest = v;
    }
    return dearest >= 0 && cheapest >= 0 && dearest <= cheapest;
}

// ---- Scoring Black's replies ----

namespace {

// The black piece on s gives the check (or stands beside the white king):
// it is harmless only when the king can take it or a white piece can.
bool IsBlackHeavyPieceAnswered(TChessboard& b, uint8_t s, bool anyTaker) {
    const uint8_t king = b.WhiteKingSquare();
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    if (KingDistance(king, s) == 1) {
        trial_moves::TLiftedSquare lifted(b, king);
        if (!b.IsSquareAttackedByBlack(f, r)) return true;
    }
    uint8_t taker;
    return anyTaker && b.FindUnpinnedWhiteAttackerExceptKing(f, r, &taker) != 0;
}

} // namespace

bool TChessboard::IsBlackReplyDangerous() { return IsBlackReplyDangerousImpl(false); }

// The guard-pawn form adds one rule after those about checks: the pawn that
// guards the key square moved and White has no mate at once.
bool TChessboard::IsBlackReplyDangerousGuardPawn() { return IsBlackReplyDangerousImpl(true); }

bool TChessboard::IsBlackReplyDangerousImpl(bool bGuardPawn) {
    const uint8_t to = m_move.m_nTo;
    const uint8_t moved = m_aSquares[to];
    if (HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && m_pContext && m_pContext->m_bStrictKingOnEdge && moved == BK &&
        !HasMateInOne())
        return true;
    if (m_move.PromotionKind() == PK_QUEEN) {
        uint8_t capturers[40];
        if (ListLegalWhiteCapturers<1>(int8_t(FileOf(to)), int8_t(RankOf(to)), capturers) == 0 && !HasMateInOne())
            return true;
    }
    const uint8_t checker = m_nWhiteChecker;
    if (checker == 64) return true;
    if (checker != kNoSquare && moved == BR) {
        if (checker == to ? !IsBlackHeavyPieceAnswered(*this, to, true) : !IsBlackHeavyPieceAnswered(*this, to, false))
            return true;
    }
    if (bGuardPawn && m_pContext && m_pContext->m_nKeySquareDefenderSquare != 0 &&
        m_move.m_nFrom == m_pContext->m_nKeySquareDefenderSquare && !HasMateInOne())
        return true;
    if (m_aPieceCounts[PC_WQ] == 0) return true;
    const int heavy = m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR];
    if (KingDistance(WhiteKingSquare(), BlackKingSquare()) > 3 && heavy >= 1) {
        if (heavy >= 2) return true;
        const uint8_t code = m_aPieceCounts[PC_BR] ? BR : BQ;
        uint8_t s = 0;
        while (s < 64 && m_aSquares[s] != code) ++s;
        if (s < 64) {
            const bool checksOrQuiet = checker == kNoSquare || checker == s;
            if (!IsBlackHeavyPieceAnswered(*this, s, checksOrQuiet)) return true;
        }
    }
    return IsRepetitionOnPath();
}

uint8_t TChessboard::ScoreBlackRepliesForEscape(uint8_t count, TChessMove* replies) {
    return ScoreBlackRepliesForEscapeImpl(count, replies, false);
}

uint8_t TChessboard::ScoreBlackRepliesForEscapeGuardPawn(uint8_t count, TChessMove* replies) {
    return ScoreBlackRepliesForEscapeImpl(count, replies, true);
}

uint8_t TChessboard::ScoreBlackRepliesForEscapeImpl(uint8_t count, TChessMove* replies, bool bGuardPawn) {
    if (!HasRoom(*this)) return 0;
    uint8_t accepted = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& reply = replies[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = reply;
        const uint8_t made = child.MakeBlackMove(played, false);
        if (made == 0) {
            reply.m_nScore = 127;
            continue;
        }
        if (made == 255) return 255;
        ++accepted;
        if (child.IsBlackReplyDangerousImpl(bGuardPawn)) return 255;
        const bool check = child.m_nWhiteChecker != kNoSquare;
        if (check && !child.CanWhiteParryCheck()) {
            reply.m_nScore = -128;
            continue;
        }
        int score = -int(ValueOf(m_aSquares[reply.m_nTo]));
        if (check) --score;
        if (reply.PromotionKind() != 0) score -= reply.PromotionKind() == PK_QUEEN ? 2 : 1;
        const uint8_t moving = m_aSquares[reply.m_nFrom];
        if (moving == BK) {
            score += 8 * (BlackKingEdgeDistance() - child.BlackKingEdgeDistance());
        } else if (moving > BP && IsBlackPiece(moving)) { // exact code: above 130
            uint8_t capturers[40];
            if (child.CanUnpinnedWhitePawnTakeOn(reply.m_nTo) ||
                child.ListLegalWhiteCapturers<1>(int8_t(FileOf(reply.m_nTo)), int8_t(RankOf(reply.m_nTo)), capturers))
                ++score;
        }
        reply.m_nScore = int8_t(std::clamp(score, -127, 126));
    }
    // Runs at every black node: the stable sort of the library takes a heap
    // buffer, this one none.
    SortMovesByScore(replies, replies + count);
    return accepted;
}
