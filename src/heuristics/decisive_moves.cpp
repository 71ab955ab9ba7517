// The inner levels of the white-king placement test: after the king was put
// on a square and Black made a move, does White (to move) still win? A
// ladder of four strengths, the black defence tests beneath it and the pin
// test that filters Black's pawn moves. Everything runs on the stack slots
// below the position, which is left as it was found.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/king_placement.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"

namespace {

constexpr int kListSize = 2 * kMaxMoves;

// The tests play moves on the slots below the position: without them
// nothing is claimed (writing past the stack would corrupt it).
bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 &&
           b.m_shPliesLeft < kBoardStackSize;
}

TChessboard* PlayWhite(TChessboard& b, const TChessMove& move) {
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove m = move;
    return child.MakeWhiteMove(m) ? &child : nullptr;
}

// Black's move on the next slot; the make-move's verdict (0 refused, 255
// White can no longer win) goes to `result`.
TChessboard* PlayBlack(TChessboard& b, const TChessMove& move, uint8_t& result) {
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove m = move;
    result = child.MakeBlackMove(m, false);
    return result ? &child : nullptr;
}

// A copy of the position with fewer plies left, in the next slot and with the
// same parent, so that a deep position can run a short search.
TChessboard& CappedCopy(TChessboard& b, uint16_t plies) {
    TChessboard& copy = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    copy = b;
    copy.m_shPliesLeft = plies;
    return copy;
}

bool IsOfficer(uint8_t code) {
    return (code & 0x1F) >= 4;
}

uint8_t FromOf(uint32_t move) {
    return uint8_t(move & 0xFF);
}
uint8_t ToOf(uint32_t move) {
    return uint8_t((move >> 8) & 0xFF);
}

// White to move after Black's reply: the storing short searches by the
// plies left (a copy with nine plies when deeper).
bool IsReplyMatedByStoringSearch(TChessboard& d) {
    const uint16_t q = d.m_shPliesLeft;
    if (q == 1) return d.HasMateInOne();
    if (q <= 3) return d.FindMateInTwoAndStore();
    if (q <= 5) return d.FindMateInThreeByForcingMovesAndStore();
    if (q <= 9) return d.FindForcingMateInFiveAndStore();
    return CappedCopy(d, 9).FindForcingMateInFiveAndStore();
}

// Black's pawn has just checked the white king from a square Black does not
// guard: the king may take it, so the pawn's square is judged for the king.
template <int K>
bool IsPawnCheckAnswered(TChessboard& d, const TChessMove& reply, TSquareList* pList) {
    const uint8_t to = reply.m_nTo;
    if (d.m_aSquares[to] != BP || d.m_nWhiteChecker != to) return false;
    const int8_t f = int8_t(FileOf(to)), r = int8_t(RankOf(to));
    if (d.IsSquareAttackedByBlack(f, r)) return false;
    const TChessboard saved = d;
    d.m_aSquares[to] = 0;
    --d.m_aPieceCounts[PC_BP];
    const TTrackedPieceRecord record = d.m_pContext->m_trackedPiece;
    constexpr int kTest = K == 2 ? 1 : 0;
    const bool answered = TestWhiteKingSquare<kTest>(d, f, r, record, pList, nullptr) != 0;
    d = saved;
    return answered;
}

// The tracked piece's two squares as the move whose quiet moves the verdict
// on Black's other replies exempts; none without a record.
const TChessMove* ExemptMove(const TTrackedPieceRecord* pRecord, TChessMove& storage) {
    if (!pRecord) return nullptr;
    storage = TrackedSquaresAsMove(*pRecord);
    return &storage;
}

