// The direct-mate problem file: it loads, and every stored answer of up to
// three moves is exactly the key set of the independent brute-force solver.
// The problems of four and five moves were checked against the same solver
// offline (about 0.03 s each in Release); they stay out of this test to keep
// it short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "support/brute_force_solver.h"

namespace {

const std::filesystem::path kDataFile =
    std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp";

struct TFileEntry {
    int m_nMoves = 0;
    std::string m_sPlacement;
};

// Number -> moves and FEN placement, read straight from the file text.
std::map<int, TFileEntry> ReadEntries() {
    std::ifstream in(kDataFile, std::ios::binary);
    std::map<int, TFileEntry> entries;
    std::string line;
    int current = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hash = line.find(" #");
        if (!line.empty() && line[0] >= '1' && line[0] <= '9' && hash != std::string::npos) {
            current = std::stoi(line.substr(0, hash));
            entries[current].m_nMoves = std::stoi(line.substr(hash + 2));
        } else if (const size_t fen = line.find("FEN: "); fen != std::string::npos && current >= 0) {
            entries[current].m_sPlacement = line.substr(fen + 5);
        }
    }
    return entries;
}

std::string AnswerText(const TChessMove& move) {
    brute_force::Move m{move.m_nFrom, move.m_nTo, uint8_t(move.m_nPromotion & 0x1F)};
    return brute_force::MoveText(m);
}

TEST(DirectMates, FileLoadsEveryProblemWithItsStipulationAndPosition) {
    const auto entries = ReadEntries();
    ASSERT_GE(entries.size(), 30u);
    TProblemMap problems;
    ASSERT_NO_THROW(LoadProblemFile(kDataFile, problems, false));
    ASSERT_EQ(problems.size(), entries.size());
    int withoutAnswer = 0;
    for (const auto& [number, entry] : entries) {
        ASSERT_TRUE(problems.count(number)) << "problem " << number;
        const TChessProblem& problem = *problems.at(number);
        EXPECT_EQ(problem.m_nProblemType, 1) << "problem " << number;
        EXPECT_EQ(problem.m_shPlies, 2 * entry.m_nMoves - 1) << "problem " << number;
        EXPECT_TRUE(problem.m_nOptionFlags & OF_ALLSOLUTIONS) << "problem " << number;
        if (problem.m_answerMoves.m_moves.empty()) ++withoutAnswer;
        const brute_force::Position own = brute_force::ParsePlacement(entry.m_sPlacement);
        for (int s = 0; s < 64; ++s)
            EXPECT_EQ(problem.m_pStartPosition->m_aSquares[s] & ~MARK, own.squares[s])
                << "problem " << number << " square " << s;
        // A legal problem position: Black, not to move, is not in check.
        EXPECT_FALSE(brute_force::InCheck(own, false)) << "problem " << number;
    }
    EXPECT_GE(withoutAnswer, 2);
}

TEST(DirectMates, AnswersOfUpToThreeMovesAreExactlyTheBruteForceKeys) {
    TProblemMap problems;
    ASSERT_NO_THROW(LoadProblemFile(kDataFile, problems, false));
    int checked = 0;
    for (const auto& [number, entry] : ReadEntries()) {
        if (entry.m_nMoves > 3) continue;
        ++checked;
        std::set<std::string> expected;
        for (const TChessMove& move : problems.at(number)->m_answerMoves.m_moves) expected.insert(AnswerText(move));
        const std::vector<std::string> keys = brute_force::FindKeys(entry.m_sPlacement, entry.m_nMoves);
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected) << "problem " << number;
        EXPECT_EQ(brute_force::MatesWithin(entry.m_sPlacement, entry.m_nMoves), !keys.empty()) << "problem " << number;
    }
    EXPECT_GT(checked, 0);
}

// The solver's own move generation against well-known move-path counts:
// castling on both wings, promotions and en passant.
TEST(DirectMates, BruteForceMoveGenerationMatchesKnownPathCounts) {
    struct Local {
        static uint64_t Paths(const brute_force::Position& p, int depth) {
            if (depth == 0) return 1;
            uint64_t n = 0;
            for (const brute_force::Move& m : brute_force::LegalMoves(p)) n += Paths(brute_force::MakeMove(p, m), depth - 1);
            return n;
        }
    };
    EXPECT_EQ(Local::Paths(brute_force::ParsePlacement("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R"), 3),
              97862u);
    EXPECT_EQ(Local::Paths(brute_force::ParsePlacement("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8"), 4), 43238u);
}

// A key that only works because of the solver's rules: stalemate is no mate,
// and a king or rook that moved in the search can no longer castle.
TEST(DirectMates, BruteForceRulesForStalemateAndCastling) {
    // Rg7 stalemates; nothing else mates in two.
    EXPECT_FALSE(brute_force::MatesWithin("7k/8/7K/8/8/8/8/6R1", 2));
    // 0-0 mates at once only while the king and rook stand unmoved.
    const auto keys = brute_force::FindKeys("4rkr1/4p1p1/8/8/8/8/8/4K2R", 1);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "e1g1"), keys.end());
    brute_force::Position p = brute_force::ParsePlacement("4rkr1/4p1p1/8/8/8/8/8/4K2R");
    p.unmoved &= uint8_t(~brute_force::kUnmovedH1);
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) EXPECT_NE(brute_force::MoveText(m), "e1g1");
}

} // namespace
