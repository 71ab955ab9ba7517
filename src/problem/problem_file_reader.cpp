// Reading ".cp" problem files: the tokenizer, the default clauses, one
// problem, and the file driver that stores the problems by number.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "board/chessboard.h"
#include "heuristics/special_heuristic_names.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

// ---- Option keywords ----

const std::vector<TOptionKeyword>& GetOptionKeywords() {
    static const std::vector<TOptionKeyword> table = {
        {"NOMIRROR", TOptionKind::Flag, OF_NOMIRROR, " NoMirror"},
        {"MIRRORONLY", TOptionKind::Flag, OF_MIRRORONLY, " MirrorOnly"},
        {"ALLSOLUTIONS", TOptionKind::Flag, OF_ALLSOLUTIONS, " AllSolutions"},
        {"STOPONDUAL", TOptionKind::Flag, OF_STOPONDUAL, " StopOnDual"},
        {"STOPON3SOL", TOptionKind::Flag, OF_STOPON3SOL, " StopOn3Sol"},
        {"STOPON4SOL", TOptionKind::StopOn4Sol, 0, " StopOn4Sol"},
        {"USEMAINVARIANTASSORTINDICATIONS", TOptionKind::UseMainVariant, OF_USEMAINVARIANTASSORTINDICATIONS,
         " UseMainVariantAsSortIndications"},
        {"GUICHECK", TOptionKind::GuiCheck, OF_GUICHECK, " GUICHECK"},
        {"GUICHECKBESTDEFENCEANDAUX", TOptionKind::GuiCheck, OF_GUICHECK, " GUICHECK", true},
        {"GUICHECKBESTDEFENCE", TOptionKind::GuiCheck, OF_GUICHECKBESTDEFENCE, " GUICHECKBESTDEFENCE"},
        {"THREADS", TOptionKind::Threads, 0, " THREADS"},
        {"SAFEMODE", TOptionKind::Flag, OF_SAFEMODE, " SAFEMODE"},
        {"REQUIRESSYZYGY", TOptionKind::Flag, OF_REQUIRESSYZYGY, " RequiresSyzygy"},
        {"ALLSOLUTIONSREQUIRESSYZYGY", TOptionKind::Flag, OF_ALLSOLUTIONSREQUIRESSYZYGY,
         " AllSolutionsRequiresSyzygy"},
        {"USEPREDEFINEDSETTINGS", TOptionKind::UsePredefined, 0, " UsePredefinedSettings"},
        {"HYBRIDBRUTEFORCE", TOptionKind::Flag, OF_HYBRIDBRUTEFORCE, " HybridBruteForce"},
        {"BRUTEFORCE", TOptionKind::Flag, OF_BRUTEFORCE, " BruteForce"},
        {"REQUIRES", TOptionKind::Requires, 0, " Requires"},
        {"ONLYIFAVAIL", TOptionKind::Requires, 0, " Requires", true},
        // Read into fields only; written after the others so that nothing
        // read is lost on saving.
        {"NOGLOBREG", TOptionKind::Flag, OF_NOGLOBREG, " NoGlobReg"},
        {"GLOBREGMB", TOptionKind::GlobRegMB, 0, " GlobRegMB"},
        {"SCHEDULERLEVELS", TOptionKind::SchedulerLevels, 0, " SchedulerLevels"},
        {"LICHESSLEVELS", TOptionKind::LichessLevels, 0, " LichessLevels"},
        {"ALLSOLUTIONSREQUIRES", TOptionKind::AllSolutionsRequires, 0, " AllSolutionsRequires"},
        {"STOPRELAXHEURISTICSONFIRSTSOLUTION", TOptionKind::StopRelaxHeuristics, 0,
         " StopRelaxHeuristicsOnFirstSolution"},
    };
    return table;
}

const TOptionKeyword* FindOptionKeyword(std::string_view upperToken) {
    for (const TOptionKeyword& k : GetOptionKeywords())
        if (upperToken == k.m_szKeyword) return &k;
    return nullptr;
}

// ---- Small text helpers ----

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

namespace {
constexpr uint64_t kMaxThreadsOption = 254;
} // namespace

uint64_t LeadingNumber(std::string_view token, uint64_t limit) {
    uint64_t n = 0;
    for (char c : token) {
        if (!IsAsciiDigit(c)) break;
        n = n * 10 + uint64_t(c - '0');
        if (n >= limit) return limit;
    }
    return n;
}

