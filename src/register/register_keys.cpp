/*
 * Turns a chess position into a register key and supplies the lock that guards the registers. A
 * key is nothing but the 64 squares, so state they do not show is handled beside them: a
 * restricted search puts a marker on the board while it is keyed, and a position whose en passant
 * or castling rights differ from what the squares suggest is reported as not eligible. The lock's
 * slow paths rest on one handshake: a reader raises its count before it looks for a writer, and a
 * writer raises its flag before it sums the counts.
 */
#include "register/register_keys.h"

#include <chrono>
#include <thread>

#include "board/attack_tables.h"
#include "search/line_repetition.h"
#include "search/search_context.h"

// ---- Keys ----

namespace {

// The weights (square index + 1) squared, as 16-bit lanes.
struct TSquareWeights {
    // The aligned SSE loads in the hash need the 16-byte alignment. The largest weight, 64 * 64 =
    // 4096, fits a signed 16-bit lane.
    alignas(16) int16_t w[64];
    constexpr TSquareWeights() : w{} {
        for (int i = 0; i < 64; ++i) w[i] = int16_t((i + 1) * (i + 1));
    }
};
constexpr TSquareWeights kSquareWeights;

} // namespace

// Example: code 132 on square 5 adds 132 * 6 * 6 = 4752. Both branches must give the same value
// for the same squares.
uint32_t ComputeRegisterHash(const uint8_t* squares) {
#if defined(__SSE2__)
    // Every probe and store hashes its key. No sum can wrap here (255 times the
    // weights is below 2^25), so the pairwise 16-bit products give the sum exactly.
    const __m128i zero = _mm_setzero_si128();
    const __m128i* weights = reinterpret_cast<const __m128i*>(kSquareWeights.w);
    __m128i q[4];
    attack_tables::LoadSquares(squares, q);
    __m128i sum = zero;
    for (int i = 0; i < 4; ++i) {
        const __m128i codes = q[i];
        sum = _mm_add_epi32(
            sum, _mm_madd_epi16(_mm_unpacklo_epi8(codes, zero), _mm_load_si128(weights + 2 * i)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(codes, zero),
                                                _mm_load_si128(weights + 2 * i + 1)));
    }
    // Folds the four partial sums into lane 0: first the upper half onto the lower, then lane 1
    // onto lane 0.
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(sum));
#else
    uint32_t hash = 0;
    for (uint32_t i = 0; i < 64; ++i) hash += uint32_t(squares[i]) * ((i + 1) * (i + 1));
    return hash;
#endif
}

uint32_t TChessboard::ComputeRegisterHash() const { return ::ComputeRegisterHash(m_aSquares); }

// Changes the board itself, so the returned square must be emptied again after keying. Mode 1
// tries odd indices and mode 2 even ones: with mode 1 and squares 1 and 3 occupied, the marker
// goes to 5. If every square of that parity is occupied, nothing is placed and kNoSquare comes
// back.
uint8_t TChessboard::PlaceRestrictionMarker() {
    const uint8_t mode = m_nMoveRestriction & 3;
    if (mode != 1 && mode != 2) return kNoSquare;
    for (uint8_t s = (mode & 1) ? 1 : 0; s < 64; s += 2) {
        if (m_aSquares[s] == 0) {
            m_aSquares[s] = BB;
            return s;
        }
    }
    return kNoSquare;
}

TMoveRestrictionKeyMarker::TMoveRestrictionKeyMarker(TChessboard& position)
    : m_position(position), m_nSquare(position.PlaceRestrictionMarker()) {}

TMoveRestrictionKeyMarker::~TMoveRestrictionKeyMarker() {
    if (m_nSquare != kNoSquare) m_position.RemoveRestrictionMarker(m_nSquare);
}

