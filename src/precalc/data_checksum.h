// A checksum record beside each finished data file: the loader compares it
// before the data are used, so a damaged, cut or replaced file is refused
// with a message instead of answering wrong mate lengths.
#pragma once

#include <cstdint>
#include <filesystem>

// The record's file: the data file's name with ".fnv" added.
std::filesystem::path DataChecksumFileName(const std::filesystem::path& data);
// 64-bit FNV-1a of the file's bytes and its size; false when unreadable.
bool ComputeDataChecksum(const std::filesystem::path& data, uint64_t& hash, uint64_t& size);
// Writes the record of a finished data file (replacing an older one).
bool WriteDataChecksum(const std::filesystem::path& data);
// Removes the record of a file whose data a run is about to change.
void RemoveDataChecksum(const std::filesystem::path& data);

enum class TChecksumVerdict { Match, Missing, Mismatch };
TChecksumVerdict CheckDataChecksum(const std::filesystem::path& data);

// Before data of a file are used: a file without record is used (one log
// line says so); one whose record differs, or whose record is unreadable,
// is refused with a message naming the file and what to do.
bool IsDataFileIntact(const std::filesystem::path& data);
// The message about a data file that is damaged, cut or does not decode.
void ReportDamagedDataFile(const std::filesystem::path& data);
