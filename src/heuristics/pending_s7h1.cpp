// Cautious forms of services the sea-snake analysis asks that other parts of
// the heuristics build: each answers so that no pattern is found and nothing
// is switched on or proven.
#include <cstring>
#include <map>

#include "board/chessboard.h"
#include "heuristics/sea_snake.h"
#include "problem/chess_problem.h"

// No black piece counts as frozen.
bool TChessboard::IsBlackPieceFrozen(uint8_t, uint8_t, TSquareList&, TSquareList&, TSquareList&, int8_t&) {
    return false;
}

// The rook's region cannot be covered: it stays a loose piece.
uint8_t TChessboard::ScanBlackRookRegion(int8_t, int8_t, TSquareList&, TSquareList&, TSquareList&,
                                         const TSquareList64&) {
    return 0;
}

// No mating move is reported.
bool TChessboard::FindWhiteMatingMove() { return false; }

// Enough sound moves and defensive moves that no position is a candidate.
uint8_t TChessboard::CountSoundMovesOfBlackPiece(uint8_t) { return 255; }
uint8_t TChessboard::CountBlackDefensiveOfficerMoves() { return 255; }

// No target squares are listed.
void TChessboard::ListPieceTargetSquares(uint8_t, TSquareList& out) { out.Clear(); }

// No guard duties: a piece without them ends the analysis unless it is the
// tempo bishop.
bool TChessboard::CollectWhitePieceGuardDuties(uint8_t, const TSquareList&, std::map<uint8_t, TSquareList>& out) {
    out.clear();
    return false;
}

// No approach square: the record becomes invalid.
void TChessboard::BuildSeaSnakeAuxBlock(uint8_t* block, TSeaSnakeParameters& record, TSquareList&, uint8_t,
                                        TSquareList&, TSquareList&, std::map<uint8_t, TSquareList>&) {
    std::memset(block, 0xFE, 64);
    std::memset(block + 64, 0, kSeaSnakeAuxBlockSize - 64);
    record.m_nPendulumSquare2 = kNoSquare;
}

