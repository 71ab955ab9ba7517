// Branch markers of the list of moves and the cycle of a marker's variants.
#include "gui/variant_markers.h"

#include <QPainter>
#include <QString>

#include <set>

#include "board/chessboard.h"
#include "gui/main_window.h"
#include "gui/piece_set.h"
#include "gui/solving_progress.h"
#include "gui/variant_commands.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace {

// Guarded by g_csWindowState: the painter writes it, the click handlers read it.
std::vector<TVariantMarker> s_markers;

// The cycle of the last marker clicked (GUI thread only).
struct TMarkerCycle {
    bool m_bActive = false;
    // Holds the address of the clicked marker's position as a plain number that is compared and
    // never followed; a marker without a position leaves it 0.
    uintptr_t m_identity = 0;
    size_t m_nCandidates = 0;
    // Copies: the shown variants may be renamed or removed meanwhile.
    std::vector<TProblemVariant> m_shown;
};
TMarkerCycle s_cycle;

// Compares contents instead of addresses, so a second stored variant with the same moves and
// comments is skipped in the cycle as well.
bool IsShown(const TProblemVariant& variant) {
    for (const TProblemVariant& shown : s_cycle.m_shown)
        if (shown == variant || shown.EqualsByTextAndComments(variant, false)) return true;
    return false;
}

// Keeps only the variants the current problem still holds: a click may come
// before the paint that follows a removed variant.
TVariantPtrSet StillStored(const TVariantPtrSet& set, const std::set<const TProblemVariant*>& stored) {
    // The lookup uses addresses only, so a pointer whose variant has been removed since the paint
    // is dropped without being read.
    TVariantPtrSet out;
    for (const TProblemVariant* v : set)
        if (stored.count(v)) out.insert(v);
    return out;
}

const wchar_t* MarkerToolTip() {
    const int language = LanguageId.load();
    return language == 0   ? L"Naciśnij prawy klawiszy myszy, aby wyświetlić menu kontekstowe z wyborem wariantów"
           : language == 2 ? L"Клацніть правою кнопкою миші, щоб вибрати варіант"
                           : L"Right click to display context menu with variants/branches";
}

} // namespace

// Each paint's painter calls this first, so the list holds the markers of the latest paint alone.
void ClearVariantMarkers() {
    TCriticalSectionLock lock(g_csWindowState);
    s_markers.clear();
}

void AddVariantMarker(const TVariantMarker& marker) {
    TCriticalSectionLock lock(g_csWindowState);
    s_markers.push_back(marker);
}

// Returns a copy made under the lock, so callers can walk the markers while a paint rebuilds the
// list. The variant and position pointers inside are still only borrowed.
std::vector<TVariantMarker> VariantMarkers() {
    TCriticalSectionLock lock(g_csWindowState);
    return s_markers;
}

// The pointer leads into the vector itself and goes stale once the vector is changed. A variant of
// three moves has entries 0 to 2, so index 3 or a negative index gives null.
const TVariantMove* GetVariantMoveEntry(const std::vector<TVariantMove>& moves, int index) {
    return index >= 0 && size_t(index) < moves.size() ? &moves[size_t(index)] : nullptr;
}

size_t GetVariantMoveCount(const std::vector<TVariantMove>& moves) { return moves.size(); }

// Takes the first marker, in publishing order, that holds the point and filters its variants
// against the current problem. Without a problem or a hit it returns false and leaves both outputs
// untouched.
bool HitTestVariantMarker(uint16_t x, uint16_t y, TVariantPtrSet& out, TVariantMarkerHit* hit) {
    const TChessProblem* problem = CurrentProblem();
    if (!problem) return false;
    std::set<const TProblemVariant*> stored;
    for (const auto& entry : problem->m_variants) stored.insert(&entry.second);

    TCriticalSectionLock lock(g_csWindowState);
    for (const TVariantMarker& marker : s_markers) {
        const QRect& r = marker.m_rect;
        // The last column is left out while the bottom row counts. A cell with left 100, top 40
        // and bottom 59 gets a marker rectangle of 86 to 99 by 42 to 59, which is hit at x 86 to
        // 98 and y 42 to 59.
        if (!(r.left() <= x && x < r.right() && r.top() <= y && y <= r.bottom())) continue;
        TVariantMarkerHit h;
        h.m_nPly = marker.m_nPly;
        // A marker where variants leave the line is one group; the branching
        // row holds a group per next move.
        if (marker.m_pPosition) {
            h.m_identity = reinterpret_cast<uintptr_t>(marker.m_pPosition);
            // The two sets come from different sources: the variants to cycle through are those
            // that followed the line, while the candidates are those leaving it that still have a
            // move at this ply.
            h.m_own = StillStored(marker.m_following, stored);
            for (const TProblemVariant* v : StillStored(marker.m_leaving, stored))
                if (GetVariantMoveEntry(v->m_moves, marker.m_nPly)) h.m_candidates.insert(v);
        } else {
            // Merges the groups into one set, so a variant listed under several moves appears
            // once. The identity stays 0 here.
            for (const auto& [text, group] : marker.m_nextMoves)
                for (const TProblemVariant* v : StillStored(group, stored)) h.m_own.insert(v);
            h.m_candidates = h.m_own;
        }
        // Must come before the move below, which empties h.
        out = h.m_own;
        if (hit) *hit = std::move(h);
        return true;
    }
    return false;
}

