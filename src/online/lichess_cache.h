// The cache files of the tablebase answers: records appended one per
// answer, no header. A record: key length L, the move count's low byte n,
// the key, the answer's wdl (1), dtm (2), dtz (1) and move count (2), then
// n moves of 8 bytes (from, to, promotion, 0, wdl, dtm (2), dtz); numbers
// little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "online/lichess_answer.h"

inline constexpr size_t kLiChessMaxRecordBytes = 255 + 8 + 8 * 255;

// Empty when the key is empty or longer than 255 bytes or the answer is not
// valid.
std::vector<uint8_t> EncodeLiChessCacheRecord(std::string_view key, const TLiChessAnswer& answer);

enum class TLiChessRecordStatus { Ok, Incomplete, Bad };
// The record at the start of `data` and its length. Bad when the 16-bit
// count differs from byte 1, the key holds characters no key has, or the
// answer is not valid; Incomplete when the data ends inside the record.
TLiChessRecordStatus DecodeLiChessCacheRecord(std::span<const uint8_t> data, std::string& key,
                                              TLiChessAnswer& answer, size_t& length);

// `read` fills up to `room` bytes and answers how many (0 at the end).
using TLiChessByteSource = std::function<size_t(uint8_t* buffer, size_t room)>;
using TLiChessRecordSink = std::function<void(std::string&& key, TLiChessAnswer&& answer)>;
// Hands every good record to `onRecord` in file order until the data ends
// (true) or a record is bad, truncated or keyed by a text that does not set
// up as a position (false; the records before it were handed over).
bool ReadLiChessCacheRecords(const TLiChessByteSource& read, const TLiChessRecordSink& onRecord);

// Two answers the duplicate warning calls equal (promotions compared on
// their kind bits).
bool AreSameLiChessAnswers(const TLiChessAnswer& a, const TLiChessAnswer& b);
