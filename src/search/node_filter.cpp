// The node move filter: its frame and opening stages.
#include "search/node_filter.h"
#include "search/node_filter_frame.h"

// Empty form until the frame is built: the list as it came.
uint8_t TChessboard::FilterNodeMoves(uint8_t count, TChessMove*, uint8_t& decided, uint8_t& schedulerLevel, bool,
                                     uint8_t& relaxation) {
    decided = 0;
    schedulerLevel = 0;
    relaxation = 0;
    return count;
}
