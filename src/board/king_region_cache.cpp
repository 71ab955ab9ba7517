// The king-region cache: lookups, stores and the white king's region with
// its routes to the target square.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/king_region.h"
#include "heuristics/king_placement.h"
#include "heuristics/tracked_piece.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

// Keeps a map from a board without the white king and one black piece to the squares that king can
// walk and its routes to a target. FindOrBuildKingRegion asks FindKingRegion first and on a miss
// runs the square builder, hands its table over for storing and looks the entry up again.
// StoreKingRegion and FindKingRegion let AddWhiteKingRegion fill in an entry that no other thread
// can see yet and then pass it to Publish. Both take their keys from BuildKingRegionKey, or a
// stored region would not be found again.
TKingRegion::TKingRegion() : m_nReachableCount(0), m_bProvisional(0) {
    // The 0xFF fill reads as -1 in the two signed tables and as 255, no square, in the two square
    // lists.
    std::memset(m_aSquareTable, 0xFF, sizeof(m_aSquareTable));
    std::memset(m_aRouteLength, 0xFF, sizeof(m_aRouteLength));
    std::memset(m_aNextStep, 0xFF, sizeof(m_aNextStep));
    std::memset(m_aReachable, 0xFF, sizeof(m_aReachable));
}

// Delegating to the default constructor gives the copy a lock of its own and a provisional flag of
// 0. The assignment brings over the rest but not that flag, so a caller that needs it must set it
// itself.
TKingRegion::TKingRegion(const TKingRegion& other) : TKingRegion() {
    *this = other;
}

TKingRegion& TKingRegion::operator=(const TKingRegion& other) {
    // Without this test a self-assignment would ask for the exclusive lock while holding the
    // shared one on the same object.
    if (this == &other) return *this;
    TSharedLockGuard source;
    other.m_stepListsLock.LockShared(source);
    TExclusiveLockGuard destination(m_stepListsLock);
    std::memcpy(m_aSquareTable, other.m_aSquareTable, 64);
    std::memcpy(m_aRouteLength, other.m_aRouteLength, 64);
    std::memcpy(m_aNextStep, other.m_aNextStep, 64);
    std::memcpy(m_aReachable, other.m_aReachable, 64);
    m_nReachableCount = other.m_nReachableCount;
    m_stepLists = other.m_stepLists;
    destination.Release();
    source.Release();
    return *this;
}

// Retired entries are left out, since they serve readers of the source cache. The copied entries
// are new objects with a provisional flag of 0.
TKingRegionCache::TKingRegionCache(const TKingRegionCache& other) {
    std::lock_guard<std::recursive_mutex> guard(other.m_lock);
    for (const auto& [key, entry] : other.m_entries) m_entries.emplace(key, std::make_unique<TKingRegion>(*entry));
}

// The retired entries are freed too, so pointers handed out earlier by the lookups are dead after
// this call.
void TKingRegionCache::clear() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_entries.clear();
    m_retired.clear();
}

size_t TKingRegionCache::size() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_entries.size();
}

namespace {

// A negative first square means that no piece is tracked; callers then get null, just as without a
// context.
const TTrackedPieceRecord* SeaSnakeRecord(const TChessboard& position) {
    if (!position.m_pContext || position.m_pContext->m_trackedPiece.m_nFirstSquare < 0) return nullptr;
    return &position.m_pContext->m_trackedPiece;
}

uint8_t RecordTarget(const TChessboard& position) {
    return position.m_pContext ? position.m_pContext->m_trackedPiece.m_nKingTarget : kNoSquare;
}

// Publishes `entry` for the key; a replaced entry stays alive for readers.
TKingRegion* Publish(TKingRegionCache& cache, const TKingRegionKey& key, std::unique_ptr<TKingRegion> entry) {
    // Takes no lock itself: both callers hold the cache lock. The old entry must move to the
    // retired list before the slot is overwritten, because the assignment would destroy it.
    auto& slot = cache.m_entries[key];
    if (slot) cache.m_retired.push_back(std::move(slot));
    slot = std::move(entry);
    return slot.get();
}

// Decides whether the king may enter a square marked -1. Black pawns guarding it stand one rank
// higher on the neighbouring files, and any such pawn must already lie on the walked path, where
// the king has taken it. For d4 (27) the squares are c5 (34) and e5 (36): a pawn on c5 refuses the
// step unless 34 is among the first `count` path squares.
bool HasBlackPawnOff(const TChessboard& position, int file, int rank, const uint8_t* path, int count) {
    for (int side : {-1, 1}) {
        const int f = file + side, r = rank + 1;
        if (!IsOnBoard(f, r)) continue;
        const uint8_t q = SquareOf(f, r);
        if (!IsBlackPawnKind(position.m_aSquares[q])) continue;
        bool walked = false;
        for (int i = 0; i < count; ++i) walked = walked || path[i] == q;
        if (!walked) return false;
    }
    return true;
}

} // namespace

