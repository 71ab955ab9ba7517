// One level of the generation on one thread: every index of the thread's
// share whose result is still open is decoded and searched one move deep;
// what is proven is written once and never taken back.
#include <chrono>
#include <cstdio>
#include <thread>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "problem/chess_problem.h"
#include "problem/short_notation.h"

// Threads divide one index range by stride, and GenerateThreadProc is where each begins: it
// chooses the loop with or without piece lists, and RunLoop then chooses the instance for index
// scheme, side and storage. The loop reads an index's mark, decodes the position, searches it
// against the same register it fills and writes the outcome back for later levels. Error texts
// gather in one locked list, and a result of 0 raises the shared stop flag. The index count must
// be set before the threads start, because each loop loads it once.
std::atomic<uint64_t> g_nGenerationIndexCount{0};
std::vector<std::wstring> g_generationErrors;
std::mutex g_generationErrorsLock;

namespace {

using S = EPrecalcSide;
using I = EIndexScheme;
using D = EDataStorage;

void RecordGenerationError(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(g_generationErrorsLock);
    g_generationErrors.push_back(text);
}

// Reading the bytes as unsigned keeps those from 0x80 up from turning negative when widened. 0xB3
// is the Windows-1250 code of a Polish letter; other bytes keep their number.
std::wstring WideOfNarrow(const std::string& text) {
    std::wstring wide;
    for (unsigned char c : text) wide += c == 0xB3 ? L'\u0142' : wchar_t(c);
    return wide;
}

// Two bits an index, lowest pair first: index 6 sits in byte 1, bits 4 and 5. Value 1 marks White
// solved and value 2 Black, so the 3 given past the end makes both sides skip the index.
uint8_t StateOf(const TGlobalRegister& r, uint64_t index) {
    if (!r.m_pData || index >= r.m_nDataIndexCount) return 3; // nothing to do beyond the data
    const uint8_t byte = std::atomic_ref<uint8_t>(r.m_pData[index / 4]).load(std::memory_order_relaxed);
    return uint8_t((byte >> (2 * (index % 4))) & 3);
}

// Four indexes share a byte: one atomic OR does what a lock around the
// read, OR and write would.
void OrState(TGlobalRegister& r, uint64_t index, uint8_t bits) {
    if (!r.m_pData || index >= r.m_nDataIndexCount) return;
    std::atomic_ref<uint8_t>(r.m_pData[index / 4]).fetch_or(uint8_t(bits << (2 * (index % 4))), std::memory_order_relaxed);
}

// Gives the raw element, not plies as ReadValueByIndex does, because the loop needs the mark in
// 0x80 and the value in the low seven bits separately.
uint16_t ElementOf(const TGlobalRegister& r, uint64_t index) {
    if (r.m_pPackedBuffer && r.m_nStorageKind == SK_PACKED) return r.m_pPackedBuffer->GetElement(index, false);
    if (!r.m_pData || index >= r.m_nDataIndexCount) return 0;
    return std::atomic_ref<uint8_t>(r.m_pData[index]).load(std::memory_order_relaxed);
}

template <I Scheme, bool bLists>
bool Decode(const TGlobalRegister& decoder, uint64_t index, TChessboard& board) {
    if constexpr (Scheme == I::HalfBoard)
        return bLists ? decoder.IndexToPositionHalfBoard(index, board) : decoder.IndexToPositionHalfBoardNoLists(index, board);
    else
        return bLists ? decoder.IndexToPositionTriangle(index, board) : decoder.IndexToPositionTriangleNoLists(index, board);
}

// Holds the loop while the problem is paused; 255 when it was stopped.
uint8_t WaitWhilePaused(const TChessProblem* problem) {
    if (!problem) return 0;
    for (;;) {
        const uint8_t state = problem->m_nRunState.load();
        if (state == RS_RUN) return 0;
        if (state == RS_STOP) return 255;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

// Counts the men by letter: "QRR" leaves the lists valid, "QQ" clears the flag. A letter outside
// the ten cases throws a string, which Generate_MainLoop2 catches and records.
void InitForGenerator(TChessboard& board, const std::string& type) {
    board.m_bPieceSquaresValid = 1;
    for (uint8_t& c : board.m_aPieceCounts) c = 0;
    for (char letter : type) {
        int index;
        switch (letter) {
        case 'Q': index = PC_WQ; break;
        case 'R': index = PC_WR; break;
        case 'B': index = PC_WB; break;
        case 'N': index = PC_WN; break;
        case 'P': index = PC_WP; break;
        case 'q': index = PC_BQ; break;
        case 'r': index = PC_BR; break;
        case 'b': index = PC_BB; break;
        case 'n': index = PC_BN; break;
        case 'p': index = PC_BP; break;
        default: throw std::string("Error in InitForGenerator");
        }
        ++board.m_aPieceCounts[index];
    }
    const uint8_t* c = board.m_aPieceCounts;
    // The piece-square lists hold one queen and two of each other officer.
    if (c[PC_WQ] > 1 || c[PC_WR] > 2 || c[PC_WB] > 2 || c[PC_WN] > 2) board.m_bPieceSquaresValid = 0;
}

// The caller must hold the lock that guards the chosen lists, as SetBitData holds m_csFlush for
// the flush lists. Values go out low byte first.
bool TGlobalRegister::WriteBitDataValues(bool bFromWriteList) {
    const std::vector<uint64_t>& indexes = bFromWriteList ? m_vecFlushIndexes : m_vecPendingIndexes;
    const std::vector<int16_t>& values = bFromWriteList ? m_vecFlushValues : m_vecPendingValues;
    // Without the open file nothing can be written: a failure unless nothing waits.
    if (!m_pUpdateFile) return indexes.empty();
    const unsigned width = m_nElementSize == 2 ? 2 : 1;
    for (size_t i = 0; i < indexes.size() && i < values.size(); ++i) {
        const uint64_t position = indexes[i] * width;
        // The seek is relative, so m_nUpdateFilePos has to match the real file position. With
        // two-byte values, index 1000 is written at 2000 and leaves 2002; index 1001 then needs a
        // seek of 0.
        if (fseeko(m_pUpdateFile, off_t(int64_t(position) - int64_t(m_nUpdateFilePos)), SEEK_CUR) != 0) return false;
        const uint8_t bytes[2] = {uint8_t(values[i] & 0xFF), uint8_t(uint16_t(values[i]) >> 8)};
        const size_t written = std::fwrite(bytes, 1, width, m_pUpdateFile);
        if (written == 0) return false;
        m_nUpdateFilePos = position + written;
    }
    return true;
}

// The caller that finds 16384 values waiting writes that batch first, then goes round again to
// queue its own. A smaller rest stays in the pending lists until WriteBitDataValues(false) or a
// later full batch writes it.
bool SetBitData(TGlobalRegister* pRegister, uint64_t index, uint16_t value) {
    constexpr size_t kBatch = 16384;
    for (;;) {
        std::unique_lock<std::mutex> update(pRegister->m_csUpdate);
        if (pRegister->m_vecPendingIndexes.size() < kBatch) {
            pRegister->m_vecPendingIndexes.push_back(index);
            pRegister->m_vecPendingValues.push_back(int16_t(value));
            return true;
        }
        // Other threads go on queueing while the full batch is written.
        std::lock_guard<std::mutex> flush(pRegister->m_csFlush);
        // m_csFlush is taken while m_csUpdate is still held, so the flush lists are not reused
        // before an earlier write has ended. Taking the two locks in the opposite order elsewhere
        // could deadlock.
        pRegister->m_vecFlushIndexes.swap(pRegister->m_vecPendingIndexes);
        pRegister->m_vecFlushValues.swap(pRegister->m_vecPendingValues);
        pRegister->m_vecPendingIndexes.clear();
        pRegister->m_vecPendingValues.clear();
        update.unlock();
        if (!pRegister->WriteBitDataValues(true)) return false;
    }
}

// Walks first, first + step and so on: step 4 and first 1 give 1, 5, 9. Returns 1 when the share
// is done, 0 when halted by the stop flag or failed, and 255 when the problem was stopped. In
// element storage the low seven bits hold White's mate in moves, 0x7F while unknown, and 0x80
// marks Black as solved.
template <EIndexScheme Scheme, bool bLists, EPrecalcSide Side, EDataStorage Storage>
uint8_t Generate_MainLoop2(TGlobalRegister* pDecoder, TChessProblem* pProblem, TChessboard* pBoard,
                           TGlobalRegister* pTarget, uint16_t plies, uint16_t promotionBound, void* /*pWindow*/,
                           TGenerationProgressCallback pfnProgress, std::atomic<uint64_t>* pLastTick,
                           std::atomic<uint8_t>* pAllResolved, std::atomic<uint64_t>* pFound, uint64_t step,
                           uint64_t first, std::atomic<uint8_t>* pStop) {
    constexpr bool kWhite = Side == S::White;
    constexpr bool kBits = Storage == D::BitData;
    const uint64_t count = g_nGenerationIndexCount.load();
    if (step == 0) step = 1;
    auto report = [&](uint64_t d, uint64_t now) {
        pfnProgress((plies - 1) / 2 + 1, double(d) * 100.0 / double(count), kWhite ? 0 : 1,
                    GenerationAtLeastMate(promotionBound));
        pLastTick->store(now, std::memory_order_relaxed);
    };
    try {
        InitForGenerator(*pBoard, pTarget->m_sType);
        // The final pass turns the unknown marks into "no mate" and drops the
        // Black marks, leaving finished values.
        const bool finalPass = kWhite && !kBits && plies == 255;
        for (uint64_t d = first; d < count; d += step) {
            if (const uint8_t paused = WaitWhilePaused(pProblem)) return paused;
            if (pStop && pStop->load(std::memory_order_relaxed)) return 0;
            uint16_t element = 0;
            if constexpr (kBits) {
                if (StateOf(*pTarget, d) & (kWhite ? 1 : 2)) continue;
            } else {
                element = ElementOf(*pTarget, d);
                if (finalPass) {
                    // 0xFF and 0x7F become 0, 0x83 becomes 3, and a bare 3 is already finished and
                    // needs no write.
                    if ((element & 0x7F) == 0x7F) pTarget->SetMateByIndex(d, 0);
                    else if (element & 0x80) pTarget->SetMateByIndex(d, int16_t(element & 0x7F));
                    continue;
                }
                // What an earlier level solved for this side is not searched again, so the
                // shortest mate stands as long as levels run upward.
                if (kWhite ? (element & 0x7F) != 0x7F : (element & 0x80) != 0) continue;
            }
            if (!Decode<Scheme, bLists>(*pDecoder, d, *pBoard)) {
                if constexpr (!kBits) pTarget->SetMateByIndex(d, 0);
                continue;
            }
            pBoard->m_shPliesLeft = plies;
            pBoard->m_shPliesAtRoot = plies;
            if (!UpdateCheckState(*pBoard)) {
                if constexpr (!kBits) pTarget->SetMateByIndex(d, 0);
                continue;
            }
            // This test depends on the side to move while the element serves both sides, so
            // nothing is written: a 0 would wipe what the other side may still need.
            if ((kWhite ? pBoard->m_nBlackChecker : pBoard->m_nWhiteChecker) != kNoSquare) continue;
            // A mate length of 127 moves or more does not fit an element.
            const bool fits = kBits || !kWhite || plies <= 251;
            if (fits && FindMateByGlobalRegister<Side, Scheme, Storage>(*pBoard, *pTarget, plies, d)) {
                // 1, 3 and 5 plies give 1, 2 and 3 moves. 253 plies would give 127, which is 0x7F,
                // the unknown mark; hence the bound of 251.
                const uint16_t moves = uint16_t(plies / 2 + 1);
                if constexpr (kBits) {
                    // Two bits have no room for a length: they only say solved, and the number of
                    // moves goes to the update file.
                    OrState(*pTarget, d, kWhite ? 1 : 2);
                    if (kWhite && !SetBitData(pTarget, d, moves)) {
                        RecordGenerationError(LanguageId.load() == 0
                                                  ? L"B\u0142\u0105d w Generate_MainLoop2 w wywo\u0142aniu SetBitData()"
                                                  : L"Error in Generate_MainLoop2 in call to SetBitData()");
                        return 0;
                    }
                } else {
                    // The element read above is changed and stored whole, which is sound only
                    // while no other thread writes this index; disjoint strides ensure that. For a
                    // mate in 3 White turns 0xFF into 0x83; Black turns 0x7F into 0xFF.
                    pTarget->SetMateByIndex(d, kWhite ? int16_t((element & 0x80) + moves) : int16_t(element | 0x80));
                }
                if (pFound) pFound->fetch_add(1, std::memory_order_relaxed);
            } else if (pAllResolved) {
                pAllResolved->store(0, std::memory_order_relaxed);
            }
            // The clock is read only at multiples of 1024 that reached the search, and the shared
            // tick spaces the reports of all threads about a second apart.
            if (pfnProgress && (d & 1023) == 0 && pLastTick && count) {
                const uint64_t now = GetTickCount64();
                if (now - pLastTick->load(std::memory_order_relaxed) >= 1000) report(d, now);
            }
        }
        return 1;
    } catch (const std::string& text) {
        RecordGenerationError(WideOfNarrow(text));
    } catch (const std::wstring& text) {
        RecordGenerationError(text);
    } catch (const std::exception& error) {
        RecordGenerationError(WideOfNarrow(error.what()));
    }
    return 0;
}

namespace {

// Turns the register's run-time properties into template arguments, so the loop need not test them
// for each index. Odd levels are White's: 5 searches White, 6 Black.
template <bool bLists>
uint8_t RunLoop(TGenerateThreadParams& p) {
    const TGlobalRegister& t = *p.m_pTarget;
    const bool white = (p.m_nLevel & 1) != 0;
    const int storage = t.m_bBitData ? 0 : t.m_nStorageKind == SK_PACKED && t.m_pPackedBuffer ? 1 : 2;
    auto run = [&](auto loop) {
        return loop(p.m_pDecoder, p.m_pProblem, p.m_pBoard, p.m_pTarget, p.m_nLevel, p.m_nPromotionBound, p.m_pWindow,
                    p.m_pfnProgress, p.m_pLastProgressTick, p.m_pAllResolved, p.m_pFound, p.m_nStep, p.m_nFirstIndex,
                    p.m_pStop);
    };
#define QV_LOOP(scheme, side, store) run(Generate_MainLoop2<I::scheme, bLists, S::side, D::store>)
#define QV_SIDE(scheme, store) (white ? QV_LOOP(scheme, White, store) : QV_LOOP(scheme, Black, store))
#define QV_SCHEME(scheme) \
    (storage == 0 ? QV_SIDE(scheme, BitData) : storage == 1 ? QV_SIDE(scheme, Packed) : QV_SIDE(scheme, Plain))
    return t.m_bHalfBoard ? QV_SCHEME(HalfBoard) : QV_SCHEME(Triangle);
#undef QV_SCHEME
#undef QV_SIDE
#undef QV_LOOP
}

} // namespace

uint8_t RunGenerateMainLoop2WithPieceLists(TGenerateThreadParams& params) { return RunLoop<true>(params); }
uint8_t RunGenerateMainLoop2WithoutPieceLists(TGenerateThreadParams& params) { return RunLoop<false>(params); }

uint32_t GenerateThreadProc(TGenerateThreadParams* pParams) {
    uint8_t result = 0;
    try {
        // The flag is read before the loop calls InitForGenerator, so the board must already carry
        // the right value when the thread starts.
        result = pParams->m_pBoard->m_bPieceSquaresValid ? RunGenerateMainLoop2WithPieceLists(*pParams)
                                                         : RunGenerateMainLoop2WithoutPieceLists(*pParams);
    } catch (...) {
        result = 0;
    }
    pParams->m_nResult = result;
    // A 0 from one thread ends the others at their next index; 255 does not raise the flag. The
    // function itself returns 0 in either case, so the outcome has to be read from m_nResult.
    if (result == 0 && pParams->m_pStop) pParams->m_pStop->store(1);
    return 0;
}
