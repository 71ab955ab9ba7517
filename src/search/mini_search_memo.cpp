#include "search/mini_search_memo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "board/piece_scans.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"

namespace mini_search_memo {

namespace {

std::atomic<uint32_t> g_nNextEpoch{1};

std::atomic<int> g_nVerifying{-1}; // -1 not read from the environment yet

constexpr uint8_t kMarkSquare = 255;
constexpr int8_t kMarkScore = -91; // made moves write 0 or 1

// The squares whose history the castling tests read.
constexpr uint8_t kCastlingSquares[6] = {0, 4, 7, 56, 60, 63};

struct TRange {
    size_t m_nBegin, m_nEnd;
};

#define MEMBER_RANGE(m) TRange{offsetof(TSearchThreadData, m), offsetof(TSearchThreadData, m) + sizeof(TSearchThreadData::m)}

// Context fields no short mate search reads before writing them: the
// per-ply tables, the found-move slot (handled on its own), the capture
// logs (the live entries of Black's losses are part of the key; White's are
// never read), scratch lists and outputs of other tests, and the run
// controls, which these searches do not consult.
const std::array<TRange, 28> kSkipped = {
    MEMBER_RANGE(m_aStopPly),        MEMBER_RANGE(m_aSlotByPly),       MEMBER_RANGE(m_aMoveIndexByPly),
    MEMBER_RANGE(m_aMoveCountByPly), MEMBER_RANGE(m_apMoveListByPly),  MEMBER_RANGE(m_foundMateMove),
    MEMBER_RANGE(m_aCapturedPieces), MEMBER_RANGE(m_aCaptureSquares),  MEMBER_RANGE(m_aBlackCapturedPieces),
    MEMBER_RANGE(m_aBlackCaptureSquares), MEMBER_RANGE(m_aBlackKingFlightSquares),
    MEMBER_RANGE(m_nCutOffHeuristicBit), MEMBER_RANGE(m_nLastProgressTick), MEMBER_RANGE(m_nPauseRequest),
    MEMBER_RANGE(m_nAbortCount),     MEMBER_RANGE(m_pCurrentMoveList), MEMBER_RANGE(m_nCurrentMoveCount),
    MEMBER_RANGE(m_pPublishedMoves), MEMBER_RANGE(m_nPublishedMoveCount),
    // Read only by the main search's own nodes, the root drivers, the
    // relaxation and the log (or only written).
    MEMBER_RANGE(m_rootMove), MEMBER_RANGE(m_nFFMRootMove), MEMBER_RANGE(m_nRelaxationStep),
    MEMBER_RANGE(m_shLookAhead), MEMBER_RANGE(m_bFirstPassChosen), MEMBER_RANGE(m_shDeepeningStartPlies),
    // The FindForcedMate kind: the passes of its cycle differ in it alone,
    // and no search kept here reads it (only its candidate lists, scoring
    // and filters do, and the state word, which only keys the register).
    MEMBER_RANGE(m_nFFMKind),
    // The outer boards of the nestings, a new one at every node: read only
    // by the register-backed reply judgement and a cut-off rule, never below
    // these searches.
    MEMBER_RANGE(m_pReplyOrderingOuterBoard), MEMBER_RANGE(m_pDeepeningOuterBoard),
};

#undef MEMBER_RANGE

// The compared stretches of the plain block: everything between the skipped fields.
struct TComparedRanges {
    std::array<TRange, kSkipped.size() + 1> m_ranges{};
    size_t m_nCount = 0;
    TComparedRanges() {
        auto skipped = kSkipped;
        std::sort(skipped.begin(), skipped.end(), [](const TRange& a, const TRange& b) { return a.m_nBegin < b.m_nBegin; });
        size_t at = 0;
        for (const TRange& r : skipped) {
            if (r.m_nBegin > at) m_ranges[m_nCount++] = TRange{at, r.m_nBegin};
            at = std::max(at, r.m_nEnd);
        }
        if (at < sizeof(TSearchThreadData)) m_ranges[m_nCount++] = TRange{at, sizeof(TSearchThreadData)};
    }
};

const TComparedRanges& ComparedRanges() {
    static const TComparedRanges ranges;
    return ranges;
}

// True when the context matches the view in every compared stretch.
bool MatchesData(const TSearchThreadData& c, const TSearchThreadData& v) {
    const auto* cb = reinterpret_cast<const unsigned char*>(&c);
    const auto* vb = reinterpret_cast<const unsigned char*>(&v);
    const TComparedRanges& ranges = ComparedRanges();
    for (size_t i = 0; i < ranges.m_nCount; ++i) {
        const TRange& r = ranges.m_ranges[i];
        if (std::memcmp(cb + r.m_nBegin, vb + r.m_nBegin, r.m_nEnd - r.m_nBegin) != 0) return false;
    }
    return true;
}

// Copies the compared stretches only: the skipped fields include the pause
// byte and the abort count, which other threads write while this one runs.
void CopyComparedData(const TSearchThreadData& c, TSearchThreadData& v) {
    const auto* cb = reinterpret_cast<const unsigned char*>(&c);
    auto* vb = reinterpret_cast<unsigned char*>(&v);
    const TComparedRanges& ranges = ComparedRanges();
    for (size_t i = 0; i < ranges.m_nCount; ++i) {
        const TRange& r = ranges.m_ranges[i];
        std::memcpy(vb + r.m_nBegin, cb + r.m_nBegin, r.m_nEnd - r.m_nBegin);
    }
}

// For every square a black man stands on: the man has moved as a black
// pawn. Below these searches only White's capture bookkeeping asks, for the
// black piece it takes, from a position with White to move: its trace
// follows that piece's own moves, so it reaches this position (White to
// move too) on the square the piece stands on here, and goes on from there
// as this one does.
uint64_t PawnHistoryMask(const TChessboard& b, uint64_t black) {
    uint64_t mask = 0;
    for (; black; black &= black - 1) {
        const uint8_t s = uint8_t(__builtin_ctzll(black));
        if (b.HasPieceMovedAsBlackPawnSinceRoot(s)) mask |= 1ull << s;
    }
    return mask;
}

// A black pawn (marked or not) stands on the board.
bool HasBlackPawn(const TChessboard& b, uint64_t black) {
    for (black &= 0x00FFFFFFFFFFFF00ull; black; black &= black - 1)
        if ((b.m_aSquares[__builtin_ctzll(black)] & 0x1F) == PK_PAWN) return true;
    return false;
}

// Fills the line facts; false when a fact cannot be covered.
bool ReadLineFacts(const TChessboard& b, const TSearchThreadData& c, detail::TLineFacts& f, uint64_t& pawnHistory) {
    const TChessboard* parent = b.m_pParent;
    const TChessboard* grand = parent ? parent->m_pParent : nullptr;
    f.m_nChain = uint8_t((parent ? 1u : 0u) | (grand ? 2u : 0u));
    f.m_nArrivedOn = parent && b.m_move.m_nFrom != b.m_move.m_nTo ? parent->m_aSquares[b.m_move.m_nTo] : 0;

    const TChessboard* root = c.m_pRootBoard;
    // The six castling squares tested in one walk up the line.
    uint64_t castlingSquares = 0;
    for (const uint8_t s : kCastlingSquares) castlingSquares |= uint64_t(1) << s;
    const uint64_t untouched = b.SquaresUntouchedSinceRoot(castlingSquares);
    f.m_nCastling = 0;
    for (int i = 0; i < 6; ++i) {
        const uint8_t s = kCastlingSquares[i];
        // A man that came to the square with no move arriving there (above
        // the chain's top) leaves its history unknown once it moves away.
        if (root && root->m_aSquares[s] == 0 && b.m_aSquares[s] != 0) return false;
        if (untouched >> s & 1) f.m_nCastling |= uint8_t(1u << i);
    }

    // Entries of the log of Black's losses below the loss count belong to
    // the line; those above are left over from other lines and are written
    // before they are read. The log of White's losses is only ever written:
    // two lines that took White's men differently ask the same question.
    const int black = (b.m_nMoveRestriction & MR_BLACK_LOSSES) >> 4;
    for (int i = 0; i < black && i < 3; ++i) {
        f.m_aBlackLog[i][0] = c.m_aCapturedPieces[i];
        f.m_aBlackLog[i][1] = c.m_aCaptureSquares[i];
    }

    // A black promotion count of one or two (or none yet, with a black pawn
    // to promote) lets White's captures ask the pawn history.
    const int promotions = b.m_shStateFlags & STF_BLACK_PROMOTIONS;
    pawnHistory = 0;
    if (promotions == 1 || promotions == 2 || promotions == 0) {
        const uint64_t black = SquaresOfColour(b, BLACK);
        if (promotions == 0 && !HasBlackPawn(b, black)) return true;
        if (!b.IsWhiteToMove() || b.m_shPliesLeft == b.m_shPliesAtRoot) return false;
        pawnHistory = PawnHistoryMask(b, black);
    }
    return true;
}

// Over the key's bytes with the hash field still zero; a hit still compares
// the whole key.
uint32_t HashOf(const detail::TKey& key) {
    const auto* p = reinterpret_cast<const unsigned char*>(&key);
    uint64_t h = 0x51ED270B1C3Aull;
    static_assert(sizeof(detail::TKey) % 8 == 0);
    for (size_t i = 0; i < sizeof key; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    h *= 0xC2B2AE3D27D4EB4Full;
    return uint32_t(h >> 32);
}

// The first of the key's bucket entries.
inline detail::TEntry* Bucket(detail::TMemo& memo, const detail::TKey& key) {
    return &memo.m_aEntries[(key.m_nHash & (memo.m_nEntries - 1)) & ~(detail::TMemo::kWays - 1)];
}

inline bool Holds(const detail::TEntry& e, const detail::TKey& key) {
    return e.m_nLastUse != 0 && e.m_key.m_nHash == key.m_nHash && std::memcmp(&e.m_key, &key, sizeof key) == 0;
}

// Marks the entry as the one of its bucket used last.
inline void Touch(detail::TMemo& memo, detail::TEntry& e) {
    // Past the wrap only the choice of the entry to replace suffers.
    if (++memo.m_nUseClock == 0) memo.m_nUseClock = 1;
    e.m_nLastUse = memo.m_nUseClock;
}

// The squares and counts of a board, or zeros without one.
void CopySquares(const TChessboard* b, uint8_t* squares, uint8_t* counts) {
    if (b) {
        std::memcpy(squares, b->m_aSquares, 64);
        std::memcpy(counts, b->m_aPieceCounts, sizeof(b->m_aPieceCounts));
    } else {
        std::memset(squares, 0, 64);
        std::memset(counts, 0, sizeof(TChessboard::m_aPieceCounts));
    }
}

bool SameSquares(const TChessboard* b, const uint8_t* squares, const uint8_t* counts) {
    if (b) return std::memcmp(b->m_aSquares, squares, 64) == 0 && std::memcmp(b->m_aPieceCounts, counts, sizeof(b->m_aPieceCounts)) == 0;
    static constexpr uint8_t kZeros[64] = {};
    static_assert(sizeof(TChessboard::m_aPieceCounts) <= 64);
    return std::memcmp(kZeros, squares, 64) == 0 && std::memcmp(kZeros, counts, sizeof(TChessboard::m_aPieceCounts)) == 0;
}

std::atomic<uint64_t> g_nMemoBytes{0};
std::atomic<uint64_t> g_nSpareMemoBytes{0};
std::atomic<uint64_t> g_nMemoBudget{kMemoBudgetFloor};
// Counts the events that may give a refused thread room for a memo.
std::atomic<uint64_t> g_nMemoRoomChanges{0};

uint64_t EntryBytes(uint32_t entries) { return uint64_t(entries) * sizeof(detail::TEntry); }
constexpr uint64_t kViewBytes = uint64_t(detail::TMemo::kViews) * sizeof(detail::TContextView);

// Takes bytes of the memo budget; false (nothing taken) when they do not fit.
bool Charge(uint64_t bytes) {
    const uint64_t budget = g_nMemoBudget.load(std::memory_order_relaxed);
    uint64_t held = g_nMemoBytes.load(std::memory_order_relaxed);
    do {
        if (held + bytes > budget) return false;
    } while (!g_nMemoBytes.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}
void Uncharge(uint64_t bytes) {
    g_nMemoBytes.fetch_sub(bytes, std::memory_order_relaxed);
    g_nMemoRoomChanges.fetch_add(1, std::memory_order_relaxed);
}

// Memos of ended threads, kept for the next threads: a root worker's memo
// is several megabytes, and freeing sixteen of them one after another where
// a solve ends took longer than the stop itself; making them again cleared
// as many pages at the next start. A kept memo's answers stay valid: every
// entry belongs to a context view of its own epoch, and a new thread's views
// match only a context equal byte for byte, under which the answers hold.
// The spares stay within the memo budget like every other memo.
class TSpareMemos {
public:
    static TSpareMemos& Get() {
        static TSpareMemos* spares = new TSpareMemos; // lives to the end: contexts die at exit too
        return *spares;
    }
    // A kept memo of at least `entries` answers, the smallest such; none when no memo qualifies.
    detail::TMemo* Take(uint32_t entries) {
        std::lock_guard<std::mutex> hold(m_lock);
        auto best = m_memos.end();
        for (auto it = m_memos.begin(); it != m_memos.end(); ++it)
            if ((*it)->m_nEntries >= entries && (best == m_memos.end() || (*it)->m_nEntries < (*best)->m_nEntries)) best = it;
        if (best == m_memos.end()) return nullptr;
        detail::TMemo* memo = *best;
        g_nSpareMemoBytes.fetch_sub(memo->m_nChargedBytes, std::memory_order_relaxed);
        *best = m_memos.back();
        m_memos.pop_back();
        memo->m_counts = TCounts{}; // counted per context
        return memo;
    }
    void Put(detail::TMemo* memo) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (g_nMemoBytes.load(std::memory_order_relaxed) <= g_nMemoBudget.load(std::memory_order_relaxed) &&
                m_memos.size() < kMaxMemos) {
                g_nSpareMemoBytes.fetch_add(memo->m_nChargedBytes, std::memory_order_relaxed);
                m_memos.push_back(memo);
                g_nMemoRoomChanges.fetch_add(1, std::memory_order_relaxed);
                return;
            }
        }
        delete memo;
    }

    void FreeAll() {
        std::vector<detail::TMemo*> memos;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            memos.swap(m_memos);
            for (detail::TMemo* memo : memos) g_nSpareMemoBytes.fetch_sub(memo->m_nChargedBytes, std::memory_order_relaxed);
        }
        for (detail::TMemo* memo : memos) delete memo;
    }

