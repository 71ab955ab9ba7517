// One problem of the open problem file with everything a solve of it needs
// and produces: stipulation and options, positions, thread set-up, answers,
// found solutions and refutations, the run state every solving thread polls,
// counters, and the two registers it owns.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/chessboard.h"
#include "board/king_region.h"
#include "heuristics/heuristic_settings.h"
#include "heuristics/move_set.h"
#include "problem/move_lists.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "register/solved_register.h"
#include "register/temporary_register.h"
#include "solver/pass_account.h"

class TChessProblem;

// Option bits of m_nOptionFlags, as the problem files' keywords set them.
// StopOn4Sol and UsePredefinedSettings once shared the value 0x8000; in memory
// each has its own field (m_bStopOn4Sol, m_bUsePredefinedSettings), so
// neither option switches the other on, and the bit stays clear.
enum : uint32_t {
    OF_NOMIRROR = 0x1,
    OF_ALLSOLUTIONS = 0x2,
    OF_ANSWER = 0x4, // an answer is given in the file
    OF_STOPONDUAL = 0x8,
    OF_STOPON3SOL = 0x10,
    OF_USEMAINVARIANTASSORTINDICATIONS = 0x20,
    OF_NOGLOBREG = 0x40,
    OF_SAFEMODE = 0x80,
    OF_MIRRORONLY = 0x100,
    OF_EXPECTEDSORTWHITEMOVES = 0x200,
    OF_EXPECTEDSORTWHITEMOVESONLY = 0x400,
    OF_GUICHECKBESTDEFENCE = 0x800,
    OF_GUICHECK = 0x1000,
    OF_REQUIRESSYZYGY = 0x2000,
    OF_ALLSOLUTIONSREQUIRESSYZYGY = 0x4000,
    OF_STOPON4SOL = 0x8000, // held in m_bStopOn4Sol, never set here
    OF_HYBRIDBRUTEFORCE = 0x10000,
    OF_BRUTEFORCE = 0x20000,
};

// Run states.
enum : uint8_t {
    RS_RUN = 0,
    RS_PAUSE = 1,
    RS_HAND_OVER = 2, // hand the move being analysed to another place, or skip it
    RS_STOP = 3,
};

// Bits of m_nSolveMode.
enum : uint8_t {
    SM_FIRST_SOLUTION = 1,
    SM_ALL_SOLUTIONS = 2,
    SM_THREADED = 4,
    SM_KEEP_ONCE = 8,
};

// Allocation failures that were swallowed (the search-cost records).
extern std::atomic<uint64_t> g_nFailedAllocationCount;

// The start position when several threads solve.
struct TThreadedPosition : TChessboard {
    uint16_t m_shProcessorCount = 0;
    uint16_t m_shThreadCount = 0;
    uint8_t m_aDriverBlock[256] = {}; // used by the threaded root drivers
    void* m_pDriverData = nullptr;
    std::mutex m_cs;
    // also m_nPreviousThreadCount, m_nThreadsPerSplit (start-position record)
    uint32_t m_nSplitThreadLimit = 0;

    TThreadedPosition(uint16_t threads, uint16_t processors)
        : TChessboard{}, m_shProcessorCount(processors), m_shThreadCount(threads) {}
    // Switches the thread count in place, remembering the previous one.
    void ChangeThreadCount(uint16_t threads) {
        m_nSplitThreadLimit = m_shThreadCount;
        m_shThreadCount = threads;
    }
};
// The names of the same record as the problem's start position and as the
// root engine record of a threaded solve.
using TThreadedStartPosition = TThreadedPosition;
using TThreadedRoot = TThreadedPosition;

// Settings of one pass of a hybrid or brute-force solve.
struct TSolveSettings {
    int8_t m_nClearFlag = 1;        // 0: keep the previous pass's temporary register
    int8_t m_nForceSafeMode = 0;    // above 0 sets m_bSafeMode
    int8_t m_nMultithreadingLevels = -1; // negative: the problem's or the setting's
    int8_t m_nSchedulerLevels = -1;      // negative: the problem's or the setting's
    // 0 or negative: the usual thread count; else half of it (at most 255);
    // the largest value stands for the number of logical processors.
    int64_t m_nThreadValue = 0;
    uint8_t m_nPassKind = 255;      // 255 heuristic pass, 1 brute-force pass
    int16_t m_shQuickerMateMoves = 0; // 0 leave, negative off, n: 2n-1 plies
};

// A slot of the process-wide solution-slot pool: the key moves of a running
// all-solutions pass, read by the search nodes. m_nPublishedCount is raised
// after the move is stored, so readers see only complete entries.
struct TSolutionSlot {
    std::atomic<uint8_t> m_nCount{0};
    std::atomic<uint8_t> m_nPublishedCount{0};
    std::atomic<uint8_t> m_bInUse{0};
    TChessMove m_aMoves[255] = {};

