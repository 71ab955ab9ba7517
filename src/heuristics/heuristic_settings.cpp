/*
 * Copies the special-heuristic parameters of a position, its search context and its problem into a
 * flat record, and puts such a record back. The 64 squares stored with it act as the key: WriteTo
 * compares them with the problem's start position and restores the full set only on a match, so a
 * record is of use only if it was read while the board showed that start position. Both methods
 * walk the same pairs of fields in opposite directions, so a new parameter needs an assignment in
 * each, and a conversion made in one has to be undone in the other.
 */
#include "heuristics/heuristic_settings.h"

#include <algorithm>
#include <cstring>

#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {
// Typed as uint8_t because std::min needs both arguments to have one type. It is also the byte
// count of the memcpy calls in WriteTo, so it must not exceed the length of the record's two
// watched arrays.
constexpr uint8_t kWatchedListSize = 8;
} // namespace

// The search context names several of these fields differently; the record
// keeps the names the heuristics dialog shows.
void THeuristicSettings::ReadFrom(const TChessboard& position, bool bFlag) {
    // Neither value is 0, so a record that has been read counts as filled even when the position
    // had no context and no problem.
    m_nSource = bFlag ? 255 : 1;
    std::memcpy(m_aSquares, position.m_aSquares, 64);
    m_nSpecialHeuristics = position.m_nSpecialHeuristics;
    m_nHeuristicStateWord = position.m_nHeuristicStateWord;

    // The names on the two sides often differ, as with m_bAssertBKSStrict and m_bEdgeFlightsOnce;
    // the pairing here must stay the mirror of the one in WriteTo, or a round trip would move a
    // setting to another heuristic.
    if (const TSearchContext* c = position.m_pContext) {
        m_bDontLetKingMove = c->m_bStrictKingOnEdge;
        m_bDontLetKingMoveExceptions = c->m_bDontLetKingMoveExceptions;
        m_bAssertBKSStrict = c->m_bEdgeFlightsOnce;
        m_nNearCornerLimit = c->m_nKingNearCornerLimit;
        // The lists hold 8 entries whatever the count says.
        m_nWatchedFigureCount = std::min(c->m_nWatchedFigureCount, kWatchedListSize);
        // All eight slots are written so that nothing survives from an earlier read. With a count
        // of 3, slots 0 to 2 are copied and 3 to 7 become 255; a count of 12 is cut to 8 and every
        // slot is copied.
        for (uint8_t i = 0; i < kWatchedListSize; ++i) {
            const bool listed = i < m_nWatchedFigureCount;
            m_aWatchedFigureSquares[i] = listed ? c->m_aWatchedFigureSquares[i] : 255;
            m_aWatchedFigureRootSquares[i] = listed ? c->m_aWatchedFigureRootSquares[i] : 255;
        }
        m_bWatchBlackPawns = c->m_bWatchedPawnAtRoot;
        m_bWatchedListFromRoot = c->m_bWatchedListSetAtRoot;
        m_nKeyWhiteFigureSquare = c->m_nKeyWhiteFigureSquare;
        m_shDeferCheckMoves = c->m_shEdgeRelaxDeferMoves;
        m_shDeferCheckPly = c->m_shEdgeRelaxCheckPly;
        m_shSaveQueenRookPly = c->m_shSaveQueenRookMarker;
        m_bSaveRook = c->m_bSaveRook;
        m_nRelaxEdgeOnCaptures = c->m_nEdgeRelaxCaptureCount;
        m_bRelaxEdgeCountPawns = c->m_bEdgeRelaxCountPawns;
        m_bRelaxEdgeOnAdvancedPawn = c->m_bEdgeRelaxOnAdvancedPawn;
        m_bRelaxEdgeExtEdgeOnly = c->m_bEdgeRelaxExtEdgeOnly;
        m_bSkipDeferCheck = c->m_bSkipDeferCheck;
        m_bAutoRelaxEdge = c->m_bAutoRelaxEdgeHeuristics;
        m_bEdgeInclCorner = c->m_bEdgeIncludesInnerCorners;
        m_nDontLoseFiguresPawns = c->m_nDontLoseFiguresPawnMode;
        m_nDontLoseFiguresAllowance = c->m_nDontLoseFiguresAllowance;
        m_bLetRelaxHeuristics = c->m_bLetRelaxHeuristics;
        m_bHeuristicFallback = c->m_bHeuristicsFallback;
        m_bRunPassWithoutHeuristics = c->m_bRunFinalPass;
        m_bApplyDLFUDynamically = c->m_bApplyDLFUDynamically;
        m_bPromotedFigureStrict = c->m_bPromotedFigureRules;
        m_nFFMKind = c->m_nFFMKind;
        m_nFFMRelaxTimes = c->m_nFFMRelaxSteps;
        m_nFFMStartKind = c->m_nFFMStartKind;
        m_bFFMAddCapturesNearKing = c->m_bFFMAddCapturesNearKing;
        // The context holds a signed value, so -1 is stored as 255; WriteTo casts it back.
        m_nVerifyHeuristics = uint8_t(c->m_nVerifyHeuristics);
        m_bFFMCycleTwice = c->m_bFFMCycleTwice;
        m_bFFMPreliminaryPass = c->m_bFFMPreliminaryPass;
        m_nSavedSpecialHeuristics = c->m_nSavedSpecialHeuristics;
        m_nRootMobileBlackOfficers = c->m_nMobileBlackOfficersAtRoot;
        m_nMainDiagonalPieceSquare = c->m_nMainDiagonalPieceSquare;
        m_nKeyWhiteFigureTargetSquare = c->m_nKeyFigureBlockerSquare;
        m_bSaveQueenRookCheck = c->m_bSaveQueenRookCheck;
    }
    if (const TChessProblem* p = position.m_pProblem) {
        m_nKeyLine = p->m_nHeuristicParamByte;
        m_shKeyDiagonal = p->m_shKeyDiagonal;
        m_bSafeMode = p->m_bSafeMode.load();
        m_shQuickerMateDepth = p->m_shLFQMDepth;
    }
}

