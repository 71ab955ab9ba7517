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

// Empty form until the set-up is built: the edge rule is never replaced.
bool TChessboard::TryAssertBlackKingSurrounded() {
    return false;
}

void TChessboard::DropKeyWhiteFigureAndFindForcedMate() {
    m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
}

// Empty form until the set-up is built: no white figure counts as immobile.
uint8_t TChessboard::CountImmobileWhiteFigures() {
    return 0;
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

// Empty form until the set-up is built: no black figure is found blocked.
uint8_t TChessboard::FindBlockedBlackFigures(TSquareList& outList, uint8_t) {
    outList.Clear();
    return 0;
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

// Empty form until the set-up's blockade tests are built: White's men never
// count as held by black pawns, so no blockade is recognised.
bool TChessboard::AreWhitePiecesBlockedByBlackPawns() {
    return false;
}

// Empty forms until the set-up's blocked-figure tests are built: no black
// figure counts as blocked, so no blockade rule is switched on by them.
bool TChessboard::IsBlackRookBlocked(int8_t, int8_t, uint8_t& escapeCount, TSquareList&) {
    escapeCount = 1;
    return false;
}
bool TChessboard::IsBlackBishopBlocked(int8_t, int8_t, uint8_t& escapeCount, TSquareList&, uint8_t) {
    escapeCount = 1;
    return false;
}
bool TChessboard::IsBlackQueenBlocked(int8_t, int8_t, TSquareList&, TSquareList&) {
    return false;
}

// Empty form until the set-up's blocked-figure tests are built: a walled-in
// line piece always counts as one a neighbour may free.
bool TChessboard::CanBlackOfficerBeUnblocked(const uint8_t*, uint8_t) {
    return true;
}
