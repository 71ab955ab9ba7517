/*
 * Converts single moves between TChessMove records and long notation, and orders such records by
 * their score byte. MoveToText is told the moving piece and whether it captures, while
 * MoveToTextOnBoard works both out from the squares before the move; they share the castling test
 * and WriteSquares. ParseMoveText goes the other way and reports bad input by throwing. Nothing is
 * kept between calls.
 */
#include "problem/move_notation.h"

#include <cstdio>
#include <cstring>

#include "problem/chess_exception.h"
#include "problem/text_utils.h"

namespace {

constexpr const char* kEmptyString = "Empty string";
constexpr const char* kImproperLength = "Improper string length";
constexpr const char* kImproperDescription = "Improper full description of move";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "e2-e4" or "e2:e4" and the promotion letter; the caller has checked the squares.
char* WriteSquares(char* p, uint8_t from, uint8_t to, char separator, uint8_t promotionKind) {
    *p++ = char('a' + FileOf(from));
    *p++ = char('1' + RankOf(from));
    *p++ = separator;
    *p++ = char('a' + FileOf(to));
    *p++ = char('1' + RankOf(to));
    if (promotionKind) *p++ = PieceKindLetter(promotionKind);
    *p = '\0';
    return p;
}

// Both scores are widened to int before the subtraction, so the difference cannot overflow. The
// reading decides the order: bytes 0xFF and 1 give -1 - 1 = -2 when signed, but 255 - 1 = 254 when
// unsigned.
int ScoreDifference(const void* a, const void* b, bool bUnsigned) {
    const auto* x = static_cast<const TChessMove*>(a);
    const auto* y = static_cast<const TChessMove*>(b);
    if (bUnsigned) return int(uint8_t(x->m_nScore)) - int(uint8_t(y->m_nScore));
    return int(x->m_nScore) - int(y->m_nScore);
}

} // namespace

int CompareMovesByScore(const void* a, const void* b) { return ScoreDifference(a, b, false); }

int CompareMovesByScoreUnsigned(const void* a, const void* b) { return ScoreDifference(a, b, true); }

int CompareMovesBySignedScore(const TChessMove& a, const TChessMove& b) { return ScoreDifference(&a, &b, false); }

// The mask drops the colour bits, so a board code can be passed as it stands. An empty square,
// code 0, ends in the default.
char PieceKindLetter(uint8_t kind) {
    switch (kind & 0x1F) {
    case PK_KING: return 'K';
    case PK_BISHOP: return 'B';
    case PK_ROOK: return 'R';
    case PK_QUEEN: return 'Q';
    case PK_KNIGHT: return 'N';
    case PK_PAWN: return ' ';
    default: return 'E';
    }
}

uint8_t FigureLetterToKindOrZero(char letter) {
    switch (letter) {
    case 'K': case 'k': return PK_KING;
    case 'P': case 'p': return PK_PAWN;
    case 'B': case 'b': case 'G': case 'g': return PK_BISHOP;
    case 'R': case 'r': case 'W': case 'w': return PK_ROOK;
    case 'Q': case 'q': case 'H': case 'h': return PK_QUEEN;
    case 'N': case 'n': case 'S': case 's': return PK_KNIGHT;
    default: return 0;
    }
}

uint8_t FigureLetterToKind(char letter) {
    uint8_t kind = FigureLetterToKindOrZero(letter);
    if (!kind) throw std::string("Unknown figure letter: ") + letter;
    return kind;
}

namespace {

// Only the king's step from e1 or e8 to the c- or g-file of that rank is
// written as castling; any other long king move keeps its squares: an answer
// such as Kb6-h7 read from a file would otherwise be saved as "0-0".
bool IsCastlingShape(uint8_t from, uint8_t to) {
    // Files 4, 6 and 2 are e, g and c. The piece is not tested here, so the caller must know that
    // a king moves: a rook going e1-g1 has the same shape.
    return FileOf(from) == 4 && (RankOf(from) == 0 || RankOf(from) == 7) && RankOf(from) == RankOf(to) &&
           (FileOf(to) == 6 || FileOf(to) == 2);
}

} // namespace

