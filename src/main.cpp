// Program entry. The window is not built yet, so the program runs headless:
// it checks that the problem file can be opened and runs a self-check of the
// position core (move-path counts from the initial array).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "board/chessboard.h"
#include "board/move_paths.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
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

} // namespace

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "myChessProblems.cp";
    std::printf("Quorvane (headless: the window and the problem-file reader are not built yet)\n");
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "Cannot open the problem file \"%s\".\n", file);
    } else {
        std::printf("Problem file: %s\n", file);
    }
    try {
        return SelfCheck();
    } catch (const ChessException& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
