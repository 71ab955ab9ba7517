// Scoring of one black reply in the light reply ordering: facts about the
// node computed once per pass, and the score terms that turn the reply and
// the position after it into an ordering score (lower: searched earlier).
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "search/light_promotion_tests.h"

namespace light_reply {

struct TPassFacts {
    bool m_bSecondPass = false;
    bool m_bFullCutOff = false; // the instances with the full cut-off test
    int m_nWhiteOfficers = 0, m_nBlackOfficers = 0;
    int m_nWhiteTotal = 0, m_nBlackTotal = 0; // with pawns
    int m_nWhiteLinePieces = 0;               // queens, rooks and bishops
    bool m_bStrongBlack = false;              // the material flag
    bool m_bLoneHeavyEnPrise = false;
    uint8_t m_nLeadingPawn = kNoSquare;
    bool m_bLeadingPawnAttacked = false, m_bLeadingFrontAttacked = false;
    int m_nKingEdgeClass = 0;
    uint8_t m_nPromotablePawn = 0; // 0 none
    uint8_t m_nDiagonalSquare = kNoSquare;
    int8_t m_nLastPawnFile = 7, m_nLastPawnRank = -1;
    int m_nLastPawnDistance = 0; // signed byte of the king's distance score
    int m_nKingMoves = 0;
    // Slider counts near the white and the black king per from square, 255
    // not yet computed.
    uint8_t m_aWhiteKingZone[64];
    uint8_t m_aBlackKingZone[64];
};

void ComputePassFacts(TChessboard& node, TPassFacts& facts);

// The safe-promotion tests of each instance: with the full cut-off test a
// backed capture counts over a pin, in the reduced one a pin stops it.
inline light_promotion::TBacking PromotionBacking(const TPassFacts& facts) {
    return facts.m_bFullCutOff ? light_promotion::TBacking::OverPin : light_promotion::TBacking::UnderPin;
}

// Scores a reply made on `child`. start is the start value of both terms
// (-2 after a negative cut-off answer, else 0). Returns 0 with *pScore set,
// or the non-zero code of the short mate probe that ends the node.
int ScoreReply(TChessboard& node, TChessboard& child, const TChessMove& reply, TPassFacts& facts, int start,
               int8_t* pScore);

// The parts of ScoreReply, in their order; each adds to a and b.
struct TReply {
    TChessboard& node;
    TChessboard& child;
    TPassFacts& facts;
    uint8_t from, to, promotion, piece, captured; // captured: kind, 0 none
    bool check;
    int a, b;
};
// Whether White can answer on `square` in the child: the instances with the
// full cut-off test ask for a move there that gives check, the reduced one
// for any legal move there.
inline bool WhiteCanAnswerOn(TReply& r, uint8_t square) {
    return r.facts.m_bFullCutOff ? r.child.CanWhiteMoveToSquareWithCheck(square)
                                 : r.child.CanWhitePlayToSquare(square, 0);
}

void ScoreChecksPinsCapturesAndHeuristics(TReply& r);
// Returns the code of the short mate probe that ends the node, else 0.
int ScorePromotionsMoversAndPawns(TReply& r);

} // namespace light_reply
