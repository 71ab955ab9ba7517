// The black-king rules of the start-position analysis: the edge rule on the
// edge, the lost-figures rule, the surrounded king and the promotion race,
// each from a position measured as the analysis measures it.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "heuristics/heuristic_analysis.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

THeuristicAnalysisRun Measure(TChessboard& b) {
    THeuristicAnalysisRun m;
    const uint8_t* c = b.m_aPieceCounts;
    m.m_bCanPromote = b.CanWhiteForcePromotion();
    uint8_t trappedOut = 0;
    m.m_bQueenTrapped = b.IsWhiteQueenTrapped(&trappedOut);
    const int trapped = m.m_bQueenTrapped ? 1 : 0;
    m.m_nWQ = c[PC_WQ] - trapped;
    m.m_nWQR = c[PC_WQ] + c[PC_WR] - trapped;
    m.m_nWOff = WhiteOfficers(b) - trapped;
    uint8_t pieces, pawns, wPieces, wPawns;
    b.CountPiecesAndPawns(pieces, pawns, wPieces, wPawns);
    m.m_nPieces = pieces;
    m.m_nPawns = pawns;
    m.m_nWPieces = wPieces;
    m.m_nWPawns = wPawns;
    m.m_nBPieces = pieces - wPieces;
    m.m_nBMen = m.m_nBPieces + c[PC_BP];
    m.m_nMen = pieces + pawns;
    m.m_nBKFlights = trial_moves::CountBlackKingFlightsKingLifted(b);
    m.m_nWMat = 9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]) + c[PC_WP];
    m.m_nBMat = 9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * (c[PC_BB] + c[PC_BN]) + c[PC_BP];
    m.m_nKingDist = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    m.m_bBKCorner = (b.m_nBlackKingFile == 0 || b.m_nBlackKingFile == 7) &&
                    (b.m_nBlackKingRank == 0 || b.m_nBlackKingRank == 7);
    m.m_nBKEdgeDist = b.BlackKingEdgeDistance();
    b.m_pContext->m_nRootMobileBlackPieces = b.CountMobileBlackPieces(true);
    return m;
}

struct RuleCase {
    const char* label;
    const char* fen;
    uint32_t on;           // bits expected on
    uint32_t off;          // bits expected off
    int strict;            // m_bStrictKingOnEdge, -1 not looked at
    bool pawnsBeforePromo;
};

constexpr uint32_t kEdge = SH_KEEPKINGONTHEEDGE;
constexpr uint32_t kExtEdge = SH_KEEPKINGWITHINEXTEDGE;
constexpr uint32_t kSurround = SH_ASSERTBLACKKINGSURROUNDED;
constexpr uint32_t kLost = SH_DONTLOSEANYFIGURES;
constexpr uint32_t kPromoted = SH_DONTLETPROMOTEDQUEENMOVE;

TEST(BlackKingConfinementRules, RuleTable) {
    const RuleCase cases[] = {
        // On the edge the edge rule always comes; with two free black
        // officers and no white heavy piece it is not strict.
        {"king on the edge, free officers", "1n2k1n1/8/8/8/8/8/8/KBN5", kEdge, kSurround | kExtEdge, 0, false},
        // Off the edge with room: no edge rule; light White keeps its figures.
        {"king in the open, light White", "8/7p/8/4k3/8/8/8/KBN5", kLost | kPromoted, kEdge | kSurround, -1, false},
        // Walled in by its own pawns: the surrounded-king rule.
        {"king walled in by its own pawns", "n7/8/3ppp2/3pkp2/3ppp2/8/8/BN5K", kSurround | kLost | kPromoted,
         kEdge | kExtEdge, -1, false},
        // A lone rook behind a pawn about to queen: only the lost-figures
        // rule, pawns included, and every confinement rule cleared.
        {"promotion race", "6nr/1P6/4k3/8/4K3/8/8/R7", kLost, kEdge | kExtEdge | kSurround | SH_SAVEQUEEN_ROOK, -1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        tp->m_nSpecialHeuristics = SH_3MOVESTOMATE | SH_SAVEQUEEN_ROOK;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        THeuristicAnalysisRun m = Measure(*tp);
        tp->ApplyBlackKingConfinementRules(m, nullptr);
        const uint32_t set = tp->m_nSpecialHeuristics;
        EXPECT_EQ(set & c.on, c.on) << std::hex << set;
        EXPECT_EQ(set & c.off, 0u) << std::hex << set;
        EXPECT_TRUE(set & SH_3MOVESTOMATE);
        if (c.strict >= 0) {
            EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, c.strict);
        }
        EXPECT_EQ(m.m_bPawnsBeforePromo, c.pawnsBeforePromo);
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
    }
}

