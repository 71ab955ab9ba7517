/*
 * Sets up, resets, copies and frees the working state of a search, and ties it to the position
 * that owns it. InitThreadData zeroes the plain data and then runs ResetForSolve, which
 * ResetThreadData also uses between runs while keeping the root. A context owns a stack of
 * positions that point back to it, so Clone has to copy the stack, redirect those pointers and
 * only then set the new root. Thread data also travels through a detached TSearchThreadPart. The
 * moves log may be shared by several contexts, but only one with m_bOwnsMovesLog set closes the
 * file.
 */
#include "search/search_context.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/file_ops.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/mini_search_memo.h"

// Does not own the context it names. The destructor of that context sets it back to null under
// g_sharedMovesLogOwnerMutex, so it does not outlive the object.
TSearchContext* g_pSharedMovesLogOwner = nullptr;
std::mutex g_sharedMovesLogOwnerMutex;
std::mutex g_searchTreeLogLock; // also g_csSearchTreeLog, g_csSearchLog
std::atomic<TSearchTreeLineHook> g_pfnSearchTreeLineHook{nullptr};

// Hands out list positions one at a time under the lock, so two threads cannot get the same index.
// The result m_nCount means the list is used up, and m_nNext stops there instead of running on:
// with m_nCount 3 and m_nNext 0, successive calls give 0, 1, 2, 3, 3.
uint8_t TSharedMoveList::TakeNextMoveIndex() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nNext < m_nCount) return m_nNext++;
    return m_nCount;
}

void TSearchThreadData::InitThreadData() {
    // Has to come first, since the settings below are the exceptions to zero. The size is that of
    // TSearchThreadData, so members that TSearchContext adds, such as its maps and mutex, are not
    // overwritten when the constructor calls this.
    std::memset(static_cast<void*>(this), 0, sizeof(TSearchThreadData));
    std::memset(m_zugzwangTrianglePattern.m_aSquares, 0xFE, sizeof(m_zugzwangTrianglePattern.m_aSquares));
    // No box yet: square 0 is a1, not "none". The last byte is the probe's depth.
    std::memset(m_aZugzwangTriangleBox, 255, sizeof(m_aZugzwangTriangleBox) - 1);
    // Zero would name square a1 here, so "no square" is written as 255 in the byte fields.
    std::memset(m_aWatchedFigureSquares, 255, sizeof(m_aWatchedFigureSquares));
    std::memset(m_aWatchedFigureRootSquares, 255, sizeof(m_aWatchedFigureRootSquares));
    m_nKeySquare = kNoSquare;
    m_nKeyFigureBlockerSquare = kNoSquare;
    m_nSingleQueenTargets = 0xFFFFFFFFu;
    m_nSingleQueenMateKind = 255;
    std::memset(m_sweepingRookSquares, 255, sizeof(m_sweepingRookSquares));
    m_nCapturableHeavyPieceSquare = kNoSquare;
    m_nWatchedFigureUnderTest = kNoSquare;
    m_shMoveCap = 0xFFFF;
    m_nPinningQueenSquare = -1;
    m_shNullMoveProbePlies = -1;
    m_trackedPiece.m_nFirstSquare = -1;
    m_trackedPiece.m_nSecondSquare = kNoSquare;
    m_trackedPiece.m_nKingTarget = kNoSquare;
    m_trackedPiece.m_nRouteStep = kNoSquare;
    // Runs last and completes the start values with the per-solve ones. A field set in both places
    // ends with the value from ResetForSolve.
    ResetForSolve(false);
}

// Empties the progress that GetPlyProgress reads. The move list pointers are only dropped, not
// freed, because the lists belong to other code.
void TSearchThreadData::ResetPlyTables() {
    std::memset(m_aSlotByPly, 255, sizeof(m_aSlotByPly));
    std::memset(m_aMoveIndexByPly, 255, sizeof(m_aMoveIndexByPly));
    std::memset(m_aMoveCountByPly, 0, sizeof(m_aMoveCountByPly));
    for (auto& p : m_apMoveListByPly) p = nullptr;
}

