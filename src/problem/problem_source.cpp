/*
 * Turns pasted problem text into a record and applies that record to a board and its problem.
 * Parsing takes the text line by line, and each line passes a fixed sequence of tests: award,
 * identifier, stipulation, placement, year, author. A test that claims the line usually ends its
 * turn, so the order decides what an ambiguous line means. The identifier found on the first line
 * also steers how later lines are read. Applying leaves alone whatever the record holds no value
 * for, and sets up the placement last.
 */
#include "problem/problem_source.h"

#include <climits>
#include <regex>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/text_utils.h"

namespace {

// Leading blanks, a sign and digits, as _wtoi reads them; saturates instead
// of overflowing.
int32_t WideToInt(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Pinning the value one above INT32_MAX keeps the next multiplication far inside 64 bits,
        // however many digits follow. The extra one lets a negated overflow land exactly on
        // INT32_MIN.
        if (value > INT32_MAX) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool AllDigits(std::wstring_view text) {
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (!IsDigit(c)) return false;
    return true;
}

struct TAwardText {
    const wchar_t* text;
    // True searches the whole line for the text; false accepts it only at the start.
    bool anywhere;
};

// Tested in this order; the first match decides.
int16_t AwardOfLine(const std::wstring& line) {
    static const TAwardText kAwards[3][8] = {
        {{L"1st Prize", false}, {L"1st Place", false}, {L"1st-2nd Place", false}, {L"1st-2nd Prize", false},
         {L"1st-3rd Prize", false}, {L"1. Preis", true}, {L"1. Platz", true}, {L"1.-2. Preis", false}},
        {{L"2nd Prize", false}, {L"2nd Place", false}, {L"2nd-3rd Place", false}, {L"2nd-3rd Prize", false},
         {L"2nd-4th Prize", false}, {L"2. Preis", true}, {L"2. Platz", true}, {L"2.-3. Preis", false}},
        {{L"3rd Prize", false}, {L"3rd Place", false}, {L"3rd-4th Place", false}, {L"3rd-4th Prize", false},
         {L"3rd-5th Prize", false}, {L"3. Preis", true}, {L"3. Platz", true}, {L"3.-4. Preis", false}},
    };
    for (int award = 0; award < 3; ++award) {
        for (const TAwardText& a : kAwards[award]) {
            const bool match = a.anywhere ? line.find(a.text) != std::wstring::npos : StartsWith(line, a.text);
            // The row gives the award: a match in row 1, such as "2nd Prize", returns 2.
            if (match) return int16_t(award + 1);
        }
    }
    return 0;
}

void AppendJoined(std::wstring& list, const std::wstring& item) {
    if (!list.empty()) list += L", ";
    list += item;
}

std::wstring TrimBlanks(const std::wstring& text) { return TrimWideChar(text, L' '); }

bool IsPlausibleYear(int32_t year) { return year >= 1000 && year <= 2999; }

// The year of a line, or 0 when it has no year candidate that passes.
int32_t YearOfLine(const std::wstring& line, bool yearKnown) {
    int matchBegin;  // the separator before the candidate; -1 for a bare year line
    int candidate;   // where the digits begin
    // A line holding just a year has no separator in front, which the pattern demands, so it is
    // handled apart. A four-character line such as "1. e" also enters here, reads as 1, fails the
    // range test and goes on to the pattern search.
    if (line.size() == 4 && (line[0] == L'1' || line[0] == L'2')) {
        matchBegin = -1;
        candidate = 0;
    } else {
        matchBegin = FindYearMatch(line, 0);
        if (matchBegin < 0) return 0;
        candidate = matchBegin + 1;
    }
    while (true) {
        // Reads the whole run of digits, not just the four that matched, so " 12345" gives 12345
        // and is rejected as a year.
        const int32_t number = WideToInt(std::wstring_view(line).substr(std::size_t(candidate)));
        // With a year already known no candidate is accepted: the loop runs out of matches and
        // returns 0, which leaves the line to the author tests.
        if (!yearKnown && IsPlausibleYear(number)) {
            int32_t year = number;
            if (matchBegin >= 0) {
                const int second = FindYearMatch(line, candidate);
                if (second >= 0) {
                    const int32_t secondNumber = WideToInt(std::wstring_view(line).substr(std::size_t(second + 1)));
                    int back = matchBegin;
                    while (back >= 0 && (line[std::size_t(back)] == L' ' || line[std::size_t(back)] == L'\t')) --back;
                    // A number after a full stop or hyphen gives way to a plausible second one. In
                    // "No. 1234 1987" the first candidate is 1234, the character before its blank
                    // is ".", and so 1987 is returned.
                    if (IsPlausibleYear(secondNumber) && back >= 0 &&
                        (line[std::size_t(back)] == L'.' || line[std::size_t(back)] == L'-'))
                        year = secondNumber;
                }
            }
            return year;
        }
        matchBegin = FindYearMatch(line, candidate + 1);
        if (matchBegin < 0) return 0;
        candidate = matchBegin + 1;
    }
}

// "Lastname, Firstname" -> "Firstname Lastname"; empty when the line is no
// such name.
std::wstring NameOfAuthorLine(const std::wstring& line) {
    if (line.find(L", ") == std::wstring::npos) return std::wstring();
    std::vector<std::wstring> parts;
    SplitWideString(line, parts, L',');
    if (line.back() == L',') parts.emplace_back(); // a trailing comma still makes a part
    // Exactly one comma is required, so a list such as "A, B, C" is not taken for a name.
    if (parts.size() != 2) return std::wstring();
    const std::wstring last = TrimBlanks(parts[0]), first = TrimBlanks(parts[1]);
    // A part that begins with a digit points to a number or date rather than a name.
    if ((!last.empty() && IsDigit(last[0])) || (!first.empty() && IsDigit(first[0]))) return std::wstring();
    if (last.find(L": ") != std::wstring::npos) return std::wstring();
    return first + L" " + last;
}

} // namespace

int FindYearMatch(const std::wstring& line, int start) {
    static const std::wregex kYear(L"[\\s|\\t|\\(\\/][1|2][0-9][0-9][0-9]", std::regex::ECMAScript);
    // Callers may pass a start beyond the end, as the retry in YearOfLine can; this check keeps
    // the iterator below within the line.
    if (start < 0 || std::size_t(start) >= line.size()) return -1;
    std::wsmatch match;
    if (!std::regex_search(line.cbegin() + start, line.cend(), match, kYear)) return -1;
    // The match position counts from the start iterator, so the offset is added back to get an
    // index into the line.
    return start + int(match.position(0));
}

std::wstring FirstWordAfterColon(const std::wstring& text) {
    const std::size_t colon = text.find(L':');
    std::size_t begin = colon == std::wstring::npos ? 0 : colon + 1;
    while (begin < text.size() && text[begin] == L' ') ++begin;
    const std::size_t end = text.find(L' ', begin);
    return text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

std::wstring SourceIdOfFirstLine(const std::wstring& line) {
    std::vector<std::wstring> words;
    SplitWideString(line, words, L' ');
    const std::wstring* last = nullptr;
    for (const std::wstring& w : words)
        if (!w.empty()) last = &w;
    // Only the last non-empty word is examined for an identifier, so text in front of it is
    // ignored.
    if (!last) return std::wstring();
    if (last->size() > 1 && (*last)[0] == L'P' && AllDigits(std::wstring_view(*last).substr(1))) return *last;
    if (AllDigits(*last)) return L"Y" + *last;
    const std::size_t open = line.find(L'(');
    if (open != std::wstring::npos && line.find(L')', open + 1) != std::wstring::npos &&
        IsValidFEN(WideToAnsi(line.substr(open + 1))))
        return L"M" + FirstWordAfterColon(line);
    return std::wstring();
}

bool DatabaseIdFromLine(const std::wstring& line, std::wstring& id) {
    id.clear();
    // The substr offsets are the prefix lengths, 10, 5 and 7, blank included.
    if (StartsWith(line, L"Albrecht: "))
        id = L"A" + line.substr(10);
    else if (StartsWith(line, L"PDB: "))
        id = line.substr(5);
    else if (StartsWith(line, L"Meson: "))
        id = L"M" + line.substr(7);
    else
        return false;
    // "A" or "M" alone counts as an identifier, as it stands.
    return !id.empty();
}

bool LooksLikeFenPlacement(const std::wstring& line) {
    int slashes = 0, whiteKings = 0, blackKings = 0, squares = 0;
    for (wchar_t c : line) {
        if (c == L'/') {
            ++slashes;
        } else if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) {
            ++squares;
            whiteKings += c == L'K';
            blackKings += c == L'k';
        } else if (c >= L'1' && c <= L'9') {
            squares += c - L'0';
        } else {
            // The placement ends at the first other character, so the side to move and later FEN
            // fields are not counted.
            break;
        }
    }
    // "8/8/8/4k3/8/8/4K3/8 w" passes: seven slashes, one king each, and six empty ranks of 8 plus
    // two ranks of 4+1+3 make 64.
    return slashes == 7 && whiteKings == 1 && blackKings == 1 && squares == 64;
}

TProblemSource& ParseProblemSource(const TChessboard& /*position*/, TProblemSource& record, const std::wstring& text) {
    record = TProblemSource();
    std::vector<std::wstring> lines;
    SplitWideString(text, lines, L'\n');
    bool pdbIdentifier = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::wstring line = TrimWideChar(lines[index], L'\r');
        line = TrimWideChar(line, L' ');
        line = TrimWideChar(line, L'\t');
        line = TrimWideChar(line, L'>');

        // No continue here, because an award line may also carry the year: a later line "2nd
        // Prize, Tourney 1950" sets both. If several lines name an award, the last one stands.
        if (const int16_t award = AwardOfLine(line)) {
            record.m_shAward = award;
            record.m_bRecognised = true;
        }
        if (index == 0) {
            std::wstring id = SourceIdOfFirstLine(line);
            if (!id.empty()) {
                // Remembered for the whole text, since it selects the author format tested at the
                // end of the loop.
                pdbIdentifier = id[0] == L'P';
                record.m_wsIdentifiers = std::move(id);
                record.m_bRecognised = true;
                continue;
            }
        }
        if (!line.empty() && line[0] == L'#') {
            const int32_t moves = WideToInt(std::wstring_view(line).substr(1));
            // Zero means no number followed the "#", and the line goes on to the remaining tests.
            if (moves != 0) {
                record.m_nMoves = moves;
                record.m_bRecognised = true;
                continue;
            }
        }
        std::wstring id;
        // Further identifiers are only added to one found on the first line. The line is not
        // consumed and still meets the tests below.
        if (!record.m_wsIdentifiers.empty() && DatabaseIdFromLine(line, id)) AppendJoined(record.m_wsIdentifiers, id);
        if (LooksLikeFenPlacement(line)) {
            record.m_sPlacement = WideToAnsi(line);
            record.m_bRecognised = true;
            continue;
        }
        if (const int32_t year = YearOfLine(line, record.m_nYear != 0)) {
            record.m_nYear = year;
            record.m_bRecognised = true;
            continue;
        }
        // After a "P" identifier, a line with a blank and no digits is taken as authors unchanged.
        // Otherwise only the "Lastname, Firstname" form counts.
        if (pdbIdentifier) {
            if (line.find(L' ') != std::wstring::npos &&
                line.find_first_of(L"0123456789") == std::wstring::npos) {
                AppendJoined(record.m_wsAuthors, line);
                record.m_bRecognised = true;
            }
        } else {
            const std::wstring name = NameOfAuthorLine(line);
            if (!name.empty()) {
                AppendJoined(record.m_wsAuthors, name);
                record.m_bRecognised = true;
            }
        }
    }
    return record;
}

