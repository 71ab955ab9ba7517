#include "online/lichess_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "online/lichess_client.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/window_host.h"
#include "problem/chessboard_id.h"
#include "problem/fen.h"
#include "problem/scratch_board.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

// Serialises every cache-file access: the query thread appends while the
// window or the solver reads. A mutex, not a counter spin lock: the writer
// may hold it while a box waits for the user.
std::mutex g_nLiChessFileLock;

// The file the writer last failed to open; a second failure on it is not
// shown again. Never destroyed: the query thread may write while the
// process exits.
std::mutex g_lastFailedWriteLock;
std::string& g_lastFailedWrite = *new std::string;

constexpr size_t kBlockBytes = 16384;

bool IsKeyCharacter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '-';
}

void PutInt16(std::vector<uint8_t>& out, int16_t value) {
    out.push_back(uint8_t(uint16_t(value) & 0xFF));
    out.push_back(uint8_t(uint16_t(value) >> 8));
}

int16_t Int16At(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// A key names a position: its FEN (blanks written as '_') sets one up.
bool SetsUp(TScratchBoard& scratch, std::string key) {
    for (char& c : key)
        if (c == '_') c = ' ';
    bool castling = false, enPassant = false;
    try {
        return SetupFromFEN(scratch.board, key, castling, enPassant);
    } catch (...) {
        return false;
    }
}

struct TMessage {
    std::wstring m_text;
    std::wstring m_caption;
    bool m_bOwned;
};

void Show(const std::vector<TMessage>& messages) {
    for (const TMessage& m : messages) WindowHost().ShowWarning(m.m_text, m.m_caption, m.m_bOwned);
}

} // namespace

std::vector<uint8_t> EncodeLiChessCacheRecord(std::string_view key, const TLiChessAnswer& answer) {
    std::vector<uint8_t> out;
    if (key.empty() || key.size() > 255 || !IsValidLiChessAnswer(answer, false)) return out;
    out.reserve(key.size() + 8 + 8 * answer.m_moves.size());
    out.push_back(uint8_t(key.size()));
    out.push_back(uint8_t(answer.m_shMoveCount));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(uint8_t(answer.m_nWdl));
    PutInt16(out, answer.m_shDtm);
    out.push_back(answer.m_nDtz);
    PutInt16(out, answer.m_shMoveCount);
    for (const TLiChessMove& m : answer.m_moves) {
        out.push_back(m.m_nFrom);
        out.push_back(m.m_nTo);
        out.push_back(m.m_nPromotion);
        out.push_back(0);
        out.push_back(uint8_t(m.m_nWdl));
        PutInt16(out, m.m_shDtm);
        out.push_back(m.m_nDtz);
    }
    return out;
}

TLiChessRecordStatus DecodeLiChessCacheRecord(std::span<const uint8_t> data, std::string& key,
                                              TLiChessAnswer& answer, size_t& length) {
    if (data.size() < 2) return TLiChessRecordStatus::Incomplete;
    const size_t keyLength = data[0];
    const size_t moveCount = data[1];
    length = keyLength + 8 + 8 * moveCount;
    if (data.size() < length) return TLiChessRecordStatus::Incomplete;
    if (keyLength == 0) return TLiChessRecordStatus::Bad;
    const uint8_t* p = data.data() + 2;
    for (size_t i = 0; i < keyLength; ++i)
        if (!IsKeyCharacter(p[i])) return TLiChessRecordStatus::Bad;
    key.assign(reinterpret_cast<const char*>(p), keyLength);
    p += keyLength;
    answer = TLiChessAnswer{};
    answer.m_nWdl = int8_t(p[0]);
    answer.m_shDtm = Int16At(p + 1);
    answer.m_nDtz = p[3];
    answer.m_shMoveCount = Int16At(p + 4);
    // The length came from byte 1: a count that disagrees means a damaged record.
    if (answer.m_shMoveCount != int16_t(moveCount)) return TLiChessRecordStatus::Bad;
    p += 6;
    answer.m_moves.resize(moveCount);
    for (TLiChessMove& m : answer.m_moves) {
        m.m_nFrom = p[0];
        m.m_nTo = p[1];
        m.m_nPromotion = p[2];
        m.m_nReserved = p[3];
        m.m_nWdl = int8_t(p[4]);
        m.m_shDtm = Int16At(p + 5);
        m.m_nDtz = p[7];
        p += 8;
    }
    return IsValidLiChessAnswer(answer, false) ? TLiChessRecordStatus::Ok : TLiChessRecordStatus::Bad;
}

bool ReadLiChessCacheRecords(const TLiChessByteSource& read, const TLiChessRecordSink& onRecord) {
    // Room for a block and the unread rest of the last one: a whole record
    // of the largest size always fits before it is parsed.
    std::vector<uint8_t> buffer(kBlockBytes + kLiChessMaxRecordBytes);
    size_t begin = 0, end = 0;
    bool atEnd = false;
    std::unique_ptr<TScratchBoard> scratch;
    for (;;) {
        if (!atEnd && end - begin < kLiChessMaxRecordBytes) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            while (!atEnd && end < buffer.size()) {
                const size_t got = read(buffer.data() + end, std::min(kBlockBytes, buffer.size() - end));
                if (got == 0) atEnd = true;
                end += std::min(got, buffer.size() - end);
            }
        }
        if (begin == end) return true;
        std::string key;
        TLiChessAnswer answer;
        size_t length = 0;
        const TLiChessRecordStatus status = DecodeLiChessCacheRecord(
            std::span<const uint8_t>(buffer.data() + begin, end - begin), key, answer, length);
        // Incomplete here means the data ends inside the record.
        if (status != TLiChessRecordStatus::Ok) return false;
        if (!scratch) scratch = std::make_unique<TScratchBoard>();
        if (!SetsUp(*scratch, key)) return false;
        onRecord(std::move(key), std::move(answer));
        begin += length;
    }
}

