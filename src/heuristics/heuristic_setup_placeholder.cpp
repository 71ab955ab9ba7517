// Empty forms of the special-heuristic set-up until it is built. The start-
// position analysis switches every heuristic off, and the per-heuristic
// generator hands out every legal move, so nothing is pruned or proven.
#include "heuristics/heuristic_setup.h"

// Empty form until the set-up is built: every legal move, nothing decided.
TChessboard::TCandidateListResult*
TChessboard::GenerateHeuristicWhiteCandidates(TCandidateListResult* pOut, TChessMove* moves) {
    pOut->m_nCount = GenerateAllLegalWhiteMoves(moves);
    pOut->m_bDecided = 0;
    return pOut;
}

// Empty form until the set-up is built: no heuristic, classification 0.
uint16_t TChessboard::PrepareHeuristicAnalysis(uint8_t, void*) {
    m_nSpecialHeuristics = 0;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    return 0;
}

// Empty form until the set-up is built: the edge rule is never replaced.
bool TChessboard::TryAssertBlackKingSurrounded() {
    return false;
}

void TChessboard::DropKeyWhiteFigureAndFindForcedMate() {
    m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
}

void TChessboard::CountPiecesAndPawns(uint8_t& pieces, uint8_t& pawns, uint8_t& whitePieces,
                                      uint8_t& whitePawns) const {
    pieces = pawns = whitePieces = whitePawns = 0;
    for (uint8_t code : m_aSquares) {
        if (!code) continue;
        const bool white = (code & 0x40) != 0;
        if ((code & 0x1F) == PK_PAWN) {
            ++pawns;
            if (white) ++whitePawns;
        } else {
            ++pieces;
            if (white) ++whitePieces;
        }
    }
}

// Empty forms until the FindForcedMate set-up is built: no class, so the
// relaxation starts no new FindForcedMate cycle.
uint16_t TChessboard::ClassifyForFindForcedMate(int16_t, int16_t, uint8_t) {
    return 0;
}
void TChessboard::SetUpFindForcedMateFromClass(uint16_t) {}

// Empty form until the set-up predicates are built: no pawn wall.
uint8_t TChessboard::IsBlockedPawnWallPattern() {
    return 0;
}
