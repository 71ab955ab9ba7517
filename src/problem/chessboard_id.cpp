/*
 * Packs the 64 squares of a board into a variable-length bit string, turns that string into
 * six-bit text and back, and builds cache and database file names from the text. The constructor
 * and FromAlphanum6 fill an id through AppendBit; ToBoard and ToAlphanum6 read it through BitAt,
 * with the count clamped first. Each stage stores the lowest bit first, so writer and reader must
 * change together. Inner failures are thrown as exceptions, which FromAlphanum6 and
 * BoardFromIdText turn into false.
 */
#include "problem/chessboard_id.h"

#include <cstring>

#include "board/chess_types.h"

namespace {

// The position in this table is the 4-bit short code stored in ids, and so in texts and file
// names. Reordering it would make existing ones decode to other pieces.
constexpr uint8_t kCodeOfShortCode[12] = {WK, BK, WP, BP, WQ, BQ, WR, BR, WB, BB, WN, BN};

int ShortCodeOf(uint8_t code) {
    for (int i = 0; i < 12; ++i)
        if (kCodeOfShortCode[i] == code) return i;
    return -1;
}

constexpr char kAlphabet6[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ()";

// Inverse of kAlphabet6, written out by hand: 'a' gives 10 and 'A' gives 36. Both must change
// together.
int ValueOfAlphanum6(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 36;
    if (c == '(') return 62;
    if (c == ')') return 63;
    return -1;
}

// The count as stored may come from a file: never read past the 40 bytes.
int UsableBitCount(const TChessboardId& id) {
    int n = id.m_shBitCount;
    if (n < 0) return 0;
    return n > TChessboardId::kMaxBits ? TChessboardId::kMaxBits : n;
}

// Does no range check: k must lie in 0 to kMaxBits - 1.
int BitAt(const TChessboardId& id, int k) { return (id.m_aBits[k >> 3] >> (k & 7)) & 1; }

// The text "aB3c" has letters a, B, c, so its mask bits are 0, 1, 0, value 2, and the name becomes
// "aB3c.2" plus the extension.
std::filesystem::path NameWithCaseMask(const char* folder, const TChessboardId& id, const char* extension) {
    const std::string text = ToAlphanum6(id);
    return std::filesystem::path(folder) / (text + "." + CaseMaskToAlphanum5(text) + extension);
}

} // namespace

void TChessboardId::Clear() {
    m_shBitCount = 0;
    std::memset(m_aBits, 0, sizeof(m_aBits));
}

TChessboardId::TChessboardId(const uint8_t* squares) {
    Clear();
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = squares[sq];
        if (code == 0) {
            // Counting alone writes the 0 bit, because Clear has already zeroed the buffer.
            ++m_shBitCount;
            continue;
        }
        const int shortCode = ShortCodeOf(code);
        if (shortCode < 0) throw std::string("Unknown figure code");
        if (m_shBitCount / 8 >= kByteCount) throw std::string("Exception in TChessboardId");
        AppendBit(true);
        // WP has short code 2, so it is written as 1, 0, 1, 0, 0. With 64 pieces this takes 64 * 5
        // = 320 bits, exactly kMaxBits.
        for (int b = 0; b < 4; ++b) AppendBit(((shortCode >> b) & 1) != 0);
    }
}

void TChessboardId::AppendBit(bool bit) {
    if (m_shBitCount < 0 || m_shBitCount >= kMaxBits) throw std::string("Exception in TChessboardId");
    // Bits are only ever set here, so a 0 bit relies on the buffer being zero past the count.
    if (bit) m_aBits[m_shBitCount >> 3] |= uint8_t(1u << (m_shBitCount & 7));
    ++m_shBitCount;
}

void TChessboardId::ToBoard(uint8_t* out) const {
    const int count = UsableBitCount(*this);
    int pos = 0;
    for (int sq = 0; sq < 64; ++sq) {
        // Running out of bits before the last square is an error, so an empty id does not decode
        // to an empty board.
        if (pos >= count) throw std::string("Wrong chessboard id");
        if (!BitAt(*this, pos)) {
            out[sq] = 0;
            ++pos;
            continue;
        }
        // The code bits are read as they stand, also past the count; past
        // the 40 bytes they read as 0 rather than beyond the buffer.
        int shortCode = 0;
        for (int b = 0; b < 4; ++b) {
            const int k = pos + 1 + b;
            if (k < kMaxBits) shortCode |= BitAt(*this, k) << b;
        }
        // Four bits can hold 0 to 15, but only 0 to 11 name a piece.
        if (shortCode > 11) throw std::string("Unknown figure short code");
        out[sq] = kCodeOfShortCode[shortCode];
        pos += 5;
    }
}

