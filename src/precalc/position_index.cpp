// Position index schemes: half-board (types with pawns, the white king
// mirrored onto files a-d), triangle (no pawns, the white king brought into
// a1-d1-d4) and custom (blockades: only the free men carry digits).
#include <algorithm>
#include <array>
#include <cstring>

#include "board/chessboard.h"
#include "precalc/global_register.h"

namespace {

// The place in this list is the white king's digit in triangle indexes, and decoding reads the
// same list backwards from digit to square. Reordering it would change the meaning of every
// triangle index.
constexpr uint8_t kTriangleSquares[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};
// Triangle number of a square of the a1-d1-d4 triangle, 255 elsewhere.
constexpr auto kTriangleNumber = [] {
    std::array<uint8_t, 64> t{};
    t.fill(255);
    for (uint8_t i = 0; i < 10; ++i) t[kTriangleSquares[i]] = i;
    return t;
}();

// Swaps file and rank, a reflection in the a1-h8 diagonal: b1 (1) becomes a2 (8).
inline uint8_t Transpose(uint8_t s) { return uint8_t((s & 7) << 3 | s >> 3); }

inline void SortSmall(uint8_t* a, unsigned n) {
    for (unsigned i = 1; i < n; ++i)
        for (unsigned j = i; j > 0 && a[j - 1] > a[j]; --j) std::swap(a[j - 1], a[j]);
}

// The squares of the type's men in letter order: the n-th letter of a run
// takes the n-th man of its kind from a1 upwards. Runs at every probe, so the
// board is read eight squares at a time and empty rows are skipped.
inline void CollectLetterSquares(const TChessboard& board, const uint8_t* letterCodes, unsigned letters,
                                 uint8_t* squares) {
    // A letter whose man is not on the board keeps square 0, so the caller still gets a defined
    // index.
    uint8_t taken[8] = {};
    for (unsigned i = 0; i < letters; ++i) squares[i] = 0;
    for (int row = 0; row < 8; ++row) {
        uint64_t word;
        std::memcpy(&word, board.m_aSquares + row * 8, 8);
        while (word) {
            // The lowest set bit lies in the first occupied byte, which on a little-endian host is
            // the lowest square. A man on c1 sets bits somewhere in 16 to 23, and the shift by 3
            // gives 2.
            const int byte = __builtin_ctzll(word) >> 3;
            word &= ~(uint64_t(0xFF) << (byte * 8));
            const int s = row * 8 + byte;
            const uint8_t code = board.m_aSquares[s];
            // Kings carry no letter here; EncodeOrdinary takes them from the board's king squares.
            if ((code & 0x1F) == PK_KING) continue;
            for (unsigned i = 0; i < letters; ++i) {
                if (letterCodes[i] != code) continue;
                // Starts at the first letter with this code and steps past those already filled,
                // so equal letters must stand side by side. A man beyond the number of its letters
                // is ignored.
                unsigned run = i;
                while (run < letters && letterCodes[run] == code && taken[run]) ++run;
                if (run < letters && letterCodes[run] == code) {
                    squares[run] = uint8_t(s);
                    taken[run] = 1;
                }
                break;
            }
        }
    }
}

} // namespace

