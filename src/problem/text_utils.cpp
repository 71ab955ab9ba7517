#include "problem/text_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings.h"
#include "problem/ui_texts.h"
#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void AppendWide(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += wchar_t(0xD800 + (cp >> 10));
            out += wchar_t(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += wchar_t(cp);
}

bool NamesFile(const fs::path& path) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

void BackupPath(const fs::path& named, bool bDeleteOld, bool bKeepFile = false) {
    // Through a link the backup goes beside the file the link points to,
    // the file a save replaces, and is named after it.
    const fs::path path = ResolveSaveTarget(named);
    if (path.empty() || !NamesFile(path)) return;
    fs::path backup = path;
    backup += ".BAK";
    std::error_code ec;
    if (bDeleteOld && NamesFile(backup)) fs::remove(backup, ec);
    if (fs::exists(backup, ec)) {
        for (uint64_t n = 1;; ++n) {
            fs::path candidate = path;
            candidate += ".BAK" + std::to_string(n);
            if (!fs::exists(candidate, ec)) {
                backup = std::move(candidate);
                break;
            }
        }
    }
    if (!bKeepFile) {
        RenameNoReplace(path, backup);
        return;
    }
    // The file keeps its name until its replacement is renamed over it.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) != 0)
        fs::copy_file(path, backup, fs::copy_options::none, ec);
}

} // namespace

// ---- Conversions and formatting ----

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = char32_t(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                char32_t low = char32_t(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += wchar_t(c);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, minimum = 0x10000;
        } else {
            AppendWide(out, kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra && ok; ++k) {
            if (i + size_t(k) >= n) {
                ok = false;
                break;
            }
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            AppendWide(out, kReplacement);
            ++i;
            continue;
        }
        AppendWide(out, cp);
        i += size_t(extra) + 1;
    }
    return out;
}

