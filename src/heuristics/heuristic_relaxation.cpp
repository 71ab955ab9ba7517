// Relaxation of the special heuristics and the watched-figure lists it edits.
// A pass under the heuristics that found nothing is followed by one step that
// weakens the set by exactly one change; the caller searches again.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/relaxation_steps.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "solver/root_filter.h"

namespace {

uint64_t TickClock() { return TickCount64(); }

std::atomic<TRelaxationClock> g_relaxationClock{&TickClock};

// Guards every problem's step time stamps: the threads of one solve stamp
// the same table. A counter spin lock: the thread whose increment gives 1
// owns it, any other takes its increment back and tries again.
std::atomic<uint16_t> g_stepTimesLock{0};

struct TStepTimesLock {
    TStepTimesLock() {
        for (unsigned tries = 1;; ++tries) {
            if (g_stepTimesLock.fetch_add(1, std::memory_order_acquire) + 1 == 1) return;
            g_stepTimesLock.fetch_sub(1, std::memory_order_relaxed);
            if (tries % 100 == 0) std::this_thread::yield();
        }
    }
    ~TStepTimesLock() { g_stepTimesLock.fetch_sub(1, std::memory_order_release); }
    TStepTimesLock(const TStepTimesLock&) = delete;
    TStepTimesLock& operator=(const TStepTimesLock&) = delete;
};
// Keeps the lines of different threads apart in the relaxation log.
std::mutex g_relaxationLogLock;

constexpr uint64_t kTimeDependentLimit = 1000; // msec. a pass may take for the extra step

bool IsOn(const TChessboard& b, uint32_t bits) { return (b.m_nSpecialHeuristics & bits) != 0; }

uint8_t DropAndEnd(TChessboard& b, uint32_t bits) {
    b.m_nSpecialHeuristics &= ~bits;
    return relaxation::UsualEnd(b);
}

// Stamps step k of this solve the first time it is reached and gives the
// stamp; false when the step number has no entry.
bool StampRelaxationStep(TChessProblem& problem, uint8_t step, uint64_t& stamp) {
    if (step < 1 || step > 64) return false; // past the table: no time-dependent step
    const TStepTimesLock lock;
    uint64_t& entry = problem.m_aRelaxationStepTimes[step - 1];
    if (entry < problem.m_nSolveStartTime) entry = g_relaxationClock.load()();
    stamp = entry;
    return true;
}

// The additional FindForcedMate step, taken only when the passes so far were
// quick. True when it took effect (result 255).
bool TryTimeDependentStep(TChessboard& b, uint8_t step, uint8_t& result) {
    TSearchContext& c = *b.m_pContext;
    if (!b.m_pProblem) return false;
    uint64_t stamp = 0;
    if (!StampRelaxationStep(*b.m_pProblem, step, stamp)) return false;
    const uint64_t calcTime = stamp - b.m_pProblem->m_nSolveStartTick; // start of this pass
    const bool accepted = calcTime < kTimeDependentLimit;
    if (calcTime >= 800 && calcTime <= 1200) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Time dependent relaxation near the limit: calcTime=%" PRIu64 " msec.; limit=%" PRIu64
                      " msec. %s",
                      calcTime, kTimeDependentLimit,
                      accepted ? "(additional relaxation accepted)" : "(additional relaxation refused)");
        WriteGuiLog("%s", text);
    }
    if (!accepted || c.m_nFFMKind >= 6 || (c.m_nFFMKind == 2 && b.m_aPieceCounts[PC_WQ])) return false;
    ++c.m_nFFMKind;
    if (c.m_nFFMKind == 3) c.m_nFFMKind = 4;
    else if (c.m_nFFMKind == 5) c.m_nFFMKind = 6;
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    result = 255;
    return true;
}

