// Reading the clipboard form of one problem into the shown position.
#include <cstring>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"
#include "problem/ui_texts.h"

namespace {

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Everything the reader may change, for the way back after an error. The
// whole position is kept: a failed set-up may already have rebuilt its
// derived fields, which must match the squares put back.
struct TSavedState {
    TChessboard m_position;
    TTagSet m_tags;
    TVariantMap m_variants;
};

// Reads the sections in fixed order: "#" and the number of moves, optional tags, variants and sort
// indications, then in braces an optional description and the men, as FEN or as two piece lists.
// Results go straight into the position and its problem, so a throw leaves them half changed and
// the caller has to put them back.
std::wstring ReadText(TChessboard& position, const std::string& text) {
    TChessProblem* problem = position.m_pProblem;
    std::memset(position.m_aSquares, 0, sizeof(position.m_aSquares));
    std::wstring description;
    TTextCursor c(text);

    if (GetNextLexemNoCR(c, true, false) != "#") {
        throw std::string(UiText(TUiText::InvalidChessboardDefinition));
    }
    const std::string countText = GetIdentifier(c);
    const uint64_t moves = LeadingNumber(countText, 1000);
    // No move would wrap the plies; the board stack holds one slot per ply.
    if (moves == 0 || 2 * moves - 1 >= kBoardStackSize)
        throw "Improper number of moves: " + TokenForMessage(countText);
    // Mate in n takes n White moves with n - 1 Black replies between them: 3 moves give 5 plies.
    // The count is always odd, which means White to move.
    position.m_shPliesAtRoot = position.m_shPliesLeft = uint16_t(2 * moves - 1);

    std::string token = GetNextLexemNoCR(c, true, problem != nullptr);
    if (problem) {
        if (token == "//#TAGS") {
            // The loop ends on the first token that is not its own and leaves it in token, where
            // the test for the next section picks it up. That is how absent sections are passed
            // over.
            for (token = GetNextLexemNoCR(c, true, true); StartsWith(token, "//#");
                 token = GetNextLexemNoCR(c, true, true)) {
                const std::wstring tag = Utf8ToWide(std::string_view(token).substr(3));
                problem->m_tags.insert(tag);
                AddToAllTagNames(tag);
            }
        }
        if (token == "//!VARIANTS") {
            // The end marker begins with "//!" as well and must be excluded by name, or it would
            // be parsed as a variant.
            for (token = GetNextLexemNoCR(c, true, true); StartsWith(token, "//!") && token != "//!ENDVARIANTS";
                 token = GetNextLexemNoCR(c, true, true)) {
                TProblemVariant variant;
                ParseVariantText(variant, Utf8ToWide(std::string_view(token).substr(3)), true);
                std::wstring name = variant.m_sName;
                // A later variant with the same name replaces the earlier one.
                problem->m_variants[name] = std::move(variant);
            }
            if (token == "//!ENDVARIANTS") token = GetNextLexemNoCR(c, true, true);
        }
        if (StartsWith(token, "//@SortIndications: ")) {
            // 20 is the length of the prefix tested above, its closing blank included.
            ParseSortIndications(problem->m_sortIndications, std::string_view(token).substr(20));
            token = GetNextLexemNoCR(c, true, true);
        }
    }
    if (token != "{") throw std::string("Opening bracket expected.");

    std::string keyword = ToUpperAscii(GetIdentifier(c));
    if (keyword == "D" || keyword == "DESC" || keyword == "DESCRIPTION") {
        if (GetNextLexemNoCR(c, true, false) != ":")
            throw std::string("Colon ':' expected after description identifier.");
        // The description is taken raw up to the line feed, so it may contain braces and colons.
        // Without a line feed the text is refused.
        const char* lineFeed = static_cast<const char*>(std::memchr(c.m_p, '\n', size_t(c.m_pEnd - c.m_p)));
        if (!lineFeed) throw std::string("Invalid data");
        // Stopping at a carriage return keeps it out of the description when lines end in CR LF.
        const char* end = c.m_p;
        while (end < lineFeed && *end != '\r') ++end;
        description = StripBlanks(Utf8ToWide(std::string_view(c.m_p, size_t(end - c.m_p))));
        c.m_p = lineFeed + 1;
        keyword = ToUpperAscii(GetIdentifier(c));
    }

    if (keyword == "FEN") {
        if (GetNextLexemNoCR(c, true, false) != ":") throw std::string("Colon ':' expected after FEN identifier.");
        const std::string placement = GetWord(c);
        bool castling = false, enPassant = false;
        // The message names the rule the position breaks, as the file reader's does.
        if (!SetupFromFEN(position, placement, castling, enPassant))
            throw ImproperFenText(placement, (position.m_shPliesLeft & 1) != 0);
        token = GetNextLexemNoCR(c, true, false);
    } else {
        if (keyword != "W" && keyword != "WH" && keyword != "WHITE")
            throw std::string("White figures identifier expected (W, WH or WHITE).");
        if (GetNextLexemNoCR(c, true, false) != ":")
            throw std::string("Colon ':' expected after white figures identifier.");
        // ReadPieceList gives back the token that ended its list, so the next keyword is already
        // read here. 0x40 marks the men as White, 0x80 below as Black.
        token = ToUpperAscii(ReadPieceList(c, position.m_aSquares, 0x40));
        if (token != "B" && token != "BL" && token != "BLACK")
            throw std::string("Black figures identifier expected (B, BL or BLACK).");
        if (GetNextLexemNoCR(c, true, false) != ":")
            throw std::string("Colon expected after black figures identifier.");
        token = ReadPieceList(c, position.m_aSquares, 0x80);
    }
    if (token != "}") throw std::string("Closing bracket expected.");

    // Set-up has to wait until the men of both sides are on the board, since it works from the
    // squares.
    position.SetUpFromSquares(true);
    if (problem) {
        problem->SetMoveCount(position.m_shPliesAtRoot / 2 + 1);
        problem->m_solvedRegister.SetProblemPosition(&position, nullptr);
    }
    return description;
}

} // namespace

// Runs ReadText behind a saved copy. On any exception the position and the problem's tags and
// variants are put back, and the same exception goes on to the caller whatever its type.
std::wstring ReadProblemFromText(TChessboard& position, const std::string& text) {
    TChessProblem* problem = position.m_pProblem;
    TSavedState saved{position, {}, {}};
    if (problem) {
        // The old sets are copied before they are cleared. ReadText only adds to them, so without
        // the clearing a pasted problem would inherit the tags of the one shown before.
        saved.m_tags = problem->m_tags;
        saved.m_variants = problem->m_variants;
        problem->m_tags.clear();
        problem->m_variants.clear();
        problem->m_sortIndications.m_mapByMove.clear();
    }
    try {
        return ReadText(position, text);
    } catch (...) {
        position = saved.m_position;
        if (problem) {
            problem->m_tags = std::move(saved.m_tags);
            problem->m_variants = std::move(saved.m_variants);
        }
        throw;
    }
}
