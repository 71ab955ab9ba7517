#include "register/short_mate_tests.h"

#include <algorithm>
#include <atomic>

#include "board/piece_counts.h"
#include "heuristics/special_heuristics.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"

namespace short_mate_tests {

namespace {

// Room for every pseudo-legal move of one side; a piece adds at most 27.
constexpr int kListSize = 2 * kMaxMoves;
constexpr int kPieceRoom = 32;

bool IsStopAimedAtThisThread(const TChessProblem& problem, const TSearchContext& context) {
    const uint8_t state = problem.m_nRunState.load(std::memory_order_relaxed);
    if (state < RS_HAND_OVER) return false; // a hand-over, a stop or any later state
    const int16_t target = problem.m_nStopTargetId.load(std::memory_order_relaxed);
    return target == -1 || target == int16_t(context.m_nThreadId);
}

} // namespace

// Every move of every white piece in square order, or the check evasions.
int GenerateAllWhiteMoves(TChessboard& position, TChessMove* moves) {
    if (position.m_nWhiteChecker != kNoSquare) return position.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64 && count <= kListSize - kPieceRoom; ++s)
        if (IsWhitePiece(position.m_aSquares[s])) count += position.GenerateWhitePieceMoves(uint8_t(s), moves + count);
    return count;
}

// Black's replies: the check evasions, or every move of every black piece in
// square order plus a pass under a move restriction. -1 when the list would
// not fit: the caller must then not claim a mate.
int GenerateBlackReplies(TChessboard& position, TChessMove* moves) {
    if (position.m_nBlackChecker != kNoSquare) return position.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPiece(position.m_aSquares[s])) continue;
        if (count > kListSize - kPieceRoom) return -1;
        count += position.GenerateBlackPieceMoves(uint8_t(s), moves + count);
    }
    if (position.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = position.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return count;
}

namespace {

// Checks first, king moves to distance two from the black king when the
// kings are close, then the captures of black officers that stand where a
// white piece reaches the black king's zone.
int GenerateNearKingCandidates(TChessboard& position, TChessMove* moves) {
    uint8_t count = position.GenerateWhiteCheckingMoves(moves);
    if (KingDistance(position.WhiteKingSquare(), position.BlackKingSquare()) <= 3)
        count = position.AppendWhiteKingMovesAtDistanceTwo(moves, count);
    const uint8_t firstPart = count;

    TChessMove pseudo[kListSize];
    int pseudoCount = 0;
    // The filter counts in a byte; moves beyond that are only candidates left out.
    for (int s = 0; s < 64 && pseudoCount <= kMaxMoves - kPieceRoom; ++s)
        if (IsWhitePiece(position.m_aSquares[s]))
            pseudoCount += position.GenerateWhitePiecePseudoMoves(uint8_t(s), pseudo + pseudoCount);
    pseudoCount = position.KeepMovesOfPiecesNearBlackKing(pseudo, uint8_t(pseudoCount));

    int total = count;
    for (int i = 0; i < pseudoCount && total < kListSize; ++i) {
        const bool listed = std::any_of(moves, moves + firstPart,
                                        [&](const TChessMove& m) { return IsSameMove(m, pseudo[i]); });
        if (!listed) moves[total++] = pseudo[i];
    }
    return total;
}

} // namespace

bool IsSingleCheckReplyWorthFollowing(const TChessboard& child, const TChessMove& reply) {
    const uint8_t to = reply.m_nTo;
    const bool corner = to == 0 || to == 7 || to == 56 || to == 63;
    if (child.m_aSquares[reply.m_nFrom] == BK && !corner) return false;
    return reply.IsNull() || child.m_aSquares[to] == 0;
}