    // Also IsMoveListed.
    bool Contains(const TChessMove& move) const;
};
// The slot lists the move (same from, to and promotion kind).
bool IsMoveListed(const TSolutionSlot& slot, const TChessMove& move);
inline bool TSolutionSlot::Contains(const TChessMove& move) const { return IsMoveListed(*this, move); }
constexpr int kSolutionSlotCount = 4;
// Takes a free slot for the problem (none when all four are taken).
bool AcquireSolutionSlot(TChessProblem& problem);
void ReleaseSolutionSlot(TChessProblem& problem);
// Slots in use (for tests and the progress display).
uint64_t SolutionSlotsInUse();

using TSquareBytes = std::array<uint8_t, 64>;
// A proven mate kept across register clears: squares and plies.
using TKeptMatePosition = std::pair<TSquareBytes, uint16_t>;
// A SH_ZUGZWANG move's entry: the position after the move and the root
// filter's analysis bytes for it.
struct TZugzwangMoveEntry {
    TChessboard m_position;
    std::array<uint8_t, 24> m_aAnalysis{};
};
using TZugzwangMoveMap = std::map<TChessMove, TZugzwangMoveEntry, TMoveKindLess>;

// The solving drivers' record of the passes of one solve; the start-position
// analysis reads only the count of plain passes.
struct TPassRecord {
    int8_t m_nPlainSearchPasses = 0; // above 0: every special heuristic off
};

using TRefutationCallback = void (*)(uint32_t move, const char* text, uint32_t problemNumber,
                                     const wchar_t* description);
using TResultCallback = TRefutationCallback;
using TWindowCallback = void (*)(TChessProblem* problem);
using TPassCallback = void (*)(TChessProblem* problem, int pass);

class TChessProblem {
public:
    // A problem with the defaults of a new problem and a start position set up
    // for the machine's cores. Throws what the search context throws.
    TChessProblem();
    // A copy for a private single-threaded solve: plain start position with a
    // cloned context, empty temporary register, counters at 0.
    TChessProblem(const TChessProblem& source);
    TChessProblem& operator=(const TChessProblem&) = delete;
    ~TChessProblem();

