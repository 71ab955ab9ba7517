// Conditions inside White's forced-mate candidate generators: the kind-5
// threat stage gives way to the wider plain threat stage in long problems
// close to the root, captures near the black king join kinds 5 and up only
// when the context asks for them, and promotions join when White has few
// officers. Each row has a twin where the condition turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TSetting {
    int kind;
    int plies;
    int pliesAtRoot;
    bool capturesNearKing;
};

std::vector<std::string> Candidates(const char* fen, const TSetting& s) {
    TestPosition tp(fen, s.plies);
    tp->m_shPliesAtRoot = uint16_t(s.pliesAtRoot);
    tp->m_pContext->m_bFFMAddCapturesNearKing = s.capturesNearKing;
    TChessMove moves[kMaxMoves];
    const uint8_t n = tp->GenerateFFMCandidatesByKind(uint8_t(s.kind), moves, false);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(MoveText(moves[i]));
    return texts;
}

bool Lists(const std::vector<std::string>& list, const char* move) {
    return std::find(list.begin(), list.end(), move) != list.end();
}

// Queen, rook and bishop, and a knight in one row only; Black's king far off.
constexpr const char* kOfficers = "8/1P6/8/7k/8/8/8/QRBNK3";

struct TStageCase {
    const char* name;
    int plies;
    int pliesAtRoot;
    bool wide; // the kind-5 list is the kind-6 one
};

void PrintTo(const TStageCase& c, std::ostream* os) { *os << c.name; }

const TStageCase kStageCases[] = {
    {"long problem at the root", 23, 23, true},
    {"long problem, five plies down", 18, 23, true},
    {"long problem, six plies down", 17, 23, false},
    {"shorter problem at the root", 22, 22, false},
};

class FfmKindFiveStageTest : public ::testing::TestWithParam<TStageCase> {};

TEST_P(FfmKindFiveStageTest, WideStageCloseToTheRootOfLongProblems) {
    const TStageCase& c = GetParam();
    const auto five = Candidates(kOfficers, {5, c.plies, c.pliesAtRoot, false});
    const auto six = Candidates(kOfficers, {6, c.plies, c.pliesAtRoot, false});
    EXPECT_EQ(five == six, c.wide);
    // The kind-5 stage itself lists fewer threats here.
    if (!c.wide) {
        EXPECT_LT(five.size(), six.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmKindFiveStageTest, ::testing::ValuesIn(kStageCases));

struct TConditionCase {
    const char* name;
    const char* fen; // White to move
    TSetting setting;
    const char* move;
    bool listed;
};

void PrintTo(const TConditionCase& c, std::ostream* os) { *os << c.name; }

const TConditionCase kConditionCases[] = {
    // The f6 knight, two squares from the king and unguarded, is taken only
    // when the context asks for captures near the king, and only from kind 5.
    {"capture near the king asked", "7k/8/5n2/8/4N3/8/8/K7", {5, 9, 9, true}, "e4f6", true},
    {"capture near the king not asked", "7k/8/5n2/8/4N3/8/8/K7", {5, 9, 9, false}, "e4f6", false},
    {"capture near the king, kind 4", "7k/8/5n2/8/4N3/8/8/K7", {4, 9, 9, true}, "e4f6", false},
    {"capture near the king, kind 9", "7k/8/5n2/8/4N3/8/8/K7", {9, 9, 9, true}, "e4f6", true},
    // Promotion b8=Q: no queen, or a queen with two officers, lists it; a
    // queen with three officers does not (kind 3 lists no plain threat).
    {"promotion without a queen", "8/1P6/8/7k/8/8/8/K7", {3, 9, 9, false}, "b7b8q", true},
    {"promotion, queen and two officers", "8/1P6/8/7k/8/8/8/QRB1K3", {3, 9, 9, false}, "b7b8q", true},
    {"promotion, queen and three officers", kOfficers, {3, 9, 9, false}, "b7b8q", false},
};

class FfmGeneratorConditionTest : public ::testing::TestWithParam<TConditionCase> {};

TEST_P(FfmGeneratorConditionTest, MoveListedWhenTheConditionHolds) {
    const TConditionCase& c = GetParam();
    EXPECT_EQ(Lists(Candidates(c.fen, c.setting), c.move), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmGeneratorConditionTest, ::testing::ValuesIn(kConditionCases));

} // namespace