    // Frees spares until every memo fits the budget again.
    void FitBudget() {
        for (;;) {
            detail::TMemo* memo = nullptr;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_memos.empty() ||
                    g_nMemoBytes.load(std::memory_order_relaxed) <= g_nMemoBudget.load(std::memory_order_relaxed))
                    return;
                memo = m_memos.back();
                m_memos.pop_back();
                g_nSpareMemoBytes.fetch_sub(memo->m_nChargedBytes, std::memory_order_relaxed);
            }
            delete memo;
        }
    }

    // Any spare, whose room a context that finds none can use.
    detail::TMemo* TakeAny() {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_memos.empty()) return nullptr;
        detail::TMemo* memo = m_memos.back();
        m_memos.pop_back();
        g_nSpareMemoBytes.fetch_sub(memo->m_nChargedBytes, std::memory_order_relaxed);
        return memo;
    }

private:
    static constexpr size_t kMaxMemos = 512;
    std::mutex m_lock;
    std::vector<detail::TMemo*> m_memos;
};

// A new memo of the default room, charged to the budget; null when it does not fit.
detail::TMemo* NewMemo() {
    const uint64_t bytes = EntryBytes(detail::TMemo::kEntries) + kViewBytes;
    if (!Charge(bytes)) {
        // Room held by a spare of another size is room this context can use.
        detail::TMemo* spare = TSpareMemos::Get().TakeAny();
        if (!spare) return nullptr;
        delete spare;
        if (!Charge(bytes)) return nullptr;
    }
    std::unique_ptr<detail::TMemo> memo(new (std::nothrow) detail::TMemo);
    if (memo) {
        memo->m_nChargedBytes = bytes;
        memo->m_aEntries.reset(new (std::nothrow) detail::TEntry[detail::TMemo::kEntries]());
        memo->m_aViews.reset(new (std::nothrow) detail::TContextView[detail::TMemo::kViews]());
        memo->m_nEntries = detail::TMemo::kEntries;
        if (memo->m_aEntries && memo->m_aViews) return memo.release();
        return nullptr; // the destructor gives the bytes back
    }
    Uncharge(bytes);
    return nullptr;
}

