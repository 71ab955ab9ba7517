/*
 * Plays out the captures on one square, White (A) and Black (B) in turn, to find White's gain.
 * Both methods remove the men they use, so a record serves one evaluation.
 */
#include "precalc/exchange_lists.h"

#include <algorithm>

#include "board/chessboard.h"

namespace {

constexpr uint8_t kKingValue = 10;

// Index of the cheapest active entry (first of equal ones), or -1.
int FindCheapest(const TChessboard& b, const uint8_t* list, uint8_t count, uint8_t& value) {
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (list[i] >= 64) continue;
        const uint8_t v = g_aPieceValue[b.m_aSquares[list[i]] & 0x1F];
        if (best < 0 || v < value) {
            best = i;
            value = v;
        }
    }
    return best;
}

// The man behind the removed one becomes active.
void RemoveEntry(uint8_t* list, uint8_t& count, int i) {
    // Only the next entry is uncovered; one behind it stays hidden until that one goes too. A
    // pinned man keeps its 64 and stays inactive.
    if (i + 1 < count) list[i + 1] &= 0x7F;
    std::copy(list + i + 1, list + count, list + i);
    --count;
}

} // namespace

uint8_t TExchangeLists::PopCheapestAttackerB() {
    if (m_nCountB == 0) return 0;
    uint8_t value = 0;
    const int i = FindCheapest(*m_pBoard, m_aSquaresB, m_nCountB, value);
    if (i < 0 || (value == kKingValue && m_nCountA != 0)) return 0;
    RemoveEntry(m_aSquaresB, m_nCountB, i);
    return value;
}

uint8_t TExchangeLists::GetExchangeGain(uint8_t a) {
    if (m_nCountA == 0) return 0;
    if (m_nCountB == 0) return a;
    uint8_t c = 0;
    const int i = FindCheapest(*m_pBoard, m_aSquaresA, m_nCountA, c);
    if (i < 0 || c == kKingValue) return 0;
    const bool only = m_nCountA == 1;
    RemoveEntry(m_aSquaresA, m_nCountA, i);
    int loss;
    if (only) {
        loss = c;
    } else {
        const uint8_t d = PopCheapestAttackerB();
        // Men of 3 and 5 against one of 1, with a = 1: c = 3, the inner call returns 1, loss is 2
        // and the gain 0.
        loss = d == 0 ? 0 : std::max(0, int(c) - int(GetExchangeGain(d)));
    }
    return uint8_t(std::max(0, int(a) - loss));
}