    // ---- File data ----
    uint8_t m_nProblemType = 1; // 1 #n, 2 s#n, 4 no stipulation
    uint32_t m_nNumber = 0;
    // 2n-1 for #n, 2n+1 for s#n, 255 without stipulation; also m_shStipulationPlies where the
    // stipulation is meant
    uint16_t m_shPlies = 3;
    TChessboard* m_pStartPosition = nullptr;   // owned, with its search context; also m_pRootEngine
    TChessboard* m_pCurrentPosition = nullptr; // not owned (also m_pShownPosition)
    // The first position played on the board by hand (not owned).
    TChessboard* m_pPlayedPosition = nullptr;
    uint8_t m_nThreadCount = 1;
    // The progress panel's paint reads this, the scheduler levels in use and
    // the defence and reached-position marks while the solver threads write
    // them: atomics, or the paint races with the solve.
    std::atomic<uint8_t> m_nMultithreadingLevels{1};
    uint8_t m_nThreadSlots = 1; // threads the start position was built for
    // Root workers of the running solve that have ended (0 at its start).
    std::atomic<uint8_t> m_nRunningWorkers{0}; // also m_nFinishedWorkers
    // Cores that root workers left when they ran out of root moves: white
    // nodes near the root take them for splits of their moves and give them back.
    std::atomic<int32_t> m_nIdleSplitThreads{0};
    TMoveVector m_answerMoves;
    TMoveVector m_expectedSortWhiteMoves;
    uint8_t m_bMirrorPass = 0; // also m_bMirrorRun, m_aMirrorFlags (this byte and m_bMirrored)
    union { // the problem is solved in its left-right mirrored form
        uint8_t m_bPositionMirrored = 0;
        uint8_t m_bMirrored;
    };
    uint8_t m_bRegisterFilesPending = 0;
    uint32_t m_nOptionFlags = 0; // also m_nOptions
    // Options StopOn4Sol (the solve stops at the fourth solution) and
    // UsePredefinedSettings (apply the predefined settings of a known
    // composition): separate fields, not bit 0x8000 of m_nOptionFlags.
    uint8_t m_bStopOn4Sol = 0;
    uint8_t m_bUsePredefinedSettings = 0;
    uint8_t m_nThreads = 255;      // THREADS; 255 = not set
    uint8_t m_nThreadLevels = 255; // THREADS "^" levels; 255 = not set
    int16_t m_shSchedulerLevels = -1;
    int16_t m_shLichessLevels = -1; // also m_shLiChessLevels
    int32_t m_nGlobRegMB = -1;
    uint8_t m_bGenerationRun = 0; // 1 once the generation driver has prepared its data
    uint8_t m_bStopRelaxHeuristicsOnFirstSolution = 0;
    std::wstring m_description; // also m_sDescription
    uint8_t m_nSolveModeRequest = 0; // 0: the preparation chooses
    uint8_t m_nThreadsRequested = 0;
    std::atomic<uint8_t> m_bStopRelaxing{0}; // set by the stop rules, read by root workers
    std::vector<TChessMove> m_refutations;
    std::vector<bool> m_refutationFlags; // bit i belongs to refutation i
    std::map<uint32_t, int64_t> m_replyCostMap;
    int16_t m_shGuiCheckDepth = 0;
    uint32_t m_nLastAutoSaveTick = 0;
    // The problem file an autosave writes, taken when the solve starts: the
    // search changes the start position meanwhile (one-colour reduction).
    std::string m_sAutoSaveProblemText;
    TSolveSettings* m_pSolveSettings = nullptr; // not owned; also m_pSolveModeRecord
    // changed under the AddSolution lock; also m_aSolutions
    TMoveVector m_foundSolutions;
    TChessboard* m_pKeyMovePosition = nullptr;  // not owned
    std::FILE* m_pLogFile = nullptr;            // owned
    THeuristicSettings m_keptHeuristicSettings;
    std::set<TKeptMatePosition> m_keptMatePositions;
    // SH bit -> clause; also m_mapSpecialHeuristicOptions
    std::map<uint32_t, std::string> m_heuristicParams;
    std::set<std::string> m_requires;
    std::set<std::string> m_allSolutionsRequires;
    uint8_t m_bNodeFilterMark = 0;            // also m_bSchedulerStopped
    TSolutionSlot* m_pSolutionSlot = nullptr; // not owned; also m_pFoundKeyMoves
    std::atomic<int16_t> m_shPendingQueries{0};
    int16_t m_shLFQMDepth = -1; // also m_shQuickerMateDepth
    std::atomic<uint64_t> m_nProgressDone{0};
    // raised by root workers, read by the progress; also m_nRelaxationSteps
    std::atomic<uint64_t> m_nProgressRounds{0};
    // Set by each root worker while another's progress step reads it.
    std::atomic<uint8_t> m_nRootMoveCount{0};
    std::atomic<float> m_fProgressPercent{0.0f};
    std::set<std::pair<uint32_t, uint32_t>> m_triedHeuristicCombinations;
    std::mutex m_cs;
    std::string m_sStatusText;
    uint8_t m_nHybridStage = 0;      // also m_nHybridPhase
    uint8_t m_bHybridSecondPass = 0; // also m_bBruteForceRun, m_bBruteForce
    TVariantMap m_variants;
    std::atomic<uint8_t> m_bStoppedFromOutside{0}; // also m_bStoppedByUser
    uint8_t m_bAutoSaveAllowed = 0;
    uint8_t m_bThreadCountRenegotiated = 0;
    // A root driver has asked for another thread count: it asks once per
    // problem, not at every solve.
    uint8_t m_bThreadRequestMade = 0;

    // ---- Run state ----
    // m_nRunState and m_nStopTargetId change only under m_bRunStateLock;
    // readers that only test the state read it without the lock.
    std::atomic<uint8_t> m_bRunStateLock{0};
    std::atomic<uint8_t> m_nRunState{RS_RUN};
    std::atomic<int16_t> m_nStopTargetId{-1}; // -1 = every thread
    std::atomic<uint8_t> m_bPassIdle{1};      // also m_bIdle
    // The last hand-over request (filled by the window's command).
    uint8_t m_nSavedRunState = 0;      // also m_nResumeRunState
    int16_t m_nSavedStopTargetId = -1; // also m_nResumeTargetId, m_nResumeStopTargetId
    // the hand-over plies bound; nodes compare it unsigned; also m_shSchedulerPlyBound,
    // m_shHandOverPlies, m_shHandOverPlyBound, m_shHandOverPly, m_shRequestPly, m_nRequestPlyBound
    union {
        int16_t m_shHandOverMoveNumber = 0; // also m_shHandOverMinPlies
        uint16_t m_shHandOverPliesBound;
    };
    union {
        uint8_t m_nHandOverMode = 0; // also m_nRequeueMode
        uint8_t m_nHandOverRequeueMode;
    };
    TChessMove m_enteredMove{0, 0, 0, 0}; // also m_handOverMove

