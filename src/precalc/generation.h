// Generation of precalculated data: one level of forward passes per call of
// the loops (every open index searched one move deep against what earlier
// levels proved), and the driver that runs the levels and writes the files.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "precalc/precalc_mate_search.h"

class TChessboard;
struct TSquareList64;
class TChessProblem;
class TGlobalRegister;

// Progress callback: mate number, percent, 1 on Black passes, the at-least
// mate in moves (a negative one is left out of the status line).
using TGenerationProgressCallback = void (*)(int mate, double percent, int black, int atLeast);

// What one generation thread receives; alive until the thread is joined.
struct TGenerateThreadParams {
    TGlobalRegister* m_pDecoder = nullptr;
    TGlobalRegister* m_pTarget = nullptr;
    TChessProblem* m_pProblem = nullptr;
    TChessboard* m_pBoard = nullptr;
    uint16_t m_nLevel = 0;
    uint16_t m_nPromotionBound = 0;
    void* m_pWindow = nullptr;
    const uint8_t* m_pPawnFlags = nullptr;
    const std::string* m_pDataFileName = nullptr;
    const std::string* m_pDetailsFileName = nullptr;
    uint8_t m_nWhiteKingPlaces = 0;
    uint8_t m_nMen = 0;
    TGenerationProgressCallback m_pfnProgress = nullptr;
    std::atomic<uint64_t>* m_pLastProgressTick = nullptr;
    std::atomic<uint8_t>* m_pAllResolved = nullptr;
    std::atomic<uint64_t>* m_pFound = nullptr;
    uint64_t m_nStep = 1;
    uint64_t m_nFirstIndex = 0;
    uint8_t m_nResult = 0xFE;
    std::atomic<uint8_t>* m_pStop = nullptr;
};

// Index count of the type being generated (one generation at a time).
extern std::atomic<uint64_t> g_nGenerationIndexCount;
// Texts of the failures of the last level, first one shown.
extern std::vector<std::wstring> g_generationErrors;
extern std::mutex g_generationErrorsLock;

// Piece counters of the board for a type string; throws "Error in
// InitForGenerator" for a character outside the ten letters.
void InitForGenerator(TChessboard& board, const std::string& type);

// Queues one (index, mate length) pair for the register's data file; false
// when writing the queue failed.
bool SetBitData(TGlobalRegister* pRegister, uint64_t index, uint16_t value);

template <EIndexScheme Scheme, bool bLists, EPrecalcSide Side, EDataStorage Storage>
uint8_t Generate_MainLoop2(TGlobalRegister* pDecoder, TChessProblem* pProblem, TChessboard* pBoard,
                           TGlobalRegister* pTarget, uint16_t plies, uint16_t promotionBound, void* pWindow,
                           TGenerationProgressCallback pfnProgress, std::atomic<uint64_t>* pLastTick,
                           std::atomic<uint8_t>* pAllResolved, std::atomic<uint64_t>* pFound, uint64_t step,
                           uint64_t first, std::atomic<uint8_t>* pStop);

uint8_t RunGenerateMainLoop2WithPieceLists(TGenerateThreadParams& params);
uint8_t RunGenerateMainLoop2WithoutPieceLists(TGenerateThreadParams& params);
// The procedure of one generation thread; the result goes to the record.
uint32_t GenerateThreadProc(TGenerateThreadParams* pParams);

void PrepareGenerationRun(const uint8_t* pPawnFlags, uint64_t indexCount);
void ReportGenerationProgress(int mate, double percent, int black, int atLeast);
// The at-least value the progress shows for the driver's promotion bound in
// plies: bound / 2 + 1, or -1 (none shown) for the bound of a type without
// data below it (-1, 0xFFFF in the 16-bit field), which is no mate length.
int GenerationAtLeastMate(uint16_t promotionBound);
// The status line the progress report shows (without the memory part).
std::string GenerationProgressText(int mate, double percent, int black, int atLeast);

// The last progress line (the window shows it as its status text).
std::string GetGenerationStatusText();

// Start positions with a pawn on its promotion rank have no generation: the
// run is refused (0) after the set and the heuristics are cleared.
uint8_t GeneratePromotionSquareTypeData(TGlobalRegister* pRegister, TChessProblem* pProblem, void* pWindow,
                                        TGenerationProgressCallback pfnProgress);

// Generates the data of a blockade type (men on fixed squares) on the
// calling thread: 1 written (complete when no value stayed unknown), 0
// failure, 255 stopped. The register holds the index buffer, filled with 255.
uint8_t GenerateCustomTypeData(TGlobalRegister* pRegister, TChessProblem* pProblem, void* pWindow,
                               const TSquareList64& fixedList, const TSquareList64& pawnList,
                               TGenerationProgressCallback pfnProgress);

// The questions a data run asks about settings that slow it down, in the
// user's language (0 Polish, 2 Ukrainian, English otherwise). The disk
// warning of a verification run is worded otherwise than a generation's.
std::wstring PackedAccessWarningText(int language);
std::wstring DiskAccessWarningText(int language, bool bVerification);
std::wstring PrecalcPathQuestionText(int language, const std::string& path);

// The memory a generation or verification run takes for itself while it
// lives: most of the memory for the data, the problem's temporary register
// cut to a small share (its limit recomputed at both ends).
class TDataRunMemory {
public:
    explicit TDataRunMemory(TChessProblem* pProblem);
    ~TDataRunMemory();
    TDataRunMemory(const TDataRunMemory&) = delete;
    TDataRunMemory& operator=(const TDataRunMemory&) = delete;

private:
    TChessProblem* m_pProblem;
    uint64_t m_nBudget;
    uint8_t m_nTempRatio;
    uint32_t m_nTempLimitMiB;
};

// Generates the data of the type of the problem's start position into
// files: 1 done, 0 failure, 255 cancelled or stopped.
uint8_t GeneratePrecalcData(TGlobalRegister* pRegister, TChessProblem* pProblem, void* pWindow,
                            TGenerationProgressCallback pfnProgress, unsigned threadCount);


// Test hook: called with the level half-way through writing a level's data
// file (or widening the ".details" file); a test throws from it to stand for
// the process being killed there.
void SetLevelWriteHookForTests(std::function<void(uint16_t level)> hook);
// Test hook: the register of a resumed run fails to load as if memory ran out.
void SetResumeLoadFailsForTests(bool fails);
inline uint8_t GeneratePrecalculatedData(TGlobalRegister* pRegister, TChessProblem* pProblem,
                                         void* pWindow, TGenerationProgressCallback pfnProgress,
                                         unsigned threadCount) {
    return GeneratePrecalcData(pRegister, pProblem, pWindow, pfnProgress, threadCount);
}
inline uint8_t GeneratePrecalculatedDataWithPromotion(TGlobalRegister* pRegister,
                                                      TChessProblem* pProblem, void* pWindow,
                                                      TGenerationProgressCallback pfnProgress) {
    return GeneratePromotionSquareTypeData(pRegister, pProblem, pWindow, pfnProgress);
}
