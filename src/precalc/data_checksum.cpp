/*
 * Keeps a one-line text record (hash, size, kind, type) beside a data file and decides from it
 * whether the data may be used. Writing hashes the finished file and saves the record; checking
 * compares the record's names first and hashes the data only when they fit. A match on a settled
 * file is remembered in g_checked, so later checks need two stat calls instead of a full read, and
 * writing or removing a record drops that entry first. IsDataFileIntact turns the verdict into yes
 * or no and reports a refusal.
 */
#include "precalc/data_checksum.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/text_utils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordTag = "FNV1a64";

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

struct TRecord {
    uint64_t m_nHash = 0, m_nSize = 0;
    std::string m_sKind, m_sType; // empty in a record of an earlier version
};

// False when the record cannot be read or is not one of ours.
bool ReadRecord(const fs::path& record, TRecord& out) {
    std::FILE* f = OpenOwnFile(record, TOwnAccess::Read);
    if (!f) return false;
    char text[512];
    // One byte is held back for the terminating zero, which fread does not add.
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    std::istringstream in(text);
    std::string tag, hash;
    // Sixteen hex digits are exactly 64 bits; a longer hash could not fit m_nHash.
    if (!(in >> tag >> hash >> out.m_nSize) || tag != kRecordTag || hash.empty() || hash.size() > 16) return false;
    char* end = nullptr;
    out.m_nHash = std::strtoull(hash.c_str(), &end, 16);
    if (*end) return false;
    in >> out.m_sKind >> out.m_sType;
    // Absent names do not fail the read: the strings stay empty, and CheckDataChecksum answers
    // Foreign for an empty type.
    return true;
}

// What a file was when it was found to match its record. The change time
// and the file's identity are part of it: a copy tool or a fault can put a
// size and a modification time back, but not these.
struct TFileStamp {
    uint64_t m_nSize = 0, m_nDevice = 0, m_nInode = 0;
    int64_t m_nModified = 0, m_nChanged = 0; // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};
// A remembered match. The record's names are kept with the stamps so that a later call expecting
// another type gets its own verdict without reading the record again.
struct TCheckedStamp {
    TFileStamp m_data, m_record;
    std::string m_sKind, m_sType;
    bool operator==(const TCheckedStamp&) const = default;
};
// The age a data file must exceed before its match is remembered, two seconds by default. Atomic
// because it is read outside g_checkedLock.
std::atomic<int64_t> g_nSettleNanoseconds{2000000000};
// Guards g_checked and is never held while a file is hashed, so a long read does not block other
// threads' lookups.
std::mutex g_checkedLock;
std::map<fs::path, TCheckedStamp> g_checked;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// stat follows symbolic links, so the stamp describes the target. On failure the stamp is left as
// it was.
bool StampOf(const fs::path& file, TFileStamp& stamp) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    stamp.m_nSize = uint64_t(st.st_size);
    stamp.m_nDevice = uint64_t(st.st_dev);
    stamp.m_nInode = uint64_t(st.st_ino);
    stamp.m_nModified = Nanoseconds(st.st_mtim);
    stamp.m_nChanged = Nanoseconds(st.st_ctim);
    return true;
}

void ForgetChecked(const fs::path& data) {
    std::lock_guard<std::mutex> hold(g_checkedLock);
    g_checked.erase(data);
}

// Judges the names only; hash and size are left to the caller. A record saying "plain" beside a
// file ending in ".lz4" is Foreign even if the type fits.
TChecksumVerdict Compare(const std::string& kind, const std::string& type, const fs::path& data,
                         const std::string& expectedType) {
    if (type != expectedType || kind != DataFileKindName(DataFileKindOf(data))) return TChecksumVerdict::Foreign;
    return TChecksumVerdict::Match;
}

} // namespace

TDataFileKind DataFileKindOf(const fs::path& data) {
    const std::string name = data.filename().string();
    // The longer tails must be tested first: "x.packed.lz4" also ends with ".lz4" and would
    // otherwise be taken for Lz4.
    if (EndsWith(name, ".packed.lzw")) return TDataFileKind::PackedLzw;
    if (EndsWith(name, ".packed.lz4")) return TDataFileKind::PackedLz4;
    if (EndsWith(name, ".lz4")) return TDataFileKind::Lz4;
    return TDataFileKind::Plain;
}

// These names are stored in the records, so changing one makes existing records of that kind
// Foreign.
const char* DataFileKindName(TDataFileKind kind) {
    switch (kind) {
    case TDataFileKind::Lz4:
        return "lz4";
    case TDataFileKind::PackedLzw:
        return "packed.lzw";
    case TDataFileKind::PackedLz4:
        return "packed.lz4";
    case TDataFileKind::Plain:
        break;
    }
    return "plain";
}