// Builds a mixed-radix number: the letters from left to right are the highest digits, then comes
// the black king, and the white king is lowest. DecodeOrdinary peels the digits off in the reverse
// order, so a change of radix or order here must be made there too.
uint64_t TGlobalRegister::EncodeOrdinary(const TChessboard& board, bool bTriangle) const {
    uint8_t squares[8];
    const unsigned letters = m_nLetters;
    CollectLetterSquares(board, m_aLetterCodes, letters, squares);
    uint8_t wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    uint8_t flip = 0;
    bool transpose = false;
    // XOR with 7 mirrors the files, taking a king on g1 (6) to b1 (1). XOR with 56 below mirrors
    // the ranks.
    if (FileOf(wk) >= 4) flip ^= 7;
    if (bTriangle) {
        if (RankOf(wk) >= 4) flip ^= 56;
        const uint8_t reduced = wk ^ flip;
        // Decided on the king after mirroring. A king on a3 has file 0 and rank 2, so the board is
        // transposed and he lands on c1. A king on the diagonal needs no transposing, so a
        // position and its reflection in that diagonal keep separate indexes.
        transpose = FileOf(reduced) < RankOf(reduced);
    }
    // The flip must come first, because the need to transpose was judged on the flipped king.
    // Every man goes through the same map, which keeps their relations intact.
    auto map = [&](uint8_t s) {
        s ^= flip;
        return transpose ? Transpose(s) : s;
    };
    wk = map(wk);
    bk = map(bk);
    for (unsigned i = 0; i < letters; ++i) squares[i] = map(squares[i]);
    uint64_t piecePart = 0;
    for (unsigned i = 0; i < letters;) {
        const CMappingCombinationIndexIntoSetBase* group =
            m_bGroupsIndexed && i < m_apGroupMappings.size() ? m_apGroupMappings[i].get() : nullptr;
        if (group) {
            const unsigned k = m_anGroupSizes[i];
            // The squares were collected in ascending order, and only mirroring can disturb it:
            // b1, c1 become g1, f1. Sorting restores one order per set of squares, so equal men
            // yield one index whichever came first.
            if (flip || transpose) SortSmall(squares + i, k);
            piecePart = piecePart * m_anGroupCombinations[i] + group->GetIndexOfSet(squares + i);
            i += k;
        } else if (m_abIsPawn[i]) {
            // Pawns stand on the second to seventh ranks only, so a2 (8) maps to 0 and h7 (55) to
            // 47.
            piecePart = piecePart * 48 + uint8_t(squares[i] - 8);
            ++i;
        } else {
            piecePart = piecePart * 64 + squares[i];
            ++i;
        }
    }
    // 640 is 64 black king squares times 10 triangle squares. With the black king on h8 and the
    // white on d4 the low part is 63 * 10 + 9 = 639, its maximum.
    if (bTriangle) return piecePart * 640 + uint64_t(bk) * 10 + kTriangleNumber[wk];
    // The white king has 32 squares, four files on eight ranks. On c2 his digit is 1 * 4 + 2 = 6.
    return (piecePart * 64 + bk) * 32 + uint64_t(RankOf(wk)) * 4 + uint64_t(FileOf(wk));
}

// Gives the place of a man's digit in an ordinary index: letters first, then the black king, then
// the white. With three letters the kings get slots 3 and 4. The answer 255 means no single slot:
// a custom type, more than six letters, or a code that is absent or repeated.
uint8_t TGlobalRegister::GetIndexSlotOfMan(uint8_t code) const {
    const unsigned letters = m_nLetters;
    if (letters > 6 || !m_setFixedSquares.empty()) return 255;
    if (code == BK) return uint8_t(letters);
    if (code == WK) return uint8_t(letters + 1);
    uint8_t slot = 255;
    for (unsigned i = 0; i < letters; ++i)
        if (m_aLetterCodes[i] == code) {
            if (slot != 255) return 255;
            slot = uint8_t(i);
        }
    return slot;
}

uint64_t TGlobalRegister::PositionToIndexHalfBoard(const TChessboard& board) const {
    return EncodeOrdinary(board, false);
}

uint64_t TGlobalRegister::PositionToIndexTriangle(const TChessboard& board) const {
    return EncodeOrdinary(board, true);
}

// Types with fixed squares go to the custom scheme, since mirroring the board would move the fixed
// men off their squares.
uint64_t TGlobalRegister::GetPositionIndexHalfBoard(const TChessboard& board) const {
    return m_setFixedSquares.empty() ? EncodeOrdinary(board, false) : GetPositionIndexCustom(board);
}

uint64_t TGlobalRegister::GetPositionIndexTriangle(const TChessboard& board) const {
    return m_setFixedSquares.empty() ? EncodeOrdinary(board, true) : GetPositionIndexCustom(board);
}

