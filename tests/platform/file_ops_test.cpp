#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "platform/file_ops.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;
using testing_support::TScopedTempDir;

namespace {

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SaveText(const fs::path& path, const std::string& text) {
    return ReplaceFileAtomically(
        path, [&text](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); });
}

std::vector<std::string> TemporariesOf(const fs::path& dir, const std::string& target) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(target + std::string(kSaveTemporaryMark), 0) == 0) names.push_back(name);
    }
    return names;
}

struct TKilled {};

} // namespace

// The name of a temporary of `target` with the given six characters.
std::string TemporaryName(const std::string& target, const std::string& six) {
    return target + std::string(kSaveTemporaryMark) + six;
}

// A save removes the temporaries that killed saves of the same file left,
// and nothing that only looks like one: a user's files of every shape stay.
TEST(ReplaceFileAtomically, RemovesTheTemporariesKilledSavesLeft) {
    TScopedTempDir dir;
    const fs::path target = dir.Path() / "p.cspdb";
    WriteText(target, "old");
    // A save killed while writing leaves its temporary.
    SetFileWriteHookForTests([](const fs::path&, std::FILE*) { throw TKilled{}; });
    EXPECT_THROW(SaveText(target, "cut"), TKilled);
    SetFileWriteHookForTests(nullptr);
    ASSERT_EQ(TemporariesOf(dir.Path(), "p.cspdb").size(), 1u);
    WriteText(dir.Path() / TemporaryName("p.cspdb", "Ab3xYz"), "left by an older kill");

    const std::string kept[] = {
        TemporaryName("p.cspdb", "Ab3xY"),   // too short for a temporary
        TemporaryName("p.cspdb", "Ab3xYz7"), // too long
        TemporaryName("p.cspdb", "Ab3-Yz"),  // not what the temporary names hold
        TemporaryName("q.cspdb", "Ab3xYz"),  // another file's
        TemporaryName("xp.cspdb", "Ab3xYz"), // another file's
        TemporaryName("p.cspdb.iter", "Ab3xYz"),
        // A user's own files beside the target, whatever their shape.
        "p.cspdb.new-backup", "p.cspdb.new-draft1", "p.cspdb.new-AAAAAA", "p.cspdb.new-Ab3xYz", "p.cspdb.new-",
        "p.cspdb.BAK", "p.cspdb.tmp", "p.cspdbAb3xYz", "p.cspdb.Ab3xYz", "p.cspdb~",
    };
    for (const std::string& name : kept) WriteText(dir.Path() / name, name);
    fs::create_directory(dir.Path() / TemporaryName("p.cspdb", "Folder"));
    fs::create_directory(dir.Path() / "sub");
    WriteText(dir.Path() / "sub" / TemporaryName("p.cspdb", "Ab3xYz"), "another folder");
    // A link of that name is not followed, nor removed.
    WriteText(dir.Path() / "outside", "outside");
    fs::create_symlink(dir.Path() / "outside", dir.Path() / TemporaryName("p.cspdb", "Link00"));

    ASSERT_TRUE(SaveText(target, "new"));
    EXPECT_EQ(ReadText(target), "new");
    const std::vector<std::string> left = TemporariesOf(dir.Path(), "p.cspdb");
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{TemporaryName("p.cspdb", "Ab3xY"), TemporaryName("p.cspdb", "Ab3xYz7"),
                                     TemporaryName("p.cspdb", "Ab3-Yz"), TemporaryName("p.cspdb", "Folder"),
                                     TemporaryName("p.cspdb", "Link00")}));
    for (const std::string& name : kept) EXPECT_EQ(ReadText(dir.Path() / name), name) << name;
    EXPECT_TRUE(fs::exists(dir.Path() / "sub" / TemporaryName("p.cspdb", "Ab3xYz")));
    EXPECT_EQ(ReadText(dir.Path() / "outside"), "outside");

    // The sweep of a family of files takes the temporaries of every member
    // and, again, nothing of the user's.
    for (const char* member : {"p.cspdb", "p.cspdb.iter", "p.cspdb.fnv"})
        WriteText(dir.Path() / TemporaryName(member, "Fam001"), "left");
    RemoveLeftReplacementsOfFamily(target);
    for (const char* member : {"p.cspdb", "p.cspdb.iter", "p.cspdb.fnv"})
        EXPECT_FALSE(fs::exists(dir.Path() / TemporaryName(member, "Fam001"))) << member;
    EXPECT_FALSE(fs::exists(dir.Path() / TemporaryName("p.cspdb.iter", "Ab3xYz")));
    for (const std::string& name : kept)
        if (name.find("iter") == std::string::npos) EXPECT_EQ(ReadText(dir.Path() / name), name) << name;
    EXPECT_EQ(ReadText(dir.Path() / TemporaryName("q.cspdb", "Ab3xYz")), TemporaryName("q.cspdb", "Ab3xYz"));
}