void ApplyProblemSource(TChessboard& position, const TProblemSource& record) {
    if (TChessProblem* problem = position.m_pProblem) {
        if (record.m_nMoves != 0) {
            // Bounded to the plies the board stack can hold.
            problem->SetMoveCount(record.m_nMoves);
            // Copied from the problem, not computed from the record, so the board follows the
            // bounded count. This must come after SetMoveCount.
            position.m_shPliesAtRoot = problem->m_shPlies;
            position.m_shPliesLeft = problem->m_shPlies;
        }
        if (!record.m_wsAuthors.empty() || !record.m_wsIdentifiers.empty() || record.m_nYear != 0) {
            // Builds, for example, "Firstname Lastname, 1950, P1234567"; missing parts leave no
            // stray comma. The old description is replaced only when at least one part exists.
            std::wstring description = record.m_wsAuthors;
            if (record.m_nYear != 0) AppendJoined(description, std::to_wstring(record.m_nYear));
            if (!record.m_wsIdentifiers.empty()) AppendJoined(description, record.m_wsIdentifiers);
            problem->m_description = std::move(description);
        }
        static const wchar_t* const kAwardTags[3] = {L"1st prize", L"2nd prize", L"3rd prize"};
        // The range test also protects the array index, as 0 stands for no award.
        if (record.m_shAward >= 1 && record.m_shAward <= 3) problem->m_tags.insert(kAwardTags[record.m_shAward - 1]);
    }
    if (!record.m_sPlacement.empty()) {
        bool castling = false, enPassant = false;
        SetupFromFEN(position, record.m_sPlacement, castling, enPassant);
    }
}
