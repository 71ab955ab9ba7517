/*
 * Reads, writes, compares and mirrors the variants of a problem, which are named lines of moves
 * with comments, and writes its tags. ParseVariantText takes an optional name in braces, then lets
 * GetVariantMoveToken advance a cursor move by move. TProblemVariant::ToText is the way back and
 * can also replay the line on a board to add marks or its own notation. Both directions rely on
 * White's moves standing at even indices.
 */
#include "problem/tags_variants.h"

#include "problem/text_utils.h"
#include "problem/ui_texts.h"

#include <utility>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"

namespace {

bool IsAsciiAlnumWide(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

std::wstring Widen(const std::string& text) { return AnsiStringToWide(text); }

// The mark after a replayed move: mate, check, double check or stalemate.
std::wstring MoveMark(TChessboard& after, bool whiteMoved) {
    // Mate comes first because a mating move also gives check and would otherwise get only a plus.
    uint8_t mate = IsCheckmate(after, true);
    if (mate != 0) return L"x" + Utf8ToWide(GetMateQualitySuffix(mate));
    uint8_t check = GetCheckKind(after);
    if (check != 0) return check == 2 ? L"++" : L"+";
    if (whiteMoved && after.IsBlackStalemated()) return L"=";
    return std::wstring();
}

} // namespace

// Ignores m_sText, so two spellings of one move are equal; EqualsByTextAndComments does the
// reverse and ignores m_move.
bool TVariantMove::operator==(const TVariantMove& other) const {
    return IsSameMove(m_move, other.m_move) && m_sComment == other.m_sComment;
}

bool TProblemVariant::operator==(const TProblemVariant& other) const {
    return m_sName == other.m_sName && m_moves == other.m_moves;
}

bool TProblemVariant::EqualsByTextAndComments(const TProblemVariant& other, bool compareNames) const {
    if (compareNames && m_sName != other.m_sName) return false;
    if (m_moves.size() != other.m_moves.size()) return false;
    for (size_t i = 0; i < m_moves.size(); ++i)
        if (m_moves[i].m_sText != other.m_moves[i].m_sText || m_moves[i].m_sComment != other.m_moves[i].m_sComment)
            return false;
    return true;
}

// The index is the number of plies played less one. With 6 plies at the root, the start gives 6 -
// 7 = -1 and an empty comment; after one move 6 - 6 = 0 picks the first entry.
void TProblemVariant::GetMoveComment(uint16_t pliesAtRoot, uint16_t pliesLeftPlusOne, std::wstring& comment) const {
    // At the start position the index is -1, which as an unsigned number
    // lies beyond every entry.
    const int16_t index = int16_t(pliesAtRoot - pliesLeftPlusOne);
    if (size_t(uint16_t(index)) < m_moves.size())
        comment = m_moves[size_t(index)].m_sComment;
    else
        comment.clear();
}

bool TProblemVariant::MirrorFiles() {
    for (size_t i = 0; i < m_moves.size(); ++i) {
        TVariantMove& entry = m_moves[i];
        // Castling has no mirror image, as the king would start on the d-file. The line is cut
        // here: castling at index 4 leaves the four entries before it, already mirrored, and false
        // reports the loss.
        if (!entry.m_sText.empty() && entry.m_sText[0] == '0') {
            m_moves.erase(m_moves.begin() + std::ptrdiff_t(i), m_moves.end());
            return false;
        }
        // File letters only: a text read from a file may carry a lower-case
        // promotion letter ("e7-e8q"), which must survive a mirror and its
        // mirror back (201 less 'q' is 'X': the move's text would be lost).
        for (char& c : entry.m_sText)
            if (c >= 'a' && c <= 'h') c = char(201 - c);
        // Keeps the rank and turns file f into 7 - f: e2 is 12, and 12 - 8 + 7 = 11 is d2. The
        // letters follow suit, since 201 is 'a' + 'h'.
        entry.m_move.m_nFrom = uint8_t(entry.m_move.m_nFrom - 2 * (entry.m_move.m_nFrom % 8) + 7);
        entry.m_move.m_nTo = uint8_t(entry.m_move.m_nTo - 2 * (entry.m_move.m_nTo % 8) + 7);
    }
    return true;
}

bool MirrorVariantMap(TVariantMap& variants) {
    bool all = true;
    // No early exit, so the variants after a shortened one are mirrored too.
    for (auto& [name, variant] : variants)
        if (!variant.MirrorFiles()) all = false;
    return all;
}

std::wstring MainVariantName(int languageId) { return Utf8ToWide(UiTextIn(TUiText::MainVariant, languageId)); }

// A stored name may be in any of the three languages, whatever the current one is.
bool IsMainVariantName(const std::wstring& name) {
    return name == MainVariantName(0) || name == MainVariantName(1) || name == MainVariantName(2);
}

// A token runs from a letter or digit to the next blank or '['. From 'e2-e4[best] e7-e5' the first
// call takes 'e2-e4' and 'best' and leaves the cursor behind the ']'. The bracket must touch the
// move, or its content is read as the next token; without a ']' the comment takes the rest of the
// text. A line break met before a token ends the list.
bool GetVariantMoveToken(const std::wstring& text, size_t& cursor, std::wstring& token,
                         std::wstring& comment) {
    token.clear();
    comment.clear();
    while (cursor < text.size() && !IsAsciiAlnumWide(text[cursor])) {
        if (text[cursor] == L'\n' || text[cursor] == L'\r') return false;
        ++cursor;
    }
    if (cursor >= text.size()) return false;
    size_t end = text.find_first_of(L" [", cursor);
    if (end == std::wstring::npos) end = text.size();
    token.assign(text, cursor, end - cursor);
    cursor = end;
    if (cursor < text.size() && text[cursor] == L'[') {
        size_t close = text.find(L']', cursor + 1);
        if (close == std::wstring::npos) close = text.size();
        comment.assign(text, cursor + 1, close - cursor - 1);
        cursor = close < text.size() ? close + 1 : close;
    }
    return true;
}

void ParseVariantText(TProblemVariant& variant, const std::wstring& text,
                      bool translateMainVariantName) {
    // Filled apart from variant, so an exception while a move is read leaves the caller's variant
    // unchanged.
    TProblemVariant result;
    size_t movesBegin = 0;
    size_t open = text.find(L'{');
    if (open != std::wstring::npos) {
        size_t close = text.find(L'}', open + 1);
        if (close != std::wstring::npos) {
            result.m_sName.assign(text, open + 1, close - open - 1);
            movesBegin = close + 1;
        }
    }
    if (translateMainVariantName && IsMainVariantName(result.m_sName))
        result.m_sName = MainVariantName(LanguageId);

    size_t cursor = movesBegin;
    std::wstring token, comment;
    bool whiteToMove = true;
    while (GetVariantMoveToken(text, cursor, token, comment)) {
        // Trailing check and mate signs are dropped from the stored text: 'e2-e4++' is kept as
        // 'e2-e4'.
        std::string narrow = WideToAnsi(token);
        while (!narrow.empty() && (narrow.back() == '+' || narrow.back() == 'x')) narrow.pop_back();
        TVariantMove entry;
        ParseMoveText(entry.m_move, narrow, whiteToMove);
        entry.m_sText = std::move(narrow);
        entry.m_sComment = comment;
        result.m_moves.push_back(std::move(entry));
        whiteToMove = !whiteToMove;
    }
    variant = std::move(result);
}

std::wstring TProblemVariant::ToText(bool withComments, int8_t nameMode, bool numbering,
                                     const TProblemVariant* pFirst, const TProblemVariant* pSecond,
                                     const TChessboard* pPosition, bool ownNotation) const {
    std::wstring text;
    if (nameMode >= 0) {
        text += L'{';
        // A negative mode writes no name, 0 the stored one. A positive mode writes the main
        // variant under its language 1 name, which ParseVariantText can turn back into the current
        // language.
        if (nameMode > 0 && (m_sName == MainVariantName(0) || m_sName == MainVariantName(2)))
            text += MainVariantName(1);
        else
            text += m_sName;
        text += L'}';
    }

    // Leading moves that both compared variants share are left out.
    size_t firstWritten = 0;
    if (pFirst || pSecond) {
        // A null or shorter variant never matches. One match per index is enough: if pFirst shares
        // one leading move and pSecond two, writing starts at index 2.
        auto sameAt = [](const TProblemVariant* other, size_t index, const TChessMove& move) {
            return other && index < other->m_moves.size() &&
                   IsSameMove(other->m_moves[index].m_move, move);
        };
        while (firstWritten < m_moves.size() &&
               (sameAt(pFirst, firstWritten, m_moves[firstWritten].m_move) ||
                sameAt(pSecond, firstWritten, m_moves[firstWritten].m_move)))
            ++firstWritten;
    }

    const TChessboard* position = pPosition;
    for (size_t index = 0; index < m_moves.size(); ++index) {
        const TVariantMove& entry = m_moves[index];
        const bool whiteMove = index % 2 == 0;
        std::wstring moveText;
        std::wstring mark;
        bool haveMoveText = false;
        if (position) {
            // Moves left out of the text are replayed as well, because the first written move
            // needs the position they lead to.
            TChessboard* after = MakeMove(*position, entry.m_sText);
            if (after) {
                if (ownNotation) {
                    moveText = Widen(ShortMoveText(*after));
                    haveMoveText = true;
                }
                mark = MoveMark(*after, whiteMove);
            }
            // Once a move cannot be made the rest of the line has no position.
            position = after;
        }
        if (index < firstWritten) continue;
        if (!haveMoveText) moveText = Widen(entry.m_sText);

        if (!text.empty()) text += L' ';
        if (numbering) {
            // Indices 2 and 3 both give number 2. A Black move gets it, with dots, only after a
            // commented White move or at the start of a shortened line.
            const std::wstring number = std::to_wstring(index / 2 + 1);
            if (whiteMove) {
                text += number + L".";
            } else if (!m_moves[index - 1].m_sComment.empty() ||
                       (index == firstWritten && firstWritten > 0)) {
                text += number + L". ...";
            }
        }
        text += moveText;
        text += mark;
        if (withComments && !entry.m_sComment.empty()) {
            // Square brackets are the form GetVariantMoveToken reads back; the numbered form uses
            // parentheses.
            text += numbering ? L'(' : L'[';
            text += entry.m_sComment;
            text += numbering ? L')' : L']';
        }
    }
    return text;
}

std::wstring VariantsToText(const TVariantMap& variants, int8_t nameMode) {
    // An empty map writes nothing, not even the two frame lines.
    if (variants.empty()) return std::wstring();
    std::wstring text = L"//!VARIANTS\n";
    for (const auto& [name, variant] : variants) {
        text += L"//!";
        text += variant.ToText(true, nameMode, false);
        text += L'\n';
    }
    text += L"//!ENDVARIANTS\n";
    return text;
}

// Unlike the variants, the tag block has no closing line.
std::wstring TagsToText(const TTagSet& tags) {
    if (tags.empty()) return std::wstring();
    std::wstring text = L"//#TAGS\n";
    for (const std::wstring& tag : tags) {
        text += L"//#";
        text += tag;
        text += L'\n';
    }
    return text;
}

void DestroyTagMap(TTagSet& tags) { tags.clear(); }

void DestroyVariantMap(TVariantMap& variants) { variants.clear(); }

void AssignVariantMap(TVariantMap& target, const TVariantMap& source) {
    if (&target != &source) target = source;
}
