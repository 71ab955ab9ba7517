// Heuristic settings that come from outside the start-position analysis: the
// problem file's clauses and the hand-tuned texts of known compositions.
#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "heuristics/heuristic_setup.h"
#include "heuristics/predefined_compositions.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

// ---- Square sets ----

TSquareList64& ParseSetOfSquares(TSquareList64& out, const std::string& text) {
    out.m_nCount = 0;
    auto fail = [&text]() { throw std::runtime_error("Error in ParseSetOfSquares: " + text); };
    // The text ends at its end or at a zero character.
    const size_t end = std::min(text.size(), text.find('\0'));
    size_t i = 0;
    while (i < end) {
        const char c = text[i];
        if (IsAsciiLetter(c)) {
            if (i + 1 >= end || !IsAsciiDigit(text[i + 1])) fail();
            uint8_t square = 0;
            try {
                square = String2Square(text.substr(i, 2));
            } catch (const std::exception&) {
                fail();
            }
            out.Insert(square); // a square already listed stays where it is
            i += 2;
            continue;
        }
        // Separators; the no-break space comes as UTF-8 (C2 A0) or as the
        // single byte of the old code page.
        size_t width = 0;
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || u == 0xA0)
            width = 1;
        else if (u == 0xC2 && i + 1 < end && static_cast<unsigned char>(text[i + 1]) == 0xA0)
            width = 2;
        if (width == 0) fail();
        i += width;
        if (i >= end) fail(); // a separator must be followed by more
    }
    return out;
}

bool AreSquareListsEqual(const TSquareList& a, const TSquareList& b) {
    if (a.m_nCount != b.m_nCount) return false;
    // A count beyond the capacity never reads past the list.
    const uint8_t n = std::min<uint8_t>(a.m_nCount, uint8_t(sizeof(a.m_aSquares)));
    for (uint8_t i = 0; i < n; ++i)
        if (!b.Contains(a.m_aSquares[i])) return false;
    return true;
}

// ---- The problem file's clauses ----

namespace {

constexpr uint32_t kEdgeRules =
    SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;

void RecomputeStateWord(TChessboard& position) {
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
}

// One of the three edge rules on, the other two off.
void ChooseEdgeRule(TChessboard& position, uint32_t rule) {
    position.m_nSpecialHeuristics = (position.m_nSpecialHeuristics & ~kEdgeRules) | rule;
}

} // namespace

void TChessProblem::ApplySpecialHeuristicOptions(TChessboard& position) {
    if (m_heuristicParams.empty()) return;
    for (const auto& [key, text] : m_heuristicParams) {
        if (EqualsNoCase(text, "OFF")) {
            position.m_nSpecialHeuristics &= ~key;
            RecomputeStateWord(position);
            continue;
        }
        position.m_nSpecialHeuristics |= key;
        RecomputeStateWord(position);
        switch (key) {
        case SH_KEEPKINGONTHEEDGE:
        case SH_KEEPKINGWITHINEXTEDGE:
        case SH_ASSERTBLACKKINGSURROUNDED:
            ChooseEdgeRule(position, key);
            RecomputeStateWord(position);
            break;
        case SH_DONTLETFIGUREUNBLOCK: {
            TSquareList64 squares;
            ParseSetOfSquares(squares, text);
            // Squares of the file name the unmirrored board.
            if (m_bPositionMirrored || m_bMirrorPass)
                for (uint8_t i = 0; i < squares.m_nCount; ++i) squares.m_aSquares[i] ^= 7;
            TSearchContext* ctx = position.m_pContext;
            // A position without a search context has no list to fill.
            if (position.m_nRootKind < 2 && ctx) {
                position.m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
                // The watched list holds 8 figures: the first 8 are taken.
                const uint8_t count = std::min<uint8_t>(squares.m_nCount, 8);
                ctx->m_nWatchedFigureCount = count;
                std::fill(std::begin(ctx->m_aWatchedFigureSquares),
                          std::end(ctx->m_aWatchedFigureSquares), 255);
                std::copy_n(squares.m_aSquares, count, ctx->m_aWatchedFigureSquares);
                position.ActivateDontLetFigureUnblock();
            }
            break;
        }
        default:
            break;
        }
    }
    RecomputeStateWord(position);
}

// ---- Hand-tuned texts of known compositions ----

