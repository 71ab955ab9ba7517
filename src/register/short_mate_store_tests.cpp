// Short mate searches of narrow shape that leave their verdict in the
// problem's temporary register: mate in two, mate in three whose second move
// checks (or is forcing), and the forcing mate of up to nine plies. On
// success the first white move is left in the context's found-move slot.
#include <bit>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "board/trial_moves.h"
#include "register/short_mate_tests.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"

namespace {

constexpr int kListSize = 2 * kMaxMoves;

enum class TSecondStage : uint8_t { None, Checks, Forcing };

bool HasStackRoom(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft > 0 &&
           b.m_shPliesLeft < kBoardStackSize;
}

// The next-ply copy with the move played; nullptr when refused. Black's
// make-move result goes to *pResult.
TChessboard* PlayOn(TChessboard& b, const TChessMove& move, uint8_t* pResult = nullptr) {
    TChessboard& child = trial_moves::ChildSlot(b);
    TChessMove m = move;
    if (b.IsWhiteToMove()) return child.MakeWhiteMove(m) ? &child : nullptr;
    const uint8_t r = child.MakeBlackMove(m, false);
    if (pResult) *pResult = r;
    return r ? &child : nullptr;
}

// Black's legal replies (the pass of one-colour play included).
int LegalBlackReplies(TChessboard& b, TChessMove* moves) {
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    if (n < 0) return -1;
    return b.RemoveIllegalBlackMoves(moves, uint8_t(n));
}

// Every reply is played and mated at once; a refuting reply (255) fails.
// The answer does not depend on the order: the reply that escaped last time
// (`refuter`, updated here) is tried first.
bool AreRepliesMatedAtOnce(TChessboard& e, TChessMove* replies, int n, TChessMove& refuter) {
    short_mate_tests::PutFirst(replies, n, refuter);
    for (int i = 0; i < n; ++i) {
        uint8_t result = 0;
        TChessboard* f = PlayOn(e, replies[i], &result);
        if (result == 255 || (f && !f->HasMateInOne())) {
            refuter = replies[i];
            return false;
        }
        // A reply the make-move refuses is not a move.
    }
    return true;
}

// White's forcing second moves: checks, then the captures of every piece.
int ForcingCandidates(TChessboard& d, TChessMove* moves) {
    int count = d.GenerateWhiteCheckingMoves(moves);
    // The white pieces in square order, from the colour set.
    for (uint64_t white = SquaresOfColour(d, WHITE);
         white != 0 && count <= kListSize - trial_moves::kPieceRoom; white &= white - 1)
        count += d.GenerateWhitePiecePseudoMoves(uint8_t(std::countr_zero(white)), moves + count);
    return count;
}

// The searches run for the cut-off test (`CutOff`) share these bodies and
// call the slider test of their gate and the fast mate in two by the names
// their own rules give; the rule behind each pair of names is one.
template <bool CutOff> bool DoesSliderAimThroughOnePiece(const TChessboard& e, uint8_t t) {
    if constexpr (CutOff)
        return e.IsSliderPinningOrMaskedOnBlackKing(t);
    else
        return e.DoesWhiteSliderAimThroughOnePiece(t);
}

template <bool CutOff> bool HasFastMateInTwo(TChessboard& f) {
    if constexpr (CutOff)
        return f.HasQuickMatePattern();
    else
        return f.HasMateInTwoByChecks();
}

// A quiet (non-checking) forcing move: a capture that opens or keeps a line
// on the black king, or a queen promotion Black cannot take.
template <bool CutOff>
bool PassesQuietFilter(const TChessboard& d, TChessboard& e, const TChessMove& w2) {
    const uint8_t t = w2.m_nTo;
    if (d.m_aSquares[t] != 0 && !w2.IsNull()) {
        if (e.IsAlignedPinLineToBlackKing(t)) return true;
        if ((e.m_aSquares[t] & 0x0C) != 0 && DoesSliderAimThroughOnePiece<CutOff>(e, t)) return true;
    }
    if (w2.PromotionKind() != PK_QUEEN) return false;
    const int8_t tf = int8_t(FileOf(t)), tr = int8_t(RankOf(t));
    if (KingDistance(t, e.BlackKingSquare()) == 1) {
        trial_moves::TLiftedSquare king(e, e.BlackKingSquare());
        if (!e.IsSquareAttackedByWhiteScanning(tf, tr)) return false;
    }
    uint8_t attacker = kNoSquare;
    return e.FindUnpinnedBlackAttackerExceptKing(tf, tr, &attacker) == 0;
}

// Second stage of the three-move searches for a reply position D (White to
// move) not mated at once.
template <bool CutOff>
bool IsAnsweredBySecondMove(TChessboard& d, TSecondStage stage) {
    TChessMove refuter = short_mate_tests::kNoRefuter;
    TChessMove candidates[kListSize];
    const int count = stage == TSecondStage::Checks ? d.GenerateWhiteCheckingMoves(candidates)
                                                     : ForcingCandidates(d, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard* e = PlayOn(d, candidates[i]);
        if (!e) continue;
        const bool check = e->m_nBlackChecker != kNoSquare;
        if (stage == TSecondStage::Checks && !check) continue;
        if (!check && !PassesQuietFilter<CutOff>(d, *e, candidates[i])) continue;
        TChessMove replies[kMaxMoves];
        const int n = LegalBlackReplies(*e, replies);
        if (n < 0) continue;
        if (n == 0) {
            if (check) return true;
            continue;
        }
        if (n > 2 && (stage == TSecondStage::Checks || check)) continue;
        if (AreRepliesMatedAtOnce(*e, replies, n, refuter)) return true;
    }
    return false;
}

// 0 the first move fails, 1 it mates with every reply mated at once, 2 it
// mates and some reply needed the second stage. The verdict does not depend
// on the order of the replies: the one that refuted the previous first move
// (`refuter`, updated here) is tried first.
template <bool CutOff>
int JudgeFirstMove(TChessboard& c, TSecondStage stage, TChessMove& refuter) {
    TChessMove replies[kListSize];
    const int n = trial_moves::GenerateBlackMoves(c, replies);
    if (n < 0) return 0;
    short_mate_tests::PutFirst(replies, n, refuter);
    bool someReply = false, deeper = false;
    for (int i = 0; i < n; ++i) {
        const TChessMove reply = replies[i];
        uint8_t result = 0;
        TChessboard* d = PlayOn(c, reply, &result);
        if (!d) continue;
        someReply = true;
        if (result != 255 && d->HasMateInOne()) continue;
        bool refutes = result == 255 || stage == TSecondStage::None || d->m_shPliesLeft <= 1;
        if (!refutes) {
            deeper = true;
            refutes = !IsAnsweredBySecondMove<CutOff>(*d, stage);
        }
        if (refutes) {
            refuter = reply;
            return 0;
        }
    }
    if (!someReply && c.m_nBlackChecker == kNoSquare) return 0; // stalemate
    return deeper ? 2 : 1;
}

// The search itself: verdict 0 no mate, 1 every reply mated at once, 2
// deeper, with the first move.
template <bool CutOff>
mini_search_memo::TAnswer SearchStoredShortMate(TChessboard& b, TSecondStage stage) {
    TChessMove firsts[kListSize];
    const int n = trial_moves::GenerateWhiteMoves(b, firsts);
    if (n < 0) return {};
    TChessMove refuter = short_mate_tests::kNoRefuter;
    for (int i = 0; i < n; ++i) {
        TChessboard* c = PlayOn(b, firsts[i]);
        if (!c) continue;
        int verdict;
        if (b.m_shPliesLeft < 3) {
            // No room for a reply and a second move: only a mate at once.
            // With one ply the replies' slot lies below the stack, every
            // reply would be refused and any check would read as mate.
            verdict = c->m_nBlackChecker != kNoSquare && !c->CanBlackEscapeCheck() ? 1 : 0;
        } else {
            verdict = JudgeFirstMove<CutOff>(*c, stage, refuter);
        }
        if (verdict != 0) return {uint8_t(verdict), short_mate_tests::AnswerMove(firsts[i])};
    }
    return {};
}

template <bool CutOff>
bool RunStoredShortMate(TChessboard& b, TSecondStage stage) {
    if (!HasStackRoom(b)) return false;
    // The register has no room for what these searches find out short of
    // a mate: the same question comes back, and the memo answers it.
    const mini_search_memo::TAnswer answer = mini_search_memo::Remembered(
        b, uint8_t(stage), [stage](TChessboard& p) { return SearchStoredShortMate<CutOff>(p, stage); });
    if (answer.m_nVerdict == 0) {
        b.StoreShortMateVerdict(3, false);
        return false;
    }
    b.StoreShortMateVerdict(answer.m_nVerdict == 2 ? 5 : 3, true);
    b.m_pContext->m_foundMateMove = answer.m_move;
    return true;
}

} // namespace

