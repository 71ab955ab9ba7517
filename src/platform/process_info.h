// Questions about processes of this machine.
#pragma once

#include <cstdint>
#include <string>

uint32_t CurrentProcessId();
// Whether a process of that id exists (also one of another user). Id 0 never.
bool IsProcessRunning(uint32_t processId);
// Whether the id names another running process whose image is `imagePath`
// (UTF-8, as GetProcessImagePath gives it widened): another instance of the
// program. False for this process, for an empty path and for an image that
// cannot be read.
bool IsOtherInstanceRunning(uint32_t processId, const std::string& imagePath);
// UTF-8 image path of this process; empty when it cannot be read.
std::string CurrentProcessImagePath();
