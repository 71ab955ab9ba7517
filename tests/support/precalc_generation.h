// Endgame data made in a test: a suite-wide scope with its own data folder
// and plain in-memory access, and a type generated from a seed position the
// way the window's command does it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/settings.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

namespace testing_support {

// Holds the data folder and the access settings for a suite; the registers
// are released on both ends so no suite sees another's data.
class TPrecalcDataScope {
public:
    TPrecalcDataScope()
        : m_nBudget(g_globalRegisterSet.m_nMemoryBudget.load()), m_nPacked(UseDataPackedForRandomAccess.load()),
          m_nDisk(GlobalRegisterForceDiskAccess.load()) {
        UseDataPackedForRandomAccess = 0;
        GlobalRegisterForceDiskAccess = 0;
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    ~TPrecalcDataScope() {
        g_globalRegisterSet.ReleaseRegisters(false);
        g_globalRegisterSet.m_nMemoryBudget = m_nBudget;
        UseDataPackedForRandomAccess = m_nPacked;
        GlobalRegisterForceDiskAccess = m_nDisk;
    }
    TPrecalcDataScope(const TPrecalcDataScope&) = delete;
    TPrecalcDataScope& operator=(const TPrecalcDataScope&) = delete;
    const TScopedTempDir& Dir() const { return m_dir; }

private:
    TScopedTempDir m_dir;
    uint64_t m_nBudget;
    uint8_t m_nPacked, m_nDisk;
};

// Generates `type` from the seed position with `threads` threads, reporting
// to `progress` when given; the generation's own result (1 = complete). An exception thrown by a test hook
// (a simulated kill) passes through with the marks and the problem restored.
inline uint8_t GenerateTypeFromSeed(const std::string& fen, const char* type, int threads,
                                    TGenerationProgressCallback progress = nullptr) {
    TestPosition start(fen);
    struct TRestore {
        TestPosition& start;
        TChessboard* own;
        const char* type;
        ~TRestore() {
            g_globalRegisterSet.MarkGeneration(type, false);
            start.m_problem.m_pStartPosition = own; // the problem frees its own
        }
    };
    g_globalRegisterSet.MarkGeneration(type, true);
    TRestore restore{start, start.m_problem.m_pStartPosition, type};
    start.m_problem.m_pStartPosition = &*start;
    TGlobalRegister generation(PositionTypeCodeOfString(type));
    return GeneratePrecalcData(&generation, &start.m_problem, nullptr, progress, threads);
}

} // namespace testing_support