uint8_t FindForcedMateStep(TChessboard& b, uint8_t step) {
    TSearchContext& c = *b.m_pContext;
    const uint8_t* n = b.m_aPieceCounts;
    if (c.m_bFFMPreliminaryPass) {
        c.m_bFFMPreliminaryPass = 0;
        b.m_nSpecialHeuristics = c.m_nSavedSpecialHeuristics;
        return relaxation::UsualEnd(b);
    }
    const int limit = c.m_bFFMCycleTwice ? c.m_nFFMFirstCycleSteps : c.m_nFFMRelaxSteps;
    if (int(c.m_nFFMKind) - int(c.m_nFFMStartKind) < limit) {
        ++c.m_nFFMKind;
        if (c.m_nFFMKind == 4 && b.IsLoneQueenAgainstBlockedFigures()) c.m_nFFMKind = 5;
        return relaxation::UsualEnd(b);
    }
    if (c.m_nFFMKind == 5 && !n[PC_WQ] && (((b.m_shSearchFlags & 0x20) && n[PC_BQ]) || b.m_shPliesAtRoot <= 21)) {
        c.m_nFFMKind = 6;
        return relaxation::UsualEnd(b);
    }
    if (c.m_nVerifyHeuristics == 1) {
        const int16_t white = int16_t(uint8_t(Material(b, 0)));
        const int16_t black = int16_t(uint8_t(Material(b, 1)));
        const uint16_t classWord = b.ClassifyForFindForcedMate(white, black, trial_moves::CountBlackKingFlightsKingLifted(b));
        // Without a class nothing would change and the same pass would run
        // again for ever: the cycle goes on to its end instead.
        if (classWord) {
            b.SetUpFindForcedMateFromClass(classWord);
            return relaxation::UsualEnd(b);
        }
    }
    const int officers = WhiteOfficers(b);
    if (officers > 2 || (officers == 2 && !n[PC_WQ])) {
        const bool quietKing =
            relaxation::IsBlackKingInCorner(b) && officers > 3 && b.HasSafeWhiteHeavyPieceNextToBlackKing() &&
            b.CountWhitePiecesWithinFourOfBlackKing() <= 1;
        const uint8_t watched = quietKing ? 0 : b.SumWatchedFigureValuesAttackingSquare(b.BlackKingSquare());
        const bool watchedGuards = watched != 0 && Material(b, 1) - watched < Material(b, 0);
        const bool queenAttack = !quietKing && !watchedGuards && n[PC_WQ] && officers >= 3 &&
                                 b.HasWhiteQueenSafeCheck() && b.HasWhiteMoveThreateningMateInOne();
        uint8_t result = 0;
        if (!quietKing && !watchedGuards && !queenAttack && TryTimeDependentStep(b, step, result)) return result;
    }
    if (c.m_bFFMCycleTwice) {
        StoreFFMCycleTwice(c, 0); // the second cycle runs with the other heuristics as they are now
        c.m_nFFMKind = c.m_nFFMStartKind;
    } else {
        b.m_nSpecialHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
    }
    return relaxation::UsualEnd(b);
}

void DropFigureUnblock(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    b.m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    c.m_bApplyDLFUDynamically = 0;
    c.m_bDLFUAppliedDynamically = 0;
}

// The listed rooks: release them, or give the rule up.
uint8_t ReleaseStep(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    if (!b.ReleaseListedWatchedFigures()) {
        DropFigureUnblock(b);
        if (c.m_bHeuristicsFallback) c.m_bFigureUnblockFallback = 1;
    }
    return relaxation::UsualEnd(b);
}

void DropKeyWhiteFigure(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    b.m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE);
    if (IsOn(b, SH_KEEPKINGONTHEEDGE) && IsOn(b, SH_DONTLETFIGUREUNBLOCK) && c.m_bStrictKingOnEdge)
        c.m_bSwapDLFUAndKeyWhiteFigure = 1;
}