// The capture phase: 1 some capture wins, 0 none does.
template <int K> bool HasWinningCapture(TChessboard& b, TSquareList* pList, const TTrackedPieceRecord* pRecord) {
    TChessMove exemptStorage{};
    const TChessMove* pExempt = ExemptMove(pRecord, exemptStorage);
    const uint8_t blackKing = b.BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(b.m_aSquares[s])) continue;
        TChessMove captures[kListSize];
        const uint8_t n = b.GenerateWhitePiecePseudoMoves(uint8_t(s), captures);
        for (uint8_t i = 0; i < n; ++i) {
            const TChessMove w = captures[i];
            const uint8_t t = w.m_nTo;
            const bool tookOfficer = IsOfficer(b.m_aSquares[t]) && IsBlackPiece(b.m_aSquares[t]);
            TChessboard* c = PlayWhite(b, w);
            if (!c) continue;
            const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
            if (c->m_nBlackChecker == kNoSquare) {
                if (!tookOfficer) continue;
                if (KingDistance(t, blackKing) <= 1 && !c->IsSquareAttackedByWhite(tf, tr))
                    continue;
                uint8_t attacker = kNoSquare;
                if (c->FindUnpinnedBlackAttackerExceptKing(tf, tr, &attacker) != 0) continue;
            }
            if (c->m_shPliesLeft == 0) continue; // no ply for Black's reply
            TChessMove replies[kListSize];
            const int count = trial_moves::GenerateBlackMoves(*c, replies);
            if (count < 0) continue;
            bool someTested = false, fails = false;
            int othersMated = -1; // Black's other replies after W, asked once
            for (int j = 0; j < count && !fails; ++j) {
                const uint8_t reached = c->m_aSquares[replies[j].m_nTo];
                const bool replyTookOfficer = IsWhitePiece(reached) && IsOfficer(reached) && !replies[j].IsNull();
                uint8_t made = 0;
                TChessboard* d = PlayBlack(*c, replies[j], made);
                if (made == 0) continue;
                if (made == 255) {
                    fails = true;
                    break;
                }
                if (IsPawnCheckAnswered<K>(*d, replies[j], pList)) continue;
                someTested = true;
                if (IsReplyMatedByStoringSearch(*d)) continue;
                if constexpr (K == 0) {
                    if (tookOfficer && d->SearchMateWithRegister()) continue;
                }
                if (tookOfficer && !replyTookOfficer) {
                    // Played on C's child slot, where D stood: D is done with.
                    if (othersMated < 0) othersMated = c->AreOtherBlackRepliesMated(pExempt) ? 1 : 0;
                    if (othersMated) continue;
                }
                fails = true;
            }
            if (fails) continue;
            if (someTested || c->m_nBlackChecker != kNoSquare) return true;
        }
    }
    return false;
}

// Black's last move took a piece (a pass takes nothing).
bool WasLastMoveCapture(const TChessboard& b) {
    if (!b.m_pParent || b.m_move.IsNull()) return false;
    return b.m_pParent->m_aSquares[b.m_move.m_nTo] != 0;
}

template <int K>
bool HasDecisiveMove(TChessboard& b, uint32_t blackMove, TSquareList* pList, const TTrackedPieceRecord* pRecord) {
    // Asked with Black to move, White's moves would be generated for the wrong side.
    if (!HasStackRoom(b) || !b.IsWhiteToMove()) return false;
    if (b.IsMateWithinNinePlies()) return true;
    if constexpr (K <= 2) {
        if (HasWinningCapture<K>(b, pList, pRecord)) return true;
    }
    if (WasLastMoveCapture(b)) return false;
    TChessMove moves[kListSize];
    const int count = trial_moves::GenerateWhiteMoves(b, moves);
    if (count < 0) return false;
    const uint8_t king = b.WhiteKingSquare();
    bool result = false;
    TChessMove exemptStorage{};
    const TChessMove* pExempt = ExemptMove(pRecord, exemptStorage);
    for (int i = 0; i < count; ++i) {
        const uint8_t captured = b.m_aSquares[moves[i].m_nTo];
        const bool tookOfficer = IsBlackPiece(captured) && IsOfficer(captured);
        TChessboard* e = PlayWhite(b, moves[i]);
        if (!e) continue;
        if (tookOfficer && e->AreOtherBlackRepliesMated(pExempt)) return true;
        const bool defended = K == 3 ? e->HasBlackDefenceAgainstMateInTwo(blackMove)
                                     : e->HasBlackDefenceAgainstMateInThree(blackMove);
        if (defended) continue;
        if (!pList) return true;
        result = true;
        if (moves[i].m_nFrom == king) pList->Insert(moves[i].m_nTo);
    }
    return result;
}

// Black to move: some reply other than the return of the last black move
// escapes the short mate of the given depth.
template <bool ThreeMoves> bool HasBlackDefence(TChessboard& b, uint32_t blackMove) {
    // Without room, or asked for the wrong side, Black is not proven lost.
    if (!HasStackRoom(b) || b.IsWhiteToMove()) return true;
    TChessMove replies[kListSize];
    const int count = trial_moves::GenerateBlackMoves(b, replies);
    if (count < 0) return true;
    const uint8_t mFrom = FromOf(blackMove), mTo = ToOf(blackMove);
    bool anyReply = false;
    for (int i = 0; i < count; ++i) {
        const TChessMove reply = replies[i];
        uint8_t made = 0;
        TChessboard* d = PlayBlack(b, reply, made);
        if (made == 0) continue;
        anyReply = true;
        // Taking the last move back is never a defence.
        if (reply.m_nFrom == mTo && reply.m_nTo == mFrom) continue;
        if (made == 255) return true;
        if (d->HasMateInOne()) continue;
        const uint16_t q = d->m_shPliesLeft;
        bool mated;
        if (q == 1) {
            mated = false; // the mate in one was just refused
        } else if (q <= 3) {
            mated = d->IsMateInTwo();
        } else if (!ThreeMoves) {
            mated = CappedCopy(*d, 3).IsMateInTwo();
        } else if (q <= 5) {
            mated = d->IsMateInThreeByChecks();
        } else {
            mated = CappedCopy(*d, 5).IsMateInThreeByChecks();
        }
        if (mated) continue;
        if (reply.m_nTo != mFrom) return true;
        // Back onto the square the last move left: it counts only when it
        // keeps Black some freedom.
        if (q == 1) return true;
        if (q == 3 ? d->HasBlackMoveAvoidingMateInOne() : d->HasBlackMoveAvoidingQuickMate())
            return true;
    }
    // Stalemate is a draw, never a win for White.
    return !anyReply && b.m_nBlackChecker == kNoSquare;
}

} // namespace

