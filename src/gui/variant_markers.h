// The branch markers of the list of moves: where stored variants leave the
// line shown on the board, and the row below the line's end when several
// variants go on from there. The painter publishes them; a left click shows
// the markers' variants one after another, a right click lists them.
#pragma once

#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

#include "problem/position_transforms.h"

class QPainter;
class TChessboard;
class TChessProblem;
class TMainWindow;

// One marker as the last paint laid it out.
struct TVariantMarker {
    QRect m_rect;                             // inclusive edges
    const TChessboard* m_pPosition = nullptr; // where the variants leave; null on the branching row
    int m_nPly = 0;                           // ply index of the marked cell
    TVariantPtrSet m_leaving;                 // variants that leave the line there
    TVariantPtrSet m_following;               // variants that matched the line up to there
    TVariantsByMoveText m_nextMoves;          // branching row: the variants by their next move
};

// What a hit on a marker gives.
struct TVariantMarkerHit {
    uintptr_t m_identity = 0;   // 0: a marker of several groups
    TVariantPtrSet m_own;       // the marker's own variants
    TVariantPtrSet m_candidates; // those with a move at the clicked ply
    int m_nPly = 0;
};

// The marker map, read and written under the status lock.
void ClearVariantMarkers();
void AddVariantMarker(const TVariantMarker& marker);
std::vector<TVariantMarker> VariantMarkers();

// True when a marker holds the client point; `out` gets the set to cycle
// through and `hit` the marker's data.
bool HitTestVariantMarker(uint16_t x, uint16_t y, TVariantPtrSet& out, TVariantMarkerHit* hit = nullptr);
// The first variant of the set not yet shown in this cycle (a variant equal
// by moves and comments counts as shown); when all were shown the cycle
// starts again with the first. Null for an empty set.
const TProblemVariant* PickNextMarkerVariant(const TVariantPtrSet& set);
// A left click on a marker: plays its next variant on the board and shows
// its name. False when no marker lies there.
bool ShowNextMarkerVariant(int x, int y);
// Another problem: the next click on any marker starts a new cycle.
void ResetVariantMarkerCycle();

// The entry of a variant's moves at an index, null beyond them.
const TVariantMove* GetVariantMoveEntry(const std::vector<TVariantMove>& moves, int index);
size_t GetVariantMoveCount(const std::vector<TVariantMove>& moves);

// Paints the markers of one paint of the list of moves and publishes them.
class TVariantMarkerPainter {
public:
    // Classifies the problem's variants along the line of `board`; with
    // `redoPlies` not 0 no branching row is listed.
    TVariantMarkerPainter(TMainWindow& window, const TChessProblem* problem, const TChessboard& board, bool playMode,
                          int redoPlies);
    bool Branching() const { return m_bBranching; }
    // A made move's cell; `before` is the position the move was made from.
    void MarkMoveCell(QPainter& painter, const QRect& cell, const TChessboard* before, int ply);
    // The branching row's cell below the line's end.
    void MarkBranchRow(QPainter& painter, const QRect& cell, int ply);

private:
    void Publish(QPainter& painter, const QRect& cell, TVariantMarker marker);
    TMainWindow& m_window;
    TVariantsByPosition m_leaving, m_following;
    TVariantsByMoveText m_nextMoves;
    bool m_bBranching = false;
};
