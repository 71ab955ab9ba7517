// The process-wide set of loaded registers: lookups that load on demand, use
// counts, unloading and the memory totals the loader's quota works with.
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "precalc/loader_queue.h"
#include "precalc/position_type.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

TGlobalRegisterSet g_globalRegisterSet;
std::recursive_mutex g_csRegisterLoader;
std::map<uint64_t, uint64_t> g_mapLoadQueue;
std::mutex g_csLoadQueue;
std::mutex g_csGeneratedTypes;
std::atomic<uint8_t> g_nUseDiskDataAnswer{255};

bool HasQueuedGlobalRegisterLoads() {
    std::lock_guard<std::mutex> guard(g_csLoadQueue);
    return !g_mapLoadQueue.empty();
}

uint64_t GetTickCount64() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + 1;
}

uint64_t GetProcessWorkingSetSize() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return resident * uint64_t(pageSize > 0 ? pageSize : 4096);
}

bool TGlobalRegisterSet::AcquireUse(TGlobalRegister* pRegister) {
    if (m_nGenerationsRunning.load() != 0) return true;
    std::lock_guard<std::recursive_mutex> guard(m_csUse);
    const auto it = m_mapUse.find(pRegister);
    if (it == m_mapUse.end()) return false;
    ++it->second.m_nUseCount;
    return true;
}

void TGlobalRegisterSet::ReleaseRegister(TGlobalRegister* pRegister, bool bForce) {
    if (!pRegister || (m_nGenerationsRunning.load() != 0 && !bForce)) return;
    {
        std::lock_guard<std::recursive_mutex> guard(m_csUse);
        const auto it = m_mapUse.find(pRegister);
        if (it == m_mapUse.end()) return;
        // A release the count never took (a lookup handed out during a generation
        // that ended since) must not go below 0: the next user's count would
        // read 0, and the loader would free the register while it is in use.
        if (it->second.m_nUseCount > 0) --it->second.m_nUseCount;
        it->second.m_nLastUseTick = GetTickCount64();
        if (it->second.m_nUseCount > 0 || !m_setOrphans.erase(pRegister)) return;
        m_mapUse.erase(it);
    }
    delete pRegister;
}

int32_t TGlobalRegisterSet::GetUseCount(TGlobalRegister* pRegister) {
    std::lock_guard<std::recursive_mutex> guard(m_csUse);
    const auto it = m_mapUse.find(pRegister);
    return it == m_mapUse.end() ? -1 : it->second.m_nUseCount;
}

TGlobalRegister* TGlobalRegisterSet::PeekGlobalRegister(uint64_t typeCode) {
    if ((m_nPresentCodes.load(std::memory_order_acquire) & PresenceBit(typeCode)) == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_csSet);
    const auto it = m_mapRegisters.find(typeCode);
    return it == m_mapRegisters.end() ? nullptr : it->second;
}

bool TGlobalRegisterSet::IsHeldPlainInMemory(uint64_t typeCode) {
    if ((m_nPresentCodes.load(std::memory_order_acquire) & PresenceBit(typeCode)) == 0) return false;
    std::lock_guard<std::recursive_mutex> guard(m_csSet);
    const auto it = m_mapRegisters.find(typeCode);
    if (it == m_mapRegisters.end() || !it->second) return false;
    const TGlobalRegister& r = *it->second;
    return r.IsLoaded() && !r.UsesDiskAccess() && !r.IsPacked();
}

void TGlobalRegisterSet::PutRegister(uint64_t typeCode, TGlobalRegister* pRegister) {
    std::lock_guard<std::recursive_mutex> guard(m_csSet);
    m_mapRegisters[typeCode] = pRegister;
    UpdatePresentCodes();
}

