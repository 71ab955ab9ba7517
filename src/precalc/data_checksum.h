// A checksum record beside each finished data file: the loader compares it
// before the data are used, so a damaged, cut or replaced file is refused
// with a message instead of answering wrong mate lengths. The record names
// the position type and the file's kind: the files carry no type of their
// own, and another type's data under this type's names would answer wrong
// mates however intact they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The forms of a type's data on disk, by the ending of the file's name.
enum class TDataFileKind : uint8_t { Plain, Lz4, PackedLzw, PackedLz4 };
TDataFileKind DataFileKindOf(const std::filesystem::path& data);
const char* DataFileKindName(TDataFileKind kind);

// The record's file: the data file's name with ".fnv" added.
std::filesystem::path DataChecksumFileName(const std::filesystem::path& data);
// 64-bit FNV-1a of the file's bytes and its size; false when unreadable.
bool ComputeDataChecksum(const std::filesystem::path& data, uint64_t& hash, uint64_t& size);
// Writes the record of a finished data file of `type` (replacing an older one).
bool WriteDataChecksum(const std::filesystem::path& data, const std::string& type);
// Removes the record of a file whose data a run is about to change.
void RemoveDataChecksum(const std::filesystem::path& data);

// Missing: no record. Foreign: a record of another type or kind, or one of
// an earlier version that names none. Mismatch: the bytes differ from the
// record (or the record cannot be read).
enum class TChecksumVerdict { Match, Missing, Foreign, Mismatch };
TChecksumVerdict CheckDataChecksum(const std::filesystem::path& data, const std::string& type);

// Test hook: how long after its last change a file counts as settled, so
// that its verdict is kept (2 s; a file may be written again within one
// time stamp of a coarse clock).
void SetChecksumSettleTimeForTests(int64_t nanoseconds);

// Before data of a file are used for `type`: only a file whose record
// matches serves. One without a valid record is refused with the box that
// says how to use the data again; a damaged one with the damaged-file box.
bool IsDataFileIntact(const std::filesystem::path& data, const std::string& type);
// The message about a data file of `type` that is damaged, cut or does not
// decode: a line in the program log and a box queued, once per file.
void ReportDamagedDataFile(const std::filesystem::path& data, const std::string& type);
// The message about data of a type that have no valid record (a log line,
// and a box queued once per type).
void ReportUncheckedData(const std::filesystem::path& data, const std::string& type);
// The key of that box, told again after a verification wrote the records.
std::string UncheckedDataNoticeKey(const std::string& type);
