#include "board/chess_types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/chessboard.h"

// also g_aPieceValues
const uint8_t g_aPieceValue[32] = {0, 10, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 3};
const uint8_t g_aEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

uint8_t g_aPieceCodeOfLetter[256];
uint8_t g_aLetterOfPieceCode[256];

namespace {

// Squares fall into 5 classes per file and per rank (0, 1, 2-5, 6, 7), which
// decide which knight jumps stay on the board: 25 rows in all.
constexpr int KnightClass(int coordinate) {
    return coordinate == 0 ? 0 : coordinate == 1 ? 1 : coordinate == 6 ? 3 : coordinate == 7 ? 4 : 2;
}

struct TKnightTables {
    std::array<uint8_t, 64> rows{};
    std::array<std::array<int8_t, 8>, 25> jumps{};
};

constexpr TKnightTables BuildKnightTables() {
    TKnightTables t{};
    constexpr int offsets[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    constexpr int df[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
    constexpr int dr[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
    // Representative coordinate of each class.
    constexpr int rep[5] = {0, 1, 3, 6, 7};
    for (int fc = 0; fc < 5; ++fc) {
        for (int rc = 0; rc < 5; ++rc) {
            int row = fc * 5 + rc;
            int n = 0;
            for (int i = 0; i < 8; ++i) {
                int f = rep[fc] + df[i], r = rep[rc] + dr[i];
                if (f >= 0 && f < 8 && r >= 0 && r < 8) t.jumps[row][n++] = int8_t(offsets[i]);
            }
            for (int i = n; i < 8; ++i) t.jumps[row][i] = t.jumps[row][n - 1];
        }
    }
    for (int sq = 0; sq < 64; ++sq) t.rows[sq] = uint8_t(KnightClass(sq & 7) * 5 + KnightClass(sq >> 3));
    return t;
}

constexpr TKnightTables kKnightTables = BuildKnightTables();

struct TLetterTablesInit {
    TLetterTablesInit() { InitPieceLetterTables(); }
};
const TLetterTablesInit g_letterTablesInit;

} // namespace

const uint8_t g_aKnightJumpRow[64] = {
#define KR(i) kKnightTables.rows[i]
    KR(0),  KR(1),  KR(2),  KR(3),  KR(4),  KR(5),  KR(6),  KR(7),  KR(8),  KR(9),  KR(10),
    KR(11), KR(12), KR(13), KR(14), KR(15), KR(16), KR(17), KR(18), KR(19), KR(20), KR(21),
    KR(22), KR(23), KR(24), KR(25), KR(26), KR(27), KR(28), KR(29), KR(30), KR(31), KR(32),
    KR(33), KR(34), KR(35), KR(36), KR(37), KR(38), KR(39), KR(40), KR(41), KR(42), KR(43),
    KR(44), KR(45), KR(46), KR(47), KR(48), KR(49), KR(50), KR(51), KR(52), KR(53), KR(54),
    KR(55), KR(56), KR(57), KR(58), KR(59), KR(60), KR(61), KR(62), KR(63),
#undef KR
};

const int8_t g_aKnightJumps[25][8] = {
#define KJ(r) {kKnightTables.jumps[r][0], kKnightTables.jumps[r][1], kKnightTables.jumps[r][2],   \
               kKnightTables.jumps[r][3], kKnightTables.jumps[r][4], kKnightTables.jumps[r][5],   \
               kKnightTables.jumps[r][6], kKnightTables.jumps[r][7]}
    KJ(0),  KJ(1),  KJ(2),  KJ(3),  KJ(4),  KJ(5),  KJ(6),  KJ(7),  KJ(8),
    KJ(9),  KJ(10), KJ(11), KJ(12), KJ(13), KJ(14), KJ(15), KJ(16), KJ(17),
    KJ(18), KJ(19), KJ(20), KJ(21), KJ(22), KJ(23), KJ(24),
#undef KJ
};

void InitPieceLetterTables() {
    std::memset(g_aPieceCodeOfLetter, 0, sizeof(g_aPieceCodeOfLetter));
    const char* letters = "KPBRQNkpbrqn";
    const uint8_t codes[12] = {WK, WP, WB, WR, WQ, WN, BK, BP, BB, BR, BQ, BN};
    for (int i = 0; i < 12; ++i) g_aPieceCodeOfLetter[uint8_t(letters[i])] = codes[i];

    for (int code = 0; code < 256; ++code) {
        char letter;
        switch (code & 0x3F) {
        case PK_KING: letter = 'K'; break;
        case PK_PAWN: letter = 'P'; break;
        case PK_BISHOP: letter = 'B'; break;
        case PK_ROOK: letter = 'R'; break;
        case PK_QUEEN: letter = 'Q'; break;
        case PK_KNIGHT: letter = 'N'; break;
        default: letter = 'E'; break;
        }
        if (code & 0x80) letter = char(letter - 'A' + 'a');
        g_aLetterOfPieceCode[code] = uint8_t(letter);
    }
}

uint8_t String2Square(const std::string& text) {
    if (text.size() >= 2) {
        char f = text[0];
        char r = text[1];
        if (f >= 'A' && f <= 'H') f = char(f - 'A' + 'a');
        if (f >= 'a' && f <= 'h' && r >= '1' && r <= '8') return SquareOf(f - 'a', r - '1');
    }
    throw std::runtime_error("Error in String2Square() " + text);
}

namespace {

// Moves put in place by counting: the orderings' scores lie within a few
// dozen values, apart from the extremes -128 and 127 (refuted and refused
// replies, scores clamped at either end), which get a count of their own.
// A count per score and one pass over the list sort it; equal scores keep
// their order.
void SortByCounting(TChessMove* first, int n, int lowest, int highest) {
    const int last = highest - lowest + 2; // the count of 127
    auto place = [&](int score) { return std::clamp(score - lowest + 1, 0, last); };
    uint16_t next[256];
    std::memset(next, 0, sizeof(uint16_t) * size_t(last + 1));
    for (int i = 0; i < n; ++i) ++next[place(first[i].m_nScore)];
    for (int k = 0, start = 0; k <= last; ++k) {
        const int count = next[k];
        next[k] = uint16_t(start);
        start += count;
    }
    TChessMove sorted[kMaxMoves];
    for (int i = 0; i < n; ++i) sorted[next[place(first[i].m_nScore)]++] = first[i];
    std::memcpy(first, sorted, sizeof(TChessMove) * size_t(n));
}

#if defined(__SSE2__)
// A list of 16 to 64 moves put in place by rank: a move's place is the count
// of smaller scores plus the count of equal scores before it, counted over
// sixteen lanes at once. The reply orderings sort lists of 20 to 40 moves at
// most nodes, where the insertion sort's branches went wrong at every step.
void SortByRank(TChessMove* first, int n) {
    alignas(16) int8_t scores[64];
    alignas(16) static constexpr int8_t kIndex[64] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
        44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < n; ++i) scores[i] = first[i].m_nScore;
    const int blocks = (n + 15) / 16;
    for (int i = n; i < blocks * 16; ++i) scores[i] = 127; // never smaller; equal ones come after
    __m128i lanes[4], index[4];
    for (int b = 0; b < blocks; ++b) {
        lanes[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(scores + 16 * b));
        index[b] = _mm_load_si128(reinterpret_cast<const __m128i*>(kIndex + 16 * b));
    }
    const __m128i zero = _mm_setzero_si128();
    TChessMove sorted[64];
    for (int i = 0; i < n; ++i) {
        const __m128i mine = _mm_set1_epi8(scores[i]), place = _mm_set1_epi8(int8_t(i));
        __m128i count = zero; // a lane counts at most one per block
        for (int b = 0; b < blocks; ++b) {
            const __m128i smaller = _mm_cmpgt_epi8(mine, lanes[b]);
            const __m128i equalBefore = _mm_and_si128(_mm_cmpeq_epi8(mine, lanes[b]), _mm_cmpgt_epi8(place, index[b]));
            count = _mm_sub_epi8(_mm_sub_epi8(count, smaller), equalBefore);
        }
        const __m128i sums = _mm_sad_epu8(count, zero);
        sorted[_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8))] = first[i];
    }
    std::memcpy(first, sorted, sizeof(TChessMove) * size_t(n));
}
#endif

} // namespace