std::string TokenForMessage(std::string_view token) {
    constexpr size_t kShown = 200;
    size_t shown = std::min(token.size(), kShown);
    // Not inside a character: the message stays UTF-8.
    if (shown < token.size())
        while (shown > 0 && (static_cast<unsigned char>(token[shown]) & 0xC0) == 0x80) --shown;
    std::string out;
    for (const char c : token.substr(0, shown)) {
        // Control characters would not show in a message box.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof(code), "<0x%02X>", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    if (shown < token.size()) out += "...";
    return out;
}

uint8_t SquareFromText(char file, char rank) {
    if (file >= 'A' && file <= 'H') file = char(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return kNoSquare;
    return SquareOf(file - 'a', rank - '1');
}

namespace {

[[noreturn]] void Fail(const std::string& message) { throw message; }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const char* p, const char* end, std::string_view prefix) {
    if (size_t(end - p) < prefix.size()) return false;
    return EqualsNoCase(std::string_view(p, prefix.size()), prefix);
}

inline bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == char(0xA0); }

// The length of the valid UTF-8 sequence at p, or 0 (overlong forms,
// surrogates and code points above U+10FFFF are not valid).
size_t Utf8SequenceLength(const char* at, const char* stop) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const auto* end = reinterpret_cast<const unsigned char*>(stop);
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (size_t(end - p) < length) return 0;
    if (p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}

// The bytes of the blank at p (a UTF-8 no-break space is one), or 0.
size_t BlankLength(const char* p, const char* end) {
    if (IsBlank(*p)) return 1;
    return *p == char(0xC2) && end - p >= 2 && p[1] == char(0xA0) ? 2 : 0;
}

void SkipBlanks(TTextCursor& c) {
    while (c.m_p < c.m_pEnd)
        if (const size_t n = BlankLength(c.m_p, c.m_pEnd)) c.m_p += n;
        else break;
}

std::string CutAtCR(std::string token) {
    size_t cr = token.find('\r');
    if (cr != std::string::npos) token.resize(cr);
    return token;
}

// Windows-1250 bytes to UTF-8; bytes the code page leaves undefined become
// U+FFFD. Line ends and ASCII stay where they were.
std::string Cp1250ToUtf8(std::string_view text) {
    std::string utf8;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1250");
    if (cd == iconv_t(-1)) throw std::runtime_error("No Windows-1250 converter (iconv)");
    utf8.reserve(text.size() + text.size() / 8 + 4);
    char out[4096];
    const char* in = text.data();
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* outPtr = out;
        size_t outLeft = sizeof(out);
        size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
        utf8.append(out, size_t(outPtr - out));
        if (r == size_t(-1) && errno != E2BIG) {
            // An undefined byte: replace it and go on after it.
            utf8 += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return utf8;
}

// The square of a two-character text, or 255.
uint8_t SquareOfText(std::string_view text) {
    if (text.size() < 2) return kNoSquare;
    return SquareFromText(text[0], text[1]);
}

uint8_t PromotionKindOf(char letter) { return uint8_t(FigureLetterToKind(letter)); }

} // namespace

std::wstring StripBlanks(const std::wstring& text) {
    std::wstring stripped = text;
    StripBlanksInPlace(stripped);
    return stripped;
}

void StripBlanksInPlace(std::wstring& text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    text.erase(e);
    text.erase(0, b);
}

// ---- Tokenizer ----

// Where the reader last began a token: the place a load error names.
thread_local const char* t_pLastTokenStart = nullptr;

std::string GetNextLexem(TTextCursor& c, bool required, bool specialLines) {
    for (;;) {
        SkipBlanks(c);
        t_pLastTokenStart = c.m_p;
        if (c.m_p >= c.m_pEnd) {
            if (required) Fail("Unexpected end of file.");
            return std::string();
        }
        const char* start = c.m_p;
        if (IsAsciiAlnum(*start)) {
            const char* p = start + 1;
            while (p < c.m_pEnd && (IsAsciiAlnum(*p) || *p == '^' || *p == '_')) ++p;
            c.m_p = p;
            return std::string(start, p);
        }
        if (*start != '/') {
            // A character beyond ASCII is one token, all its bytes together.
            const size_t length = std::max<size_t>(1, Utf8SequenceLength(start, c.m_pEnd));
            c.m_p += length;
            return std::string(start, length);
        }
        if (start + 1 < c.m_pEnd && start[1] == '*') {
            const char* p = start + 2;
            while (p + 1 < c.m_pEnd && !(p[0] == '*' && p[1] == '/')) ++p;
            if (p + 1 >= c.m_pEnd) {
                if (required) Fail("Unexpected end of file before comment closed.");
                c.m_p = c.m_pEnd;
                return std::string();
            }
            c.m_p = p + 2;
            continue;
        }
        if (start + 1 >= c.m_pEnd || start[1] != '/') Fail("Unexpected lexem (slash).");
        const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', size_t(c.m_pEnd - start)));
        if (specialLines && start + 2 < c.m_pEnd && (start[2] == '!' || start[2] == '#' || start[2] == '@') &&
            (start[2] != '@' || StartsWithNoCase(start, c.m_pEnd, "//@SortIndications"))) {
            const char* tokenEnd = lineEnd ? lineEnd : c.m_pEnd;
            c.m_p = lineEnd ? lineEnd + 1 : c.m_pEnd;
            return std::string(start, tokenEnd);
        }
        if (!lineEnd) {
            if (required) Fail("Unexpected end of file before comment closed.");
            c.m_p = c.m_pEnd;
            return std::string();
        }
        c.m_p = lineEnd + 1;
    }
}

std::string GetNextLexemNoCR(TTextCursor& c, bool required, bool specialLines) {
    return CutAtCR(GetNextLexem(c, required, specialLines));
}

std::string GetIdentifier(TTextCursor& c) {
    std::string token = CutAtCR(GetNextLexem(c, true, false));
    if (token.empty() || !IsAsciiAlnum(token[0]))
        Fail("Alphanumeric identifier expected. Found: " + TokenForMessage(token));
    return token;
}

std::string GetWord(TTextCursor& c) {
    SkipBlanks(c);
    t_pLastTokenStart = c.m_p;
    if (c.m_p >= c.m_pEnd) Fail("Unexpected end of file.");
    const char* start = c.m_p;
    while (c.m_p < c.m_pEnd && (IsAsciiAlnum(*c.m_p) || *c.m_p == '/')) ++c.m_p;
    std::string word(start, c.m_p);
    SkipBlanks(c);
    if (c.m_p >= c.m_pEnd) Fail("Unexpected end of file.");
    return word;
}

std::string GetFenWord(TTextCursor& c) {
    while (c.m_p < c.m_pEnd && (*c.m_p == ' ' || *c.m_p == '\t')) ++c.m_p;
    t_pLastTokenStart = c.m_p;
    const char* start = c.m_p;
    while (c.m_p < c.m_pEnd && *c.m_p != ' ' && *c.m_p != '\t' && *c.m_p != '\n' && *c.m_p != '\r') ++c.m_p;
    return std::string(start, c.m_p);
}

bool IsClosingBracketNext(const TTextCursor& c) {
    const char* p = c.m_p;
    while (p < c.m_pEnd && (*p == '\t' || *p == '\n' || *p == ' ')) ++p;
    return p < c.m_pEnd && *p == '}';
}

void SplitAtBlanks(const std::string& text, std::vector<std::string>& pieces) {
    pieces.clear();
    size_t start = 0;
    for (;;) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

int64_t FindSpecialHeuristicBit(std::string_view name) { return FindSpecialHeuristicByName(name); }

std::string ReadPieceList(TTextCursor& c, uint8_t* squares, uint8_t colourBits) {
    const char* colour = colourBits == 0x40 ? "White" : "Black";
    for (;;) {
        const std::string token = GetIdentifier(c);
        const std::string upper = ToUpperAscii(token);
        uint8_t kind;
        std::string_view squareText;
        if (upper.size() == 3) {
            kind = PromotionKindOf(upper[0]);
            squareText = std::string_view(upper).substr(1);
        } else if (upper.size() == 2) {
            kind = 2;
            squareText = upper;
        } else {
            Fail(std::string(colour) + " figure specification is invalid: " + TokenForMessage(token));
        }
        const uint8_t square = SquareOfText(squareText);
        if (square == kNoSquare) Fail(std::string(colour) + " figure position is invalid: " + token);
        if (squares[square]) {
            Fail("Square " + std::string(1, char('a' + FileOf(square))) + std::to_string(RankOf(square) + 1) +
                 " already occupied.");
        }
        squares[square] = uint8_t(kind + colourBits);
        std::string next = GetNextLexem(c, true, false);
        if (next != ",") return next;
    }
}

// ---- Default clauses ----

bool ParseDefaultClause(TTextCursor& c, TDefaultClauseMap& defaults) {
    const TTextCursor saved = c;
    const std::string token = GetNextLexemNoCR(c, true, true);
    if (token.size() >= 10 && StartsWith(token, "//!default")) {
        std::vector<std::string> pieces;
        SplitAtBlanks(token, pieces);
        if (pieces.size() != 3) Fail("Incorrect 'default' clause.");
        const std::string& count = pieces[1];
        const uint64_t m = LeadingNumber(std::string_view(count).substr(count.empty() ? 0 : 1), INT_MAX);
        if (count.empty() || count[0] != '#' || m == 0) Fail("Error in 'default' clause.");
        defaults[int(m)].insert(pieces[2]);
        return true;
    }
    c = saved;
    return false;
}

// ---- Game moves ----

bool ParseMoveLexem(const TChessboard&, TTextCursor& c, TChessMove& move, bool whiteToMove) {
    const TTextCursor saved = c;
    const std::string token = GetNextLexemNoCR(c, true, false);
    // A character beyond ASCII is one character, whatever its bytes.
    const bool oneCharacter = !token.empty() && static_cast<unsigned char>(token[0]) >= 0x80;
    if (token != "0" && (oneCharacter || (token.size() != 2 && token.size() != 3))) {
        c = saved;
        return false;
    }
    move = TChessMove{0, 0, 0, 0};
    if (token != "0") {
        const std::string upper = ToUpperAscii(token);
        const uint8_t from = SquareOfText(std::string_view(upper).substr(upper.size() == 3 ? 1 : 0));
        if (from == kNoSquare) Fail("Invalid 'from' position: " + token);
        const std::string separator = GetNextLexemNoCR(c, true, false);
        if (separator != "-" && separator != ":") Fail("Invalid lexem encountered: " + TokenForMessage(separator));
        const std::string toText = GetNextLexemNoCR(c, true, false);
        const uint8_t to = toText.size() == 2 || toText.size() == 3 ? SquareOfText(toText) : kNoSquare;
        if (to == kNoSquare) Fail("Invalid 'to' position: " + TokenForMessage(toText));
        move.m_nFrom = from;
        move.m_nTo = to;
        move.m_nPromotion = toText.size() == 3 ? PromotionKindOf(toText[2]) : 0;
        return true;
    }
    const uint8_t homeRank = whiteToMove ? 0 : 7;
    if (GetNextLexemNoCR(c, true, false) != "-") Fail("Hyphen expected.");
    std::string t = GetNextLexemNoCR(c, true, false);
    if (t != "0") Fail("Incorrect castling symbol: " + TokenForMessage(t));
    const TTextCursor beforeLong = c;
    move.m_nFrom = SquareOf(4, homeRank);
    if (GetNextLexemNoCR(c, false, false) == "-") {
        t = GetNextLexemNoCR(c, true, false);
        if (t != "0") Fail("Incorrect castling symbol: " + TokenForMessage(t));
        move.m_nTo = SquareOf(2, homeRank);
    } else {
        c = beforeLong;
        move.m_nTo = SquareOf(6, homeRank);
    }
    return true;
}

namespace {

std::string MoveTextForMessage(const TChessMove& move) {
    std::string text;
    text += char('a' + FileOf(move.m_nFrom));
    text += char('1' + RankOf(move.m_nFrom));
    text += '-';
    text += char('a' + FileOf(move.m_nTo));
    text += char('1' + RankOf(move.m_nTo));
    return text;
}

// The move among the moves the side to move can make, or false. The
// make-move routines take only moves of their own generators, so a game
// move that is not one of them (a promotion to a pawn or a king among them)
// is refused here.
bool FindGeneratedMove(const TChessboard& position, const TChessMove& wanted, TChessMove& found) {
    TChessMove moves[kMaxMoves];
    TChessboard& scratch = const_cast<TChessboard&>(position); // generators restore what they lift
    int count = 0;
    if (!position.IsWhiteToMove()) {
        count = scratch.GenerateLegalBlackMoves(moves);
    } else if (position.m_nWhiteChecker != 255) {
        count = scratch.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int sq = 0; sq < 64 && count + 32 < kMaxMoves; ++sq)
            if (IsWhitePiece(position.m_aSquares[sq]))
                count += scratch.GenerateWhitePieceMoves(uint8_t(sq), moves + count);
    }
    for (int i = 0; i < count; ++i) {
        if (IsSameMove(moves[i], wanted)) {
            found = moves[i];
            return (position.m_aSquares[found.m_nTo] & 0x1F) != PK_KING;
        }
    }
    return false;
}

// The "MOVES" section: the game from the initial array, made on the start
// position's board stack.
void ReadGameMoves(TChessProblem& problem, TTextCursor& c) {
    TChessboard* start = problem.m_pStartPosition;
    TSearchContext* context = start->m_pContext;
    if (GetNextLexemNoCR(c, true, false) != ":") Fail("Colon expected after Moves section start.");
    problem.m_shPlies = 255;
    SetUpInitialArray(*start);
    start->m_shPliesLeft = 255;
    start->m_shPliesAtRoot = 255;
    start->SetUpFromSquares(true);
    TChessboard* position = &context->m_aBoardStack[start->m_shPliesLeft];
    *position = *start;
    position->m_pParent = start;
    int halfMoves = 0;
    for (;;) {
        TChessMove move;
        if (!ParseMoveLexem(*position, c, move, position->IsWhiteToMove())) break;
        if (++halfMoves > kMaxGameHalfMoves || position->m_shPliesLeft == 0)
            Fail("Too many game moves: at most " + std::to_string(kMaxGameHalfMoves) + " half-moves.");
        TChessMove generated;
        if (!FindGeneratedMove(*position, move, generated)) Fail("Illegal game move: " + MoveTextForMessage(move));
        const bool made = position->IsWhiteToMove() ? position->MakeWhiteMove(generated)
                                                    : position->MakeBlackMove(generated, false) != 0;
        if (!made) Fail("Illegal game move: " + MoveTextForMessage(move));
        problem.m_pCurrentPosition = position;
        TChessboard* next = &context->m_aBoardStack[position->m_shPliesLeft];
        *next = *position;
        next->m_pParent = position;
        position = next;
    }
}

bool IsGameMovesWord(const std::string& token) {
    return ToUpperAscii(token) == "MOVES";
}

// An answer castling as written, checked once the position is known.
struct TAnswerCastling {
    const char* m_pAt;
    bool m_bLong;
};

// One answer list up to "}" into `list`; true when it ends at a game's
// "MOVES" section instead, which the writer puts after the answer. Its
// castlings are added to `castlings`.
bool ReadAnswerMoves(TTextCursor& c, std::vector<TChessMove>& list, std::vector<TAnswerCastling>& castlings) {
    if (GetNextLexemNoCR(c, true, false) != ":") Fail("Colon expected after correct answer identifier.");
    std::string token = GetNextLexemNoCR(c, true, false);
    for (;;) {
        const char* tokenAt = t_pLastTokenStart;
        if (token == "}") return false;
        if (IsGameMovesWord(token)) return true;
        if (token == ",") {
            token = GetNextLexemNoCR(c, true, false);
            continue;
        }
        TChessMove move{0, 0, 0, 0};
        if (token.size() >= 2) {
            const std::string_view fromText = std::string_view(token).substr(token.size() == 3 ? 1 : 0);
            const uint8_t from = fromText.size() == 2 ? SquareOfText(fromText) : kNoSquare;
            if (from == kNoSquare) Fail("Invalid correct answer ('from' element): " + TokenForMessage(token));
            const std::string separator = GetNextLexemNoCR(c, true, false);
            if (separator != "-" && separator != ":") Fail("Hyphen expected to separate correct answer elements");
            const std::string toText = GetIdentifier(c);
            const uint8_t to = toText.size() == 2 || toText.size() == 3 ? SquareOfText(toText) : kNoSquare;
            if (to == kNoSquare || (toText.size() == 3 && !IsAsciiLetter(toText[2])))
                Fail("Invalid correct answer ('to' element): " + TokenForMessage(toText));
            move.m_nFrom = from;
            move.m_nTo = to;
            move.m_nPromotion = toText.size() == 3 ? PromotionKindOf(toText[2]) : 0;
            // A promotion to a pawn is written back with a blank for its letter
            // and read back as none: the next save would change the answer.
            if (move.m_nPromotion == PK_PAWN)
                Fail("Invalid correct answer ('to' element): " + TokenForMessage(toText));
            list.push_back(move);
            token = GetNextLexemNoCR(c, true, false);
            continue;
        }
        if (token != "0") Fail("Invalid correct answer ('from' element): " + token);
        if (GetNextLexemNoCR(c, true, false) != "-") Fail("Hyphen expected to separate correct answer elements");
        std::string t = GetNextLexemNoCR(c, true, false);
        if (t != "0") Fail("Invalid correct answer: " + TokenForMessage(t));
        move.m_nFrom = SquareOf(4, 0);
        token = GetNextLexemNoCR(c, true, false);
        if (token == "-") {
            t = GetIdentifier(c);
            if (t != "0") Fail("Invalid correct answer: " + TokenForMessage(t));
            move.m_nTo = SquareOf(2, 0);
            token = GetNextLexemNoCR(c, true, false);
        } else {
            move.m_nTo = SquareOf(6, 0);
        }
        list.push_back(move);
        castlings.push_back({tokenAt, move.m_nTo == SquareOf(2, 0)});
        if (token != "}" && token != "," && !IsGameMovesWord(token))
            Fail("Comma should separate various solutions of the problem, but encountered: " + TokenForMessage(token));
    }
}

void SetAllPlies(TChessProblem& problem, uint16_t plies) {
    problem.m_shPlies = plies;
    problem.m_shSearchPlies = plies;
    problem.m_pStartPosition->m_shPliesLeft = plies;
    problem.m_pStartPosition->m_shPliesAtRoot = plies;
}

// LeadingNumber of a header option's argument; a number beyond what the
// field holds is noted in the log with the value used, as the settings file's are.
uint64_t HeaderNumber(const TChessProblem& problem, const char* keyword, const std::string& token,
                      uint64_t limit) {
    const uint64_t n = LeadingNumber(token, limit);
    if (n == limit) {
        size_t end = 0;
        while (end < token.size() && IsAsciiDigit(token[end])) ++end;
        size_t first = 0;
        while (first + 1 < end && token[first] == '0') ++first;
        const std::string digits = token.substr(first, end - first), most = std::to_string(limit);
        if (digits.size() > most.size() || (digits.size() == most.size() && digits > most))
            WriteGuiLog("%s", ("Problem " + std::to_string(problem.m_nNumber) + ": " + keyword + " " +
                               TokenForMessage(token) + " is out of range, " + most + " used")
                                  .c_str());
    }
    return n;
}

// Applies one option keyword; arguments are read from the cursor.
void ApplyOption(TChessProblem& problem, const TOptionKeyword& option, TTextCursor& c) {
    auto argument = [&c]() { return GetNextLexemNoCR(c, true, false); };
    auto number = [&](uint64_t limit) { return HeaderNumber(problem, option.m_szKeyword, argument(), limit); };
    switch (option.m_kind) {
    case TOptionKind::Flag: problem.m_nOptionFlags |= option.m_nFlag; break;
    case TOptionKind::UseMainVariant:
        problem.m_nOptionFlags |= option.m_nFlag;
        problem.m_bUseMainVariantAsSortIndications = 1;
        break;
    case TOptionKind::StopOn4Sol: problem.m_bStopOn4Sol = 1; break;
    case TOptionKind::UsePredefined: problem.m_bUsePredefinedSettings = 1; break;
    case TOptionKind::GuiCheck: {
        problem.m_nOptionFlags |= option.m_nFlag;
        const TTextCursor saved = c;
        const uint64_t depth = number(INT16_MAX);
        if (depth >= 1) {
            problem.m_shGuiCheckDepth = int16_t(depth);
        } else {
            problem.m_shGuiCheckDepth = 1;
            c = saved;
        }
        break;
    }
    case TOptionKind::Threads: {
        // The count and the levels are the leading digits of their parts. A
        // byte holds each, 255 meaning "not set": a larger number would be
        // cut into another count, so it is refused.
        const std::string value = argument();
        const size_t caret = value.find('^');
        const uint64_t threads = LeadingNumber(std::string_view(value).substr(0, caret), 1000);
        if (threads > kMaxThreadsOption)
            Fail(SelectTextByLanguage("THREADS wymaga liczby wątków od 0 do 254: ",
                                      "THREADS needs a thread count from 0 to 254: ",
                                      "THREADS потребує кількості потоків від 0 до 254: ") +
                 TokenForMessage(value));
        problem.m_nThreads = uint8_t(threads);
        if (caret != std::string::npos) {
            const uint64_t levels = LeadingNumber(std::string_view(value).substr(caret + 1), 1000);
            if (levels > kMaxThreadsOption)
                Fail(SelectTextByLanguage("THREADS wymaga liczby poziomów od 0 do 254 po '^': ",
                                          "THREADS needs a level count from 0 to 254 after '^': ",
                                          "THREADS потребує кількості рівнів від 0 до 254 після '^': ") +
                     TokenForMessage(value));
            problem.m_nThreadLevels = uint8_t(levels);
        }
        break;
    }
    case TOptionKind::Requires: problem.m_requires.insert(argument()); break;
    case TOptionKind::AllSolutionsRequires: problem.m_allSolutionsRequires.insert(argument()); break;
    case TOptionKind::GlobRegMB: problem.m_nGlobRegMB = int32_t(number(INT32_MAX)); break;
    case TOptionKind::SchedulerLevels: problem.m_shSchedulerLevels = int16_t(number(INT16_MAX)); break;
    case TOptionKind::LichessLevels: problem.m_shLichessLevels = int16_t(number(INT16_MAX)); break;
    case TOptionKind::StopRelaxHeuristics: problem.m_bStopRelaxHeuristicsOnFirstSolution = 1; break;
    }
}

void ReadHeuristicClause(TChessProblem& problem, uint32_t bit, const std::string& name, TTextCursor& c) {
    const std::string next = GetNextLexem(c, true, false);
    if (next == "(") {
        std::string& params = problem.m_heuristicParams[bit];
        for (std::string t = GetNextLexem(c, true, false); t != ")"; t = GetNextLexem(c, true, false)) params += t;
    } else if (EqualsNoCase(next, "OFF")) {
        problem.m_heuristicParams[bit] = "OFF";
    } else {
        Fail("Unexpected lexem after " + TokenForMessage(name) + ": " + TokenForMessage(next) +
             " (expected opening bracket or OFF)");
    }
}

// Notes a fault after which the rest of the problem still reads; the first
// fault holds. Without a refusal to note it in, it stops the reading where
// the text names it.
void Refuse(TPositionRefusal* pRefusal, const std::string& reason, const char* at) {
    if (!pRefusal) {
        t_pLastTokenStart = at;
        Fail(reason);
    }
    if (pRefusal->m_sReason.empty()) {
        pRefusal->m_sReason = reason;
        pRefusal->m_pAt = at;
    }
}

// A token that would read as a piece of a list ("Pf7", "e2").
bool ReadsAsPiece(std::string_view token) {
    if (token.size() == 2) return SquareOfText(token) != kNoSquare;
    return token.size() == 3 && FigureLetterToKindOrZero(token[0]) != 0 && SquareOfText(token.substr(1)) != kNoSquare;
}

// A piece where the list should have ended ("White: Kf6 Pf7"): a comma is
// missing. The problem is refused alone and read on to its "}", which no
// piece list holds; a "{" before it means the body is broken beyond that,
// and the whole reading stops.
TTextCursor SkipUnreadPieceList(TTextCursor c, TPositionRefusal* pRefusal, const std::string& message,
                                const char* at) {
    Refuse(pRefusal, message, at);
    for (;;) {
        const std::string t = GetNextLexem(c, true, false);
        if (t == "}") return c;
        if (t == "{") {
            t_pLastTokenStart = at;
            Fail(message);
        }
    }
}

// An answer castling is a move of the white king from e1: without the king
// there it names no move of the position, and the writer would save it as a
// move from e1 of whatever stands there ("Ee1-g1"). Whether the rook and the
// castling right are there is left to the search, as for any answer move.
std::string CastlingFault(const uint8_t* squares, bool isLong) {
    if (squares[SquareOf(4, 0)] == WK) return {};
    return std::string("Invalid correct answer: ") + (isLong ? "0-0-0" : "0-0") + "\n" +
           SelectTextByLanguage("Roszada wymaga białego króla na e1.", "Castling needs the white king on e1.",
                                "Рокіровка потребує білого короля на e1.");
}

} // namespace

// ---- One problem ----

TTextCursor ParseProblem(TChessProblem& problem, TTextCursor c, const TDefaultClauseMap& defaults,
                         TPositionRefusal* pRefusal) {
    TChessboard* start = problem.m_pStartPosition;
    const char* afterStipulation = nullptr;
    uint32_t defaultFlags = 0, headerFlags = 0;
    // A refused problem's text is written back as read, without the file's
    // default lines: what only they gave goes into its own header. Noted as
    // soon as they are applied, since a later fault may refuse the problem.
    auto noteDefaultOptions = [&] {
        if (!pRefusal || !afterStipulation) return;
        pRefusal->m_pAfterStipulation = afterStipulation;
        pRefusal->m_sDefaultOptions.clear();
        for (const TOptionKeyword& option : GetOptionKeywords())
            if (!option.m_bAlias && option.m_nFlag && (defaultFlags & ~headerFlags & option.m_nFlag))
                pRefusal->m_sDefaultOptions += option.m_szWritten;
    };

    const std::string numberText = GetIdentifier(c);
    // A number above INT_MAX would overflow the problem number (read and
    // written as an int): refused rather than stored wrapped.
    const uint64_t number = LeadingNumber(numberText, uint64_t(INT_MAX) + 1);
    if (number > uint64_t(INT_MAX)) Fail("Problem number out of range: " + TokenForMessage(numberText));
    problem.m_nNumber = uint32_t(number);

    std::string token = GetNextLexemNoCR(c, true, true);
    bool selfmate = false;
    if (token == "s") {
        selfmate = true;
        token = GetNextLexemNoCR(c, true, false);
    }
    if (token != "#") {
        problem.m_nProblemType = 4;
        SetAllPlies(problem, 255);
    } else {
        problem.m_nProblemType = selfmate ? 2 : 1;
        const std::string countText = GetIdentifier(c);
        // A problem has at most 599 plies: the board stack holds one slot each.
        const uint64_t moves = LeadingNumber(countText, 1000);
        const uint64_t plies = selfmate ? 2 * moves + 1 : 2 * moves - 1;
        if (moves == 0 || plies >= kBoardStackSize) Fail("Improper number of moves: " + TokenForMessage(countText));
        SetAllPlies(problem, uint16_t(plies));
        afterStipulation = c.m_p;
        auto it = defaults.find(int(moves));
        if (it != defaults.end()) {
            for (const std::string& option : it->second) {
                if (!EqualsNoCase(option, "AllSolutions")) {
                    if (pRefusal) pRefusal->m_bDefaultLineFault = true;
                    Fail("Unrecognizable option: " + TokenForMessage(option));
                }
                problem.m_nOptionFlags |= OF_ALLSOLUTIONS;
                defaultFlags |= OF_ALLSOLUTIONS;
                noteDefaultOptions();
            }
        }
        token = GetNextLexemNoCR(c, true, true);
    }

    while (token != "{" && token != "//#TAGS" && token != "//!VARIANTS" && !StartsWith(token, "//@")) {
        if (const TOptionKeyword* option = FindOptionKeyword(ToUpperAscii(token))) {
            ApplyOption(problem, *option, c);
            headerFlags |= option->m_nFlag;
        } else {
            const int64_t bit = FindSpecialHeuristicBit(token);
            if (bit < 0)
                Fail("Opening bracket expected { or unrecognized option encountered: " + TokenForMessage(token));
            ReadHeuristicClause(problem, uint32_t(bit), token, c);
        }
        token = GetNextLexemNoCR(c, true, true);
    }

    if (token == "//#TAGS") {
        for (token = GetNextLexemNoCR(c, true, true); StartsWith(token, "//#"); token = GetNextLexemNoCR(c, true, true))
            problem.m_tags.insert(Utf8ToWide(std::string_view(token).substr(3)));
    }
    if (token == "//!VARIANTS") {
        for (token = GetNextLexemNoCR(c, true, true); StartsWith(token, "//!") && token != "//!ENDVARIANTS";
             token = GetNextLexemNoCR(c, true, true)) {
            TProblemVariant variant;
            ParseVariantText(variant, Utf8ToWide(std::string_view(token).substr(3)), false);
            std::wstring name = variant.m_sName;
            problem.m_variants[name] = std::move(variant);
        }
        if (token == "//!ENDVARIANTS") token = GetNextLexemNoCR(c, true, true);
    }
    if (StartsWith(token, "//@SortIndications: ")) {
        ParseSortIndications(problem.m_sortIndications, std::string_view(token).substr(20));
        token = GetNextLexemNoCR(c, true, true);
    }
    if (token != "{") Fail("Opening bracket expected.");
    noteDefaultOptions();

    auto identifierStart = [&c] {
        const char* p = c.m_p;
        while (p < c.m_pEnd && (IsBlank(*p) || *p == '\n' || *p == '\r')) ++p;
        return p;
    };
    const char* keywordAt = identifierStart();
    std::string keyword = ToUpperAscii(GetIdentifier(c));
    if (keyword == "D" || keyword == "DESC" || keyword == "DESCRIPTION") {
        if (GetNextLexem(c, true, false) != ":") Fail("Colon ':' expected after description identifier.");
        const char* lineEnd = static_cast<const char*>(std::memchr(c.m_p, '\n', size_t(c.m_pEnd - c.m_p)));
        if (!lineEnd) Fail("Invalid data");
        // Stripped where it stands: a description may be as long as the file.
        std::wstring description = Utf8ToWide(std::string_view(c.m_p, size_t(lineEnd - c.m_p)));
        StripBlanksInPlace(description);
        problem.m_description = std::move(description);
        c.m_p = lineEnd + 1;
        keywordAt = identifierStart();
        keyword = ToUpperAscii(GetIdentifier(c));
    }

    bool pieceLists = false;
    if (keyword != "W" && keyword != "WH" && keyword != "WHITE") {
        if (keyword != "FEN") Fail("White figures identifier expected (W, WH or WHITE).");
        if (GetNextLexem(c, true, false) != ":") Fail("Colon ':' expected after FEN identifier.");
        const char* fenAt = c.m_p;
        const std::string fen = GetFenWord(c);
        bool castling = false, enPassant = false;
        if (fen.empty() || !SetupFromFEN(*start, fen, castling, enPassant)) {
            // The message names the rule the position breaks, so the user
            // can mend the line without guessing.
            const std::string reason = fen.empty() ? std::string(kImproperFenCode)
                                                   : ImproperFenText(fen, (start->m_shPliesLeft & 1) != 0);
            // Only a placement that reads names a position the problem can be skipped for.
            if (reason == kImproperFenCode) Fail(reason);
            Refuse(pRefusal, reason, fenAt);
        }
        token = GetNextLexem(c, true, false);
    } else {
        if (GetNextLexem(c, true, false) != ":") Fail("Colon ':' expected after white figures identifier.");
        token = IsClosingBracketNext(c) ? GetNextLexem(c, true, false) : ReadPieceList(c, start->m_aSquares, 0x40);
        const std::string black = ToUpperAscii(token);
        if (black != "B" && black != "BL" && black != "BLACK") {
            static const std::string message = "Black figures identifier expected (B, BL or BLACK).";
            if (ReadsAsPiece(token)) return SkipUnreadPieceList(c, pRefusal, message, t_pLastTokenStart);
            Fail(message);
        }
        if (GetNextLexem(c, true, false) != ":") Fail("Colon expected after black figures identifier.");
        token = IsClosingBracketNext(c) ? GetNextLexem(c, true, false) : ReadPieceList(c, start->m_aSquares, 0x80);
        if (ReadsAsPiece(token))
            return SkipUnreadPieceList(c, pRefusal, "Closing bracket expected.", t_pLastTokenStart);
        pieceLists = true;
    }

    const bool movesFirst = IsGameMovesWord(token);
    if (movesFirst) {
        ReadGameMoves(problem, c);
        token = GetNextLexem(c, true, false);
    }

    problem.m_nOptionFlags &= ~uint32_t(OF_ANSWER);
    problem.m_answerMoves.m_moves.clear();
    const std::string answer = ToUpperAscii(token);
    bool movesAfter = false;
    std::vector<TAnswerCastling> castlings;
    if (answer == "SOLUTION" || answer == "ANSWER" || answer == "A") {
        problem.m_nOptionFlags |= OF_ANSWER;
        movesAfter = ReadAnswerMoves(c, problem.m_answerMoves.m_moves, castlings);
        token = "}";
    } else if (answer == "EXPECTEDSORTWHITEMOVES" || answer == "SWM" || answer == "EXPECTEDSORTWHITEMOVESONLY") {
        problem.m_nOptionFlags |= OF_EXPECTEDSORTWHITEMOVES;
        if (answer == "EXPECTEDSORTWHITEMOVESONLY") problem.m_nOptionFlags |= OF_EXPECTEDSORTWHITEMOVESONLY;
        movesAfter = ReadAnswerMoves(c, problem.m_expectedSortWhiteMoves.m_moves, castlings);
        token = "}";
    }
    // A game written with its answer: the moves follow the answer list.
    if (movesAfter) {
        if (movesFirst) Fail("Closing bracket expected.");
        ReadGameMoves(problem, c);
        token = GetNextLexem(c, true, false);
    }
    if (token != "}") Fail("Closing bracket expected.");

    if (pieceLists && !movesFirst && !movesAfter) {
        // Lists that no search can start from (a king missing or doubled,
        // both kings in check, a pawn on an edge rank: the set-up refuses
        // them) are refused as such a FEN placement is; other irregular
        // positions stay readable in this form. A game's lists only add to
        // the initial position, which its moves have checked.
        int kings[2] = {};
        for (const uint8_t code : start->m_aSquares) {
            if (code == WK) ++kings[0];
            if (code == BK) ++kings[1];
        }
        bool unsolvable = kings[0] != 1 || kings[1] != 1;
        if (!unsolvable) {
            try {
                unsolvable = !start->TrySetUpFromSquares(true);
            } catch (...) {
                unsolvable = true;
            }
        }
        if (unsolvable) {
            const std::string rule = IllegalPositionRule(start->m_aSquares, (start->m_shPliesLeft & 1) != 0);
            const std::string reason = rule.empty() ? std::string(kImproperFenCode)
                                                    : std::string(kImproperFenCode) + "\n" + rule;
            Refuse(pRefusal, reason, keywordAt);
        }
    }
    // The start position is whole now (a game's moves may follow its answer).
    for (const TAnswerCastling& castling : castlings)
        if (const std::string fault = CastlingFault(start->m_aSquares, castling.m_bLong); !fault.empty())
            Refuse(pRefusal, fault, castling.m_pAt);

    // A refused position is never solved: it gets no register.
    if (pRefusal && !pRefusal->m_sReason.empty()) return c;
    start->TrySetUpFromSquares(true);
    problem.m_solvedRegister.SetProblemPosition(start, &problem);
    return c;
}

// ---- Whole files ----

namespace {
std::atomic<uintmax_t> g_nProblemFileLimit{kMaxProblemFileBytes};
} // namespace

uintmax_t ProblemFileLimit() { return g_nProblemFileLimit.load(); }

void SetProblemFileLimitForTest(uintmax_t bytes) { g_nProblemFileLimit = bytes ? bytes : kMaxProblemFileBytes; }

namespace {

std::string PathText(const std::filesystem::path& path) { return path.string(); }

size_t LineOf(std::string_view text, const char* at) {
    if (!at || at < text.data() || at > text.data() + text.size()) return 0;
    return 1 + size_t(std::count(text.data(), at, '\n'));
}

// A file that says it is UTF-8 but is not would be read with replacement
// characters, which a save would make permanent.
void CheckUtf8(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const size_t length = Utf8SequenceLength(p, end);
        if (length == 0) {
            const std::string line = std::to_string(LineOf(text, p));
            Fail(SelectTextByLanguage("Plik oznaczony jako UTF-8 zawiera niepoprawny tekst UTF-8 w wierszu " + line + ".",
                                      "The file says UTF-8 but holds invalid UTF-8 at line " + line + ".",
                                      "Файл позначено як UTF-8, але він містить недійсний UTF-8 у рядку " + line +
                                          "."));
        }
        p += length;
    }
}

// A UTF-16 text or a binary file (a zero byte) is no problem file. Read as
// Windows-1250, the texts of its refused problems would be kept and written
// back by the next save re-encoded as UTF-8: the file would be corrupted.
// It is refused whole.
void CheckIsText(std::string_view text) {
    const size_t zero = text.find('\0');
    const bool mark = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
    if (zero == std::string_view::npos && !mark) return;
    // UTF-16 of mostly ASCII text: every other byte is zero.
    size_t zeros[2] = {0, 0};
    const size_t sample = std::min<size_t>(text.size(), 4096);
    for (size_t i = 0; i < sample; ++i)
        if (text[i] == '\0') ++zeros[i % 2];
    const size_t most = std::max(zeros[0], zeros[1]), fewest = std::min(zeros[0], zeros[1]);
    if (mark || (most * 3 >= sample && fewest * 4 <= most)) {
        Fail(SelectTextByLanguage(
            "Plik jest zapisany w kodowaniu UTF-16; plik zadań to tekst UTF-8 (lub Windows-1250). Zapisz go jako UTF-8.",
            "The file is in UTF-16; a problem file is UTF-8 (or Windows-1250) text. Save it as UTF-8.",
            "Файл збережено в кодуванні UTF-16; файл задач — це текст UTF-8 (або Windows-1250). Збережіть його як "
            "UTF-8."));
    }
    const std::string line = std::to_string(LineOf(text, text.data() + zero));
    Fail(SelectTextByLanguage("Plik zawiera dane binarne (bajt zerowy w wierszu " + line +
                                  "), a nie tekst pliku zadań.",
                              "The file holds binary data (a zero byte at line " + line +
                                  "), not the text of a problem file.",
                              "Файл містить двійкові дані (нульовий байт у рядку " + line +
                                  "), а не текст файлу задач."));
}

// The CRs of CR LF line ends, which the text mode of the reading takes out,
// so that a kept text goes back with the line ends the file had. A file
// whose every line ends in CR LF is told by a flag; any other file lists
// them, by the offsets of their LFs in the text read. A lone CR stays as it
// was read (a blank, or the line end of an old Mac file): among the writer's
// LF lines it would read otherwise.
struct TReadLineEnds {
    bool m_bEveryLineFeedWasCrLf = false;
    std::vector<size_t> m_crLineFeeds;

    // The text read from `from` to `to` (within `base`) as the file had it.
    void AppendAsInFile(std::string& out, const char* base, const char* from, const char* to) const {
        if (m_bEveryLineFeedWasCrLf) {
            for (const char* p = from; p < to; ++p) {
                if (*p == '\n') out += '\r';
                out += *p;
            }
            return;
        }
        size_t at = size_t(from - base);
        const size_t last = size_t(to - base);
        for (auto lf = std::lower_bound(m_crLineFeeds.begin(), m_crLineFeeds.end(), at);
             lf != m_crLineFeeds.end() && *lf < last; ++lf) {
            out.append(base + at, *lf - at);
            out += '\r';
            at = *lf;
        }
        out.append(base + at, last - at);
    }

    // The line end of the line that ends at `end` (within `text`): the LF
    // after it, or at the end of the text the one before, as the file had it.
    std::string LineEndOfLastLine(std::string_view text, const char* end) const {
        const size_t from = size_t(end - text.data());
        size_t lf = text.find('\n', from);
        if (lf == std::string_view::npos && from > 0) lf = text.rfind('\n', from - 1);
        if (lf == std::string_view::npos) return "\n";
        const bool crLf = m_bEveryLineFeedWasCrLf || std::binary_search(m_crLineFeeds.begin(), m_crLineFeeds.end(), lf);
        return crLf ? "\r\n" : "\n";
    }

    // A Windows-1250 text decoded to UTF-8 after its line ends were read:
    // the offsets move to the decoded text (one character for each byte).
    void MoveToDecoded(std::string_view decoded) {
        size_t k = 0, characters = 0;
        for (size_t pos = 0; pos < decoded.size() && k < m_crLineFeeds.size(); ++pos) {
            if ((uint8_t(decoded[pos]) & 0xC0) == 0x80) continue;
            while (k < m_crLineFeeds.size() && m_crLineFeeds[k] == characters) m_crLineFeeds[k++] = pos;
            ++characters;
        }
    }
};

// A problem's text in the file: header to "}", with the texts of the
// options only the file's default lines gave it put after the stipulation.
struct TProblemSpan {
    const char* m_pStart = nullptr;
    const char* m_pEnd = nullptr;
    const char* m_pAfterStipulation = nullptr;
    std::string m_sDefaultOptions;

    // As the file had it, its line ends included.
    std::string Text(const TReadLineEnds& lineEnds, const char* base) const {
        const char* split = m_pAfterStipulation;
        if (!split || split < m_pStart || split > m_pEnd) split = m_pEnd;
        std::string text;
        text.reserve(size_t(m_pEnd - m_pStart) + m_sDefaultOptions.size());
        lineEnds.AppendAsInFile(text, base, m_pStart, split);
        text += m_sDefaultOptions;
        lineEnds.AppendAsInFile(text, base, split, m_pEnd);
        return text;
    }
};

// Problems read, in file order, with their texts while the file is read (a
// problem a later one of its number replaced is null).
using TStagedProblems = std::vector<std::pair<std::shared_ptr<TChessProblem>, TProblemSpan>>;

// Why an earlier problem of a number used again is not loaded.
std::string RedefinedNumberText(size_t laterLine) {
    const std::string l = std::to_string(laterLine);
    return SelectTextByLanguage("Ten numer ma też problem w wierszu " + l + "; wczytano tamten, późniejszy.",
                                "The problem at line " + l + " has the same number; that later one is loaded.",
                                "Задача в рядку " + l + " має той самий номер; завантажено ту, пізнішу.");
}

// "Problem n, line l" (or "Line l" before a problem number was read).
std::string PlaceText(int64_t number, size_t line) {
    const std::string l = std::to_string(line);
    if (number < 0) return SelectTextByLanguage("Wiersz " + l, "Line " + l, "Рядок " + l);
    const std::string n = std::to_string(number);
    return SelectTextByLanguage("Zadanie " + n + ", wiersz " + l, "Problem " + n + ", line " + l,
                                "Задача " + n + ", рядок " + l);
}

// Where the text of a problem the reader gave up on part-way ends: after the
// "}" of its body, found as the reader finds tokens (comments skipped, a
// description line and a heuristic's brackets taken whole), so that the
// next problem is read from there. A "{" before that "}" means the body
// lacks its "}": the refused text then runs on to the next body's "}", and
// with no "}" at all to the end of the file, so that no text is lost.
// Null when no token of a problem is there.
const char* EndOfRefusedProblem(TTextCursor c, bool* pClosed = nullptr) {
    bool inBody = false, seen = false;
    if (pClosed) *pClosed = false;
    auto next = [&c, &seen]() -> std::string {
        for (;;) {
            try {
                std::string token = GetNextLexem(c, false, false);
                if (!token.empty()) seen = true;
                return token;
            } catch (const std::string&) {
                // A slash that opens no comment.
                c.m_p = t_pLastTokenStart + 1;
                seen = true;
            }
        }
    };
    bool afterHeuristic = false;
    for (std::string token = next(); !token.empty(); token = next()) {
        if (!inBody && afterHeuristic && token == "(") {
            while (!token.empty() && token != ")") token = next();
            if (token.empty()) break;
            afterHeuristic = false;
            continue;
        }
        afterHeuristic = !inBody && !FindOptionKeyword(ToUpperAscii(token)) && FindSpecialHeuristicBit(token) >= 0;
        if (token == "{") {
            inBody = true;
            TTextCursor probe = c;
            const std::string keyword = ToUpperAscii(next());
            if ((keyword == "D" || keyword == "DESC" || keyword == "DESCRIPTION") && next() == ":") {
                const char* lineEnd = static_cast<const char*>(std::memchr(c.m_p, '\n', size_t(c.m_pEnd - c.m_p)));
                c.m_p = lineEnd ? lineEnd + 1 : c.m_pEnd;
            } else {
                c = probe;
            }
        } else if (token == "}" && inBody) {
            if (pClosed) *pClosed = true;
            return c.m_p;
        }
    }
    return seen ? c.m_pEnd : nullptr;
}

// Where a refused problem's text ends when closing brackets follow its "}"
// on its line or the next (blanks and comments between): they are its own.
// Read as the start of the next problem, one would be kept as a text of its
// own, cut off from this one, and would take in the problem after it. Past a
// blank line they are left alone: the writer puts one between two kept
// texts, which so stay apart when the file is read again.
const char* EndAfterClosingBrackets(TTextCursor c) {
    const char* const lastToken = t_pLastTokenStart;
    for (;;) {
        TTextCursor probe = c;
        try {
            if (GetNextLexem(probe, false, false) != "}") break;
        } catch (const std::string&) {
            break;
        }
        if (std::count(c.m_p, t_pLastTokenStart, '\n') > 1) break;
        c = probe;
    }
    t_pLastTokenStart = lastToken;
    return c.m_p;
}

// Reads the problems of a file text into `staged`; nothing else changes.
// On an error `place` tells where the reading stopped.
void ParseAllProblems(std::string& fileText, TReadLineEnds& lineEnds, TStagedProblems& staged, std::string& place,
                      TSkippedProblems* pSkipped) {
    size_t first = 0;
    while (first < fileText.size() && (fileText[first] == ' ' || fileText[first] == '\t')) ++first;
    const bool utf8 = std::string_view(fileText).substr(first).starts_with("UTF-8");
    if (!utf8) CheckIsText(fileText);
    const bool byteOrderMark = std::string_view(fileText).starts_with("\xEF\xBB\xBF");
    // The parser reads UTF-8 only: a Windows-1250 file is decoded once, as a
    // whole, so that no field keeps bytes a save under "UTF-8" would spoil.
    // The decoded text replaces the file's: one copy of the file at a time.
    if (utf8) {
        CheckUtf8(fileText);
    } else {
        // Decoded, each byte may take up to three: held with its decoded
        // copy, a larger file would exhaust the memory the limit guards.
        if (fileText.size() > ProblemFileLimit() / 3) Fail("File too large.");
        fileText = Cp1250ToUtf8(fileText);
        lineEnds.MoveToDecoded(fileText);
    }
    const std::string_view text = fileText;
    TTextCursor c(text);
    if (utf8) c.m_p += first + 5;
    int64_t number = -1;
    t_pLastTokenStart = nullptr;
    auto notePlace = [&] {
        const size_t line = LineOf(text, t_pLastTokenStart);
        if (line > 0) place = PlaceText(number, line);
    };
    // With a list: the staged problem of each number.
    std::map<uint32_t, size_t> stagedAt;
    try {
        TDefaultClauseMap defaults;
        while (ParseDefaultClause(c, defaults)) {
        }
        for (;;) {
            number = -1;
            if (staged.size() >= kMaxProblemsPerFile)
                Fail("Too many problems in one file: at most " + std::to_string(kMaxProblemsPerFile) + ".");
            auto problem = std::make_shared<TChessProblem>();
            constexpr uint32_t kNoNumber = UINT32_MAX;
            problem->m_nNumber = kNoNumber;
            const char* problemStart = c.m_p;
            while (problemStart < c.m_pEnd && IsBlank(*problemStart)) ++problemStart;
            // A problem's text starts at its first token. The comments before
            // it belong to no problem (a save drops them before every one),
            // and a default line among them, kept and written before the
            // first problem, would be read as the file's.
            {
                TTextCursor probe = c;
                const char* const lastToken = t_pLastTokenStart;
                try {
                    if (!GetNextLexem(probe, false, false).empty()) problemStart = t_pLastTokenStart;
                } catch (const std::string&) {
                }
                t_pLastTokenStart = lastToken;
            }
            TPositionRefusal refusal;
            bool runsToEnd = false;
            // With a list, any fault met inside a problem refuses that
            // problem alone, under the reader's message: the others load and
            // its text is kept. A mark at the start of the file means the
            // whole file is read in the wrong encoding (a kept text would be
            // written back re-encoded, the file corrupted), a text of no problem
            // at all is no problem to keep, and a default line's fault is
            // the file's: each stops the reading.
            auto refuseAlone = [&](const std::string& message) {
                const char* at = t_pLastTokenStart;
                if (!pSkipped || refusal.m_bDefaultLineFault || (byteOrderMark && at == text.data())) return false;
                TTextCursor from = c;
                from.m_p = problemStart;
                bool closed = false;
                const char* end = EndOfRefusedProblem(from, &closed);
                t_pLastTokenStart = at;
                if (!end) return false;
                runsToEnd = !closed;
                // A text that runs to the end of the file ends at its last
                // character: the writer's line end after it is no part of it.
                // The text is UTF-8 here: a no-break space is two bytes.
                if (end == c.m_pEnd) {
                    for (;;) {
                        if (end > problemStart && end[-1] != char(0xA0) && IsBlank(end[-1])) --end;
                        else if (end - problemStart >= 2 && end[-2] == char(0xC2) && end[-1] == char(0xA0)) end -= 2;
                        else break;
                    }
                }
                if (refusal.m_sReason.empty()) {
                    refusal.m_sReason = message;
                    refusal.m_pAt = at;
                }
                c.m_p = end;
                return true;
            };
            try {
                c = ParseProblem(*problem, c, defaults, pSkipped ? &refusal : nullptr);
            } catch (const std::string& message) {
                if (!refuseAlone(message)) {
                    if (problem->m_nNumber != kNoNumber) number = int64_t(problem->m_nNumber);
                    throw;
                }
            } catch (const std::bad_alloc&) {
                if (problem->m_nNumber != kNoNumber) number = int64_t(problem->m_nNumber);
                throw;
            } catch (const std::exception& e) {
                if (!refuseAlone(e.what())) {
                    if (problem->m_nNumber != kNoNumber) number = int64_t(problem->m_nNumber);
                    throw;
                }
            } catch (...) {
                if (problem->m_nNumber != kNoNumber) number = int64_t(problem->m_nNumber);
                throw;
            }
            if (!refusal.m_sReason.empty() && !runsToEnd) c.m_p = EndAfterClosingBrackets(c);
            TProblemSpan span{problemStart, std::max(c.m_p, problemStart), refusal.m_pAfterStipulation,
                              std::move(refusal.m_sDefaultOptions)};
            // A refused problem is skipped, not the whole file; its text is
            // kept to be written back as it was read, so a save does not lose it.
            if (!refusal.m_sReason.empty()) {
                TSkippedProblem& skipped = pSkipped->emplace_back();
                skipped.m_nNumber = problem->m_nNumber == kNoNumber ? -1 : int64_t(problem->m_nNumber);
                skipped.m_nLine = LineOf(text, refusal.m_pAt);
                skipped.m_sReason = std::move(refusal.m_sReason);
                skipped.m_sText = span.Text(lineEnds, text.data());
                skipped.m_sLineEnd = lineEnds.LineEndOfLastLine(text, span.m_pEnd);
                skipped.m_bToEndOfFile = runsToEnd;
            } else {
                problem->ReleaseSearchContext();
                if (pSkipped) {
                    // The later of two problems with one number is loaded, as
                    // without a list; the earlier is kept, not lost on saving.
                    const auto [it, isNew] = stagedAt.try_emplace(problem->m_nNumber, staged.size());
                    if (!isNew) {
                        const auto& [earlier, earlierSpan] = staged[it->second];
                        const int number = int(earlier->m_nNumber);
                        std::printf("WARINING: Problem id=%d redefinition - overwriting.\n", number);
                        TSkippedProblem& skipped = pSkipped->emplace_back();
                        skipped.m_nNumber = number;
                        skipped.m_nLine = LineOf(text, earlierSpan.m_pStart);
                        skipped.m_sReason = RedefinedNumberText(LineOf(text, problemStart));
                        skipped.m_sText = earlierSpan.Text(lineEnds, text.data());
                        skipped.m_sLineEnd = lineEnds.LineEndOfLastLine(text, earlierSpan.m_pEnd);
                        skipped.m_bReplaced = true;
                        staged[it->second].first.reset();
                        it->second = staged.size();
                    }
                }
                staged.emplace_back(std::move(problem), pSkipped ? std::move(span) : TProblemSpan{});
            }
            TTextCursor probe = c;
            try {
                if (GetNextLexem(probe, false, false).empty()) break;
            } catch (const std::string&) {
                // A stray slash: the next problem's reading names it.
                if (!pSkipped) throw;
            }
        }
        // The list in the order of the file.
        if (pSkipped)
            std::stable_sort(pSkipped->begin(), pSkipped->end(),
                             [](const TSkippedProblem& a, const TSkippedProblem& b) { return a.m_nLine < b.m_nLine; });
    } catch (...) {
        notePlace();
        throw;
    }
}

// Stores the staged problems, later ones replacing earlier ones of the same
// number, in the language of the user interface.
void CommitProblems(TStagedProblems& staged, TProblemMap& problems, std::mutex* pLock) {
    const int language = LanguageId.load();
    for (auto& [problem, span] : staged) {
        if (!problem) continue;
        RenameMainVariantKeys(problem->m_variants, language);
        TranslateTagNames(*problem, language, 0);
        for (const std::wstring& tag : problem->m_tags) AddToAllTagNames(tag);
    }
    std::unique_lock<std::mutex> guard;
    if (pLock) guard = std::unique_lock<std::mutex>(*pLock);
    for (auto& [problem, span] : staged) {
        if (!problem) continue;
        const int number = int(problem->m_nNumber);
        if (problems.count(number)) std::printf("WARINING: Problem id=%d redefinition - overwriting.\n", number);
        problems[number] = std::move(problem);
        std::printf("Problem %d read from file.\n", number);
    }
}

// Runs the reading and turns every error into one message text.
template <typename Body>
void WithFileMessage(const std::string& suffix, Body body) {
    try {
        body();
    } catch (const std::string& message) {
        throw message + suffix;
    } catch (const std::wstring& message) {
        throw WideToUtf8(message) + suffix;
    } catch (const char* message) {
        throw std::string(message ? message : "") + suffix;
    } catch (const std::bad_alloc&) {
        throw "Cannot allocate memory" + suffix;
    } catch (const std::exception& e) {
        throw std::string(e.what()) + suffix;
    }
}

} // namespace