    // ---- Counters ----
    std::atomic<uint64_t> m_nNodeCount{0};      // counted at plies <= 3
    std::atomic<uint64_t> m_nProofNodeCount{0}; // of the Black-defence analysis; also m_nCostCount
    // ---- FindForcedMate node counter (search/ffm_search_node.cpp) ----
    std::atomic<uint64_t> m_nFFMNodeCount{0}; // FindForcedMate nodes at plies <= 3
    // ---- Nodes and processor time per pass, every depth and thread (solver/pass_account.cpp) ----
    TPassAccount m_passAccount;
    // Per moves left, the proof counter at a white node's entry and at the
    // start of its current move (Black-defence analysis). Built with the
    // search context, so a problem that is only read costs none of it.
    struct TProofCountTables {
        int64_t m_aProofCountAtEntry[300] = {};     // also m_aCostAtNodeEntry
        int64_t m_aProofCountAtMoveStart[300] = {}; // also m_aCostAtMoveStart
    };
    std::unique_ptr<TProofCountTables> m_pProofCounts;

    uint8_t m_nSolveMode = 1; // SM_ bits: values 1, 2, 5, 6 (also m_nSolveFlags), m_nSolveModeFlags
    // Key-line file of SH_KEYLINE; 255 = none.
    uint8_t m_nHeuristicParamByte = 255; // also m_nKeyLineFile, m_nKeyLine
    // Second heuristic parameter: the key diagonal of SH_KEYDIAGONAL, two
    // squares in the low and high byte (64 or more: none; -1 = none). The
    // position core reads it as m_shKeyDiagonal.
    union {
        uint16_t m_shKeyDiagonal = 0xFFFF; // also m_aKeyDiagonalSquares, m_aKeyDiagonal
        int16_t m_shHeuristicParamWord;
    };
    // ---- Read by the cut-off rules of promoted pieces and lost figures ----
    // a moving black queen must come from a pawn; also m_bPromotionHistoryCheck
    uint8_t m_bCheckPromotedQueenHistory = 0;
    uint8_t m_nStartWhitePieces = 0;          // White's pieces other than pawns at the start, king included

    TChessboardRegister<bool> m_solvedRegister;
    TAggregatedTemporaryChessboardRegister m_tempRegister;
    std::set<TSquareBytes> m_filteredReplyPositions; // also m_knownPositions
    int32_t m_nWorkerPriority = -1;                  // also m_nThreadPriority
    int32_t m_nRequiredHeuristics = 0;

    // Engine control, copied with the problem together with the four fields
    // after it.
    uint8_t m_aEngineControl[10] = {};
    // Solve without the quick-mode shortcuts. The relaxation of SH_SEASNAKE
    // sets it, which the position core's relaxation count saves and restores
    // under the name m_bSeaSnakeRelaxed; both names are this one byte.
    std::atomic<uint8_t> m_bSafeMode{0}; // also m_bSafeSearch, m_bQuickModeOff
    std::atomic<uint8_t>& m_bSeaSnakeRelaxed = m_bSafeMode;
    // Set while the special-heuristic set-up runs its trial searches; never copied.
    std::atomic<uint8_t> m_bHeuristicTrialSearch{0};
    std::atomic<uint8_t> m_nSchedulerLevelsInUse{0}; // atomic: read by the panel's paint
    uint8_t m_bCustomScheduler = 0; // also m_bSchedulerBeyondLevels
    // also the promoted-queen gate of the white node, m_bCostMapActive, m_bDefenceSearch,
    // m_bBlackDefenceAnalysis, m_bSearchCostMode
    std::atomic<uint8_t> m_bDefenceAnalysis{0}; // atomic: read by the panel's paint
    uint8_t m_bDefenceSingle = 0;   // the defence analysis was started for one solution

    uint8_t m_bReachedPosition = 0; // also m_bSolvingReachedPosition
    // Set with m_bReachedPosition by the mate search from a reached position:
    // the moves before the root are then real history.
    // also m_bMateSearchFromPosition, m_bSearchFromReachedPosition, m_bSearchFromPosition,
    // m_bSearchFromCurrentPosition, m_bBoardPositionSearch, m_bSearchFromPlayedMoves,
    // m_bSearchFromPlayedPosition, m_bRootHasMoveHistory, m_bPositionSearch
    std::atomic<uint8_t> m_bReachedPositionSearch{0}; // atomic: read by the panel's paint
    // Set by the board mate search that runs without stored settings, cleared
    // at its longest depth. The progress step does not read it: it counts
    // nothing while both reached-position flags are set.
    std::atomic<uint8_t> m_bSkipProgress{0};
    // Plies of the running search (m_shPlies unless a command changed it);
    // repetitions count only at or below it.
    union {
        // also m_shSearchStartPlies, m_shSearchRootPlies, m_shStipulationPlies where it bounds
        // repetitions, m_shRepetitionPlies, m_shStartPliesLeft, m_shRepetitionPlyLimit,
        // m_shRepetitionPlyBound
        uint16_t m_shSearchPlies = 3;
        uint16_t m_shProblemPlies;
    };
    uint8_t m_bUseMainVariantAsSortIndications = 0; // 0 no, 1 main variant, 2+ every variant
    // ---- Node move filter: first pass ----

