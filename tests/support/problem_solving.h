// Problems made from a placement and solved through SolveProblem, with their
// keys as UCI texts ("e1g1" for castling), for the solver tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"

namespace testing_support {

inline std::string Uci(const TChessMove& m) {
    std::string t;
    for (uint8_t s : {m.m_nFrom, m.m_nTo}) {
        t += char('a' + FileOf(s));
        t += char('1' + RankOf(s));
    }
    switch (m.m_nPromotion & 0x1F) {
    case PK_QUEEN: return t + "q";
    case PK_ROOK: return t + "r";
    case PK_BISHOP: return t + "b";
    case PK_KNIGHT: return t + "n";
    default: return t;
    }
}

inline std::set<std::string> UciSet(const std::vector<TChessMove>& moves) {
    std::set<std::string> out;
    for (const TChessMove& m : moves) out.insert(Uci(m));
    return out;
}

inline std::set<std::string> UciSet(std::initializer_list<const char*> moves) { return {moves.begin(), moves.end()}; }

// One problem read from its ".cp" text, to be solved on the given threads;
// its solved-positions register writes no files.
inline std::shared_ptr<TChessProblem> MakeProblem(const std::string& placement, int moves, bool allSolutions = true,
                                                  int number = 1, int threads = 1) {
    const std::string text = "UTF-8\n\n" + std::to_string(number) + " #" + std::to_string(moves) +
                             (allSolutions ? " AllSolutions" : "") + "\n{\n\tFEN: " + placement + "\n}\n";
    TProblemMap problems;
    ParseProblemFileText(text, problems);
    auto problem = problems.begin()->second;
    problem->m_nThreads = uint8_t(threads);
    problem->m_solvedRegister.m_bNoFiles = 1;
    return problem;
}

inline std::vector<TChessMove> Solve(TChessProblem& problem, TSolveWindow* window = nullptr, bool consult = false,
                                     TSolveStatistics* statistics = nullptr) {
    std::vector<TChessMove> result;
    SolveProblem(problem, result, window, nullptr, consult, statistics, nullptr, 0, 0, nullptr);
    return result;
}

} // namespace testing_support
