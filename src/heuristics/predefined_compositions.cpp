// Empty form of the tables of known compositions: only the one position hint
// known so far; no main lines, predefined heuristics or additional entries.
#include "heuristics/predefined_compositions.h"

#include <map>
#include <set>

namespace {

using THints = std::vector<std::pair<std::string, std::string>>;

// Looks up built-in option texts and move hints by the placement text of a position. Each table is
// a static local, built on the first call and constant from then on, so the pointers handed out
// stay valid until the program ends. The Find functions return null when a placement has no entry,
// and HasPredefinedCompositionEntry merges their answers into one.
const std::map<std::string, THints>& PositionHints() {
    static const std::map<std::string, THints> table = {
        {"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", {{"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", "Ne2:d4"}}},
    };
    return table;
}

// One placement may carry several texts, as the entry with both AssertBKS(strict) and
// LFQMDepth(#3) shows; the set drops duplicates.
const std::map<std::string, std::set<std::string>>& PredefinedHeuristics() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n", {"DLFU(h1,d5,e7)"}},
        {"8/p2p1p1p/p7/8/p3R3/5p2/1n5p/b4K1k", {"LFQMDepth(#4)"}},
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn", {"SafeMode"}},
        {"1R1nN3/K1pP1nr1/B1k2Np1/3b4/P4P2/ppPpp1P1/2R5/6r1", {"AssertBKS(strict)"}},
        {"6Q1/8/8/5r2/2p5/4K3/7p/7k", {"ExtEdge"}},
        {"2b2b2/2B2p1r/1n1r3p/8/1P1P1P2/2n1P1k1/1N3N2/4K2Q", {"AssertBKS(strict)"}},
        {"3n4/K1B2P1q/2p1N1pp/6p1/1p1p2B1/1p1rkP2/R1PbN1R1/3r4", {"DontLetKingMove"}},
        {"n7/3p1p1b/3R1p1r/BN2P3/p5Bq/3pN3/2p1P2n/K1k5", {"AssertBKS(strict)"}},
        {"1K1R4/Bp1Np2B/4p3/2pkN2p/1q1p4/1r1p3n/2P2Pn1/b2R4", {"AssertBKS(strict)"}},
        {"6n1/p2r2P1/3N3p/1P1KR2n/3p1k1N/3r2pP/1p2p3/1R1Bb3", {"LFQMDepth(#4)"}},
        {"8/8/8/8/6R1/2B2p1K/5b2/7k", {"LFQMDepth(#4)"}},
        {"7k/4KR2/5Pq1/8/3B4/5B2/8/8", {"AssertBKS"}},
        {"n7/brp1K3/2R3p1/4Q2P/pkPpN2P/pp3p2/qr6/3b4", {"LFQMDepth(#4)"}},
        {"4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1", {"AssertBKS(strict)", "LFQMDepth(#3)"}},
        {"r5k1/1p1p2p1/N7/1p4N1/1p4p1/8/7Q/bK4n1", {"LFQMDepth(#5)"}},
        {"8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8", {"DontLetPromotedQueenMove NO"}},
        {"8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8", {"LFQMDepth(#4)"}},
    };
    return table;
}

} // namespace

// The key must match character for character, and the side to move plays no part in it.
const std::set<std::string>* FindPredefinedHeuristicTexts(const std::string& placement) {
    const auto& table = PredefinedHeuristics();
    auto it = table.find(placement);
    return it == table.end() ? nullptr : &it->second;
}

// No placement has main lines here, so callers must be ready for null.
const std::vector<std::string>* FindPredefinedMainLines(const std::string&) { return nullptr; }

const std::vector<std::pair<std::string, std::string>>* FindPredefinedPositionHints(const std::string& placement) {
    const auto& table = PositionHints();
    auto it = table.find(placement);
    return it == table.end() ? nullptr : &it->second;
}

// The main line lookup adds nothing at present, so an option text or a position hint decides.
bool HasPredefinedCompositionEntry(const std::string& placement) {
    return FindPredefinedHeuristicTexts(placement) || FindPredefinedMainLines(placement) ||
           FindPredefinedPositionHints(placement);
}
