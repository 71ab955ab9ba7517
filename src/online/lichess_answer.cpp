#include "online/lichess_answer.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr size_t kNotFound = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

// Index of the opening quote of the first key pattern (the name in quotes
// and a colon) at or after `from` that starts before `limit`.
size_t FindKeyStart(std::string_view body, std::string_view name, size_t from, size_t limit) {
    std::string pattern;
    pattern.reserve(name.size() + 3);
    pattern += '"';
    pattern += name;
    pattern += "\":";
    // Searching only the window keeps a long move list linear to read.
    const size_t window = limit >= body.size() ? body.size() : std::min(body.size(), limit + pattern.size() - 1);
    const size_t at = body.substr(0, window).find(pattern, from);
    return at < limit ? at : kNotFound;
}

// Index just past that key pattern.
size_t FindKey(std::string_view body, std::string_view name, size_t from, size_t limit) {
    const size_t at = FindKeyStart(body, name, from, limit);
    return at == kNotFound ? kNotFound : at + name.size() + 3;
}

// ---- The shape of the body ----

// The service's answer nests three deep (object, move list, move); far more
// than that is no answer, and the check never recurses.
constexpr int kMaxJsonDepth = 8;

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Moves `i` past the string that opens at it; false when it is not one.
bool SkipJsonString(std::string_view body, size_t& i) {
    ++i;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '"') {
            ++i;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') {
            ++i;
            continue;
        }
        if (++i >= body.size()) return false;
        const char e = body[i];
        if (e == 'u') {
            for (int k = 1; k <= 4; ++k)
                if (i + k >= body.size() || !IsHexDigit(body[i + k])) return false;
            i += 5;
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            ++i;
        } else {
            return false;
        }
    }
    return false;
}

bool SkipJsonNumber(std::string_view body, size_t& i) {
    if (i < body.size() && body[i] == '-') ++i;
    if (i >= body.size() || !IsDigit(body[i])) return false;
    if (body[i] == '0') {
        ++i;
    } else {
        while (i < body.size() && IsDigit(body[i])) ++i;
    }
    if (i < body.size() && body[i] == '.') {
        if (++i >= body.size() || !IsDigit(body[i])) return false;
        while (i < body.size() && IsDigit(body[i])) ++i;
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        if (i >= body.size() || !IsDigit(body[i])) return false;
        while (i < body.size() && IsDigit(body[i])) ++i;
    }
    return true;
}

// What the key search below relies on: the body is one JSON object, and its
// own "moves" key holds a list of objects.
struct TJsonShape {
    bool m_bWellFormed = false;
    size_t m_nMovesKey = kNotFound; // the opening quote of the object's own "moves" key
    size_t m_nMoveEntries = 0;
    bool m_bMovesAreObjects = true;
};

TJsonShape CheckJsonShape(std::string_view body) {
    TJsonShape shape;
    enum class TExpect { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose };
    char open[kMaxJsonDepth]; // '{' or '[' per level
    int depth = 0;
    bool inMoves = false;    // inside the list of the object's own "moves" key
    bool movesValue = false; // the next value is that key's
    TExpect expect = TExpect::Value;
    size_t i = 0;
    for (;;) {
        while (i < body.size() && IsJsonBlank(body[i])) ++i;
        if (i >= body.size()) return shape;
        const char c = body[i];
        if (depth == 0 && c != '{') return shape;
        bool close = false;
        switch (expect) {
        case TExpect::KeyOrClose:
            if (c == '}') {
                close = true;
                break;
            }
            [[fallthrough]];
        case TExpect::Key: {
            if (c != '"') return shape;
            const size_t start = i;
            if (!SkipJsonString(body, i)) return shape;
            if (depth == 1 && body.substr(start, i - start) == "\"moves\"") {
                // A second list would not be the one the key search reads.
                if (shape.m_nMovesKey != kNotFound) return shape;
                shape.m_nMovesKey = start;
                movesValue = true;
            }
            expect = TExpect::Colon;
            break;
        }
        case TExpect::Colon:
            if (c != ':') return shape;
            ++i;
            expect = TExpect::Value;
            break;
        case TExpect::ValueOrClose:
            if (c == ']') {
                close = true;
                break;
            }
            [[fallthrough]];
        case TExpect::Value:
            if (movesValue && c != '[') return shape;
            if (inMoves && depth == 2) {
                ++shape.m_nMoveEntries;
                if (c != '{') shape.m_bMovesAreObjects = false;
            }
            if (c == '{' || c == '[') {
                if (depth == kMaxJsonDepth) return shape;
                open[depth++] = c;
                if (movesValue) inMoves = true;
                movesValue = false;
                ++i;
                expect = c == '{' ? TExpect::KeyOrClose : TExpect::ValueOrClose;
                break;
            }
            movesValue = false;
            if (c == '"') {
                if (!SkipJsonString(body, i)) return shape;
            } else if (c == '-' || IsDigit(c)) {
                if (!SkipJsonNumber(body, i)) return shape;
            } else if (body.substr(i, 4) == "true" || body.substr(i, 4) == "null") {
                i += 4;
            } else if (body.substr(i, 5) == "false") {
                i += 5;
            } else {
                return shape;
            }
            expect = TExpect::CommaOrClose;
            break;
        case TExpect::CommaOrClose:
            if (c == ',') {
                ++i;
                expect = open[depth - 1] == '{' ? TExpect::Key : TExpect::Value;
            } else if (c == (open[depth - 1] == '{' ? '}' : ']')) {
                close = true;
            } else {
                return shape;
            }
            break;
        }
        if (!close) continue;
        ++i;
        if (--depth == 1) inMoves = false;
        if (depth == 0) {
            while (i < body.size() && IsJsonBlank(body[i])) ++i;
            shape.m_bWellFormed = i == body.size();
            return shape;
        }
        expect = TExpect::CommaOrClose;
    }
}

