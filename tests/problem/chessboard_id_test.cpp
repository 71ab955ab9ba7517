/*
 * Checks the compact id of a chessboard in both directions: squares to a bit string, bit string to
 * text of six bits per character, and back to 64 squares. Random positions cover the full round
 * trip, while small hand-built boards pin down the bit layout, the length limits and the cache
 * file names derived from the text. Refusals show up in two ways, which the tests keep apart: the
 * lower-level calls throw a std::string, and BoardFromIdText returns false.
 */
#include "problem/chessboard_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

namespace {

using testing_support::FillSquares;

// Copies out just the 64 square codes of a placement; `out` must have room for 64 bytes.
void SquaresOf(const char* fen, uint8_t* out) {
    TChessboard b{};
    FillSquares(b, fen);
    std::memcpy(out, b.m_aSquares, 64);
}

// Catches std::string alone, so an exception of another type passes through and fails the calling
// test.
std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::string& e) {
        return e;
    }
    return "";
}

// Random positions with two kings that are not next to each other, no pawn
// on the edge ranks and at most 32 men; the set-up refuses both kings in check.
bool RandomLegalPosition(std::mt19937& rng, TChessboard& b) {
    // Pawns take six of the fourteen entries, so they are drawn more often than other men. The
    // codes are one byte each, which lets sizeof below serve as the entry count.
    static const uint8_t kCodes[] = {WP, WP, WP, WN, WB, WR, WQ, BP, BP, BP, BN, BB, BR, BQ};
    // The caller passes a freshly declared board, so everything is cleared before single fields
    // are set.
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    std::uniform_int_distribution<int> square(0, 63);
    int wk = square(rng), bk = square(rng);
    if (KingDistance(wk, bk) < 2) return false;
    b.m_aSquares[wk] = WK;
    b.m_aSquares[bk] = BK;
    const int extra = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < extra; ++i) {
        int sq = square(rng);
        uint8_t code = kCodes[std::uniform_int_distribution<int>(0, sizeof(kCodes) - 1)(rng)];
        // An occupied square or a pawn on an edge rank uses up its turn without a new draw, so
        // `extra` is an upper bound. Masking with 0x1F leaves the kind of man, and one comparison
        // covers both colours.
        if (b.m_aSquares[sq] || ((code & 0x1F) == PK_PAWN && (RankOf(sq) == 0 || RankOf(sq) == 7))) continue;
        b.m_aSquares[sq] = code;
    }
    std::memset(b.m_aWatchedFigures, 255, 8);
    b.m_shPliesLeft = b.m_shPliesAtRoot = 1;
    return b.TrySetUpFromSquares(true);
}

TEST(ChessboardIdTest, RandomLegalPositionsRoundTripThroughText) {
    std::mt19937 rng(20240611);
    int tested = 0;
    while (tested < 2000) {
        TChessboard b;
        // Refused set-ups do not count towards the 2000.
        if (!RandomLegalPosition(rng, b)) continue;
        ++tested;
        int pieces = 0;
        for (uint8_t c : b.m_aSquares) pieces += c != 0;

        TChessboardId id(b.m_aSquares);
        // Each square costs one marker bit and each man four more code bits.
        ASSERT_EQ(id.m_shBitCount, 64 + 4 * pieces);
        const std::string text = ToAlphanum6(id);
        // Two kings need 72 bits, or 12 characters; 32 men need 192 bits, or 32 characters.
        ASSERT_GE(text.size(), 12u);
        ASSERT_LE(text.size(), 32u);

        TChessboardId parsed;
        ASSERT_TRUE(FromAlphanum6(parsed, text)) << text;
        // Parsing counts whole characters, so the padding is included: three men take 76 bits,
        // written as 13 characters and read back as 78.
        ASSERT_EQ(parsed.m_shBitCount, int(6 * text.size()));
        uint8_t decoded[64];
        parsed.ToBoard(decoded);
        ASSERT_EQ(0, std::memcmp(decoded, b.m_aSquares, 64)) << text;
        ASSERT_EQ(ToAlphanum6(TChessboardId(decoded)), text);

        uint8_t viaText[64];
        ASSERT_TRUE(BoardFromIdText(viaText, text));
        ASSERT_EQ(0, std::memcmp(viaText, b.m_aSquares, 64));
    }
}