// Remembers its choice as shown, so repeated calls walk through the set. With A, B and C where A
// was shown, the calls give B, then C, then A again with only A remembered. The result points at
// the set's own variant and not at the remembered copy.
const TProblemVariant* PickNextMarkerVariant(const TVariantPtrSet& set) {
    if (set.empty()) return nullptr;
    for (const TProblemVariant* v : set) {
        if (!IsShown(*v)) {
            s_cycle.m_shown.push_back(*v);
            return v;
        }
    }
    // Drops the whole memory and records the first variant at once; otherwise the next call would
    // return that one again.
    s_cycle.m_shown.clear();
    s_cycle.m_shown.push_back(**set.begin());
    return *set.begin();
}

void ResetVariantMarkerCycle() { s_cycle = TMarkerCycle{}; }

bool ShowNextMarkerVariant(int x, int y) {
    TVariantPtrSet out;
    TVariantMarkerHit hit;
    // Negative coordinates are refused before the cast, which would turn -1 into 65535.
    if (x < 0 || y < 0 || !HitTestVariantMarker(uint16_t(x), uint16_t(y), out, &hit)) return false;
    const TProblemVariant* chosen = nullptr;
    // The cycle goes on only if both the marker and its number of candidates are unchanged. Adding
    // or removing a candidate therefore starts it afresh.
    if (s_cycle.m_bActive && s_cycle.m_identity == hit.m_identity && s_cycle.m_nCandidates == hit.m_candidates.size()) {
        chosen = PickNextMarkerVariant(out);
    } else {
        // On the first click after a reset, the first candidate outside the marker's own set is
        // noted as shown too. The clearing below is skipped in that case, so the note survives.
        if (!s_cycle.m_bActive) {
            for (const TProblemVariant* v : hit.m_candidates)
                if (!hit.m_own.count(v)) {
                    s_cycle.m_shown.push_back(*v);
                    break;
                }
        }
        if (s_cycle.m_bActive) s_cycle.m_shown.clear();
        // With no own variants nothing is chosen, yet the cycle still becomes active for this
        // marker and the click counts as handled.
        if (!out.empty()) {
            chosen = *out.begin();
            s_cycle.m_shown.push_back(*chosen);
        }
        s_cycle.m_bActive = true;
        s_cycle.m_identity = hit.m_identity;
        s_cycle.m_nCandidates = hit.m_candidates.size();
    }
    if (!chosen) return true;
    // The board's replay may touch the problem's variants: play a copy.
    const TProblemVariant variant = *chosen;
    PlayOnBoard(variant, false, false, true);
    SetStatusMessage(variant.m_sName);
    return true;
}

TVariantMarkerPainter::TVariantMarkerPainter(TMainWindow& window, const TChessProblem* problem,
                                             const TChessboard& board, bool playMode, int redoPlies)
    : m_window(window) {
    // Runs before the early return, so the old markers also vanish when there is no problem or
    // play mode is off.
    ClearVariantMarkers();
    if (!problem || !playMode) return;
    try {
        ClassifyVariantsAlongLine(*problem, &board, m_leaving, m_following, m_nextMoves);
    } catch (...) {
        // A variant that cannot be compared only hides the markers.
        m_leaving.clear();
        m_following.clear();
        m_nextMoves.clear();
    }
    // Needs two different next moves and no moves left to redo: variants going on with e4 and d4
    // give a branching row, several that all go on with e4 do not.
    m_bBranching = redoPlies == 0 && m_nextMoves.size() >= 2;
}

// Finds the variants by the position's address, so `before` must be the very object from the
// board's line that the constructor classified. A cell where no variant leaves gets neither
// picture nor marker.
void TVariantMarkerPainter::MarkMoveCell(QPainter& painter, const QRect& cell, const TChessboard* before, int ply) {
    const auto it = m_leaving.find(before);
    if (it == m_leaving.end() || it->second.empty()) return;
    TVariantMarker marker;
    marker.m_pPosition = before;
    marker.m_nPly = ply;
    marker.m_leaving = it->second;
    if (const auto f = m_following.find(before); f != m_following.end()) marker.m_following = f->second;
    Publish(painter, cell, std::move(marker));
}

// Leaves the marker's position null, which is how the hit test recognises a marker with groups by
// next move.
void TVariantMarkerPainter::MarkBranchRow(QPainter& painter, const QRect& cell, int ply) {
    if (!m_bBranching) return;
    TVariantMarker marker;
    marker.m_nPly = ply;
    marker.m_nextMoves = m_nextMoves;
    Publish(painter, cell, std::move(marker));
}

void TVariantMarkerPainter::Publish(QPainter& painter, const QRect& cell, TVariantMarker marker) {
    // The picture goes into the 14 pixels left of the cell, so the caller must keep that strip
    // free. The rectangle below covers the same strip down to the cell's bottom and serves both
    // the tooltip and the clicks.
    painter.drawImage(cell.left() - 14, cell.top() + 2, GetPieceSet().Picture(TPicture::BranchMarker));
    marker.m_rect = QRect(QPoint(cell.left() - 14, cell.top() + 2), QPoint(cell.left() - 1, cell.bottom()));
    m_window.AddPooledToolTip(marker.m_rect, QString::fromWCharArray(MarkerToolTip()));
    AddVariantMarker(marker);
}
