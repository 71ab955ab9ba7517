// Small settings files in the "[section]" / "key=value" form. Section and
// key names compare without regard to ASCII case; lines this code does not
// understand (comments, other sections, unknown keys) are written back as
// they were read. Text is UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    // Larger files are refused: a settings file is a few hundred bytes, and a
    // huge file or a device at its name would be read whole into memory.
    static constexpr uint64_t kMaxFileSize = 4u << 20;

    // Reads the file. A missing file gives an empty object and true; a file
    // that cannot be read or is too large gives false (object left empty).
    // With bOwnFile (a settings file whose name the program makes, the
    // autosave's) only a regular file under the name itself is read or
    // replaced: anything else there counts as no file and stays as it is
    // (logged). The user's settings file follows links.
    bool Load(const std::filesystem::path& path, bool bOwnFile = false);
    // Writes the whole file under a temporary name and moves it into place.
    bool Save(const std::filesystem::path& path, bool bOwnFile = false) const;

    // Value of the key, surrounding blanks and one pair of quotes removed.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the key's first value in the section, or appends the key to
    // the section (created at the end when missing). Line breaks in the
    // value become blanks, since a value ends at the line's end.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// One value read or written the way a private-profile file is used: each
// write loads, changes and saves the file.
std::string ReadIniString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue);
// Leading blanks, a sign and decimal digits; the integer keeps the low 32
// bits of the number. The default when the value is missing or has no digit.
int32_t ReadIniInt(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   int32_t defaultValue);
bool WriteIniString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                    std::string_view value);
// Parses a value as ReadIniInt does; nullopt without a digit.
std::optional<int32_t> ParseIniInt(std::string_view text);