void MoveToText(const TChessMove& move, char* text, uint8_t movingPiece, bool bCapture) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    // Equal squares are tested before the range, so even a pair above 63 is written as "-".
    if (from == to) {
        std::strcpy(text, "-");
        return;
    }
    if (from > 63 || to > 63) {
        text[0] = '\0';
        return;
    }
    const uint8_t promotion = move.m_nPromotion & 0x1F;
    const uint8_t kind = movingPiece & 0x1F;
    char* p = text;
    // A promotion suppresses the leading letter whatever movingPiece holds. The two letters
    // therefore never meet, and the longest text is six characters, which fits kMoveTextSize with
    // its terminator.
    if (!promotion && kind != PK_PAWN) {
        if (kind == PK_KING && IsCastlingShape(from, to)) {
            std::strcpy(text, FileOf(to) == 6 ? "0-0" : "0-0-0");
            return;
        }
        *p++ = PieceKindLetter(kind);
    }
    WriteSquares(p, from, to, bCapture ? ':' : '-', promotion);
}

void MoveToTextOnBoard(const TChessMove& move, char* text, const uint8_t* squares) {
    char local[kMoveTextOnBoardSize];
    char* out = text ? text : local;
    const uint8_t from = move.m_nFrom, to = move.m_nTo;
    const uint8_t promotion = move.m_nPromotion & 0x1F;
    if (from > 63 || to > 63) {
        out[0] = '\0';
    } else if (!squares) {
        WriteSquares(out, from, to, '-', promotion);
    } else {
        const uint8_t piece = squares[from];
        const uint8_t kind = piece & 0x1F;
        if (kind == PK_KING && (piece & (WHITE | BLACK)) && IsCastlingShape(from, to)) {
            // On one rank the c-file has the lower square number, so to < from tells long
            // castling: e1 is 4, c1 is 2 and g1 is 6.
            std::strcpy(out, to < from ? "0-0-0" : "0-0");
        } else {
            // A pawn that changes file onto an empty square can only be capturing en passant, so
            // the move gets ':' although nothing stands on its target.
            const bool enPassant = kind == PK_PAWN && FileOf(from) != FileOf(to) && !squares[to];
            const char separator = squares[to] || enPassant ? ':' : '-';
            char* p = out;
            if (kind != PK_PAWN) *p++ = PieceKindLetter(kind);
            WriteSquares(p, from, to, separator, promotion);
        }
    }
    if (!text) std::fputs(out, stdout);
}

void ParseMoveText(TChessMove& move, const std::string& input, bool bWhiteToMove) {
    if (input.empty()) throw ChessException(kEmptyString);
    const std::string text =
        input.front() == ' ' || input.back() == ' ' ? TrimSpaces(input) : input;
    if (text == "0-0" || text == "0-0-0") {
        // Castling is stored as the king's step. The base 56 lifts it to the eighth rank: "0-0"
        // gives 4 to 6 for White and 60 to 62 for Black.
        const uint8_t rankBase = bWhiteToMove ? 0 : 56;
        move = TChessMove{uint8_t(rankBase + 4), uint8_t(rankBase + (text.size() == 3 ? 6 : 2)), 0, 0};
        return;
    }
    size_t length = text.size();
    uint8_t promotion = 0;
    if (length > 0 && IsAsciiLetter(text.back())) {
        promotion = FigureLetterToKind(text.back());
        // A pawn or king letter names no piece a pawn can become: played, it
        // would leave a pawn on the last rank or a second king, and it would
        // not write back the way it was read.
        if (promotion == PK_PAWN || promotion == PK_KING) throw ChessException(kImproperDescription);
        --length;
    }
    if (length != 5 && length != 6) throw ChessException(kImproperLength);
    // Counting back five characters passes over an optional piece letter: "Ng1:f3" starts at
    // offset 1, while "e7-e8Q" has already lost its Q and starts at 0. The skipped letter and the
    // separator are not examined.
    const char* p = text.c_str() + (length - 5);
    if (!IsAsciiLetter(p[0]) || !IsAsciiDigit(p[1]) || !IsAsciiLetter(p[3]) || !IsAsciiDigit(p[4]))
        throw ChessException(kImproperDescription);
    auto square = [](char file, char rank) {
        const int f = (file | 0x20) - 'a';
        const int r = rank - '1';
        // Files beyond h and ranks 0 or 9 would index past the board.
        if (!IsOnBoard(f, r)) throw ChessException(kImproperDescription);
        return SquareOf(f, r);
    };
    const uint8_t from = square(p[0], p[1]);
    const uint8_t to = square(p[3], p[4]);
    // The result is assigned only after all checks, so a throw leaves the caller's move as it was.
    move = TChessMove{from, to, promotion, 0};
}