// For neighbours on one file the side towards the a-file is tried first: d4 and d5 (27 and 35) try
// c4, c5, e4 and e5 in that order. For neighbours on one rank the rank below comes before the rank
// above.
uint8_t FindTriangleSquare(const int8_t* table, uint8_t s, uint8_t n) {
    const int sf = FileOf(s), sr = RankOf(s), nf = FileOf(n), nr = RankOf(n);
    auto usable = [table](int q) { return q >= 0 && q < 64 && table[q] >= 1; };
    if (sf == nf) {
        // The file guard keeps s - 1 from wrapping to another rank: from a4 (24) it would give 23,
        // which is h3.
        if (sf > 0) {
            if (usable(s - 1)) return uint8_t(s - 1);
            if (usable(n - 1)) return uint8_t(n - 1);
        }
        if (sf < 7) {
            if (usable(s + 1)) return uint8_t(s + 1);
            if (usable(n + 1)) return uint8_t(n + 1);
        }
        return kNoSquare;
    }
    if (sr == nr) {
        if (sr > 0) {
            if (usable(s - 8)) return uint8_t(s - 8);
            if (usable(n - 8)) return uint8_t(n - 8);
        }
        if (sr < 7) {
            if (usable(s + 8)) return uint8_t(s + 8);
            if (usable(n + 8)) return uint8_t(n + 8);
        }
        return kNoSquare;
    }
    // For diagonal neighbours the candidates are the two other corners of the block: d4 and e5
    // give d5 (35), then e4 (28).
    const int a = SquareOf(sf, nr), b = SquareOf(nf, sr);
    if (usable(a)) return uint8_t(a);
    if (usable(b)) return uint8_t(b);
    return kNoSquare;
}

// A depth-first walk in which the set is both the visited mark and the result in order of
// discovery. The path holds just the current branch, so a -1 square refused on one branch can
// still be entered from a later one that has taken the pawn. The start square goes in whatever its
// table value is.
void FloodFillKingRegion(const TChessboard& position, TSquareList64& set, int8_t file, int8_t rank,
                         const int8_t* table, uint8_t* path, uint8_t depth) {
    const uint8_t q = SquareOf(file, rank);
    if (!set.Contains(q)) {
        if (set.m_nCount >= 64) return;
        set.Insert(q);
    }
    path[depth] = q;
    // The path has 64 places, so index 63 is the last that may be written.
    if (depth >= 63) return;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (set.Contains(n)) continue;
            const int8_t value = table[n];
            if (value >= 1 || (value == -1 && HasBlackPawnOff(position, f, r, path, depth + 1)))
                FloodFillKingRegion(position, set, int8_t(f), int8_t(r), table, path, uint8_t(depth + 1));
        }
}