    // Heuristic containers, owned by the special-heuristic set-up.
    TKingRegionCache m_kingRegionCache;
    // also m_seaSnakePieceMap, m_seaSnakePieceSquares, m_mapSeaSnakePieces
    std::map<uint8_t, std::map<uint8_t, TSquareList>> m_seaSnakePieces;
    TMoveSet m_seaSnakeMoves; // also m_seaSnakeMoveSet
    // not copied with the problem; also m_prependMoveSet, m_seaSnakeExtraMoves,
    // m_seaSnakeFollowMoves
    TMoveSet m_seaSnakeStoredMoves;
    // SH_ZUGZWANG moves with the position after each; created empty.
    std::unique_ptr<TZugzwangMoveMap> m_pZugzwangMoves; // also m_zugzwangPositions, m_zugzwangMoves
    TPassRecord* m_pPassRecord = nullptr; // owned by the solving drivers
    // A brute-force pass runs: every special heuristic, the cut-off test
    // and the node filter stay off, as in the plain search.
    bool IsPlainSearchPass() const { return m_pPassRecord && m_pPassRecord->m_nPlainSearchPasses > 0; }

    TTagSet m_tags;
    TSortIndications m_sortIndications;
    TSortIndications m_activeSortIndications; // also m_solveSortIndications
    uint64_t m_nSolveStartTick = 0;           // also m_tSolveStart, m_nPassStartTime
    uint64_t m_nSolveStartTick2 = 0;
    // Tick of the start of the whole solve (m_nSolveStartTick is the start of
    // the current pass): relaxation step time stamps older than it are stale.
    union {
        uint64_t m_nSolveStartTime = 0;
        uint64_t m_nRelaxationBaseTick;
    };
    uint64_t* m_pPausedMilliseconds = nullptr; // not owned

    // Per-step state of the heuristic relaxation: the tick at which each
    // relaxation step 1..64 was first reached in this solve (8 bytes each;
    // the position core saves and restores it as m_aRelaxationState). Zero at
    // construction, copied with the problem.
    union {
        uint8_t m_aRelaxationState[64][8] = {};
        uint64_t m_aRelaxationStepTimes[64]; // also m_aDepthStatistics (with the two totals below)
    };
    uint64_t m_aDepthStatisticsTotals[2] = {};

    // Copied with the problem; no search calls it (they report through the
    // result callback below) and no path of the program sets it.
    TRefutationCallback m_pfnRefutationCallback = nullptr;
    // The searches report key moves, refutations and a solve's end through this
    // one callback (also m_pfnFoundMoveCallback), so it is also the solution
    // callback, m_pfnSolutionCallback, that the mate-search thread installs and
    // that the Black-defence thread clears around its own root solves.
    TResultCallback m_pfnResultCallback = nullptr;
    TWindowCallback m_pfnWindowCallback = nullptr;
    TPassCallback m_pfnPassCallback = nullptr;
    // Search costs of the Black-defence analysis: key (b << 32) | a, then the
    // position's squares.
    std::map<uint64_t, std::map<TSquareBytes, int64_t>> m_positionCostMap; // also m_searchCostMap

    // ---- Accessors ----
    uint32_t GetOptionFlags() const { return m_nOptionFlags; }
    TChessboard* GetStartPosition() const { return m_pStartPosition; }
    const std::wstring& GetDescription() const { return m_description; }
    uint32_t GetNumber() const { return m_nNumber; }
    uint8_t GetStopRelaxHeuristicsOnFirstSolution() const { return m_bStopRelaxHeuristicsOnFirstSolution; }
    bool UsesPredefinedSettings() const { return m_bUsePredefinedSettings != 0; }
    const std::map<uint32_t, int64_t>& GetReplyCostMap() const { return m_replyCostMap; }
    const std::vector<TChessMove>& GetRefutations() const { return m_refutations; }
    void StopRelaxingHeuristics() { m_bStopRelaxing = 1; }
    // The thread count of the threaded start position before its last change; 0
    // for a plain start position.
    uint32_t GetPreviousThreadCount() const;
    // Threads per split on the deeper multithreading levels, as the level
    // runners narrow them; 0 when one thread solves or nothing narrows them.
    uint32_t GetDeeperLevelThreadCount() const;
    bool HasThreadedStartPosition() const { return m_bThreadedStart; }

