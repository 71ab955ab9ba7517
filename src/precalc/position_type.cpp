/*
 * Derives from the men on a board the numeric code and the text that name its register type. When
 * MenOnBoard is at most seven, both follow from the piece counters alone, with four bits per man.
 * Fuller boards get a custom type if they pass the single-queen-mate or blockade tests; their men
 * are then split into fixed and free ones, and the code records the free men and the fixed pawns.
 * The low bit tells the forms apart, 0 for ordinary and 1 for custom, and a code of 0 means no
 * type. Code and text walk black pawns in one shared order, because each pawn's range depends on
 * the ranges already given out.
 */
#include "precalc/position_type.h"

#include <mutex>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// Piece counters in type order: white Q R B N P, then black q r b n p.
constexpr int kCounterOfTypeDigit[10] = {PC_WQ, PC_WR, PC_WB, PC_WN, PC_WP, PC_BQ, PC_BR, PC_BB, PC_BN, PC_BP};

void AppendSquareName(std::string& out, int square) {
    out += char('a' + FileOf(square));
    out += char('1' + RankOf(square));
}

// Appends file and rank as two digits of radix 128 and 9. For e4 and a code of 0 this gives 12 * 9
// + 3 = 111.
uint64_t AddFixedPawnDigits(uint64_t code, int square) {
    return (code * 128 + 8 + uint64_t(FileOf(square))) * 9 + uint64_t(RankOf(square));
}

// Black pawns in the order of the custom forms: files a to h, each from the
// eighth rank down; a pawn the set-up marked blocked is a black pawn too.
template <typename F>
void ForEachBlackPawnByFile(const TChessboard& b, F&& f) {
    for (int file = 0; file < 8; ++file)
        for (int rank = 7; rank >= 0; --rank) {
            const int s = SquareOf(file, rank);
            if (IsBlackPawnKind(b.m_aSquares[s])) f(s);
        }
}

// Fills the two lists only when it reaches the custom form. On the ordinary path and on the early
// zero returns they stay as the caller passed them, so they should come in empty.
uint64_t RegisterTypeCode(const TChessboard& b, TSquareList64& fixed, TSquareList64& pawns, bool bAtNode) {
    if (MenOnBoard(b) <= 7) return b.GetPositionTypeCode();
    const bool singleQueenMate =
        (b.m_pProblem && b.m_pProblem->m_bReachedPosition && b.HasSpecialHeuristic(SH_SINGLEQUEENMATE)) ||
        (b.m_pContext && b.m_pContext->m_nSingleQueenMateKind <= 1);
    if (!singleQueenMate) {
        // Away from a search node the costly blockade tests run only at the root, and only with
        // more than seven plies left.
        if (!bAtNode && (b.m_shPliesLeft != b.m_shPliesAtRoot || b.m_shPliesLeft <= 7)) return 0;
        const int blackOfficers =
            b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
        // The blockade form needs at least two black officers and exactly one white queen, the one
        // lifted below.
        if (blackOfficers <= 1 || b.m_aPieceCounts[PC_WQ] != 1) return 0;
        int queen = 0;
        while (queen < 64 && b.m_aSquares[queen] != WQ) ++queen;
        // A counter out of step with the squares must not lift past the board.
        if (queen == 64) return 0;
        // The tests run on a copy with the queen lifted, so the caller's board stays as it was.
        bool blockade = false;
        // Tries the plain test first and the strict one second; either is enough. Each pass takes
        // a fresh copy, so nothing the first one changed reaches the second.
        for (int strict = 0; strict < 2 && !blockade; ++strict) {
            TChessboard lifted = b;
            lifted.m_aSquares[queen] = 0;
            --lifted.m_aPieceCounts[PC_WQ];
            TSquareList scratch{};
            const bool blackBlocked =
                strict ? lifted.AreBlackPiecesBlockedStrict(scratch) : lifted.AreBlackPiecesBlocked(scratch);
            blockade = blackBlocked && lifted.AreWhitePiecesBlockedByBlackPawns();
        }
        if (!blockade) return 0;
    }
    // The split is made on the real board, with the queen back in place.
    b.ClassifyPiecesForBlockade(fixed, pawns);
    return b.GetCustomPositionTypeCode(fixed, pawns);
}

} // namespace

// Digits start at 1, which leaves 0 to stand for a letter that is not in the table.
uint8_t TypeDigitOfLetter(char letter) {
    for (uint8_t i = 0; i < 12; ++i)
        if (kTypeLetters[i] == letter) return uint8_t(i + 1);
    return 0;
}

