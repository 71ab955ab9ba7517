// The search node's switches beyond its variant, for the mate-in-n searches
// that run the node without the register probe or a split.
#pragma once

#include <cstdint>

#include "search/ffm_search.h"

struct TFFMNodeRules {
    bool m_bProbe = true;              // the temporary-register probe at the node's entry
    bool m_bSplit = true;              // the split over the threads of the multithreading levels
    bool m_bQuickerMate = true;        // the quicker-mate step, with the search observer call
    bool m_bFilter = true;             // the node move filter from 13 plies
    bool m_bKindZeroChecksOnly = true; // kind 0 plays only White moves that check
    // Above a ply budget of 15: 0 the variant's bound decides the quicker-mate
    // member, else FindMateIterative of this cap (of 11 with 11 plies left).
    uint8_t m_nWideBudgetMember = 0;
};

// The rules of FindMateFFM.
extern const TFFMNodeRules kFFMTemplateRules;

// FindMateFFM with the given rules; every node below keeps them.
uint8_t FindMateFFMWithRules(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap,
                             const TFFMNodeRules& rules);
