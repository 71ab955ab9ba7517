/*
 * Holds helpers that share no state of their own: reading a typed problem number and going to that
 * problem, splitting and comparing text, and turning a promotion position into a number.
 * GoToTypedProblem parses first and navigates only if the collection has the number. The position
 * code is built by counting the pieces, checking them and then appending one hex digit per piece.
 */
#include "gui/window_services.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/window_state.h"
#include "problem/chess_exception.h"

// Skips leading blanks, takes one optional sign and stops at the first character that is no digit:
// " -12abc" gives -12, "abc" and "--5" give 0.
int ParseTypedProblemNumber(const std::wstring& text) {
    const std::wstring typed = text.substr(0, 30);
    size_t at = 0;
    while (at < typed.size() && (typed[at] == L' ' || typed[at] == L'\t')) ++at;
    bool negative = false;
    if (at < typed.size() && (typed[at] == L'+' || typed[at] == L'-')) negative = typed[at++] == L'-';
    int64_t value = 0;
    // Saturates (no such problem): typed digits could overflow the number.
    for (; at < typed.size() && typed[at] >= L'0' && typed[at] <= L'9'; ++at)
        value = std::min<int64_t>(value * 10 + (typed[at] - L'0'), int64_t(INT32_MAX));
    return int(negative ? -value : value);
}

bool GoToTypedProblem(TMainWindow& window, const std::wstring& typed) {
    const int number = ParseTypedProblemNumber(typed);
    if (WindowState().m_collection.m_problems.count(number) == 0) return false;
    // An unset binding is skipped, and the result is still true because the problem exists.
    if (window.m_commandBindings.navigateToProblem) window.m_commandBindings.navigateToProblem(number, true, true, true);
    return true;
}

// Each character of `delimiters` separates on its own. "a,,b," split at "," gives "a", "" and "b":
// empty pieces inside are kept, one at the end is dropped.
void SplitByDelimiters(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiters) {
    pieces.clear();
    std::string piece;
    for (char c : text) {
        if (delimiters.find(c) != std::string::npos) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
}

// A null literal counts as empty text.
bool WideStringDiffers(const std::wstring& text, const wchar_t* literal) {
    const std::wstring other = literal ? literal : L"";
    return text != other;
}

uint64_t PromotionPositionTypeCode(const TChessboard& position) {
    // Counted aside, not into the position's m_aPieceCounts: the position is
    // the shown start position, whose counts the paint's data probe and the
    // move verdicts read; without the promoting pawn they would disagree with
    // its squares.
    // Queens, rooks, bishops, knights, pawns of each side.
    static constexpr uint8_t kKinds[5] = {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT, PK_PAWN};
    int counts[2][5] = {};
    int kings[2] = {};
    int promoting = 0;
    bool whitePromotes = false;
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = position.m_aSquares[square];
        if (code == 0) continue;
        const int side = (code & WHITE) ? 0 : 1;
        const uint8_t kind = code & 0x1F;
        const int rank = square >> 3;
        if (kind == PK_KING) {
            ++kings[side];
            continue;
        }
        if (kind == PK_PAWN) {
            if (side == 0 && rank == 0) throw ChessException("White pawn cannot be located on first line");
            if (side == 1 && rank == 7) throw ChessException("Black pawn cannot be located on 8th line");
            if ((side == 0 && rank == 7) || (side == 1 && rank == 0)) {
                ++promoting;
                whitePromotes = side == 0;
                // Leaves the promoting pawn out of the pawn counts, since it gets a digit of its
                // own.
                continue;
            }
        }
        for (int k = 0; k < 5; ++k)
            if (kind == kKinds[k]) ++counts[side][k];
    }
    // Exactly one is required, which also makes whitePromotes unambiguous.
    if (promoting != 1) throw ChessException("Improper number of pawns on promotion square");
    if (kings[0] != 1 || kings[1] != 1) throw ChessException("Improper number of kings");
    // White's queen to pawn are digits 1 to 5, Black's 6 to A, and the promoting pawn is B or C at
    // the end of its side's digits. Kings get none. A white promoting pawn against a black rook
    // gives 0xB7, returned shifted as 0x16E. Counting by kind makes the code independent of the
    // squares.
    uint64_t code = 0;
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n < counts[0][k]; ++n) code = code * 16 + uint64_t(1 + k);
    if (whitePromotes) code = code * 16 + 0xB;
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n < counts[1][k]; ++n) code = code * 16 + uint64_t(6 + k);
    if (!whitePromotes) code = code * 16 + 0xC;
    return code << 1;
}