bool AreSameLiChessAnswers(const TLiChessAnswer& a, const TLiChessAnswer& b) {
    if (a.m_nWdl != b.m_nWdl || a.m_shDtm != b.m_shDtm || a.m_nDtz != b.m_nDtz ||
        a.m_shMoveCount != b.m_shMoveCount || a.m_moves.size() != b.m_moves.size())
        return false;
    for (size_t i = 0; i < a.m_moves.size(); ++i) {
        const TLiChessMove &x = a.m_moves[i], &y = b.m_moves[i];
        if (x.m_nFrom != y.m_nFrom || x.m_nTo != y.m_nTo || (x.m_nPromotion & 0x1F) != (y.m_nPromotion & 0x1F) ||
            x.m_nWdl != y.m_nWdl || x.m_shDtm != y.m_shDtm || x.m_nDtz != y.m_nDtz)
            return false;
    }
    return true;
}

std::filesystem::path LiChessCacheFileOf(const TChessboard* pStartPosition) {
    if (!pStartPosition) return {};
    try {
        return GetLiChessCacheFileName(TChessboardId(pStartPosition->m_aSquares));
    } catch (...) {
        return {};
    }
}

bool SaveLiChessCacheFile(const std::string& key, const TLiChessAnswer& answer, const std::filesystem::path& file) {
    // Another instance only reads: two writers would interleave records.
    if (g_bAnotherInstanceRunning.load() != 0) return false;
    const std::vector<uint8_t> record = EncodeLiChessCacheRecord(key, answer);
    if (record.empty() || file.empty()) return false;
    std::vector<TMessage> messages;
    bool written = false;
    {
        std::lock_guard hold(g_nLiChessFileLock);
        // Nothing else makes the cache folder: left missing, no cache file
        // could ever be written on a fresh installation (every answer would
        // be lost at exit and the box below shown instead).
        if (file.has_parent_path()) {
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
        }
        // The cache files are the program's own: a link or a FIFO under the name
        // is left as it is (logged), and the answer goes unsaved.
        if (std::FILE* f = OpenOwnFile(file, TOwnAccess::Append)) {
            written = std::fwrite(record.data(), 1, record.size(), f) == record.size();
            written = std::fclose(f) == 0 && written;
        } else {
            const std::string name = file.string();
            std::lock_guard last(g_lastFailedWriteLock);
            if (name != g_lastFailedWrite) {
                std::error_code ec;
                std::string current = std::filesystem::current_path(ec).string();
                if (current.size() > 260) current.resize(260);
                messages.push_back({Utf8ToWide("Error writing do file " + name + "\n\nCurrent directory = " + current),
                                    std::wstring(), false});
                g_lastFailedWrite = name;
            }
        }
    }
    // Shown without the file lock: a box waits for the user.
    Show(messages);
    return written;
}

bool LoadLiChessCacheFile(void* hOwner, const TChessboard* pStartPosition) {
    const std::filesystem::path file = LiChessCacheFileOf(pStartPosition);
    if (file.empty()) return false;
    const bool owned = hOwner != nullptr;
    const bool warnRepeats = WarningOnLichessDataRepetition.load() != 0;
    const std::string name = file.string();
    std::vector<TMessage> messages;
    bool complete = false;
    {
        std::lock_guard hold(g_nLiChessFileLock);
        std::FILE* f = OpenOwnFile(file, TOwnAccess::Read);
        if (!f) return false;
        try {
            complete = ReadLiChessCacheRecords(
                [f](uint8_t* buffer, size_t room) { return std::fread(buffer, 1, room, f); },
                [&](std::string&& key, TLiChessAnswer&& answer) {
                    auto stored = std::make_shared<const TLiChessAnswer>(std::move(answer));
                    std::lock_guard map(g_liChessAnswersLock);
                    auto it = g_liChessAnswers.find(key);
                    if (it != g_liChessAnswers.end()) {
                        if (warnRepeats) {
                            const bool same = AreSameLiChessAnswers(*it->second, *stored);
                            messages.push_back({Utf8ToWide("Duplicate entry " + key + "\nwhile reading file " +
                                                           name +
                                                           (same ? "\n\nBoth entries are the same"
                                                                 : "\n\nEntries differ")),
                                                L"Warning", owned});
                        }
                        it->second = std::move(stored);
                    } else {
                        g_liChessAnswers.emplace(std::move(key), std::move(stored));
                    }
                });
            // A read error is no clean end of the file.
            if (std::ferror(f)) complete = false;
        } catch (...) {
            complete = false;
        }
        std::fclose(f);
        if (!complete) messages.push_back({Utf8ToWide("Error reading file " + name), L"Error", owned});
    }
    // Shown after the locks are left: a box waits for the user.
    Show(messages);
    return complete;
}
