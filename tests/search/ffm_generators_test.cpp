// White's FindForcedMate candidate lists: the pawn, evasion, discovered-check
// and promotion stages, the generators by kind with their kind switches, the
// sort-indication move at the end, and the reply ordering's question whether
// White keeps a candidate. Every list holds only legal, distinct moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "heuristics/reply_ordering.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/sort_indications.h"
#include "search/black_node_replies.h"
#include "support/brute_force_solver.h"
#include "support/fen_letters.h"
#include "support/plain_cut_off_scope.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using TMoveKey = std::tuple<int, int, int>;

std::vector<std::string> Texts(const TChessMove* moves, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(MoveText(moves[i]));
    return texts;
}

std::set<TMoveKey> OracleMoves(const TChessboard& b) {
    brute_force::Position p =
        brute_force::ParsePlacement(testing_support::PlacementOf(b.m_aSquares));
    p.whiteToMove = true;
    std::set<TMoveKey> keys;
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) keys.insert({m.from, m.to, m.promotion});
    return keys;
}

// Every candidate is a legal white move and none is listed twice.
void ExpectLegalAndDistinct(const TChessboard& b, const TChessMove* moves, int count) {
    const std::set<TMoveKey> legal = OracleMoves(b);
    std::set<TMoveKey> seen;
    for (int i = 0; i < count; ++i) {
        const TMoveKey key{moves[i].m_nFrom, moves[i].m_nTo, moves[i].PromotionKind()};
        EXPECT_TRUE(legal.count(key)) << MoveText(moves[i]) << " is not legal";
        EXPECT_TRUE(seen.insert(key).second) << MoveText(moves[i]) << " is listed twice";
    }
}

// White's legal checks in the order the generators list them.
std::vector<std::string> LegalChecks(TChessboard& b) {
    TChessMove moves[kMaxMoves];
    uint8_t n = b.GenerateWhiteCheckingMoves(moves);
    if (n) n = b.RemoveIllegalWhiteMoves(moves, n);
    return Texts(moves, n);
}

void AddIndication(TChessProblem& problem, int16_t number, const char* from, const char* to,
                   const TProblemVariant* variant = nullptr) {
    TSortIndication e;
    e.m_nFrom = Sq(from);
    e.m_nTo = Sq(to);
    e.m_shMoveNumber = number;
    e.m_pSourceVariant = variant;
    problem.m_activeSortIndications.m_mapByMove[number].push_back(e);
}

using TStage = uint8_t (TChessboard::*)(uint8_t, TChessMove*);

struct TStageRow {
    const char* name;
    const char* fen;
    TStage stage;
    std::vector<std::string> expected; // in list order
};