// Adds what the king reaches from its present square: the walk, the merge, the routes and then the
// triangle marks, which compare route lengths and so must come last. The entry must still be
// private to the caller, since its tables are written without a lock.
void TChessboard::AddWhiteKingRegion(TKingRegion& entry, uint8_t target) {
    TSquareList64 set;
    set.m_nCount = 0;
    uint8_t path[64];
    FloodFillKingRegion(*this, set, m_nWhiteKingFile, m_nWhiteKingRank, entry.m_aSquareTable, path, 0);

    if (entry.m_nReachableCount == 0) {
        std::memcpy(entry.m_aReachable, set.m_aSquares, set.m_nCount);
        entry.m_nReachableCount = set.m_nCount;
    } else {
        // On an extension the squares found earlier keep their places and new ones are appended
        // behind them.
        for (int i = 0; i < set.m_nCount; ++i) {
            bool listed = false;
            for (int j = 0; j < entry.m_nReachableCount; ++j) listed = listed || entry.m_aReachable[j] == set.m_aSquares[i];
            if (!listed && entry.m_nReachableCount < 64) entry.m_aReachable[entry.m_nReachableCount++] = set.m_aSquares[i];
        }
    }

    const auto* allowed = reinterpret_cast<const uint8_t*>(entry.m_aSquareTable);
    // Without a target on the board no route is searched; in a new entry the lengths then stay -1
    // and the next steps 255.
    if (target < 64)
        for (int i = 0; i < set.m_nCount; ++i) {
            const uint8_t s = set.m_aSquares[i];
            uint8_t route[64];
            const uint8_t length = FindWhiteKingRouteInRegion(
                int8_t(FileOf(s)), int8_t(RankOf(s)), int8_t(FileOf(target)),
                int8_t(RankOf(target)), allowed, route, 0, &entry, 0);
            // Stored as signed, a length of 255 becomes -1 and leaves the next step untouched. At
            // length 1 the king already stands on the target and the route has no second square,
            // so the target itself is recorded.
            entry.m_aRouteLength[s] = int8_t(length);
            if (int8_t(length) > 0) entry.m_aNextStep[s] = length == 1 ? target : route[1];
        }

    // Three squares of a 2x2 block: the ones farther from the target are marked.
    int8_t* table = entry.m_aSquareTable;
    const int8_t* lengths = entry.m_aRouteLength;
    for (int kf = 0; kf < 8; ++kf)
        for (int kr = 0; kr < 8; ++kr) {
            const uint8_t k = SquareOf(kf, kr);
            if (table[k] <= 0) continue;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = kf + df, r = kr + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                    const uint8_t n = SquareOf(f, r);
                    if (table[n] != 1) continue;
                    const uint8_t h = FindTriangleSquare(table, k, n);
                    if (h == kNoSquare) continue;
                    const int8_t a = lengths[k], b = lengths[n], c = lengths[h];
                    // Equal lengths mark the whole block; otherwise the squares above the smallest
                    // length are marked. Lengths 3, 3 and 4 turn just the square with 4 into a 2.
                    if (a == b && b == c) {
                        table[k] = table[n] = table[h] = 2;
                        continue;
                    }
                    const int8_t least = std::min(a, std::min(b, c));
                    if (a > least) table[k] = 2;
                    if (b > least) table[n] = 2;
                    if (c > least) table[h] = 2;
                }
        }
}

// Turns a copy of the board into a key by clearing the white king and at most one black piece. A
// tracked record decides which piece; without one it is looked for on and around the two squares.
// False means that no black piece was cleared, though the king is gone from the key even then.
bool TChessProblem::BuildKingRegionKey(TKingRegionCache&, TKingRegionKey& key, uint8_t squareA, uint8_t squareB,
                                       const TChessboard& position) {
    for (int i = 0; i < 64; ++i)
        if (key[i] == WK) {
            key[i] = 0;
            break;
        }
    if (const TTrackedPieceRecord* record = SeaSnakeRecord(position)) {
        const uint8_t a = uint8_t(record->m_nFirstSquare), b = record->m_nSecondSquare;
        const uint8_t code = record->m_nPieceCode;
        if (a < 64 && position.m_aSquares[a] == code) {
            key[a] = 0;
            return true;
        }
        if (b < 64 && position.m_aSquares[b] == code) {
            key[b] = 0;
            return true;
        }
        const uint8_t found = position.FindTrackedPieceSquare(*record);
        if (found >= 64) return false;
        key[found] = 0;
        return true;
    }
    // Pawns are passed over, so a pawn on either square stays part of the key.
    for (uint8_t s : {squareA, squareB})
        if (s < 64 && IsBlackPiece(key[s]) && !IsBlackPawnKind(key[s])) {
            key[s] = 0;
            return true;
        }
    if (squareA >= 64 || squareB >= 64) return false;
    // Looks for a line piece one step from one square, squareB first, and judges it by the other
    // square. With squareA d4 (27) and squareB e5 (36), a black piece with bit 0x04 on d6 (43) is
    // a diagonal neighbour of e5 on the file of d4, so it is cleared.
    const uint8_t pairs[2][2] = {{squareB, squareA}, {squareA, squareB}};
    for (const auto& pair : pairs) {
        const int cf = FileOf(pair[0]), cr = RankOf(pair[0]);
        const int rf = FileOf(pair[1]), rr = RankOf(pair[1]);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = cf + df, r = cr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
                const uint8_t n = SquareOf(f, r);
                const uint8_t code = key[n];
                if (!IsBlackPiece(code)) continue;
                const bool diagonal = df != 0 && dr != 0;
                const bool sharesLine = f == rf || r == rr;
                if (((code & 0x04) && diagonal && sharesLine) || ((code & 0x08) && !diagonal && !sharesLine)) {
                    key[n] = 0;
                    return true;
                }
            }
    }
    return false;
}