namespace {

// Castling rights of one side that remain, counted against the root: 2 for
// the a-file rook, 1 for the h-file rook; 0 when the king has left its square.
int RemainingCastlingRights(const TChessboard& position, const TChessboard* root, uint8_t king, uint8_t rook,
                            uint8_t kingSquare, uint8_t queenRookSquare, uint8_t kingRookSquare) {
    if (!root || root->m_aSquares[kingSquare] != king) return 0;
    // Looking at destinations is enough: a piece that left and came back, or a capturer that
    // replaced it, must have moved to the square. The root's own move is not looked at.
    auto touched = [&](uint8_t square) {
        for (const TChessboard* p = &position; p && p != root && p->m_pParent; p = p->m_pParent)
            if (p->m_move.m_nTo == square) return true;
        return false;
    };
    if (touched(kingSquare)) return 0;
    int rights = 0;
    if (position.m_aSquares[queenRookSquare] == rook && root->m_aSquares[queenRookSquare] == rook &&
        !touched(queenRookSquare))
        rights += 2;
    if (position.m_aSquares[kingRookSquare] == rook && root->m_aSquares[kingRookSquare] == rook &&
        !touched(kingRookSquare))
        rights += 1;
    return rights;
}

// True when the squares suggest rights that the game has lost. Example: king and both rooks are at
// home, but the a-file rook went out and returned: shown is 3, remaining is 1. Without a root no
// right counts as remaining, so any shown right is hidden.
bool CastlingRightsHidden(const TChessboard& position, const TChessboard* root, uint8_t king, uint8_t rook,
                          uint8_t kingSquare, uint8_t queenRookSquare, uint8_t kingRookSquare) {
    if (position.m_aSquares[kingSquare] != king) return false;
    const int shown = (position.m_aSquares[queenRookSquare] == rook ? 2 : 0) +
                      (position.m_aSquares[kingRookSquare] == rook ? 1 : 0);
    if (shown == 0) return false;
    return RemainingCastlingRights(position, root, king, rook, kingSquare, queenRookSquare, kingRookSquare) != shown;
}

} // namespace

bool TChessboard::IsRegisterKeyEligible() const {
    if (!m_pParent) return true;
    // A double step next to a pawn that may take it en passant.
    if (IsEnPassantCapturePossible()) return false;
    const TChessboard* root = m_pContext ? m_pContext->m_pRootBoard : nullptr;
    if (CastlingRightsHidden(*this, root, WK, WR, 4, 0, 7)) return false;
    if (CastlingRightsHidden(*this, root, BK, BR, 60, 56, 63)) return false;
    return true;
}

// The result is a bit set from 0 to 3, not a number of rights: 2 stands for the a-file rook, 1 for
// the h-file rook.
uint8_t TChessboard::CountBlackCastlingRightsAsRegisterKey() const {
    if (m_aSquares[60] != BK) return 0;
    return uint8_t(RemainingCastlingRights(*this, m_pContext ? m_pContext->m_pRootBoard : nullptr, BK, BR, 60, 56, 63));
}

// ---- Locks ----

namespace {

std::atomic<uint32_t> g_nNextRegisterThreadId{1};
constexpr int kSpinTries = 64000;

// Sleep(0) at first, Sleep(1) once 256 ms have passed since the first sleep.
class TBackoff {
public:
    void Sleep() {
        const auto now = std::chrono::steady_clock::now();
        if (!m_bStarted) {
            m_bStarted = true;
            m_start = now;
        }
        if (now - m_start >= std::chrono::milliseconds(256))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            std::this_thread::yield();
    }

private:
    bool m_bStarted = false;
    // Set at the first Sleep, so spinning done before it does not count towards the 256 ms.
    std::chrono::steady_clock::time_point m_start;
};

} // namespace

uint32_t CurrentRegisterThreadId() {
    thread_local uint32_t id = 0;
    if (id == 0) {
        id = g_nNextRegisterThreadId.fetch_add(1);
        if (id == 0) id = g_nNextRegisterThreadId.fetch_add(1); // after a wrap
    }
    return id;
}