fs::path DataChecksumFileName(const fs::path& data) {
    fs::path out = data;
    // Appends to the whole name, so "a" and "a.lz4" get separate records, "a.fnv" and "a.lz4.fnv".
    out += ".fnv";
    return out;
}

// Reads in pieces of 1 MiB, so memory use does not grow with the file. The outputs are untouched
// when the file cannot be opened, and count only when true is returned.
bool ComputeDataChecksum(const fs::path& data, uint64_t& hash, uint64_t& size) {
    std::FILE* f = OpenOwnFile(data, TOwnAccess::Read);
    if (!f) return false;
    // The 64-bit FNV-1a starting value; an empty file yields it unchanged, with size 0.
    uint64_t h = 0xCBF29CE484222325ull;
    uint64_t total = 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        for (size_t i = 0; i < n; ++i) {
            // FNV-1a mixes the byte in before multiplying; swapping the two steps gives a
            // different hash and invalidates the stored records. The product wraps modulo 2^64.
            h ^= buffer[i];
            h *= 0x100000001B3ull;
        }
        total += n;
        // A short read means end of file or an error, which ferror tells apart below. A file of
        // exactly 1 MiB takes a second read that returns 0.
        if (n < buffer.size()) break;
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    hash = h;
    size = total;
    return ok;
}

