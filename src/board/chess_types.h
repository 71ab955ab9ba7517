// Squares, piece codes, moves and the small value types shared by the whole engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

// A square is 0..63 with a1 = 0, h8 = 63: square = 8 * rank + file.
constexpr uint8_t kNoSquare = 255;
constexpr int kMaxMoves = 248;     // capacity of one position's move list
constexpr int kBoardStackSize = 600; // positions per search thread

inline constexpr uint8_t SquareOf(int file, int rank) { return uint8_t(rank * 8 + file); }
inline constexpr int FileOf(int square) { return square & 7; }
inline constexpr int RankOf(int square) { return square >> 3; }
inline constexpr bool IsOnBoard(int file, int rank) {
    return unsigned(file) < 8u && unsigned(rank) < 8u;
}
// 0 for the dark squares (a1), 1 for the light ones.
inline constexpr int SquareColour(int square) { return (square + (square >> 3)) & 1; }
inline constexpr int Sign(int v) { return (v > 0) - (v < 0); }
inline int KingDistance(int a, int b) {
    int df = std::abs(FileOf(a) - FileOf(b));
    int dr = std::abs(RankOf(a) - RankOf(b));
    return df > dr ? df : dr;
}
inline bool IsKnightJump(int a, int b) {
    return std::abs(FileOf(a) - FileOf(b)) * std::abs(RankOf(a) - RankOf(b)) == 2;
}
// Same file, rank or diagonal (a square is aligned with itself).
inline bool AreAligned(int a, int b) {
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    return df == 0 || dr == 0 || df == dr || df == -dr;
}
inline bool AreOnDiagonal(int a, int b) {
    int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    return df == dr || df == -dr;
}
inline bool AreOnFileOrRank(int a, int b) {
    return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b);
}

// Piece codes: colour bit 0x40 (White) or 0x80 (Black) with the kind.
enum : uint8_t {
    PK_KING = 1,
    PK_PAWN = 2,
    PK_BISHOP = 4,
    PK_ROOK = 8,
    PK_QUEEN = 12,
    PK_KNIGHT = 16,
};
enum : uint8_t {
    WHITE = 0x40,
    BLACK = 0x80,
    MARK = 0x20, // set-up mark (a blocked black pawn is 0xA2)
    WK = 0x41,
    WP = 0x42,
    WB = 0x44,
    WR = 0x48,
    WQ = 0x4C,
    WN = 0x50,
    BK = 0x81,
    BP = 0x82,
    BB = 0x84,
    BR = 0x88,
    BQ = 0x8C,
    BN = 0x90,
};
inline constexpr bool IsWhitePiece(uint8_t c) { return (c & 0x40) != 0; }
inline constexpr bool IsBlackPiece(uint8_t c) { return (c & 0x80) != 0; }
// A black pawn, whether or not the set-up marked it blocked (0xA2).
inline constexpr bool IsBlackPawnKind(uint8_t c) { return (c & 0x9F) == 0x82; }
// A pawn of the colour of `pawn` (WP or BP), marked blocked (0x20) or not.
inline constexpr bool IsPawnKindOf(uint8_t c, uint8_t pawn) { return (c & 0xDF) == pawn; }
inline constexpr bool IsWhiteDiagonalSlider(uint8_t c) { return (c & 0x44) == 0x44; }
inline constexpr bool IsWhiteStraightSlider(uint8_t c) { return (c & 0x48) == 0x48; }
inline constexpr bool IsBlackDiagonalSlider(uint8_t c) { return (c & 0x84) == 0x84; }
inline constexpr bool IsBlackStraightSlider(uint8_t c) { return (c & 0x88) == 0x88; }

// Indexes of TChessboard::m_aPieceCounts: White at even places, Black at odd.
enum : int {
    PC_WQ = 0,
    PC_BQ = 1,
    PC_WR = 2,
    PC_BR = 3,
    PC_WB = 4,
    PC_BB = 5,
    PC_WN = 6,
    PC_BN = 7,
    PC_WP = 8,
    PC_BP = 9,
};
// Index of the white count of a piece kind (add 1 for Black); -1 for the king or no kind.
inline constexpr int CountIndexOfKind(uint8_t kind) {
    switch (kind) {
    case PK_QUEEN: return PC_WQ;
    case PK_ROOK: return PC_WR;
    case PK_BISHOP: return PC_WB;
    case PK_KNIGHT: return PC_WN;
    case PK_PAWN: return PC_WP;
    default: return -1;
    }
}
// Count index of one of the twelve exact piece codes; -1 for kings and anything else.
inline constexpr int CountIndexOfCode(uint8_t code) {
    if (code & MARK) return -1;
    int base = CountIndexOfKind(code & 0x1F);
    if (base < 0 || (code & 0xC0) == 0 || (code & 0xC0) == 0xC0) return -1;
    return base + ((code & 0x80) ? 1 : 0);
}

