// The first pass of the node move filter, split into its steps so that each
// can be run and checked on its own.
#pragma once

#include <cstdint>

#include "search/move_analysis.h"
#include "search/node_filter_frame.h"

struct TSortIndication;

// One candidate while the first pass scores it.
struct TFirstPassMove {
    TChessMove* pMove = nullptr;
    TWhiteMoveAnalysis record;
    int16_t r = 0;                 // the analysis result, signed
    uint8_t nPiece = 0;            // the node's piece on the from square
    uint8_t nCaptured = 0;         // the node's piece on the to square
    uint8_t nMovedPieceValue = 0;
    uint8_t nCaptureClass = 0;
    int16_t nAnalysisScore = 0;
    int16_t nSurvivorTerm = 0;
    bool bNoKingFlightsAfterReplies = false;
    bool bQueenCheckSettles = false;
    bool bSingleSurvivor = false;
    bool bSingleSurvivorKingFree = true;
    bool bMarked = false;
    int8_t nImmuredCapture = -1;
    bool bCapturedPieceMobile = false;
    bool bLateFromPinnedRookRule = false; // the late terms start after the king and bishop rules
};

// How a move's ordinary scoring ended.
enum EFirstPassScore : uint8_t {
    FPS_GO_ON = 0,   // the next step computes on
    FPS_DECIDED = 1, // the score byte is written: next move
    FPS_LATE = 2,    // no surviving reply: straight to the late terms
    FPS_RESTART = 3, // the rook-and-minor analysis switched on: score every move again
};

// Node values (lowest pawn, recapture, promoting pawn, published list).
void ComputeFirstPassNodeValuesA(TChessboard& node, TNodeFilterFrame& f);
// Safe check, arrivals, patterns, capture evasions.
void ComputeFirstPassNodeValuesB(TChessboard& node, TNodeFilterFrame& f);
// Pressure, flights, material, zone flag, key-square searches.
void ComputeFirstPassNodeValuesC(TChessboard& node, TNodeFilterFrame& f);
// Scores every move (byte 3), marks and counts the refused ones.
void ScoreFirstPassMoves(TChessboard& node, TNodeFilterFrame& f);
// Sort, head rules, tie analysis and the count to search.
int FinishFirstPass(TChessboard& node, TNodeFilterFrame& f, bool& toMainPass);

// Per-move score steps.
EFirstPassScore ScoreFirstPassBase(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m);
void ScoreFirstPassCaptureTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m);
EFirstPassScore ScoreFirstPassPieceTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m);
void ScoreFirstPassLateTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m);
// The rook-and-minor terms and the rook shift (the last piece terms); may ask for the restart.
EFirstPassScore ScoreFirstPassRookMinorTerms(TChessboard& node, TNodeFilterFrame& f, TFirstPassMove& m);

// The score byte of a finished score: the indication offset added, the
// tablebase rank applied; never the refused mark 255.
uint8_t FirstPassScoreByte(int16_t s, uint8_t indicationOffset, bool bTablebaseRanks, uint8_t rank);
// Sorts by ascending unsigned score byte, refused moves (by flag) last;
// stable. The flags follow their moves.
void SortFirstPassMoves(TChessMove* moves, bool* refused, uint8_t count);
// On the board's squares alone: the white move was available (path free,
// no pin broken, a king step to an unattacked square).
bool CouldWhiteMoveBePlayedOnBoard(const TChessboard& board, const TChessMove& move);

// The first sort indication of the move number (then of move number 0) that
// the move matches on the position after it (`child`, whose parent is the
// node); null when none matches.
const TSortIndication* MatchNodeIndication(TChessboard& child, const TChessMove& move, int16_t moveNumber);

namespace first_pass {
// Whether the white piece on the square has a legal checking move of the
// kinds the first pass asks about after a promotion: its own checks, a
// castling whose rook checks, an en passant capture that checks, and moves
// that unmask a line of another kind than the piece's own (a queen only
// checks itself). A rear piece behind a mobile white piece does not count.
// With Black to move the answer is the one after a black pass; false while
// Black is in check.
bool CanWhitePieceGiveCheck(TChessboard& board, uint8_t square);
// The black pieces' moves toward the square (every black piece but the one
// on the excluded square, pinned ones only where the king-route list takes
// them too); unlike the king-route list, a piece that already attacks the
// square adds its approaching moves as well.
uint8_t ListBlackMovesApproachingSquare(TChessboard& board, int8_t file, int8_t rank, TChessMove* moves,
                                        uint8_t excluded = kNoSquare);
} // namespace first_pass