// Last of the weakening order: the watched figures, then the rules that are simply dropped.
uint8_t WatchedFiguresAndFinalChain(TChessboard& b) {
    TSearchContext& c = *b.m_pContext;
    if (IsOn(b, SH_DONTLETFIGUREUNBLOCK) || c.m_bDLFUAppliedDynamically) {
        bool toFinalChain = false;
        if (IsOn(b, SH_KEEPKINGWITHINEXTEDGE) && !b.HasMobileBlackOfficer()) {
            uint8_t guards[32];
            const uint8_t count = b.ListUnpinnedBlackAttackersExceptKing(b.m_nBlackKingFile, b.m_nBlackKingRank, guards);
            bool onlyPawns = true;
            for (uint8_t i = 0; i < count && onlyPawns; ++i)
                onlyPawns = IsBlackPawnKind(b.m_aSquares[guards[i] & 63]);
            toFinalChain = onlyPawns && !b.HasMobileProtectedBlackPawn();
        }
        if (!toFinalChain) {
            if (!b.DropWatchedMinorFigures()) DropFigureUnblock(b);
            return relaxation::UsualEnd(b);
        }
    }
    if (IsOn(b, SH_KEEPKINGWITHINEXTEDGE)) return relaxation::RelaxExtEdge(b);
    for (uint32_t bit : {uint32_t(SH_DONTLETBLACKQUEENCHECKTWICE), uint32_t(SH_SKIPWORSTWHITEMOVES),
                         uint32_t(SH_SAVEQUEEN_ROOK), uint32_t(SH_AREKINGSNEAR)})
        if (IsOn(b, bit)) return DropAndEnd(b, bit);
    b.m_nSpecialHeuristics = 0;
    return relaxation::UsualEnd(b);
}

// The cascade with White to move: the first rule that applies makes the change.
uint8_t RelaxWhiteToMove(TChessboard& b, uint8_t step, bool bFigureUnblockRestored) {
    TSearchContext& c = *b.m_pContext;
    const uint8_t* n = b.m_aPieceCounts;
    if (IsOn(b, SH_FINDFORCEDMATE)) return FindForcedMateStep(b, step);
    if (IsOn(b, SH_SWEEPINGWHITEROOK)) return DropAndEnd(b, SH_SWEEPINGWHITEROOK);
    if (IsOn(b, SH_ZUGZWANG)) return DropAndEnd(b, SH_ZUGZWANG);
    if (IsOn(b, SH_SEASNAKE)) {
        b.m_nSpecialHeuristics &= ~uint32_t(SH_SEASNAKE);
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
        if (c.m_aSeaSnakeTriggerSquares.m_nCount == 0 && b.m_pProblem) b.m_pProblem->m_bSafeMode = 1;
        return b.m_nSpecialHeuristics ? 1 : 0;
    }
    if (IsOn(b, SH_ONECOLORPLAYPOSSIBLE)) {
        b.m_nMoveRestriction &= uint8_t(~MR_MODE);
        return DropAndEnd(b, SH_ONECOLORPLAYPOSSIBLE);
    }
    if (IsOn(b, SH_KEEPKINGNEARCORNER)) return DropAndEnd(b, SH_KEEPKINGNEARCORNER);
    if (IsOn(b, SH_KEEPKINGONTHEEDGE) && c.m_bStrictKingOnEdge && c.m_bDontLetKingMoveExceptions &&
        c.m_bDontLetKingMoveToSurrounded)
        return relaxation::RelaxEdgeToSurrounded(b);
    const bool figureUnblockActive = IsOn(b, SH_DONTLETFIGUREUNBLOCK) || c.m_bDLFUAppliedDynamically;
    if (c.m_bBlockedListFromSecondPass && figureUnblockActive && c.m_nUnblockedBlackOfficers >= 3)
        return ReleaseStep(b);
    if (IsOn(b, SH_DONTLEAVEMAINDIAGONAL)) return DropAndEnd(b, SH_DONTLEAVEMAINDIAGONAL);
    if (IsOn(b, SH_KEYWHITEFIGURE) && WhiteOfficers(b) >= 2 && relaxation::IsBlackKingInCorner(b) &&
        b.IsBlackKingSurroundedByOwnPieces()) {
        DropKeyWhiteFigure(b);
        return relaxation::UsualEnd(b);
    }
    if (IsOn(b, SH_KEEPKINGONTHEEDGE) && c.m_bStrictKingOnEdge) {
        uint8_t result = 0;
        if (relaxation::RelaxStrictEdge(b, bFigureUnblockRestored, result)) return result;
    }
    if (c.m_bBlockedListFromSecondPass && figureUnblockActive) return ReleaseStep(b);
    if (IsOn(b, SH_KEYWHITEFIGURE)) {
        DropKeyWhiteFigure(b);
        return relaxation::EndWithOne(b);
    }
    if (c.m_bQueenChecksRuleRelaxable && IsOn(b, SH_DONTLETBLACKQUEENCHECKTWICE))
        return DropAndEnd(b, SH_DONTLETBLACKQUEENCHECKTWICE);
    if (c.m_bPromotedQueenRuleRelaxable && IsOn(b, SH_DONTLETPROMOTEDQUEENMOVE))
        return DropAndEnd(b, SH_DONTLETPROMOTEDQUEENMOVE);
    if (c.m_nWatchedFigureCount != 0 && !c.m_bFollowWatchedFigures) {
        c.m_bFollowWatchedFigures = 1;
        return relaxation::EndWithOne(b);
    }
    if (IsOn(b, SH_SINGLEQUEENMATE)) return DropAndEnd(b, SH_SINGLEQUEENMATE);
    if (IsOn(b, SH_DONTLOSEANYFIGURES)) {
        if (!(b.m_shSearchFlags & SF_BARE_BLACK_KING)) return DropAndEnd(b, SH_DONTLOSEANYFIGURES);
        for (uint8_t square = 0; square < 64; ++square)
            if (b.m_aSquares[square] == WP && b.CanWhitePawnPromoteInTime(square))
                return DropAndEnd(b, SH_DONTLOSEANYFIGURES);
        // No pawn gets through: a minor-piece attack keeps the rule while
        // the surround rule goes first.
        if (!(IsOn(b, SH_ASSERTBLACKKINGSURROUNDED) && !n[PC_WQ] && !n[PC_WR] &&
              WhiteOfficers(b) <= 3))
            return DropAndEnd(b, SH_DONTLOSEANYFIGURES);
    }
    if (IsOn(b, SH_ASSERTBLACKKINGSURROUNDED)) {
        if (c.m_bEdgeFlightsOnce) {
            c.m_bEdgeFlightsOnce = 0;
            return relaxation::UsualEnd(b);
        }
        return DropAndEnd(b, SH_ASSERTBLACKKINGSURROUNDED);
    }
    if (IsOn(b, SH_KEEPKINGONTHEEDGE)) return relaxation::RelaxEdge(b);
    return WatchedFiguresAndFinalChain(b);
}

