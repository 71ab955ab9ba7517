// The check of precalculated data, index by index, and the status of the
// loaded registers.
#include "precalc/verification.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>

#include "board/chessboard.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/data_checksum.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "precalc/precalc_tools.h"

// Set by VerifyAllPrecalculatedData around the check of one type. The check then runs in fix mode
// 0, offers no second pass and leaves out its result boxes, so a long walk over many types does
// not wait for answers.
std::atomic<uint8_t> g_bBatchVerification{0}; // also g_bStopVerification
// Stored when a run reaches its end; the early returns of VerifyPositionTypeThreadProc leave the
// former number.
std::atomic<uint64_t> g_nLastVerificationFaults{0};

namespace {

constexpr uint64_t kProgressStep = 500000;

// The text of the exception being handled, for the failure message.
std::string CurrentExceptionText() {
    // Rethrows the exception in flight to find its type, so this may be called only from inside a
    // catch block; elsewhere the bare throw would end the process. Strings have their own handler
    // because this code throws them itself, as "Break loop" shows.
    try {
        throw;
    } catch (const std::string& text) {
        return text;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// The calling thread's position; none when every slot is taken, and then
// the index is kept for the check after the loop, so no index is lost.
TChessboard* SlotOfThisThread(TVerificationState& s, uint64_t index) {
    const std::thread::id me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(s.m_csSlots);
        // A thread keeps the position it was given first. No two threads share one, so the check
        // of an index can change its position without a lock.
        for (const auto& [id, slot] : s.m_slotEntries)
            if (id == me && slot >= 0) return s.m_slots[size_t(slot)];
        if (s.m_slotEntries.size() < s.m_slots.size()) {
            // The size test above keeps this number in range: each entry takes one slot, and both
            // steps happen under the lock. VerifyPositionTypeThreadProc starts no more workers
            // than there are slots.
            const unsigned slot = s.m_nNextSlot.fetch_add(1);
            s.m_slotEntries.emplace_back(me, int(slot));
            return s.m_slots[slot];
        }
        s.m_deferredIndexes.push_back(index);
    }
    // Once per run: a box per index would stop the run for every index.
    if (!s.m_bSlotWarningShown.exchange(true))
        WindowHost().ShowError(L"Too many threads spawned by concurrency::parallel_for...",
                                 BoxCaption(TBoxKind::Information, LanguageId.load()));
    return nullptr;
}

void WaitWhileNotRunning(const TChessProblem* problem) {
    if (!problem) return;
    for (;;) {
        // Polls the run state before an index is checked. Any state other than run or stop, such
        // as a pause, holds the thread here in steps of 100 ms; a stop leaves by exception, which
        // unwinds the worker's whole loop. A null problem means there is nothing to wait for.
        const uint8_t state = problem->m_nRunState.load();
        if (state == RS_RUN) return;
        if (state == RS_STOP) throw std::string("Break loop");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void ReportProgress(TVerificationState& s) {
    const uint64_t processed = s.m_nProcessed.load();
    // Spares the locks and the repaint for nearly every index: after a report at 500000, the next
    // one is due at 1000000. Skipped indexes are counted but do not report, so a report can come
    // somewhat later than its step.
    if (processed - s.m_nLastProgress.load() < kProgressStep) return;
    std::lock_guard<std::mutex> progress(s.m_csProgress);
    s.m_nLastProgress = processed;
    uint64_t faults, fixable, fixed;
    {
        // The three counters are copied together so that they belong to the same moment. The lock
        // is dropped before the callback, so a slow display does not hold up threads that are
        // recording faults.
        std::lock_guard<std::mutex> guard(s.m_csFaults);
        faults = s.m_nFaults;
        fixable = s.m_nFixable;
        fixed = s.m_nFixed;
    }
    if (s.m_fnProgress) s.m_fnProgress(VerificationProgressText(processed, s.m_nIndexCount, faults, fixable, fixed));
    WindowHost().Repaint(false);
}

// The check of one index on position `p`, from the decoding on.
void CheckIndexOn(TVerificationState& s, uint64_t index, int c, TChessboard* p) {
    TGlobalRegister& r = *s.m_pRegister;
    // The index has to be decoded the way the register was laid out. An index that decodes to no
    // position is no fault and is left out of the comparison.
    const bool decoded = s.m_bHalfBoard ? r.IndexToPositionHalfBoard(index, *p) : r.IndexToPositionTriangle(index, *p);
    if (!decoded) return;
    p->m_shPliesLeft = p->m_shPliesAtRoot = 13;
    // A position whose check state is refused, or which has m_nBlackChecker set, is passed over
    // without being compared or logged.
    if (!UpdateCheckState(*p) || p->m_nBlackChecker != kNoSquare) return;
    // c is the stored length and g the one worked out again from the positions one move on, which
    // are looked up in the same register. Both count plies: mate in 3 is 5.
    const int g = p->GetMateLengthFromSuccessors(&r);
    // In a partial file a stored 0 may only mean that the generation had not got that far. With a
    // bound of 7, a 0 where g is 7 or more is accepted, while a 0 where g is 5 is a fault.
    if (g == c || (s.m_nPartialBound != 0 && c == 0 && g >= s.m_nPartialBound)) {
        ReportProgress(s);
        return;
    }

    const std::string fen = ToFENString(*p, true);
    {
        // One lock covers the question, the log, the counters and the data file. The seek and the
        // write below must not be split by another thread, since they share one file position. Fix
        // mode -1 becomes 1 or 0 at the first fault with a stored 0, and later faults use that
        // answer.
        std::lock_guard<std::mutex> guard(s.m_csFaults);
        // Asked under the lock: threads finding faults at once would each ask.
        if (s.m_nFixMode == -1 && c == 0)
            s.m_nFixMode = WindowHost().AskYesNo(L"Error encountered. Try fix?", L"Question") ? 1 : 0;
        // A missing value or one that is too long can be replaced: stored 7 and found 5 is
        // fixable. Stored 5 and found 7, or found 0, is only logged and counted.
        const bool fixable = c == 0 || (g > 0 && g < c);
        const std::string log = VerificationLogName(s.m_sType, s.m_bSecondPass);
        if (std::FILE* f = OpenOwnFile(log, TOwnAccess::Append)) {
            // ReadSecondPassSet reads these lines back and takes the number before the first
            // comma, so the index has to stay in front.
            std::fprintf(f, "%llu,%s,%d,%d\n", static_cast<unsigned long long>(index), fen.c_str(), c, g);
            std::fclose(f);
        }
        ++s.m_nFaults;
        if (fixable) ++s.m_nFixable;
        // Turns plies into moves, the form that is stored: g = 5 gives 5 / 2 + 1 = 3, and g = 1
        // gives 1.
        const uint16_t v = uint16_t(g / 2 + 1);
        if (s.m_nFixMode == 1 && fixable && s.m_pDataFile) {
            const unsigned width = s.m_bTwoByte ? 2 : 1;
            if (fseeko(s.m_pDataFile, off_t(index * width), SEEK_SET) == 0) {
                // Low byte first, so 300 becomes 44 and 1. One-byte data take just the first of
                // the two.
                const uint8_t bytes[2] = {uint8_t(v & 0xFF), uint8_t(v >> 8)};
                // Counted only when the whole value was written, so the fixed number can stay
                // below the fixable one.
                if (std::fwrite(bytes, 1, width, s.m_pDataFile) == width) ++s.m_nFixed;
                std::fflush(s.m_pDataFile);
            }
        }
        if (fixable) {
            // The register in memory is corrected whatever the fix mode, so indexes checked later
            // are compared with the better value. When the register refuses the value with a
            // string exception, the run goes on; the fault is already logged and counted.
            try {
                r.SetMateByIndex(index, int16_t(v));
            } catch (const std::string&) {
            }
        }
    }
    // Called after the fault lock is released: ReportProgress takes the same mutex, which a thread
    // cannot lock twice.
    ReportProgress(s);
}

} // namespace

void VerifyPositionIndex(TVerificationState& s, uint64_t index) {
    // Counted before any way out, so skipped and deferred indexes move the percentage too.
    // VerifyDeferredIndexes calls CheckIndexOn directly and so does not count them again.
    s.m_nProcessed.fetch_add(1);
    WaitWhileNotRunning(s.m_pProblem);
    const int c = s.m_pRegister->ReadValueByIndex(index);
    // The second pass narrows only the indexes with a stored value: those missing from the
    // first-pass log are skipped, while a stored 0 is checked in any case. The set has one bit per
    // index; index 70 is bit 6 of word 2.
    if (s.m_bSecondPass && s.m_pSecondPassSet && c != 0) {
        const std::vector<uint32_t>& set = *s.m_pSecondPassSet;
        if (index / 32 >= set.size() || !(set[index / 32] & (1u << (index % 32)))) return;
    }
    if (TChessboard* p = SlotOfThisThread(s, index)) CheckIndexOn(s, index, c, p);
}

void VerifyDeferredIndexes(TVerificationState& s) {
    // Slot 0 is borrowed below, so this may run only after the workers have ended; until then the
    // slot can belong to one of them.
    if (s.m_slots.empty()) return;
    std::vector<uint64_t> deferred;
    {
        std::lock_guard<std::mutex> guard(s.m_csSlots);
        // Swapping empties the shared list under the lock, and the loop then works on its own
        // copy.
        deferred.swap(s.m_deferredIndexes);
    }
    for (const uint64_t index : deferred) {
        WaitWhileNotRunning(s.m_pProblem);
        // The value is read again because a fix made since the index was put aside may have
        // changed it. The second-pass filter needs no repeat: an index is deferred only after
        // passing it.
        CheckIndexOn(s, index, s.m_pRegister->ReadValueByIndex(index), s.m_slots[0]);
    }
}

std::string VerificationProgressText(uint64_t processed, uint64_t indexCount, uint64_t faults, uint64_t fixable,
                                     uint64_t fixed) {
    char text[128];
    // An empty type gives 0.0 instead of a division by zero. 500000 of 2000000 indexes gives a
    // text that begins with "25.0%".
    const double percent = indexCount ? double(processed) * 100.0 / double(indexCount) : 0.0;
    std::snprintf(text, sizeof text, "%0.1f%% (%zd fault(s) found, %zd fixable, %zd fixed)", percent,
                  static_cast<ssize_t>(faults), static_cast<ssize_t>(fixable), static_cast<ssize_t>(fixed));
    return text;
}

std::string VerificationLogName(const std::string& type, bool bSecondPass) {
    // Writer and reader both take the name from here. Type QR gives PrecalcFailuresQR.txt, and
    // PrecalcFailuresQR_pass2.txt for the second pass.
    return "PrecalcFailures" + type + (bSecondPass ? "_pass2" : "") + ".txt";
}

namespace {

// The same English text in every language; only the caption follows it.
std::wstring CannotOpenForUpdateText(const std::wstring& name) {
    return L"Cannot open file " + name +
           L" for update.\nAny detected incoherencies will not be fixed.\n\nUse ini option "
           L"AskIfSaveAfterDecompressAllToMem in order to create updatable uncompressed precalc file.";
}

// The indexes of the first-pass log as a bit set; false ends the run (the
// user was told why).
bool ReadSecondPassSet(const std::string& type, uint64_t count, std::vector<uint32_t>& set, bool& bUseSet) {
    const std::wstring caption = BoxCaption(TBoxKind::Information, LanguageId.load());
    bUseSet = true;
    try {
        // Rounded up to whole words, so 33 indexes take two. If the memory is lacking, the
        // function still returns true but with bUseSet false: the caller then runs a full pass,
        // which logs under the first-pass name.
        set.assign(size_t((count + 31) / 32), 0);
    } catch (const std::bad_alloc&) {
        WindowHost().ShowInformation(L"Not enough memory to run fast second pass - full pass will be run.", caption);
        bUseSet = false;
        return true;
    }
    const std::string first = VerificationLogName(type, false), second = VerificationLogName(type, true);
    std::FILE* f = OpenOwnFile(first, TOwnAccess::Read);
    if (!f) {
        WindowHost().ShowInformation(L"Cannot open file " + std::wstring(first.begin(), first.end()), caption);
        return false;
    }
    // The log is opened for appending, so a new second pass would mix its lines with those of an
    // earlier one. The run is refused instead, and the first log is closed on this way out.
    if (std::FILE* existing = OpenOwnFile(second, TOwnAccess::Read)) {
        std::fclose(existing);
        std::fclose(f);
        const std::wstring a(second.begin(), second.end()), b(first.begin(), first.end());
        WindowHost().ShowInformation(
            LanguageId.load() == 0
                ? L"Istnieje plik 2-giego passu " + a + L"\n\n Zmerge'uj go r\u0119cznie z plikiem 1-szego passu " + b
                : L"A second-pass file " + a + L" exists.\n\nMerge it by hand with the first-pass file " + b +
                      L" and remove it.",
            caption);
        return false;
    }
    char line[1024];
    while (std::fgets(line, 1023, f)) {
        if (!std::strchr(line, ',')) continue;
        char* end = nullptr;
        const unsigned long long index = std::strtoull(line, &end, 10);
        // A line that does not start with a number is skipped. So is an index from count on, which
        // would fall outside the set.
        if (end == line || index >= count) continue;
        set[size_t(index / 32)] |= 1u << (index % 32);
    }
    std::fclose(f);
    return true;
}

// The forms of the type on disk without a matching record get one when they
// hold what the check read; the loaded file is that by definition.
void RecordVerifiedFiles(const TGlobalRegister& r) {
    // Without a loaded file there is nothing to compare with, and registers with bit data are left
    // out as well.
    if (r.m_loadedFile.empty() || r.m_bBitData) return;
    const uint64_t maxBytes = r.GetIndexCount() * 2 + 1;
    std::vector<uint8_t> reference;
    bool referenceRead = false;
    bool written = false;
    for (const bool alternative : {false, true})
        for (int kind = 0; kind < 3; ++kind) {
            const std::filesystem::path file = r.GetFileName(kind, false, alternative);
            if (file.empty() || !IsOwnRegularFile(file)) continue;
            // A file whose record already matches is left as it is. The others get a record only
            // after proving equal to the loaded file.
            if (CheckDataChecksum(file, r.m_sType) == TChecksumVerdict::Match) continue;
            std::error_code error;
            // The loaded file itself needs no comparison of contents. If the test fails with an
            // error, it gives false and the contents decide.
            bool same = std::filesystem::equivalent(file, r.m_loadedFile, error);
            if (!same) {
                // The loaded file is decoded once, and only when another file has to be compared.
                // A failed read leaves the reference empty, and the test for that below keeps an
                // empty image from passing as equal to it.
                if (!referenceRead) {
                    referenceRead = true;
                    if (!ReadDataFileImage(r.m_loadedFile, maxBytes, reference)) reference.clear();
                }
                std::vector<uint8_t> image;
                same = !reference.empty() && ReadDataFileImage(file, maxBytes, image) && image == reference;
            }
            if (same && WriteDataChecksum(file, r.m_sType)) {
                WriteGuiLog("Checksum record written for verified precalculated data %s.", file.c_str());
                written = true;
            }
        }
    // The notice about unchecked data no longer holds once a record has been written.
    if (written) ForgetPostedNotice(UncheckedDataNoticeKey(r.m_sType));
}

// Finished data of the board's type that the loader refuses only because no
// matching record stands beside them.
bool HasFinishedDataWithoutRecord(const TChessboard& board) {
    const TGlobalRegister probe(board.GetPositionTypeCode());
    // Data of an interrupted generation do not count as finished, so their type is not offered for
    // checking.
    if (probe.m_sType.empty() || probe.HasUnfinishedGeneration()) return false;
    for (const bool alternative : {false, true})
        for (int kind = 0; kind < 3; ++kind) {
            const std::filesystem::path file = probe.GetFileName(kind, false, alternative);
            if (file.empty() || !IsOwnRegularFile(file)) continue;
            const TChecksumVerdict verdict = CheckDataChecksum(file, probe.m_sType);
            // One such file is enough. A mismatch does not count here: its record belongs to the
            // file but disagrees with it, which is more than a record being absent.
            if (verdict == TChecksumVerdict::Missing || verdict == TChecksumVerdict::Foreign) return true;
        }
    return false;
}

} // namespace

void RaisePliesForVerification(TChessboard& position) {
    // Both counters are set together. A position with 3 plies left is raised to 13, while one with
    // 5 keeps its own.
    if (position.m_shPliesLeft < 5) position.m_shPliesLeft = position.m_shPliesAtRoot = 13;
}

// Worker threads go through the indexes, this thread waits for them and handles the deferred ones,
// and then the file is closed, records are written and the status is filled in. The result is the
// number of faults. It is also 0 when no register was found or the second pass was refused;
// *pStatus stays untouched in those cases.
uint64_t VerifyPositionTypeThreadProc(TChessProblem* pProblem, const TChessboard& shown, bool bPartial,
                                      int8_t fixMode, unsigned threads, std::string* pStatus, bool bSecondPass,
                                      const std::function<void(const std::string&)>& progress) {
    TChessboard position = shown;
    RaisePliesForVerification(position);
    if (pProblem) pProblem->m_tempRegister.Resize(0x4000, true);
    const TDataRunMemory memory(pProblem);
    // Done before the lookup below, so that the register of this type is given up before the check
    // asks for it.
    ReleaseGlobalRegisterOfBoard(position);
    // The check reads the files whatever their records say; what it loaded
    // leaves the set when it ends.
    const TTypeRunMark ownRun(PositionTypeStringOfCode(position.GetPositionTypeCode()));
    TGlobalRegisterHolder holder(GetGlobalRegisterByMaterialInSearch(&position));
    // r is borrowed from the holder and is used by the workers and by the status text, so the
    // holder has to live to the end of the function.
    TGlobalRegister* r = holder.Get();
    if (!r) {
        if (!g_bBatchVerification.load())
            WindowHost().ShowInformation(SelectTextByLanguage(std::wstring(L"Brak informacji o pozycjach tego typu"),
                                                              std::wstring(L"No information about positions of this type"),
                                                              std::wstring(L"Інформації про цей вид позиції немає")),
                                         BoxCaption(TBoxKind::Information, LanguageId.load()));
        return 0;
    }
    TVerificationState s;
    s.m_pProblem = pProblem;
    s.m_pRegister = r;
    s.m_bHalfBoard = r->m_bHalfBoard != 0;
    // 0 only reports, 1 writes fixes to the file and -1 asks at the first missing value. A batch
    // run forces 0 whatever the caller passed.
    s.m_nFixMode = g_bBatchVerification.load() ? 0 : fixMode;
    s.m_sType = r->m_sType;
    s.m_nIndexCount = r->GetIndexCount();
    s.m_fnProgress = progress;
    const std::filesystem::path data = r->GetFileName(0, false, false);
    const int firstByte = ReadFirstByteOfFile(data);
    // Bit 4 of the first byte tells that values take two bytes. A negative result, for a file that
    // could not be read, leaves the width at one.
    s.m_bTwoByte = firstByte >= 0 && (firstByte & 4);
    // A first-pass log of an earlier run offers the second pass.
    if (!bSecondPass && !g_bBatchVerification.load()) {
        const std::string log = VerificationLogName(s.m_sType, false);
        std::error_code error;
        const uint64_t bytes = std::filesystem::file_size(log, error);
        // A missing log gives an error and an empty one has size 0; neither raises the question.
        bSecondPass = !error && bytes >= 1 &&
                      WindowHost().AskYesNo(L"Unempty log file " + Utf8ToWide(log) +
                                                L" already exists\nApply second-pass fixes to data?",
                                            BoxCaption(TBoxKind::Question, LanguageId.load()));
    }
    if (bPartial) {
        const uint16_t m = r->FindMaxMateIndexes(nullptr, 0, false);
        if (!g_bBatchVerification.load())
            WindowHost().ShowInformation(L"Max. mate in the partially generated file is #" + std::to_wstring(m),
                                         BoxCaption(TBoxKind::Information, LanguageId.load()));
        // The bound is the longest mate found, in plies: #4 gives 2 * 4 - 1 = 7. That last length
        // may itself be incomplete, so the comparison includes it. With no mate at all the bound
        // is 0, which turns the allowance off.
        s.m_nPartialBound = m ? uint16_t(2 * m - 1) : 0;
    }
    // The verification state keeps only a pointer to this set, so it must outlive the workers.
    std::vector<uint32_t> secondPassSet;
    if (bSecondPass && !g_bBatchVerification.load()) {
        bool useSet = false;
        // Returning here needs no clean-up by hand: the data file is not open yet and no thread
        // has been started.
        if (!ReadSecondPassSet(s.m_sType, s.m_nIndexCount, secondPassSet, useSet)) return 0;
        s.m_bSecondPass = useSet;
        s.m_pSecondPassSet = useSet ? &secondPassSet : nullptr;
    }
    // A file that begins with 255 is not opened for fixing. When opening fails, the mode drops to
    // 0 and the check still runs, with faults logged but not written to the data.
    if (firstByte != 255 && s.m_nFixMode != 0) {
        s.m_pDataFile = OpenOwnFile(data, TOwnAccess::Update);
        if (!s.m_pDataFile) {
            s.m_nFixMode = 0;
            WindowHost().ShowInformation(CannotOpenForUpdateText(data.wstring()),
                                         BoxCaption(TBoxKind::Information, LanguageId.load()));
        }
    }

    // One working position per thread, set up from the shown one.
    const unsigned n = threads ? threads : 1;
    std::vector<std::unique_ptr<TChessboard>> owners;
    std::vector<std::unique_ptr<TSearchContext>> contexts;
    for (unsigned k = 0; k < n; ++k) {
        auto owner = std::make_unique<TChessboard>();
        // This board is only the parent of the working position. It has no kings, is marked as the
        // root and stands one ply above: 14 against 13.
        owner->m_nWhiteKingFile = owner->m_nWhiteKingRank = owner->m_nBlackKingFile = owner->m_nBlackKingRank = -1;
        std::memset(owner->m_aWatchedFigures, 255, sizeof owner->m_aWatchedFigures);
        owner->m_shStateFlags = STF_ROOT_MARK;
        owner->m_nRootKind = 1;
        owner->m_pProblem = pProblem;
        owner->m_shPliesLeft = 14;
        auto context = std::make_unique<TSearchContext>(owner.get());
        owner->m_pContext = context.get();
        // The slot points into the context's own board stack. Moving the unique_ptr into the
        // vector later does not move the context, so the pointer stays valid.
        TChessboard* slot = &context->m_aBoardStack[14];
        *slot = position;
        // These links are set after the copy, which overwrites the whole position with the shown
        // one and its pointers.
        slot->m_pContext = context.get();
        slot->m_pParent = owner.get();
        slot->m_shPliesLeft = 13;
        s.m_slots.push_back(slot);
        owners.push_back(std::move(owner));
        contexts.push_back(std::move(context));
    }
    std::string failure;
    std::mutex failureLock;
    // The first failure ends the run; every thread stops at its next index.
    auto fail = [&](const std::string& text) {
        std::lock_guard<std::mutex> guard(failureLock);
        // The first text is kept because the stop set below makes the other workers fail with
        // "Break loop", which would otherwise hide the real reason.
        if (failure.empty()) failure = text;
        if (pProblem) pProblem->m_nRunState = RS_STOP;
    };
    {
        std::vector<std::thread> workers;
        try {
            for (unsigned k = 0; k < n; ++k)
                workers.emplace_back([&, k] {
                    // An exception leaving a thread function would end the process, so each worker
                    // catches its own and passes the text on.
                    try {
                        // Indexes are dealt out in strides: with 4 threads, worker 1 takes 1, 5, 9
                        // and so on. Each index goes to exactly one worker, with no shared counter
                        // to hand them out.
                        for (uint64_t i = k; i < s.m_nIndexCount; i += n) VerifyPositionIndex(s, i);
                    } catch (...) {
                        fail(CurrentExceptionText());
                    }
                });
        } catch (...) {
            // No thread more: the started ones see the stop and end.
            fail(CurrentExceptionText());
        }
        // Reached even when starting a thread failed. Destroying a thread that has not been joined
        // would end the process.
        for (std::thread& t : workers) t.join();
    }
    if (failure.empty()) {
        try {
            // The workers are gone, so this thread may use slot 0. After a failure the deferred
            // indexes are left out, as the run has no clean result anyway.
            VerifyDeferredIndexes(s);
        } catch (...) {
            fail(CurrentExceptionText());
        }
    }
    if (!failure.empty() && !g_bBatchVerification.load()) {
        // "Break loop" is the text WaitWhileNotRunning throws on a stop; the user gets a readable
        // message in its place.
        const std::string text = failure == "Break loop" ? "Cancelled by user" : failure;
        WindowHost().ShowInformation(L"Check failed because of the following reason:\n" +
                                         std::wstring(text.begin(), text.end()),
                                     BoxCaption(TBoxKind::Error, LanguageId.load()));
    }
    if (s.m_pDataFile) {
        // Closed first, so that the record is worked out from the complete contents. Only a record
        // that already exists is renewed here.
        std::fclose(s.m_pDataFile);
        // The fixed file is the finished data now: its record follows it.
        if (s.m_nFixed && IsOwnRegularFile(DataChecksumFileName(data))) WriteDataChecksum(data, r->m_sType);
    }
    // A clean full check vouches for the data it read: the files of the type
    // that decode to the same image get their records (data made before the
    // records existed, or copied without them, serve again).
    const bool stopped = pProblem && pProblem->m_nRunState.load() == RS_STOP;
    // A partial check accepts gaps and a second pass skips indexes, so neither can vouch for the
    // whole file, even without a fault.
    if (failure.empty() && !stopped && s.m_nFaults == 0 && !bPartial && !s.m_bSecondPass)
        RecordVerifiedFiles(*r);
    if (pStatus) {
        if (pProblem && pProblem->m_nRunState.load() == RS_STOP) {
            *pStatus = "Cancelled";
        } else {
            char text[128];
            std::snprintf(text, sizeof text, "Complete (%llu fault(s) found, %llu fixable, %llu fixed)",
                          static_cast<unsigned long long>(s.m_nFaults), static_cast<unsigned long long>(s.m_nFixable),
                          static_cast<unsigned long long>(s.m_nFixed));
            *pStatus = text;
            // A record that no longer matches its file: the loader refuses it.
            for (int kind = 0; kind < 4; ++kind) {
                const std::filesystem::path file = r->GetFileName(kind, false, false);
                // Only a record that disagrees is named; a file without a record adds nothing to
                // the status.
                if (IsOwnRegularFile(file) && CheckDataChecksum(file, r->m_sType) == TChecksumVerdict::Mismatch)
                    *pStatus += ", checksum differs: " + file.string();
            }
        }
    }
    // The contexts were built on the owner boards, so they go first. The slots point into them and
    // must not be used from here on.
    contexts.clear();
    g_nLastVerificationFaults = s.m_nFaults;
    return s.m_nFaults;
}

std::wstring GlobalRegisterStatusText() {
    const auto pick = [](const std::wstring& polish, const std::wstring& english, const std::wstring& ukrainian) {
        return SelectTextByLanguage(polish, english, ukrainian);
    };
    std::wstring text = pick(L"Bie\u017C\u0105cy rozmiar globalnego rejestru w pami\u0119ci: ",
                             L"Current size of global register in memory: ",
                             L"Поточний розмір глобального реєстру в пам'яті: ") +
                        std::to_wstring(g_globalRegisterSet.GetTotalMemoryUsage() / 1048576) + L" MB";
    size_t pending;
    {
        // Held just for reading the size, so loading is not blocked while the text is put
        // together.
        std::lock_guard<std::mutex> guard(g_csLoadQueue);
        pending = g_mapLoadQueue.size();
    }
    if (pending)
        text += pick(L"\n\u0141adowanie ", L"\nLoading ", L"Завантаження ") + std::to_wstring(pending) +
                pick(L" rejestru/\u00F3w w toku.", L" register(s) pending.", L"регістри/ів в очікуванні.");
    std::map<std::string, TRegisterSnapshotRecord> snapshot;
    g_globalRegisterSet.GetSnapshot(snapshot);
    if (snapshot.empty()) return text;
    text += pick(L"\n\nSzczeg\u00F3\u0142y:\n", L"\n\nDetails:\n", L"\n\nДеталі:\n");
    // Taken after the snapshot, so that a last use in it does not lie ahead of this time. The age
    // is rounded to whole seconds: 1499 ms shows as 1 and 1500 ms as 2.
    const uint64_t now = GetTickCount64();
    for (const auto& [type, record] : snapshot) {
        // A memory size of -1 marks a type that could not be loaded. The second loop lists these
        // after the loaded ones.
        if (record.m_nMemory == -1) continue;
        text += std::wstring(type.begin(), type.end()) + L" " + std::to_wstring(record.m_nMemory / 1048576) + L" MB";
        if (record.m_nUseCount != 0) text += L" AllocCount=" + std::to_wstring(record.m_nUseCount);
        else text += L" LastAccess " + std::to_wstring((now - record.m_nLastUse + 500) / 1000) + L" sec(s). ago";
        text += L"\n";
    }
    for (const auto& [type, record] : snapshot)
        if (record.m_nMemory == -1)
            text += std::wstring(type.begin(), type.end()) + L" -" +
                    pick(L" niedost\u0119pny/zb\u0119dny/za ma\u0142o pami\u0119ci\n",
                         L" unavailable/redundant/not enough memory\n",
                         L" недоступний/зайвий/недостатньо пам'яті\n");
    return text;
}

void ShowGlobalRegisterStatus() {
    WindowHost().ShowInformation(GlobalRegisterStatusText(), BoxCaption(TBoxKind::Information, LanguageId.load()));
}

namespace {

std::wstring Lang3(const std::wstring& polish, const std::wstring& english, const std::wstring& ukrainian) {
    const int language = LanguageId.load();
    return language == 0 ? polish : language == 2 ? ukrainian : english;
}

std::string TypeStringOf(const TChessboard& board) {
    TSquareList64 fixed{}, pawns{};
    const uint64_t code = board.GetRegisterTypeCode(fixed, pawns);
    // An odd type code means that the type has men on fixed squares, which only the custom string
    // can express.
    if (code & 1) return board.BuildCustomPositionTypeString(fixed, false);
    return board.BuildPositionTypeString();
}

// Kings on f8 and h8, the men of the type from a2 on.
bool BuildTypePosition(TChessboard& board, const std::string& type) {
    std::memset(board.m_aSquares, 0, 64);
    board.m_aSquares[61] = WK;
    board.m_aSquares[63] = BK;
    static const char kLetters[] = "QRBNPqrbnp";
    static const uint8_t kCodes[] = {WQ, WR, WB, WN, WP, BQ, BR, BB, BN, BP};
    uint8_t square = 8;
    for (char c : type) {
        const char* at = std::strchr(kLetters, c);
        // strchr also finds the closing zero of the list, so a zero character is refused
        // separately. The square limit keeps the men from reaching the white king on 61, which
        // leaves room for 53 of them.
        if (!at || c == 0 || square >= 61) return false;
        // Both tables have the same order, so the place of the letter picks its piece code.
        board.m_aSquares[square++] = kCodes[at - kLetters];
    }
    board.m_shPliesLeft = board.m_shPliesAtRoot = 13;
    // A man on b2 may check the black king: the counters are recounted
    // before the check is refused, and the type is all that is read.
    board.TrySetUpFromSquares(true);
    return true;
}

} // namespace

void VerifyAllPrecalculatedData(bool bVerify, const TChessboard* pFrom, TChessProblem* pProblem, unsigned threads,
                                const std::function<void(const TChessboard&)>& showOnBoard,
                                const std::function<void(const std::string&)>& progress) {
    // Without a starting position, checking begins with the first type. With one it waits until
    // that type comes up; if bVerify is false, nothing is checked and the walk only lists what is
    // missing.
    bool active = bVerify && !pFrom;
    const std::string from = pFrom ? TypeStringOf(*pFrom) : std::string();
    const int language = LanguageId.load();
    TChessboard board{};
    if (pFrom) board = *pFrom;
    else if (pProblem && pProblem->m_pStartPosition) board = *pProblem->m_pStartPosition;
    // Each k is one round: half of it is the number of men, kings included, and an odd k means
    // with pawns. So 6 is three men without pawns, 7 is three men with pawns, and 15 is seven men
    // with pawns.
    for (int k = 6; k <= 15; ++k) {
        const unsigned men = unsigned(k / 2);
        const bool pawns = (k & 1) != 0;
        const unsigned n = men - 2;
        std::string type(n, 'Q');
        std::vector<std::string> missing;
        do {
            // Types without pawns had their turn in the round before. Here continue leads to
            // GetNextTypeString, so the walk still moves on.
            if (pawns && type.find_first_of("Pp") == std::string::npos) continue;
            if (!BuildTypePosition(board, type)) continue;
            TGlobalRegister* r = GetGlobalRegisterByMaterial(&board);
            std::string checked;
            if (r) {
                // The name is copied before the register is given back. This lookup only shows
                // that data exist; the check fetches the register again for itself.
                checked = r->m_sType;
                g_globalRegisterSet.ReleaseRegister(r, false);
                g_globalRegisterSet.UnloadRegister(r, false);
            } else if (HasFinishedDataWithoutRecord(board)) {
                // Refused for want of a record, not missing: the check is what vouches for them.
                checked = TypeStringOf(board);
            } else {
                // Types that are not expected to have data are left out of the list. Missing types
                // are gathered even before the starting type is reached.
                if (!IsTypeWithoutExpectedData(type)) missing.push_back(type);
                continue;
            }
            if (!active && bVerify && checked == from) active = true;
            if (!active) continue;
            if (showOnBoard) showOnBoard(board);
            g_bBatchVerification = 1;
            const std::string shownType = TypeStringOf(board);
            WriteGuiLog("Starting verification of precalculated data for position type %s", shownType.c_str());
            // The run's own problem is marked, not whichever one the window
            // shows by then: its Stop must reach this run.
            if (pProblem) {
                SetProblemSolving(true, int(pProblem->m_nNumber));
                // Has to be set before the check: a stop left over from an earlier run would end
                // it at its first index, and any other state would make it wait.
                pProblem->m_nRunState = RS_RUN;
            }
            g_globalRegisterSet.MarkGeneration(checked, true);
            std::string status;
            const uint64_t faults = VerifyPositionTypeThreadProc(pProblem, board, false, 0, threads, &status, false, progress);
            if (progress && !status.empty()) progress(status);
            g_globalRegisterSet.MarkGeneration(checked, false);
            if (pProblem) SetProblemSolving(false, int(pProblem->m_nNumber));
            // A failure inside the check sets the same stop state, so it ends the whole walk just
            // as the user's Stop does.
            const bool stopped = pProblem && pProblem->m_nRunState.load() == RS_STOP;
            std::string line = "Verification of precalculated data for position type " + shownType + " complete";
            line += faults ? ": " + std::to_string(faults) + " failure(s) detected" : std::string(" - all OK");
            if (stopped) line += " but stopped by user.";
            WriteGuiLog("%s", line.c_str());
            g_bBatchVerification = 0;
            if (stopped) return;
            // Releases registers between types, so that the data of one type do not pile up on
            // those of the next.
            g_globalRegisterSet.ReleaseRegisters(false);
        } while (GetNextTypeString(n, type, pawns));
        // A round with nothing missing goes on to the next without a question.
        if (missing.empty()) continue;
        std::wstring list;
        for (const std::string& t : missing) list += (list.empty() ? L"" : L"; ") + std::wstring(t.begin(), t.end());
        const std::wstring count = std::to_wstring(men);
        std::wstring text =
            Lang3(L"Lista brakuj\u0105cych danych dla pozycji " + count + L"-bierkowych " +
                      (pawns ? L"z pionkami" : L"bez pionk\u00F3w"),
                  L"List of missing precalculated data for positions with " + count + L" pieces " +
                      (pawns ? L"with pawns" : L"without pawns"),
                  L"Список відсутніх попередньо розрахованих даних для посад с " + count + L" шахових фігур(и) " +
                      (pawns ? L"з пішаками" : L"без пішаків")) +
            L":\n" + list;
        // The last round has nothing larger to offer, so it shows the list without asking.
        if (k == 15) {
            WindowHost().ShowInformation(text, BoxCaption(TBoxKind::Information, language));
            return;
        }
        text += Lang3(L"\n\nCzy program ma szuka\u0107 brakuj\u0105cych danych dla pozycji z wi\u0119ksz\u0105 liczb\u0105 "
                      L"bierek?",
                      L"\n\nShould program look for missing precalculated data for positions with more pieces?",
                      L"\n\nЧи повинна програма шукати відсутні дані для позицій з більшою кількістю фігур?");
        // No ends the whole walk, including the checks of types with more men.
        if (!WindowHost().AskYesNo(text, BoxCaption(TBoxKind::Information, language))) return;
    }
}
