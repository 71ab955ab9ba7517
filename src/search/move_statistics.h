// What each black reply at the root of the Black-defence analysis cost the
// search, so that the reply resisting longest can be named as Black's best
// try when every reply is mated.
#pragma once

#include <cstdint>
#include <vector>

#include "board/chessboard.h"

class TChessProblem;

// One reply that White was shown to mate.
struct TReplyStatistics {
    TChessMove m_move;
    int64_t m_nCost;         // growth of the problem's proof counter
    uint32_t m_nElapsedMs;   // 32-bit millisecond ticks, wrapping
    uint8_t m_bShortMate;    // mated quickly (known short mate or quicker-mate probe)
};
using TMoveStatistics = TReplyStatistics;

// The root's records in the order the replies were finished.
struct TReplyStatisticsList {
    std::vector<TReplyStatistics> m_records;
    uint8_t m_bCheckDuplicates = 0; // always 0: every finished measurement is appended
    TChessProblem* m_pProblem = nullptr;
};
using TMoveStatisticsList = TReplyStatisticsList;

// The measurement of one reply, from the moment it was made.
struct TReplyMeasurement {
    TChessMove m_move{0, 0, 0, 0};
    TChessProblem* m_pProblem = nullptr;
    TReplyStatisticsList* m_pList = nullptr;
    int64_t m_nCostAtStart = 0;
    uint32_t m_nTicksAtStart = 0;
    uint8_t m_bShortMate = 0;
    uint8_t m_bDone = 0;    // produces no record
    uint8_t m_bActive = 0;  // started and not finished

    void Start(const TChessMove& move, TReplyStatisticsList& list);
    // Appends the record unless the measurement is done; ends it either way.
    void Finish();
    // Ends it without a record (the reply was not shown to be mated).
    void Drop() { m_bActive = 0; }
};

// Stores the records in the problem's reply-cost map and, when the
// refutation list is empty, enters the best try there with its flag set.
// Releases the records.
void CommitMoveStatisticsToProblem(TReplyStatisticsList& list);
