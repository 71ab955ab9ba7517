// Empty form of a node-filter service that a later issue builds: the common
// neighbours of two squares are taken as not all covered.
#include "search/reply_tests_b.h"

bool AreCommonNeighboursCoveredByWhite(const TChessboard&, int8_t, int8_t, int8_t, int8_t) { return false; }
