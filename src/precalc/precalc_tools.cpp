// The information tools over the precalculated data of the shown position's
// type, and the enumeration of position types.
#include "precalc/precalc_tools.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "problem/text_utils.h"

namespace {

// The literals are turned into strings first, so each call builds all three texts and
// SelectTextByLanguage returns one of them.
std::wstring Lang(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian) {
    return SelectTextByLanguage(std::wstring(polish), std::wstring(english), std::wstring(ukrainian));
}

std::wstring NoTypeInformation() {
    return Lang(L"Brak informacji o pozycjach tego typu", L"No information about positions of this type",
                L"Інформації про цей вид позиції немає");
}

// The scheme follows the register's own flag. It must be the one DecodeOrdinaryInto picks, since
// stepping feeds an index computed here back into that decoder.
uint64_t IndexOf(const TGlobalRegister& r, const TChessboard& board) {
    return r.m_bHalfBoard ? r.GetPositionIndexHalfBoard(board) : r.GetPositionIndexTriangle(board);
}

bool DecodeOrdinaryInto(const TGlobalRegister& r, uint64_t index, TChessboard& board) {
    return r.m_bHalfBoard ? r.IndexToPositionHalfBoard(index, board) : r.IndexToPositionTriangle(index, board);
}

// The last register browsed and the number of the position shown.
const TGlobalRegister* g_pLastBrowsed = nullptr;
// Moves with the browsing cursor by one plus the entries skipped on the way, and restarts from 0
// whenever the browsing list is cleared.
int64_t g_nBrowsedNumber = 0;

// Letter order of type strings; the successor of each (0: none).
constexpr char kLetterOrder[] = "QRBNPqrbnp";

// Gives 0 when the letter is unknown or has no successor. Without pawns 'N' is followed by 'q',
// and 'n' by nothing.
char NextLetter(char c, bool bPawns, bool first) {
    const char* at = std::strchr(kLetterOrder, c);
    // strchr also finds the terminating zero, so c == 0 needs its own test before at[1] is read.
    if (!at || c == 0) return 0;
    char next = at[1];
    if (!bPawns)
        while (next == 'P' || next == 'p') next = *(std::strchr(kLetterOrder, next) + 1);
    // Skipping a final 'p' ends on the terminator, which means there is no successor.
    if (next == 0) return 0;
    // The first letter stays White's.
    if (first && next >= 'a') return 0;
    return next;
}

} // namespace

TPrecalcToolAnswer ShowPositionInformation(const TChessboard& board) {
    // An odd number of plies left means White is to move; only such positions are looked up here.
    if ((board.m_shPliesLeft & 1) == 0)
        return TPrecalcToolAnswer::Box(Lang(L"Brak informacji o pozycjach przed ruchem czarnych",
                                            L"No information about positions before Black's move",
                                            L"Немає інформації про позиції перед ходом чорних"));
    TGlobalRegisterHolder holder(GetGlobalRegister(&board));
    const TGlobalRegister* r = holder.Get();
    if (!r) return TPrecalcToolAnswer::Box(NoTypeInformation());
    const uint64_t index = IndexOf(*r, board);
    // The lookup takes the board itself; the index computed above serves only the text.
    const int16_t value = r->IsMateByIndex(&board);
    std::wstring text;
    if (value == 0)
        text = Lang(L"Brak mata w tej pozycji", L"No checkmate in this position", L"Без мата в цій позиції");
    else if (value == kPrecalcUnknown)
        text = Lang(L"Brak danych o tej pozycji", L"No data on this position", L"Немає даних про цю позицію");
    else
        text = L"#" + std::to_wstring(value / 2 + 1);
    text += L" (" + Lang(L"indeks tej pozycji", L"index of this position", L"індекс цієїпозиції") + L": " +
            std::to_wstring(index) + L")";
    return TPrecalcToolAnswer::Status(text);
}

TPrecalcToolAnswer StepPositionOfType(TChessboard& board, int step) {
    if ((board.m_shPliesLeft & 1) == 0)
        return TPrecalcToolAnswer::Box(Lang(L"Brak informacji o pozycjach przed ruchem czarnych",
                                            L"No info about positions before Black's move",
                                            L"Немає інформації про позиції перед ходом чорних"));
    TGlobalRegisterHolder holder(GetGlobalRegister(&board));
    const TGlobalRegister* r = holder.Get();
    if (!r)
        return TPrecalcToolAnswer::Box(Lang(L"Brak informacji o pozycjach tego typu", L"No info on positions of this type",
                                            L"Інформації про цей вид позиції немає"));
    uint64_t index = IndexOf(*r, board);
    const uint64_t count = r->GetIndexCount();
    for (;;) {
        // The sum wraps modulo 2^64, so stepping back from index 0 gives a huge number and the
        // single comparison below stops the loop at either end. The step must not be 0, or a
        // rejected index would be tried again without end.
        index += uint64_t(int64_t(step));
        if (index >= count) break;
        // A fresh copy for each index keeps a rejected decoding from leaving traces in the next
        // try or on the shown board.
        TChessboard trial = board;
        // The decoder writes only squares and king fields: the shown board needs its
        // counts and checkers set up again, and one with both kings in check is no position.
        if (!DecodeOrdinaryInto(*r, index, trial) || !trial.TrySetUpFromSquares(false)) continue;
        board = trial;
        break;
    }
    return {};
}