void SortMovesByScore(TChessMove* first, TChessMove* last) {
    // By counting where the scores' range is narrow; else 16 to 64 moves by
    // rank where the processor compares sixteen scores at once, insertion
    // sort below 32 moves, merging of sorted runs above.
    // Stable and without allocation for lists up to the move-list capacity.
    const std::ptrdiff_t n = last - first;
    if (n < 2) return;
    if (n >= 8 && n <= kMaxMoves) {
        int lowest = 127, highest = -128; // of the scores between the extremes
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const int score = first[i].m_nScore;
            if (score == -128 || score == 127) continue;
            lowest = std::min(lowest, score);
            highest = std::max(highest, score);
        }
        if (lowest > highest) lowest = highest = 0;
        // A wide range costs more to count over than the sorts below.
        if (highest - lowest < 2 * n + 32) {
            SortByCounting(first, int(n), lowest, highest);
            return;
        }
    }
#if defined(__SSE2__)
    if (n >= 16 && n <= 64) {
        SortByRank(first, int(n));
        return;
    }
#endif
    auto insertionSort = [](TChessMove* a, TChessMove* b) {
        for (TChessMove* i = a + 1; i < b; ++i) {
            TChessMove m = *i;
            TChessMove* j = i;
            while (j > a && (j - 1)->m_nScore > m.m_nScore) {
                *j = *(j - 1);
                --j;
            }
            *j = m;
        }
    };
    if (n <= 32) {
        insertionSort(first, last);
        return;
    }
    if (n > kMaxMoves) {
        std::stable_sort(first, last, [](const TChessMove& a, const TChessMove& b) {
            return a.m_nScore < b.m_nScore;
        });
        return;
    }
    constexpr std::ptrdiff_t kRun = 16;
    for (std::ptrdiff_t i = 0; i < n; i += kRun) insertionSort(first + i, first + std::min(i + kRun, n));
    TChessMove buffer[kMaxMoves];
    for (std::ptrdiff_t width = kRun; width < n; width *= 2) {
        for (std::ptrdiff_t lo = 0; lo < n - width; lo += 2 * width) {
            std::ptrdiff_t mid = lo + width, hi = std::min(lo + 2 * width, n);
            std::merge(first + lo, first + mid, first + mid, first + hi, buffer,
                       [](const TChessMove& a, const TChessMove& b) { return a.m_nScore < b.m_nScore; });
            std::copy(buffer, buffer + (hi - lo), first + lo);
        }
    }
}