template <int K>
bool TChessboard::HasWhiteDecisiveMove(uint32_t blackMove, TSquareList* pList,
                                       const TTrackedPieceRecord* pRecord) {
    static_assert(K >= 0 && K <= 3);
    return HasDecisiveMove<K>(*this, blackMove, pList, pRecord);
}

template bool TChessboard::HasWhiteDecisiveMove<0>(uint32_t, TSquareList*,
                                                   const TTrackedPieceRecord*);
template bool TChessboard::HasWhiteDecisiveMove<1>(uint32_t, TSquareList*,
                                                   const TTrackedPieceRecord*);
template bool TChessboard::HasWhiteDecisiveMove<2>(uint32_t, TSquareList*,
                                                   const TTrackedPieceRecord*);
template bool TChessboard::HasWhiteDecisiveMove<3>(uint32_t, TSquareList*,
                                                   const TTrackedPieceRecord*);

bool TChessboard::HasBlackDefenceAgainstMateInThree(uint32_t blackMove) {
    return HasBlackDefence<true>(*this, blackMove);
}

bool TChessboard::HasBlackDefenceAgainstMateInTwo(uint32_t blackMove) {
    return HasBlackDefence<false>(*this, blackMove);
}

bool TChessboard::IsMateWithinNinePlies() {
    if (!HasStackRoom(*this)) return false;
    if (m_shPliesLeft == 1) return HasMateInOne();
    if (m_shPliesLeft <= 3) return IsMateInTwo();
    if (m_shPliesLeft <= 5) return ShortMateSearchWithRegisterNode();
    if (m_shPliesLeft <= 9) return ShortMateSearchWithRegister();
    return CappedCopy(*this, 9).ShortMateSearchWithRegister();
}

bool TChessboard::DoesMoveLeaveWhitePiecePinned(TChessMove move) {
    if (!HasStackRoom(*this)) return false;
    TChessboard* p = &trial_moves::ChildSlot(*this);
    if (IsWhiteToMove()) {
        if (!p->MakeWhiteMove(move)) return false;
    } else {
        const uint8_t made = p->MakeBlackMove(move, false);
        if (made == 0) return false;
        if (made == 255) return true;
    }
    if (p->IsWhiteToMove()) {
        if (p->m_shPliesLeft == 0 || p->m_shPliesLeft >= kBoardStackSize) return true;
        const uint8_t checker = p->m_nWhiteChecker;
        if (checker == kNoSquare) {
            TChessboard& pass = trial_moves::ChildSlot(*p);
            if (!pass.MakeWhiteNullMove()) return true;
            p = &pass;
        } else {
            if (checker >= 64 || p->m_aSquares[checker] != BP) return true;
            const int8_t cf = int8_t(FileOf(checker)), cr = int8_t(RankOf(checker));
            if (!p->CanWhitePawnCaptureOnSquare(cf, cr)) return true;
            // The pawn that takes stands beside the king, mirrored on the checker's file.
            const int8_t pf = int8_t(2 * cf - p->m_nWhiteKingFile), pr = p->m_nWhiteKingRank;
            if (!IsOnBoard(pf, pr)) return true;
            const bool edgeFile = pf == 0 || pf == 7;
            const bool kingOnEdgeRank = p->m_nWhiteKingRank == 0 || p->m_nWhiteKingRank == 7;
            if (!(edgeFile && !kingOnEdgeRank) && p->IsPinLineToWhiteKing(pf, pr)) return true;
            TChessboard& taken = trial_moves::ChildSlot(*p);
            TChessMove capture{SquareOf(pf, pr), checker, 0, 0};
            if (!taken.MakeWhiteMove(capture)) return true;
            p = &taken;
        }
    }
    // The settled meaning of the pin test: a black piece can give a direct check.
    return p->CanBlackPieceGiveDirectCheck();
}
