// Empty form until the variant commands exist: no animation ever runs.
#include "gui/variant_animation_state.h"

std::atomic<uint8_t> g_nVariantAnimationState{0};
std::atomic<uint8_t> g_bStopVariantAnimation{0};
