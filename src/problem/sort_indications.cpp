/*
 * Reads and writes the hint texts that order White's moves, and takes such hints from the White
 * moves of a variant. A list text is split into pieces, ParseSortIndication reads each one, and
 * InsertSortIndication files the result. Errors travel as thrown std::string messages:
 * ParseSortIndications restores the old state and rethrows, and TryParseSortIndicationText turns
 * them into a return value. Items taken from a variant hold a raw pointer into m_variants of the
 * same object, so copying, assigning and clearing must keep these pointers in step.
 */
#include "problem/sort_indications.h"

#include <exception>
#include <utility>

#include "platform/settings.h"
#include "precalc/sort_indication_text.h"
#include "problem/chess_exception.h"
#include "problem/move_lists.h"
#include "problem/move_notation.h"
#include "problem/ui_texts.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The thrown type is a plain std::string, which a handler for std::exception does not catch.
[[noreturn]] void ThrowInvalid(std::string_view itemText) {
    std::string message = UiText(TUiText::InvalidSortIndication);
    message += itemText;
    throw message;
}

// File a..h in either case and rank 1..8; 255 otherwise.
uint8_t ReadSquare(char file, char rank) {
    if (file >= 'A' && file <= 'H') file = char(file - 'A' + 'a');
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 255;
    // Squares count from a1 = 0 rank by rank: e4 is 3 * 8 + 4 = 28.
    return uint8_t((rank - '1') * 8 + (file - 'a'));
}

// The move number before the first '.': its leading digits, 0 when there are
// none. A number above 32767 is refused: the 16-bit field would wrap it into
// another move's number (or a negative one), filing the rule under a move it
// does not name.
bool ReadMoveNumber(std::string_view text, int16_t& number) {
    size_t i = 0;
    int value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value stays below 327680 and a long run of digits cannot
        // overflow the int.
        if (value > 32767) return false;
    }
    number = int16_t(value);
    return true;
}

} // namespace

// Peels the text from both ends until only the squares remain. The order is fixed: 'e4*+' reads,
// 'e4+*' is refused. Fields are written only at the end, so a throw leaves the item as it was;
// m_pSourceVariant, m_nFromText and m_sPositionText are left to the caller.
bool ParseSortIndication(TSortIndication& item, std::string_view text) {
    const std::string_view whole = text;
    std::string_view rest = TrimBlanks(text);
    if (rest.empty()) return false;

    uint8_t check = 0;
    // Tested before the single sign, because '++' also ends with '+'.
    if (EndsWith(rest, "++")) {
        check = 2;
        rest.remove_suffix(2);
    } else if (EndsWith(rest, "+")) {
        check = 1;
        rest.remove_suffix(1);
    }
    uint8_t starred = 0;
    if (EndsWith(rest, "*")) {
        starred = 1;
        rest.remove_suffix(1);
    }
    uint8_t negated = 0;
    if (!rest.empty() && rest.front() == '~') {
        negated = 1;
        rest.remove_prefix(1);
    }
    int16_t moveNumber = 0;
    size_t dot = rest.find('.');
    if (dot != std::string_view::npos) {
        if (!ReadMoveNumber(rest.substr(0, dot), moveNumber)) ThrowInvalid(whole);
        rest.remove_prefix(dot + 1);
    }
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);

    uint8_t piece = 0;
    // A letter followed by a digit is a file, as in 'e4'; otherwise it names the piece, as in
    // 'Nf3' or 'Qd1-h5'.
    if (!rest.empty() && IsLetter(rest[0]) && (rest.size() < 2 || !IsDigit(rest[1]))) {
        piece = uint8_t(FigureLetterToKind(rest[0]) + 0x40);
        rest.remove_prefix(1);
    }

    uint8_t from = 255, to = 255, capture = 255, promotion = 0;
    // Castling is White's, from e1 (4) to c1 (2) or g1 (6). The whole rest must match, so nothing
    // may follow it.
    if (!rest.empty() && rest[0] == '0') {
        if (rest == "0-0-0")
            to = 2;
        else if (rest == "0-0")
            to = 6;
        else
            ThrowInvalid(whole);
        from = 4;
        capture = 0;
    } else {
        // Only a separator reveals a source square: 'd1-h5' gives from 3 and to 39, while 'f3'
        // gives to 21 and leaves from at 255.
        if (rest.size() >= 2 && IsLetter(rest[0]) &&
            rest.find_first_of(":>-") != std::string_view::npos) {
            from = ReadSquare(rest[0], rest[1]);
            if (from == 255) ThrowInvalid(whole);
            rest.remove_prefix(2);
        }
        if (!rest.empty() && rest[0] == ':') {
            capture = 1;
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest[0] == '>') {
            capture = 0;
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest[0] == '-') {
            rest.remove_prefix(1);
        }
        if (rest.size() < 2 || !IsLetter(rest[0])) ThrowInvalid(whole);
        to = ReadSquare(rest[0], rest[1]);
        if (to == 255) ThrowInvalid(whole);
        rest.remove_prefix(2);
        if (!rest.empty() && IsLetter(rest[0])) {
            promotion = FigureLetterToKind(rest[0]);
            // A pawn is written back as a blank, which would not read again.
            if (promotion == PK_PAWN) ThrowInvalid(whole);
            rest.remove_prefix(1);
        }
        if (!rest.empty())
            throw std::string("Move description too long (note that moves should be separated "
                              "with a comma or semicolon)");
    }

    item.m_nPiece = piece;
    item.m_nFrom = from;
    item.m_nTo = to;
    item.m_nCapture = capture;
    item.m_nCheck = check;
    item.m_nPromotion = promotion;
    item.m_shMoveNumber = moveNumber;
    item.m_bNegated = negated;
    item.m_bStarred = starred;
    return true;
}

