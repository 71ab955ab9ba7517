#include "search/mini_search_memo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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
// logs (their live entries are hashed apart), scratch lists and outputs of
// other tests, and the run controls, which these searches do not consult.
const std::array<TRange, 28> kSkipped = {
    MEMBER_RANGE(m_aStopPly),        MEMBER_RANGE(m_aSlotByPly),       MEMBER_RANGE(m_aMoveIndexByPly),
    MEMBER_RANGE(m_aMoveCountByPly), MEMBER_RANGE(m_apMoveListByPly),  MEMBER_RANGE(m_foundMateMove),
    MEMBER_RANGE(m_aCapturedPieces), MEMBER_RANGE(m_aCaptureSquares),  MEMBER_RANGE(m_aBlackCapturedPieces),
    MEMBER_RANGE(m_aBlackCaptureSquares), MEMBER_RANGE(m_aBlackKingFlightSquares),
    MEMBER_RANGE(m_nCutOffHeuristicBit), MEMBER_RANGE(m_nLastProgressTick), MEMBER_RANGE(m_nPauseRequest),
    MEMBER_RANGE(m_nAbortCount),     MEMBER_RANGE(m_pCurrentMoveList), MEMBER_RANGE(m_nCurrentMoveCount),
    MEMBER_RANGE(m_pPublishedMoves), MEMBER_RANGE(m_nPublishedMoveCount),
    // Read only by the search's own nodes, the root drivers and the log.
    MEMBER_RANGE(m_rootMove), MEMBER_RANGE(m_nFFMRootMove), MEMBER_RANGE(m_nRelaxationStep),
    MEMBER_RANGE(m_shLookAhead), MEMBER_RANGE(m_bFirstPassChosen), MEMBER_RANGE(m_shDeepeningStartPlies),
    MEMBER_RANGE(m_pMiniSearchOuterBoard),
    // Read only by the register-backed reply judgement and a cut-off rule,
    // never below these searches.
    MEMBER_RANGE(m_pReplyOrderingOuterBoard), MEMBER_RANGE(m_pDeepeningOuterBoard),
};

#undef MEMBER_RANGE

// The hashed stretches of the plain block: everything between the skipped fields.
struct THashedRanges {
    std::array<TRange, kSkipped.size() + 1> m_ranges{};
    size_t m_nCount = 0;
    THashedRanges() {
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

const THashedRanges& HashedRanges() {
    static const THashedRanges ranges;
    return ranges;
}

inline uint64_t Mix(uint64_t h, uint64_t w) {
    h ^= w * 0x9E3779B97F4A7C15ull;
    h = (h << 31) | (h >> 33);
    return h * 0xC2B2AE3D27D4EB4Full;
}

inline uint64_t Finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

uint64_t HashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = Mix(h, w);
    }
    uint64_t tail = 0;
    for (size_t k = 0; i < size; ++i, ++k) tail |= uint64_t(p[i]) << (8 * k);
    return Mix(h, tail ^ (uint64_t(size) << 56));
}

uint64_t HashContext(uint64_t h, const TSearchThreadData& c) {
    const auto* base = reinterpret_cast<const unsigned char*>(&c);
    const THashedRanges& ranges = HashedRanges();
    for (size_t i = 0; i < ranges.m_nCount; ++i)
        h = HashBytes(h, base + ranges.m_ranges[i].m_nBegin, ranges.m_ranges[i].m_nEnd - ranges.m_ranges[i].m_nBegin);
    return h;
}

// Capture-log entries below the loss counts belong to the line; those above
// are left over from other lines and are written before they are read.
uint64_t HashCaptureLogs(uint64_t h, const TChessboard& b, const TSearchThreadData& c) {
    const int black = (b.m_nMoveRestriction & MR_BLACK_LOSSES) >> 4;
    const int white = (b.m_nMoveRestriction & MR_WHITE_LOSSES) >> 2;
    for (int i = 0; i < black && i < 3; ++i) h = Mix(h, uint64_t(c.m_aCapturedPieces[i]) << 8 | c.m_aCaptureSquares[i]);
    for (int i = 0; i < white && i < 3; ++i)
        h = Mix(h, uint64_t(c.m_aBlackCapturedPieces[i]) << 8 | c.m_aBlackCaptureSquares[i] | 1ull << 20);
    return h;
}

