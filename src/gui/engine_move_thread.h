// The engine's move in a game record.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/chess_types.h"

struct TDefenceCandidate;

// 1 while an engine-move thread runs; a second one ends at once.
extern std::atomic<uint8_t> g_bEngineMoveRunning;

void EngineMoveThreadProc();

// The best defence first; an under-promotion gives way to the same pawn
// move promoting to a queen when that one is acceptable. The list may be
// reordered; returns the move and the text now first.
std::pair<TChessMove, std::string> PreferQueenPromotionDefence(std::vector<TDefenceCandidate>& defences);
