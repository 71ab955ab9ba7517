// What the window's information tools ask of the precalculated data of the
// shown position's type, and the enumeration of position types. The tools
// answer with a text for the status line or for a message box; the window
// shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TChessboard;

struct TPrecalcToolAnswer {
    enum class EKind : uint8_t { Nothing, Status, Box };
    EKind m_kind = EKind::Nothing;
    std::wstring m_sText;
    static TPrecalcToolAnswer Status(std::wstring text) { return {EKind::Status, std::move(text)}; }
    static TPrecalcToolAnswer Box(std::wstring text) { return {EKind::Box, std::move(text)}; }
};

// The information line of the shown position: its mate from the data and
// its index.
TPrecalcToolAnswer ShowPositionInformation(const TChessboard& board);
// Puts the next (+1) or previous (-1) valid position of the type on the
// board; at either end of the range the board stays as it was.
TPrecalcToolAnswer StepPositionOfType(TChessboard& board, int step);
// Puts the position of the type with the index the text holds on the board.
// Throws std::invalid_argument / std::out_of_range for an empty or too
// large number.
TPrecalcToolAnswer PastePositionOfTypeByIndex(TChessboard& board, const std::string& text);
// Puts the next or previous position with the type's longest mate on the
// board (a start position). `askRestart` is asked after the last one.
TPrecalcToolAnswer ShowMaxMatePosition(TChessboard& board, bool bPrevious,
                                       const std::function<bool(const std::wstring&)>& askRestart);

// The next type string of n letters (non-decreasing in the canonical letter
// order, the first one White's); false when there is none.
bool GetNextTypeString(unsigned n, std::string& letters, bool bPawns);
// Types for which no data file is expected (no forced mate is possible).
bool IsTypeWithoutExpectedData(const std::string& type);
inline TPrecalcToolAnswer
ShowMaxMateOfType(TChessboard& board, bool bPrevious,
                  const std::function<bool(const std::wstring&)>& askRestart) {
    return ShowMaxMatePosition(board, bPrevious, askRestart);
}