TKingRegion* TChessProblem::FindKingRegion(TKingRegionCache& cache, TChessboard& position, uint8_t squareA,
                                           uint8_t squareB) {
    TKingRegionKey key;
    std::memcpy(key.data(), position.m_aSquares, 64);
    BuildKingRegionKey(cache, key, squareA, squareB, position);
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    const auto it = cache.m_entries.find(key);
    if (it == cache.m_entries.end()) return nullptr;
    TKingRegion* entry = it->second.get();
    const uint8_t king = position.WhiteKingSquare();
    bool reached = false;
    for (int i = 0; i < entry->m_nReachableCount; ++i) reached = reached || entry->m_aReachable[i] == king;
    if (entry->m_nReachableCount != 0 && reached) return entry;
    // Readers may hold the published entry without the lock, so the extension goes into a copy.
    auto extended = std::make_unique<TKingRegion>(*entry);
    extended->m_bProvisional = entry->m_bProvisional;
    position.AddWhiteKingRegion(*extended, RecordTarget(position));
    return Publish(cache, key, std::move(extended));
}

TKingRegion* TChessProblem::FindOrBuildKingRegion(TKingRegionCache& cache, TChessboard& position, uint8_t squareA,
                                                  uint8_t squareB) {
    // FindKingRegion takes the same lock again on this thread, which works because the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    if (TKingRegion* entry = FindKingRegion(cache, position, squareA, squareB)) return entry;
    if (!position.m_pContext) return nullptr;
    TTrackedPieceRecord& record = position.m_pContext->m_trackedPiece;
    // The store below gets the empty map; the builder's step lists go only
    // into the entry the builder stores itself.
    const TLockedSquareListMap map;
    TKingMoveListMap built;
    TKingRegionTable table;
    const int level = position.m_pContext->m_nSeaSnakeLevel;
    // The template argument falls as the level rises: 3 at level 0, 2 at level 1 and 1 from level
    // 2 on.
    if (level == 0) table = BuildSquareResultMap<3>(position, record, built);
    else if (level < 2) table = BuildSquareResultMap<2>(position, record, built);
    else table = BuildSquareResultMap<1>(position, record, built);
    if (record.m_nRouteStep == kNoSquare) return nullptr;
    const uint8_t a = uint8_t(record.m_nFirstSquare), b = record.m_nSecondSquare;
    CacheKingRegionAfterMove(cache, position, table.m_aSquareTable, a, b, record.m_nKingTarget, map.m_stepLists);
    return FindKingRegion(cache, position, a, b);
}

void TChessProblem::StoreKingRegion(TKingRegionCache& cache, TChessboard& position, const int8_t* table,
                                    uint8_t squareA, uint8_t squareB, uint8_t target,
                                    const TLockedSquareListMap& map) {
    TKingRegionKey key;
    std::memcpy(key.data(), position.m_aSquares, 64);
    BuildKingRegionKey(cache, key, squareA, squareB, position);
    auto entry = std::make_unique<TKingRegion>();
    std::memcpy(entry->m_aSquareTable, table, 64);
    {
        // The step lists must be in place before AddWhiteKingRegion runs, because its route search
        // is given this entry and is restricted by them.
        TSharedLockGuard source;
        map.m_stepListsLock.LockShared(source);
        entry->m_stepLists = map.m_stepLists;
    }
    position.AddWhiteKingRegion(*entry, target);
    // The flag of the local build is not stored: a new entry gets 0, an
    // overwritten one keeps its own.
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    const auto it = cache.m_entries.find(key);
    entry->m_bProvisional = it != cache.m_entries.end() && it->second ? it->second->m_bProvisional : 0;
    Publish(cache, key, std::move(entry));
}
