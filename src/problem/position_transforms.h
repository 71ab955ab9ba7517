// Comparing the stored variants of a problem with the line of moves shown on
// the board, and the set of variants along that line. The transforms of the
// start position are members of TChessProblem (problem/chess_problem.h).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "problem/move_notation.h"
#include "problem/tags_variants.h"

class TChessboard;
class TChessProblem;

// Orders pointers to stored variants by the variants' names.
struct TVariantPtrNameLess {
    bool operator()(const TProblemVariant* a, const TProblemVariant* b) const { return a->m_sName < b->m_sName; }
};
using TVariantPtrSet = std::set<const TProblemVariant*, TVariantPtrNameLess>;
using TVariantsByPosition = std::map<const TChessboard*, TVariantPtrSet>;
using TVariantsByMoveText = std::map<std::string, TVariantPtrSet>;

// The moves of the line from its root (the position without a parent) to
// `shown`, first move first.
std::vector<TChessMove> CollectLineMoves(const TChessboard* shown);

// How many leading moves of the variant equal the line of `shown` followed
// by the redo list read from its last entry backwards.
uint16_t CountMatchingVariantMoves(const TChessboard* shown, const std::vector<TAnnotatedMove>& foundMoves,
                                   const TProblemVariant& variant);

// Along the line of `shown`: at each position where some variants leave the
// line, `following` holds the variants that matched up to there and
// `leaving` those that go another way; `nextMoves` holds, by move text, the
// variants that follow the whole line and go on (only when they go on with
// at least two different moves).
void ClassifyVariantsAlongLine(const TChessProblem& problem, const TChessboard* shown, TVariantsByPosition& leaving,
                               TVariantsByPosition& following, TVariantsByMoveText& nextMoves);

// The description after one more quarter turn: "Rotated 90°: ", 180, 270,
// and the fourth turn takes the prefix away again.
std::wstring RotatedDescription(const std::wstring& description);
inline uint16_t CountMatchingPlies(const TChessboard* shown,
                                   const std::vector<TAnnotatedMove>& foundMoves,
                                   const TProblemVariant& variant) {
    return CountMatchingVariantMoves(shown, foundMoves, variant);
}
