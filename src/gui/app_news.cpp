#include "gui/app_news.h"

#include <mutex>
#include <vector>

#include "gui/window_services.h"
#include "platform/global_objects.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include "problem/text_utils.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The fields between one separator (inner empty fields kept, an empty last
// one dropped).
std::vector<std::string> SplitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    SplitByDelimiters(std::string(text), fields, std::string(1, separator));
    return fields;
}

// Leading decimal digits (after an optional sign); 0 without digits. Large
// values saturate instead of overflowing.
long long LeadingInteger(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > 100000000000LL ? value : value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper;
}

} // namespace

bool NewsFilterApplies(std::string_view filter) {
    if (filter == "*" || filter == "ANY" || filter == "ALL") return true;
    const auto parts = SplitFields(filter, '.');
    if (parts.size() < 2 || parts.size() > 3) return false;
    const long long major = LeadingInteger(parts[0]);
    const long long minor = LeadingInteger(parts[1]);
    const long long patch = parts.size() == 3 ? LeadingInteger(parts[2]) : 0;
    return major >= 8 || (major == 7 && minor >= 8) || (major == 7 && minor == 7 && patch >= 0);
}

int ProcessNewsLine(std::string_view line, int lastId, TWindowHost& host,
                    const std::string& hostName) {
    const auto fields = SplitFields(line, ';');
    if (fields.size() != 4) return 0;
    const long long id = LeadingInteger(TrimBlanks(fields[0]));
    // An id beyond the stored integer's range would be stored wrapped, and
    // every message would be shown again at the next start.
    if (id <= lastId || id > 0x7FFFFFFF) return 0;
    if (!NewsFilterApplies(UpperAscii(TrimBlanks(fields[1])))) return 0;
    host.ShowInformation(AnsiStringToWide(std::string(TrimBlanks(fields[3]))),
                         L"Message received from " + Utf8ToWide(hostName));
    return int(id);
}

void ProcessNewsText(std::string_view pageText, TWindowHost& host, const std::string& hostName,
                     const std::filesystem::path& optionsIniPath) {
    int lastId;
    {
        std::lock_guard lock(g_newsMutex);
        lastId = ReadIniInt(optionsIniPath, "chess", "LastProcessedMsgId", 0);
    }
    std::vector<std::string> lines;
    SplitByDelimiters(std::string(pageText), lines, "\n");
    for (std::string_view line : lines) {
        line = TrimBlanks(line);
        if (line.empty() || line.substr(0, 2) == "//") continue;
        const int shown = ProcessNewsLine(line, lastId, host, hostName);
        if (shown == 0) continue;
        std::lock_guard lock(g_newsMutex);
        WriteIniString(optionsIniPath, "chess", "LastProcessedMsgId", std::to_string(shown));
        return;
    }
}

// The page is fetched on its own thread and its box comes when it arrives: a
// fetch before the window would hold the start-up for the network's whole
// time-out when the host cannot be reached.
bool StartNewsMessage(TNewsFetch& fetch, TWindowHost& host,
                      const std::filesystem::path& optionsIniPath) {
    // Read here: the news comes before the other settings are read.
    NewsHost = ReadIniString(optionsIniPath, kOptionsSection, kNewsHostKey, "");
    const std::optional<TNewsTarget> target = NewsTarget(NewsHost);
    if (!target) return false;
    return fetch.Start(target->m_url, host,
                       [&host, hostName = target->m_host, optionsIniPath](const std::string& body) {
                           ProcessNewsText(body, host, hostName, optionsIniPath);
                       });
}
