// Empty form until the precalculated data are loaded in the background:
// nothing is ever queued.
#include "precalc/loader_queue.h"

bool HasQueuedGlobalRegisterLoads() { return false; }