void TGlobalRegisterSet::UnloadRegister(TGlobalRegister* pRegister, bool bForce) {
    if (!pRegister) return;
    if (m_nGenerationsRunning.load() == 0 || bForce) {
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> guard(m_csUse);
                const auto it = m_mapUse.find(pRegister);
                if (it == m_mapUse.end() || it->second.m_nUseCount <= 0) {
                    if (it != m_mapUse.end()) m_mapUse.erase(it);
                    break;
                }
            }
            std::this_thread::yield();
        }
    }
    // Out of the set before it is freed, not after: during a generation a
    // lookup hands a present register out without its use entry, so a set
    // still holding it would hand out freed memory.
    {
        std::lock_guard<std::recursive_mutex> guard(m_csSet);
        for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end(); ++it)
            if (it->second == pRegister) {
                m_mapRegisters.erase(it);
                break;
            }
        UpdatePresentCodes();
    }
    delete pRegister;
}

namespace {

// The types this thread is loading. A load may open a box whose event loop
// runs further code on the same thread (a paint, a command): that code must
// not wait for a load its own thread holds further up the stack.
thread_local std::set<uint64_t> t_loadingTypes;

// True when every queued load is one of this thread's own.
bool OnlyOwnLoadsQueued() {
    std::lock_guard<std::mutex> guard(g_csLoadQueue);
    for (const auto& [key, unused] : g_mapLoadQueue)
        if (!t_loadingTypes.count(key)) return false;
    return true;
}

// Waits until no other thread's load is in progress and returns holding the
// loader lock.
void EnterLoaderWhenIdle() {
    for (;;) {
        if (!OnlyOwnLoadsQueued()) {
            std::this_thread::yield();
            continue;
        }
        g_csRegisterLoader.lock();
        if (OnlyOwnLoadsQueued()) return;
        g_csRegisterLoader.unlock();
    }
}

} // namespace

void TGlobalRegisterSet::ReleaseRegisters(bool bOnlyUnused) {
    TakeOutRegisters([this, bOnlyUnused](uint64_t, TGlobalRegister* p) {
        if (!bOnlyUnused) return true;
        const auto use = p ? m_mapUse.find(p) : m_mapUse.end();
        return p && (use == m_mapUse.end() || use->second.m_nUseCount <= 0);
    });
}

void TGlobalRegisterSet::TakeOutRegisters(const std::function<bool(uint64_t, TGlobalRegister*)>& taken) {
    // A load in progress would put its register in afterwards.
    EnterLoaderWhenIdle();
    std::vector<TGlobalRegister*> out;
    {
        std::lock_guard<std::recursive_mutex> setGuard(m_csSet);
        std::lock_guard<std::recursive_mutex> useGuard(m_csUse);
        for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end();) {
            if (!taken(it->first, it->second)) {
                ++it;
                continue;
            }
            if (it->second) out.push_back(it->second);
            it = m_mapRegisters.erase(it);
        }
        UpdatePresentCodes();
    }
    // A register still in use is freed by the release of its last user:
    // freed here, its holders would go on reading freed memory.
    std::vector<TGlobalRegister*> freed;
    {
        std::lock_guard<std::recursive_mutex> guard(m_csUse);
        for (TGlobalRegister* p : out) {
            const auto it = m_mapUse.find(p);
            if (it != m_mapUse.end() && it->second.m_nUseCount > 0 && m_nGenerationsRunning.load() == 0) {
                m_setOrphans.insert(p);
                continue;
            }
            if (it != m_mapUse.end()) m_mapUse.erase(it);
            freed.push_back(p);
        }
    }
    for (TGlobalRegister* p : freed) delete p;
    g_csRegisterLoader.unlock();
}

void TGlobalRegisterSet::MarkGeneration(const std::string& typeString, bool bBegin) {
    if (bBegin) {
        std::lock_guard<std::mutex> guard(g_csGeneratedTypes);
        ++m_nGenerationsRunning;
        ++m_mapGeneratedTypes[typeString];
        return;
    }
    bool ended = false;
    {
        std::lock_guard<std::mutex> guard(g_csGeneratedTypes);
        if (m_nGenerationsRunning.load() > 0) --m_nGenerationsRunning;
        const auto it = m_mapGeneratedTypes.find(typeString);
        if (it != m_mapGeneratedTypes.end() && --it->second == 0) {
            m_mapGeneratedTypes.erase(it);
            ended = true;
        }
    }
    // The run loaded its type's files whatever their state, and a stopped or
    // failed run leaves them unfinished: nothing it loaded may serve a solve.
    // A finished type is loaded again from its files when next asked for.
    if (ended) DropRegistersOfType(typeString);
}