// The context's memo, made or taken from the spares at first use; null when
// the budget has no room for one (the searches then run without it).
// After a refusal the thread asks again only once room may have come back
// (a memo freed or kept, a new budget) or every so many searches: each asking
// takes the spares' lock, which a search must not take at every node.
thread_local uint16_t t_nMemoRetryWait = 0;
thread_local uint64_t t_nMemoRoomSeen = 0;
constexpr uint16_t kMemoRetryInterval = 1024;

detail::TMemo* MemoOf(TSearchContext& context) {
    if (!context.m_pMiniSearchMemo) {
        if (t_nMemoRetryWait > 0 && t_nMemoRoomSeen == g_nMemoRoomChanges.load(std::memory_order_relaxed)) {
            --t_nMemoRetryWait;
            return nullptr;
        }
        t_nMemoRetryWait = 0;
        t_nMemoRoomSeen = g_nMemoRoomChanges.load(std::memory_order_relaxed);
        detail::TMemo* memo = TSpareMemos::Get().Take(detail::TMemo::kEntries);
        if (!memo) memo = NewMemo();
        if (!memo) {
            t_nMemoRetryWait = kMemoRetryInterval;
            return nullptr;
        }
        context.m_pMiniSearchMemo.reset(memo);
    }
    return context.m_pMiniSearchMemo.get();
}

