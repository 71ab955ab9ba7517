// The main scoring loop of the node move filter.
#include "search/node_filter_frame.h"

// Empty form until the loop is built: every move kept, in order.
int RunFilterMainLoop(TChessboard&, TNodeFilterFrame& f) { return f.nMoves; }
