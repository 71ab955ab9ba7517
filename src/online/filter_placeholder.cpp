// Empty form of the tablebase answer cache until the client is built.
#include "solver/root_filter.h"

// Empty form: no answer is cached.
const TLiChessAnswer* FindLiChessAnswer(const TChessboard*) {
    return nullptr;
}