namespace {

// The reading of a file text (taken over: it is changed where it stands);
// on an error `place` tells where it stopped.
void ParseText(std::string&& text, TProblemMap& problems, std::mutex* pCollectionLock, std::string& place,
               TSkippedProblems* pSkipped) {
    // Text mode: CR LF reads as LF. A CR alone is the line end of old Mac
    // files (without it the whole file would be one line); inside a line of
    // a file whose lines end in LF (a description pasted from such a text)
    // it is a blank, as the writer makes it, and splits no line.
    // The CRs of CR LF line ends are noted: a refused problem's text is
    // written back as the file had it.
    size_t lineFeeds = 0, loneReturns = 0, crLineFeeds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++lineFeeds;
        else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++loneReturns;
        else if (text[i] == '\r') ++crLineFeeds;
    }
    const char loneReturn = loneReturns > lineFeeds ? '\n' : ' ';
    TReadLineEnds lineEnds;
    lineEnds.m_bEveryLineFeedWasCrLf = crLineFeeds > 0 && crLineFeeds == lineFeeds && loneReturn == ' ';
    if (!lineEnds.m_bEveryLineFeedWasCrLf) lineEnds.m_crLineFeeds.reserve(crLineFeeds);
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') text[kept++] = text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n') text[kept++] = loneReturn;
        else if (!lineEnds.m_bEveryLineFeedWasCrLf) lineEnds.m_crLineFeeds.push_back(kept);
    }
    text.resize(kept);
    // A file that stops on an error adds none of its problems: a collection
    // of only those read before the error would lose the rest of the file
    // at the next save.
    TStagedProblems staged;
    TSkippedProblems skipped;
    WithFileMessage(std::string(),
                    [&] { ParseAllProblems(text, lineEnds, staged, place, pSkipped ? &skipped : nullptr); });
    CommitProblems(staged, problems, pCollectionLock);
    if (pSkipped) pSkipped->insert(pSkipped->end(), skipped.begin(), skipped.end());
}

} // namespace