TReadWriteSpinLock::TReaderSlot* TReadWriteSpinLock::MakeReaderSlots() {
    // A writer that read "none" before the exchange below finds the reader
    // in its writer flag after it: the reader counts first, then looks.
    TReaderSlot* made = new TReaderSlot[kReaderSlots];
    TReaderSlot* expected = nullptr;
    if (m_pReaders.compare_exchange_strong(expected, made)) return made;
    // Another thread installed its array first. The failed exchange left that array in expected,
    // and all threads must count in the same one.
    delete[] made;
    return expected;
}

void TReadWriteSpinLock::WaitLockShared(TSharedLockGuard& guard) {
    const uint32_t me = CurrentRegisterThreadId();
    // The owner of the exclusive hold must skip the waits below, or it would wait for itself.
    const bool direct = m_nWaitingWriters.load() + m_nWriter.load() == 0 ||
                        (m_nWriter.load() != 0 && m_nOwnerThreadId.load() == me);
    TBackoff backoff;
    if (!direct) {
        // Writers that wait for the readers go first.
        int spins = 0;
        while (m_nWaitingWriters.load() > 0) {
            if (++spins < kSpinTries)
                RegisterSpinPause();
            else
                backoff.Sleep();
        }
        if (m_nWriter.load() != 0) {
            for (int i = 0; i < kSpinTries && m_nWriter.load() > 0; ++i) RegisterSpinPause();
            while (m_nWriter.load() > 0) backoff.Sleep();
        }
    }
    for (;;) {
        std::atomic<int32_t>& slot = ReaderSlot(me);
        // Count first, then look: in the opposite order a writer could find no readers while this
        // thread finds no writer, and both would enter.
        slot.fetch_add(1);
        if (m_nWriter.load() == 0 || m_nOwnerThreadId.load() == me) {
            guard.m_pLock = this;
            guard.m_pReaderSlot = &slot;
            return;
        }
        // Takes the count back before waiting, since a writer that drains the readers cannot go on
        // until the sum is 0.
        slot.fetch_sub(1);
        while (m_nWriter.load() > 0) backoff.Sleep();
    }
}

// A thread must not ask for its first exclusive hold while it has a shared one: the drain below
// would wait for its own count.
void TReadWriteSpinLock::LockExclusive(TExclusiveLockGuard& guard) {
    const uint32_t me = CurrentRegisterThreadId();
    for (uint64_t tries = 0;; ++tries) {
        if (m_nWriter.load() == 0) {
            if (m_nWriter.exchange(1) == 0) {
                m_nOwnerThreadId.store(me);
                break;
            }
        } else if (m_nOwnerThreadId.load() == me) {
            // Re-entry: the readers were drained by the first hold, and the
            // owner's own shared holds must not make it wait for itself.
            m_nRecursion.fetch_add(1, std::memory_order_relaxed);
            guard.m_pLock = this;
            return;
        }
        if (tries < 2 * kSpinTries)
            RegisterSpinPause();
        else
            std::this_thread::yield();
    }
    // The flag is already up, so newcomers back out. This count also sends them to the slow path
    // until the present readers have left.
    m_nWaitingWriters.fetch_add(1);
    for (int spins = 0; ReaderCount() > 0; ++spins) {
        if (spins < kSpinTries)
            RegisterSpinPause();
        else
            std::this_thread::yield();
    }
    m_nWaitingWriters.fetch_sub(1);
    guard.m_pLock = this;
}

void TReadWriteSpinLock::UnlockExclusive(TExclusiveLockGuard& guard) {
    TReadWriteSpinLock* lock = guard.m_pLock;
    if (!lock) return;
    // Clearing the guard makes a second release do nothing.
    guard.m_pLock = nullptr;
    // The first hold is not counted here: three nested holds leave 2, and the third release frees
    // the lock.
    if (lock->m_nRecursion.load(std::memory_order_relaxed) > 0) {
        lock->m_nRecursion.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    // The owner goes before the flag. With the flag down first, a new writer could store its id
    // and have it wiped by this 0.
    lock->m_nOwnerThreadId.store(0);
    lock->m_nWriter.exchange(0);
}
