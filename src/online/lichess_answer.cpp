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

bool IsNullValue(std::string_view value) {
    return !value.empty() && (value.front() == ',' || value.substr(0, 4) == "null");
}

// An optional minus and at least one digit; saturated far beyond 16 bits.
std::optional<int32_t> LeadingInteger(std::string_view text) {
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1'000'000'000);
    return int32_t(negative ? -value : value);
}

uint8_t SquareOfText(char file, char rank) {
    if (file >= 'A' && file <= 'H') file = char(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return kNoSquare;
    return SquareOf(file - 'a', rank - '1');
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

// Distance to mate: nullopt when the key or its value is missing or not a
// number. Kept off the "unknown" mark and within 16 bits.
std::optional<int16_t> ReadDtm(std::string_view body, size_t from, size_t limit) {
    const size_t key = FindKey(body, "dtm", from, limit);
    if (key == kNotFound) return std::nullopt;
    const std::string_view value = SkipBlanks(body.substr(key));
    if (value.empty()) return std::nullopt;
    if (IsNullValue(value)) return kLiChessNoDtm;
    const std::optional<int32_t> n = LeadingInteger(value);
    if (!n) return std::nullopt;
    return int16_t(std::clamp<int32_t>(*n, -32767, 32767));
}

uint8_t ReadDtz(std::string_view body, size_t from, size_t limit) {
    const size_t key = FindKey(body, "dtz", from, limit);
    if (key == kNotFound) return kLiChessNoDtz;
    const std::string_view value = SkipBlanks(body.substr(key));
    return value.empty() ? kLiChessNoDtz : ParseLiChessDtz(value);
}

TLiChessAnswer UnknownAnswer() { return TLiChessAnswer{}; }

// One move entry from its "uci" key up to the next one; false when it does
// not read cleanly.
bool ReadMove(std::string_view body, size_t keyEnd, size_t entryStart, size_t entryEnd, TLiChessMove& move) {
    std::string_view text = SkipBlanks(body.substr(keyEnd));
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (text.size() < 5) return false;
    move.m_nFrom = SquareOfText(text[0], text[1]);
    move.m_nTo = SquareOfText(text[2], text[3]);
    if (move.m_nFrom == kNoSquare || move.m_nTo == kNoSquare) return false;
    switch (text[4]) {
    case '"': move.m_nPromotion = 0; break;
    case 'b': move.m_nPromotion = PK_BISHOP; break;
    case 'n': move.m_nPromotion = PK_KNIGHT; break;
    case 'q': move.m_nPromotion = PK_QUEEN; break;
    case 'r': move.m_nPromotion = PK_ROOK; break;
    default: return false;
    }
    if (move.m_nPromotion != 0 && (text.size() < 6 || text[5] != '"')) return false;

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
    const std::optional<int32_t> n = LeadingInteger(text);
    if (!n) return kLiChessNoDtz;
    const int32_t v = std::clamp<int32_t>(*n, -32768, 32767);
    if (v >= 255) return 254;
    if (v >= 0) return uint8_t(v);
    if (v >= -255) return uint8_t(-v);
    return kLiChessNoDtz;
}

TLiChessAnswer ReadLiChessAnswer(std::string_view body) {
    TLiChessAnswer answer;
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

    if (moves == kNotFound) {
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
        if (m.m_nFrom >= 64 || m.m_nTo >= 64 || m.m_nFrom == m.m_nTo) return false;
        if (m.m_nPromotion != 0 && m.m_nPromotion != PK_BISHOP && m.m_nPromotion != PK_ROOK &&
            m.m_nPromotion != PK_QUEEN && m.m_nPromotion != PK_KNIGHT)
            return false;
    }
    if (bQueryRule && wdl == LICHESS_UNKNOWN && answer.m_shDtm == kLiChessNoDtm) return false;
    return true;
}