    // ---- King-region cache (board/king_region_cache.cpp) ----
    // Entries stay valid while the problem lives; extending one publishes a copy.
    static TKingRegion* FindKingRegion(TKingRegionCache& cache, TChessboard& position, uint8_t squareA,
                                       uint8_t squareB);
    static TKingRegion* FindOrBuildKingRegion(TKingRegionCache& cache, TChessboard& position, uint8_t squareA,
                                              uint8_t squareB);
    static void StoreKingRegion(TKingRegionCache& cache, TChessboard& position, const int8_t* table,
                                uint8_t squareA, uint8_t squareB, uint8_t target, const TLockedSquareListMap& map);
    static bool BuildKingRegionKey(TKingRegionCache& cache, TKingRegionKey& key, uint8_t squareA, uint8_t squareB,
                                   const TChessboard& position);
    // Store of the precalculated-data side (precalc/king_region_store.cpp).
    static void CacheKingRegionAfterMove(TKingRegionCache& cache, TChessboard& position, const int8_t* table,
                                         uint8_t squareA, uint8_t squareB, uint8_t target,
                                         const std::map<uint8_t, TSquareList>& stepLists);

    // ---- Run state ----
    void LockRunState();
    void UnlockRunState();
    // Refused (false) once the state is stop.
    bool SetRunState(uint8_t state, int16_t target);
    // Never lowers the state; a second request of the same state for another
    // single thread does not overwrite the first.
    bool RequestRunState(uint8_t state, int16_t target);
    // Ends a hand-over request once its thread has taken it.
    void ClearMoveRequest();
    void RequestStop();
    void StopAllThreads() { RequestStop(); }
    void RequestStopAll() { RequestStop(); }
    // A stop of every thread asked for from outside (m_bStoppedFromOutside)
    // that the solve has not yet answered.
    bool IsOutsideStopPending() const;
    // Sets m_bStoppedFromOutside and the stop of every thread in one step.
    void RequestOutsideStop();
    // Clears m_bStoppedFromOutside unless its stop is still pending.
    void ClearAnsweredOutsideStop();
    // The run state a solve driver starts with: running, unless a pause or an
    // outside stop was asked for while the solve was starting.
    void EnterRunStateAtDriverStart();
    // At the end of a solve its stop is spent: the next solve runs.
    void SpendStopAtSolveEnd();

    // ---- Progress and bookkeeping ----
    void IncrementProgress();
    void AddTriedHeuristicCombination(uint32_t heuristics, uint32_t stateWord);
    void SaveHeuristicSettings(const TChessboard& position);
    bool ApplyKeptHeuristicSettings(TChessboard& position) const;
    bool ApplyStoredHeuristicSettings(TChessboard& position) const {
        return ApplyKeptHeuristicSettings(position);
    }
    // The file's heuristic clauses override the set chosen for the position;
    // a malformed square list throws (the clauses before it stay applied).
    void ApplySpecialHeuristicOptions(TChessboard& position);
    // Whether a built-in table of known compositions holds the start
    // position's placement.
    bool HasPredefinedData() const;
    bool HasPredefinedIndications() const { return HasPredefinedData(); }
    // Records a proven key move; may stop the solve (STOPONDUAL, STOPON3SOL,
    // STOPON4SOL).
    void AddSolution(const TChessMove& move);
    void RecordPositionCounterDelta(const TChessboard& position, int32_t a, int32_t b, uint64_t startValue);
    void ClearPositionCostMap();
    void ClearSearchedPositions() { ClearPositionCostMap(); }
    void AddSearchPlies(int32_t moves);
    void ChangeStipulationBy(int32_t moves) { AddSearchPlies(moves); }
    // m_shPlies and m_shSearchPlies become 2n - 1 (kept within 1 to 599).
    void SetMoveCount(int32_t moves);

    // ---- Refutations ----
    void AddRefutation(const TChessMove& move, bool bFlag);
    bool RemoveFlaggedRefutation(const TChessMove& move);
    void AddRefutationAtFront(const TChessMove& move);
    // The reply ordering's name for the same insertion.
    void MoveRefutationToFront(const TChessMove& move) { AddRefutationAtFront(move); }

    // ---- Solve preparation ----
    // The start position's search context (its position stack of some 90 KB)
    // exists while the problem is solved, shown or played on; a problem read
    // from a file has none, so that a file of many problems stays small.
    void EnsureSearchContext();
    // Frees it unless moves were played on it (the current position is not
    // the start position).
    void ReleaseSearchContext();
    // Also makes the search context.
    TChessboard* PrepareForSolving(uint8_t threadsWanted);
    void SetThreadCount(uint8_t wanted);
    size_t ApplyPredefinedSortIndications();

