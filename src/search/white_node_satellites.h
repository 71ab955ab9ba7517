// The two retries every white node may run before its own search: once more
// with the black king held on the edge, and the one-colour confirmation that
// a mate stands for every square a removed black bishop could occupy. They
// re-enter the probing white node of the same log flag and mode; the bodies
// live here so that each white node instance brings its own members along.
#pragma once

#include "board/chessboard.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace white_node_satellites {
} // namespace white_node_satellites

template <int LogMoves, int Mode>
uint8_t TChessboard::TryEdgeKingFallback() {
    TSearchContext& c = *m_pContext;
    const uint32_t savedSet = m_nSpecialHeuristics;
    const uint32_t savedWord = m_nHeuristicStateWord;
    const uint8_t savedStrict = c.m_bStrictKingOnEdge;

    ++c.m_nFallbackNesting;
    m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
    if (m_aPieceCounts[PC_WQ] == 0 && m_aPieceCounts[PC_WR] == 0 &&
        m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] <= 2 && ListWhiteOfficerAttackersOfBlackKingZone(nullptr) > 0)
        m_nSpecialHeuristics |= SH_AREKINGSNEAR;
    c.m_bStrictKingOnEdge = 1;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();

    const uint8_t r = FindMateWhite<LogMoves, Mode>(true);
    --c.m_nFallbackNesting;

    m_nSpecialHeuristics = savedSet;
    m_nHeuristicStateWord = savedWord;
    c.m_bStrictKingOnEdge = savedStrict;
    // A doubtful or stopped retry says nothing: the node searches normally.
    return IsMateResult(r) ? r : 0;
}

template <int LogMoves, int Mode>
bool TChessboard::ConfirmOneColorMate() {
    const TChessboard saved = *this;
    const uint8_t restriction = m_nMoveRestriction & MR_MODE;
    m_nMoveRestriction &= uint8_t(~MR_MODE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    const TChessboard unrestricted = *this;

    // The removed bishop stood on colour (restriction & 1) ^ 1: visit those
    // 32 squares rank by rank.
    bool allMated = true;
    for (int i = 0; i < 32 && allMated; ++i) {
        *this = unrestricted;
        const int rank = i >> 2;
        const int file = 2 * (i & 3) + ((restriction & 1) ^ (rank & 1) ^ 1);
        const uint8_t s = SquareOf(file, rank);
        m_move.m_nFrom = m_move.m_nTo = s;
        if (m_aSquares[s] != 0) continue;
        PutPiece(s, BB);
        if (m_nWhiteChecker != kNoSquare && !IsSquareAttackedByBlackExceptKing(m_nWhiteKingFile, m_nWhiteKingRank))
            m_nWhiteChecker = kNoSquare;
        bool mated = false;
        if (m_shPliesLeft > 2 && !HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES)) {
            if constexpr (Mode == 0)
                mated = IsMateResult(FindQuickerMateAuto());
            else
                mated = IsMateResult(FindQuickerMateAuto<Mode>());
        }
        if (!mated) mated = IsMateResult(FindMateWhite<LogMoves, Mode>(true));
        allMated = mated;
    }
    // The caller goes on with its own position either way (a root board must
    // not keep a phantom bishop).
    *this = saved;
    return allMated;
}