// With bKeepRoot the start and root positions survive; the rest of the per-solve state is reset
// either way. A new field that must not leak from one solve into the next belongs here, not only
// in InitThreadData.
void TSearchThreadData::ResetForSolve(bool bKeepRoot) {
    if (!bKeepRoot) {
        m_pStartBoard = nullptr;
        m_pRootBoard = nullptr;
    }
    ResetPlyTables();
    // Root-driver, FindForcedMate and search state of a new solve.
    m_nThreadId = 0;
    m_nThreadsAllowed = 1;
    m_rootMove.m_nFrom = m_rootMove.m_nTo = m_rootMove.m_nPromotion = 0; // its score stays
    m_nFFMKind = 2;
    m_nFFMRelaxSteps = 0;
    m_bFFMAddCapturesNearKing = 1;
    StoreVerifyHeuristics(*this, -1); // partially
    m_bFFMPreliminaryPass = 0;
    m_nPauseRequest = 0;
    m_bLetRelaxHeuristics = 1;
    m_bHeuristicsFallback = 1;
    m_nFallbackNesting = 0;
    m_bRunFinalPass = 1;
    m_bLogMoves = 1;
    m_nPinningQueenSquare = -1;
    m_bFigureUnblockFallback = 0;
    m_nRootHeuristics = 0;
    m_bNoThreadRequest = 0;
    m_bKeyWhiteFigureRelaxed = 0;
    m_bStrictKingOnEdge = 1;
    m_bEdgeFlightsOnce = 0;
    // The quicker-mate deepening.
    m_bNoNullMoveProbe = 0;
    m_nDeepeningNesting = 0;
    m_pDeepeningOuterBoard = nullptr;
    m_shDeepeningCutMoves = 0;
    m_shDeepeningExtraMoves = 0;
    m_bLoneOfficerExtension = 0;
    m_shDeepeningStartPlies = 0;
    m_nMiniSearchNesting = 0;
    // The counts of the root analysis read "not analysed" until the analysis
    // stores them.
    std::memset(m_aRootMobileBlackOfficerCounts, 255, sizeof(m_aRootMobileBlackOfficerCounts));
    std::memset(m_aStopPly, 0, sizeof(m_aStopPly));
    m_bPromotedFigureRules = 0;
    // m_pMovesLog stays: set to null while open, the file and its unwritten
    // lines would be lost (its owner could no longer close it).
    m_bSelfStopRequested = 0;
    ClearRootMoveBytes();
    m_nWorkerMode = 0;

    // The further per-solve markers and counters.
    m_nMiniSearchMemoEpoch = mini_search_memo::NewEpoch();
    m_nCutOffNesting = 0;
    m_bMateBeyondIteration = 0;
    m_pMiniSearchOuterBoard = nullptr;
    m_nFilterNesting = 0;
    m_nReplyOrderingNesting = 0;
    m_pReplyOrderingOuterBoard = nullptr;
    m_nWorkerListCount = 0;
    m_pWorkerList = nullptr;
    m_pSharedMoveList = nullptr;
    m_nRelaxationStep = 0;
    m_bApplyDLFUDynamically = 0;
    // Decisions one relaxation step leaves to the next belong to one solve.
    m_bDLFUAppliedDynamically = 0;
    m_bRestoreDLFU = 0;
    m_bSwapDLFUAndKeyWhiteFigure = 0;
    m_bEdgeToSurroundedPending = 0;
    m_shEdgeRelaxDeferMoves = 0;
    m_shEdgeRelaxCheckPly = 0;
    m_nMainDiagonalPieceSquare = kNoSquare;
    m_seaSnakeParams = TSeaSnakeParameters::Fresh();
    m_aSeaSnakeRootPawnSquares.Clear();
    m_aSeaSnakeExcludedAttackers.Clear();
    m_aSeaSnakeReleasedPieces.Clear();
    m_aSeaSnakePawnMateSquares.Clear();
    m_aSeaSnakeBoxedBishopPawns.Clear();
    m_aSeaSnakeIgnoredBlackPieces.Clear();
    m_aSeaSnakePawnSquares.m_nCount = 0;
    m_bPendulumCheckSeen = 0;
    m_aSeaSnakeSquares.Clear();
    m_bSeaSnakeDirectStep = 0;
    std::memset(m_aKingStepTargets, 255, sizeof(m_aKingStepTargets));
    m_shSaveQueenRookMarker = 0;
    m_bSaveQueenRookCheck = 1;
    m_bEdgeRelaxOnKingFlight = 0;
    m_bBlackPawnBarrier = 0;
    m_shBlockBlackPawnsPly = 0xFFFF;
    m_nKeyWhiteFigureSquare = kNoSquare;
    m_sqKeyFigureOfNode = kNoSquare;
    m_bKeyWhiteFigureIsRook = 0;
    m_bKeyFigureTrialRunning = 0;
    m_bMateTakesPromotedPiece = 0;
    m_bPromotionRecaptured = 0;
    m_nBlockedFigureCount = 0;
    m_nMobileBlackOfficersAtRoot = 255;
    m_nRootBlackHeavyPieces = 0;
    ResetPlyTables();
}

