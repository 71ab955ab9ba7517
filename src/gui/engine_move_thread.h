// The engine's move in a game record.
#pragma once

void EngineMoveThreadProc();