    // ---- Heuristic containers ----
    bool IsZugzwangMoveListed(const TChessMove& move) const;

    // ---- Kept mate positions (they survive a clear of the temporary register) ----
    // Not locked: only the analysis of the root moves calls it, on one thread.
    void KeepMatePosition(const TChessboard& position, uint16_t plies);
    // Stores every kept pair as a mate, using the scratch position as the key.
    void RestoreKeptMatePositions(TChessboard& scratch);
    bool HasZugzwangPassListed() const;
    // The active sort indications of a move number, or null.
    const std::vector<TSortIndication>* FindMoveIndications(int16_t moveNumber) const;

private:
    bool m_bThreadedStart = false; // m_pStartPosition is a TThreadedPosition

    void BuildStartPosition(uint8_t threads, uint32_t cores);
    void FreeStartPosition();
    static void DeleteStartBoard(TChessboard* board, bool threaded);

public:
    // ---- Solve start (solver/) ----
    // Material of the start position: pieces (kings included), pawns, white
    // pieces, white pawns, black pieces, black pawns, men, white men, black
    // men, black queens.
    // also m_nStartWhitePawns (entry 3), m_nStartBlackPieces (entry 4), m_nStartBlackPawns (entry
    // 5), m_nStartMen (entry 6), m_nStartWhiteMen (entry 7)
    uint8_t m_startMaterial[10] = {};
    // Where the node that serves a hand-over request goes on: 1 at the same
    // index, 0 at m_enteredMove, n >= 2 skipping n - 1 moves.
    uint8_t m_nHandOverSelect = 1; // also m_nSkipCount

    // ---- Search costs of the Black-defence analysis (problem/position_cost.cpp) ----
    // Whether the position's cost is recorded under the heuristic key; a hit
    // adds the cost to the node counters (ForNodes: m_nNodeCount only).
    bool CreditSearchCost(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t stateWord);
    bool CreditSearchCostToNodeCount(uint16_t plies, const TChessboard& position, uint32_t set, uint32_t stateWord);
    // The nodes' names for the two.
    bool LookupPositionCost(uint16_t plies, const TChessboard& position, uint32_t set,
                            uint32_t stateWord) {
        return CreditSearchCost(plies, position, set, stateWord);
    }
    bool LookupPositionCostForNodes(uint16_t plies, const TChessboard& position, uint32_t set,
                                    uint32_t stateWord) {
        return CreditSearchCostToNodeCount(plies, position, set, stateWord);
    }
    // The recorded cost, 0 when none (no record is ever 0).
    int64_t FindPositionCost(const TChessboard& position, uint32_t set, uint32_t stateWord);
    // Guards m_positionCostMap: its recorder and lookups may run on several threads.
    std::mutex m_positionCostLock;

    // ---- Black-defence analysis: deepening cap (search/) ----
    // Set: the mode-1 and mode-2 deepenings keep their caps; clear: they try
    // every depth up to two plies below the position's own.
    uint8_t m_bLimitQuickerMate = 0;

    // ---- Root-move filter (solver/) ----
    // Material of the root: (knights + bishops) x 3 + pawns + queens x 9 + rooks x 5.
    uint16_t m_shWhiteMaterial = 0;
    uint16_t m_shBlackMaterial = 0;
    std::string m_sHeuristicsText;
    std::vector<uint32_t> m_relaxationList;
    double m_fRelaxationRatio = 0.0;
    uint8_t m_bHeuristicsModified = 0;
    uint8_t m_bHeuristicsRefused = 0; // also m_bAbortSolve
    // An analysis mate search, and one whose heuristic settings are applied:
    // with both the root filter keeps the position's heuristics.
    uint8_t m_bAnalysisMateSearch = 0;
    uint8_t m_bHeuristicSettingsApplied = 0;
    // Sort indications apply at every move number, not only up to the largest listed.
    uint8_t m_bIndicationsForEveryMove = 0;
    // Asked with the root position and its moves; 1 accepts the heuristics.
    int (*m_pfnAskHeuristics)(TChessboard* position, uint8_t count, TChessMove* moves) = nullptr;
    // Set while the heuristics dialog is open: the time limit waits.
    std::atomic<uint8_t> m_bHeuristicsDialogOpen{0};
    // Answer positions that several root moves share, with those moves.
    std::map<TSquareBytes, std::vector<TChessMove>> m_sharedAnswerMap;
    // The root filter's expected-order check: with a position the list is
    // ordered by the node move filter first. A mismatch marks the expected
    // entry (64 added to its squares) and stops the solve.
    void CheckExpectedSortWhiteMoves(const TChessMove* moves, uint8_t count, TChessboard* pPosition);
    void CheckExpectedMoveOrder(const TChessMove* moves, uint8_t count, TChessboard* pPosition) {
        CheckExpectedSortWhiteMoves(moves, count, pPosition);
    }
    // What the check above found in this pass: 0 not run, 1 the order as
    // expected, 2 a mismatch. Only the benchmark's own judgement reads it.
    std::atomic<uint8_t> m_nExpectedSortVerdict{0};
    // Stores the position after the move (the position itself for a pass)
    // with the filter's analysis bytes in the SH_ZUGZWANG move map.
    void RecordZugzwangMovePosition(const TChessboard& position, const TChessMove& move,
                                    const std::array<uint8_t, 24>& analysis);
    // The root-move filter's name for the record.
    void RecordRootMoveAnalysis(const TChessboard& position, const TChessMove& move,
                                const std::array<uint8_t, 24>& analysis) {
        RecordZugzwangMovePosition(position, move, analysis);
    }