// Rows from the stages' own cases; each starts on an empty list.
TEST(FFMCandidateStages, AppendTheirMovesInOrder) {
    const TStageRow rows[] = {
        {"no 6th-rank pawn", "k7/8/8/4P3/8/8/8/4K3", &TChessboard::AppendWhiteSixthRankPawnMoves, {}},
        {"push with a checking promotion", "k7/8/4P3/8/8/8/8/4K3", &TChessboard::AppendWhiteSixthRankPawnMoves,
         {"e6e7"}},
        {"promotion square covered by a rook", "k6r/8/4P3/8/8/8/8/4K3",
         &TChessboard::AppendWhiteSixthRankPawnMoves, {}},
        {"no push in check", "k7/8/4P3/8/8/8/8/r3K3", &TChessboard::AppendWhiteSixthRankPawnMoves, {}},
        {"the square ahead is blocked from the king, the capture beyond checks", "k1n5/8/3P4/8/8/8/8/7K",
         &TChessboard::AppendWhiteSixthRankPawnMoves, {"d6d7"}},
        {"promotion next to the king, uncovered", "5k2/8/4P3/8/8/8/8/K7",
         &TChessboard::AppendWhiteSixthRankPawnMoves, {}},
        {"promotion next to the king, covered", "5k2/8/4P3/8/8/8/8/K3R3",
         &TChessboard::AppendWhiteSixthRankPawnMoves, {"e6e7"}},
        {"promotion covered by a rook only", "r3k3/1P6/8/8/8/8/8/4K3", &TChessboard::AppendWhitePromotionMoves,
         {"b7b8q", "b7a8q"}},
        {"square held by a hemmed-in queen", "q1b1k3/pP6/8/8/8/8/8/4K3", &TChessboard::AppendWhitePromotionMoves,
         {"b7a8q"}},
        {"pinned pawn takes its pinner", "b3k3/1P6/8/3K4/8/8/8/8", &TChessboard::AppendWhitePromotionMoves,
         {"b7a8q"}},
        {"battery with a safe rear piece", "4k3/8/8/4N3/8/4R3/8/K7", &TChessboard::AppendWhiteDiscoveredChecks, {}},
        {"battery with an attacked rear piece", "4k3/8/8/4N3/8/4R3/8/K1b5",
         &TChessboard::AppendWhiteDiscoveredChecks, {"e3e4", "e3e2", "e3e1"}},
        {"rear piece pinned to its own king", "4k3/8/8/4N1b1/8/4R3/8/2K5",
         &TChessboard::AppendWhiteDiscoveredChecks, {}},
        {"evasion that checks", "5k2/8/8/8/8/5n2/7K/5Q2", &TChessboard::AppendWhiteEvasionsWithCounterThreat,
         {"f1f3"}},
    };
    for (const TStageRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition tp(row.fen, 9);
        TChessMove moves[kMaxMoves];
        const uint8_t n = (tp.m_board.*row.stage)(0, moves);
        EXPECT_EQ(Texts(moves, n), row.expected);
        ExpectLegalAndDistinct(*tp, moves, n);
        // A second call on the same list appends nothing.
        EXPECT_EQ((tp.m_board.*row.stage)(n, moves), n);
        // A full list takes no more (the buffer ends there).
        TChessMove full[kMaxMoves + 1] = {};
        full[kMaxMoves] = Mv("a1", "a1");
        EXPECT_EQ((tp.m_board.*row.stage)(kMaxMoves, full), kMaxMoves);
        EXPECT_EQ(MoveText(full[kMaxMoves]), "a1a1");
    }
}

// After the king's evasion Black passes, and the pawn's safe checking
// promotion is the threat that keeps the evasion.
TEST(FFMCandidateStages, EvasionsKeepAPromotionThreat) {
    TestPosition tp("5k2/1P6/8/8/8/5n2/7K/5Q2", 9);
    TChessMove moves[kMaxMoves];
    const uint8_t n = tp->AppendWhiteEvasionsWithCounterThreat(0, moves);
    const std::vector<std::string> texts = Texts(moves, n);
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()),
              (std::set<std::string>{"f1f3", "h2g2", "h2g3", "h2h1", "h2h3"}));
    ExpectLegalAndDistinct(*tp, moves, n);
}

// Positions for the generators: a 6th-rank push that threatens a checking
// promotion next to a king with one flight, White in check, and a quiet
// position with checks.
const char* const kGeneratorFens[] = {
    "k7/8/4P3/8/8/8/8/1R2K3",   // few flights, push e6-e7
    "5k2/1P6/8/8/8/5n2/7K/5Q2", // White in check
    "4k3/8/8/4N3/8/4R3/8/K1b5", // discovered-check battery
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1",
};

TEST(FFMCandidateGenerators, KindSwitchesMapRaisedKindsAndRefuseOthers) {
    for (const char* fen : kGeneratorFens) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 9);
        TChessMove expected[kMaxMoves], got[kMaxMoves];
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
            SCOPED_TRACE(kind);
            const int k = kind > 9 ? 9 : kind;
            uint8_t n = 0, v = 0;
            TChessMove expectedVerified[kMaxMoves];
            switch (k) {
#define QV_ROW(K)                                                                                           \
    case K:                                                                                                 \
        n = tp->GenerateFFMCandidates<K>(expected, true);                                                   \
        v = tp->GenerateFFMCandidates<K, true>(expectedVerified, true);                                     \
        break;
                QV_ROW(0) QV_ROW(1) QV_ROW(2) QV_ROW(3) QV_ROW(4) QV_ROW(5) QV_ROW(6) QV_ROW(7) QV_ROW(8) QV_ROW(9)
#undef QV_ROW
            }
            const uint8_t m = tp->GenerateFFMCandidatesByKind(uint8_t(kind), got, true);
            EXPECT_EQ(Texts(got, m), Texts(expected, n));
            const uint8_t mv = tp->GenerateFFMCandidatesVerifiedByKind(uint8_t(kind), got, true);
            EXPECT_EQ(Texts(got, mv), Texts(expectedVerified, v));
        }
        for (int kind : {13, 100, 255}) {
            got[0] = Mv("a1", "a2");
            EXPECT_EQ(tp->GenerateFFMCandidatesByKind(uint8_t(kind), got, true), 0) << kind;
            EXPECT_EQ(tp->GenerateFFMCandidatesVerifiedByKind(uint8_t(kind), got, true), 0) << kind;
            EXPECT_EQ(MoveText(got[0]), "a1a2") << "the list is left as it was";
        }
    }
}

