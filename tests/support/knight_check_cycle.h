// The knight check cycle the FindForcedMate tests play (Nf7+ Kg8 Nh6+ Kh8,
// four times) and a recorder of the search nodes entered after it.
#pragma once

#include <vector>

#include "search/ffm_search.h"
#include "support/test_position.h"

namespace testing_support {

// Plays the cycle from the test's position; null when a move does not play
// or a White move gives no check.
inline TChessboard* PlayKnightCheckCycle(TestPosition& tp) {
    TChessboard* x = &*tp;
    static const char* const kLine[2][4] = {{"h6", "f7", "h8", "g8"}, {"f7", "h6", "g8", "h8"}};
    for (int cycle = 0; cycle < 4; ++cycle)
        for (const auto& m : kLine) {
            x = tp.Play(*x, Mv(m[0], m[1]));
            if (!x || x->m_nBlackChecker == kNoSquare) return nullptr;
            x = tp.Play(*x, Mv(m[2], m[3]));
            if (!x) return nullptr;
        }
    return x;
}

// Each search node entered: its variant and the context's kind at entry.
struct TKindEntry {
    TFFMVariant variant;
    uint8_t contextKind;
};

inline std::vector<TKindEntry>& KindEntries() {
    static std::vector<TKindEntry> entries;
    return entries;
}

// Records every node entered while it lives.
class TKindEntryRecorder {
public:
    TKindEntryRecorder() {
        KindEntries().clear();
        g_pfnFFMNodeEntryHook = &Record;
    }
    ~TKindEntryRecorder() { g_pfnFFMNodeEntryHook = nullptr; }
    TKindEntryRecorder(const TKindEntryRecorder&) = delete;
    TKindEntryRecorder& operator=(const TKindEntryRecorder&) = delete;

private:
    static void Record(const TChessboard& b, const TFFMVariant& v, uint16_t) {
        KindEntries().push_back({v, b.m_pContext->m_nFFMKind});
    }
};

} // namespace testing_support