// ---- Values ----

bool IsNullValue(std::string_view value) {
    return !value.empty() && (value.front() == ',' || value.substr(0, 4) == "null");
}

// An optional minus and at least one digit; saturated far beyond 16 bits.
// A fraction or an exponent makes it no integer.
std::optional<int32_t> LeadingInteger(std::string_view text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    if (i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) return std::nullopt;
    return int32_t(negative ? -value : value);
}

// An integer within [low, high]; anything else is refused, not clamped.
std::optional<int32_t> IntegerWithin(std::string_view text, int32_t low, int32_t high) {
    const std::optional<int32_t> n = LeadingInteger(text);
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

// The square named by two characters of a move text; kNoSquare when they
// name none.
uint8_t SquareOfText(std::string_view text) {
    try {
        return String2Square(std::string(text));
    } catch (...) {
        return kNoSquare;
    }
}

// The key's result as the wdl number's sign or, without that key, as the
// category; nullopt when neither reads.
std::optional<int8_t> ReadResult(std::string_view body, size_t from, size_t limit, bool& fromCategory) {
    fromCategory = false;
    const size_t wdl = FindKey(body, "wdl", from, limit);
    if (wdl != kNotFound) {
        const std::string_view value = SkipBlanks(body.substr(wdl));
        if (!value.empty()) {
            if (IsNullValue(value)) return LICHESS_UNKNOWN;
            // A value that is no number is refused: read as 0 it would mark a
            // winning move a draw and drop it from the moves kept.
            const std::optional<int32_t> n = LeadingInteger(value);
            if (!n) return std::nullopt;
            return int8_t(Sign(*n));
        }
    }
    const size_t category = FindKey(body, "category", from, limit);
    if (category == kNotFound) return std::nullopt;
    fromCategory = true;
    return ParseLiChessCategory(body.substr(category));
}

// Distance to mate: nullopt when the key or its value is missing or not an
// integer of 16 bits other than the "unknown" mark. Read in 16 bits a larger
// number would wrap and turn a win into a loss, the mark would make a known
// length unknown, and a fraction or an exponent would give another length:
// each would keep or drop the wrong moves.
std::optional<int16_t> ReadDtm(std::string_view body, size_t from, size_t limit) {
    const size_t key = FindKey(body, "dtm", from, limit);
    if (key == kNotFound) return std::nullopt;
    const std::string_view value = SkipBlanks(body.substr(key));
    if (value.empty()) return std::nullopt;
    if (IsNullValue(value)) return kLiChessNoDtm;
    const std::optional<int32_t> n = IntegerWithin(value, -32767, 32767);
    if (!n) return std::nullopt;
    return int16_t(*n);
}

// Distance to zeroing: unknown without the key or with an empty value.
uint8_t ReadDtz(std::string_view body, size_t from, size_t limit) {
    const size_t key = FindKey(body, "dtz", from, limit);
    if (key == kNotFound) return kLiChessNoDtz;
    const std::string_view value = SkipBlanks(body.substr(key));
    if (value.empty()) return kLiChessNoDtz;
    return ParseLiChessDtz(value);
}

TLiChessAnswer UnknownAnswer() { return TLiChessAnswer{}; }

// One move entry from its "uci" key up to the next one; false when it does
// not read cleanly.
bool ReadMove(std::string_view body, size_t keyEnd, size_t entryStart, size_t entryEnd, TLiChessMove& move) {
    std::string_view text = SkipBlanks(body.substr(keyEnd));
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (text.size() < 5) return false;
    move.m_nFrom = SquareOfText(text.substr(0, 2));
    move.m_nTo = SquareOfText(text.substr(2, 2));
    if (move.m_nFrom == kNoSquare || move.m_nTo == kNoSquare) return false;
    switch (text[4]) {
    case '"': move.m_nPromotion = 0; break;
    case 'b': move.m_nPromotion = PK_BISHOP; break;
    case 'n': move.m_nPromotion = PK_KNIGHT; break;
    case 'q': move.m_nPromotion = PK_QUEEN; break;
    case 'r': move.m_nPromotion = PK_ROOK; break;
    default: return false;
    }

    bool fromCategory = false;
    const std::optional<int8_t> result = ReadResult(body, entryStart, entryEnd, fromCategory);
    if (!result) return false;
    move.m_nWdl = *result;
    const std::optional<int16_t> dtm = ReadDtm(body, entryStart, entryEnd);
    if (!dtm) return false;
    move.m_shDtm = *dtm;
    move.m_nDtz = ReadDtz(body, entryStart, entryEnd);
    return true;
}

} // namespace

