// The search node's switches beyond its variant, for the mate-in-n searches
// that run the node without the register probe or a split.
#pragma once

#include <cstdint>

#include "search/ffm_search.h"

struct TFFMNodeRules {
    bool m_bProbe = true; // the temporary-register probe at the node's entry
    bool m_bSplit = true; // the split over the threads of the multithreading levels
};

// The rules of FindMateFFM.
extern const TFFMNodeRules kFFMTemplateRules;

// FindMateFFM with the given rules; every node below keeps them.
uint8_t FindMateFFMWithRules(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap,
                             const TFFMNodeRules& rules);
