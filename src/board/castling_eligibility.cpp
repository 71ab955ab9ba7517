// Move filters of single special heuristics: the sea-snake root moves, the
// sweeping white rook and the depth of a running FindForcedMate search.
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

bool TChessboard::IsSeaSnakeMoveAllowed(TChessMove move) const {
    if (!m_pProblem) return true;
    const TMoveSet& moves = m_pProblem->m_seaSnakeMoves;
    if (moves.empty()) return true;
    // The set's order ignores the score byte and the flag bits of byte 2.
    const auto it = moves.lower_bound(move);
    return it != moves.end() && !TMoveKindLess{}(move, *it);
}

void TChessboard::KeepWhiteRookEntries(const uint8_t* squares, uint8_t* list, uint8_t& count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (squares[list[i] & 0x3F] == WR) list[kept++] = list[i];
    count = kept;
}

bool TChessboard::IsDeepFindForcedMateLevel() const {
    return HasSpecialHeuristic(SH_FINDFORCEDMATE) && m_pContext && m_pContext->m_nFFMKind >= 4;
}