[[noreturn]] void ReportMismatch(const char* what, const TChessboard& b) {
    std::fprintf(stderr, "mini-search memo: %s differs from the search run again (plies %u, set %08x)\n", what,
                 unsigned(b.m_shPliesLeft), unsigned(b.m_nSpecialHeuristics));
    std::abort();
}

} // namespace

using detail::TEntry;

// Every scheduler candidate's context holds a memo: the hash and the bucket
// state live in room the entry had as padding.
static_assert(sizeof(TEntry) <= 192);

uint32_t NewEpoch() { return g_nNextEpoch.fetch_add(1, std::memory_order_relaxed); }

bool IsVerifying() {
    int v = g_nVerifying.load(std::memory_order_relaxed);
    if (v < 0) {
        const char* env = std::getenv("QUORVANE_VERIFY_MEMO");
        v = env && env[0] == '1' ? 1 : 0;
        g_nVerifying.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

void SetVerifying(bool bOn) { g_nVerifying.store(bOn ? 1 : 0, std::memory_order_relaxed); }

void Reserve(TSearchContext& context, uint32_t entries) {
    if (entries == 0 || (entries & (entries - 1)) != 0) return;
    if (!context.m_pMiniSearchMemo)
        if (detail::TMemo* kept = TSpareMemos::Get().Take(entries)) context.m_pMiniSearchMemo.reset(kept);
    detail::TMemo* memo = MemoOf(context);
    if (!memo || entries <= memo->m_nEntries) return;
    const uint64_t grown = EntryBytes(entries) - EntryBytes(memo->m_nEntries);
    if (!Charge(grown)) return; // the memo keeps its room
    std::unique_ptr<detail::TEntry[]> table(new (std::nothrow) detail::TEntry[entries]());
    if (!table) {
        Uncharge(grown);
        return;
    }
    memo->m_aEntries = std::move(table);
    memo->m_nEntries = entries;
    memo->m_nChargedBytes += grown;
}

void FreeSpareMemos() { TSpareMemos::Get().FreeAll(); }

void SetMemoBudget(uint64_t bytes) {
    g_nMemoBudget.store(bytes, std::memory_order_relaxed);
    g_nMemoRoomChanges.fetch_add(1, std::memory_order_relaxed);
    TSpareMemos::Get().FitBudget();
}

void SetMemoBudgetForThreads(uint32_t threads) {
    SetMemoBudget(std::max(kMemoBudgetFloor, uint64_t(threads) * kMemoBytesPerThread));
}

uint64_t GetMemoBudget() { return g_nMemoBudget.load(std::memory_order_relaxed); }
uint64_t GetMemoBytes() { return g_nMemoBytes.load(std::memory_order_relaxed); }
uint64_t GetSpareMemoBytes() { return g_nSpareMemoBytes.load(std::memory_order_relaxed); }

uint32_t CapacityOf(const TSearchContext& context) {
    return context.m_pMiniSearchMemo ? context.m_pMiniSearchMemo->m_nEntries : 0;
}

TCounts CountsOf(const TSearchContext& context) {
    return context.m_pMiniSearchMemo ? context.m_pMiniSearchMemo->m_counts : TCounts{};
}

namespace detail {

TMemo::~TMemo() { Uncharge(m_nChargedBytes); }

void TMemoReturn::operator()(TMemo* pMemo) const noexcept {
    if (!pMemo) return;
    try {
        TSpareMemos::Get().Put(pMemo);
    } catch (...) {
        delete pMemo;
    }
}

namespace {

// The epoch of the view the context matches, a new view when none does.
uint32_t ViewEpoch(detail::TMemo& memo, TSearchContext& c, const TChessboard& b) {
    const TChessboard* top = b.m_pProblem && b.m_pProblem->m_bReachedPosition ? b.GetTopmostAncestor() : nullptr;
    // The view matched last is the likeliest.
    for (uint32_t k = 0; k < detail::TMemo::kViews; ++k) {
        const uint32_t i = (memo.m_nLastView + k) % detail::TMemo::kViews;
        const detail::TContextView& v = memo.m_aViews[i];
        if (v.m_bUsed && MatchesData(c, v.m_data) && SameSquares(c.m_pRootBoard, v.m_aRootSquares, v.m_aRootCounts) &&
            SameSquares(top, v.m_aTopSquares, v.m_aTopCounts)) {
            memo.m_nLastView = i;
            return v.m_nEpoch;
        }
    }
    memo.m_nLastView = memo.m_nNextView;
    detail::TContextView& v = memo.m_aViews[memo.m_nNextView];
    memo.m_nNextView = (memo.m_nNextView + 1) % detail::TMemo::kViews;
    CopyComparedData(c, v.m_data);
    CopySquares(c.m_pRootBoard, v.m_aRootSquares, v.m_aRootCounts);
    CopySquares(top, v.m_aTopSquares, v.m_aTopCounts);
    // Epochs are never reused within a memo, so no entry of the view this
    // one replaces can match it.
    v.m_nEpoch = ++memo.m_nLastEpoch;
    v.m_bUsed = 1;
    ++memo.m_counts.m_nViews;
    return v.m_nEpoch;
}

} // namespace

bool BuildKey(const TChessboard& b, uint8_t testId, TKey& key) {
    TSearchContext& c = *b.m_pContext;
    // From ten plies on the black make-move may set up the single-queen
    // pattern in the context; the key-figure trial walks the whole line.
    if (b.m_shPliesLeft > 11 || b.m_shPliesLeft == 0) return false;
    if (b.m_nSpecialHeuristics & SH_KEYWHITEFIGURE) return false;
    detail::TMemo* memo = MemoOf(c);
    if (!memo) return false;
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    if (!ReadLineFacts(b, c, key.m_facts, key.m_nPawnHistory)) return false;
    std::memcpy(static_cast<void*>(&key.m_board), &b, sizeof(TChessboard));
    key.m_board.m_pParent = nullptr;
    // Only register keys read the state word, and a search that read the
    // register is not kept.
    key.m_board.m_nHeuristicStateWord = 0;
    key.m_nTestId = testId;
    key.m_nEpoch = ViewEpoch(*memo, c, b);
    key.m_nHash = HashOf(key);
    return true;
}

bool Find(TSearchContext& context, const TKey& key, const TChessMove& foundBefore, TAnswer& answer,
          TChessMove& foundAfter) {
    detail::TMemo& memo = *context.m_pMiniSearchMemo; // a key was built, so the memo exists
    TEntry* const bucket = Bucket(memo, key);
    int way = -1;
    for (uint32_t w = 0; w < detail::TMemo::kWays; ++w)
        if (Holds(bucket[w], key)) {
            way = int(w);
            break;
        }
    if (way < 0) {
        ++memo.m_counts.m_nMisses;
        return false;
    }
    Touch(memo, bucket[way]);
    const TEntry& e = bucket[way];
    answer = e.m_answer;
    foundAfter = foundBefore;
    if (e.m_nFoundKind == 2) {
        foundAfter = e.m_found;
    } else if (e.m_nFoundKind == 1) {
        foundAfter.m_nFrom = e.m_found.m_nFrom;
        foundAfter.m_nTo = e.m_found.m_nTo;
        foundAfter.m_nPromotion = e.m_found.m_nPromotion;
    }
    ++memo.m_counts.m_nHits;
    return true;
}

TChessMove FoundMoveMark(const TChessMove&) { return TChessMove{kMarkSquare, kMarkSquare, 0, kMarkScore}; }

TChessMove FoundMoveAfter(const TChessMove& before, const TChessMove& marked) {
    if (marked.m_nFrom == kMarkSquare) return before;
    TChessMove after = marked;
    if (marked.m_nScore == kMarkScore) after.m_nScore = before.m_nScore;
    return after;
}

void Keep(TSearchContext& context, const TKey& key, const TAnswer& answer, const TChessMove& marked,
          uint64_t registerReadsBefore) {
    detail::TMemo& memo = *context.m_pMiniSearchMemo; // a key was built, so the memo exists
    // An answer the register helped to is only as good as the register was
    // then; a search under a pause or a cancel may be cut short.
    if (context.m_nTemporaryRegisterReads != registerReadsBefore || LoadPauseRequest(context) != 0 ||
        IsSearchCancelled(context)) {
        ++memo.m_counts.m_nNotKept;
        return;
    }
    TEntry* const bucket = Bucket(memo, key);
    // An empty entry first (use 0), else the one used least recently.
    TEntry* victim = bucket;
    for (uint32_t w = 1; w < detail::TMemo::kWays; ++w)
        if (bucket[w].m_nLastUse < victim->m_nLastUse) victim = &bucket[w];
    TEntry& e = *victim;
    std::memcpy(static_cast<void*>(&e.m_key), &key, sizeof key);
    e.m_answer = answer;
    e.m_found = marked;
    e.m_nFoundKind = marked.m_nFrom == kMarkSquare ? 0 : marked.m_nScore == kMarkScore ? 1 : 2;
    Touch(memo, e);
}

uint64_t RegisterReads(const TSearchContext& context) { return context.m_nTemporaryRegisterReads; }

const void* SnapshotContext(const TSearchContext& context) {
    thread_local TSearchThreadData snapshot;
    // The scheduler writes a candidate's pause byte and abort count while it
    // searches: a plain copy of the block would race with those stores.
    CopyThreadData(snapshot, context);
    return &snapshot;
}

void Verify(TChessboard& position, const TKey&, const TAnswer& remembered, const TChessMove& foundRemembered,
            const TAnswer& computed, const TChessMove& foundComputed, const void* contextBefore) {
    if (remembered.m_nVerdict != computed.m_nVerdict) ReportMismatch("the verdict", position);
    if (computed.m_nVerdict != 0 && std::memcmp(&remembered.m_move, &computed.m_move, sizeof(TChessMove)) != 0)
        ReportMismatch("the mating move", position);
    if (std::memcmp(&foundRemembered, &foundComputed, sizeof(TChessMove)) != 0)
        ReportMismatch("the found move", position);
    // What the search wrote into the compared part of the context a memo
    // answer would not write.
    const auto* before = static_cast<const unsigned char*>(contextBefore);
    const auto* now = reinterpret_cast<const unsigned char*>(static_cast<const TSearchThreadData*>(position.m_pContext));
    const TComparedRanges& ranges = ComparedRanges();
    for (size_t i = 0; i < ranges.m_nCount; ++i)
        for (size_t k = ranges.m_ranges[i].m_nBegin; k < ranges.m_ranges[i].m_nEnd; ++k)
            if (before[k] != now[k]) {
                std::fprintf(stderr, "mini-search memo: context byte %zu changed by the search\n", k);
                std::abort();
            }
}

} // namespace detail

} // namespace mini_search_memo
