// File-system helpers of the engine that the standard library lacks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

// Renames `from` to `to` only when no file of that name exists (a plain
// rename would replace it). False, with errno set, when it did not happen.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` over `to` in one step and flushes the folder, so that after
// a crash `to` names either the old file or the new one. False on failure.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The mark in the name of a save's temporary: "<file name>" + the mark + six
// letters or digits. Only names of this form are ever swept; a user's
// "<file>.new-draft1" or "<file>.bak" is never taken for a temporary.
inline constexpr std::string_view kSaveTemporaryMark = ".quorvane-save-";

// The file a save of `path` writes: `path` with the symbolic links of its
// last part followed (relative ones from the folder that holds them), so a
// save through a link replaces the file it points to and keeps the link.
// Empty, with errno ELOOP, for a loop of links.
std::filesystem::path ResolveSaveTarget(const std::filesystem::path& path);

// Replaces the file `path` so that a crash at any moment leaves either the old
// file or the new one whole: `write` puts the new bytes into a temporary file
// in the same folder (false when it failed), the file is flushed to the disk,
// `beforeReplace` runs (a backup of the old file), and the temporary takes the
// name. False when anything failed; `path` is then unchanged and the
// temporary gone. A link at `path` stays: the file it points to is replaced
// (ResolveSaveTarget). The temporary is named with kSaveTemporaryMark; ones
// that killed saves of the file left are removed first, but never one that a
// save still running (in this process or, locked, in another) is writing.
bool ReplaceFileAtomically(const std::filesystem::path& path, const std::function<bool(std::FILE*)>& write,
                           const std::function<void()>& beforeReplace = {});

// ReplaceFileAtomically for a file whose name the program makes in a folder
// of its own: nothing at the name is followed. A link (even to a regular
// file), a FIFO, a device, a folder or a socket there is left as it is and
// the answer is NotARegularFile; a regular file, or no file, under the name
// is replaced as above.
enum class TOwnFileReplace { Replaced, Failed, NotARegularFile };
TOwnFileReplace ReplaceOwnFileAtomically(const std::filesystem::path& path,
                                         const std::function<bool(std::FILE*)>& write,
                                         const std::function<void()>& beforeReplace = {});

// The files whose names the program makes in folders of its own (the
// autosave, the register files, the endgame data and their records, the
// tablebase cache, the logs) are only ever the program's own regular files:
// a link there (to a user's file, a device, a folder or nothing), a FIFO, a
// device or a folder is not the program's to read, write, rename or remove,
// and stays as it is (followed, a save put the program's bytes over a user's
// file behind a link, and a read took that file for the program's data;
// replaced, a FIFO became a regular file). Problem files and the settings
// file are the user's and keep following links.

// A regular file under the name itself (a link is not followed).
bool IsOwnRegularFile(const std::filesystem::path& path);
// Something other than a regular file stands under the name itself.
bool IsForeignAtOwnName(const std::filesystem::path& path);

// The log lines of a refusal: "Not saved: <path> is not a regular file; it
// was left as it is." for every refused write; "Not read: ..." once per name
// and run for a refused read (the loaders look at a name again and again).
void LogNotSavedOwnFile(const std::filesystem::path& path);
void LogNotReadOwnFile(const std::filesystem::path& path);

// fopen for a file of the program's own name: Read ("rb"), Update ("r+b",
// the file must exist), Write ("wb", created or emptied) or Append ("ab").
// Only a regular file under the name itself is opened, and the open never
// blocks (a FIFO put there meanwhile is refused). Null when the file is
// missing (Read, Update) or cannot be opened; a refusal of anything else at
// the name is logged unless bQuiet (a Read or Append refusal once per name
// and run: logs and caches are opened again for every line).
enum class TOwnAccess { Read, Update, Write, Append };
std::FILE* OpenOwnFile(const std::filesystem::path& path, TOwnAccess access, bool bQuiet = false);

// ReplaceOwnFileAtomically with the log line of a refusal; true when saved.
bool SaveOwnFile(const std::filesystem::path& path, const std::function<bool(std::FILE*)>& write,
                 const std::function<void()>& beforeReplace = {});

// Removes the file only when it is a regular file under the name itself.
void RemoveOwnFile(const std::filesystem::path& path);

// Renames the regular file `from` over `to`, where no file or a regular
// file stands; anything else at `to` stays, and the answer is false (logged).
bool RenameOwnFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// `backup` becomes a second name of the regular file `path` (a copy where the
// file system has no hard links); a regular file under `backup` is replaced,
// anything else there stays (logged) and the answer is false. Neither name is
// followed, so a backup is never a second link to a file elsewhere.
bool KeepOwnBackup(const std::filesystem::path& path, const std::filesystem::path& backup);

// A copy of the regular file `from` under the new name `to`; neither name is
// followed, and nothing that stands at `to` is replaced. False when not made.
bool CopyOwnFileToNewName(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporaries that killed saves of `path` left, as
// ReplaceFileAtomically does first: for a file that is opened again before
// it is saved.
void RemoveLeftReplacements(const std::filesystem::path& path);

// The same for the temporaries of every file in the folder of `stem` whose
// name begins with the name of `stem` ("<stem>", "<stem>.iter", ...).
void RemoveLeftReplacementsOfFamily(const std::filesystem::path& stem);

// The same for the temporaries of every file in `folder`: the start-up
// sweep of the program's own data folders, which no later save of the same
// file may come to.
void RemoveLeftReplacementsInFolder(const std::filesystem::path& folder);

// Opens `path` (links followed) for reading only when it names a regular
// file of at most `maxBytes`. The type and size are checked before a byte is
// read, and the open cannot block: a FIFO or a device is refused, never
// waited on or read. `file` gets the stream when the result is Opened, `size`
// the file's size then; errno tells why for CannotOpen.
enum class TRegularFileOpen { Opened, CannotOpen, NotARegularFile, TooLarge };
TRegularFileOpen OpenRegularFileForReading(const std::filesystem::path& path, uintmax_t maxBytes, std::FILE*& file,
                                           uintmax_t& size);

// Test hook: called before every rename the helpers above make; a test
// throws from it to stand for the process being killed at that moment.
using TFileRenameHook = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
void SetFileRenameHookForTests(TFileRenameHook hook);

// Test hook: called by ReplaceFileAtomically once the new bytes are in the
// temporary (`written`, not yet flushed); a test cuts the file and throws to
// stand for the process being killed while writing. The temporary stays.
using TFileWriteHook = std::function<void(const std::filesystem::path& target, std::FILE* written)>;
void SetFileWriteHookForTests(TFileWriteHook hook);

// The current directory the program had when it started. Taken from the
// current directory on the first call unless set before; later changes of
// the current directory do not move it.
std::filesystem::path GetStartupDirectory();
void SetStartupDirectory(const std::filesystem::path& directory);