void TGlobalRegisterSet::DropRegistersOfType(const std::string& typeString) {
    TakeOutRegisters([&typeString](uint64_t code, TGlobalRegister* p) {
        return p ? p->m_sType == typeString && (p->m_bLoadedForOwnRun || p->m_bGenerating)
                 : PositionTypeStringOfCode(code) == typeString;
    });
}

bool TGlobalRegisterSet::IsTypeGenerating(const std::string& typeString) {
    std::lock_guard<std::mutex> guard(g_csGeneratedTypes);
    return m_mapGeneratedTypes.count(typeString) != 0;
}

uint64_t TGlobalRegisterSet::GetTotalMemoryUsage() {
    uint64_t total = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_csSet);
        for (const auto& [code, p] : m_mapRegisters)
            if (p) total += p->GetMemoryUsage();
    }
    std::lock_guard<std::mutex> guard(g_csLoadQueue);
    for (const auto& [code, bytes] : g_mapLoadQueue)
        if (code) total += bytes;
    return total;
}

uint64_t TGlobalRegisterSet::GetMemoryUsageExcept(uint64_t typeCode) {
    uint64_t total = 0;
    for (const auto& [code, p] : m_mapRegisters)
        if (p) total += p->GetMemoryUsage();
    for (const auto& [code, bytes] : g_mapLoadQueue)
        if (code && code != typeCode) total += bytes;
    return total;
}

void TGlobalRegisterSet::BuildLruOrder(TRegisterLruOrder& out) {
    std::lock_guard<std::recursive_mutex> setGuard(m_csSet);
    std::lock_guard<std::recursive_mutex> useGuard(m_csUse);
    out.clear();
    for (const auto& [code, p] : m_mapRegisters) {
        const auto use = p ? m_mapUse.find(p) : m_mapUse.end();
        const int32_t count = use == m_mapUse.end() ? 0 : use->second.m_nUseCount;
        const uint64_t last = use == m_mapUse.end() ? 0 : use->second.m_nLastUseTick;
        const uint64_t tick = p ? last : ~uint64_t(0);
        out[tick].insert({p ? p->GetMemoryUsage() : ~uint64_t(0), count, last, p});
    }
}

void TGlobalRegisterSet::GetSnapshot(std::map<std::string, TRegisterSnapshotRecord>& out) {
    std::lock_guard<std::recursive_mutex> setGuard(m_csSet);
    std::lock_guard<std::recursive_mutex> useGuard(m_csUse);
    out.clear();
    for (const auto& [code, p] : m_mapRegisters) {
        const auto use = p ? m_mapUse.find(p) : m_mapUse.end();
        const int32_t count = use == m_mapUse.end() ? 0 : use->second.m_nUseCount;
        const uint64_t last = use == m_mapUse.end() ? 0 : use->second.m_nLastUseTick;
        out[PositionTypeStringOfCode(code)] = {p ? int64_t(p->GetMemoryUsage()) : -1, count, last, p};
    }
}

// ---- Lookups ----

namespace {

unsigned MenCount(const TChessboard& board) {
    unsigned men = 2;
    for (uint8_t c : board.m_aPieceCounts) men += c;
    return men;
}

bool IsStopOfEveryThread(const TChessboard& board) {
    const TChessProblem* problem = board.m_pProblem;
    return problem && problem->m_nRunState.load() == RS_STOP && problem->m_nStopTargetId.load() == -1;
}

} // namespace

TGlobalRegister* TGlobalRegisterSet::AcquireIfLoaded(uint64_t key, bool* pUntried) {
    if (pUntried) *pUntried = false;
    if (key == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_csSet);
    const auto it = m_mapRegisters.find(key);
    if (it == m_mapRegisters.end()) {
        if (pUntried) *pUntried = true;
        return nullptr;
    }
    return it->second && AcquireUse(it->second) ? it->second : nullptr;
}