bool IsMatedAfterSecondCheck(TChessboard& position) {
    // A check, an evasion and the mate need three plies.
    if (position.m_shPliesLeft < 3) return false;
    TChessboard* const stack = position.m_pContext->m_aBoardStack;
    TChessMove checks[kMaxMoves];
    const uint8_t checkCount = position.GenerateWhiteCheckingMoves(checks);
    TChessboard* const child = &stack[position.m_shPliesLeft];
    for (int i = 0; i < checkCount; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (!child->MakeWhiteMove(checks[i]) || child->m_nBlackChecker == kNoSquare) continue;
        TChessMove evasions[kMaxMoves];
        uint8_t evasionCount = child->GenerateBlackCheckEvasions(evasions);
        evasionCount = child->RemoveIllegalBlackMoves(evasions, evasionCount);
        if (evasionCount > 2) continue;
        TChessboard* const grandchild = &stack[child->m_shPliesLeft];
        bool mated = true;
        for (int j = 0; j < evasionCount && mated; ++j) {
            *grandchild = *child;
            grandchild->m_pParent = child;
            const uint8_t result = grandchild->MakeBlackMove(evasions[j], false);
            if (result & 0x80) mated = false;
            else if (result != 0 && !grandchild->HasMateInOne()) mated = false;
        }
        if (mated) return true;
    }
    return false;
}

namespace {

// What the previous refuter does against this candidate.
enum class TRefuterTry : uint8_t { NotTried, Refutes, Refused, MatedAtOnce, MatedAfterCheck };

// Out of check the replies are every piece's moves, so the moves of the
// refuter's piece alone tell whether it is still a reply; it is then tried
// before the whole list is made.
TRefuterTry TryRefuter(TChessboard& child, TChessboard& grandchild, bool bSecondCheck, const TChessMove& refuter) {
    if (refuter.m_nFrom >= 64 || child.m_nBlackChecker != kNoSquare || !IsBlackPiece(child.m_aSquares[refuter.m_nFrom]))
        return TRefuterTry::NotTried;
    TChessMove moves[kMaxMoves];
    const int n = child.GenerateBlackPieceMoves(refuter.m_nFrom, moves);
    const TChessMove* found = std::find_if(moves, moves + n, [&](const TChessMove& m) { return IsSameMove(m, refuter); });
    if (found == moves + n) return TRefuterTry::NotTried;
    TChessMove reply = *found;
    grandchild = child;
    grandchild.m_pParent = &child;
    const uint8_t result = grandchild.MakeBlackMove(reply, false);
    if (result == 0) return TRefuterTry::Refused;
    if (result & 0x80) return TRefuterTry::Refutes;
    if (grandchild.HasMateInOne()) return TRefuterTry::MatedAtOnce;
    return bSecondCheck && IsMatedAfterSecondCheck(grandchild) ? TRefuterTry::MatedAfterCheck : TRefuterTry::Refutes;
}

// Judges White's candidate after it was made (`child`, Black to move):
// 0 fails, 1 every reply is mated at once (or Black is checkmated), 2 some
// reply needed the second check. The verdict does not depend on the order
// of the replies, so the reply that refuted the previous candidate
// (`refuter`, updated here) is tried first: it often refutes this one too.
int JudgeCandidate(TChessboard& child, bool bSecondCheck, TChessMove& refuter) {
    TChessboard* const grandchild = &child.m_pContext->m_aBoardStack[child.m_shPliesLeft];
    const TRefuterTry tried = TryRefuter(child, *grandchild, bSecondCheck, refuter);
    if (tried == TRefuterTry::Refutes) return 0;
    TChessMove replies[kListSize];
    const int replyCount = GenerateBlackReplies(child, replies);
    if (replyCount < 0) return 0;
    // A tried refuter is settled: the loop leaves it out.
    const bool skipRefuter = tried != TRefuterTry::NotTried;
    if (!skipRefuter) PutFirst(replies, replyCount, refuter);
    bool anyReply = tried == TRefuterTry::MatedAtOnce || tried == TRefuterTry::MatedAfterCheck;
    int verdict = tried == TRefuterTry::MatedAfterCheck ? 2 : 1;
    for (int i = 0; i < replyCount; ++i) {
        if (skipRefuter && IsSameMove(replies[i], refuter)) continue;
        *grandchild = child;
        grandchild->m_pParent = &child;
        const TChessMove reply = replies[i];
        const uint8_t result = grandchild->MakeBlackMove(replies[i], false);
        if (result == 0) continue;
        if (result & 0x80) {
            refuter = reply;
            return 0;
        }
        anyReply = true;
        if (grandchild->HasMateInOne()) continue;
        if (!bSecondCheck || !IsMatedAfterSecondCheck(*grandchild)) {
            refuter = reply;
            return 0;
        }
        verdict = 2;
    }
    if (anyReply) return verdict;
    // No legal reply: checkmate counts, stalemate does not.
    return child.m_nBlackChecker != kNoSquare ? 1 : 0;
}

} // namespace