    // ---- Threaded root driver (solver/) ----
    // Set when the time limit ended a threaded solve.
    std::atomic<uint8_t> m_bTimedOut{0};

    // ---- Type, stipulation and defence depth (platform/problem_text.cpp) ----
    // The defence-search depth is m_shSearchPlies.
    uint8_t GetType() const { return m_nProblemType; }
    // Type 4 (a game against the engine) has no stipulation.
    void SetType(uint8_t type);
    void SetSelfmateMoves(int32_t moves);
    void ResetDefenceDepth() { m_shSearchPlies = m_shPlies; }
    uint8_t GetThreadCount() const { return m_nThreadCount; }
    TChessboard* GetCurrentPosition() const { return m_pCurrentPosition; }
    // The flag bits of the refutations stay.
    void ClearRefutations() { m_refutations.clear(); }
    // "#n", "s#n" or empty (type 4); throws a narrow text for other types.
    std::string GetStipulationText() const;

    // ---- Variant matching and position transforms (problem/position_transforms.cpp) ----
    // The largest number of leading variant moves that the line of `shown`
    // followed by the redo list (`foundMoves`, last entry next) matches; the
    // first variant in name order that reaches it goes to *ppVariant.
    uint16_t FindBestMatchingVariant(const TChessboard* shown, const std::vector<TAnnotatedMove>& foundMoves,
                                     const TProblemVariant** ppVariant = nullptr) const;
    uint16_t CountMainVariantMatch(const TChessboard* shown, const std::vector<TAnnotatedMove>& foundMoves) const;
    uint16_t CountMainVariantPlies(const TChessboard* shown,
                                   const std::vector<TAnnotatedMove>& foundMoves) const {
        return CountMainVariantMatch(shown, foundMoves);
    }
    // The variant named as the main variant in the user's language, or null.
    const TProblemVariant* GetMainVariant() const;
    TProblemVariant* GetMainVariant();
    // The current position is the last position of the main variant.
    bool IsAtMainVariantEnd() const;
    // Moves the start position by whole files (-7..7) or one rank (8, -8);
    // pieces pushed off the board are lost.
    void ShiftPosition(int8_t step);
    // A clockwise quarter turn seen from White's side.
    void RotatePosition();
    void SwapColours();

    // ---- Node move filter ----
    // Moves are tested for repeated positions (goes from 0 to 1 once, problem-wide).
    std::atomic<uint8_t> m_bTestRepetitions{0}; // also m_bRepetitionTest
    // Caps the look-ahead of every analysed candidate at three plies.
    uint8_t m_bNarrowLevels = 0;
    // ---- Node move filter: late terms (search/) ----
    // Set by the solve driver for its special solve runs: the filter then
    // skips its promotion proof.
    uint8_t m_bSpecialSolveMode = 0;
    // ---- Node move filter: the known key move table (read under bit 0x8000 of a node's search flags) ----
    // Per from square the expected piece code (0 none) and to square; one
    // black-king square (255 any).
    uint8_t m_aKnownKeyPieces[64] = {};
    uint8_t m_aKnownKeyTargets[64] = {};
    uint8_t m_nKnownKeyBlackKing = 255;
    // ---- Scheduler off (the node move filter's late figure watch) ----
    // The scheduler-off byte is m_bNodeFilterMark: search threads raise it
    // while others read it, so both go through atomic access.
    void MarkNodeFilter() { std::atomic_ref<uint8_t>(m_bNodeFilterMark).store(1, std::memory_order_relaxed); }
    void SetSchedulerOff() { MarkNodeFilter(); }
    bool IsSchedulerOff() const {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(m_bNodeFilterMark)).load(std::memory_order_relaxed) != 0;
    }
};