TGlobalRegister* TGlobalRegisterSet::LookUpOrLoad(uint64_t key, const TChessboard& board, const TSquareList64& fixed,
                                                  bool bQuickerMateDeepening, bool* pBusy) {
    if (pBusy) *pBusy = false;
    if (key == 0) return nullptr;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> guard(m_csSet);
            const auto it = m_mapRegisters.find(key);
            if (it != m_mapRegisters.end()) return it->second && AcquireUse(it->second) ? it->second : nullptr;
        }
        g_csRegisterLoader.lock();
        bool queued;
        {
            std::lock_guard<std::mutex> guard(g_csLoadQueue);
            queued = g_mapLoadQueue.count(key) != 0;
            if (!queued) g_mapLoadQueue[key] = 0;
        }
        if (!queued) break;
        g_csRegisterLoader.unlock();
        // Waiting for this thread's own load, or asked not to wait.
        if (t_loadingTypes.count(key) || pBusy) {
            if (pBusy) *pBusy = true;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (IsStopOfEveryThread(board)) return nullptr;
    }
    struct TOwnLoad {
        uint64_t m_nKey;
        explicit TOwnLoad(uint64_t key) : m_nKey(key) { t_loadingTypes.insert(key); }
        ~TOwnLoad() { t_loadingTypes.erase(m_nKey); }
    } own(key);
    // This thread holds the type's queue entry and the loader lock. Another
    // thread may have loaded the type since the look-up above: a second load
    // would replace that register in the set and lose it.
    {
        std::unique_lock<std::recursive_mutex> set(m_csSet);
        const auto it = m_mapRegisters.find(key);
        if (it != m_mapRegisters.end()) {
            TGlobalRegister* const present = it->second && AcquireUse(it->second) ? it->second : nullptr;
            set.unlock();
            g_csRegisterLoader.unlock();
            std::lock_guard<std::mutex> guard(g_csLoadQueue);
            g_mapLoadQueue.erase(key);
            return present;
        }
    }
    TGlobalRegister* pRegister = nullptr;
    bool bLoaderHeld = true;
    TGlobalRegister* result = nullptr;
    try {
        if (fixed.m_nCount) {
            std::set<int8_t> squares;
            for (unsigned i = 0; i < fixed.m_nCount; ++i) squares.insert(int8_t(fixed.m_aSquares[i]));
            pRegister = new TGlobalRegister(key, board, squares);
        } else {
            pRegister = new TGlobalRegister(key);
        }
        {
            std::lock_guard<std::recursive_mutex> guard(m_csUse);
            // Uses are not counted while a generation runs, and its release
            // is skipped then: a count of 1 would stay for good (never freed).
            m_mapUse[pRegister] = {m_nGenerationsRunning.load() != 0 ? 0 : 1, 0};
        }
        g_csRegisterLoader.unlock();
        bLoaderHeld = false;
        if (pRegister->Load(m_nGenerationsRunning.load() != 0, bQuickerMateDeepening)) {
            pRegister->m_bLoaded = 1;
            std::lock_guard<std::recursive_mutex> guard(m_csSet);
            m_mapRegisters[key] = pRegister;
            UpdatePresentCodes();
            result = pRegister;
        } else {
            {
                std::lock_guard<std::recursive_mutex> guard(m_csUse);
                m_mapUse[pRegister].m_nUseCount = 0;
            }
            UnloadRegister(pRegister, false);
            pRegister = nullptr;
            std::lock_guard<std::recursive_mutex> guard(m_csSet);
            m_mapRegisters[key] = nullptr;
            UpdatePresentCodes();
        }
    } catch (...) {
        if (bLoaderHeld) g_csRegisterLoader.unlock();
        if (pRegister) {
            {
                std::lock_guard<std::recursive_mutex> guard(m_csUse);
                m_mapUse.erase(pRegister);
            }
            delete pRegister;
        }
        std::lock_guard<std::recursive_mutex> guard(m_csSet);
        m_mapRegisters[key] = nullptr;
        UpdatePresentCodes();
        result = nullptr;
    }
    std::lock_guard<std::mutex> guard(g_csLoadQueue);
    g_mapLoadQueue.erase(key);
    return result;
}