// A save through a symbolic link replaces the file the link points to and
// keeps the link, whatever the link's form; a loop of links is refused.
TEST(ReplaceFileAtomically, SavesThroughALinkToTheFileItPointsTo) {
    TScopedTempDir dir;
    fs::create_directory(dir.Path() / "real");
    const fs::path file = dir.Path() / "real" / "p.cp";
    const struct {
        const char* name;
        fs::path link, pointsTo;
        fs::path second = {}; // a link between the two
    } cases[] = {
        {"relative", dir.Path() / "rel.cp", "real/p.cp"},
        {"absolute", dir.Path() / "abs.cp", file},
        {"chain", dir.Path() / "chain.cp", "mid.cp", dir.Path() / "mid.cp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(file, "old");
        fs::create_symlink(c.pointsTo, c.link);
        if (!c.second.empty()) fs::create_symlink("real/p.cp", c.second);
        EXPECT_EQ(ResolveSaveTarget(c.link), file);
        ASSERT_TRUE(SaveText(c.link, "new"));
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(ReadText(file), "new");
        EXPECT_TRUE(TemporariesOf(dir.Path() / "real", "p.cp").empty());
        EXPECT_TRUE(TemporariesOf(dir.Path(), c.link.filename().string()).empty());
    }
    // A link to a file not made yet: the save makes it.
    const fs::path dangling = dir.Path() / "later.cp";
    fs::create_symlink("real/later.cp", dangling);
    ASSERT_TRUE(SaveText(dangling, "first"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadText(dir.Path() / "real" / "later.cp"), "first");
    // A loop: nothing is written, the links stay.
    fs::create_symlink("loop2.cp", dir.Path() / "loop1.cp");
    fs::create_symlink("loop1.cp", dir.Path() / "loop2.cp");
    EXPECT_FALSE(SaveText(dir.Path() / "loop1.cp", "never"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "loop1.cp"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "loop2.cp"));
}

// Only a regular file within the size is opened; a FIFO without a writer,
// a device or a folder is refused at once, without a byte read.
TEST(OpenRegularFileForReading, OpensOnlyRegularFilesWithinTheSize) {
    TScopedTempDir dir;
    const fs::path fifo = dir.Path() / "pipe.cp", regular = dir.Path() / "p.cp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteText(regular, "12345");
    fs::create_symlink("/dev/zero", dir.Path() / "zero.cp");
    fs::create_symlink("pipe.cp", dir.Path() / "to-pipe.cp");
    const struct {
        fs::path path;
        uintmax_t limit;
        TRegularFileOpen expected;
    } cases[] = {
        {regular, 5, TRegularFileOpen::Opened},
        {regular, 4, TRegularFileOpen::TooLarge},
        {fifo, 100, TRegularFileOpen::NotARegularFile},
        {dir.Path() / "to-pipe.cp", 100, TRegularFileOpen::NotARegularFile},
        {dir.Path() / "zero.cp", 100, TRegularFileOpen::NotARegularFile},
        {"/dev/null", 100, TRegularFileOpen::NotARegularFile},
        {dir.Path(), 100, TRegularFileOpen::NotARegularFile},
        {dir.Path() / "missing.cp", 100, TRegularFileOpen::CannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::FILE* file = nullptr;
        uintmax_t size = 0;
        EXPECT_EQ(OpenRegularFileForReading(c.path, c.limit, file, size), c.expected);
        EXPECT_EQ(file != nullptr, c.expected == TRegularFileOpen::Opened);
        if (c.expected == TRegularFileOpen::Opened || c.expected == TRegularFileOpen::TooLarge) EXPECT_EQ(size, 5u);
        if (!file) continue;
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text, file), 5u);
        EXPECT_STREQ(text, "12345");
        std::fclose(file);
    }
}

// A temporary that a save still running is writing stays: one of this
// process (two saves of one file at once) and one locked by another process.
TEST(ReplaceFileAtomically, KeepsTheTemporaryOfASaveStillRunning) {
    TScopedTempDir dir;
    const fs::path target = dir.Path() / "p.cpdb";
    WriteText(target, "old");

    // Another process writing: its temporary is locked.
    const fs::path foreign = dir.Path() / TemporaryName("p.cpdb", "Other1");
    WriteText(foreign, "another process writes this");
    const int foreignFd = ::open(foreign.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(foreignFd, 0);
    ASSERT_EQ(::flock(foreignFd, LOCK_EX), 0);

    // A save of this process, held in the middle of its write.
    std::promise<void> writing, goOn;
    std::future<void> goOnSignal = goOn.get_future();
    std::future<bool> first = std::async(std::launch::async, [&] {
        return ReplaceFileAtomically(target, [&](std::FILE* f) {
            std::fputs("first", f);
            std::fflush(f);
            writing.set_value();
            goOnSignal.wait();
            return true;
        });
    });
    writing.get_future().wait();
    EXPECT_EQ(TemporariesOf(dir.Path(), "p.cpdb").size(), 2u);
    EXPECT_TRUE(SaveText(target, "second"));
    EXPECT_TRUE(fs::exists(foreign));
    goOn.set_value();
    EXPECT_TRUE(first.get()) << "the concurrent save kept its temporary";
    EXPECT_EQ(ReadText(target), "first");

    // Once the other process is gone (its lock with it), the next save
    // removes what it left.
    ::close(foreignFd);
    EXPECT_TRUE(SaveText(target, "third"));
    EXPECT_TRUE(TemporariesOf(dir.Path(), "p.cpdb").empty());
}