TEST(ChessboardIdTest, EmptyBoardIsSixtyFourZeroBits) {
    uint8_t empty[64] = {};
    TChessboardId id(empty);
    EXPECT_EQ(id.m_shBitCount, 64);
    // 64 bits do not divide by six; the eleventh character holds the last four bits and two bits
    // of zero padding.
    EXPECT_EQ(ToAlphanum6(id), std::string(11, '0'));
}

TEST(ChessboardIdTest, TwoKingsInTheCorners) {
    uint8_t squares[64];
    SquaresOf("7k/8/8/8/8/8/8/K7", squares);
    TChessboardId id(squares);
    ASSERT_EQ(id.m_shBitCount, 72);
    // Bits are stored lowest first within each byte, so bit 67 is bit 3 of byte 8.
    auto bit = [&](int k) { return (id.m_aBits[k / 8] >> (k % 8)) & 1; };
    EXPECT_EQ(bit(0), 1);
    // Bits 1 to 4 are the white king's short code 0, and bits 5 to 66 are the markers of the 62
    // empty squares between the corners.
    for (int k = 1; k <= 66; ++k) EXPECT_EQ(bit(k), 0) << k;
    EXPECT_EQ(bit(67), 1);
    EXPECT_EQ(bit(68), 1); // short code 1: black king
    EXPECT_EQ(bit(69), 0);
    EXPECT_EQ(bit(70), 0);
    EXPECT_EQ(bit(71), 0);
    EXPECT_EQ(ToAlphanum6(id).size(), 12u);
}

TEST(ChessboardIdTest, EveryShortCodeDecodesToItsPiece) {
    uint8_t squares[64];
    // Pawns on the edge ranks are fine here, because the id records squares without judging the
    // position.
    SquaresOf("kqrbnp2/8/8/8/8/8/8/KQRBNP2", squares);
    uint8_t back[64];
    TChessboardId(squares).ToBoard(back);
    EXPECT_EQ(0, std::memcmp(back, squares, 64));
}

TEST(ChessboardIdTest, UnknownCodesAndOverflowAreRefused) {
    uint8_t squares[64] = {};
    squares[10] = 0xA2; // marked pawn: not a plain piece code
    EXPECT_EQ(ThrownText([&] { TChessboardId id(squares); }), "Unknown figure code");
    squares[10] = 0x43;
    EXPECT_EQ(ThrownText([&] { TChessboardId id(squares); }), "Unknown figure code");

    // 64 men fill the 320 bits exactly; one more bit overflows.
    uint8_t full[64];
    std::memset(full, WQ, 64);
    TChessboardId id(full);
    EXPECT_EQ(id.m_shBitCount, TChessboardId::kMaxBits);
    EXPECT_EQ(ThrownText([&] { id.AppendBit(false); }), "Exception in TChessboardId");
}

TEST(ChessboardIdTest, MalformedTextsAreRefused) {
    uint8_t squares[64];
    SquaresOf("7k/8/8/8/8/8/8/K7", squares);
    const std::string good = ToAlphanum6(TChessboardId(squares));
    uint8_t out[64];
    // The fill pattern reveals any write: a refused text must leave the output buffer untouched.
    std::memset(out, 0x77, 64);

    struct Case {
        std::string text;
        bool parses; // FromAlphanum6 accepts the characters
    };
    // Where `parses` is true the characters are valid and the refusal comes from decoding, so the
    // two functions must answer differently.
    const Case cases[] = {
        {good.substr(0, 5) + " " + good.substr(6), false},
        {good.substr(0, 5) + "-" + good.substr(6), false},
        {std::string("abc\0def", 7) + good, false},
        {good + "\xC3\xA9", false},
        {std::string(54, '0'), false}, // 324 bits: longer than the bit string
        {std::string(10, 'Z'), true},  // 60 bits end before the 64th square
        {"", true},
        {std::string(12, ')'), true}, // short code 15
    };
    for (const Case& c : cases) {
        TChessboardId id;
        EXPECT_EQ(FromAlphanum6(id, c.text), c.parses) << c.text;
        EXPECT_FALSE(BoardFromIdText(out, c.text)) << c.text;
        for (uint8_t v : out) ASSERT_EQ(v, 0x77);
    }

    TChessboardId shortId;
    // Ten characters give 60 empty squares, four short of a board.
    ASSERT_TRUE(FromAlphanum6(shortId, "0000000000"));
    EXPECT_EQ(ThrownText([&] { shortId.ToBoard(out); }), "Wrong chessboard id");
    TChessboardId badCode;
    ASSERT_TRUE(FromAlphanum6(badCode, std::string(12, ')')));
    EXPECT_EQ(ThrownText([&] { badCode.ToBoard(out); }), "Unknown figure short code");

    // A count that came from outside is never trusted beyond the 40 bytes.
    TChessboardId wild;
    wild.m_shBitCount = 30000;
    EXPECT_NO_THROW(ToAlphanum6(wild));
    wild.m_shBitCount = -5;
    EXPECT_EQ(ToAlphanum6(wild), "");
    EXPECT_EQ(ThrownText([&] { wild.ToBoard(out); }), "Wrong chessboard id");
}