// Every generator of every kind and setting lists legal distinct moves;
// kinds 0 to 2 start with White's legal checks, kinds 3 to 9 with the
// 6th-rank pawn step when the king has few flights.
TEST(FFMCandidateGenerators, ListsStartWithTheirFirstStages) {
    for (const char* fen : kGeneratorFens) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 9);
        const std::vector<std::string> checks = LegalChecks(*tp);
        TChessMove moves[kMaxMoves];
        for (int verified = 0; verified < 2; ++verified)
            for (int kind = 0; kind <= 9; ++kind) {
                SCOPED_TRACE(kind);
                const uint8_t n = verified ? tp->GenerateFFMCandidatesVerifiedByKind(uint8_t(kind), moves, true)
                                           : tp->GenerateFFMCandidatesByKind(uint8_t(kind), moves, true);
                ExpectLegalAndDistinct(*tp, moves, n);
                const std::vector<std::string> texts = Texts(moves, n);
                if (kind <= 2 && tp->m_nWhiteChecker == 255) {
                    ASSERT_GE(texts.size(), checks.size());
                    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + checks.size()), checks);
                }
                if (kind >= 3 && std::string(fen) == kGeneratorFens[0]) {
                    ASSERT_GE(n, 1);
                    EXPECT_EQ(texts[0], "e6e7");
                }
            }
    }
}

// Kind 0: the legal checks, then the sort-indication move.
TEST(FFMCandidateGenerators, KindZeroIsChecksThenTheSortIndication) {
    TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/3Q2K1", 9);
    const std::vector<std::string> checks = LegalChecks(*tp);
    ASSERT_FALSE(checks.empty());
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateFFMCandidates<0>(moves)), checks);

    AddIndication(tp.m_problem, 1, "h2", "h3");
    std::vector<std::string> withIndication = checks;
    withIndication.push_back("h2h3");
    EXPECT_EQ(Texts(moves, tp->GenerateFFMCandidates<0>(moves)), withIndication);
    EXPECT_EQ(Texts(moves, tp->GenerateFFMCandidates<0, true>(moves)), withIndication);

    // No indication move while a quicker-mate deepening runs.
    tp.m_pContext->m_nDeepeningNesting = 1;
    EXPECT_EQ(Texts(moves, tp->GenerateFFMCandidates<0>(moves)), checks);
}

struct TIndicationRow {
    const char* name;
    int16_t number; // the indication's move number
    const char* from;
    const char* to;
    bool appended;
};

// At the start position (no parent) the first entry of the move applies.
TEST(FFMCandidateGenerators, SortIndicationMoveAtTheStart) {
    const TIndicationRow rows[] = {
        {"quiet move of move 1", 1, "h2", "h3", true},
        {"move 0 when move 1 has none", 0, "g2", "g3", true},
        {"indication of another move number", 2, "h2", "h3", false},
        {"already listed (a check)", 1, "d1", "d8", false},
        {"not a move", 1, "h2", "h5", false},
        {"from equals to", 1, "h2", "h2", false},
    };
    for (const TIndicationRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/3Q2K1", 9);
        AddIndication(tp.m_problem, row.number, row.from, row.to);
        TChessMove moves[kMaxMoves];
        moves[0] = Mv("d1", "d8");
        const uint8_t n = tp->AppendSortIndicationMove(1, moves);
        EXPECT_EQ(n, row.appended ? 2 : 1);
        if (row.appended) {
            EXPECT_EQ(MoveText(moves[1]), std::string(row.from) + row.to);
        }
        // A full list takes no more.
        TChessMove full[kMaxMoves] = {};
        EXPECT_EQ(tp->AppendSortIndicationMove(kMaxMoves, full), kMaxMoves);
    }
    // A piece pinned to its king: the named move is pseudo-legal and listed;
    // playing it is what refuses it.
    TestPosition pinned("4r1k1/8/8/8/8/8/4B3/4K3", 9);
    AddIndication(pinned.m_problem, 1, "e2", "d3");
    TChessMove moves[kMaxMoves];
    ASSERT_EQ(pinned->AppendSortIndicationMove(0, moves), 1);
    TChessboard child = *pinned;
    child.m_pParent = &*pinned;
    EXPECT_FALSE(child.MakeWhiteMove(moves[0]));
}