std::string WideCStringToAnsi(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

std::string WideToAnsi(const std::wstring& text) { return WideToUtf8(text); }

std::wstring AnsiToWide(const char* text) { return text ? Utf8ToWide(text) : std::wstring(); }

std::wstring AnsiStringToWide(const std::string& text) { return Utf8ToWide(text); }

std::wstring AnsiToWideViaString(const char* text) {
    if (!text) return std::wstring();
    const std::string copy(text);
    return Utf8ToWide(copy);
}

fs::path WidePath(const std::wstring& path) { return fs::path(WideToUtf8(path)); }

std::string IntToZeroPaddedString(uint32_t value, uint16_t width) {
    // Written unsigned: "%d" would turn values above 2^31 into "-..." texts.
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::wstring IntToWideString(uint32_t value) { return std::to_wstring(value); }

std::string FormatHeuristicsHex() {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%xh", unsigned(g_nProgressHeuristicWord.load()));
    return buffer;
}

std::string PadToTwoDigits(const std::string& text) {
    if (text.empty()) return "00";
    if (text.size() == 1) return "0" + text;
    return text;
}

std::string TrimSpaces(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::wstring TrimWideChar(const std::wstring& text, wchar_t c) {
    size_t first = text.find_first_not_of(c);
    if (first == std::wstring::npos) return std::wstring();
    size_t last = text.find_last_not_of(c);
    return text.substr(first, last - first + 1);
}

void RemoveWideChar(std::wstring& text, wchar_t c) { std::erase(text, c); }

void SplitString(const std::string& text, char separator, std::vector<std::string>& out) {
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

void SplitWideString(const std::wstring& text, std::vector<std::wstring>& out, wchar_t separator) {
    out.clear();
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        if (pos == std::wstring::npos) break;
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
}

std::string SelectTextByLanguage(const std::string& polish, const std::string& english,
                                 const std::string& ukrainian) {
    const int32_t id = LanguageId.load(std::memory_order_relaxed);
    return id == 0 ? polish : id == 2 ? ukrainian : english;
}

std::wstring SelectTextByLanguage(const std::wstring& polish, const std::wstring& english,
                                  const std::wstring& ukrainian) {
    const int32_t id = LanguageId.load(std::memory_order_relaxed);
    return id == 0 ? polish : id == 2 ? ukrainian : english;
}

std::string GetMateQualitySuffix(uint8_t mateKind) {
    if (mateKind <= 1) return std::string();
    if (mateKind == 3)
        return UiText(TUiText::IdealMate);
    return UiText(TUiText::ModelMate);
}

std::string StripMoveNumbers(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        const bool numberStart = c >= '1' && c <= '9' && (i == 0 || text[i - 1] == ' ');
        if (!numberStart) {
            out += c;
            ++i;
            continue;
        }
        size_t end = text.find_first_of(". ", i);
        i = end == std::string::npos ? n : end + 1;
    }
    return out;
}

// ---- Files ----

// A regular file only: a pipe or a device under the name would block the
// reader that opens it next.
bool FileExists(const std::wstring& path) {
    std::error_code ec;
    return fs::is_regular_file(WidePath(path), ec);
}

int64_t GetFileSize64(const std::wstring& path) {
    const fs::path p = WidePath(path);
    // Non-blocking, so that a FIFO named by outside input cannot hang the caller.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    int64_t size = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = int64_t(st.st_size);
    ::close(fd);
    return size;
}

uint64_t GetTotalPhysicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    uint64_t total = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    // A container's memory limit counts as the machine's memory.
    for (const char* limitFile : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        if (FILE* f = std::fopen(limitFile, "r")) {
            unsigned long long limit = 0;
            if (std::fscanf(f, "%llu", &limit) == 1 && limit > 0 && (total == 0 || limit < total))
                total = limit;
            std::fclose(f);
        }
    }
    return total;
}

bool CreateEmptyTextFile(const std::string& path) {
    if (NamesFile(fs::path(path))) return false;
    FILE* f = std::fopen(path.c_str(), "wx");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool ReadWholeFile(const std::wstring& path, std::unique_ptr<char[]>& buffer, int64_t& capacity) {
    const int64_t size = GetFileSize64(path);
    if (size <= 0) return false;
    if (!buffer || capacity < size) {
        char* fresh = new (std::nothrow) char[size_t(size) + 16];
        if (!fresh) return false;
        buffer.reset(fresh);
        std::memset(fresh + size, 0, 16);
    }
    capacity = size;
    FILE* f = std::fopen(WidePath(path).c_str(), "rb");
    if (!f) return false;
    const size_t read = std::fread(buffer.get(), 1, size_t(capacity), f);
    std::fclose(f);
    return int64_t(read) == capacity;
}

void BackupFileToBAK(const std::string& path, bool bDeleteOld, bool bKeepFile) {
    BackupPath(fs::path(path), bDeleteOld, bKeepFile);
}

void BackupWideFileToBAK(const std::wstring& path, bool bKeepFile) { BackupPath(WidePath(path), true, bKeepFile); }

std::wstring NotARegularFileText(const std::filesystem::path& path) {
    return SelectTextByLanguage(L"To nie jest zwyk\u0142y plik: ", L"This is not a regular file: ",
                                L"\u0426\u0435 \u043D\u0435 \u0437\u0432\u0438\u0447\u0430\u0439\u043D\u0438\u0439 \u0444\u0430\u0439\u043B: ") +
           Utf8ToWide(path.string());
}

void BackupOwnFileToBAK(const std::filesystem::path& path) {
    fs::path backup = path;
    backup += ".BAK";
    // Whatever else stands under the backup's name stays, and this save goes
    // without a backup: only that name is ever read back.
    KeepOwnBackup(path, backup);
}

bool WriteTextToNewTmpFile(std::string& base, const std::wstring* text, bool bCommentFile) {
    const fs::path folder("tmp");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
    fs::path candidate;
    // Bounded: a folder full of earlier files must not keep the window here forever.
    for (uint64_t n = 1;; ++n) {
        if (n >= 100000) return false;
        std::string name = base + std::to_string(n) + ".cp";
        if (bCommentFile) name += 'x';
        candidate = folder / name;
        // A free name only: nothing (not even a dangling link) stands there.
        // Opened through a dangling link, the file would be made wherever the
        // link points, outside "tmp", and that path handed to the new instance.
        std::error_code taken;
        if (!fs::exists(fs::symlink_status(candidate, taken))) break;
    }
    FILE* f = OpenOwnFile(candidate, TOwnAccess::Append);
    if (!f) return false;
    bool ok = true;
    if (text) {
        const std::string body = "UTF-8\n\n" + WideToUtf8(*text);
        ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return false;
    base = candidate.string();
    return true;
}

namespace {

// The 16-bit units of every byte of `in` into a replacement of `target`: a
// kill at any moment leaves the target whole, with the old or the widened
// bytes. False, the target unchanged, when a buffer, a read or a write fails.
bool WriteWidenedReplacement(const fs::path& target, std::FILE* in, bool bOwnFile = false) {
    constexpr size_t kBlock = size_t(16) << 20;
    std::unique_ptr<unsigned char[]> inBuffer(new (std::nothrow) unsigned char[kBlock]);
    std::unique_ptr<unsigned char[]> outBuffer(new (std::nothrow) unsigned char[2 * kBlock]);
    if (!inBuffer || !outBuffer) return false;
    const auto widen = [&](FILE* out) {
        for (;;) {
            const size_t got = std::fread(inBuffer.get(), 1, kBlock, in);
            for (size_t i = 0; i < got; ++i) {
                outBuffer[2 * i] = inBuffer[i];
                outBuffer[2 * i + 1] = 0;
            }
            if (got && std::fwrite(outBuffer.get(), 1, 2 * got, out) != 2 * got) return false;
            // A read error would cut the file short.
            if (got < kBlock) return std::ferror(in) == 0;
        }
    };
    return bOwnFile ? SaveOwnFile(target, widen) : ReplaceFileAtomically(target, widen);
}

// `second` becomes another name of `file` (a copy where the file system has
// no hard links); a file already under that name is replaced.
bool NameAlso(const fs::path& file, const fs::path& second) {
    std::error_code ec;
    if (fs::is_regular_file(second, ec)) fs::remove(second, ec);
    ec.clear();
    fs::create_hard_link(file, second, ec);
    if (!ec) return true;
    ec.clear();
    fs::copy_file(file, second, fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    if (fs::is_regular_file(second, ec)) fs::remove(second, ec);
    return false;
}

} // namespace

bool WidenByteFile(const std::wstring& target, const std::wstring& tmpPath) {
    const fs::path targetPath = WidePath(target);
    const fs::path tmp = WidePath(tmpPath);
    if (NamesFile(tmp)) BackupFileToBAK(tmp.string(), false);
    if (!NamesFile(targetPath) || NamesFile(tmp)) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(targetPath.c_str(), "rb"), &std::fclose);
    if (!in) return false;
    // The old bytes get the temporary name as a second name of the file, and
    // the widened file replaces the target in one step.
    if (!NameAlso(targetPath, tmp)) return false;
    const bool ok = WriteWidenedReplacement(targetPath, in.get());
    // The target is as it was: its second name goes.
    std::error_code ec;
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

bool WidenFileToWords(const fs::path& path, const fs::path& backup) {
    // The file stays under its name until the widened one replaces it, and
    // the backup name is its second name: a kill leaves the file whole, and
    // a widening that starts again replaces the backup it left. Both names
    // are the program's own: a link there is neither followed nor copied, so
    // the backup never becomes a second link to the file it points to (the
    // widening then replaced that file, and no copy of the narrow values was
    // left).
    if (!IsOwnRegularFile(path)) {
        if (IsForeignAtOwnName(path)) LogNotSavedOwnFile(path);
        return false;
    }
    if (!KeepOwnBackup(path, backup)) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> in(OpenOwnFile(backup, TOwnAccess::Read), &std::fclose);
    if (!in) {
        RemoveOwnFile(backup);
        return false;
    }
    return WriteWidenedReplacement(path, in.get(), true);
}

std::wstring GetProcessImagePath(uint32_t processId) {
    std::error_code ec;
    fs::path image = fs::read_symlink(fs::path("/proc") / std::to_string(processId) / "exe", ec);
    if (ec) return std::wstring();
    return Utf8ToWide(image.string());
}

bool UpdateTextPieces(std::vector<TTextPiece>& pieces, const std::wstring& text, bool bKeepNarrow) {
    size_t matched = 0;
    size_t broken = 0;
    for (; broken < pieces.size(); ++broken) {
        const std::wstring& piece = pieces[broken].m_wsText;
        if (text.size() - matched < piece.size() || text.compare(matched, piece.size(), piece) != 0) break;
        matched += piece.size();
    }
    if (broken == pieces.size()) return true;
    if (!bKeepNarrow) {
        for (size_t j = broken + 1; j < pieces.size(); ++j)
            if (!pieces[j].m_sNarrow.empty()) return false;
    }
    pieces[broken].m_wsText = text.substr(matched);
    pieces.erase(pieces.begin() + std::ptrdiff_t(broken) + 1, pieces.end());
    return true;
}
