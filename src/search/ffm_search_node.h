// The search node's switches beyond its variant, for the mate-in-n searches
// that run the node without the register probe or a split, and the hand-over
// withdrawal that the root shares with the node.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/ffm_search.h"

struct TFFMNodeRules {
    bool m_bProbe = true;              // the temporary-register probe at the node's entry
    bool m_bSplit = true;              // the split over the threads of the multithreading levels
    bool m_bQuickerMate = true;        // the quicker-mate step, with the search observer call
    bool m_bFilter = true;             // the node move filter from 13 plies
    bool m_bKindZeroChecksOnly = true; // kind 0 plays only White moves that check
    // Above a ply budget of 15: 0 the variant's bound decides the quicker-mate
    // member, else FindMateIterative of this cap (of 11 with 11 plies left).
    uint8_t m_nWideBudgetMember = 0;
    // The progress point stamps the tick also when no observer is installed.
    bool m_bProgressTickAlways = false;
    // The rescue search watches the first black officer by kind; otherwise
    // the first square whose code is 0x84 or above.
    bool m_bRescueWatchesOfficerByKind = false;
    // A mate is stored also after the scheduler cancelled the thread's search
    // (a cancel only turns searches into "no mate": the mate still holds).
    bool m_bStoresAfterCancel = false;
    // The kind-3 re-check after a reply is FindMateInMoves<3> (the mate-in-n
    // search's own re-check) instead of the partner row under these rules.
    bool m_bRecheckByMateInMoves = false;
    // The probe's and the store's key test is IsRegisterKeyEligible, and the
    // repetition counts Black's castling rights as it does (the recursive
    // driver); otherwise the block's own tests.
    bool m_bRegisterKeyTests = false;
    // The quicker-mate step runs the ordinary solving's members, which leave
    // the pinned-rook probe out while a cut-off test runs; otherwise the
    // shared dispatch, which leaves that to the no-probe flag.
    bool m_bOrdinaryQuickerMateMembers = false;
};

// The rules of FindMateFFM.
extern const TFFMNodeRules kFFMTemplateRules;

// FindMateFFM with the given rules; every node below keeps them.
uint8_t FindMateFFMWithRules(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap,
                             const TFFMNodeRules& rules);

// The heuristic set that the quicker-mate step searches under, by
// VerifyHeuristics; both words of the position are set. `clearedStrict` tells
// whether the strict edge flag was cleared: the caller restores it with the
// two words.
void NarrowFFMQuickerMateSet(TChessboard& position, int8_t verify, bool& clearedStrict);

// The quicker-mate step's choice at a node, read under the heuristic set the
// step runs with: the member (the cap of FindMateIterative; 0 none; -1
// FindMateIterative<9>, then the rook-and-queen probe from 16 plies left) and
// the depth a mate it finds is stored within (11 after the probe).
struct TFFMQuickerMateChoice {
    int m_nMember = 0;
    int m_nDepth = 0;
};
TFFMQuickerMateChoice ChooseFFMQuickerMateMember(TChessboard& position, const TFFMVariant& variant,
                                                 const TFFMNodeRules& rules, uint16_t moveCap, bool raised);

// How the withdrawal below confirms, under the run-state lock, the request
// it saw without the lock: still pending (and still above this node and aimed
// here), still pending with the same target, or no stop meanwhile.
enum class THandOverWithdrawal : uint8_t { StillPending, SameRequest, NoStopMeanwhile };

// Withdraws a hand-over request that no node below `position` took once the
// search below it has returned; the root and the search node share it.
void WithdrawUntakenHandOver(TChessboard& position,
                             THandOverWithdrawal confirm = THandOverWithdrawal::StillPending);

// ---- Test hooks (null in the program) ----
// Called by the withdrawal after its unlocked test, before it takes the lock.
using TFFMWithdrawalHook = void (*)(const TChessboard& position);
extern std::atomic<TFFMWithdrawalHook> g_pfnFFMWithdrawalHook;
// Called in place of the runner by a node that splits; its answer is the runner's.
using TFFMSplitHook = uint8_t (*)(TChessboard& node, uint8_t count);
extern std::atomic<TFFMSplitHook> g_pfnFFMSplitHook;
