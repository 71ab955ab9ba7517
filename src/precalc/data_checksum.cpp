#include "precalc/data_checksum.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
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

bool ReadRecord(const fs::path& record, uint64_t& hash, uint64_t& size) {
    std::FILE* f = std::fopen(record.c_str(), "rb");
    if (!f) return false;
    char tag[16] = {};
    const bool read = std::fscanf(f, "%15s %" SCNx64 " %" SCNu64, tag, &hash, &size) == 3;
    std::fclose(f);
    return read && std::string(tag) == kRecordTag;
}

// Files found to match their records, with the sizes and times they had
// then: a data file is hashed once per process and state, not at every load.
struct TCheckedStamp {
    uint64_t m_nSize = 0;
    fs::file_time_type m_dataTime{}, m_recordTime{};
    bool operator==(const TCheckedStamp&) const = default;
};
std::mutex g_checkedLock;
std::map<fs::path, TCheckedStamp> g_checked;

bool StampOf(const fs::path& data, TCheckedStamp& stamp) {
    std::error_code error;
    stamp.m_nSize = fs::file_size(data, error);
    if (error) return false;
    stamp.m_dataTime = fs::last_write_time(data, error);
    if (error) return false;
    stamp.m_recordTime = fs::last_write_time(DataChecksumFileName(data), error);
    return !error;
}

void ForgetChecked(const fs::path& data) {
    std::lock_guard<std::mutex> hold(g_checkedLock);
    g_checked.erase(data);
}

} // namespace

fs::path DataChecksumFileName(const fs::path& data) {
    fs::path out = data;
    out += ".fnv";
    return out;
}

bool ComputeDataChecksum(const fs::path& data, uint64_t& hash, uint64_t& size) {
    std::FILE* f = std::fopen(data.c_str(), "rb");
    if (!f) return false;
    uint64_t h = 0xCBF29CE484222325ull;
    uint64_t total = 0;
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        for (size_t i = 0; i < n; ++i) {
            h ^= buffer[i];
            h *= 0x100000001B3ull;
        }
        total += n;
        if (n < buffer.size()) break;
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    hash = h;
    size = total;
    return ok;
}

bool WriteDataChecksum(const fs::path& data) {
    ForgetChecked(data);
    uint64_t hash = 0, size = 0;
    if (!ComputeDataChecksum(data, hash, size)) return false;
    char line[80];
    const int length =
        std::snprintf(line, sizeof line, "%s %016" PRIx64 " %" PRIu64 "\n", kRecordTag, hash, size);
    return ReplaceFileAtomically(DataChecksumFileName(data), [&](std::FILE* f) {
        return std::fwrite(line, 1, size_t(length), f) == size_t(length);
    });
}

void RemoveDataChecksum(const fs::path& data) {
    ForgetChecked(data);
    std::error_code error;
    fs::remove(DataChecksumFileName(data), error);
}

TChecksumVerdict CheckDataChecksum(const fs::path& data) {
    const fs::path record = DataChecksumFileName(data);
    std::error_code error;
    if (!fs::exists(record, error)) return TChecksumVerdict::Missing;
    TCheckedStamp stamp;
    const bool stamped = StampOf(data, stamp);
    if (stamped) {
        std::lock_guard<std::mutex> hold(g_checkedLock);
        const auto it = g_checked.find(data);
        if (it != g_checked.end() && it->second == stamp) return TChecksumVerdict::Match;
    }
    uint64_t expectedHash = 0, expectedSize = 0, hash = 0, size = 0;
    if (!ReadRecord(record, expectedHash, expectedSize) || !ComputeDataChecksum(data, hash, size))
        return TChecksumVerdict::Mismatch;
    if (hash != expectedHash || size != expectedSize) return TChecksumVerdict::Mismatch;
    // A file written a moment ago may be written again within the same
    // time stamp: only a settled file's verdict is kept.
    const bool settled =
        stamped && fs::file_time_type::clock::now() - stamp.m_dataTime > std::chrono::seconds(2);
    if (settled && stamp.m_nSize == size) {
        std::lock_guard<std::mutex> hold(g_checkedLock);
        g_checked[data] = stamp;
    }
    return TChecksumVerdict::Match;
}

void ReportDamagedDataFile(const fs::path& data) {
    const std::wstring name = data.wstring();
    const std::wstring text = SelectTextByLanguage(
        L"Plik danych " + name +
            L" jest uszkodzony lub niekompletny i nie jest u\u017Cywany.\nWygeneruj dane tego typu "
            L"ponownie "
            L"albo sprawd\u017A je poleceniem weryfikacji.",
        L"The data file " + name +
            L" is damaged or incomplete and is not used.\nGenerate the data of this type again, or "
            L"check them with "
            L"Verify.",
        L"\u0424\u0430\u0439\u043B \u0434\u0430\u043D\u0438\u0445 " + name +
            L" \u043F\u043E\u0448\u043A\u043E\u0434\u0436\u0435\u043D\u0438\u0439 "
            L"\u0430\u0431\u043E "
            L"\u043D\u0435\u043F\u043E\u0432\u043D\u0438\u0439 \u0456 \u043D\u0435 "
            L"\u0432\u0438\u043A\u043E\u0440\u0438\u0441\u0442\u043E\u0432\u0443\u0454\u0442\u044C"
            L"\u0441\u044F.\n"
            L"\u0417\u0433\u0435\u043D\u0435\u0440\u0443\u0439\u0442\u0435 "
            L"\u0434\u0430\u043D\u0456 "
            L"\u0446\u044C\u043E\u0433\u043E \u0442\u0438\u043F\u0443 "
            L"\u0437\u043D\u043E\u0432\u0443 "
            L"\u0430\u0431\u043E \u043F\u0435\u0440\u0435\u0432\u0456\u0440\u0442\u0435 "
            L"\u0457\u0445 "
            L"\u043A\u043E\u043C\u0430\u043D\u0434\u043E\u044E "
            L"\u043F\u0435\u0440\u0435\u0432\u0456\u0440\u043A\u0438.");
    const int language = LanguageId.load();
    // Queued: a load may run inside painting or under the set's locks.
    PostNoticeOnce("damaged:" + data.string(), TBoxKind::Warning, text, BoxCaption(TBoxKind::Warning, language));
}

bool IsDataFileIntact(const fs::path& data) {
    switch (CheckDataChecksum(data)) {
    case TChecksumVerdict::Match:
        return true;
    case TChecksumVerdict::Missing:
        // Data of an earlier version carry no record: they serve, and the log says so.
        WriteGuiLog("Precalculated data %s have no checksum record: used unchecked.", data.c_str());
        return true;
    case TChecksumVerdict::Mismatch:
        break;
    }
    ReportDamagedDataFile(data);
    return false;
}