// Each letter is one hexadecimal digit. Digits 1 and 2 make 18, doubled to 36, so the low bit
// stays clear as in other ordinary codes.
uint64_t PositionTypeCodeOfString(const std::string& letters) {
    uint64_t code = 0;
    for (char c : letters) code = code * 16 + TypeDigitOfLetter(c);
    return code * 2;
}

// Reads seven digits from the top. Zeros before the first letter are skipped, while a later zero
// shows as a question mark. Code 36 halves to 18, digits 1 and 2, and gives the first two type
// letters.
TPositionType PositionTypeStringOfCode(uint64_t code) {
    code >>= 1;
    TPositionType out;
    for (int shift = 6 * 4; shift >= 0; shift -= 4) {
        const unsigned digit = unsigned(code >> shift) & 15;
        if (digit == 0) {
            if (!out.empty()) out += '?';
            continue;
        }
        out += digit <= 12 ? kTypeLetters[digit - 1] : '?';
    }
    return out;
}

// Puts an underscore after each black man's letter, so that names differing only in case stay
// distinct where a file system ignores case. The files in square names get none: p(e7)+Pe4 becomes
// p_(e7)+Pe4, and +pe5 becomes +p_e5.
std::string GetTypeFileNamePart(const std::string& type) {
    std::string out;
    bool inRange = false, fixedPart = false;
    char previous = 0;
    for (char c : type) {
        out += c;
        if (c == '(') inRange = true;
        else if (c == ')') inRange = false;
        else if (c == '+') fixedPart = true;
        else if (c >= 'a' && c <= 'z' && !inRange && (!fixedPart || previous == '+')) out += '_';
        previous = c;
    }
    return out;
}

// Returns the word after the cursor and leaves the cursor behind it. At the end of the text the
// result is empty and the cursor stays there, so a caller can loop until an empty word.
std::string GetNextWord(const std::string& text, const char*& cursor) {
    const char* const end = text.data() + text.size();
    if (!cursor || cursor < text.data() || cursor > end) cursor = text.data();
    while (cursor < end && *cursor == ' ') ++cursor;
    const char* start = cursor;
    while (cursor < end && *cursor != ' ') ++cursor;
    return std::string(start, cursor);
}

// One white queen and one black rook give digits 1 and 7, so 23, doubled to 46. The result is also
// 0 when all ten counters are 0.
uint64_t TChessboard::GetPositionTypeCode() const {
    if (MenOnBoard(*this) > 7) return 0;
    uint64_t code = 0;
    for (int d = 0; d < 10; ++d)
        for (int n = m_aPieceCounts[kCounterOfTypeDigit[d]]; n > 0; --n) code = code * 16 + uint64_t(d + 1);
    return code * 2;
}

std::string TChessboard::BuildPositionTypeString() const {
    std::string out;
    for (int d = 0; d < 10; ++d) out.append(m_aPieceCounts[kCounterOfTypeDigit[d]], kTypeLetters[d]);
    return out;
}

uint64_t TChessboard::GetRegisterTypeCode(TSquareList64& fixed, TSquareList64& pawns) const {
    return RegisterTypeCode(*this, fixed, pawns, false);
}

uint64_t TChessboard::GetRegisterTypeCodeAtNode(TSquareList64& fixed, TSquareList64& pawns) const {
    return RegisterTypeCode(*this, fixed, pawns, true);
}

// Moves up from the pawn to the highest square of its range, at most on the seventh rank. It stops
// below a fixed man, beside a fixed white piece and below a top already taken, then records its
// own top. With free pawns on e5 and e4 and nothing fixed, e5 takes e7, and e4 then stops at e6.
// The return value is the rank from 0, here 6 and 5, not the square.
uint8_t TChessboard::GetBlackPawnRangeTop(uint8_t square, const TSquareList64& fixed, TSquareList64& tops) const {
    int s = square & 63;
    while (RankOf(s) < 6) {
        const int above = s + 8;
        if (fixed.Contains(uint8_t(above))) break;
        const int file = FileOf(s);
        if (file > 0 && fixed.Contains(uint8_t(s - 1)) && IsWhitePiece(m_aSquares[s - 1])) break;
        if (file < 7 && fixed.Contains(uint8_t(s + 1)) && IsWhitePiece(m_aSquares[s + 1])) break;
        if (tops.Contains(uint8_t(above))) break;
        s = above;
    }
    if (!tops.Contains(uint8_t(s)) && tops.m_nCount < 64) tops.Insert(uint8_t(s));
    return uint8_t(RankOf(s));
}