bool ProbeGateHolds(const TChessboard& position) {
    if (!position.m_pProblem || !position.m_pContext || position.m_shPliesAtRoot < 10) return false;
    const TSearchContext& context = *position.m_pContext;
    const bool deepening = context.m_nDeepeningNesting != 0 && context.m_shDeepeningExtraMoves != 0;
    return position.m_shPliesLeft > 2 || deepening;
}

bool ProbeConditionsHold(const TChessboard& position) {
    return ProbeGateHolds(position) && position.IsRegisterKeyEligible();
}

bool StoreConditionsHold(const TChessboard& position, bool refuseWhenCancelled) {
    if (!position.m_pProblem || !position.m_pContext) return false;
    if (position.m_shPliesAtRoot < 10 || position.m_shPliesLeft <= 2) return false;
    const TSearchContext& context = *position.m_pContext;
    if (IsStopAimedAtThisThread(*position.m_pProblem, context)) return false;
    // The test switch stands beside the guards: it compares searches without the register.
    if (LoadPauseRequest(context) >= 2 || context.m_bNoRegisterStore) return false;
    // A search the scheduler cancelled proves nothing worth keeping: the
    // cancel sets the pause byte to 2, so the searches that the make-moves'
    // heuristic rules run inside this one may have left early with "no
    // mate", and the verdict stored could be a false one.
    if (refuseWhenCancelled && IsSearchCancelled(context)) return false;
    return position.IsRegisterKeyEligible();
}

uint8_t ProbeExactTable(TChessboard& position, uint16_t testDepth) {
    const uint16_t plies = std::min(position.m_shPliesLeft, testDepth);
    uint16_t movesMate = 0, movesNoMate = 0;
    {
        TMoveRestrictionKeyMarker marker(position);
        if (!position.m_pProblem->m_tempRegister.FindExactEntry(position, movesMate, movesNoMate)) return 254;
    }
    if (movesMate != 0 && plies >= movesMate) return 1;
    if (movesNoMate != 0 && movesNoMate >= plies) return 0;
    return 254;
}

void StoreVerdict(TChessboard& position, uint16_t plies, bool bMate, bool refuseWhenCancelled) {
    if (!StoreConditionsHold(position, refuseWhenCancelled)) return;
    // With Black's pawn moves refused at the blocking ply, a mate found below
    // may rest on a defence that was never tried: not a proof for the exact
    // table, which the plain search reads.
    if (bMate && position.HasSpecialHeuristic(SH_USEBLOCKBLACKPAWNSLEVEL)) return;
    TAggregatedTemporaryChessboardRegister& reg = position.m_pProblem->m_tempRegister;
    TMoveRestrictionKeyMarker marker(position);
    if (reg.HasRoomForInsert()) reg.Insert(plies, position, bMate);
}

void StoreNoMateVerdict(TChessboard& position, uint16_t plies) {
    if (position.m_nSpecialHeuristics == 0) {
        StoreVerdict(position, plies, false);
        return;
    }
    if (!StoreConditionsHold(position)) return;
    TAggregatedTemporaryChessboardRegister& reg = position.m_pProblem->m_tempRegister;
    TMoveRestrictionKeyMarker marker(position);
    if (reg.HasRoomForInsert())
        reg.InsertDoubtfulVerdict(plies, position, position.m_nSpecialHeuristics, position.m_nHeuristicStateWord, true);
}