// Undoes EncodeOrdinary from the lowest digit upwards. It sets the squares and king coordinates
// and, with bLists, the white piece squares; other board fields keep their old values. After a
// false result the board may be half filled and must not be used.
template <bool bLists>
bool TGlobalRegister::DecodeOrdinary(uint64_t index, TChessboard& board, bool bTriangle) const {
    std::memset(board.m_aSquares, 0, 64);
    uint8_t wk;
    uint64_t rest;
    if (bTriangle) {
        wk = kTriangleSquares[index % 10];
        rest = index / 10;
    } else {
        // Index digit 6 gives file 2 and rank 1, which is c2.
        wk = SquareOf(int(index % 4), int(index / 4 % 8));
        rest = index / 32;
    }
    const uint8_t bk = uint8_t(rest % 64);
    rest /= 64;
    // A distance below 2 covers both neighbouring kings and two kings on one square, neither of
    // which is a position.
    if (KingDistance(wk, bk) < 2) return false;
    board.m_aSquares[wk] = WK;
    board.m_aSquares[bk] = BK;
    board.m_nWhiteKingFile = int8_t(FileOf(wk));
    board.m_nWhiteKingRank = int8_t(RankOf(wk));
    board.m_nBlackKingFile = int8_t(FileOf(bk));
    board.m_nBlackKingRank = int8_t(RankOf(bk));
    const unsigned letters = m_nLetters;
    uint8_t squares[8];
    // The first letter was encoded as the highest digit, so the letters come out last to first.
    for (int i = int(letters) - 1; i >= 0; --i) {
        int first = i;
        // A group's mapping is stored only at its first letter, so from any later one the search
        // walks back over equal letters until it meets a mapping.
        if (m_bGroupsIndexed)
            while (first > 0 && m_sType[size_t(first) - 1] == m_sType[size_t(i)] && !m_apGroupMappings[size_t(first)])
                --first;
        const CMappingCombinationIndexIntoSetBase* group = m_bGroupsIndexed ? m_apGroupMappings[size_t(first)].get()
                                                                            : nullptr;
        // Checks that the group found really reaches letter i; otherwise this letter has a digit
        // of its own.
        if (group && first + m_anGroupSizes[size_t(first)] - 1 >= i) {
            const unsigned k = m_anGroupSizes[size_t(first)];
            const uint64_t combinations = m_anGroupCombinations[size_t(first)];
            const uint8_t* row = group->GetSetByIndex(rest % combinations);
            rest /= combinations;
            const uint8_t offset = m_abIsPawn[first] ? 8 : 0;
            for (unsigned j = 0; j < k; ++j) squares[unsigned(first) + j] = uint8_t(row[j] + offset);
            // Together with the loop's own decrement this goes on with the letter just before the
            // group.
            i = first;
        } else if (m_abIsPawn[i]) {
            squares[i] = uint8_t(rest % 48 + 8);
            rest /= 48;
        } else {
            squares[i] = uint8_t(rest % 64);
            rest /= 64;
        }
    }
    // An index beyond the type's last one stands for no position.
    if (rest != 0) return false;
    // The kings are already on the board, so this rejects a man standing on a king as well as two
    // men on one square.
    for (unsigned i = 0; i < letters; ++i) {
        if (board.m_aSquares[squares[i]]) return false;
        board.m_aSquares[squares[i]] = m_aLetterCodes[i];
    }
    if constexpr (bLists) {
        // Counts rooks, bishops and knights met so far. The second and any later man of a kind
        // share the second slot, so the last one met stays there.
        uint8_t seen[3] = {};
        for (unsigned i = 0; i < letters; ++i) {
            int slot;
            switch (m_aLetterCodes[i]) {
            case WR: slot = WPS_ROOK1 + std::min<int>(seen[0]++, 1); break;
            case WB: slot = WPS_BISHOP1 + std::min<int>(seen[1]++, 1); break;
            case WN: slot = WPS_KNIGHT1 + std::min<int>(seen[2]++, 1); break;
            case WQ: slot = WPS_QUEEN; break;
            default: continue;
            }
            board.m_aWhitePieceSquares[slot] = squares[i];
        }
    }
    return true;
}