// Writes the "AFTER " line however the step is left.
struct TAfterLine {
    TChessboard* m_pPosition;
    ~TAfterLine() {
        try {
            LogRelaxationStep(m_pPosition, false);
        } catch (...) {
        }
    }
};

} // namespace

namespace relaxation {

uint8_t UsualEnd(TChessboard& b) {
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    return b.m_nSpecialHeuristics ? 1 : 0;
}

uint8_t EndWithOne(TChessboard& b) {
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    return 1;
}

} // namespace relaxation

TRelaxationClock SetRelaxationClock(TRelaxationClock clock) {
    return g_relaxationClock.exchange(clock ? clock : &TickClock);
}

void CopyRelaxationStepTimes(uint64_t* pDestination, const uint64_t* pSource) {
    const TStepTimesLock lock;
    std::memcpy(pDestination, pSource, 64 * sizeof(uint64_t));
}

void LogRelaxationStep(TChessboard* pPosition, bool bBefore) {
    if (!TryRelaxSpecialHeuristicsLog.load()) return;
    std::lock_guard<std::mutex> lock(g_relaxationLogLock);
    std::string heuristics;
    SpecialHeuristicsToText(heuristics, *pPosition, 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[64];
    std::snprintf(time, sizeof time, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    char thread[16]; // a position outside a search is thread 0
    std::snprintf(thread, sizeof thread, "%d",
                  pPosition->m_pContext ? int(int16_t(pPosition->m_pContext->m_nThreadId)) : 0);
    const std::filesystem::path path = GetStartupDirectory() / "TryRelaxSpecialHeuristics.log";
    std::FILE* file = OpenOwnFile(path, TOwnAccess::Append);
    if (!file) return; // no log, the step goes on
    std::fprintf(file, "%s %s th=%s %s\n", time, bBefore ? "BEFORE" : "AFTER ", thread, heuristics.c_str());
    std::fclose(file);
}

uint8_t TryRelaxSpecialHeuristics(TChessboard* pPosition) {
    TChessboard& b = *pPosition;
    TSearchContext& c = *b.m_pContext;
    LogRelaxationStep(pPosition, true);
    const TAfterLine after{pPosition};
    c.m_bFigureUnblockFallback = 0;

    if (!c.m_bLetRelaxHeuristics) {
        b.m_nSpecialHeuristics = 0;
        b.m_nHeuristicStateWord = 0;
        return 0;
    }

    if (!b.IsWhiteToMove()) {
        if (!b.m_pParent) return 0;
        // The parent's tests play on the stack slot this position may stand in.
        const TChessboard saved = b;
        TChessboard* parent = const_cast<TChessboard*>(b.m_pParent);
        const uint8_t result = TryRelaxSpecialHeuristics(parent);
        b = saved;
        b.m_nSpecialHeuristics = result ? parent->m_nSpecialHeuristics : 0;
        if (result) b.m_nHeuristicStateWord = parent->m_nHeuristicStateWord;
        b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
        return result;
    }

    const uint8_t step = ++c.m_nRelaxationStep;
    bool figureUnblockRestored = false;
    if (c.m_bRestoreDLFU) {
        c.m_bRestoreDLFU = 0;
        b.m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        figureUnblockRestored = true;
    }
    if (c.m_bSwapDLFUAndKeyWhiteFigure) {
        if (IsOn(b, SH_DONTLETFIGUREUNBLOCK)) {
            b.m_nSpecialHeuristics = (b.m_nSpecialHeuristics & ~uint32_t(SH_DONTLETFIGUREUNBLOCK)) | SH_KEYWHITEFIGURE;
            return relaxation::EndWithOne(b);
        }
        b.m_nSpecialHeuristics = (b.m_nSpecialHeuristics & ~uint32_t(SH_KEYWHITEFIGURE)) | SH_DONTLETFIGUREUNBLOCK;
        c.m_bSwapDLFUAndKeyWhiteFigure = 0;
    }
    return RelaxWhiteToMove(b, step, figureUnblockRestored);
}

bool TChessboard::IsLoneQueenAgainstBlockedFigures() {
    const uint8_t* n = m_aPieceCounts;
    if (n[PC_WQ] != 1 || n[PC_WR] || n[PC_WB] || n[PC_WN]) return false;
    if (BlackKingEdgeDistance() != 0) return false;
    if (BlackOfficers(*this) != m_pContext->m_nBlockedFigureCount) return false;
    return !CanWhiteForcePromotion();
}

bool TChessboard::DropWatchedMinorFigures() {
    TSearchContext& c = *m_pContext;
    if (int8_t(c.m_nWatchedFigureCount) <= 1 || (m_pProblem && m_pProblem->m_bReachedPositionSearch)) return false;
    uint8_t kept[8];
    uint8_t keptCount = 0;
    bool queen = false, minor = false;
    const uint8_t count = std::min<uint8_t>(c.m_nWatchedFigureCount, 8);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t square = c.m_aWatchedFigureSquares[i];
        // A square off the board holds no piece: it is kept like any other.
        const uint8_t code = square < 64 ? m_aSquares[square] : 0;
        if (code == BB || code == BN) {
            minor = true;
            continue;
        }
        if (code == BQ) queen = true;
        // Kept ascending and without repeats.
        uint8_t at = 0;
        while (at < keptCount && kept[at] < square) ++at;
        if (at < keptCount && kept[at] == square) continue;
        for (uint8_t j = keptCount; j > at; --j) kept[j] = kept[j - 1];
        kept[at] = square;
        ++keptCount;
    }
    if (!queen || !minor) return false;
    c.m_nSavedWatchedFigureCount = c.m_nWatchedFigureCount;
    // Every reader stops at the count, so the squares past it are only
    // cleared; the position's list marks its free slots with 255.
    std::memset(m_aWatchedFigures, kNoSquare, sizeof(m_aWatchedFigures));
    std::memset(c.m_aWatchedFigureSquares, 0, sizeof(c.m_aWatchedFigureSquares));
    std::memset(c.m_aWatchedFigureRootSquares, kNoSquare, sizeof(c.m_aWatchedFigureRootSquares));
    c.m_nWatchedFigureCount = 0;
    for (uint8_t i = 0; i < keptCount; ++i) {
        m_aWatchedFigures[i] = kept[i];
        c.m_aWatchedFigureSquares[i] = kept[i];
        // Parallel to the squares (the relaxation works on the root): the old
        // entries would pair a kept figure with a dropped one's root square.
        c.m_aWatchedFigureRootSquares[i] = kept[i];
        ++c.m_nWatchedFigureCount;
    }
    c.m_nWatchedMinorCount = 0;
    return true;
}

bool TChessboard::ReleaseListedWatchedFigures() {
    TSearchContext& c = *m_pContext;
    if (c.m_nReleasableRookCount == 0 || c.m_nWatchedFigureCount == 0) return false;
    bool removed = false;
    // The count is signed: a negative one lists no figure to release.
    const bool anyListed = int8_t(c.m_nWatchedFigureCount) > 0;
    const uint8_t listed = std::min<uint8_t>(c.m_nReleasableRookCount, sizeof(c.m_aReleasableRookSquares));
    for (uint8_t i = 0; anyListed && i < listed; ++i) {
        const uint8_t square = c.m_aReleasableRookSquares[i];
        const uint8_t count = std::min<uint8_t>(c.m_nWatchedFigureCount, 8);
        for (uint8_t j = 0; j < count; ++j) {
            if (c.m_aWatchedFigureSquares[j] != square) continue;
            const uint8_t last = uint8_t(count - 1);
            if (j != last) {
                std::swap(c.m_aWatchedFigureSquares[j], c.m_aWatchedFigureSquares[last]);
                // The root squares run parallel to the squares: left alone, a
                // figure would be paired with another figure's root square.
                std::swap(c.m_aWatchedFigureRootSquares[j], c.m_aWatchedFigureRootSquares[last]);
            }
            if (!removed) c.m_nSavedWatchedFigureCount = c.m_nWatchedFigureCount;
            removed = true;
            --c.m_nWatchedFigureCount;
            break;
        }
        if (c.m_nWatchedFigureCount == 0) break;
    }
    c.m_nReleasableRookCount = 0;
    return removed && int8_t(c.m_nWatchedFigureCount) > 0;
}

void TChessboard::RemoveWatchedFigure(uint8_t index, uint8_t* pCount) {
    TSearchContext& ctx = *m_pContext;
    uint8_t& count = pCount ? *pCount : ctx.m_nWatchedFigureCount;
    const uint8_t n = count > 8 ? 8 : count;
    if (index >= n) return; // nothing listed there
    for (uint8_t i = index; i + 1 < n; ++i) {
        ctx.m_aWatchedFigureSquares[i] = ctx.m_aWatchedFigureSquares[i + 1];
        ctx.m_aWatchedFigureRootSquares[i] = ctx.m_aWatchedFigureRootSquares[i + 1];
        m_aWatchedFigures[i] = m_aWatchedFigures[i + 1];
    }
    // Free slots hold 255 so that tests may scan all eight.
    ctx.m_aWatchedFigureSquares[n - 1] = kNoSquare;
    ctx.m_aWatchedFigureRootSquares[n - 1] = kNoSquare;
    m_aWatchedFigures[n - 1] = kNoSquare;
    --count;
}
