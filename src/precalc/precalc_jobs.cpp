/*
 * One process-wide atomic flag admits a single run at a time; a successful claim blocks later ones
 * until EndPrecalcJob clears it.
 */
#include "precalc/precalc_jobs.h"

#include <atomic>

#include "problem/text_utils.h"

namespace {
std::atomic<bool> g_bPrecalcJobRunning{false};
}

bool TryBeginPrecalcJob() {
    bool expected = false;
    // Test and set are one atomic step, so two threads calling together cannot both get true.
    return g_bPrecalcJobRunning.compare_exchange_strong(expected, true);
}

// Clears the flag whoever set it, so a caller whose claim failed must not call this.
void EndPrecalcJob() { g_bPrecalcJobRunning.store(false); }

bool IsPrecalcJobRunning() { return g_bPrecalcJobRunning.load(); }

std::wstring PrecalcJobRunningText() {
    return SelectTextByLanguage(
        std::wstring(L"Trwa generowanie lub weryfikacja danych prekalkulowanych. Rozwi\u0105zywanie b\u0119dzie "
                     L"mo\u017Cliwe po jej zako\u0144czeniu."),
        std::wstring(L"Precalculated data are being generated or verified. Solving is possible when that run has "
                     L"ended."),
        std::wstring(L"Триває генерування або перевірка попередньо обчислених даних. Розв'язування буде можливе "
                     L"після її завершення."));
}
