// The FindForcedMate search: its variants, the search node, the root node,
// the runner that splits a node over threads and the dispatchers that bring a
// root call or a worker's work item into its variant.
//
// One body serves every variant: a template over the six values, compiled
// once per row of the variant table; a call with the six values at run time
// reaches its instance through the table of instances.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/chessboard.h"

struct TLevelWorkItem;

// The six values of a FindForcedMate search variant, in the order in which a
// variant is named: FindMateFFM<kind, verify, log, register, queen cap, bound>.
struct TFFMVariant {
    uint8_t m_nKind = 0;        // 0 to 9
    int8_t m_nVerify = 1;       // VerifyHeuristics: -1, 0 or 1
    uint8_t m_bLogMoves = 0;    // search-tree log
    uint8_t m_bRegister = 1;    // temporary register probe and store
    uint8_t m_bQueenCap = 0;    // move cap 4 after a white queen move
    int16_t m_shBound = 9;      // quicker-mate bound: 9, 11, 32767; -11, -32767 kind-2 relatives

    friend bool operator==(const TFFMVariant&, const TFFMVariant&) = default;
};

// The four values of a root variant: FindMateFFMRoot<kind, verify, log, lfqm>.
struct TFFMRootVariant {
    uint8_t m_nKind = 0;
    int8_t m_nVerify = 1;
    uint8_t m_bLogMoves = 0;
    uint8_t m_bQuickerMate = 0; // the problem sets a look-for-quicker-mate depth

    friend bool operator==(const TFFMRootVariant&, const TFFMRootVariant&) = default;
};

// The search node of a variant on a White-to-move position: 1 when White
// mates within the move cap and the plies left, else 0.
uint8_t FindMateFFM(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap);

// The root node of a variant for the root move held in the context's
// m_rootMove: 1 when that move forces mate, else 0.
uint8_t FindMateFFMRoot(TChessboard& position, const TFFMRootVariant& variant);

// The runner of a variant: splits the node's candidates over the threads of
// a multithreading level. 1 mate, 0 no mate, 128 not split. The caller's
// move cap is passed along but not read: the workers search with their own.
uint8_t FindMateMultithreadingLevelFFM(TChessboard& node, const TFFMVariant& variant, uint8_t count,
                                       TChessMove* moves, uint16_t moveCap);

// The thread procedure of a FindForcedMate split worker (argument: its
// TLevelWorkItem).
void FindMateMultithreadingLevelThreadProcFFM(void* item);

// The thread dispatchers, one for each kind (0 to 9), VerifyHeuristics (-1,
// 0, 1) and LogMoves (1, 0): each runs, on the item's node with the move cap
// 32767, the variant of its three values with the item's register and
// queen-cap bytes (on when not 0) and bound. A bound none of its variants has
// throws std::runtime_error("Error: no implementation in
// FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth").
template <int Kind, int Verify, int LogMoves> uint8_t DispatchFindMateFFM(const TLevelWorkItem& item);
// The instance blocks' names for the same dispatchers. The thread procedure
// that every block's runner hands its work items to reaches them through
// one table (ChooseFFMThreadDispatcher), whichever block split the node.
template <int Kind, int Verify, int LogMoves>
constexpr auto& DispatchFindMateFFMWorkItem = DispatchFindMateFFM<Kind, Verify, LogMoves>;
template <int Kind, int Verify, int LogMoves>
constexpr auto& DispatchFindMateFFMThread = DispatchFindMateFFM<Kind, Verify, LogMoves>;
template <int Kind, int Verify, int LogMoves>
constexpr auto& DispatchFindMateFFMWorker = DispatchFindMateFFM<Kind, Verify, LogMoves>;
template <int Kind, int Verify, int LogMoves>
constexpr auto& DispatchFindMateFFMLevel = DispatchFindMateFFM<Kind, Verify, LogMoves>;
template <int Kind, int Verify, int LogMoves>
constexpr auto& DispatchFFMWorkItem = DispatchFindMateFFM<Kind, Verify, LogMoves>;
using TFFMThreadDispatcher = uint8_t (*)(const TLevelWorkItem& item);

// The thread procedure's choice of dispatcher by the item's kind,
// VerifyHeuristics and LogMoves bytes. Throws std::runtime_error with the
// "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for"
// text (bAllowExceptions, VerifyHeuristics) on a kind above 9 or another
// VerifyHeuristics value.
TFFMThreadDispatcher ChooseFFMThreadDispatcher(const TLevelWorkItem& item);

// ---- Test hook of the search node ----
// Called at the entry of every search node with the variant and move cap it
// was entered with, when set (tests only; null in the program).
using TFFMNodeEntryHook = void (*)(const TChessboard& position, const TFFMVariant& variant, uint16_t moveCap);
extern std::atomic<TFFMNodeEntryHook> g_pfnFFMNodeEntryHook;