void ParseProblemFileText(std::string_view fileText, TProblemMap& problems, std::mutex* pCollectionLock,
                          TSkippedProblems* pSkipped) {
    std::string place;
    ParseText(std::string(fileText), problems, pCollectionLock, place, pSkipped);
}

std::string SkippedProblemsText(const TSkippedProblems& skipped, bool openFile) {
    if (skipped.empty()) return {};
    std::string text =
        openFile
            ? SelectTextByLanguage("Tych problemów nie wczytano; przy zapisie ich teksty zostają w pliku bez zmian:\n",
                                   "These problems were not loaded; saving keeps their texts in the file as they "
                                   "are:\n",
                                   "Ці задачі не завантажено; під час збереження їхні тексти залишаються у файлі "
                                   "без змін:\n")
            : SelectTextByLanguage("Tych problemów drugiego pliku nie wczytano:\n",
                                   "These problems of the other file were not read:\n",
                                   "Ці задачі іншого файлу не прочитано:\n");
    for (const TSkippedProblem& problem : skipped) {
        std::string reason = problem.m_sReason;
        // "Improper FEN code: No black king.": the rule follows its name; a
        // reason that ends a sentence is followed by the next one.
        const size_t first = reason.find('\n');
        if (first != std::string::npos) reason.replace(first, 1, first > 0 && reason[first - 1] == '.' ? " " : ": ");
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        text += PlaceText(problem.m_nNumber, problem.m_nLine) + ": " + reason + "\n";
    }
    return text;
}

