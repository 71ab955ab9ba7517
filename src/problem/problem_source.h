// Reads a problem as users copy it from problem databases and other texts:
// identifier line, authors, source and year, award, stipulation "#n" and a
// FEN line. The paste command's last resort.
#pragma once

#include <cstdint>
#include <string>

class TChessboard;

struct TProblemSource {
    bool m_bRecognised = false; // any line was recognised
    std::string m_sPlacement;   // the FEN line as it stood
    std::wstring m_wsAuthors;   // joined by ", "
    int32_t m_nYear = 0;
    int16_t m_shAward = 0;         // 1, 2 or 3: first, second or third prize or place
    std::wstring m_wsIdentifiers;  // database identifiers joined by ", "
    int32_t m_nMoves = 0;          // n of "#n"
};

// Fills `record` (every field starts empty) from the lines of `text`.
TProblemSource& ParseProblemSource(const TChessboard& position, TProblemSource& record, const std::wstring& text);
inline TProblemSource& ReadProblemDatabaseText(const TChessboard& position, TProblemSource& record,
                                               const std::wstring& text) {
    return ParseProblemSource(position, record, text);
}

// Stipulation, description, award tag and position of the record, applied to
// the position and its problem.
void ApplyProblemSource(TChessboard& position, const TProblemSource& record);
inline void ApplyProblemDatabaseRecord(TChessboard& position, const TProblemSource& record) {
    ApplyProblemSource(position, record);
}

// "P1234567" as it stands, digits as "Y" + digits, a Meson line as "M" + its
// number; empty otherwise.
std::wstring SourceIdOfFirstLine(const std::wstring& line);
// "Albrecht: 1234" -> "A1234", "PDB: P1234567" -> "P1234567", "Meson: 12" -> "M12".
bool DatabaseIdFromLine(const std::wstring& line, std::wstring& id);
bool LooksLikeFenPlacement(const std::wstring& line);
// Where the first match of the year pattern at or after `start` begins
// (the separator before the digits), or -1.
int FindYearMatch(const std::wstring& line, int start);
// The text after the first ":" (all of it without one), without leading
// blanks, up to the next blank.
std::wstring FirstWordAfterColon(const std::wstring& text);
