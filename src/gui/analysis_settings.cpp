/*
 * Turns the settings of a solve into lines of English text and shows them in an information box.
 * BuildAnalysisSettingsText only reads the problem and can be called without a window;
 * ShowAnalysisSettings picks the current problem, checks that it is being solved and hands the
 * text to the window host. Thread figures depend on one another: the count in force on the start
 * position feeds the effective number of main threads.
 */
#include "gui/analysis_settings.h"

#include <cstdint>

#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

// The thread count the engine forced on the start position (the threaded
// start position keeps it), else the problem's own.
unsigned ForcedThreadCount(const TChessProblem& problem) {
    // The cast is valid only because HasThreadedStartPosition is asked first; with no start
    // position the problem's own count is used.
    if (problem.HasThreadedStartPosition() && problem.m_pStartPosition)
        return static_cast<const TThreadedPosition*>(problem.m_pStartPosition)->m_shThreadCount;
    return problem.m_nThreadCount;
}

} // namespace

std::string BuildAnalysisSettingsText(const TChessProblem& problem) {
    std::string text;
    // The first match wins, so exactly one search mode is reported. A hybrid stage hides the mode
    // and option flags, and if both OF_STOPONDUAL and OF_STOPON3SOL are set, only the limit of 2
    // is listed.
    if (problem.m_nHybridStage != 0) {
        text += "* Hybrid brute force - first heuristical search for single solution, then brute force search for "
                "dual(s)\n";
        // Stage 1 is the heuristic phase; any other value except 0 is reported as the second
        // phase.
        text += problem.m_nHybridStage == 1
                    ? "  - now running the first (heuristical) phase of hybrid brute force (no solution found yet)\n"
                    : "  - now running the second (brute force) phase of hybrid brute force (at least one solution "
                      "already found)\n";
    } else if (problem.m_nSolveMode & SM_FIRST_SOLUTION) {
        text += "* Search for single solution\n";
    } else if (problem.m_nOptionFlags & OF_STOPONDUAL) {
        text += "* Search for no more than 2 solutions\n";
    } else if (problem.m_nOptionFlags & OF_STOPON3SOL) {
        text += "* Search for no more than 3 solutions\n";
    } else if (problem.m_bStopOn4Sol) {
        text += "* Search for no more than 4 solutions\n";
    } else {
        text += "* Search for all solutions\n";
    }

    text += problem.m_bSafeMode.load() ? "* Safe mode is on (implicit quick mode heuristics is off)\n"
                                       : "* Quick mode implicit heuristics is on, but it does not affect second pass "
                                         "(without heuristics), which is/will be run is safe mode\n";

    // A positive depth is turned into a mate length by integer division: 6 and 7 both give #4, and
    // 8 gives #5. Zero or less means the default.
    const int depth = problem.m_shLFQMDepth;
    if (depth > 0)
        text += "* Custom depth of search for short mate: #" + std::to_string(depth / 2 + 1) + "\n";
    else
        text += "* Default depth of search for short mate (typically #7, sometimes #6 or #8)\n";

    const unsigned requested = problem.m_nThreadCount;
    const unsigned forced = ForcedThreadCount(problem);
    text += "* Threads = " + std::to_string(requested);
    // Only a forced count above the requested one is mentioned; a lower one stays out of this line
    // but still enters the product below.
    if (forced > requested) text += " (but forced by engine to " + std::to_string(forced) + ")";
    text += "\n";

    const unsigned levels = problem.m_nMultithreadingLevels;
    text += "* Multithreading levels = " + std::to_string(levels) + "\n";
    if (levels >= 2) {
        // The first level contributes the forced count and each further level multiplies by the
        // requested count, or by 2 in the hybrid second pass. With 4 threads requested, 6 forced
        // and 3 levels this gives 6 * 4 * 4 = 96, or 6 * 2 * 2 = 24 in that pass. The product is
        // kept in 64 bits because it grows with the power of the levels.
        uint64_t effective = forced;
        const uint64_t factor = problem.m_bHybridSecondPass ? 2 : requested;
        for (unsigned i = 1; i < levels; ++i) effective *= factor;
        text += "* Effective number of main threads = " + std::to_string(effective) + "\n";
    }

    const unsigned scheduler = problem.m_nSchedulerLevelsInUse;
    if (scheduler == 0) {
        text += "* Scheduler is off\n";
    } else {
        // The scheduler's moves follow directly after the multithreaded levels: 2 levels and 3
        // scheduler levels give moves 3 to 5.
        text += "* Scheduler is on: moves from " + std::to_string(levels + 1) + " to " +
                std::to_string(levels + scheduler) + " are 'juggled' by scheduler\n";
        text += problem.m_bCustomScheduler ? "* Custom scheduler is on\n" : "* Custom scheduler is off\n";
    }

    // The last line carries no line feed, since nothing follows it in the box.
    text += "* Initial set of heuristics: " + (problem.m_sHeuristicsText.empty() ? std::string("none")
                                                                                  : problem.m_sHeuristicsText);
    return text;
}

void ShowAnalysisSettings() {
    if (!IsCurrentProblemBeingSolved()) return;
    // Loaded once into a local, so the null test and the use below see the same pointer even if
    // the current problem is switched in between.
    const TChessProblem* problem = WindowState().m_pCurrentProblem.load();
    if (!problem) return;
    WindowHost().ShowInformation(Utf8ToWide(BuildAnalysisSettingsText(*problem)), L"Main settings of current analysis");
}
