// The probes that the global-register proof and the register-first
// refutation search make before they expand a node.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"

namespace global_register_probes {

// No precalculated data answers for the node.
constexpr int kNoData = -2;

// The mate length the precalculated data give for the node: plies of the
// shortest mate, 0 no mate, -1 unknown; kNoData when no data apply (not
// asked for, castling or en passant open, or the search-cost map kept).
inline int ProbePrecalculatedMate(TChessboard& b) {
    if (!(b.m_shSearchFlags & SF_PRECALCULATED_DATA) || !b.m_pProblem || b.m_pProblem->m_bDefenceAnalysis ||
        !b.IsFreeOfCastlingAndEnPassant())
        return kNoData;
    TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &b);
    if (!reg) return kNoData;
    const int v = reg->IsMateByIndex(&b);
    g_globalRegisterSet.ReleaseRegister(reg, false);
    return v;
}

} // namespace global_register_probes