// On the edge, queen and rook against two rooks: a queen close to the king,
// or with a free walk to the squares beside it, asks for the surrounded king
// in place of the edge rules; a far or walled-off queen keeps the edge rule.
TEST(BlackKingConfinementRules, QueenNearTheKingOnTheEdge) {
    struct Case {
        const char* label;
        const char* fen;
        bool surround;
    } cases[] = {
        {"queen two squares away", "3nk3/2R3Q1/rr6/8/8/8/8/6K1", true},
        {"queen with a free walk up its file", "3nk3/2R5/rr6/8/8/3Q4/8/6K1", true},
        {"the walk blocked by a pawn", "3nk3/2R5/rr6/3p4/8/3Q4/8/6K1", false},
        {"queen far off", "3nk3/2R5/rr6/8/8/8/8/Q5K1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        tp->m_nSpecialHeuristics = SH_3MOVESTOMATE;
        THeuristicAnalysisRun m = Measure(*tp);
        ASSERT_EQ(m.m_nBKEdgeDist, 0);
        tp->ApplyBlackKingConfinementRules(m, nullptr);
        const uint32_t set = tp->m_nSpecialHeuristics;
        EXPECT_EQ((set & kSurround) != 0, c.surround) << std::hex << set;
        EXPECT_EQ((set & kEdge) != 0, !c.surround) << std::hex << set;
        EXPECT_EQ(set & kExtEdge, 0u);
    }
}

TEST(BlackKingConfinementRules, PromotionRaceSwitchesToSafeMode) {
    TestPosition tp("6nr/1P6/4k3/8/4K3/8/8/R7", 21);
    THeuristicAnalysisRun m = Measure(*tp);
    ASSERT_EQ(tp.m_problem.m_bSafeMode.load(), 0);
    tp->ApplyBlackKingConfinementRules(m, nullptr);
    EXPECT_EQ(tp.m_pContext->m_nDontLoseFiguresPawnMode, 2); // "incl.pawnsBeforePromo"
    EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 1);
}

TEST(BlackKingConfinementRules, RulesAreDeterministic) {
    for (const char* fen : {"1n2k1n1/8/8/8/8/8/8/KBN5", "n7/8/3ppp2/3pkp2/3ppp2/8/8/BN5K"}) {
        SCOPED_TRACE(fen);
        TestPosition a(fen, 21), b(fen, 21);
        THeuristicAnalysisRun ma = Measure(*a), mb = Measure(*b);
        a->ApplyBlackKingConfinementRules(ma, nullptr);
        b->ApplyBlackKingConfinementRules(mb, nullptr);
        EXPECT_EQ(a->m_nSpecialHeuristics, b->m_nSpecialHeuristics);
        EXPECT_EQ(std::memcmp(a->m_aSquares, b->m_aSquares, 64), 0);
    }
}

TEST(BlackKingConfinementRules, UnblockedBlackOfficers) {
    TestPosition tp("rnb1k3/8/8/8/8/8/8/K7", 21);
    tp.m_pContext->m_nBlockedFigureCount = 1;
    EXPECT_EQ(tp->CountUnblockedBlackOfficers(), 2);
    // A count left over from another position never wraps.
    tp.m_pContext->m_nBlockedFigureCount = 5;
    EXPECT_EQ(tp->CountUnblockedBlackOfficers(), 0);
}

TEST(BlackKingConfinementRules, CheckingWhiteOfficersAreAdded) {
    // Rd1 checks from e1, the knight (already listed) from d6; the bishop on
    // g1 has no check and the pawn is never looked at.
    TestPosition tp("4k3/8/8/5N2/8/8/3P4/K2R2B1", 21);
    TSquareList list;
    list.Clear();
    list.Insert(Sq("f5"));
    EXPECT_EQ(tp->AddCheckingWhiteOfficers(list), 2);
    EXPECT_TRUE(list.Contains(Sq("d1")));
    EXPECT_TRUE(list.Contains(Sq("f5")));
    EXPECT_FALSE(list.Contains(Sq("g1")));
    EXPECT_FALSE(list.Contains(Sq("d2")));
    // A rook pinned to its king has checks (b8, e2) but none it may play.
    TestPosition pinned("4k3/8/8/8/8/2b5/1R6/K7", 21);
    list.Clear();
    EXPECT_EQ(pinned->AddCheckingWhiteOfficers(list), 0);
}

// On the edge, White's only working officers two rooks and less material
// than Black: the edge rule stays, not strict. A queen that is trapped (h8,
// shut in by its own men and hit by the knight) does not count as an officer,
// so it must neither block that rule nor ask for the surrounded king.
TEST(BlackKingConfinementRules, RooksAloneAgainstMoreMaterialOnTheEdge) {
    struct Case {
        const char* label;
        const char* fen;
        bool queenTrapped;
    } cases[] = {
        {"two rooks", "6R1/7p/6nk/qrb5/8/8/4R3/3K4", false},
        {"two rooks and a trapped queen", "6RQ/6Pp/6nk/qrb5/8/8/4R3/3K4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        tp->m_nSpecialHeuristics = SH_3MOVESTOMATE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        THeuristicAnalysisRun m = Measure(*tp);
        ASSERT_EQ(m.m_nBKEdgeDist, 0);
        ASSERT_EQ(m.m_bQueenTrapped, c.queenTrapped);
        ASSERT_EQ(m.m_nWOff, 2);
        tp->ApplyBlackKingConfinementRules(m, nullptr);
        const uint32_t set = tp->m_nSpecialHeuristics;
        EXPECT_EQ(set & (kEdge | kSurround | kExtEdge), kEdge) << std::hex << set;
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 0);
    }
}

} // namespace
