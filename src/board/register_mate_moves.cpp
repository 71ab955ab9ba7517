// White's mating moves that the window names without a new search: what the
// temporary register, the mate-in-one test and the precalculated data already
// prove, one white ply and one black ply below the position.
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/short_mate_tests.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

namespace {

constexpr TChessMove kNullMove{0, 0, 0, 0};

// Calls onFound for each white move, in generation order, that mates at once
// or after which every black reply is proven lost within bound - 2; stops
// when onFound returns true.
template <class TOnFound>
void ForEachRegisterMateMove(TChessboard& position, uint16_t bound, TOnFound&& onFound) {
    TChessMove moves[fixed_depth_mates::kListSize];
    const int count = fixed_depth_mates::GenerateWhiteMoves(position, moves);
    TChessboard* const child = &position.m_pContext->m_aBoardStack[position.m_shPliesLeft];
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        TChessMove move = moves[i];
        if (!child->MakeWhiteMove(move)) continue;
        const bool matesAtOnce = child->m_nBlackChecker != kNoSquare && !child->CanBlackEscapeCheck();
        if (matesAtOnce || child->AreAllBlackRepliesMated(uint16_t(bound - 2)) == 1) {
            if (onFound(moves[i])) return;
        }
    }
}

} // namespace

uint8_t TChessboard::AreAllBlackRepliesMated(uint16_t plyBound) {
    return short_mate_tests::JudgeBlackRepliesByRegisters(*this, plyBound, short_mate_tests::TReplyShortTest::MateInOne,
                                                          &TChessboard::IsRegisterKeyExact);
}

void TChessboard::FindRegisterMateMove(TChessMove& outMove, uint16_t plyBound) {
    outMove = kNullMove;
    // Only positions the register may key: a long problem, enough plies left,
    // no en passant or castling right hidden from the squares (castling
    // judged over the whole line, moves above the search's root included).
    if (!short_mate_tests::ProbeGateHolds(*this) || !IsRegisterKeyExact()) return;
    const uint16_t bound = plyBound != 0 ? plyBound : m_shPliesLeft;
    ForEachRegisterMateMove(*this, bound, [&](const TChessMove& move) {
        outMove = move;
        return true;
    });
}

void TChessboard::FindRegisterMateMoves(TChessMove& outMove, std::vector<TChessMove>* pList, uint8_t* pCount) {
    if (pCount) *pCount = 0;
    if (!pList) outMove = kNullMove;
    if (!short_mate_tests::ProbeGateHolds(*this) || !IsRegisterKeyExact()) return;
    uint8_t answer;
    {
        TMoveRestrictionKeyMarker marker(*this);
        answer = m_pProblem->m_tempRegister.Lookup(m_shPliesLeft, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
    }
    if (answer < 1 || answer > 127) return;

    uint8_t count = 0;
    ForEachRegisterMateMove(*this, m_shPliesLeft, [&](const TChessMove& move) {
        if (!pList) {
            outMove = move;
            return true;
        }
        if (count == 0) outMove = move;
        pList->push_back(move);
        ++count;
        return false;
    });
    if (pCount) *pCount = count;
}
