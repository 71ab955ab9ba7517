// A small static exchange on one square: the attackers of both sides as the
// attacker lists give them (square, square + 64 for a pinned attacker, bit 7
// for one hidden behind the entry before it), each side always taking back
// with its cheapest active man.
#pragma once

#include <cstdint>

class TChessboard;

struct TExchangeLists {
    const TChessboard* m_pBoard;
    uint8_t m_aSquaresA[35]; // the side that recaptures in GetExchangeGain (White)
    uint8_t m_nCountA;
    uint8_t m_aSquaresB[35]; // the other side (Black)
    uint8_t m_nCountB;

    // Value of B's cheapest active attacker, removed from B; 0 when there is
    // none, or when it is the king and A still has attackers.
    uint8_t PopCheapestAttackerB();
    // A's net gain from taking the man of value `a` on the square, never
    // negative.
    uint8_t GetExchangeGain(uint8_t a);
    // The immediate-capture evaluation's names for the two steps.
    uint8_t TakeLeastValuableBlackCapturer() { return PopCheapestAttackerB(); }
    uint8_t EvaluateWhiteRecapture(uint8_t a) { return GetExchangeGain(a); }
};

// The immediate-capture evaluation's name for the same record.
using TExchangeRecord = TExchangeLists;