// Below the start only an indication taken from a variant whose moves led
// to the position applies; one typed by the user never does.
TEST(FFMCandidateGenerators, SortIndicationMoveBelowTheStart) {
    TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/3Q2K1", 9);
    tp.SetLastMove("g7", "g8"); // the black king came from g7: a parent
    tp->m_shPliesAtRoot = 11;   // move number 2
    TProblemVariant variant;
    variant.m_moves.resize(4);
    variant.m_moves[0].m_move = Mv("a1", "a2");
    variant.m_moves[1].m_move = Mv("g7", "g8");
    TChessMove moves[kMaxMoves];

    AddIndication(tp.m_problem, 2, "h2", "h3");
    EXPECT_EQ(tp->AppendSortIndicationMove(0, moves), 0) << "typed by the user";

    tp.m_problem.m_activeSortIndications.m_mapByMove.clear();
    AddIndication(tp.m_problem, 2, "h2", "h3", &variant);
    // Move 0 of the variant is compared with the parent's move, which is
    // not a1-a2: the line does not lead here.
    EXPECT_EQ(tp->AppendSortIndicationMove(0, moves), 0);
    // With the parent's move as the variant's first move it does.
    variant.m_moves[0].m_move = tp.m_parent.m_move;
    ASSERT_EQ(tp->AppendSortIndicationMove(0, moves), 1);
    EXPECT_EQ(MoveText(moves[0]), "h2h3");
}

// The reply ordering asks only whether White keeps a candidate: the first
// early stage with a move answers at once.
TEST(FFMOrderingCandidates, StopAtTheFirstEarlyStage) {
    TestPosition tp("k7/8/4P3/8/8/8/8/1R2K3", 9);
    TSearchContext& ctx = *tp.m_pContext;
    TChessMove moves[kMaxMoves];
    const std::vector<std::string> checks = LegalChecks(*tp);
    ASSERT_FALSE(checks.empty());
    for (int verify : {0, 1})
        for (int kind = 0; kind <= 9; ++kind) {
            SCOPED_TRACE(kind);
            ctx.m_nFFMKind = uint8_t(kind);
            ctx.m_nVerifyHeuristics = int8_t(verify);
            const uint8_t n = tp->GenerateFFMCandidatesByLevel(moves, 1);
            ExpectLegalAndDistinct(*tp, moves, n);
            if (kind <= 2) EXPECT_EQ(Texts(moves, n), checks);
            else EXPECT_EQ(Texts(moves, n), std::vector<std::string>{"e6e7"});
        }
    for (int kind : {10, 12, 200}) {
        ctx.m_nFFMKind = uint8_t(kind);
        EXPECT_EQ(tp->GenerateFFMCandidatesByLevel(moves, 1), 0) << kind;
    }
}

// Kind 0 with one legal check answers 1 without the sort-indication step;
// without a check the indication step still runs.
TEST(FFMOrderingCandidates, KindZeroChecksOrTheSortIndication) {
    TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/3Q2K1", 9);
    tp.m_pContext->m_nFFMKind = 0;
    AddIndication(tp.m_problem, 1, "h2", "h3");
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(Texts(moves, tp->GenerateFFMCandidatesByLevel(moves, 0)), std::vector<std::string>{"d1d8"});

    TestPosition quiet("6k1/5ppp/8/8/8/8/5PPP/6K1", 9);
    quiet.m_pContext->m_nFFMKind = 0;
    EXPECT_EQ(quiet->GenerateFFMCandidatesByLevel(moves, 0), 0);
    AddIndication(quiet.m_problem, 1, "h2", "h3");
    EXPECT_EQ(Texts(moves, quiet->GenerateFFMCandidatesByLevel(moves, 0)), std::vector<std::string>{"h2h3"});
}

} // namespace

