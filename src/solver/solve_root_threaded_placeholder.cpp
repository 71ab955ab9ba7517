// Empty form of the threaded root driver until it is built: the problem is
// solved on the calling thread by the one-thread driver, with the arguments
// of a one-thread solve.
#include "platform/settings.h"
#include "solver/solve_root.h"

// Empty form until the threaded root driver is built: single-threaded.
template <int LogMoves, int WithWindow>
uint8_t SolveRootThreaded(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                          bool bAllowRenegotiation) {
    return SolveRoot<LogMoves>(pRoot, nPlies, pSolutions, false, bAllowRenegotiation,
                               ClearRegisterOnStartSolving.load() != 0, false, true, 1);
}

template uint8_t SolveRootThreaded<0, 0>(TChessboard*, int, std::vector<TChessMove>*, bool);
template uint8_t SolveRootThreaded<0, 1>(TChessboard*, int, std::vector<TChessMove>*, bool);
template uint8_t SolveRootThreaded<1, 0>(TChessboard*, int, std::vector<TChessMove>*, bool);
template uint8_t SolveRootThreaded<1, 1>(TChessboard*, int, std::vector<TChessMove>*, bool);