// Resets a thread but keeps what the root analysis has stored. ResetForSolve would turn the
// officer counts back to 255, "not analysed", and the heavy piece count to 0, so the three values
// are saved before the call and put back after it. Another root result that has to survive needs
// the same treatment.
void TSearchThreadData::ResetThreadData() {
    uint8_t mobileOfficers[sizeof(m_aRootMobileBlackOfficerCounts)];
    std::memcpy(mobileOfficers, m_aRootMobileBlackOfficerCounts, sizeof(mobileOfficers));
    const uint8_t mobileAtRoot = m_nMobileBlackOfficersAtRoot;
    const uint8_t heavyAtRoot = m_nRootBlackHeavyPieces;
    ResetForSolve(true);
    std::memcpy(m_aRootMobileBlackOfficerCounts, mobileOfficers, sizeof(mobileOfficers));
    m_nMobileBlackOfficersAtRoot = mobileAtRoot;
    m_nRootBlackHeavyPieces = heavyAtRoot;
}

TSearchContext::TSearchContext(const TChessboard* pOwner) : TSearchThreadData{}, m_aBoardStack(nullptr) {
    InitThreadData();
    // The stack is allocated after InitThreadData. If memory runs out the caller sees a
    // std::runtime_error, not std::bad_alloc, and the destructor does not run for the half-built
    // object.
    try {
        m_aBoardStack = new TChessboard[kBoardStackSize]();
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Cannot allocate memory");
    }
    // Must follow InitThreadData, which sets m_pRootBoard to null. m_pStartBoard stays null here
    // and is filled in by ResetWithContext or Clone.
    m_pRootBoard = pOwner;
}

TSearchContext::~TSearchContext() {
    {
        // The shared pointer is withdrawn before the file is closed and the stack freed, and the
        // inner block releases the lock before that work starts.
        std::lock_guard<std::mutex> lock(g_sharedMovesLogOwnerMutex);
        if (g_pSharedMovesLogOwner == this) g_pSharedMovesLogOwner = nullptr;
    }
    // A file inherited from the source context is the source's to close;
    // scheduler workers leave theirs open (later workers may still write).
    if (m_shWorkerLevel == 0) CloseOwnMovesLog();
    delete[] m_aBoardStack;
}

// Closes the file only when this context owns it; an inherited pointer is left as it is. It takes
// no lock itself, because CloseMovesLog calls it with g_searchTreeLogLock held and a std::mutex
// cannot be locked twice by one thread.
void TSearchContext::CloseOwnMovesLog() {
    if (m_bOwnsMovesLog && m_pMovesLog) std::fclose(m_pMovesLog);
    if (m_bOwnsMovesLog) m_pMovesLog = nullptr;
    m_bOwnsMovesLog = false;
}

void TSearchContext::CloseMovesLog() {
    std::lock_guard<std::mutex> lock(g_searchTreeLogLock);
    CloseOwnMovesLog();
    m_pMovesLog = nullptr; // an inherited file stays open for its owner
}

void TSearchContext::AssignThreadData(const TSearchContext& source) {
    // Besides saving work, this keeps the scoped_lock below from being given the same mutex twice.
    if (&source == this) return;
    m_bDriverEntriesFlag = source.m_bDriverEntriesFlag;
    m_driverEntries = source.m_driverEntries;
    {
        // Locks both contexts together with deadlock avoidance, so two contexts assigned to each
        // other at the same time do not block. The map holds plain pointers: the copy shares the
        // records and does not duplicate them.
        std::scoped_lock lock(m_csSchedulerRecords, source.m_csSchedulerRecords);
        m_schedulerRecords = source.m_schedulerRecords;
    }
    m_driverRecords = source.m_driverRecords;
    m_seaSnakeRoute = source.m_seaSnakeRoute;
    m_bBishopAgainstPawns = source.m_bBishopAgainstPawns;
    // A file of our own is not dropped unclosed when the source's replaces it.
    if (m_bOwnsMovesLog && m_pMovesLog != source.m_pMovesLog) CloseOwnMovesLog();
    // The cast selects the overload for the plain data; without it this function would call
    // itself.
    AssignThreadData(static_cast<const TSearchThreadData&>(source));
    m_bOwnsMovesLog = m_bOwnsMovesLog && m_pMovesLog != nullptr;
}