TEST(ChessboardIdTest, TrailingBitsAfterTheLastSquareAreIgnored) {
    uint8_t squares[64];
    SquaresOf("7k/8/8/8/8/8/8/K7", squares);
    // The two extra characters add 12 bits to the 72 in use; decoding stops at the 64th square and
    // does not reach them.
    const std::string text = ToAlphanum6(TChessboardId(squares)) + "zz";
    uint8_t out[64];
    ASSERT_TRUE(BoardFromIdText(out, text));
    EXPECT_EQ(0, std::memcmp(out, squares, 64));
}

// The count may end inside the last piece's code bits: they read as they
// stand (0 past the count), so a text cut after the king's marker bit still
// gives the white king on h8.
TEST(ChessboardIdTest, CodeBitsPastTheCountReadAsTheyStand) {
    uint8_t squares[64];
    SquaresOf("7K/8/8/8/8/8/8/kR6", squares);
    // Three men take 76 bits. The a1 and b1 men fill bits 0 to 9, the 61 empty squares bits 10 to
    // 70, and the h8 marker is bit 71, the last bit of the twelfth character.
    const std::string full = ToAlphanum6(TChessboardId(squares));
    ASSERT_EQ(full.size(), 13u);
    uint8_t out[64];
    ASSERT_TRUE(BoardFromIdText(out, full.substr(0, 12)));
    EXPECT_EQ(0, std::memcmp(out, squares, 64));
}

TEST(ChessboardIdTest, Alphanum5AndCaseMask) {
    const uint8_t allSet = 0x1F, zero[2] = {};
    EXPECT_EQ(ToAlphanum5(&allSet, 5), "v");
    EXPECT_EQ(ToAlphanum5(zero, 10), "00");
    // Each letter gives one bit, set for upper case, first letter lowest: "aB" is binary 10, hence
    // 2. Six capitals fill one character with 31, written v, and carry a 1 into the next. Digits
    // and brackets give no bit.
    EXPECT_EQ(CaseMaskToAlphanum5("aB"), "2");
    EXPECT_EQ(CaseMaskToAlphanum5("ABCDEF"), "v1");
    EXPECT_EQ(CaseMaskToAlphanum5("a1(B)"), "2");
    EXPECT_EQ(CaseMaskToAlphanum5("123"), "");
    // 5000 letters would need 1000 characters; the result is cut at 255.
    EXPECT_EQ(CaseMaskToAlphanum5(std::string(5000, 'A')).size(), 255u);
}

TEST(ChessboardIdTest, FileNamesCarryTheCaseMask) {
    TChessboardId lower, upper;
    // The two texts differ only in the case of one letter, so the mask, 0 against 1, keeps the
    // file names distinct even where the file system ignores case.
    ASSERT_TRUE(FromAlphanum6(lower, "a0000000000b"));
    ASSERT_TRUE(FromAlphanum6(upper, "A0000000000b"));
    const auto a = GetLiChessCacheFileName(lower), b = GetLiChessCacheFileName(upper);
    EXPECT_EQ(a, std::filesystem::path("SavedTmpSyzygyData") / "a0000000000b.0.lichess");
    EXPECT_EQ(b, std::filesystem::path("SavedTmpSyzygyData") / "A0000000000b.1.lichess");

    uint8_t empty[64] = {};
    TChessboardId noLetters(empty);
    // A text without letters has an empty mask, which leaves two dots in a row.
    EXPECT_EQ(GetCspdbFileName(noLetters), std::filesystem::path("SolvedProblemsDB") / "00000000000..cspdb");
    EXPECT_EQ(GetCpdbFileName(noLetters), std::filesystem::path("SolvedProblemsDB") / "00000000000..cpdb");
}

} // namespace