bool TGlobalRegister::IndexToPositionHalfBoard(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<true>(index, board, false);
}
bool TGlobalRegister::IndexToPositionTriangle(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<true>(index, board, true);
}
bool TGlobalRegister::IndexToPositionHalfBoardNoLists(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<false>(index, board, false);
}
bool TGlobalRegister::IndexToPositionTriangleNoLists(uint64_t index, TChessboard& board) const {
    return DecodeOrdinary<false>(index, board, true);
}
bool TGlobalRegister::IndexToPositionHalfBoardOrCustom(uint64_t index, TChessboard& board) const {
    return m_setFixedSquares.empty() ? DecodeOrdinary<false>(index, board, false) : DecodeCustom(index, board);
}
bool TGlobalRegister::IndexToPositionTriangleOrCustom(uint64_t index, TChessboard& board) const {
    return m_setFixedSquares.empty() ? DecodeOrdinary<false>(index, board, true) : DecodeCustom(index, board);
}

// ---- Custom scheme ----

namespace {

// Reads a square name such as e4 at pos, and gives kNoSquare when the text ends too soon or the
// name lies off the board.
uint8_t SquareAt(const std::string& text, size_t pos) {
    if (pos + 1 >= text.size()) return kNoSquare;
    const int file = text[pos] - 'a', rank = text[pos + 1] - '1';
    return IsOnBoard(file, rank) ? SquareOf(file, rank) : kNoSquare;
}

uint8_t CodeOfCustomLetter(char letter) {
    if (letter == 'K') return WK;
    if (letter == 'k') return BK;
    return g_aPieceCodeOfLetter[uint8_t(letter)];
}

// A free letter of a custom type string: its man and, for a ranged pawn, the
// top of its range and the radix of its digit (0 for other letters).
struct TFreeLetter {
    char m_cLetter;
    uint8_t m_nTop;
    uint64_t m_nRadix;
};

// Reads the free part; false when a range is malformed or there are more
// letters than the scheme can hold.
bool ReadFreeLetters(const std::string& type, const std::set<int8_t>& fixed, TFreeLetter* out, unsigned& count) {
    count = 0;
    for (size_t i = 0; i < type.size() && type[i] != '+'; ++i) {
        if (count == 16) return false;
        TFreeLetter& l = out[count++];
        l = {type[i], kNoSquare, 0};
        // A range takes four characters after its letter, as in p(e7), so the final step of 4
        // lands on the closing bracket and the loop moves past it.
        if (i + 1 < type.size() && type[i + 1] == '(') {
            l.m_nTop = SquareAt(type, i + 2);
            if (l.m_nTop == kNoSquare || i + 4 >= type.size() || type[i + 4] != ')') return false;
            l.m_nRadix = 1;
            // Counts the squares from the top downwards until a fixed one blocks the file. With
            // top e5 (36) and e3 (20) fixed, e5 and e4 count and the radix is 2.
            // GetPositionIndexCustom repeats this count, and the two must agree or indexes will
            // not decode.
            for (int s = l.m_nTop - 8; s > 0 && !fixed.count(int8_t(s)); s -= 8) ++l.m_nRadix;
            i += 4;
        }
    }
    return true;
}

} // namespace