int8_t ParseLiChessCategory(std::string_view text) {
    struct TCategory {
        std::string_view m_text;
        int8_t m_nWdl;
    };
    static constexpr TCategory kCategories[] = {
        {"\"win\"", LICHESS_WIN},           {"\"cursed-win\"", LICHESS_WIN}, {"\"loss\"", LICHESS_LOSS},
        {"\"blessed-loss\"", LICHESS_LOSS}, {"\"draw\"", LICHESS_DRAW},
    };
    for (const TCategory& c : kCategories)
        if (text.substr(0, c.m_text.size()) == c.m_text) return c.m_nWdl;
    return LICHESS_UNKNOWN;
}

uint8_t ParseLiChessDtz(std::string_view text) {
    text = SkipBlanks(text);
    if (text.empty() || IsNullValue(text)) return kLiChessNoDtz;
    // The number taken as 16 bits.
    const bool negative = text.front() == '-';
    size_t i = negative ? 1 : 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return kLiChessNoDtz;
    uint16_t bits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) bits = uint16_t(bits * 10 + (text[i] - '0'));
    const int32_t v = int16_t(negative ? uint16_t(-bits) : bits);
    if (v >= 255) return 254;
    if (v >= 0) return uint8_t(v);
    if (v >= -255) return uint8_t(-v);
    return kLiChessNoDtz;
}

TLiChessAnswer ReadLiChessAnswer(std::string_view body) {
    TLiChessAnswer answer;
    // Keys are searched, not parsed: only a well-formed body is searched. A
    // body cut short between two entries would otherwise read as a shorter
    // list, and a move left out of the list is dropped from the moves kept:
    // a key move would be missed.
    const TJsonShape shape = CheckJsonShape(body);
    if (!shape.m_bWellFormed) return UnknownAnswer();
    answer.m_shMoveCount = 0;
    const size_t moves = FindKey(body, "moves", 0, body.size());
    // The position's own values stand before its move list; a key inside the
    // list belongs to a move.
    const size_t ownEnd = moves == kNotFound ? body.size() : moves;

    bool fromCategory = false;
    const std::optional<int8_t> result = ReadResult(body, 0, ownEnd, fromCategory);
    if (!result) return UnknownAnswer();
    answer.m_nWdl = *result;
    const std::optional<int16_t> dtm = ReadDtm(body, 0, ownEnd);
    if (!dtm) return UnknownAnswer();
    answer.m_shDtm = *dtm;
    answer.m_nDtz = ReadDtz(body, 0, ownEnd);

    // The first "moves" key must be the object's own, its list one of moves.
    if (moves == kNotFound || moves != shape.m_nMovesKey + 8 || !shape.m_bMovesAreObjects) {
        answer.m_shMoveCount = -1;
        return answer;
    }
    size_t entry = FindKeyStart(body, "uci", moves, body.size());
    while (entry != kNotFound) {
        const size_t next = FindKeyStart(body, "uci", entry + 1, body.size());
        const size_t entryEnd = next == kNotFound ? body.size() : next;
        TLiChessMove move;
        if (answer.m_moves.size() >= size_t(kLiChessMaxMoves) ||
            !ReadMove(body, entry + 6, entry, entryEnd, move)) {
            answer.m_moves.clear();
            answer.m_shMoveCount = -1;
            return answer;
        }
        answer.m_moves.push_back(move);
        entry = next;
    }
    // One "uci" per entry of the list: an entry the search skips would be a
    // move left out.
    if (answer.m_moves.size() != shape.m_nMoveEntries) {
        answer.m_moves.clear();
        answer.m_shMoveCount = -1;
        return answer;
    }
    answer.m_shMoveCount = int16_t(answer.m_moves.size());
    return answer;
}

bool IsValidLiChessAnswer(const TLiChessAnswer& answer, bool bQueryRule) {
    const int8_t wdl = answer.m_nWdl;
    if (wdl != LICHESS_WIN && wdl != LICHESS_DRAW && wdl != LICHESS_LOSS && wdl != LICHESS_UNKNOWN) return false;
    if (uint16_t(answer.m_shMoveCount) > 255) return false;
    if (answer.m_moves.size() != size_t(answer.m_shMoveCount)) return false;
    for (const TLiChessMove& m : answer.m_moves) {
        if (m.m_nWdl < LICHESS_UNKNOWN || m.m_nWdl > LICHESS_WIN) return false;
        // The promotion byte is not judged: its readers use its kind bits only.
        if (m.m_nFrom >= 64 || m.m_nTo >= 64 || m.m_nFrom == m.m_nTo) return false;
    }
    if (bQueryRule && wdl == LICHESS_UNKNOWN && answer.m_shDtm == kLiChessNoDtm) return false;
    return true;
}