// For every square a black man stands on: the man has moved as a black
// pawn. Below these searches only White's capture bookkeeping asks, for the
// black piece it takes, from a position with White to move: its trace
// follows that piece's own moves, so it reaches this position (White to
// move too) on the square the piece stands on here, and goes on from there
// as this one does.
uint64_t PawnHistoryMask(const TChessboard& b) {
    uint64_t mask = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackPiece(b.m_aSquares[s]) && b.HasPieceMovedAsBlackPawnSinceRoot(s)) mask |= 1ull << s;
    return mask;
}

// A black pawn (marked or not) stands on the board.
bool HasBlackPawn(const TChessboard& b) {
    for (int s = 8; s < 56; ++s)
        if (IsBlackPiece(b.m_aSquares[s]) && (b.m_aSquares[s] & 0x1F) == PK_PAWN) return true;
    return false;
}

// The facts of the line above the position that the searches read: the
// parent's existence and the grandparent's, the square the last move
// arrived on as it stood before, the castling squares' history, the pawn
// history of promoted pieces, and the boards the history tests compare with.
// False when a fact cannot be covered.
bool HashLine(uint64_t& h, const TChessboard& b, const TSearchThreadData& c) {
    const TChessboard* parent = b.m_pParent;
    const TChessboard* grand = parent ? parent->m_pParent : nullptr;
    const uint8_t arrivedOn = parent && b.m_move.m_nFrom != b.m_move.m_nTo ? parent->m_aSquares[b.m_move.m_nTo] : 0;
    h = Mix(h, (parent ? 1u : 0u) | (grand ? 2u : 0u) | uint64_t(arrivedOn) << 8);

    const TChessboard* root = c.m_pRootBoard;
    uint64_t castling = 0;
    for (int i = 0; i < 6; ++i) {
        const uint8_t s = kCastlingSquares[i];
        // A man that came to the square with no move arriving there (above
        // the chain's top) leaves its history unknown once it moves away.
        if (root && root->m_aSquares[s] == 0 && b.m_aSquares[s] != 0) return false;
        if (b.IsSquareUntouchedSinceRoot(uint8_t(s))) castling |= 1u << i;
    }
    h = Mix(h, castling);
    if (root) {
        h = HashBytes(h, root->m_aSquares, sizeof(root->m_aSquares));
        h = HashBytes(h, root->m_aPieceCounts, sizeof(root->m_aPieceCounts));
    }
    if (b.m_pProblem && b.m_pProblem->m_bReachedPosition) {
        const TChessboard* top = &b;
        while (top->m_pParent) top = top->m_pParent;
        h = HashBytes(h, top->m_aSquares, sizeof(top->m_aSquares));
        h = HashBytes(h, top->m_aPieceCounts, sizeof(top->m_aPieceCounts));
    }

    // A black promotion count of one or two (or none yet, with a black pawn
    // to promote) lets White's captures ask the pawn history.
    const int promotions = b.m_shStateFlags & STF_BLACK_PROMOTIONS;
    if (promotions == 1 || promotions == 2 || (promotions == 0 && HasBlackPawn(b))) {
        if (!b.IsWhiteToMove() || b.m_shPliesLeft == b.m_shPliesAtRoot) return false;
        h = Mix(h, PawnHistoryMask(b));
    }
    return true;
}

inline detail::TEntry& Slot(detail::TMemo& memo, const detail::TKey& key) {
    return memo.m_aEntries[key.m_nHash & (detail::TMemo::kEntries - 1)];
}

detail::TMemo& MemoOf(TSearchContext& context) {
    if (!context.m_pMiniSearchMemo) {
        auto memo = std::make_unique<detail::TMemo>();
        memo->m_aEntries = std::make_unique<detail::TEntry[]>(detail::TMemo::kEntries);
        context.m_pMiniSearchMemo = std::move(memo);
    }
    return *context.m_pMiniSearchMemo;
}

[[noreturn]] void ReportMismatch(const char* what, const TChessboard& b) {
    std::fprintf(stderr, "mini-search memo: %s differs from the search run again (plies %u, set %08x)\n", what,
                 unsigned(b.m_shPliesLeft), unsigned(b.m_nSpecialHeuristics));
    std::abort();
}

} // namespace

