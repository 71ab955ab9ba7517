// The program's event log "chessGUI.log" in the start-up directory: one
// line per event, "<local time>, <process id>: <message>". Any thread may
// write; each line opens, appends and closes the file by itself.
#pragma once

#include <filesystem>
#include <string>

// Sets the log file (the program entry: start-up directory + "chessGUI.log").
// Until set, the log goes to "chessGUI.log" in the start-up directory.
void SetGuiLogPath(const std::filesystem::path& path);
std::filesystem::path GetGuiLogPath();

// The message is `format` with its one "%s" replaced by `text` ("%%" reads
// as "%"); with a null text the format is written unchanged. The text is
// never interpreted as a format. Nothing is reported when the file cannot
// be written.
void WriteGuiLog(const char* format, const char* text = nullptr);

// The same line for developers, on the standard error stream: faults the
// program caught and went on from, which no user needs in "chessGUI.log".
void WriteDebugLog(const char* format, const char* text = nullptr);

// The message part of a line as WriteGuiLog forms it (for the tests).
std::string FormatGuiLogMessage(const char* format, const char* text);
