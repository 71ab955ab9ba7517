// The special-heuristic cut-off test: the rules in their fixed order on the
// position after a black reply, the first that decides ending the call. The
// nesting count keeps the search-tree log quiet while a rule's mini-searches
// run; the log instance records which rule decided.
#include "heuristics/cut_off_test.h"

#include "platform/settings.h"

#include <bit>
#include <cstddef>

#include "heuristics/cut_off_rules.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

using TRule = ECutOffVerdict (*)(TChessboard&, TCutOffCall&);

struct TGuardedRule {
    uint32_t m_nGuard;
    int32_t m_nRecorded;
    TRule m_pRule;
};

// Order, guard bits and recorded values of the guarded rules.
constexpr TGuardedRule kGuardedRules[] = {
    {SH_SAVEQUEEN_ROOK, SH_SAVEQUEEN_ROOK, cut_off_rule::SaveQueenOrRook},
    {SH_DONTLETFIGUREUNBLOCK, SH_DONTLETFIGUREUNBLOCK, cut_off_rule::DontLetFigureUnblock},
    {SH_DONTLETPROMOTEDQUEENMOVE, SH_DONTLETPROMOTEDQUEENMOVE, cut_off_rule::DontLetPromotedQueenMove},
    {SH_DONTLETPROMOTEDFIGUREMOVE, SH_DONTLETPROMOTEDFIGUREMOVE, cut_off_rule::DontLetPromotedFigureMove},
    {SH_KEYLINE, SH_KEYLINE, cut_off_rule::KeyLine},
    {SH_KEYDIAGONAL, SH_KEYDIAGONAL, cut_off_rule::KeyDiagonal},
    {SH_DONTLETBLACKQUEENCHECKTWICE, SH_DONTLETBLACKQUEENCHECKTWICE, cut_off_rule::DontLetBlackQueenCheckTwice},
    {SH_DONTLOSEANYFIGURES, SH_DONTLOSEANYFIGURES, cut_off_rule::DontLoseAnyFigures},
    {SH_AREKINGSNEAR, SH_AREKINGSNEAR, cut_off_rule::AreKingsNear},
    {SH_KEEPKINGNEARCORNER, SH_KEEPKINGNEARCORNER, cut_off_rule::KeepKingNearCorner},
    {SH_KEEPKINGONTHEEDGE, SH_KEEPKINGONTHEEDGE, cut_off_rule::KeepKingOnTheEdge},
    {SH_KEEPKINGWITHINEXTEDGE, SH_KEEPKINGWITHINEXTEDGE, cut_off_rule::KeepKingWithinExtEdge},
    {SH_ASSERTBLACKKINGSURROUNDED, SH_ASSERTBLACKKINGSURROUNDED, cut_off_rule::AssertBlackKingSurrounded},
    {SH_CAPTUREKNIGHT, SH_CAPTUREKNIGHT, cut_off_rule::CaptureKnight},
    {SH_KEYWHITEFIGURE, SH_KEYWHITEFIGURE, cut_off_rule::KeyWhiteFigure},
    {SH_REDUCTIONTOGLOBREGPOS | SH_ZUGZWANGTRIANGLES, int32_t(SH_REDUCTIONTOGLOBREGPOS),
     cut_off_rule::ReductionOrTriangles},
    {SH_DONTLEAVEMAINDIAGONAL, SH_DONTLEAVEMAINDIAGONAL, cut_off_rule::DontLeaveMainDiagonal},
    {SH_SEASNAKE, SH_SEASNAKE, cut_off_rule::SeaSnake},
    {SH_SWEEPINGWHITEROOK, SH_SWEEPINGWHITEROOK, cut_off_rule::SweepingWhiteRook},
    {SH_ONECOLORPLAYPOSSIBLE, SH_ONECOLORPLAYPOSSIBLE, cut_off_rule::OneColorPlay},
};

constexpr std::size_t kRuleCount = sizeof kGuardedRules / sizeof kGuardedRules[0];

static_assert(kRuleCount <= 32, "the active rules are a 32-bit set");

// For each byte of a heuristic set and each value of it, the rules (bit i =
// rule i) with a guard bit among those: four look-ups give the rules a set
// switches on, in the fixed order of their indexes.
struct TRuleMasks {
    uint32_t m_aByByte[4][256] = {};
};
constexpr TRuleMasks kRuleMasks = [] {
    TRuleMasks t;
    for (int k = 0; k < 4; ++k)
        for (uint32_t v = 0; v < 256; ++v)
            for (std::size_t i = 0; i < kRuleCount; ++i)
                if ((kGuardedRules[i].m_nGuard >> (8 * k)) & v) t.m_aByByte[k][v] |= uint32_t(1) << i;
    return t;
}();

