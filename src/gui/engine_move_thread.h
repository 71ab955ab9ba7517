// The engine's move in a game record.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/chess_types.h"

// 1 while an engine-move thread runs; a second one ends at once.
extern std::atomic<uint8_t> g_bEngineMoveRunning;

void EngineMoveThreadProc();