TPrecalcToolAnswer PastePositionOfTypeByIndex(TChessboard& board, const std::string& text) {
    const std::string trimmed = TrimSpaces(text);
    // stoull alone would accept "-1" and wrap it, or read "12ab" as 12, so anything but digits is
    // refused first. Empty text passes this loop and fails in stoull instead.
    for (char c : trimmed)
        if (c < '0' || c > '9')
            return TPrecalcToolAnswer::Box(Lang(L"Oczekiwano liczby ca\u0142kowitej", L"Expected a integer number",
                                                L"Очікується ціле число"));
    uint64_t index;
    // The window shows these errors by their own texts.
    try {
        index = std::stoull(trimmed);
    } catch (const std::invalid_argument&) {
        // Thrown anew with a fixed text, because what() of the library's own exception differs
        // between implementations.
        throw std::invalid_argument("invalid stoull argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoull argument out of range");
    }
    TGlobalRegisterHolder holder(GetGlobalRegister(&board));
    const TGlobalRegister* r = holder.Get();
    if (!r) return TPrecalcToolAnswer::Box(NoTypeInformation());
    // An index of no position leaves the board as it was.
    TChessboard trial = board;
    // The range test comes first, so the decoder is never given an index past the end.
    if (index < r->GetIndexCount() && DecodeOrdinaryInto(*r, index, trial) && trial.TrySetUpFromSquares(false))
        board = trial;
    return {};
}

TPrecalcToolAnswer ShowMaxMatePosition(TChessboard& board, bool bPrevious,
                                       const std::function<bool(const std::wstring&)>& askRestart) {
    TGlobalRegisterHolder holder(GetGlobalRegister(&board));
    TGlobalRegister* r = holder.Get();
    if (!r) return TPrecalcToolAnswer::Box(NoTypeInformation());
    // The list is continued only for the register it was built from, and only while it holds
    // something. The remembered pointer is compared, never followed.
    const bool sameRegister = r == g_pLastBrowsed && GetMaxMateBrowsingSize() != 0;
    bool restart = !sameRegister;
    // Only a forward step past the end asks; a missing callback counts as a refusal and leaves the
    // browsing state alone.
    if (sameRegister && !bPrevious && IsMaxMateCursorAtEnd()) {
        if (!askRestart || !askRestart(Lang(L"Nie ma wi\u0119cej takich pozycji. Rozpocz\u0105\u0107 od pocz\u0105tku?",
                                            L"No more such positions. Restart search from beginning?",
                                            L"Більше таких позицій немає. Почати пошук спочатку?")))
            return {};
        restart = true;
    }
    if (restart) {
        // Going back needs a browsing already under way. Returning before the clearing keeps the
        // state of another type's browsing.
        if (bPrevious) return {};
        ClearMaxMateBrowsing();
        g_pLastBrowsed = r;
        g_nBrowsedNumber = 0;
    }
    int64_t skipped = 0;
    TChessboard trial = board;
    uint16_t result;
    if (bPrevious) {
        result = r->PreviousMaxMatePosition(trial, nullptr, &skipped);
        // No earlier position: the board and the number stay unchanged.
        if (result == 0xFFFF) return {};
        g_nBrowsedNumber -= 1 + skipped;
    } else {
        result = r->NextMaxMatePosition(trial, nullptr, &skipped);
        // From number 4 with 2 entries skipped the next one is 4 + 1 + 2 = 7; the way back
        // subtracts the same amount.
        g_nBrowsedNumber += 1 + skipped;
    }
    // Only the 64 squares are taken over from the trial; the rest of the board is then set up from
    // them.
    std::memcpy(board.m_aSquares, trial.m_aSquares, 64);
    board.TrySetUpFromSquares(false);
    char line[96];
    // The total is read after the step, so it includes whatever the step did to the list.
    std::snprintf(line, sizeof line, "#%d (%lld/%zu)", int(result), static_cast<long long>(g_nBrowsedNumber),
                  GetMaxMateBrowsingSize());
    // The line holds only ASCII characters, so widening it one char at a time is exact.
    return TPrecalcToolAnswer::Status(std::wstring(line, line + std::strlen(line)));
}

bool GetNextTypeString(unsigned n, std::string& letters, bool bPawns) {
    if (n == 0 || letters.size() != n) return false;
    // Works like an odometer: the rightmost letter that can advance does so, and all letters after
    // it take the same value, which keeps the order non-decreasing. With pawns "QQp" becomes "QRR"
    // and "Qpp" becomes "RRR"; after "Ppp" nothing is left, as the first letter may not turn
    // Black.
    for (int i = int(n) - 1; i >= 0; --i) {
        const char next = NextLetter(letters[size_t(i)], bPawns, i == 0);
        if (!next) continue;
        for (size_t k = size_t(i); k < n; ++k) letters[k] = next;
        return true;
    }
    return false;
}

bool IsTypeWithoutExpectedData(const std::string& type) {
    static const char* const kNone[] = {"B",  "N",  "NN", "Nq", "Nr",  "Nb",  "Nn",  "Bq",
                                        "Br", "Bb", "Bn", "Bp", "NNq", "NNr", "Bqp", "Brp"};
    for (const char* t : kNone)
        if (type == t) return true;
    // Covers a lone White knight or bishop against two men, the first of them a Black piece other
    // than a pawn; the third letter is not examined. "NNq" and "NNr" have a White second letter,
    // so they need the list above.
    if (type.size() == 3 && (type[0] == 'N' || type[0] == 'B')) {
        const char second = type[1];
        if (second >= 'a' && second <= 'z' && second != 'p') return true;
    }
    return false;
}
