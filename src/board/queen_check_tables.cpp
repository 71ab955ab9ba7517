#include "board/queen_check_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/chess_types.h"

namespace {

uint16_t s_aIndex[4096];
uint8_t s_aLists[kQueenCheckListBytes];

constexpr int8_t kRayFileStep[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int8_t kRayRankStep[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

} // namespace

const uint8_t* BuildCheckSquareTable() {
    std::vector<uint8_t> scratch(65536, 0);
    size_t used = 0;
    // Lists in the order queen square, then king square.
    for (int q = 0; q < 64; ++q) {
        for (int k = 0; k < 64; ++k) {
            if (KingDistance(k, q) <= 1) {
                s_aIndex[k * 64 + q] = kQueenCheckNoList;
                continue;
            }
            const bool aligned = AreAligned(k, q);
            const int towardFile = Sign(FileOf(k) - FileOf(q));
            const int towardRank = Sign(RankOf(k) - RankOf(q));
            s_aIndex[k * 64 + q] = uint16_t(used | (aligned ? kQueenCheckAligned : 0));
            const size_t countAt = used++;
            for (int ray = 0; ray < 8; ++ray) {
                const int df = kRayFileStep[ray], dr = kRayRankStep[ray];
                // Along the king's own line the queen only moves within it.
                if (aligned && df * towardRank == dr * towardFile) continue;
                bool first = true;
                for (int f = FileOf(q) + df, r = RankOf(q) + dr; IsOnBoard(f, r);
                     f += df, r += dr) {
                    const int s = SquareOf(f, r);
                    if (!AreAligned(s, k)) continue;
                    scratch[used++] = uint8_t(s + (first ? kQueenCheckRayStart : 0));
                    first = false;
                }
            }
            scratch[countAt] = uint8_t(used - countAt - 1);
        }
    }
    // The lists go into a fixed array of their known size: any other size
    // would write past it or leave part of it unfilled.
    if (used != size_t(kQueenCheckListBytes)) {
        std::fprintf(stderr, "queen check tables: %zu bytes instead of %d\n", used,
                     kQueenCheckListBytes);
        std::abort();
    }
    std::memcpy(s_aLists, scratch.data(), used);
    return s_aLists;
}

const uint16_t (&g_aQueenCheckSquareIndex)[4096] = s_aIndex; // also g_aQueenCheckOffsets
// also g_pQueenCheckSquares
const uint8_t* const g_aQueenCheckSquareLists = BuildCheckSquareTable();
