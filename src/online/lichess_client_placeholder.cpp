// Empty forms of the online tablebase client until it is built: no query is
// ever started (the in-flight count is left to the caller as it was), no
// cache file is read or written and the answer map stays empty.
#include "online/lichess_client.h"

// Empty form until the client is built: no query started.
bool StartLiChessQueryThread(const TChessboard*, TLiChessCompletion) {
    return false;
}

// Empty form until the client is built: nothing to merge.
void LoadLiChessCacheFile(void*, const TChessboard*, int) {}

// Empty form until the client is built: nothing to write.
void SaveLiChessCacheFile(const TChessboard*) {}

// Empty form until the client is built: the map is always empty.
void ClearLiChessAnswerMap() {}
