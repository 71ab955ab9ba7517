// The root's test of its stored move alone against the full root list: the
// same membership and the same empty list, for every kind and setting.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const struct {
    const char* fen;
    int plies;
    int step; // every step-th legal move serves as the stored root move
    const char* indication;
} kPositions[] = {
    {"k7/8/1K6/8/8/8/8/7R", 3, 1, nullptr},
    {"2k5/8/1K6/8/8/8/8/7R", 3, 1, "b6a5"},
    {"k7/8/8/8/8/8/8/1R2K2q", 5, 1, nullptr},
    {"7k/P7/5K2/8/8/8/8/6R1", 5, 1, nullptr},
    {"6k1/8/6K1/8/8/8/1q6/QQ6", 5, 3, nullptr},
    {"7k/5p2/5K2/5N2/8/8/8/2B5", 5, 1, "c1a3"},
    {"5k2/5p2/4pP2/4P3/8/8/8/R3K2R", 5, 1, nullptr},
    {"r3k3/1P4P1/8/8/8/8/8/4K3", 5, 1, nullptr},
    // Many moves.
    {"7k/8/8/8/3QQ3/3QQ3/8/K7", 5, 13, nullptr},
    {"k7/2Q5/8/8/3RB3/2N1Q3/8/R3K2R", 7, 19, "e3e8"},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K", 5, 2, nullptr},
};

int Copies(const TChessMove* moves, uint8_t count, const TChessMove& move) {
    int n = 0;
    for (uint8_t i = 0; i < count; ++i) n += IsSameMove(moves[i], move) ? 1 : 0;
    return n;
}

} // namespace

// The stages that list the stored move: the kind's own stages and the
// closing ones, the root's threat-or-king-restricting stage, and, alone, the
// stage that adds the stored move itself when White threatens mate after it.
enum TStage { kKindOrClosingStage, kThreatStage, kStoredMoveStage, kStageCount };

TEST(FFMRootProbe, AgreesWithTheFullListForEveryStoredMove) {
    int decided = 0, listed = 0;
    int byStage[kStageCount] = {};
    for (const auto& p : kPositions) {
        TestPosition tp(p.fen, p.plies);
        if (p.indication) {
            TSortIndication e;
            e.m_nFrom = Sq(p.indication);
            e.m_nTo = Sq(p.indication + 2);
            e.m_shMoveNumber = 1;
            tp.m_problem.m_activeSortIndications.m_mapByMove[1].push_back(e);
        }
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        TChessMove legal[kMaxMoves];
        const uint8_t n = tp->GenerateAllLegalWhiteMoves(legal);
        ASSERT_GT(n, 0) << p.fen;
        for (uint8_t kind = 0; kind <= 9; ++kind) {
            tp.m_pContext->m_nFFMKind = kind;
            for (int setting = 0; setting < 8; ++setting) {
                const bool verify = setting & 1, flag = setting & 2, nearKing = setting & 4;
                if ((flag && (kind == 0 || kind > 2)) || (nearKing && kind < 5)) continue;
                tp.m_pContext->m_bFFMAddCapturesNearKing = nearKing ? 1 : 0;
                // The list without a stored move of its own.
                TChessMove plain[kMaxMoves];
                const uint8_t plainCount =
                    tp->GenerateFFMRootCandidates(kind, verify, plain, TChessMove{70, 80, 0, 0}, flag ? 1 : 0);
                for (int i = 0; i < n; i += p.step) {
                    // Stored as the root filter marks it: the stage that
                    // appends the stored move copies the mark, the others not.
                    TChessMove stored = legal[i];
                    stored.m_nPromotion |= kRootFilterMark;
                    TChessMove full[kMaxMoves];
                    const uint8_t count =
                        tp->GenerateFFMRootCandidates(kind, verify, full, stored, flag ? 1 : 0);
                    TChessMove entry{};
                    const int8_t probe =
                        tp->ProbeFFMRootCandidates(kind, verify, stored, flag ? 1 : 0, &entry);
                    const int copies = Copies(full, count, legal[i]);
                    const int8_t want = copies == 1 ? 1 : copies > 1 ? -2 : count ? 0 : -1;
                    if (probe == -2) continue;
                    ++decided;
                    listed += probe == 1;
                    if (want == 1 && probe == 1) {
                        // The probe's entry carries the full list's marks (the
                        // make-move overwrites the score byte).
                        const TChessMove* listed = std::find_if(
                            full, full + count, [&](const TChessMove& m) { return IsSameMove(m, legal[i]); });
                        EXPECT_EQ(entry.m_nPromotion, listed->m_nPromotion) << p.fen << " " << MoveText(legal[i]);
                    }
                    if (want == 1) {
                        TChessMove staged[kMaxMoves];
                        const uint8_t threats = tp->AppendWhiteThreatOrKingRestrictingMoves(0, staged);
                        const TStage stage = !Copies(plain, plainCount, legal[i]) ? kStoredMoveStage
                                             : Copies(staged, threats, legal[i])  ? kThreatStage
                                                                                  : kKindOrClosingStage;
                        ++byStage[stage];
                    }
                    EXPECT_EQ(probe, want) << p.fen << " kind " << int(kind) << " verify " << verify
                                           << " flag " << flag << " near " << nearKing << " move "
                                           << MoveText(legal[i]);
                }
            }
        }
    }
    // The probe decides on its own in these positions, listed moves and not.
    EXPECT_GT(listed, 50);
    EXPECT_GT(decided - listed, 50);
    // And each stage lists some of the stored moves it decided.
    for (int stage = 0; stage < kStageCount; ++stage) EXPECT_GT(byStage[stage], 0) << "stage " << stage;
}

// The stored move the make-move refuses, or one off the board, is never listed.
TEST(FFMRootProbe, IllegalStoredMoveIsNotListed) {
    TestPosition tp("k7/8/1K6/8/8/8/8/7R", 3);
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    for (uint8_t kind = 0; kind <= 9; ++kind) {
        tp.m_pContext->m_nFFMKind = kind;
        EXPECT_NE(tp->ProbeFFMRootCandidates(kind, false, Mv("b6", "b7"), 0), 1) << int(kind);
        EXPECT_NE(tp->ProbeFFMRootCandidates(kind, true, TChessMove{70, 80, 0, 0}, 0), 1) << int(kind);
    }
}
