// The store of the king-region cache after a move: an entry built with
// enough plies left is final, one built near the leaves is provisional.
#include <cstring>
#include <memory>

#include "board/chessboard.h"
#include "board/king_region.h"
#include "problem/chess_problem.h"

void TChessProblem::CacheKingRegionAfterMove(TKingRegionCache& cache, TChessboard& position, const int8_t* table,
                                             uint8_t squareA, uint8_t squareB, uint8_t target,
                                             const std::map<uint8_t, TSquareList>& stepLists) {
    TKingRegionKey key;
    std::memcpy(key.data(), position.m_aSquares, 64);
    BuildKingRegionKey(cache, key, squareA, squareB, position);
    {
        std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
        const auto it = cache.m_entries.find(key);
        if (it != cache.m_entries.end() && it->second && it->second->m_bProvisional == 0) return;
    }
    // Built outside the lock: two threads may build one key, the later wins.
    auto entry = std::make_unique<TKingRegion>();
    std::memcpy(entry->m_aSquareTable, table, 64);
    entry->m_stepLists = stepLists;
    position.AddWhiteKingRegion(*entry, target);
    entry->m_bProvisional = position.m_shPliesLeft < 9 ? 1 : 0;
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    auto& slot = cache.m_entries[key];
    // Readers may still hold the entry replaced.
    if (slot) cache.m_retired.push_back(std::move(slot));
    slot = std::move(entry);
}