// Takes a detached copy of the thread data, without a board stack. The solve vectors are copied by
// content, so the part and the context each own theirs, while scheduler records are shared by
// pointer.
TSearchThreadPart TSearchContext::CopyConstructThreadData() const {
    TSearchThreadPart copy;
    copy.m_bDriverEntriesFlag = m_bDriverEntriesFlag;
    copy.m_driverEntries = m_driverEntries;
    {
        std::lock_guard<std::mutex> lock(m_csSchedulerRecords);
        copy.m_schedulerRecords = m_schedulerRecords;
    }
    copy.m_driverRecords = m_driverRecords;
    copy.m_seaSnakeRoute = m_seaSnakeRoute;
    copy.m_bBishopAgainstPawns = m_bBishopAgainstPawns;
    CopyThreadData(copy.m_data, *this);
    for (size_t i = 0; i < m_apSolveVectors.size(); ++i)
        if (m_apSolveVectors[i]) copy.m_apSolveVectors[i] = std::make_unique<std::vector<TChessMove>>(*m_apSolveVectors[i]);
    // The pointers copied with the plain data refer to lists of the running search, which may be
    // gone when the part is used.
    for (auto& p : copy.m_data.m_apMoveListByPly) p = nullptr;
    return copy;
}

void TSearchContext::AssignThreadData(const TSearchThreadPart& source) {
    m_bDriverEntriesFlag = source.m_bDriverEntriesFlag;
    m_driverEntries = source.m_driverEntries;
    {
        std::lock_guard<std::mutex> lock(m_csSchedulerRecords);
        m_schedulerRecords = source.m_schedulerRecords;
    }
    m_driverRecords = source.m_driverRecords;
    m_seaSnakeRoute = source.m_seaSnakeRoute;
    m_bBishopAgainstPawns = source.m_bBishopAgainstPawns;
    CopyThreadData(*this, source.m_data);
}

// Returns a context the caller must delete. Until release() the unique_ptr holds it, so an
// exception during the copying frees it.
TSearchContext* TSearchContext::Clone(const TChessboard* pNewRoot) const {
    auto clone = std::make_unique<TSearchContext>(pNewRoot);
    std::memcpy(static_cast<void*>(clone->m_aBoardStack), static_cast<const void*>(m_aBoardStack),
                sizeof(TChessboard) * kBoardStackSize);
    // The raw copy left each stack position pointing to the source context; without this step a
    // search on the clone would work on the source's data.
    for (int i = 0; i < kBoardStackSize; ++i) clone->m_aBoardStack[i].m_pContext = clone.get();
    clone->AssignThreadData(*this);
    // Set after the assignment, so that the source's root pointers cannot remain in the clone.
    clone->m_pStartBoard = pNewRoot;
    clone->m_pRootBoard = pNewRoot;
    clone->m_nPassSlot = m_nPassSlot;
    return clone.release();
}

void TSearchContext::ResetPlyTables() {
    // The qualified call runs the base part; the solve vectors exist only in the context and are
    // freed here.
    TSearchThreadData::ResetPlyTables();
    for (auto& v : m_apSolveVectors) v.reset();
}

// The result tells whether root results can be read for this ply, not whether the outputs are
// filled. For a valid ply they are set even when it is false; for a null context or a ply beyond
// the stack only moves is set, to null.
bool TSearchContext::GetPlyProgress(const TSearchContext* pContext, uint16_t ply, uint16_t& moveIndex,
                                    uint16_t& moveCount, uint8_t& slot, const TChessMove*& moves) {
    moves = nullptr;
    if (!pContext || ply >= kBoardStackSize) return false;
    moveIndex = pContext->m_aMoveIndexByPly[ply];
    moveCount = pContext->m_aMoveCountByPly[ply];
    slot = pContext->m_aSlotByPly[ply];
    moves = pContext->m_apMoveListByPly[ply];
    // The last ply with a list is the threaded driver's root: its results
    // are there while its workers run.
    const bool last = ply == kBoardStackSize - 1 || !pContext->m_apMoveListByPly[ply + 1];
    // With lists at plies 4 and 5 and none at 6, only ply 5 can give true.
    return last && pContext->m_pRootMoveResults != nullptr;
}

TSchedulerRecord* TSearchContext::FindSchedulerRecordAbove(uint16_t pliesLeft) const {
    // upper_bound looks for a key strictly greater: with records at 3 and 5, pliesLeft 3 finds the
    // one at 5, and pliesLeft 5 finds none.
    auto it = m_schedulerRecords.upper_bound(pliesLeft);
    return it == m_schedulerRecords.end() ? nullptr : it->second;
}

