// The ".cp" problem files: the option keywords, the tokenizer shared by the
// file and clipboard readers, and the reader and writer entry points.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board/chess_types.h"

class TChessboard;
class TChessProblem;

// ---- Problems of one file ----

// The problems of one file by number. The open file's collection (solving
// control) keeps one of these; the reader adds to it and the writer saves it.
// Shared ownership: a window may still hold a problem that a reload replaced.
using TProblemMap = std::map<int, std::shared_ptr<TChessProblem>>;

// ---- Option keywords ----

enum class TOptionKind : uint8_t {
    Flag,             // sets its flag bit
    UseMainVariant,   // flag 0x20 and m_bUseMainVariantAsSortIndications = 1
    StopOn4Sol,       // m_bStopOn4Sol, no flag bit
    UsePredefined,    // m_bUsePredefinedSettings, no flag bit
    GuiCheck,         // flag, optional depth
    Threads,          // count or count^levels
    Requires,         // a name for m_requires
    AllSolutionsRequires,
    GlobRegMB,
    SchedulerLevels,
    LichessLevels,
    StopRelaxHeuristics,
};

struct TOptionKeyword {
    const char* m_szKeyword;  // upper case, as compared
    TOptionKind m_kind;
    uint32_t m_nFlag;         // bit of m_nOptionFlags (OF_ in chess_problem.h), 0 when none
    const char* m_szWritten;  // the writer's text, with its leading blank
    bool m_bAlias = false;    // another spelling of the entry before it; not written
};

// Every keyword of the option part, in the order in which the writer emits
// them; those after ONLYIFAVAIL are written after the others so that saving
// keeps every option read.
const std::vector<TOptionKeyword>& GetOptionKeywords();
// The keyword entry for an upper-case token, or null.
const TOptionKeyword* FindOptionKeyword(std::string_view upperToken);

// ---- Tokenizer ----

// A position in a text; tokens are read from m_p up to m_pEnd.
struct TTextCursor {
    const char* m_p = nullptr;
    const char* m_pEnd = nullptr;

    TTextCursor() = default;
    explicit TTextCursor(std::string_view text) : m_p(text.data()), m_pEnd(text.data() + text.size()) {}
    bool AtEnd() const { return m_p >= m_pEnd; }
};

// ASCII-only classification: file bytes above 0x7F are never letters here.
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
std::string ToUpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The next token; an empty string at the end of the text unless `required`.
std::string GetNextLexem(TTextCursor& cursor, bool required, bool specialLines);
// GetNextLexem cut before its first CR.
std::string GetNextLexemNoCR(TTextCursor& cursor, bool required, bool specialLines);
// A required token that begins with a letter or a digit.
std::string GetIdentifier(TTextCursor& cursor);
// After blanks, the run of letters, digits and '/'; the blanks after it are
// skipped. The end of the text before or after the word is an error.
std::string GetWord(TTextCursor& cursor);
// After tabs and blanks, the characters up to a tab, line end or blank.
std::string GetFenWord(TTextCursor& cursor);
// Whether '}' comes next after tabs, line ends and blanks (not CR).
bool IsClosingBracketNext(const TTextCursor& cursor);
// The pieces between single blanks, empty ones included.
void SplitAtBlanks(const std::string& text, std::vector<std::string>& pieces);
// The first single bit whose special-heuristic name equals `name` without
// regard to case; -1 when none does.
int64_t FindSpecialHeuristicBit(std::string_view name);
// The number of a token's leading decimal digits, saturated at `limit`.
uint64_t LeadingNumber(std::string_view token, uint64_t limit);
// A token shortened for a message text.
std::string TokenForMessage(std::string_view token);

// Squares of a piece list or move: "e2" -> 12; 255 when it is not a square.
uint8_t SquareFromText(char file, char rank);

// Reads a piece list of one colour ("Ke1, Qd1, e2") onto the squares, for the
// file and clipboard readers; returns the token after the list. `colourBits`
// is 0x40 or 0x80.
std::string ReadPieceList(TTextCursor& cursor, uint8_t* squares, uint8_t colourBits);

// ---- Reader ----

// Move count -> option texts of the "//!default" clauses.
using TDefaultClauseMap = std::map<int, std::set<std::string>>;

// A problem the reader leaves out of the collection and the writer keeps as
// text: any fault the reader met inside it (its position refused, a token it
// cannot take, its answer or move count wrong), or a later problem of the
// file has its number.
struct TSkippedProblem {
    int64_t m_nNumber = -1;
    size_t m_nLine = 0;     // the line of the fault (of the header when replaced)
    std::string m_sReason;  // e.g. "Improper FEN code" and the rule it breaks
    std::string m_sText;    // its text as the file had it (UTF-8, CR LF line ends kept),
                            // header to "}" and the closing brackets right after it, with
                            // the options its file's default lines gave written into its header
    // The line end of its last line as the file had it ("\r\n" or "\n"; at
    // the end of the file, that of the line before).
    std::string m_sLineEnd = "\n";
    // A later problem of the same number replaced it (so the later one must
    // still follow it on saving).
    bool m_bReplaced = false;
    // Its body has no "}" and ran to the end of the file: written anywhere
    // else it would take in the problems after it, so it stays last.
    bool m_bToEndOfFile = false;
};
using TSkippedProblems = std::vector<TSkippedProblem>;

// Reads the problems of a ".cp" file into `problems`. A missing file is
// created first with `createIfMissing`. Throws a UTF-8 std::string naming the
// file; after an error `problems` is as it was. With `pSkipped` a problem
// with any fault inside it, or an earlier problem of a number used again, is
// listed there and the others are read (only a fault outside every problem,
// such as a default clause, a file of no problem or a byte-order mark, stops
// the reading); without it any fault stops the reading (and a later problem
// replaces an earlier one of its number).
void LoadProblemFile(const std::filesystem::path& path, TProblemMap& problems, bool createIfMissing,
                     std::mutex* pCollectionLock = nullptr, TSkippedProblems* pSkipped = nullptr);