// Indexes of TChessboard::m_aWhitePieceSquares.
enum : int {
    WPS_ROOK1 = 0,
    WPS_ROOK2 = 1,
    WPS_BISHOP1 = 2,
    WPS_BISHOP2 = 3,
    WPS_KNIGHT1 = 4,
    WPS_KNIGHT2 = 5,
    WPS_QUEEN = 6,
};

// The 4-byte move. Byte 2: promotion kind in bits 0-4, cut-off mark 0x20,
// root-filter mark 0x80. Byte 3: the score, overwritten with the en passant
// flag when the move is made. from == to is a pass.
struct TChessMove {
    uint8_t m_nFrom;
    uint8_t m_nTo;
    uint8_t m_nPromotion;
    int8_t m_nScore;

    uint8_t PromotionKind() const { return m_nPromotion & 0x1F; }
    bool IsNull() const { return m_nFrom == m_nTo; }
};
static_assert(sizeof(TChessMove) == 4);
static_assert(std::is_trivially_copyable_v<TChessMove>);

constexpr uint8_t kCutOffMark = 0x20;
constexpr uint8_t kRootFilterMark = 0x80;

inline TChessMove MakeMove(uint8_t from, uint8_t to, uint8_t promotion = 0) {
    return TChessMove{from, to, promotion, 0};
}

// Same from, to and promotion kind; the score byte and the marks are ignored.
inline bool IsSameMove(const TChessMove& a, const TChessMove& b) {
    return a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo && a.PromotionKind() == b.PromotionKind();
}
inline bool IsDifferentMove(const TChessMove& a, const TChessMove& b) { return !IsSameMove(a, b); }

// Up to 23 squares and a count; callers keep within the capacity.
struct TSquareList {
    uint8_t m_aSquares[23];
    uint8_t m_nCount;

    uint8_t* Insert(uint8_t square);
    bool Contains(uint8_t square) const;
    TSquareList& Clear() {
        m_nCount = 0;
        return *this;
    }
    TSquareList& Merge(const TSquareList& other);
};
static_assert(sizeof(TSquareList) == 24);

struct TSquareList64 {
    uint8_t m_aSquares[64];
    uint8_t m_nCount;

    uint8_t* Insert(uint8_t square);
    bool Contains(uint8_t square) const;
    // The first listed square at the least king distance from the square (the list is not empty).
    uint8_t FindNearestSquare(uint8_t square) const;
    TSquareList64& Clear() {
        m_nCount = 0;
        return *this;
    }
};

// {move, byte} record of the reply ordering.
struct TMoveWithByte {
    TChessMove m_move;
    uint8_t m_nByte;
};
struct TSquareBytePair {
    uint8_t m_nSquare;
    uint8_t m_nByte;
};
TMoveWithByte& PackMoveWithByte(TMoveWithByte& out, const TChessMove& move, uint8_t byte);
TSquareBytePair& PairFromSquareAndByte(TSquareBytePair& out, const TMoveWithByte& record);

// Read-only tables.
extern const uint8_t g_aPieceValue[32];
// Rank of a kind for the king's capture during a discovered check
// (board/immediate_capture_evaluation.cpp).
extern const uint8_t g_aPieceRank[32];
extern const uint8_t g_aEdgeDistance[8];
extern uint8_t g_aPieceCodeOfLetter[256];
extern uint8_t g_aLetterOfPieceCode[256];
// Knight jumps: per square a row index into 25 rows of 8 offsets (the last
// valid offset repeated to fill the row).
extern const uint8_t g_aKnightJumpRow[64];
extern const int8_t g_aKnightJumps[25][8];

// Fills the letter tables; run once at program start (a static initialiser
// also runs it, so the tables are ready before main).
void InitPieceLetterTables();

// "e2" -> 12; throws std::runtime_error("Error in String2Square() " + text).
uint8_t String2Square(const std::string& text);

// Ascending by the signed score byte. Equal scores keep their list order,
// which keeps every search reproducible.
void SortMovesByScore(TChessMove* first, TChessMove* last);

inline bool AlwaysTrue() { return true; }

// Strictly between a and b on one rank, file or diagonal.
bool IsSquareBetween(uint8_t square, uint8_t a, uint8_t b);
// Arithmetic diagonal test against the two squares packed in pair (low, high byte).
bool AreSquaresOnSameDiagonal(uint8_t square, uint16_t pair);
