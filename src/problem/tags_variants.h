// Tags and variants of a problem: the in-memory types and their text forms in
// the comment lines of problem files and of the clipboard form.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/chess_types.h"

class TChessboard;
class TChessProblem;

// One move of a variant: the move, its text as it stood in the line (without
// check and mate marks) and an optional comment.
struct TVariantMove {
    TChessMove m_move{0, 0, 0, 0};
    std::string m_sText;
    std::wstring m_sComment;

    // Same move (from, to, promotion kind) and the same comment; the text
    // takes no part.
    bool operator==(const TVariantMove& other) const;
};

// A named line of play. Even indices are White's moves.
struct TProblemVariant {
    std::wstring m_sName;
    std::vector<TVariantMove> m_moves;

    // nameMode < 0: no name; 0: the name as stored; > 0: the Polish or
    // Ukrainian main-variant name is written in its file form "Main variant".
    // pFirst/pSecond: leading moves equal to theirs are left out.
    // pPosition: the moves are replayed on it to add check and mate marks
    // (and, with ownNotation, to write their short notation).
    std::wstring ToText(bool withComments, int8_t nameMode, bool numbering,
                        const TProblemVariant* pFirst = nullptr,
                        const TProblemVariant* pSecond = nullptr,
                        const TChessboard* pPosition = nullptr, bool ownNotation = false) const;

    // Same name and the same moves (as TVariantMove compares them).
    bool operator==(const TProblemVariant& other) const;
    // Same move texts and comments, and with compareNames the same name.
    bool EqualsByTextAndComments(const TProblemVariant& other, bool compareNames) const;
    const std::vector<TVariantMove>& GetMoves() const { return m_moves; }
    // The comment of the move that led to a position (pliesAtRoot and
    // pliesLeftPlusOne as the position has them); empty beyond the moves.
    void GetMoveComment(uint16_t pliesAtRoot, uint16_t pliesLeftPlusOne, std::wstring& comment) const;
    // Mirrors files a-h; a castling move and every move after it are
    // dropped, and the result is then false.
    bool MirrorFiles();
};

// Orders variants by name.
struct TVariantNameLess {
    bool operator()(const TProblemVariant& a, const TProblemVariant& b) const {
        return a.m_sName < b.m_sName;
    }
};

using TTagSet = std::set<std::wstring>;
using TVariantMap = std::map<std::wstring, TProblemVariant>;

// The main variant's name in the given user-interface language (0 Polish,
// 2 Ukrainian, English otherwise).
std::wstring MainVariantName(int languageId);
// True for the main variant's name in any of the three languages.
bool IsMainVariantName(const std::wstring& name);

// Reads a variant line (the text after "//!"): '{name} e2-e4[comment] e7-e5'.
// Throws the ChessException of the move reader on a move it cannot read; the
// variant is then left unchanged.
void ParseVariantText(TProblemVariant& variant, const std::wstring& text,
                      bool translateMainVariantName);
inline void ParseProblemVariant(TProblemVariant& variant, const std::wstring& text,
                                bool translateMainVariantName) {
    ParseVariantText(variant, text, translateMainVariantName);
}

// Next move token of a variant line from position `cursor`, with the comment
// in square brackets right behind it. False at the end of the text or line.
bool GetVariantMoveToken(const std::wstring& text, size_t& cursor, std::wstring& token,
                         std::wstring& comment);

// The variant section of a problem file; empty for an empty map.
std::wstring VariantsToText(const TVariantMap& variants, int8_t nameMode);

// The tag section of a problem file; empty when there is no tag.
std::wstring TagsToText(const TTagSet& tags);

void DestroyTagMap(TTagSet& tags);
void DestroyVariantMap(TVariantMap& variants);
void AssignVariantMap(TVariantMap& target, const TVariantMap& source);
// Mirrors every variant; false when any of them lost moves.
bool MirrorVariantMap(TVariantMap& variants);
