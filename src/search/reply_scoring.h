// Scoring of one black reply for the full reply ordering: the facts of the
// node computed once (or once per pass) and the rules that turn the position
// after the reply into a score. Lower scores are searched first.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace reply_scoring {

// Facts of the node, shared by every reply of a scoring pass.
struct TNodeFacts {
    // Switches of the ordering's instance (see FollowsInstanceRules): the
    // instance's own rules where they differ from the common ones, and the
    // short searches that only the full cut-off test's instances run.
    bool m_bInstanceRules = false;
    bool m_bFullCutOff = true;
    // The node's set held SH_DONTLETFIGUREUNBLOCK before the forced-mate
    // narrowing of the reduced instances.
    bool m_bWatchedBeforeNarrowing = false;
    bool m_bShallow = false;
    bool m_bShallow14 = false;
    bool m_bOnePiecePass = false;
    int m_nWhiteOfficers = 0;
    int m_nBlackOfficers = 0;
    int m_nWhiteMaterial = 0; // with pawns
    int m_nBlackMaterial = 0;
    uint8_t m_nNodeFlights = 0;
    uint8_t m_nMaxChildFlights = 0;
    uint8_t m_nCentreDistance = 0;
    uint8_t m_nPromotableBlackPawn = kNoSquare;
    uint8_t m_nLoneOfficer = kNoSquare;
    uint8_t m_nLoneOfficerTakeKind = 0;
    uint8_t m_nWinnableOfficer = kNoSquare;
    bool m_bStrongBlack = false;
    bool m_bBlackSafeCheck = false;
    bool m_bLoneHeavyEnPrise = false;
    bool m_bOfficerFork = false; // White can take an officer next to the black king
    // Black's first moves of a forced material gain against White's lone
    // officer: every one for the instances with their own rules, the first
    // for the others.
    uint16_t m_nGainMoves = 0;
    TChessMove m_aGainMoves[kMaxMoves];
    // Black pawn sets: set one (winnable or mobile, with marks when the sets
    // are classified) and set two (held pawns); counterplay of Black.
    TSquareList m_setOne{};
    TSquareList m_setTwo{};
    uint8_t m_aSetOneMarks[23] = {};
    bool m_bSetsClassified = false;
    bool m_bCounterplay = false;
    // Per pass.
    uint8_t m_nPromotableWhitePawn = 0; // square, 0 none (a7 can never be a1)
    bool m_bHasPromotableWhitePawn = false;
    int m_nKingReplies = 0;
    // A reply left White no safe check against a king with room: the
    // check-survival pass after the scoring is off for this pass.
    bool m_bNoSecondPass = false;
    uint8_t m_nEnPriseCacheFrom = kNoSquare;
    bool m_bEnPriseCache = false;
    // Slider squares near the white (black) king by from square, 255 unknown.
    uint8_t m_aWhiteZone[64] = {};
    uint8_t m_aBlackZone[64] = {};
    // Free line and diagonal squares from the node's squares, 255 unknown.
    uint8_t m_aNodeLineFree[64] = {};
    uint8_t m_aNodeDiagonalFree[64] = {};
    // Whether a slider's reply from the square releases a pin on White, 255 unknown.
    uint8_t m_aReleasesPin[64] = {};
    // Black pieces White may win, listed at entry of deep nodes, with their
    // gain marks; count 0 in shallower nodes.
    uint8_t m_nWinnableCount = 0;
    uint8_t m_aWinnableSquares[16] = {};
    uint8_t m_aWinnableGains[16] = {};
    // White's leading pawn of the pass (255 none) and whether Black attacked
    // its square and the square in front in the node.
    uint8_t m_nLeadingPawn = kNoSquare;
    bool m_bLeadingPawnAttacked = false;
    bool m_bLeadingFrontAttacked = false;
    // The figure kept on the black king's diagonals (255 none), per pass.
    uint8_t m_nDiagonalFigure = kNoSquare;
    // Under the wrong-bishop mark: the white pawn the black king's distance
    // score is taken from and the node's score, per pass.
    int8_t m_nPawnMeasureFile = 7;
    int8_t m_nPawnMeasureRank = -1;
    int8_t m_nPawnMeasureDistance = 0;
};

// The mode-0 instances with the search-tree log or the reduced cut-off test
// follow their own rules where these differ from the common ones; the
// others (the plain mode-0 and the defence-root instances) keep the common.
constexpr bool FollowsInstanceRules(int mode, int fullCutOff, int logMoves) {
    return mode == 0 && (fullCutOff == 0 || logMoves != 0);
}

// Node facts of the set-up and of the start of every pass.
void ComputeNodeFacts(TChessboard& node, TNodeFacts& facts);
void StartPass(TChessboard& node, TNodeFacts& facts);

// Scores a made reply; `child` is the position after it. A non-zero
// `endCode` (1..3) asks the ordering to end the node with -endCode. Both
// accumulators start at `start`.
int ScoreReply(TChessboard& node, TChessboard& child, const TChessMove& reply, uint8_t childFlights,
               TNodeFacts& facts, int& endCode, int start = 0);

// The score byte: 4 * primary + secondary, kept within -128..126 (127 marks
// a refused reply and never results from scoring).
inline int8_t ClampScore(int primary, int secondary) {
    int v = 4 * primary + secondary;
    if (v < -128) v = -128;
    if (v > 126) v = 126;
    return int8_t(v);
}

} // namespace reply_scoring
