// Small text and file helpers shared by the problem files, the solve driver,
// the autosave and the window. Narrow text is UTF-8 throughout; wide text is
// std::wstring. None of these throw except on allocation failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- Conversions and formatting ----

// Invalid input never fails: a malformed UTF-8 byte or an unpaired surrogate
// becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

std::string WideCStringToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const char* text);
std::wstring AnsiStringToWide(const std::string& text);
std::wstring AnsiToWideViaString(const char* text);

// A wide path as a file-system path (converted through UTF-8, never through
// the locale, which would throw on non-ASCII text).
std::filesystem::path WidePath(const std::wstring& path);

// 7, 3 -> "007"; a width of 0 or a longer number adds nothing.
std::string IntToZeroPaddedString(uint32_t value, uint16_t width);
std::wstring IntToWideString(uint32_t value);
// The progress panel's special-heuristics word as "%xh".
std::string FormatHeuristicsHex();
std::string PadToTwoDigits(const std::string& text);
// Removes leading and trailing ' ' only.
std::string TrimSpaces(const std::string& text);
std::wstring TrimWideChar(const std::wstring& text, wchar_t c);
void RemoveWideChar(std::wstring& text, wchar_t c);
// Appends every piece to `out` (not emptied first), the piece after the last
// separator too, also when empty.
void SplitString(const std::string& text, char separator, std::vector<std::string>& out);
// Replaces `out` with the pieces; a trailing empty piece is not added.
void SplitWideString(const std::wstring& text, std::vector<std::wstring>& out, wchar_t separator);

// The text for LanguageId: Polish for 0, Ukrainian for 2, English otherwise.
std::string SelectTextByLanguage(const std::string& polish, const std::string& english,
                                 const std::string& ukrainian);
std::wstring SelectTextByLanguage(const std::wstring& polish, const std::wstring& english,
                                  const std::wstring& ukrainian);
// " ideal mate" for kind 3, " model mate" for other kinds above 1, else empty.
std::string GetMateQualitySuffix(uint8_t mateKind);
// "1.e4 e5 2.Nf3" -> "e4 e5 Nf3".
std::string StripMoveNumbers(const std::string& text);

// ---- Files ----

bool FileExists(const std::wstring& path);
// -1 when the file cannot be opened or sized.
int64_t GetFileSize64(const std::wstring& path);
uint64_t GetTotalPhysicalMemory();
// Creates the file only when no file of that name exists.
bool CreateEmptyTextFile(const std::string& path);
inline bool CreateMarkerFile(const std::string& path) {
    return CreateEmptyTextFile(path);
}
// Reads the whole file into `buffer`; a missing buffer or one smaller than
// the file is replaced by one of size + 16 bytes, zero after the data.
// `capacity` becomes the file size. False for an empty or unreadable file.
bool ReadWholeFile(const std::wstring& path, std::unique_ptr<char[]>& buffer, int64_t& capacity);
// Moves the file to path + ".BAK" (or ".BAK1", ".BAK2", ... when taken);
// with bDeleteOld an existing ".BAK" is removed first. Failures are silent.
// With bKeepFile the file stays where it is and the backup is a second name
// of it (a copy where the file system has no hard links): a save that
// replaces the file afterwards never leaves the name without a whole file.
void BackupFileToBAK(const std::string& path, bool bDeleteOld, bool bKeepFile = false);
void BackupWideFileToBAK(const std::wstring& path, bool bKeepFile = false);
// BackupFileToBAK (path, true, true) for a file whose name the program makes
// in a folder of its own: no name is followed, only a regular file is backed
// up, and only under path + ".BAK"; an old backup there is removed when it is
// a regular file, anything else there stays and no backup is made.
void BackupOwnFileToBAK(const std::filesystem::path& path);
// "This is not a regular file: <path>" in the interface language: a name of
// the program's own that holds something it leaves as it is.
std::wstring NotARegularFileText(const std::filesystem::path& path);
// Writes "UTF-8\n\n" and the text into the first free "tmp/<base><n>.cp"
// (with "x" appended when bCommentFile), creating "tmp" when needed; on
// success `base` becomes the file's path. With no text the file is empty.
bool WriteTextToNewTmpFile(std::string& base, const std::wstring* text, bool bCommentFile);
inline bool WriteTempProblemFile(std::string& base, const std::wstring* text, bool bCommentFile) {
    return WriteTextToNewTmpFile(base, text, bCommentFile);
}
// Rewrites `target` with every byte widened to a little-endian 16-bit unit;
// the old bytes stay in `tmpPath` (a file already there is backed up first).
// On failure the target is as it was. A kill at any moment leaves the target
// whole, with either the old or the widened bytes.
bool WidenByteFile(const std::wstring& target, const std::wstring& tmpPath);
// Widens `path` the same way and keeps its old bytes as `backup`, which
// replaces an older file of that name. False when the backup cannot be made
// or read (the file is then as it was, without the backup) or the widened
// file cannot be written (the file is as it was).
bool WidenFileToWords(const std::filesystem::path& path, const std::filesystem::path& backup);
// Full image path of a running process; empty when it cannot be read.
std::wstring GetProcessImagePath(uint32_t processId);
inline std::wstring GetProcessFileName(uint32_t processId) {
    return GetProcessImagePath(processId);
}

// One piece of the window's wrapped move-list text.
struct TTextPiece {
    std::wstring m_wsText;
    std::string m_sNarrow;
    std::wstring m_wsOther;
};
// Brings the pieces in line with `text`; false (nothing changed) when pieces
// after the first mismatch carry narrow text and bKeepNarrow is not set.
bool UpdateTextPieces(std::vector<TTextPiece>& pieces, const std::wstring& text, bool bKeepNarrow);