namespace {

// The candidates' search: verdict 0 no mate, 1 every reply mated at once, 2
// some reply needed the second check.
mini_search_memo::TAnswer SearchShortMate(TChessboard& position, const TShortMateTest& test) {
    const uint16_t plies = position.m_shPliesLeft;
    TChessMove candidates[kListSize];
    int count = 0;
    switch (test.m_source) {
    case TCandidateSource::AllMoves: count = GenerateAllWhiteMoves(position, candidates); break;
    case TCandidateSource::CheckingMoves: count = position.GenerateWhiteCheckingMoves(candidates); break;
    case TCandidateSource::NearBlackKing: count = GenerateNearKingCandidates(position, candidates); break;
    }

    TChessboard* const child = &position.m_pContext->m_aBoardStack[plies];
    TChessMove refuter = kNoRefuter;
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (!child->MakeWhiteMove(candidates[i])) continue;
        int verdict;
        if (plies < 3) {
            // No room for a reply and a second move: only a mate at once.
            verdict = child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck() ? 1 : 0;
        } else {
            verdict = JudgeCandidate(*child, test.m_bSecondCheck, refuter);
        }
        if (verdict != 0) return {uint8_t(verdict), AnswerMove(candidates[i])};
    }
    return {};
}

// Tells the tests apart in the memo, clear of the storing searches' stages.
uint8_t MemoTestId(const TShortMateTest& test) {
    return uint8_t(0x80 | (uint8_t(test.m_source) << 1) | (test.m_bSecondCheck ? 1 : 0));
}

} // namespace

bool RunShortMateTest(TChessboard& position, const TShortMateTest& test) {
    const uint16_t plies = position.m_shPliesLeft;
    if (plies == 0 || !position.m_pContext) return false;

    if (test.m_bRegister && ProbeConditionsHold(position)) {
        const uint8_t known = ProbeExactTable(position, test.m_shDepth);
        if (known == 1) return true;
        if (known == 0) return false;
    }

    const mini_search_memo::TAnswer answer = mini_search_memo::Remembered(
        position, MemoTestId(test), [&test](TChessboard& p) { return SearchShortMate(p, test); });
    if (answer.m_nVerdict != 0) {
        if (test.m_bRegister) StoreVerdict(position, answer.m_nVerdict == 2 ? 5 : 3, true);
        return true;
    }
    if (test.m_bRegister && test.m_bStoreNoMate) StoreNoMateVerdict(position, 3);
    return false;
}

} // namespace short_mate_tests

using namespace short_mate_tests;

bool TChessboard::IsMateInTwoByCheck() { return RunShortMateTest(*this, kMateInTwoByCheck); }

bool TChessboard::IsMateInThreeByChecks() { return RunShortMateTest(*this, kMateInThreeByChecks); }

bool TChessboard::IsMateInThreeByChecksNearKing() { return RunShortMateTest(*this, kMateInThreeByChecksNearKing); }

bool TChessboard::IsKnownMateInRegister() {
    if (!m_pProblem) return false;
    if (m_pParent && !IsRegisterKeyEligible()) return false;
    TMoveRestrictionKeyMarker marker(*this);
    const uint8_t answer = m_pProblem->m_tempRegister.Lookup(m_shPliesLeft, *this, m_nSpecialHeuristics,
                                                             m_nHeuristicStateWord);
    return answer >= 1 && answer <= 127;
}

namespace {

// Precalculated data for a reply position: 1 mated within the bound, 0 not,
// 255 no answer.
uint8_t AskPrecalculatedData(TChessboard& reply, uint16_t bound) {
    const TSearchContext& context = *reply.m_pContext;
    TGlobalRegister* reg = nullptr;
    if (reply.m_shSearchFlags & SF_PRECALCULATED_DATA) {
        reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &reply);
    } else if (CountMen(reply) <= 6 && context.m_nReplyOrderingNesting != 0 &&
               context.m_pReplyOrderingOuterBoard && context.m_pReplyOrderingOuterBoard->m_shPliesLeft >= 16) {
        reg = GetGlobalRegister(&reply);
    }
    if (!reg) return 255;
    uint8_t answer = 255;
    if (reply.IsFreeOfCastlingAndEnPassant()) {
        const int16_t v = reg->IsMateByIndex(&reply);
        // Below 0: the data hold no value for the position; taking it for a
        // mate would name a key move that nothing proves.
        if (v >= 0) answer = v == 0 || v > int(bound) ? 0 : 1;
    }
    g_globalRegisterSet.ReleaseRegister(reg, false);
    return answer;
}

} // namespace