uint8_t TGlobalRegister::GetCustomLetterSquare(const TChessboard& board, unsigned letterPos) const {
    if (letterPos >= m_sType.size()) return kNoSquare;
    const char letter = m_sType[letterPos];
    if (letter == 'K') return board.WhiteKingSquare();
    if (letter == 'k') return board.BlackKingSquare();
    // Equal letters right before this one (ranges skipped) take the earlier men.
    unsigned skip = 0;
    for (int i = int(letterPos) - 1; i >= 0; --i) {
        // From the closing bracket of p(e7), going back 3 and then the loop's 1 reaches the letter
        // p.
        if (m_sType[size_t(i)] == ')') {
            i -= 3;
            continue;
        }
        if (m_sType[size_t(i)] != letter) break;
        ++skip;
    }
    if (letter == 'p') {
        // Pawns are counted file by file from the seventh rank down, the order in which the type
        // string lists their ranges, so each pawn meets its own range. Fixed pawns carry no digit
        // and are passed over.
        for (int file = 0; file < 8; ++file)
            for (int rank = 6; rank >= 1; --rank) {
                const int s = SquareOf(file, rank);
                if (!IsBlackPawnKind(board.m_aSquares[s]) || m_setFixedSquares.count(int8_t(s))) continue;
                if (skip == 0) return uint8_t(s);
                --skip;
            }
        return kNoSquare;
    }
    const uint8_t code = CodeOfCustomLetter(letter);
    for (int s = 0; s < 64; ++s) {
        if (board.m_aSquares[s] != code) continue;
        if (skip == 0) return uint8_t(s);
        --skip;
    }
    return kNoSquare;
}

// Walks the free part of the type string, up to the first plus sign. A ranged pawn uses the length
// of its range as radix, any other letter the number of squares that are not fixed.
uint64_t TGlobalRegister::GetPositionIndexCustom(const TChessboard& board) const {
    const uint64_t squares = 64 - m_setFixedSquares.size();
    uint64_t index = 0;
    for (size_t i = 0; i < m_sType.size() && m_sType[i] != '+'; ++i) {
        const uint8_t s = GetCustomLetterSquare(board, unsigned(i));
        if (i + 1 < m_sType.size() && m_sType[i + 1] == '(') {
            const uint8_t top = SquareAt(m_sType, i + 2);
            uint64_t radix = 1;
            for (int t = int(top) - 8; top != kNoSquare && t > 0 && !m_setFixedSquares.count(int8_t(t)); t -= 8)
                ++radix;
            // The digit is the number of steps down from the top: with top e6 (44), a pawn on e4
            // (28) gets 16 / 8 = 2.
            const uint64_t digit = s <= top && top != kNoSquare ? uint64_t(top - s) / 8 : 0;
            index = index * radix + digit;
            i += 4;
        } else {
            // The remap numbers the squares without gaps and holds 255 for those left out. Such a
            // square, or a man not found, counts as digit 0.
            const uint8_t compact = s < 64 && m_pSquareRemap ? m_pSquareRemap[s] : 0;
            index = index * squares + (compact == 255 ? 0 : compact);
        }
    }
    return index;
}

bool TGlobalRegister::DecodeCustom(uint64_t index, TChessboard& board) const {
    std::memset(board.m_aSquares, 0, 64);
    if (!m_pSquareRemap) return false;
    TFreeLetter letters[16];
    unsigned count;
    if (!ReadFreeLetters(m_sType, m_setFixedSquares, letters, count)) return false;
    // Inverts the remap, from compact number back to square. Only entries below the count of free
    // squares are filled, which is the range that the remainder below can produce.
    uint8_t squareOfCompact[64];
    for (int s = 0; s < 64; ++s)
        if (m_pSquareRemap[s] != 255) squareOfCompact[m_pSquareRemap[s]] = uint8_t(s);
    const uint64_t squares = 64 - m_setFixedSquares.size();
    // Must precede the loop, which divides by this number.
    if (squares == 0) return false;
    for (int i = int(count) - 1; i >= 0; --i) {
        const TFreeLetter& l = letters[i];
        uint8_t s;
        if (l.m_nRadix) {
            s = uint8_t(l.m_nTop - 8 * (index % l.m_nRadix));
            index /= l.m_nRadix;
        } else {
            s = squareOfCompact[index % squares];
            index /= squares;
        }
        board.m_aSquares[s] = CodeOfCustomLetter(l.m_cLetter);
    }
    // Has to run before the fixed men are placed: afterwards a free man on a fixed square could no
    // longer be told from the fixed one.
    for (int8_t s : m_setFixedSquares)
        if (s >= 0 && s < 64 && board.m_aSquares[s]) return false;
    TSquareList placed{};
    return PlaceFixedMen(board.m_aSquares, placed);
}
