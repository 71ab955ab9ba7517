// The background loader of the precalculated data.
#pragma once

// True while loads of precalculated data are queued.
bool HasQueuedGlobalRegisterLoads();
