// The online tablebase client as the solve driver uses it.
#pragma once

class TChessboard;

// Completion callback of a query: gets a narrow key that begins with the
// queried FEN.
using TLiChessCompletion = void (*)(const char* key);

// Starts a query for the position when allowed; true when one was started.
bool StartLiChessQueryThread(const TChessboard* pPosition, TLiChessCompletion completion);
// Merges the answers of the position's cache file into the answer map.
void LoadLiChessCacheFile(void* hWindow, const TChessboard* pPosition, int flag);
// Appends the answers held for the position to its cache file.
void SaveLiChessCacheFile(const TChessboard* pPosition);
// Empties the in-memory answer map.
void ClearLiChessAnswerMap();
