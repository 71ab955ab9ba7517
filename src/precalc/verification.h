// Checking precalculated data: every stored value is recomputed from the
// stored values two plies on; faults are logged and, where the recomputed
// value can only be better, repaired in the file and in memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TChessboard;
class TChessProblem;
class TGlobalRegister;

// Set by the check of all data files: every question takes its default.
extern std::atomic<uint8_t> g_bBatchVerification;
extern std::atomic<uint64_t> g_nLastVerificationFaults;

// What the checks of one run share.
struct TVerificationState {
    std::atomic<uint64_t> m_nProcessed{0};
    TChessProblem* m_pProblem = nullptr;
    TGlobalRegister* m_pRegister = nullptr;
    bool m_bSecondPass = false;
    const std::vector<uint32_t>* m_pSecondPassSet = nullptr;
    std::mutex m_csSlots;
    std::vector<std::pair<std::thread::id, int>> m_slotEntries;
    std::atomic<unsigned> m_nNextSlot{0};
    std::vector<TChessboard*> m_slots;
    bool m_bHalfBoard = false;
    uint16_t m_nPartialBound = 0; // plies; 0 for a full check
    int8_t m_nFixMode = 0;        // 1 fix, 0 do not, -1 ask at the first fault
    std::string m_sType;
    std::mutex m_csFaults;
    uint64_t m_nFaults = 0;
    uint64_t m_nFixable = 0;
    uint64_t m_nFixed = 0;
    std::FILE* m_pDataFile = nullptr;
    bool m_bTwoByte = false;
    std::atomic<uint64_t> m_nLastProgress{0};
    std::mutex m_csProgress;
    uint64_t m_nIndexCount = 0;
    // The progress line every 500,000 indexes (may be empty).
    std::function<void(const std::string&)> m_fnProgress;
    // Indexes met by a thread that found no slot left, checked after the
    // loop (guarded by m_csSlots).
    std::vector<uint64_t> m_deferredIndexes;
    std::atomic<bool> m_bSlotWarningShown{false};
};

// Checks one index; throws "Break loop" when the run is stopped.
void VerifyPositionIndex(TVerificationState& state, uint64_t index);
// Checks the deferred indexes on the first slot; only once no other thread
// checks indexes of the run.
void VerifyDeferredIndexes(TVerificationState& state);
// The progress line of a run.
std::string VerificationProgressText(uint64_t processed, uint64_t indexCount, uint64_t faults, uint64_t fixable,
                                     uint64_t fixed);

// A position with fewer than 5 plies left is checked (and kept) with 13
// plies left and at the root.
void RaisePliesForVerification(TChessboard& position);

// Checks every index of the type of `shown` on `threads` threads: the number
// of faults found (also in g_nLastVerificationFaults), with the counters in
// the status text. bPartial checks partially generated data.
// bSecondPass checks only the indexes of the first-pass log (and those
// stored as no mate), logging to the second-pass log; without it a
// non-empty first-pass log offers that pass (outside batch runs).
// `progress` receives the progress line during the run.
uint64_t VerifyPositionTypeThreadProc(TChessProblem* pProblem, const TChessboard& shown, bool bPartial,
                                      int8_t fixMode, unsigned threads, std::string* pStatus = nullptr,
                                      bool bSecondPass = false,
                                      const std::function<void(const std::string&)>& progress = {});
// The failure log of a type: first pass, or with the flag the second.
std::string VerificationLogName(const std::string& type, bool bSecondPass);
inline uint64_t
VerifyGeneratedPrecalculatedData(TChessProblem* pProblem, const TChessboard& shown, bool bPartial,
                                 int8_t fixMode, unsigned threads, std::string* pStatus = nullptr,
                                 bool bSecondPass = false,
                                 const std::function<void(const std::string&)>& progress = {}) {
    return VerifyPositionTypeThreadProc(pProblem, shown, bPartial, fixMode, threads, pStatus,
                                        bSecondPass, progress);
}

// The check of every data file: walks the types of 3 to 7 men, lists the
// types without data (asking whether to go on with more men) and, with
// bVerify, checks each type that has data - from the type of `pFrom` on
// when it is given. `showOnBoard` puts the position of the type checked on
// the window's board (may be empty). The caller marks the problem as being
// solved for the whole run; its run state 3 ends it.
void VerifyAllPrecalculatedData(bool bVerify, const TChessboard* pFrom, TChessProblem* pProblem, unsigned threads,
                                const std::function<void(const TChessboard&)>& showOnBoard,
                                const std::function<void(const std::string&)>& progress = {});

// The status text of the loaded registers, and its message box.
std::wstring GlobalRegisterStatusText();
inline void
VerifyPrecalculatedDataFiles(bool bVerify, const TChessboard* pFrom, TChessProblem* pProblem,
                             unsigned threads,
                             const std::function<void(const TChessboard&)>& showOnBoard,
                             const std::function<void(const std::string&)>& progress = {}) {
    VerifyAllPrecalculatedData(bVerify, pFrom, pProblem, threads, showOnBoard, progress);
}
void ShowGlobalRegisterStatus();