// An id read back from text can differ from its source, as its count is a multiple of 6: 68 bits
// become 12 characters, then 72 bits.
bool TChessboardId::operator==(const TChessboardId& other) const {
    return m_shBitCount == other.m_shBitCount && std::memcmp(m_aBits, other.m_aBits, sizeof(m_aBits)) == 0;
}

std::string ToAlphanum6(const TChessboardId& id) {
    const int count = UsableBitCount(id);
    std::string text;
    text.reserve(std::size_t((count + 5) / 6));
    for (int start = 0; start < count; start += 6) {
        int value = 0;
        // The last group may be short; its absent bits stay 0. Bits 1, 0, 1, 0, 0, 0 give 1 + 4 =
        // 5, the character '5'.
        for (int b = 0; b < 6 && start + b < count; ++b) value |= BitAt(id, start + b) << b;
        if (value > 63) throw std::string("Error in ToAlphanum6");
        text += kAlphabet6[value];
    }
    return text;
}

bool FromAlphanum6(TChessboardId& id, std::string_view text) {
    id.Clear();
    try {
        for (char c : text) {
            const int value = ValueOfAlphanum6(c);
            if (value < 0) return false;
            // 53 characters fill 318 bits; a 54th makes AppendBit throw, which ends in false.
            for (int b = 0; b < 6; ++b) id.AppendBit(((value >> b) & 1) != 0);
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool BoardFromIdText(uint8_t* out, std::string_view text) {
    try {
        TChessboardId id;
        if (!FromAlphanum6(id, text)) return false;
        // ToBoard writes squares as it goes, so a local board keeps a half-decoded result out of
        // the caller's buffer.
        uint8_t squares[64];
        id.ToBoard(squares);
        std::memcpy(out, squares, sizeof(squares));
        return true;
    } catch (...) {
        return false;
    }
}

std::string ToAlphanum5(const uint8_t* bits, std::size_t bitCount) {
    static constexpr char kAlphabet5[] = "0123456789abcdefghijklmnopqrstuv";
    constexpr std::size_t kMaxChars = 255;
    std::size_t groups = (bitCount + 4) / 5;
    // Bits after the first 1275 are dropped.
    if (groups > kMaxChars) groups = kMaxChars;
    std::string text;
    text.reserve(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        unsigned value = 0;
        for (std::size_t b = 0; b < 5; ++b) {
            const std::size_t k = 5 * g + b;
            // Bits past the count read as 0 rather than past the caller's buffer.
            if (k < bitCount) value |= unsigned((bits[k >> 3] >> (k & 7)) & 1) << b;
        }
        if (value > 31) throw std::string("Error in ToAlphanum5");
        text += kAlphabet5[value];
    }
    return text;
}

std::string CaseMaskToAlphanum5(std::string_view text) {
    constexpr std::size_t kMaxLetters = 255 * 5;
    uint8_t mask[(kMaxLetters + 7) / 8] = {};
    std::size_t letters = 0;
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // Digits and parentheses take no mask bit, as they have no case.
        if (!upper && !(c >= 'a' && c <= 'z')) continue;
        if (letters == kMaxLetters) break;
        if (upper) mask[letters >> 3] |= uint8_t(1u << (letters & 7));
        ++letters;
    }
    // An empty board's text is eleven '0' characters, so its file name has two dots in a row.
    if (letters == 0) return std::string();
    return ToAlphanum5(mask, letters);
}

std::filesystem::path GetLiChessCacheFileName(const TChessboardId& id) {
    return NameWithCaseMask("SavedTmpSyzygyData", id, ".lichess");
}

std::filesystem::path GetCspdbFileName(const TChessboardId& id) {
    return NameWithCaseMask("SolvedProblemsDB", id, ".cspdb");
}

// Shares its folder with GetCspdbFileName; only the extension separates the two files of one
// position.
std::filesystem::path GetCpdbFileName(const TChessboardId& id) {
    return NameWithCaseMask("SolvedProblemsDB", id, ".cpdb");
}
