// The FindForcedMate root: how a root call chooses its variant, and the
// variant-dependent parts of the root that callers and tests look at.
#pragma once

#include "search/hand_over_requeue.h"

#include <atomic>
#include <cstdint>

#include "board/chessboard.h"
#include "search/ffm_search.h"

struct TSearchContext;

// The root variant that a root dispatcher with the given VerifyHeuristics and
// log setting reaches on this position: the context's kind and whether the
// problem sets a look-for-quicker-mate depth. False (no root is called) for a
// kind above 9 or a verify or log value that no dispatcher has.
bool SelectFFMRootVariant(const TChessboard& position, int verify, int logMoves,
                          TFFMRootVariant& variant);

// The VerifyHeuristics of the root dispatcher that a root driver or worker
// calls: 1 with verification, the preliminary pass or the twice-run cycle;
// else 0 for m_nVerifyHeuristics 0, and -1 for every other value.
int ChooseFFMRootVerify(const TSearchContext& context);

// Whether a root variant names a root: kind 0 to 9, verify -1, 0 or 1, log and
// quicker-mate setting 0 or 1.
bool IsFFMRootVariant(const TFFMRootVariant& variant);

// The search variant that a root runs on each position after a Black reply.
TFFMVariant FFMRootReplySearchVariant(const TFFMRootVariant& root);
// The kind-3 re-check of the roots of kinds 0 to 2.
TFFMVariant FFMRootRecheckVariant(const TFFMRootVariant& root);
// The kind-2 relative of the roots of kinds 7 to 9 (never with the log).
TFFMVariant FFMRootRelativeVariant(const TFFMRootVariant& root);

// ---- Test hook (null in the program) ----
// Called in place of the search after a Black reply at the root; its answer
// is the search's.
using TFFMRootReplySearchHook = uint8_t (*)(TChessboard& reply);
extern std::atomic<TFFMRootReplySearchHook> g_pfnFFMRootReplySearchHook;