namespace {

// An error of a text, shown to the user behind the operation's name.
struct TPredefinedTextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The leading decimal number of a text as the C library reads it (blanks and
// one sign first, 0 without digits), saturated far beyond any depth.
int64_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    return negative ? -value : value;
}

// "DLFU(squares)": the black pawns among the squares are watched first.
void ApplyWatchedFigureText(TChessboard& position, std::string_view text) {
    const size_t close = text.find(')');
    if (close == std::string_view::npos) return;
    const std::string list(text.substr(5, close - 5));
    int squares[64];
    int count = 0;
    for (size_t i = 0; i < list.size();) {
        const char c = list[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        const char digit = i + 1 < list.size() ? list[i + 1] : '\0';
        if (digit < '1' || digit > '8')
            throw TPredefinedTextError("Invalid square description at index " +
                                       std::to_string(i + 1) + ": " + list);
        // A letter outside a-h would land on another file's square: marked
        // invalid instead.
        int square = -1;
        if (c >= 'A' && c <= 'H') square = (c - 'A') + 8 * (digit - '1');
        if (c >= 'a' && c <= 'h') square = (c - 'a') + 8 * (digit - '1');
        if (std::find(squares, squares + count, square) == squares + count && count < 64)
            squares[count++] = square;
        i += 2;
    }
    // Refusals (list full, square already watched) are not errors. A bad
    // file letter stops the first pass: the pawns before it stay watched.
    for (int k = 0; k < count; ++k) {
        if (squares[k] < 0 || squares[k] > 63) throw TPredefinedTextError("Invalid square");
        if (position.m_aSquares[squares[k]] == BP) position.AddWatchedFigure(uint8_t(squares[k]));
    }
    for (int k = 0; k < count; ++k)
        if (position.m_aSquares[squares[k]] != BP) position.AddWatchedFigure(uint8_t(squares[k]));
}

// "LFQMDepth(#n)" in moves or "LFQMDepth(plies)".
void ApplyQuickerMateDepthText(TChessboard& position, std::string_view text) {
    const size_t close = text.find(')');
    if (close == std::string_view::npos) return;
    const std::string_view value = text.substr(10, close - 10);
    const int64_t depth =
        StartsWith(value, "#") ? 2 * LeadingInteger(value.substr(1)) - 1 : LeadingInteger(value);
    // Below 1 means off; a depth beyond 16 bits is held at the largest one
    // rather than wrapping round.
    const int16_t stored = depth < 1 ? int16_t(-1) : int16_t(std::min<int64_t>(depth, INT16_MAX));
    if (position.m_pProblem) position.m_pProblem->m_shLFQMDepth = stored;
}

void ApplyPredefinedHeuristicText(TChessboard& position, const std::string& text) {
    TSearchContext* const ctx = position.m_pContext;
    TChessProblem* const problem = position.m_pProblem;
    uint32_t& set = position.m_nSpecialHeuristics;
    if (StartsWith(text, "DLFU(")) {
        ApplyWatchedFigureText(position, text);
    } else if (EqualsNoCase(text, "SafeMode")) {
        if (problem) problem->m_bSafeMode = 1;
    } else if (StartsWith(text, "AssertBKS")) {
        ChooseEdgeRule(position, SH_ASSERTBLACKKINGSURROUNDED);
        if (ctx) ctx->m_bEdgeFlightsOnce = EqualsNoCase(text, "AssertBKS(strict)") ? 1 : 0;
    } else if (text == "ExtEdge") {
        ChooseEdgeRule(position, SH_KEEPKINGWITHINEXTEDGE);
    } else if (StartsWith(text, "DontLetKingMove")) {
        ChooseEdgeRule(position, SH_KEEPKINGONTHEEDGE);
        if (ctx) ctx->m_bStrictKingOnEdge = 1;
    } else if (StartsWith(text, "DontLetPromotedQueenMove")) {
        if (text.find(" NO") != std::string::npos)
            set &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);
        else
            set |= SH_DONTLETPROMOTEDQUEENMOVE;
    } else if (StartsWith(text, "LFQMDepth(")) {
        ApplyQuickerMateDepthText(position, text);
    }
}

// The box is built inside the guard: not even a failed allocation leaves.
void ShowPredefinedHeuristicsError(const char* detail) {
    try {
        std::string text = "Error occurred in ApplyPredefinedAdditionalHeuristics()";
        if (detail) text += std::string(" : ") + detail;
        WindowHost().ShowUnownedInformation(Utf8ToWide(text),
                                            BoxCaption(TBoxKind::Information, LanguageId.load()));
    } catch (...) {
        // Nothing more can be told; the set-up goes on.
    }
}

} // namespace

void ApplyPredefinedHeuristicTexts(TChessboard& position, const std::set<std::string>& texts) {
    try {
        for (const std::string& text : texts) ApplyPredefinedHeuristicText(position, text);
    } catch (const TPredefinedTextError& e) {
        ShowPredefinedHeuristicsError(e.what());
    } catch (...) {
        ShowPredefinedHeuristicsError(nullptr);
    }
}

void ApplyPredefinedAdditionalHeuristics(TChessboard& position) {
    const std::set<std::string>* texts = nullptr;
    try {
        texts = FindPredefinedHeuristicTexts(ToFENString(position, true));
    } catch (...) {
        ShowPredefinedHeuristicsError(nullptr);
        return;
    }
    if (texts) ApplyPredefinedHeuristicTexts(position, *texts);
}