void LoadProblemFile(const std::filesystem::path& requested, TProblemMap& problems, bool createIfMissing,
                     std::mutex* pCollectionLock, TSkippedProblems* pSkipped) {
    std::filesystem::path path = requested;
    if (CommentCompatibilityMode.load()) path = SetCommentFileSuffix(path, true);
    std::error_code folderError;
    // A folder is no file to open, and no new file can be made at its name.
    if (std::filesystem::is_directory(path, folderError)) throw "Error opening file: " + PathText(path);
    // A save killed part-way left its temporary (up to the file's size) beside it.
    RemoveLeftReplacements(path);
    if (path != requested) RemoveLeftReplacements(requested);
    const std::string suffix = "\nwhen loading file " + PathText(path);
    const uintmax_t limit = ProblemFileLimit();
    std::FILE* opened = nullptr;
    uintmax_t size = 0;
    // A FIFO would block the open or the read for ever and a device would be
    // read without end: only a regular file is opened. One too large for the
    // reader is refused before it is read: held whole in memory (and copied
    // while decoded), it would exhaust it, and the process would be killed.
    TRegularFileOpen result = OpenRegularFileForReading(path, limit, opened, size);
    if (result == TRegularFileOpen::CannotOpen) {
        std::error_code ec;
        if (createIfMissing && (!std::filesystem::exists(path, ec) || std::filesystem::is_directory(path, ec))) {
            CreateNewProblemFile(path, 2);
            result = OpenRegularFileForReading(path, limit, opened, size);
        }
    }
    if (result == TRegularFileOpen::NotARegularFile)
        throw SelectTextByLanguage("To nie jest zwykły plik: ", "This is not a regular file: ",
                                   "Це не звичайний файл: ") +
            PathText(path);
    if (result == TRegularFileOpen::CannotOpen) throw "Error opening file: " + PathText(path);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
    std::string text;
    WithFileMessage(suffix, [&] {
        if (result == TRegularFileOpen::TooLarge) throw std::string("File too large.");
        // Read in pieces, still against the limit: the file may grow meanwhile.
        constexpr size_t kPiece = size_t(1) << 16;
        const std::unique_ptr<char[]> buffer(new char[kPiece]);
        // Room for the whole file at once: growing by doubling would hold
        // up to three times its size while the last piece is appended.
        text.reserve(size_t(size));
        size_t got = 0;
        while ((got = std::fread(buffer.get(), 1, kPiece, file.get())) > 0) {
            if (text.size() + got > limit) throw std::string("File too large.");
            text.append(buffer.get(), got);
        }
    });
    file.reset();
    std::string place;
    try {
        ParseText(std::move(text), problems, pCollectionLock, place, pSkipped);
    } catch (const std::string& message) {
        throw message + (place.empty() ? std::string() : "\n" + place) + suffix;
    }
}
