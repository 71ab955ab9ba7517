// State of the variant animation, read by the solving commands.
#pragma once

#include <atomic>
#include <cstdint>

// 0 off, 1 a variant is being animated, 2 the animation is paused.
extern std::atomic<uint8_t> g_nVariantAnimationState;
// Asks the running animation to end.
extern std::atomic<uint8_t> g_bStopVariantAnimation;
