// The search over the open collection's problems by text, position, tags,
// stipulation, material and the heuristics the engine's analysis chooses.
// GUI thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "problem/tags_variants.h"

// The result of the last search.
struct TProblemSearchResults {
    std::set<uint32_t> m_found;
    uint32_t m_nCurrent = 0; // the number shown last
    size_t m_nPlace = 0;     // its 0-based place in m_found
    std::vector<std::wstring> m_descriptions;
    // 0 exact matches, 1 similar positions not announced yet, 2 announced.
    uint8_t m_nSimilarState = 0;
    std::wstring m_sError;
};
// The find dialog's name for the same record.
using TProblemSearchResult = TProblemSearchResults;
extern TProblemSearchResults g_problemSearchResults;
void ResetSearchResults(TProblemSearchResults& results);

// A range of counts and its neutral value.
struct TCountRange {
    int m_nFrom;
    int m_nTo;
};

// Every criterion of a search.
struct TProblemSearchArgs {
    std::wstring m_sText;
    bool m_bCaseSensitive = false;
    bool m_bRegex = false;
    TCountRange m_stipulation{1, 300};
    // Men, figures, white men, black men, white figures, black figures,
    // major figures, white major, black major, pawns, white pawns, black pawns.
    TCountRange m_counts[12] = {{3, 64}, {2, 64}, {2, 63}, {1, 63}, {1, 63}, {1, 63},
                                {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}};
    bool m_bBlackKingOnEdge = false;
    bool m_bUnsolvedOnly = false;
    std::string m_sFen;
    TTagSet m_tags;
    uint32_t m_nHeuristic = 0;
    uint8_t m_nFFMMode = 0;      // 0, 1 or 255
    uint8_t m_nKingMoveMode = 0; // 0, 1 or 2
    bool m_bIncludeRelaxed = false;
    bool m_bForcedSafeModeOnly = false;
    bool m_bSimilar = false;
};
// The neutral ranges of the twelve counts.
extern const TCountRange kNeutralCounts[12];

// Set while a search runs; clearing it asks the search to stop.
extern std::atomic<bool> g_bProblemSearchRunning;

// Fills g_problemSearchResults. Throws std::regex_error for a bad regular
// expression before any problem is looked at.
void SearchProblems(const TProblemSearchArgs& args);

struct THeuristicAnalysis {
    uint32_t m_nHeuristics = 0;
    uint8_t m_nSafeMode = 0;
};
// The heuristics the engine's root analysis chooses for a problem.
THeuristicAnalysis AnalyseProblemHeuristics(int number, int8_t& verify, uint8_t& kingMode, bool notCurrent);
// One relaxation step: the new set and whether the step depends on time;
// {0, false} when nothing is left to relax.
struct TRelaxationStep {
    uint32_t m_nHeuristics = 0;
    bool m_bTimeDependent = false;
};
TRelaxationStep RelaxProblemHeuristics(int number, int8_t& verify);

// The progress the search reports while it analyses problems: shown, and
// the Stop button served, while the find dialog is open; nothing otherwise.
void ShowSearchProgress(double fraction, size_t found);