namespace short_mate_tests {

uint8_t JudgeBlackRepliesByRegisters(TChessboard& position, uint16_t plyBound, TReplyShortTest shortTest,
                                     bool (TChessboard::*keyTest)() const) {
    if (position.m_shPliesLeft == 0 || !position.m_pContext) return 255;
    // 0 and -1 both mean the plies left after the reply.
    const uint16_t bound =
        plyBound != 0 && plyBound != 0xFFFF ? plyBound : uint16_t(position.m_shPliesLeft - 1);
    TChessMove replies[kListSize];
    const int replyCount = GenerateBlackReplies(position, replies);
    if (replyCount < 0) return 255;

    TChessboard* const stack = position.m_pContext->m_aBoardStack;
    TChessboard* const reply = &stack[position.m_shPliesLeft];
    bool anyReply = false;
    bool allSettled = true;
    for (int i = 0; i < replyCount; ++i) {
        *reply = position;
        reply->m_pParent = &position;
        const uint8_t result = reply->MakeBlackMove(replies[i], false);
        if (result == 0) continue;
        if (result & 0x80) return 0;
        anyReply = true;

        if (ProbeGateHolds(*reply) && ((*reply).*keyTest)()) {
            uint8_t answer;
            {
                TMoveRestrictionKeyMarker marker(*reply);
                answer = position.m_pProblem->m_tempRegister.Lookup(bound, *reply, reply->m_nSpecialHeuristics,
                                                                    reply->m_nHeuristicStateWord);
            }
            if (answer >= 1 && answer <= 127) continue;
            if (answer != 253 && answer != 254) return 0;
        }

        if (shortTest == TReplyShortTest::MateInOne) {
            // A mate with no ply left would lie beyond the position's plies.
            if (reply->m_shPliesLeft >= 1 && reply->HasMateInOne()) continue;
        } else if (bound > 2) {
            bool mated;
            if (reply->m_shPliesLeft == 1) {
                mated = reply->HasMateInOne();
            } else if (reply->m_shPliesLeft <= 3) {
                mated = reply->IsMateInTwo();
            } else {
                TChessboard* const copy = &stack[reply->m_shPliesLeft];
                *copy = *reply;
                copy->m_shPliesLeft = 3;
                mated = copy->IsMateInTwo();
            }
            if (mated) continue;
        }

        const uint8_t precalculated = AskPrecalculatedData(*reply, bound);
        if (precalculated == 0) return 0;
        if (precalculated != 1) allSettled = false;
    }
    if (anyReply) return allSettled ? 1 : 255;
    return position.m_nBlackChecker != kNoSquare ? 1 : 0;
}

} // namespace short_mate_tests

uint8_t TChessboard::AreAllBlackRepliesMatedByRegisters(uint16_t plyBound) {
    return JudgeBlackRepliesByRegisters(*this, plyBound, TReplyShortTest::UpToMateInTwo);
}

void TChessProblem::KeepMatePosition(const TChessboard& position, uint16_t plies) {
    TSquareBytes squares;
    std::copy(position.m_aSquares, position.m_aSquares + 64, squares.begin());
    m_keptMatePositions.emplace(squares, plies);
}

void TChessProblem::RestoreKeptMatePositions(TChessboard& scratch) {
    uint8_t saved[64];
    std::copy(scratch.m_aSquares, scratch.m_aSquares + 64, saved);
    for (const TKeptMatePosition& kept : m_keptMatePositions) {
        std::copy(kept.first.begin(), kept.first.end(), scratch.m_aSquares);
        if (m_tempRegister.HasRoomForInsert()) m_tempRegister.Insert(kept.second, scratch, true);
    }
    std::copy(saved, saved + 64, scratch.m_aSquares);
}