inline uint32_t ActiveRules(uint32_t set) {
    return kRuleMasks.m_aByByte[0][set & 0xFF] | kRuleMasks.m_aByByte[1][(set >> 8) & 0xFF] |
           kRuleMasks.m_aByByte[2][(set >> 16) & 0xFF] | kRuleMasks.m_aByByte[3][set >> 24];
}

// Keeps the nesting count raised for the life of the call, whatever exit it takes.
class TCutOffNesting {
public:
    explicit TCutOffNesting(TSearchContext* ctx) : m_pCtx(ctx) {
        if (m_pCtx) ++m_pCtx->m_nCutOffNesting;
    }
    ~TCutOffNesting() {
        if (m_pCtx) --m_pCtx->m_nCutOffNesting;
    }
    TCutOffNesting(const TCutOffNesting&) = delete;
    TCutOffNesting& operator=(const TCutOffNesting&) = delete;

private:
    TSearchContext* m_pCtx;
};

// A verdict that ends the call, as the call's result; 0xFE when the chain goes on.
constexpr uint8_t kGoOn = 0xFE;
uint8_t ResultOf(ECutOffVerdict verdict) {
    switch (verdict) {
    case ECutOffVerdict::Refutes: return 1;
    case ECutOffVerdict::Proven: return 2;
    case ECutOffVerdict::Harmless: return 0;
    case ECutOffVerdict::Pass: break;
    }
    return kGoOn;
}

template <int LogMoves> uint8_t Fired(TChessboard& b, const TCutOffCall& call, uint8_t result) {
    if constexpr (LogMoves != 0) {
        if (result != 0 && b.m_pContext) b.m_pContext->m_nCutOffHeuristicBit = call.m_nRecorded;
    }
    return result;
}

} // namespace

template <int LogMoves> uint8_t TestSpecialHeuristicsCutOff(TChessboard* pPosition, TChessMove* pMove) {
    TChessboard& b = *pPosition;
    const TCutOffNesting nesting(b.m_pContext);
    TCutOffCall call;
    call.m_pReply = pMove;

    if (b.HasSpecialHeuristic(SH_3MOVESTOMATE)) {
        call.m_nRecorded = SH_3MOVESTOMATE;
        const uint8_t r = ResultOf(cut_off_rule::ThreeMovesToMate(b, call));
        if (r != kGoOn) return Fired<LogMoves>(b, call, r);
    }

    // The reply has mated White: nothing recorded.
    if (b.m_nWhiteChecker != kNoSquare && !b.HasWhiteKingFlightSquare() && !b.CanWhiteParryCheckWithoutKingMove())
        return 2;

    if (b.m_nSpecialHeuristics != 0 && b.m_shPliesLeft != 0) {
        uint32_t set = b.m_nSpecialHeuristics;
        uint32_t active = ActiveRules(set);
        while (active) {
            const int i = std::countr_zero(active);
            active &= active - 1;
            const TGuardedRule& rule = kGuardedRules[i];
            call.m_nRecorded = rule.m_nRecorded;
            const uint8_t r = ResultOf(rule.m_pRule(b, call));
            if (r != kGoOn) return Fired<LogMoves>(b, call, r);
            // A rule that changed the set changes which of the later rules run.
            if (b.m_nSpecialHeuristics != set) {
                set = b.m_nSpecialHeuristics;
                active = ActiveRules(set) & ~((uint32_t(2) << i) - 1);
            }
        }
    }

    // The plain search keeps every reply: it is the reference the narrowed
    // searches are checked against; so does a brute-force pass (a reply cut
    // there would pass a narrowed search off as the plain one).
    if ((b.m_nSpecialHeuristics != 0 || b.m_shPliesAtRoot >= 6) &&
        SpecialHeuristicsOff.load(std::memory_order_relaxed) == 0 &&
        !(b.m_pProblem && b.m_pProblem->IsPlainSearchPass())) {
        call.m_nRecorded = 0;
        const uint8_t r = ResultOf(cut_off_rule::ClosingRules(b, call));
        if (r != kGoOn) return Fired<LogMoves>(b, call, r);
    }
    return call.m_bDoubtful ? 255 : 0;
}

template uint8_t TestSpecialHeuristicsCutOff<0>(TChessboard*, TChessMove*);
template uint8_t TestSpecialHeuristicsCutOff<1>(TChessboard*, TChessMove*);
