// Empty form of the FindForcedMate root until that search is built: nothing
// is proven.
#include "search/ffm_candidates.h"

// Empty form until the FindForcedMate root is built: it proves nothing.
template <int Verify, int LogMoves> uint8_t DispatchFindMateFFMRoot(TChessboard*) {
    return 0;
}

template uint8_t DispatchFindMateFFMRoot<-1, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<0, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<1, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<-1, 1>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<0, 1>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<1, 1>(TChessboard*);