bool THeuristicSettings::WriteTo(TChessboard& position) const {
    // An empty record leaves before anything is written, so its default values never reach the
    // problem.
    if (IsEmpty()) return false;
    TChessProblem* const p = position.m_pProblem;
    if (!p) return false;
    // These two hold even when the record belongs to another position.
    p->m_bSafeMode = m_bSafeMode;
    p->m_shLFQMDepth = m_shQuickerMateDepth;
    // The comparison is with the problem's start position, not with the board passed in, so the
    // record can also be put into a position reached later in the play. Only the squares are
    // compared.
    if (!p->m_pStartPosition || std::memcmp(m_aSquares, p->m_pStartPosition->m_aSquares, 64) != 0)
        return false;

    position.m_nSpecialHeuristics = m_nSpecialHeuristics;
    // The word is derived from the new set, then the recorded one, which
    // already reflects every parameter written below, takes its place.
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    position.m_nHeuristicStateWord = m_nHeuristicStateWord;

    // These problem fields and the watched squares below are set before the context is looked at,
    // so they are restored for a position without one too.
    p->m_nHeuristicParamByte = m_nKeyLine;
    p->m_shKeyDiagonal = m_shKeyDiagonal;

    // The position's watched squares follow their figures from the root.
    for (uint8_t i = 0; i < kWatchedListSize; ++i) {
        // The record holds squares as they were at the root. A real square is translated to where
        // its figure stands now, while 255 marks an unused slot and is passed on untranslated. All
        // eight slots are overwritten, which clears older entries.
        const uint8_t square = m_aWatchedFigureSquares[i];
        position.m_aWatchedFigures[i] = square < 64 ? position.TrackSquareSinceRoot(square) : 255;
    }

    TSearchContext* const c = position.m_pContext;
    // A missing context is no failure: what belongs to the position and the problem has been
    // restored by now.
    if (!c) return true;
    c->m_bStrictKingOnEdge = m_bDontLetKingMove;
    c->m_bDontLetKingMoveExceptions = m_bDontLetKingMoveExceptions;
    c->m_bEdgeFlightsOnce = m_bAssertBKSStrict;
    c->m_nKingNearCornerLimit = m_nNearCornerLimit;
    // The count is limited again because the record's fields are public and may have been set by
    // something other than ReadFrom.
    c->m_nWatchedFigureCount = std::min(m_nWatchedFigureCount, kWatchedListSize);
    std::memcpy(c->m_aWatchedFigureSquares, m_aWatchedFigureSquares, kWatchedListSize);
    std::memcpy(c->m_aWatchedFigureRootSquares, m_aWatchedFigureRootSquares, kWatchedListSize);
    c->m_bWatchedPawnAtRoot = m_bWatchBlackPawns;
    c->m_bWatchedListSetAtRoot = m_bWatchedListFromRoot;
    c->m_nKeyWhiteFigureSquare = m_nKeyWhiteFigureSquare;
    c->m_shEdgeRelaxDeferMoves = m_shDeferCheckMoves;
    c->m_shEdgeRelaxCheckPly = m_shDeferCheckPly;
    c->m_shSaveQueenRookMarker = m_shSaveQueenRookPly;
    c->m_bSaveRook = m_bSaveRook;
    c->m_nEdgeRelaxCaptureCount = m_nRelaxEdgeOnCaptures;
    c->m_bEdgeRelaxCountPawns = m_bRelaxEdgeCountPawns;
    c->m_bEdgeRelaxOnAdvancedPawn = m_bRelaxEdgeOnAdvancedPawn;
    c->m_bEdgeRelaxExtEdgeOnly = m_bRelaxEdgeExtEdgeOnly;
    c->m_bSkipDeferCheck = m_bSkipDeferCheck;
    c->m_bAutoRelaxEdgeHeuristics = m_bAutoRelaxEdge;
    c->m_bEdgeIncludesInnerCorners = m_bEdgeInclCorner;
    c->m_nDontLoseFiguresPawnMode = m_nDontLoseFiguresPawns;
    c->m_nDontLoseFiguresAllowance = m_nDontLoseFiguresAllowance;
    c->m_bLetRelaxHeuristics = m_bLetRelaxHeuristics;
    c->m_bHeuristicsFallback = m_bHeuristicFallback;
    c->m_bRunFinalPass = m_bRunPassWithoutHeuristics;
    c->m_bApplyDLFUDynamically = m_bApplyDLFUDynamically;
    c->m_bPromotedFigureRules = m_bPromotedFigureStrict;
    c->m_nFFMKind = m_nFFMKind;
    c->m_nFFMRelaxSteps = m_nFFMRelaxTimes;
    c->m_nFFMStartKind = m_nFFMStartKind;
    c->m_bFFMAddCapturesNearKing = m_bFFMAddCapturesNearKing;
    // The cast turns 255 back into -1, the reverse of the conversion in ReadFrom.
    StoreVerifyHeuristics(*c, int8_t(m_nVerifyHeuristics));
    StoreFFMCycleTwice(*c, m_bFFMCycleTwice);
    c->m_bFFMPreliminaryPass = m_bFFMPreliminaryPass;
    c->m_nSavedSpecialHeuristics = m_nSavedSpecialHeuristics;
    c->m_nMobileBlackOfficersAtRoot = m_nRootMobileBlackOfficers;
    c->m_nMainDiagonalPieceSquare = m_nMainDiagonalPieceSquare;
    c->m_nKeyFigureBlockerSquare = m_nKeyWhiteFigureTargetSquare;
    c->m_bSaveQueenRookCheck = m_bSaveQueenRookCheck;
    // The record has no field for this flag, so it is worked out from the board. The range test
    // comes first because the square may be 255, which would index past the 64 squares; the flag
    // is then false. Without the key-figure heuristic the flag keeps its former value.
    if (m_nSpecialHeuristics & SH_KEYWHITEFIGURE)
        c->m_bKeyWhiteFigureIsRook =
            m_nKeyWhiteFigureSquare < 64 && position.m_aSquares[m_nKeyWhiteFigureSquare] == WR;
    return true;
}
