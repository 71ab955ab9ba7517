/*
 * Checks the string, encoding and file helpers against exact results. The string tests are plain
 * input and output pairs, while each file test works in its own TempFolder, writes known bytes,
 * calls one helper and reads the bytes back. The widening tests also install a write hook that
 * throws, to show what a run cut off in the middle leaves on disk. Language, the heuristic word,
 * the current folder and the write hook are process-wide, so tests that change them set them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_ops.h"
#include "platform/settings.h"
#include "problem/text_utils.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    // The process id keeps parallel test runs apart and the counter keeps folders of one run
    // apart. Process ids get reused, so a folder left by an earlier run is deleted before the new
    // one is made.
    TempFolder() {
        m_path = fs::temp_directory_path() /
                 ("quorvane_text_utils_" + std::to_string(::getpid()) + "_" + std::to_string(s_nCounter++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        // The error_code overload does not report file system errors by throwing, which matters
        // here because an exception leaving a destructor ends the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    static inline int s_nCounter = 0;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// helper sees the full content.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so tests that care about presence ask fs::exists or the
// file size as well.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LanguageGuard {
public:
    LanguageGuard() : m_nSaved(LanguageId.load()) {}
    ~LanguageGuard() { LanguageId = m_nSaved; }

private:
    int32_t m_nSaved;
};

TEST(TextUtils, NumberFormatting) {
    EXPECT_EQ(IntToZeroPaddedString(7, 3), "007");
    EXPECT_EQ(IntToZeroPaddedString(1234, 2), "1234");
    EXPECT_EQ(IntToZeroPaddedString(5, 0), "5");
    // Above the signed 32-bit limit of 2147483647, so the number has to be handled as unsigned.
    // The width is a minimum: 1234 with width 2 keeps its four digits.
    EXPECT_EQ(IntToZeroPaddedString(4000000000u, 12), "004000000000");
    EXPECT_EQ(IntToWideString(305), L"305");
    EXPECT_EQ(PadToTwoDigits(""), "00");
    EXPECT_EQ(PadToTwoDigits("7"), "07");
    EXPECT_EQ(PadToTwoDigits("123"), "123");

    const uint32_t saved = g_nProgressHeuristicWord;
    g_nProgressHeuristicWord = 0x201;
    EXPECT_EQ(FormatHeuristicsHex(), "201h");
    g_nProgressHeuristicWord = saved;
}

TEST(TextUtils, TrimmingAndRemoving) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(TrimWideChar(L"**a*b**", L'*'), L"a*b");
    EXPECT_EQ(TrimWideChar(L"****", L'*'), L"");
    std::wstring text = L"a-b--c-";
    RemoveWideChar(text, L'-');
    EXPECT_EQ(text, L"abc");
}

TEST(TextUtils, Splitting) {
    // SplitString appends to what the vector holds and keeps the empty piece after the last
    // separator, so even empty text gives one piece. SplitWideString below replaces the content
    // and drops a trailing empty piece, though it keeps one in the middle.
    std::vector<std::string> pieces{"kept"};
    SplitString("a,b,", ',', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b", ""}));
    pieces.clear();
    SplitString("", ',', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{""}));

    std::vector<std::wstring> wide{L"old"};
    SplitWideString(L"a;;b;", wide, L';');
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"a", L"", L"b"}));
    SplitWideString(L"a;b", wide, L';');
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"a", L"b"}));
    SplitWideString(L"", wide, L';');
    EXPECT_TRUE(wide.empty());
}

TEST(TextUtils, StripMoveNumbers) {
    // A number goes when it stands as a word of its own, with its dot if it has one: "12. e4"
    // leaves " e4" and the last "3" of "Ng1-f3 3" disappears. Digits inside a move stay, and so
    // does castling "0-0", although it starts with a digit.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.e4 e5 2.Nf3", "e4 e5 Nf3"},
        {"1.e4 0-0 2.Nf3", "e4 0-0 Nf3"},
        {"12. e4", " e4"},
        {"Ng1-f3 3", "Ng1-f3 "},
        {"e2-e4", "e2-e4"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripMoveNumbers(c.in), c.out) << c.in;
}

TEST(TextUtils, TextByLanguage) {
    LanguageGuard guard;
    struct Case {
        int32_t language;
        const char* chosen;
        const char* ideal;
        const char* model;
    } cases[] = {
        {0, "pl", " mat idealny", " mat wzorowy"},
        {1, "en", " ideal mate", " model mate"},
        {2, "uk", " ідеальний мат", " зразковий мат"},
        {7, "en", " ideal mate", " model mate"},
        {-1, "en", " ideal mate", " model mate"},
    };
    // Values outside 0 to 2, tried with 7 and -1, fall back to English. For the suffix, 0 and 1
    // give nothing, 3 gives the ideal text, and 2 and 5 give the model text.
    for (const Case& c : cases) {
        LanguageId = c.language;
        EXPECT_EQ(SelectTextByLanguage("pl", "en", "uk"), c.chosen);
        EXPECT_EQ(SelectTextByLanguage(L"pl", L"en", L"uk"), AnsiToWide(c.chosen));
        EXPECT_EQ(GetMateQualitySuffix(0), "");
        EXPECT_EQ(GetMateQualitySuffix(1), "");
        EXPECT_EQ(GetMateQualitySuffix(3), c.ideal);
        EXPECT_EQ(GetMateQualitySuffix(2), c.model);
        EXPECT_EQ(GetMateQualitySuffix(5), c.model);
    }
}

TEST(TextUtils, Utf8Conversions) {
    const std::string utf8 = "Wariant główny Основний варіант \xF0\x9F\x98\x80";
    const std::wstring wide = AnsiStringToWide(utf8);
    // 14 wide characters come from 16 bytes, since the two Polish letters take two bytes each.
    EXPECT_EQ(wide.substr(0, 14), L"Wariant g\u0142\u00f3wny");
    EXPECT_EQ(WideToAnsi(wide), utf8);
    EXPECT_EQ(WideCStringToAnsi(wide.c_str()), utf8);
    EXPECT_EQ(AnsiToWide(utf8.c_str()), wide);
    EXPECT_EQ(AnsiToWideViaString(utf8.c_str()), wide);
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(AnsiToWide(nullptr), L"");

    // Malformed input: stray continuation, truncated sequence, overlong form,
    // encoded surrogate, Windows-1250 byte.
    EXPECT_EQ(Utf8ToWide("a\x80" "b"), L"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("a\xC5"), L"a\uFFFD");
    // Each byte of a broken sequence gets its own U+FFFD: two bytes here give two, and the encoded
    // surrogate below gives three. In the last case the 'w' after the bad byte is kept rather than
    // consumed with it.
    EXPECT_EQ(Utf8ToWide("\xE2\x82"), L"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("g\xB3\xF3wny"), L"g\uFFFD\uFFFDwny");
    // One past U+10FFFF, the last code point; it is written as the three bytes of U+FFFD. The
    // value needs a wchar_t wider than 16 bits.
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(TextUtils, FileQueries) {
    TempFolder dir;
    const std::string file = dir / "ąę.cp";
    WriteFile(file, "12345");
    EXPECT_TRUE(FileExists(AnsiStringToWide(file)));
    EXPECT_FALSE(FileExists(AnsiStringToWide(dir / "missing")));
    EXPECT_FALSE(FileExists(AnsiStringToWide(dir.Path().string())));
    const std::string pipe = dir / "pipe.lzw";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(FileExists(AnsiStringToWide(pipe))) << "a reader would block on it";
    EXPECT_EQ(GetFileSize64(AnsiStringToWide(file)), 5);
    // -1 tells a missing file from an empty one, which gives 0 below.
    EXPECT_EQ(GetFileSize64(AnsiStringToWide(dir / "missing")), -1);
    EXPECT_GT(GetTotalPhysicalMemory(), 0u);

    EXPECT_TRUE(CreateEmptyTextFile(dir / "new.txt"));
    EXPECT_EQ(GetFileSize64(AnsiStringToWide(dir / "new.txt")), 0);
    // Creation refuses a name that is already taken, and the next check shows that it does not
    // make missing parent folders.
    EXPECT_FALSE(CreateEmptyTextFile(dir / "new.txt"));
    EXPECT_FALSE(CreateEmptyTextFile(dir / "no_folder/new.txt"));
}

TEST(TextUtils, ReadWholeFile) {
    TempFolder dir;
    const std::string file = dir / "data.bin";
    WriteFile(file, std::string("ab\0cd", 5));
    std::unique_ptr<char[]> buffer;
    int64_t capacity = 0;
    ASSERT_TRUE(ReadWholeFile(AnsiStringToWide(file), buffer, capacity));
    EXPECT_EQ(capacity, 5);
    EXPECT_EQ(std::string(buffer.get(), 5), std::string("ab\0cd", 5));
    // The buffer has at least 16 zero bytes after the content, which capacity does not count: 5 is
    // the file size alone.
    for (int i = 5; i < 5 + 16; ++i) EXPECT_EQ(buffer[i], '\0');

    WriteFile(dir / "empty", "");
    std::unique_ptr<char[]> none;
    capacity = 0;
    // An empty file is reported as a failure, just like a missing one or a folder.
    EXPECT_FALSE(ReadWholeFile(AnsiStringToWide(dir / "empty"), none, capacity));
    EXPECT_FALSE(ReadWholeFile(AnsiStringToWide(dir / "missing"), none, capacity));
    EXPECT_FALSE(ReadWholeFile(AnsiStringToWide(dir.Path().string()), none, capacity));
}

TEST(TextUtils, BackupRotation) {
    TempFolder dir;
    const std::string file = dir / "a.cp";
    WriteFile(file, "new");
    WriteFile(file + ".BAK", "bak");
    WriteFile(file + ".BAK1", "bak1");
    // With false the existing backups are kept and the first free name is used: ".BAK" and ".BAK1"
    // are taken, so the file moves to ".BAK2". It is a move, so the file has to be written anew
    // before the next call.
    BackupFileToBAK(file, false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadFile(file + ".BAK2"), "new");
    EXPECT_EQ(ReadFile(file + ".BAK"), "bak");

    WriteFile(file, "newer");
    BackupWideFileToBAK(AnsiStringToWide(file)); // deletes the old ".BAK" first
    EXPECT_EQ(ReadFile(file + ".BAK"), "newer");
    EXPECT_EQ(ReadFile(file + ".BAK1"), "bak1");

    BackupFileToBAK(dir / "missing.cp", true); // nothing to do
    EXPECT_FALSE(fs::exists(dir / "missing.cp.BAK"));
}

TEST(TextUtils, WriteTextToNewTmpFile) {
    TempFolder dir;
    const fs::path saved = fs::current_path();
    // The helper writes to "tmp" under the current folder, so the test moves into its own one. The
    // results are collected first and the old folder is set again before the checks and before dir
    // is deleted.
    fs::current_path(dir.Path());
    std::string first = "P", second = "P", comment = "P", empty = "Q";
    const std::wstring text = L"Problem \u0142\nK e1\n";
    // The first argument goes in as a base name and comes back as the path that was made. Numbers
    // are counted per extension, so the ".cpx" file is P1 again although P1.cp and P2.cp exist.
    const bool ok1 = WriteTextToNewTmpFile(first, &text, false);
    const bool ok2 = WriteTextToNewTmpFile(second, &text, false);
    const bool ok3 = WriteTextToNewTmpFile(comment, &text, true);
    // Null text makes an empty file without the "UTF-8" heading that the others start with.
    const bool ok4 = WriteTextToNewTmpFile(empty, nullptr, false);
    const std::string body = ReadFile("tmp/P1.cp");
    const uintmax_t emptySize = fs::file_size("tmp/Q1.cp");
    fs::current_path(saved);

    EXPECT_TRUE(ok1 && ok2 && ok3 && ok4);
    EXPECT_EQ(first, "tmp/P1.cp");
    EXPECT_EQ(second, "tmp/P2.cp");
    EXPECT_EQ(comment, "tmp/P1.cpx");
    EXPECT_EQ(empty, "tmp/Q1.cp");
    EXPECT_EQ(body, "UTF-8\n\nProblem \xC5\x82\nK e1\n");
    EXPECT_EQ(emptySize, 0u);
}

// A dangling link takes its candidate's name: the file is made under the next
// free name in "tmp", never where the link points.
TEST(TextUtils, WriteTextToNewTmpFileSkipsADanglingLink) {
    TempFolder dir;
    const fs::path saved = fs::current_path();
    fs::current_path(dir.Path());
    fs::create_directory("tmp");
    fs::create_symlink(fs::path(dir / "outside.cp"), "tmp/P1.cp");
    std::string base = "P";
    const std::wstring text = L"K e1\n";
    const bool ok = WriteTextToNewTmpFile(base, &text, false);
    const bool outside = fs::exists(fs::path(dir / "outside.cp"));
    // symlink_status looks at the link itself. A plain exists call follows the link and would
    // report false for this one, as its target does not exist.
    const bool linkKept = fs::is_symlink(fs::symlink_status("tmp/P1.cp"));
    fs::current_path(saved);
    EXPECT_TRUE(ok);
    EXPECT_EQ(base, "tmp/P2.cp");
    EXPECT_FALSE(outside);
    EXPECT_TRUE(linkKept);
}

TEST(TextUtils, WidenByteFile) {
    TempFolder dir;
    const std::string target = dir / "reg.bin", tmp = dir / "reg.tmp";
    // Each byte becomes a 16-bit value with the low byte first and a zero high byte, so 3 bytes
    // turn into 6 and 0xE9 becomes E9 00. The narrow original ends up under the tmp name, after
    // the older file there has moved to ".BAK".
    WriteFile(target, std::string("A\xE9\0", 3));
    WriteFile(tmp, "older");
    ASSERT_TRUE(WidenByteFile(AnsiStringToWide(target), AnsiStringToWide(tmp)));
    EXPECT_EQ(ReadFile(target), std::string("A\0\xE9\0\0\0", 6));
    EXPECT_EQ(ReadFile(tmp), std::string("A\xE9\0", 3));
    EXPECT_EQ(ReadFile(tmp + ".BAK"), "older");

    EXPECT_FALSE(WidenByteFile(AnsiStringToWide(dir / "missing"), AnsiStringToWide(dir / "missing.tmp")));

    // Killed while the wide bytes are written: the target keeps its name and
    // its narrow bytes; a later run widens it.
    struct TKilled {};
    const std::string narrow(100000, '\x07');
    WriteFile(target, narrow);
    SetFileWriteHookForTests([](const fs::path&, std::FILE*) { throw TKilled{}; });
    EXPECT_THROW(WidenByteFile(AnsiStringToWide(target), AnsiStringToWide(dir / "cut.tmp")), TKilled);
    // The hook stays installed until it is cleared, and the retry below would throw as well.
    SetFileWriteHookForTests(nullptr);
    EXPECT_EQ(ReadFile(target), narrow);
    ASSERT_TRUE(WidenByteFile(AnsiStringToWide(target), AnsiStringToWide(dir / "cut.tmp")));
    EXPECT_EQ(ReadFile(target).size(), 2 * narrow.size());
    EXPECT_EQ(ReadFile(dir / "cut.tmp"), narrow);
}

// Kills while the widened bytes are written leave the file narrow and whole
// and the backup beside it; each widening that starts again replaces that
// backup (and an older one), so one backup stays, never a pile of them.
TEST(TextUtils, WidenFileToWordsKeepsOneBackupOverKilledRuns) {
    struct TKilled {};
    // 0xFF shows that the value is extended with zero and not with its sign: it must become FF 00,
    // not FF FF.
    const std::string narrow = std::string("\x03\xFF\0", 3) + std::string(70000, '\x11');
    std::string wide;
    for (const char c : narrow) wide += std::string{c, '\0'};
    const struct {
        const char* name;
        int kills;
        bool olderBackup;
    } cases[] = {
        {"first run", 0, false},
        {"older backup replaced", 0, true},
        {"one kill", 1, false},
        {"three kills and an older backup", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string file = dir / "QRRq.details", backup = dir / "QRRq.details.BAK";
        WriteFile(file, narrow);
        if (c.olderBackup) WriteFile(backup, "older level");
        SetFileWriteHookForTests([](const fs::path&, std::FILE*) { throw TKilled{}; });
        for (int k = 0; k < c.kills; ++k) {
            EXPECT_THROW(WidenFileToWords(file, backup), TKilled);
            // Checked after every kill, since the next attempt starts from this file and would
            // widen it twice if it were already wide.
            EXPECT_EQ(ReadFile(file), narrow);
        }
        SetFileWriteHookForTests(nullptr);
        ASSERT_TRUE(WidenFileToWords(file, backup));
        EXPECT_EQ(ReadFile(file), wide);
        EXPECT_EQ(ReadFile(backup), narrow);
        // Listing the folder shows that killed runs leave no extra files behind. The names are
        // sorted because directory_iterator gives no fixed order.
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"QRRq.details", "QRRq.details.BAK"}));
    }

    TempFolder dir;
    EXPECT_FALSE(WidenFileToWords(dir / "missing", dir / "missing.BAK"));
    EXPECT_FALSE(fs::exists(dir / "missing.BAK"));
}

// A link at the working file's name is no file of the widening: the file it
// points to keeps its narrow values, no backup is made, the link stays.
TEST(TextUtils, WidenFileToWordsLeavesALinkAtItsNameAsItIs) {
    TempFolder dir;
    const std::string narrow = std::string("\x03\x05\x07", 3);
    WriteFile(dir / "mine.bin", narrow);
    const fs::path file = fs::path(dir / "QRRq.details"), backup = fs::path(dir / "QRRq.details.BAK");
    fs::create_symlink(fs::path(dir / "mine.bin"), file);
    EXPECT_FALSE(WidenFileToWords(file, backup));
    EXPECT_EQ(ReadFile(dir / "mine.bin"), narrow);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    // Asking for the link status also catches a dangling link at the backup name, which a plain
    // exists call would miss.
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup)));
}

TEST(TextUtils, ProcessImagePath) {
    EXPECT_FALSE(GetProcessImagePath(uint32_t(::getpid())).empty());
    // Far above 4194304, the highest limit Linux allows for process ids, so no process can have
    // it.
    EXPECT_TRUE(GetProcessImagePath(0x7FFFFFF0u).empty());
}

TEST(TextUtils, UpdateTextPieces) {
    // Builds a fresh list for each case because UpdateTextPieces changes it in place. Joined, the
    // pieces read "1.e4 e5 2.Nf3", and the middle one alone has narrow text.
    auto pieces = [] {
        return std::vector<TTextPiece>{{L"1.e4 ", "", L""}, {L"e5 ", "x", L""}, {L"2.Nf3", "", L""}};
    };
    auto texts = [](const std::vector<TTextPiece>& v) {
        std::vector<std::wstring> out;
        for (const TTextPiece& p : v) out.push_back(p.m_wsText);
        return out;
    };
    // Pieces that match the start of the new text are kept, the first one that differs takes the
    // rest, and later ones are dropped: "1.e4 c5" gives "1.e4 " and "c5". Dropping a piece with
    // narrow text is refused and changes nothing, unless keepNarrow is true, as the two "1.d4"
    // rows show. Extra text after a full match, such as " Nc6", returns true but is not stored.
    struct Case {
        const wchar_t* text;
        bool keepNarrow;
        bool result;
        std::vector<std::wstring> after;
    } cases[] = {
        {L"1.e4 e5 2.Nf3", false, true, {L"1.e4 ", L"e5 ", L"2.Nf3"}},
        {L"1.e4 e5 2.Nf3 Nc6", false, true, {L"1.e4 ", L"e5 ", L"2.Nf3"}},
        {L"1.e4 e5 2.Nc3", false, true, {L"1.e4 ", L"e5 ", L"2.Nc3"}},
        {L"1.d4", false, false, {L"1.e4 ", L"e5 ", L"2.Nf3"}},  // a later piece has narrow text
        {L"1.d4", true, true, {L"1.d4"}},
        {L"1.e4 c5", false, true, {L"1.e4 ", L"c5"}},
    };
    for (const Case& c : cases) {
        std::vector<TTextPiece> v = pieces();
        EXPECT_EQ(UpdateTextPieces(v, c.text, c.keepNarrow), c.result) << c.text;
        EXPECT_EQ(texts(v), c.after);
    }
}

} // namespace