std::string TSearchContext::MovesLogFileName(uint32_t problemNumber, uint32_t threadId) {
    // Both numbers are printed as signed: problem 12 with thread id 0xFFFFFFFF gives
    // MovesLogger_problem12_thread-1.log.
    const std::string name = "MovesLogger_problem" + std::to_string(int32_t(problemNumber)) + "_thread" +
                             std::to_string(int32_t(threadId)) + ".log";
    return (GetStartupDirectory() / name).string();
}

void TSearchContext::OpenMovesLog() {
    // An open file, inherited or not, is kept while the thread id matches the one it was opened
    // for.
    if (m_pMovesLog && m_nMovesLogThreadId == m_nThreadId) return;
    // Noted now because m_pMovesLog is overwritten below.
    const bool replacesInherited = m_pMovesLog != nullptr && !m_bOwnsMovesLog;
    // Our own file of an earlier thread id is closed; an inherited one is
    // left to its owner.
    CloseOwnMovesLog();
    uint32_t number = 0;
    if (m_pStartBoard && m_pStartBoard->m_pProblem) number = m_pStartBoard->m_pProblem->GetNumber();
    m_nMovesLogThreadId = m_nThreadId;
    // The thread id is a signed 16-bit number.
    const uint32_t threadId = uint32_t(int32_t(int16_t(m_nThreadId)));
    try {
        m_pMovesLog = OpenOwnFile(MovesLogFileName(number, threadId), TOwnAccess::Append);
    } catch (...) {
        m_pMovesLog = nullptr; // no name, no log
    }
    // The pointer is null after a failed open, so the next call tries again despite the stored
    // thread id.
    if (!m_pMovesLog) return; // no log for this thread
    m_bOwnsMovesLog = true;
    std::fputs("----------------------------------------------------\n", m_pMovesLog);
    if (replacesInherited) std::fputs("NextMultithreadingLevel analysis...\n", m_pMovesLog);
}

// ---- Positions owning a search context ----

void TChessboard::ResetWithContext(bool bWithContext) {
    std::memset(m_aSquares, 0, sizeof(m_aSquares));
    m_nWhiteKingFile = m_nWhiteKingRank = -1;
    m_nBlackKingFile = m_nBlackKingRank = -1;
    m_pParent = nullptr;
    m_pProblem = nullptr;
    m_shPliesAtRoot = 0;
    m_nSpecialHeuristics = 0;
    m_nHeuristicStateWord = 0;
    // Clears only the MR_MODE bits; the other restriction bits keep their values.
    m_nMoveRestriction &= uint8_t(~MR_MODE);
    m_shSearchFlags = 0;
    m_shStateFlags = STF_ROOT_MARK;
    m_nRootKind = 1;
    std::memset(m_aWatchedFigures, 255, sizeof(m_aWatchedFigures));
    // The old pointer is overwritten without a delete, so a context still owned has to go through
    // FreeSearchContext first.
    m_pContext = bWithContext ? new TSearchContext(this) : nullptr;
    if (m_pContext) m_pContext->m_pStartBoard = this;
}

void TChessboard::CopyWithClonedContext(const TChessboard& source) {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&source), sizeof(TChessboard));
    // The raw copy brought along the source's context pointer. It is cleared before Clone, so if
    // that throws, this position does not hold a context owned by another.
    m_pContext = nullptr;
    if (source.m_pContext) m_pContext = source.m_pContext->Clone(this);
}

void TChessboard::FreeSearchContext() {
    delete m_pContext;
    m_pContext = nullptr;
}

// Describes the move that led to this position. The parent shows the board before the move, which
// tells the moving piece and whether something was taken. Without a parent the piece is read from
// the landing square and no capture is reported.
void TChessboard::LastMoveToText(std::string& out) const {
    const TChessMove move = m_move;
    char text[kMoveTextSize] = {};
    out.clear();
    if (move.m_nFrom > 63 || move.m_nTo > 63) return; // no move
    uint8_t piece;
    bool capture = false;
    if (m_pParent) {
        piece = m_pParent->m_aSquares[move.m_nFrom];
        const bool occupied = m_pParent->m_aSquares[move.m_nTo] != 0;
        // A pawn that changes file onto an empty square has captured en passant, as from e5 to d6
        // with d6 empty.
        const bool enPassant = (piece & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo) && !occupied;
        capture = (occupied && !move.IsNull()) || enPassant;
    } else {
        piece = m_aSquares[move.m_nTo];
    }
    MoveToText(move, text, piece, capture);
    text[kMoveTextSize - 1] = '\0';
    out = text;
}

void TChessboard::GetLastMoveText(TChessMove& outMove, std::string& outText) const {
    // outMove is copied even when it holds no valid move; outText is empty then.
    outMove = m_move;
    LastMoveToText(outText);
}