namespace {

// Insert and Contains of both square lists: `squares` holds `count` entries.
uint8_t* InsertSquare(uint8_t* squares, uint8_t& count, uint8_t square) {
    for (int i = 0; i < count; ++i)
        if (squares[i] == square) return &squares[i];
    squares[count] = square;
    return &squares[count++];
}

bool ContainsSquare(const uint8_t* squares, uint8_t count, uint8_t square) {
    for (int i = 0; i < count; ++i)
        if (squares[i] == square) return true;
    return false;
}

} // namespace

uint8_t* TSquareList::Insert(uint8_t square) { return InsertSquare(m_aSquares, m_nCount, square); }

bool TSquareList::Contains(uint8_t square) const { return ContainsSquare(m_aSquares, m_nCount, square); }

TSquareList& TSquareList::Merge(const TSquareList& other) {
    if (m_nCount == 0) {
        *this = other;
        return *this;
    }
    for (int i = 0; i < other.m_nCount; ++i)
        if (!Contains(other.m_aSquares[i])) m_aSquares[m_nCount++] = other.m_aSquares[i];
    return *this;
}

uint8_t* TSquareList64::Insert(uint8_t square) { return InsertSquare(m_aSquares, m_nCount, square); }

bool TSquareList64::Contains(uint8_t square) const { return ContainsSquare(m_aSquares, m_nCount, square); }

TMoveWithByte& PackMoveWithByte(TMoveWithByte& out, const TChessMove& move, uint8_t byte) {
    out.m_move = move;
    out.m_nByte = byte;
    return out;
}

TSquareBytePair& PairFromSquareAndByte(TSquareBytePair& out, const TMoveWithByte& record) {
    out.m_nSquare = record.m_move.m_nFrom;
    out.m_nByte = record.m_nByte;
    return out;
}

bool IsSquareBetween(uint8_t square, uint8_t a, uint8_t b) {
    if (a == b) return false;
    int xf = FileOf(square), xr = RankOf(square);
    int af = FileOf(a), ar = RankOf(a), bf = FileOf(b), br = RankOf(b);
    if (ar == br) return xr == ar && xf > std::min(af, bf) && xf < std::max(af, bf);
    if (af == bf) return xf == af && xr > std::min(ar, br) && xr < std::max(ar, br);
    if (AreOnDiagonal(a, b))
        return AreOnDiagonal(square, a) && AreOnDiagonal(square, b) && xf > std::min(af, bf) &&
               xf < std::max(af, bf);
    return false;
}

bool AreSquaresOnSameDiagonal(uint8_t square, uint16_t pair) {
    int8_t d1 = int8_t(square - uint8_t(pair & 0xFF));
    int8_t d2 = int8_t(square - uint8_t(pair >> 8));
    return (d1 % 9 == 0 && d2 % 9 == 0) || (d1 % 7 == 0 && d2 % 7 == 0);
}

void TChessboard::FlipBoardAndSwapColours() {
    uint8_t flipped[64];
    for (int sq = 0; sq < 64; ++sq) {
        uint8_t c = m_aSquares[sq];
        flipped[SquareOf(FileOf(sq), 7 - RankOf(sq))] = c ? uint8_t((c & 0x7F) + 0x40) : 0;
    }
    std::memcpy(m_aSquares, flipped, 64);
}