using detail::TEntry;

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

TCounts CountsOf(const TSearchContext& context) {
    return context.m_pMiniSearchMemo ? context.m_pMiniSearchMemo->m_counts : TCounts{};
}

namespace detail {

bool BuildKey(const TChessboard& b, uint8_t testId, TKey& key) {
    const TSearchContext& c = *b.m_pContext;
    // From ten plies on the black make-move may set up the single-queen
    // pattern in the context; the key-figure trial walks the whole line.
    if (b.m_shPliesLeft > 11 || b.m_shPliesLeft == 0) return false;
    if (b.m_nSpecialHeuristics & SH_KEYWHITEFIGURE) return false;
    uint64_t h = Mix(0x51ED270B1C3Aull, testId);
    if (!HashLine(h, b, c)) return false;
    h = HashContext(h, c);
    h = HashCaptureLogs(h, b, c);
    std::memcpy(static_cast<void*>(&key.m_board), &b, sizeof(TChessboard));
    key.m_board.m_pParent = nullptr;
    key.m_nHash = Finish(HashBytes(h, &key.m_board, sizeof(TChessboard)));
    return true;
}

bool Find(TSearchContext& context, const TKey& key, const TChessMove& foundBefore, TAnswer& answer,
          TChessMove& foundAfter) {
    detail::TMemo& memo = MemoOf(context);
    const TEntry& e = Slot(memo, key);
    if (!e.m_bUsed || e.m_nHash != key.m_nHash ||
        std::memcmp(&e.m_board, &key.m_board, sizeof(TChessboard)) != 0) {
        ++memo.m_counts.m_nMisses;
        return false;
    }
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
    detail::TMemo& memo = MemoOf(context);
    // An answer the register helped to is only as good as the register was
    // then; a search under a pause or a cancel may be cut short.
    if (context.m_nTemporaryRegisterReads != registerReadsBefore || LoadPauseRequest(context) != 0 ||
        IsSearchCancelled(context)) {
        ++memo.m_counts.m_nNotKept;
        return;
    }
    TEntry& e = Slot(memo, key);
    std::memcpy(static_cast<void*>(&e.m_board), &key.m_board, sizeof(TChessboard));
    e.m_nHash = key.m_nHash;
    e.m_answer = answer;
    e.m_found = marked;
    e.m_nFoundKind = marked.m_nFrom == kMarkSquare ? 0 : marked.m_nScore == kMarkScore ? 1 : 2;
    e.m_bUsed = 1;
}

uint64_t RegisterReads(const TSearchContext& context) { return context.m_nTemporaryRegisterReads; }

const void* SnapshotContext(const TSearchContext& context) {
    thread_local TSearchThreadData snapshot;
    std::memcpy(static_cast<void*>(&snapshot), static_cast<const TSearchThreadData*>(&context),
                sizeof(TSearchThreadData));
    return &snapshot;
}

void Verify(TChessboard& position, const TKey&, const TAnswer& remembered, const TChessMove& foundRemembered,
            const TAnswer& computed, const TChessMove& foundComputed, const void* contextBefore) {
    if (remembered.m_nVerdict != computed.m_nVerdict) ReportMismatch("the verdict", position);
    if (computed.m_nVerdict != 0 && std::memcmp(&remembered.m_move, &computed.m_move, sizeof(TChessMove)) != 0)
        ReportMismatch("the mating move", position);
    if (std::memcmp(&foundRemembered, &foundComputed, sizeof(TChessMove)) != 0)
        ReportMismatch("the found move", position);
    // What the search wrote into the hashed part of the context a memo
    // answer would not write.
    const auto* before = static_cast<const unsigned char*>(contextBefore);
    const auto* now = reinterpret_cast<const unsigned char*>(static_cast<const TSearchThreadData*>(position.m_pContext));
    const THashedRanges& ranges = HashedRanges();
    for (size_t i = 0; i < ranges.m_nCount; ++i)
        for (size_t k = ranges.m_ranges[i].m_nBegin; k < ranges.m_ranges[i].m_nEnd; ++k)
            if (before[k] != now[k]) {
                std::fprintf(stderr, "mini-search memo: context byte %zu changed by the search\n", k);
                std::abort();
            }
}

} // namespace detail

} // namespace mini_search_memo