// The data are read back from disk, so the file must be completely written and closed before this
// call.
bool WriteDataChecksum(const fs::path& data, const std::string& type) {
    ForgetChecked(data);
    // A type string never holds white space; one that did could not be read back.
    if (type.empty() || type.find_first_of(" \t\r\n") != std::string::npos) return false;
    uint64_t hash = 0, size = 0;
    if (!ComputeDataChecksum(data, hash, size)) return false;
    char line[64];
    // At most 7+1+16+1+20+1 = 46 characters and the zero, so 64 bytes suffice. The type has no
    // such bound and is appended as a string.
    std::snprintf(line, sizeof line, "%s %016" PRIx64 " %" PRIu64 " ", kRecordTag, hash, size);
    const std::string text = std::string(line) + DataFileKindName(DataFileKindOf(data)) + " " + type + "\n";
    return SaveOwnFile(DataChecksumFileName(data), [&](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
}

void SetChecksumSettleTimeForTests(int64_t nanoseconds) { g_nSettleNanoseconds = nanoseconds; }

// With the record gone the check answers Missing, so data being rewritten are not taken for
// finished ones.
void RemoveDataChecksum(const fs::path& data) {
    ForgetChecked(data);
    RemoveOwnFile(DataChecksumFileName(data));
}

TChecksumVerdict CheckDataChecksum(const fs::path& data, const std::string& type) {
    const fs::path record = DataChecksumFileName(data);
    // A record is the program's own regular file; anything else under its
    // name is no record (and is left as it is).
    if (IsForeignAtOwnName(record)) LogNotReadOwnFile(record);
    if (!IsOwnRegularFile(record)) return TChecksumVerdict::Missing;
    TCheckedStamp stamp;
    // Stamped before hashing: a change during the read then leaves the disk differing from the
    // stamp, and the next lookup misses. If either stat fails, the full check still runs but
    // nothing is remembered.
    const bool stamped = StampOf(data, stamp.m_data) && StampOf(record, stamp.m_record);
    if (stamped) {
        std::lock_guard<std::mutex> hold(g_checkedLock);
        const auto it = g_checked.find(data);
        if (it != g_checked.end()) {
            // Both files must be unchanged, since a replaced record may name another type or hash.
            // The names are still compared with this call's type, so an entry can answer Foreign
            // and stay valid.
            if (it->second.m_data == stamp.m_data && it->second.m_record == stamp.m_record)
                return Compare(it->second.m_sKind, it->second.m_sType, data, type);
            g_checked.erase(it);
        }
    }
    TRecord expected;
    // A record that exists but cannot be parsed counts as damage, not as Missing.
    if (!ReadRecord(record, expected)) return TChecksumVerdict::Mismatch;
    // A record that names no type (an earlier version's) cannot tell whose data these are.
    if (expected.m_sType.empty()) return TChecksumVerdict::Foreign;
    // Names come before the hash, so data of another type are refused without reading the whole
    // file.
    const TChecksumVerdict named = Compare(expected.m_sKind, expected.m_sType, data, type);
    if (named != TChecksumVerdict::Match) return named;
    uint64_t hash = 0, size = 0;
    if (!ComputeDataChecksum(data, hash, size)) return TChecksumVerdict::Mismatch;
    if (hash != expected.m_nHash || size != expected.m_nSize) return TChecksumVerdict::Mismatch;
    // A file written a moment ago may be written again within the same
    // time stamp: only a settled file's verdict is kept.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The later time counts: a file copied with its old modification time still has a recent
    // change time and is treated as fresh.
    const int64_t latest = std::max(stamp.m_data.m_nModified, stamp.m_data.m_nChanged);
    // With the default, a file changed 1.5 seconds ago is hashed again at the next check, while
    // one changed 3 seconds ago is remembered. A time in the future never counts as settled.
    const bool settled = stamped && now - latest > g_nSettleNanoseconds.load();
    // The stamp's size must equal the bytes hashed; otherwise the file changed length between stat
    // and read, and the stamp does not describe what was verified.
    if (settled && stamp.m_data.m_nSize == size) {
        stamp.m_sKind = expected.m_sKind;
        stamp.m_sType = expected.m_sType;
        std::lock_guard<std::mutex> hold(g_checkedLock);
        g_checked[data] = stamp;
    }
    return TChecksumVerdict::Match;
}

void ReportDamagedDataFile(const fs::path& data, const std::string& type) {
    WriteGuiLog("Precalculated data file %s is damaged or incomplete: refused.", data.c_str());
    const std::wstring name = Utf8ToWide(data.string());
    const std::wstring text = SelectTextByLanguage(
        L"Plik danych " + name +
            L" jest uszkodzony lub niekompletny i nie jest używany.\nWygeneruj dane tego typu ponownie "
            L"albo sprawdź je poleceniem weryfikacji.",
        L"The data file " + name +
            L" is damaged or incomplete and is not used.\nGenerate the data of this type again, or check them with "
            L"Verify.",
        L"Файл даних " + name +
            L" пошкоджений або неповний і не використовується.\nЗгенеруйте дані цього типу знову або перевірте "
            L"їх командою перевірки.");
    const int language = LanguageId.load();
    // Queued: a load may run inside painting or under the set's locks.
    // Keyed by the file too: each refused file of a type is named.
    PostNoticeOnce("damaged:" + type + ":" + data.string(), TBoxKind::Warning, text,
                   BoxCaption(TBoxKind::Warning, language));
}

// Holds the type without the file, so several unrecorded files of one type share a key, unlike the
// damage notice.
std::string UncheckedDataNoticeKey(const std::string& type) { return "unchecked:" + type; }

// Serves both Missing and Foreign, which is why the text offers several possible causes.
void ReportUncheckedData(const fs::path& data, const std::string& type) {
    WriteGuiLog("Precalculated data file %s has no checksum record of its type: refused.", data.c_str());
    const std::wstring name = Utf8ToWide(data.string()), t = Utf8ToWide(type);
    const std::wstring text = SelectTextByLanguage(
        L"Dane dla pozycji typu " + t + L" nie są używane: plik " + name +
            L" nie ma zapisu sumy kontrolnej tego typu (dane z wcześniejszej wersji programu, skopiowane bez "
            L"tego zapisu albo należące do innego typu).\n\nAby znów ich używać: weryfikacja sprawdza pliki i, "
            L"gdy nie znajdzie błędu, zapisuje ich sumy kontrolne; generowanie tworzy dane od nowa. Żaden plik "
            L"nie został usunięty.",
        L"The data for positions of type " + t + L" are not used: the file " + name +
            L" has no checksum record of this type (data of an earlier version of the program, copied without "
            L"their record, or belonging to another type).\n\nTo use them again: Verify checks the files and, "
            L"when no fault is found, writes their records; Generate makes the data anew. No file has been "
            L"deleted.",
        L"Дані для позицій типу " + t + L" не використовуються: файл " + name +
            L" не має запису контрольної суми цього типу (дані попередньої версії програми, скопійовані без "
            L"запису або належать іншому типу).\n\nЩоб знову їх використовувати: перевірка перевіряє файли і, "
            L"якщо помилок не знайдено, записує їхні контрольні суми; генерування створює дані заново. Жодного "
            L"файлу не видалено.");
    const int language = LanguageId.load();
    PostNoticeOnce(UncheckedDataNoticeKey(type), TBoxKind::Warning, text, BoxCaption(TBoxKind::Warning, language));
}

// Only Match admits the data. Missing and Foreign say nothing about the contents, so they get the
// notice on unchecked data; Mismatch leaves the switch and is reported as damage.
bool IsDataFileIntact(const fs::path& data, const std::string& type) {
    switch (CheckDataChecksum(data, type)) {
    case TChecksumVerdict::Match:
        return true;
    case TChecksumVerdict::Missing:
    case TChecksumVerdict::Foreign:
        ReportUncheckedData(data, type);
        return false;
    case TChecksumVerdict::Mismatch:
        break;
    }
    ReportDamagedDataFile(data, type);
    return false;
}
