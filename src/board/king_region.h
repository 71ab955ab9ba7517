// The king-region cache of a problem: where the white king can walk in a
// position and along which route it reaches a target square. Positions that
// differ only in where the white king (or the tracked black piece) stands
// share one entry.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "board/chess_types.h"
#include "heuristics/king_routes.h"

class TChessboard;

// The position's squares without the white king and one black piece.
using TKingRegionKey = std::array<uint8_t, 64>;

// An entry; the step lists (the base) restrict the route search.
struct TKingRegion : TLockedSquareListMap {
    int8_t m_aSquareTable[64]; // >= 1 allowed (2: triangle), 0 not, -1 under the black-pawn rule
    int8_t m_aRouteLength[64]; // squares on the route to the target (1 on it), -1 none
    uint8_t m_aNextStep[64];
    uint8_t m_aReachable[64];  // in the order found
    uint8_t m_nReachableCount;
    uint8_t m_bProvisional;    // built with fewer than 9 plies left; not copied

    TKingRegion();
    TKingRegion(const TKingRegion& other);
    TKingRegion& operator=(const TKingRegion& other);
};
// The route searches' name for an entry.
using TKingRegionEntry = TKingRegion;

// One lock for the caches of every problem: finds, stores and extensions,
// and a whole build, which keeps the other threads waiting for its result.
inline std::recursive_mutex g_csKingRegionCache;

// The entries of one problem. A published entry is never written again: an
// extension or a new store publishes a fresh copy under the lock and keeps
// the old one alive, so a reader that holds a pointer always sees one
// consistent state while other threads extend the region.
struct TKingRegionCache {
    std::map<TKingRegionKey, std::unique_ptr<TKingRegion>> m_entries;
    std::vector<std::unique_ptr<TKingRegion>> m_retired;
    static constexpr std::recursive_mutex& m_lock = g_csKingRegionCache;

    TKingRegionCache() = default;
    TKingRegionCache(const TKingRegionCache& other);
    TKingRegionCache& operator=(const TKingRegionCache&) = delete;
    void clear();
    size_t size() const;
};

// Third square of a 2x2 block with S and its neighbour N whose table value
// is 1 or more; 255 when there is none.
uint8_t FindTriangleSquare(const int8_t* table, uint8_t s, uint8_t n);

// The squares the white king reaches from (file, rank) over the table.
void FloodFillKingRegion(const TChessboard& position, TSquareList64& set, int8_t file, int8_t rank,
                         const int8_t* table, uint8_t* path, uint8_t depth);