namespace {

// The reduced orderings under the forced-mate heuristic: the node's set is
// narrowed for the call and given back, and a reply after which White mates
// in one is searched later once more than 15 plies are left.
struct TForcedMateNode : TestPosition {
    TForcedMateNode(const char* fen, int plies, uint32_t set) : TestPosition(fen, plies) {
        m_board.m_shSearchFlags = 0;
        m_board.m_nSpecialHeuristics = set;
        m_board.m_nHeuristicStateWord = m_board.ComputeHeuristicStateWord();
        m_pContext->m_pRootBoard = &m_board;
        m_pContext->m_nFFMKind = 3;
        m_pContext->m_nVerifyHeuristics = 0;
    }
};

int ScoreAfterOrdering(TForcedMateNode& node, const TChessMove& reply) {
    testing_support::TPlainCutOffScope plain;
    TChessMove moves[kMaxMoves];
    const int count = black_node::GenerateAllBlackReplies(*node, moves);
    const int kept = SortBlackReplies<0, 0, 0>(&*node, uint8_t(count), moves);
    for (int i = 0; i < kept; ++i)
        if (moves[i].m_nFrom == reply.m_nFrom && moves[i].m_nTo == reply.m_nTo) return moves[i].m_nScore;
    ADD_FAILURE() << "reply not kept: " << MoveText(reply);
    return 1000;
}

TEST(FFMReplyOrdering, NarrowedSetIsGivenBack) {
    const uint32_t set = SH_FINDFORCEDMATE | SH_KEYWHITEFIGURE;
    TForcedMateNode node("7k/p5pp/8/8/8/8/8/4R1K1", 20, set);
    const uint32_t word = node->m_nHeuristicStateWord;
    ScoreAfterOrdering(node, Mv("a7", "a6"));
    EXPECT_EQ(node->m_nSpecialHeuristics, set);
    EXPECT_EQ(node->m_nHeuristicStateWord, word);
    EXPECT_EQ(node.m_pContext->m_nReplyOrderingNesting, 0);
}

TEST(FFMReplyOrdering, MateInOneAfterTheReplyWeighsBeyondFifteenPlies) {
    // After a7-a6 White mates with Re8; the rule counts only above 15 plies
    // (Black to move: 16 against 14).
    TForcedMateNode deep("7k/p5pp/8/8/8/8/8/4R1K1", 16, SH_FINDFORCEDMATE);
    TForcedMateNode shallow("7k/p5pp/8/8/8/8/8/4R1K1", 14, SH_FINDFORCEDMATE);
    deep->m_shPliesAtRoot = shallow->m_shPliesAtRoot = 21;
    const int a = ScoreAfterOrdering(deep, Mv("a7", "a6"));
    const int b = ScoreAfterOrdering(shallow, Mv("a7", "a6"));
    EXPECT_EQ(a, std::min(126, b + 24));
}

} // namespace

namespace {

// A white pawn that can step or take onto a square diagonally in front of
// the black king from below.
TEST(FFMReplyOrdering, BlackKingShelterBelow) {
    const struct {
        const char* fen;
        bool expected;
    } rows[] = {
        {"8/8/8/8/8/4k3/3P4/K7", false},   // king too low
        {"8/8/8/4k3/8/3P4/8/K7", true},    // push d3-d4
        {"8/8/8/4k3/8/8/3P4/K7", true},    // double step d2-d4
        {"8/8/4k3/8/8/3P4/8/K7", false},   // d3 is too far below d5
        {"8/8/8/4k3/3n4/2P5/8/K7", true},  // c3 takes d4
        {"8/8/8/4k3/3n4/3P4/8/K7", false}, // d3 cannot push onto the knight
        {"8/8/8/4kb2/8/3P4/8/1K6", false}, // d3 pinned to its king by the f5 bishop
    };
    for (const auto& row : rows) {
        TestPosition tp(row.fen, 9);
        EXPECT_EQ(tp->TestBlackKingShelterBelow(), row.expected) << row.fen;
    }
}

} // namespace
