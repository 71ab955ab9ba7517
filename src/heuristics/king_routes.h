// Step lists that restrict a king route: where the map lists a square, the
// route may step from it only to the listed squares. Readers take the lock
// shared.
#pragma once

#include <cstdint>
#include <map>

#include "board/chess_types.h"
#include "register/register_keys.h"

struct TLockedSquareListMap {
    std::map<uint8_t, TSquareList> m_stepLists;
    mutable TReadWriteSpinLock m_stepListsLock;
};
// The king-step map of the route searches.
using TKingStepMap = TLockedSquareListMap;

// The step list of a square, when the map restricts it (copied under the
// shared lock).
bool LookUpKingSteps(const TLockedSquareListMap* pSteps, uint8_t square, TSquareList& out);

#include <vector>

class TChessboard;

// The king route of the sea-snake pattern with the map it was found over.
struct TSeaSnakeKingRouteRecord {
    uint8_t m_aSquareTable[64]; // 254 until a map is built
    uint8_t m_aRoute[64];
    uint8_t m_nRouteLength;    // 255: none
    uint8_t m_nListCount;
    uint8_t m_aListed[23];
};

// 64 empty square lists, one per square.
void InitSquareListTable(std::vector<TSquareList>& table);

// Reorders the list by king distance to the target, then by file plus rank
// distance; the list order is kept within one key.
void SortSquaresByDistance(TSquareList& list, uint8_t target);