// These tests read no scheduler cancel: their verdict stands after one. Run
// by the cut-off test's register-backed searches they store only without one.
void TChessboard::StoreShortMateVerdict(uint16_t plies, bool bMate) {
    short_mate_tests::StoreVerdict(*this, plies, bMate, m_pContext && m_pContext->m_bShortStoresRefuseCancelled);
}

bool TChessboard::FindMateInTwoAndStore() { return RunStoredShortMate<false>(*this, TSecondStage::None); }

bool TChessboard::FindMateInThreeByChecksAndStore() {
    return RunStoredShortMate<false>(*this, TSecondStage::Checks);
}

bool TChessboard::FindMateInThreeByForcingMovesAndStore() {
    return RunStoredShortMate<false>(*this, TSecondStage::Forcing);
}

bool short_mate_tests::CutOffForcingMateInFive(TChessboard& b) {
    return RunStoredShortMate<true>(b, TSecondStage::Forcing);
}

namespace {

// Mate within the smaller of the reply position's plies and 3.
bool IsMatedWithinThreePlies(TChessboard& f) {
    if (f.m_shPliesLeft <= 3) return f.IsMateInTwo();
    TChessboard& cut = f.m_pContext->m_aBoardStack[f.m_shPliesLeft];
    cut = f;
    cut.m_shPliesLeft = 3;
    return cut.IsMateInTwo();
}

// The second white move of the forcing search for reply position D; with
// `bCaptureChecker` every white move is a candidate.
template <bool CutOff>
bool IsAnsweredByForcingMove(TChessboard& d, bool bCaptureChecker) {
    TChessMove refuter = short_mate_tests::kNoRefuter;
    TChessMove candidates[kListSize];
    const int count = bCaptureChecker ? trial_moves::GenerateWhiteMoves(d, candidates) : ForcingCandidates(d, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard* e = PlayOn(d, candidates[i]);
        if (!e) continue;
        const bool check = e->m_nBlackChecker != kNoSquare;
        if (!check && !bCaptureChecker && !PassesQuietFilter<CutOff>(d, *e, candidates[i])) continue;
        TChessMove replies[kMaxMoves];
        const int n = LegalBlackReplies(*e, replies);
        if (n < 0) continue;
        if (n == 0) {
            if (check) return true;
            continue;
        }
        if (n <= 2) {
            if (AreRepliesMatedAtOnce(*e, replies, n, refuter)) return true;
            continue;
        }
        if (check) continue;
        bool all = true;
        for (int j = 0; j < n && all; ++j) {
            uint8_t result = 0;
            TChessboard* f = PlayOn(*e, replies[j], &result);
            if (result == 255) all = false;
            else if (!f || f->HasMateInOne()) continue;
            else if (f->m_shPliesLeft <= 1) all = false;
            else if (HasFastMateInTwo<CutOff>(*f)) continue;
            else if (!bCaptureChecker && !f->CanWhiteCaptureChecker()) all = false;
            else all = IsMatedWithinThreePlies(*f);
        }
        if (all) return true;
    }
    return false;
}

// The one reply that checks with a piece White can only take: some capture
// of it leaves every black reply mated soon.
bool IsDeferredReplyAnswered(TChessboard& c, const TChessMove& reply) {
    uint8_t result = 0;
    TChessboard* g = PlayOn(c, reply, &result);
    if (!g || result == 255) return false;
    TChessMove captures[kMaxMoves];
    const uint8_t n = g->m_bPieceSquaresValid ? g->GenerateWhiteMovesToSquareByPieceList(captures, reply.m_nTo)
                                              : g->GenerateWhiteMovesToSquare(captures, reply.m_nTo);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* h = PlayOn(*g, captures[i]);
        if (h && h->DoesEveryBlackReplyAllowShortMate()) return true;
    }
    return false;
}