uint64_t TChessboard::GetCustomPositionTypeCode(const TSquareList64& fixed, const TSquareList64& pawns) const {
    const uint8_t freeMen = uint8_t(MenOnBoard(*this) - fixed.m_nCount);
    if (freeMen > 7) return 0;
    uint64_t code = fixed.m_nCount;
    const uint8_t whiteKing = WhiteKingSquare();
    // A fixed king is coded by his square, a free one by the digit 2 alone.
    code = fixed.Contains(whiteKing) ? code * 64 + whiteKing : code * 16 + 2;
    static constexpr uint8_t kKinds[9] = {WQ, WR, WB, WN, WP, BQ, BR, BB, BN};
    // These digits differ from the ordinary ones: a white queen is 3 here and 1 there. The low bit
    // of the finished code says which set applies.
    static constexpr uint8_t kDigits[9] = {3, 4, 5, 6, 7, 9, 10, 11, 12};
    for (int k = 0; k < 9; ++k)
        for (int s = 0; s < 64; ++s) {
            if (m_aSquares[s] != kKinds[k]) continue;
            if (!fixed.Contains(uint8_t(s))) code = code * 16 + kDigits[k];
            else if (pawns.Contains(uint8_t(s))) code = AddFixedPawnDigits(code, s);
        }
    TSquareList64 tops{};
    ForEachBlackPawnByFile(*this, [&](int s) {
        if (fixed.Contains(uint8_t(s))) {
            if (pawns.Contains(uint8_t(s))) code = AddFixedPawnDigits(code, s);
            return;
        }
        const uint8_t top = GetBlackPawnRangeTop(uint8_t(s), fixed, tops);
        // The offset 104 sets free pawns apart from fixed ones, which use 8: their file digits are
        // 104 to 111 against 8 to 15.
        code = (code * 128 + 104 + uint64_t(FileOf(s))) * 9 + top;
    });
    // A long type can exceed 64 bits; the unsigned arithmetic then wraps, but the low bit is still
    // set.
    return code * 2 + 1;
}

// Writes the free men, then each kind of fixed man after a plus sign with its squares, as in
// Kkp(e7)+Pe4.
std::string TChessboard::BuildCustomPositionTypeString(const TSquareList64& fixed, bool bOmitPawnRanges) const {
    std::string out;
    auto appendFree = [&](uint8_t code, char letter) {
        for (int s = 0; s < 64; ++s)
            if (m_aSquares[s] == code && !fixed.Contains(uint8_t(s))) out += letter;
    };
    if (!fixed.Contains(WhiteKingSquare())) out += 'K';
    appendFree(WQ, 'Q');
    appendFree(WR, 'R');
    appendFree(WB, 'B');
    appendFree(WN, 'N');
    appendFree(WP, 'P');
    out += 'k';
    appendFree(BQ, 'q');
    appendFree(BR, 'r');
    appendFree(BB, 'b');
    appendFree(BN, 'n');
    TSquareList64 tops{};
    ForEachBlackPawnByFile(*this, [&](int s) {
        if (fixed.Contains(uint8_t(s))) return;
        out += 'p';
        const uint8_t top = GetBlackPawnRangeTop(uint8_t(s), fixed, tops);
        if (bOmitPawnRanges) return;
        out += '(';
        AppendSquareName(out, SquareOf(FileOf(s), top));
        out += ')';
    });
    static constexpr uint8_t kFixedKinds[12] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};
    static constexpr char kFixedLetters[] = "KQRBNPkqrbnp";
    for (int k = 0; k < 12; ++k) {
        bool first = true;
        for (int s = 0; s < 64; ++s) {
            // Blocked pawns have a code of their own, so they are folded into BP to be listed
            // under p.
            const uint8_t code = kFixedKinds[k] == BP && IsBlackPawnKind(m_aSquares[s]) ? uint8_t(BP) : m_aSquares[s];
            if (code != kFixedKinds[k] || !fixed.Contains(uint8_t(s))) continue;
            if (first) {
                out += '+';
                out += kFixedLetters[k];
                first = false;
            }
            AppendSquareName(out, s);
        }
    }
    return out;
}

// The code is computed for its side effect: it fills the fixed list, and an empty list selects the
// ordinary text.
std::string TChessboard::GetPositionTypeString() const {
    TSquareList64 fixed{}, pawns{};
    GetRegisterTypeCode(fixed, pawns);
    return fixed.m_nCount ? BuildCustomPositionTypeString(fixed, false) : BuildPositionTypeString();
}

