// The background loader of the precalculated data.
#pragma once

// True while a load of precalculated data is in progress (a stop then
// waits for it).
bool HasQueuedGlobalRegisterLoads();