// The same on a whole file text in memory; errors carry no file name.
void ParseProblemFileText(std::string_view fileText, TProblemMap& problems, std::mutex* pCollectionLock = nullptr,
                          TSkippedProblems* pSkipped = nullptr);
// The notice of skipped problems: a heading (of the open file, whose save
// keeps them, or of another file read for its problems), then one line per
// problem ("Problem n, line l: " and its reason); empty when there is none.
std::string SkippedProblemsText(const TSkippedProblems& skipped, bool openFile = true);

// Why a problem was refused (its position, a piece list, its answer or its
// move count) and where its text names the fault; the first fault holds.
struct TPositionRefusal {
    std::string m_sReason;
    const char* m_pAt = nullptr;
    // After the stipulation's move count, and the writer's texts of the
    // options that only the file's default lines gave (" AllSolutions").
    const char* m_pAfterStipulation = nullptr;
    std::string m_sDefaultOptions;
    // The fault thrown is a default line's, not the problem's: a saved file
    // has no default lines, so keeping the problem's text would not keep it.
    bool m_bDefaultLineFault = false;
};

bool ParseDefaultClause(TTextCursor& cursor, TDefaultClauseMap& defaults);
// Reads one problem into a freshly constructed problem; returns the cursor
// after its "}". The text is UTF-8 (the file reader decodes a Windows-1250
// file before). Throws a std::string. With `pRefusal`, a fault that leaves
// the rest of the problem readable (a position the set-up refuses, a piece
// list with a missing comma, a castling answer without its king and rook, a
// move count with more than digits) is reported there and the rest of the
// problem is read to its "}".
TTextCursor ParseProblem(TChessProblem& problem, TTextCursor cursor, const TDefaultClauseMap& defaults,
                         TPositionRefusal* pRefusal = nullptr);
bool ParseMoveLexem(const TChessboard& position, TTextCursor& cursor, TChessMove& move, bool whiteToMove);

// Most half-moves of a game section.
constexpr int kMaxGameHalfMoves = 255;
// Most problems read from one file: each holds a search context of its own
// (about 100 KiB), so a file of tiny problems must not exhaust memory.
constexpr size_t kMaxProblemsPerFile = 20000;
// Largest file the reader takes into memory, and so the largest the writer
// writes: a saved file must open again.
constexpr uintmax_t kMaxProblemFileBytes = uintmax_t(768) << 20;
// Largest file without the "UTF-8" line: Windows-1250 takes up to three
// bytes a character in UTF-8, so such a file saved as it was read still fits.
constexpr uintmax_t kMaxWindows1250FileBytes = kMaxProblemFileBytes / 3;
static_assert(kMaxWindows1250FileBytes >= uintmax_t(256) << 20, "Windows-1250 files that opened before still open");
// The limit in force: kMaxProblemFileBytes unless a test lowered it (so that
// an oversized save needs no gigabytes); 0 restores it.
uintmax_t ProblemFileLimit();
void SetProblemFileLimitForTest(uintmax_t bytes);

// ---- Writer ----

// The whole file text of `problems` (UTF-8), with or without variant
// comments; the texts of `pKept` stand at their places as they were read.
std::string ProblemFileText(const TProblemMap& problems, bool withComments = true,
                            const TSkippedProblems* pKept = nullptr);
// The ".cp" text of one problem as the file holds it (header to "}\n"),
// with `extraOptionFlags` (OF_ bits) written as if the problem had them.
std::string ProblemFileEntryText(const TChessProblem& problem, bool withComments = true,
                                 uint32_t extraOptionFlags = 0);
// A whole file that holds only this problem (as ProblemFileEntryText).
std::string SingleProblemFileText(const TChessProblem& problem, uint32_t extraOptionFlags = 0);
// A save refused because the file would be larger than the reader takes
// (ProblemFileLimit): nothing was written, and the window host told the user.
struct TProblemFileTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Saves every problem; throws the std::string "Error opening file: " and the
// path, or TProblemFileTooLarge.
void WriteProblemFile(const std::filesystem::path& path, const TProblemMap& problems,
                      const TSkippedProblems* pKept = nullptr);
// askMode: 0 never replace an existing file, 1 ask the user through the
// window host (No keeps the file), other values replace. True when every
// file was written.
bool CreateNewProblemFile(const std::filesystem::path& path, int askMode = 2);
// The text of a new file (the same in every language: it has no description).
std::string NewProblemFileText();
// The comment-file name rule of CommentCompatibilityMode.
std::filesystem::path SetCommentFileSuffix(const std::filesystem::path& path, bool on);

// Clipboard form of a position whose problem pointer is set.
std::wstring ProblemToText(const TChessboard& position, bool withVariants, int8_t variantNameMode, bool withTags);
// Clipboard form of a board position; empty on any error.
std::wstring PositionToProblemText(uint16_t pliesPlayed, uint16_t pliesLeft, const std::wstring& description,
                                   const uint8_t* squares);

// ---- Clipboard reader ----

// Reads the clipboard form of one problem (UTF-8) into `position` and its
// problem; returns the description. On error everything is put back and the
// error is thrown again.
std::wstring ReadProblemFromText(TChessboard& position, const std::string& text);

// Text without leading and trailing blanks, tabs and carriage returns.
std::wstring StripBlanks(const std::wstring& text);
void StripBlanksInPlace(std::wstring& text);
