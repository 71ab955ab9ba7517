// The first pass of the node move filter.
#include "search/node_filter_frame.h"

// Empty form until the first pass is built: every move kept, in order.
int RunFilterFirstPass(TChessboard&, TNodeFilterFrame& f, bool& toMainPass) {
    toMainPass = false;
    return f.nMoves;
}
