/*
 * Edits a settings file as a plain list of text lines. There is no parsed table: Get and Set scan
 * the lines anew and recognise sections and keys through the same helpers, so both see a file
 * alike. Load fills the list, Set changes or adds lines in memory, and nothing reaches the disk
 * before Save. The free functions at the end run this cycle for a single value.
 */
#include "platform/ini_file.h"

#include "platform/file_ops.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Only A to Z change, so the bytes of UTF-8 characters pass through untouched and the locale has
// no influence.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The result points into the caller's text, which must outlive it; a blank text gives an empty
// view.
std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    // Text behind the first closing bracket is ignored: "[ chess ] x" gives "chess".
    size_t close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// Key and raw value of a "key=value" line; comments have none.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return false;
    // The first '=' divides the line, so "a=b=c" has the key "a" and the value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// A line break left in a value would come back from the next Load as a separate line, perhaps as a
// key or section of its own.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

} // namespace

bool TIniFile::Load(const fs::path& path, bool bOwnFile) {
    // Cleared first and filled only after the whole text has been accepted, so a failed load never
    // leaves old or partial lines.
    m_lines.clear();
    if (bOwnFile && IsForeignAtOwnName(path)) {
        LogNotReadOwnFile(path);
        return true;
    }
    std::error_code ec;
    // A missing file leaves ec clear and counts as success; a lookup that fails sets ec and gives
    // false, which keeps WriteIniString from saving over a file it could not examine.
    if (!fs::exists(path, ec)) return !ec;
    if (!fs::is_regular_file(path, ec)) return false;
    uint64_t size = fs::file_size(path, ec);
    if (ec || size > kMaxFileSize) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text;
    text.reserve(size_t(size));
    // Read at most the checked size, in case the file grew meanwhile.
    char buffer[4096];
    // The last, short read puts the stream in a failed state but still delivers bytes, hence the
    // test of gcount: 5000 bytes arrive as 4096 and 904, and the next read gives 0.
    while (text.size() <= kMaxFileSize && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, size_t(in.gcount()));
    if (text.size() > kMaxFileSize) return false;
    // With the UTF-8 byte order mark in place, a section header on the first line would not start
    // with '[' and would be missed.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t start = 0;
    // A final line feed adds no empty line: "a\nb\n" gives two lines, and Save writes the same
    // text again.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

bool TIniFile::Save(const fs::path& path, bool bOwnFile) const {
    const auto write = [this](std::FILE* file) {
        for (const std::string& line : m_lines)
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fputc('\n', file) == EOF)
                return false;
        return true;
    };
    return bOwnFile ? SaveOwnFile(path, write) : ReplaceFileAtomically(path, write);
}

std::optional<std::string> TIniFile::Get(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const std::string& line : m_lines) {
        if (auto name = SectionOf(line)) {
            inSection = EqualNoCase(*name, section);
            continue;
        }
        std::string_view k, v;
        if (inSection && SplitKeyLine(line, k, v) && EqualNoCase(k, key)) {
            // Two characters are the least for a pair, so a lone quote stays; blanks inside the
            // quotes survive.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

void TIniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string newLine = std::string(key) + "=" + OneLine(value);
    bool inSection = false;
    size_t sectionEnd = m_lines.size(); // where a new key of the section goes
    bool sectionFound = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (auto name = SectionOf(m_lines[i])) {
            // Only the first block of that name is searched. A key added there comes before one in
            // a later block of the same name, so Get returns the new value.
            if (inSection) break;
            inSection = EqualNoCase(*name, section);
            if (inSection) {
                sectionFound = true;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        std::string_view k, v;
        if (SplitKeyLine(m_lines[i], k, v) && EqualNoCase(k, key)) {
            m_lines[i] = newLine;
            return;
        }
        // New keys go after the section's last non-blank line.
        if (!Trim(m_lines[i]).empty()) sectionEnd = i + 1;
    }
    // For the lines "[chess]", "A=1", a blank one and "[x]", sectionEnd is 2: the new key lands
    // below "A=1" and the blank line still separates the sections.
    if (sectionFound) {
        m_lines.insert(m_lines.begin() + std::ptrdiff_t(sectionEnd), newLine);
        return;
    }
    m_lines.push_back("[" + std::string(section) + "]");
    m_lines.push_back(newLine);
}

// Parsing stops at the first character that is no digit, so "12 ms" gives 12. Unsigned arithmetic
// makes the wrap well defined: "4294967297" gives 1.
std::optional<int32_t> ParseIniInt(std::string_view text) {
    text = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint32_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = value * 10u + uint32_t(text[i] - '0'); // wraps: the low bits stay
    if (digits == 0) return std::nullopt;
    return int32_t(negative ? 0u - value : value);
}

std::string ReadIniString(const fs::path& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
    TIniFile ini;
    if (!ini.Load(path)) return std::string(defaultValue);
    // A key that is present with an empty value gives the empty string, not the default.
    return ini.Get(section, key).value_or(std::string(defaultValue));
}

int32_t ReadIniInt(const fs::path& path, std::string_view section, std::string_view key, int32_t defaultValue) {
    TIniFile ini;
    if (!ini.Load(path)) return defaultValue;
    std::optional<std::string> text = ini.Get(section, key);
    if (!text) return defaultValue;
    return ParseIniInt(*text).value_or(defaultValue);
}

bool WriteIniString(const fs::path& path, std::string_view section, std::string_view key, std::string_view value) {
    TIniFile ini;
    // After a failed load the list is empty; saving it would replace the whole file with this one
    // key.
    if (!ini.Load(path)) return false;
    ini.Set(section, key, value);
    return ini.Save(path);
}