void ParseSortIndications(TSortIndications& indications, std::string_view text) {
    TSortIndications kept(indications);
    indications.m_mapByMove.clear();
    std::string_view rest = TrimBlanks(text);
    // A single comma makes the comma the only separator, so 'e4; Nf3, d4' fails at its first
    // piece, 'e4; Nf3'.
    const char separator = rest.find(',') != std::string_view::npos ? ',' : ';';
    try {
        while (!rest.empty()) {
            size_t end = rest.find(separator);
            std::string_view piece = TrimBlanks(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (piece.empty()) continue;
            TSortIndication item;
            item.m_nFromText = 1;
            if (ParseSortIndication(item, piece)) InsertSortIndication(indications, item);
        }
    } catch (...) {
        indications = kept;
        throw;
    }
}

std::string SortIndicationsToText(const TSortIndications& indications) {
    std::string text;
    for (const auto& [number, items] : indications.m_mapByMove) {
        for (const TSortIndication& item : items) {
            if (!text.empty()) text += "; ";
            text += SortIndicationToText(item);
        }
    }
    return text;
}

bool TryParseSortIndicationText(std::string_view text, std::string& result) {
    try {
        TSortIndications indications;
        ParseSortIndications(indications, text);
        result = SortIndicationsToText(indications);
        return true;
    } catch (const std::string& message) {
        result = message;
    } catch (const ChessException& e) {
        result = e.Message();
    } catch (const std::exception& e) {
        result = e.what();
    } catch (...) {
        result = "Unknown error";
    }
    return false;
}

// Items taken from variants refer to the variant copies of their own object,
// so a copy points its items at its own copies, never at the source's.
TSortIndications::TSortIndications(const TSortIndications& other)
    : m_mapByMove(other.m_mapByMove),
      m_variants(other.m_variants),
      m_bHasUnnumbered(other.m_bHasUnnumbered),
      m_nMaxLetters(other.m_nMaxLetters) {
    for (auto& [number, items] : m_mapByMove) {
        for (TSortIndication& item : items) {
            if (!item.m_pSourceVariant) continue;
            // The lookup reads the variant through the source's pointer, which is still valid
            // here. Set nodes do not move, so the new address holds until that variant is erased.
            auto it = m_variants.find(*item.m_pSourceVariant);
            item.m_pSourceVariant = it == m_variants.end() ? nullptr : &*it;
        }
    }
}

TSortIndications& TSortIndications::operator=(const TSortIndications& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves the target untouched. The swaps keep the
        // nodes in place, so the pointers set by the copy constructor stay right.
        TSortIndications copy(other);
        m_mapByMove.swap(copy.m_mapByMove);
        m_variants.swap(copy.m_variants);
        m_bHasUnnumbered = copy.m_bHasUnnumbered;
        m_nMaxLetters = copy.m_nMaxLetters;
    }
    return *this;
}

void TSortIndications::DestroyVariantSet() {
    // Items must not keep pointing at the variants being freed.
    for (auto& [number, items] : m_mapByMove)
        for (TSortIndication& item : items) item.m_pSourceVariant = nullptr;
    m_variants.clear();
}

void TSortIndications::AddVariant(const TProblemVariant& variant) {
    // insert does not replace an equivalent variant already in the set; pStored is then that
    // earlier copy.
    const TProblemVariant* pStored = &*m_variants.insert(variant).first;

    TProblemVariant working(variant);
    NumberWhiteMoveTexts(working.m_moves);
    size_t count = working.m_moves.size();
    if (count == 0) return;
    // Starts at the last White move, the highest even index (4 for five moves, 2 for four), and
    // goes backwards, so that working only needs to be cut shorter to end with the move being
    // read.
    for (size_t index = (count - 1) & ~size_t(1);; index -= 2) {
        working.m_moves.resize(index + 1);
        TSortIndication item;
        item.m_pSourceVariant = &working;
        if (ParseSortIndication(item, working.m_moves[index].m_sText)) {
            // working dies on return, so the item must refer to the stored copy before it is
            // inserted.
            item.m_pSourceVariant = pStored;
            item.m_nFromText = 0;
            InsertSortIndication(*this, item);
        }
        // Leaves before the subtraction, which would wrap the unsigned index.
        if (index == 0) break;
    }
}
