// Pre-checks of the white node: the retry with the black king held on the
// edge, and the one-colour test that confirms a mate for every square a
// removed black bishop could stand on.
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

inline bool IsEdgeSquare(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}

inline bool IsMate(uint8_t r) { return r >= 1 && r <= 127; }

} // namespace

bool TChessboard::IsTightenedAttemptPosition() const {
    if (!m_pContext || !m_pContext->m_bHeuristicsFallback || !m_pParent) return false;
    const uint8_t from = m_move.m_nFrom, to = m_move.m_nTo;
    if (to > 63 || m_aSquares[to] != BK || IsEdgeSquare(from) || !IsEdgeSquare(to)) return false;
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_BR] != 0)
        return false;
    const int bb = m_aPieceCounts[PC_BB], bn = m_aPieceCounts[PC_BN];
    const bool blackFits = (bb == 1 && bn == 0) || (bb == 0 && bn == 0 && HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) &&
                                                    (m_nMoveRestriction & MR_MODE) != 0);
    if (!blackFits || m_aPieceCounts[PC_WB] > 1 || !m_bPieceSquaresValid) return false;
    if (bb == 1 && m_aPieceCounts[PC_WB] == 1) {
        uint8_t black = kNoSquare;
        for (uint8_t s = 0; s < 64 && black == kNoSquare; ++s)
            if (m_aSquares[s] == BB) black = s;
        uint8_t white = m_aWhitePieceSquares[WPS_BISHOP1];
        if (white > 63) white = m_aWhitePieceSquares[WPS_BISHOP2];
        if (black > 63 || white > 63 || SquareColour(black) == SquareColour(white)) return false;
    }
    // HasFlightSquareFrom is not const; it only reads the board.
    return !const_cast<TChessboard*>(this)->HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
}

template <int LogMoves, int Mode>
uint8_t TChessboard::FindMateWhiteTightened() {
    static_assert(Mode == 0, "only ordinary solving is built");
    TSearchContext& c = *m_pContext;
    const uint32_t savedSet = m_nSpecialHeuristics;
    const uint32_t savedWord = m_nHeuristicStateWord;
    const uint8_t savedStrict = c.m_bStrictKingOnEdge;

    m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
    if (m_aPieceCounts[PC_WQ] == 0 && m_aPieceCounts[PC_WR] == 0 &&
        m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN] <= 2 && ListWhiteOfficerAttackersOfBlackKingZone(nullptr) > 0)
        m_nSpecialHeuristics |= SH_AREKINGSNEAR;
    c.m_bStrictKingOnEdge = 1;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();

    const uint8_t r = FindMateWhite<LogMoves, Mode>(true);

    m_nSpecialHeuristics = savedSet;
    m_nHeuristicStateWord = savedWord;
    c.m_bStrictKingOnEdge = savedStrict;
    return IsMate(r) ? r : 0;
}

template <int LogMoves, int Mode>
bool TChessboard::FindMateWhiteOneColourTest() {
    static_assert(Mode == 0, "only ordinary solving is built");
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
        bool mated = m_shPliesLeft > 2 && !HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) && IsMate(FindQuickerMateAuto());
        if (!mated) mated = IsMate(FindMateWhite<LogMoves, Mode>(true));
        allMated = mated;
    }
    // The node above goes on with this position either way.
    *this = saved;
    return allMated;
}

template uint8_t TChessboard::FindMateWhiteTightened<0, 0>();
template uint8_t TChessboard::FindMateWhiteTightened<1, 0>();
template bool TChessboard::FindMateWhiteOneColourTest<0, 0>();
template bool TChessboard::FindMateWhiteOneColourTest<1, 0>();