bool IsQuickerMateDeepeningStep(const TChessboard& board) {
    const TSearchContext* ctx = board.m_pContext;
    return ctx && ctx->m_nDeepeningNesting != 0 && ctx->m_shDeepeningCutMoves != 0;
}

namespace {

// The register key of the position's type; 0 when no data can serve it.
uint64_t DataTypeKeyOf(const TChessboard* pPosition, TSquareList64& fixed) {
    if (!pPosition) return 0;
    TSquareList64 pawns{};
    const uint64_t key = pPosition->GetRegisterTypeCode(fixed, pawns);
    if (key == 0 || (fixed.m_nCount == 0 && MenCount(*pPosition) > 7)) return 0;
    return key;
}

} // namespace

TGlobalRegister* GetGlobalRegister(const TChessboard* pPosition) {
    TSquareList64 fixed{};
    const uint64_t key = DataTypeKeyOf(pPosition, fixed);
    if (key == 0) return nullptr;
    return g_globalRegisterSet.LookUpOrLoad(key, *pPosition, fixed, IsQuickerMateDeepeningStep(*pPosition));
}

TGlobalRegister* AcquireLoadedGlobalRegister(const TChessboard* pPosition, bool* pUntried) {
    if (pUntried) *pUntried = false;
    TSquareList64 fixed{};
    const uint64_t key = DataTypeKeyOf(pPosition, fixed);
    if (key == 0) return nullptr;
    return g_globalRegisterSet.AcquireIfLoaded(key, pUntried);
}

TGlobalRegister* GetGlobalRegisterUnlessBusy(const TChessboard* pPosition, bool* pBusy) {
    if (pBusy) *pBusy = false;
    TSquareList64 fixed{};
    const uint64_t key = DataTypeKeyOf(pPosition, fixed);
    if (key == 0) return nullptr;
    return g_globalRegisterSet.LookUpOrLoad(key, *pPosition, fixed, IsQuickerMateDeepeningStep(*pPosition), pBusy);
}

TGlobalRegister* GetGlobalRegisterAnyPly(const TChessboard* pPosition) {
    if (!pPosition) return nullptr;
    TSquareList64 fixed{}, pawns{};
    const uint64_t key = pPosition->GetRegisterTypeCodeAtNode(fixed, pawns);
    if (key == 0 || (fixed.m_nCount == 0 && MenCount(*pPosition) > 7)) return nullptr;
    return g_globalRegisterSet.LookUpOrLoad(key, *pPosition, fixed, IsQuickerMateDeepeningStep(*pPosition));
}

TGlobalRegister* GetGlobalRegisterByMaterial(const TChessboard* pPosition) {
    if (!pPosition || MenCount(*pPosition) > 7) return nullptr;
    return g_globalRegisterSet.LookUpOrLoad(pPosition->GetPositionTypeCode(), *pPosition, TSquareList64{}, false);
}

TGlobalRegister* GetGlobalRegisterByMaterialInSearch(const TChessboard* pPosition) {
    if (!pPosition || MenCount(*pPosition) > 7) return nullptr;
    return g_globalRegisterSet.LookUpOrLoad(pPosition->GetPositionTypeCode(), *pPosition, TSquareList64{},
                                            IsQuickerMateDeepeningStep(*pPosition));
}

void ReleaseGlobalRegisterOfBoard(const TChessboard& board) {
    TSquareList64 fixed{}, pawns{};
    const uint64_t code = board.GetRegisterTypeCode(fixed, pawns);
    TGlobalRegisterSet& set = g_globalRegisterSet;
    TGlobalRegister* pRegister = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(set.m_csSet);
        const auto it = set.m_mapRegisters.find(code);
        if (it == set.m_mapRegisters.end()) return;
        pRegister = it->second;
        if (!pRegister) {
            set.m_mapRegisters.erase(it);
            set.UpdatePresentCodes();
            return;
        }
    }
    set.UnloadRegister(pRegister, false);
}