// 0 fails, 1 every reply mated at once, 2 mates deeper.
template <bool CutOff>
int JudgeForcingFirstMove(TChessboard& c) {
    TChessMove replies[kListSize];
    const int n = trial_moves::GenerateBlackMoves(c, replies);
    if (n < 0) return 0;
    bool someReply = false, deeper = false;
    int deferredCount = 0;
    TChessMove deferred{};
    for (int i = 0; i < n; ++i) {
        uint8_t result = 0;
        TChessboard* d = PlayOn(c, replies[i], &result);
        if (!d) continue;
        someReply = true;
        if (result == 255) return 0;
        if (d->HasMateInOne()) continue;
        if (d->m_shPliesLeft <= 1) return 0;
        deeper = true;
        const bool captureChecker = d->CanWhiteCaptureChecker();
        if (IsAnsweredByForcingMove<CutOff>(*d, captureChecker)) continue;
        if (!captureChecker) return 0;
        if (++deferredCount > 1) return 0;
        deferred = replies[i];
    }
    if (deferredCount == 1) return IsDeferredReplyAnswered(c, deferred) ? 2 : 0;
    if (!someReply && c.m_nBlackChecker == kNoSquare) return 0; // stalemate
    return deeper ? 2 : 1;
}

template <bool CutOff>
bool RunForcingMateInFive(TChessboard& b) {
    if (!HasStackRoom(b)) return false;
    TChessMove firsts[kListSize];
    const int n = trial_moves::GenerateWhiteMoves(b, firsts);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        TChessboard* c = PlayOn(b, firsts[i]);
        if (!c) continue;
        int verdict;
        if (b.m_shPliesLeft < 3) {
            // After a reply White would have no move left (with one ply the
            // reply's slot lies below the stack): only a mate at once counts.
            verdict = c->m_nBlackChecker != kNoSquare && !c->CanBlackEscapeCheck() ? 1 : 0;
        } else {
            verdict = JudgeForcingFirstMove<CutOff>(*c);
        }
        if (verdict == 0) continue;
        b.StoreShortMateVerdict(verdict == 2 ? 9 : 3, true);
        b.m_pContext->m_foundMateMove = firsts[i];
        return true;
    }
    b.StoreShortMateVerdict(3, false);
    return false;
}

} // namespace

bool TChessboard::FindForcingMateInFiveAndStore() { return RunForcingMateInFive<false>(*this); }

bool short_mate_tests::CutOffForcingMateInNine(TChessboard& b) { return RunForcingMateInFive<true>(b); }
