// Program entry. The window is not built yet, so the program runs headless:
// it reads the problem file and lists its problems, and runs a self-check of
// the position core (move-path counts from the initial array).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/chessboard.h"
#include "board/move_paths.h"
#include "problem/chess_exception.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

int SelfCheck() {
    static const char kInitial[64 + 1] = "RNBQKBNRPPPPPPPP"
                                         "................................"
                                         "pppppppprnbqkbnr";
    TChessProblem problem;
    TChessboard root{};
    for (int sq = 0; sq < 64; ++sq) {
        char c = kInitial[sq];
        root.m_aSquares[sq] = c == '.' ? 0 : g_aPieceCodeOfLetter[uint8_t(c)];
    }
    std::memset(root.m_aWatchedFigures, 255, sizeof(root.m_aWatchedFigures));
    root.m_pProblem = &problem;
    root.m_shPliesLeft = root.m_shPliesAtRoot = 11;
    auto context = std::make_unique<TSearchContext>(&root);
    root.m_pContext = context.get();
    root.SetUpFromSquares(true);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t nodes = CountMovePaths(root, 4);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Position core self-check: %llu move paths of 4 plies from the initial array (%s), %.0f paths/s\n",
                (unsigned long long)nodes, nodes == 197281 ? "correct" : "WRONG", seconds > 0 ? nodes / seconds : 0.0);
    return nodes == 197281 ? 0 : 1;
}

// Lists the problems of the file: number, stipulation, position, description.
int ListProblems(const char* file) {
    TProblemMap problems;
    try {
        LoadProblemFile(file, problems, false);
    } catch (const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    std::printf("%zu problems in %s\n", problems.size(), file);
    for (const auto& [number, problem] : problems) {
        std::string stipulation = problem->m_nProblemType == 4 ? "game"
                                  : problem->m_nProblemType == 2 ? "s#" + std::to_string(problem->m_shPlies / 2)
                                                                 : "#" + std::to_string((problem->m_shPlies + 1) / 2);
        const TChessboard* start = problem->GetStartPosition();
        std::printf("%d %s  %s  %s\n", number, stipulation.c_str(), start ? ToFENString(*start, true).c_str() : "",
                    WideToUtf8(problem->GetDescription()).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "myChessProblems.cp";
    std::printf("Quorvane (headless: the window is not built yet)\n");
    // A register that fills up during a long analysis autosaves itself.
    InstallAutoSaveHook();
    int result = ListProblems(file);
    try {
        result |= SelfCheck();
    } catch (const ChessException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    return result;
}
