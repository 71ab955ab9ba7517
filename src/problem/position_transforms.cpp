/*
 * Matches a line of moves, read through the parent links of the positions, against a problem's
 * stored variants, and changes the start diagram by shifting, turning or swapping colours.
 * Comparisons work ply by ply with IsSameMove, after CollectLineMoves has put the line in playing
 * order. Each transform rewrites the start position's squares and then calls
 * FinishStartPositionChange, so that derived fields and the solved-positions register follow the
 * new diagram. Results that name a variant are pointers into the problem's own map.
 */
#include <utility>
#include "problem/position_transforms.h"

#include <algorithm>
#include <cstring>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"

// Walks from the shown position up to the root and then reverses. The root's own m_move is left
// out, since no move led to it; a null or parentless position gives an empty list.
std::vector<TChessMove> CollectLineMoves(const TChessboard* shown) {
    std::vector<TChessMove> moves;
    for (const TChessboard* p = shown; p && p->m_pParent; p = p->m_pParent) moves.push_back(p->m_move);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

// One index runs through the variant over both parts, first the shown line, then the redo list. A
// mismatch inside the line returns at once, because redo moves count only when the whole line
// matched. Example: a line of 2 matching moves and a redo list whose last entry equals the
// variant's third move, but whose entry before it differs from the fourth, gives 3.
uint16_t CountMatchingVariantMoves(const TChessboard* shown, const std::vector<TAnnotatedMove>& foundMoves,
                                   const TProblemVariant& variant) {
    const std::vector<TVariantMove>& moves = variant.m_moves;
    size_t i = 0;
    for (const TChessMove& move : CollectLineMoves(shown)) {
        if (i >= moves.size() || !IsSameMove(moves[i].m_move, move)) return uint16_t(i);
        ++i;
    }
    for (auto it = foundMoves.rbegin(); it != foundMoves.rend(); ++it) {
        if (i >= moves.size() || !IsSameMove(moves[i].m_move, it->m_move)) break;
        ++i;
    }
    return uint16_t(std::min<size_t>(i, 0xFFFF));
}

uint16_t TChessProblem::FindBestMatchingVariant(const TChessboard* shown,
                                                const std::vector<TAnnotatedMove>& foundMoves,
                                                const TProblemVariant** ppVariant) const {
    uint16_t best = 0;
    const TProblemVariant* bestVariant = nullptr;
    for (const auto& [name, variant] : m_variants) {
        const uint16_t count = CountMatchingVariantMoves(shown, foundMoves, variant);
        // The first variant in name order stands until one matches longer;
        // no variant matches no move.
        if (count > best) {
            best = count;
            bestVariant = &variant;
        }
    }
    // The out pointer may be null when only the count is wanted; it is set to null when no variant
    // matches even one move.
    if (ppVariant) *ppVariant = bestVariant;
    return best;
}

// The key depends on the current language, so the same problem can give another variant, or null,
// after LanguageId changes.
const TProblemVariant* TChessProblem::GetMainVariant() const {
    const auto it = m_variants.find(MainVariantName(LanguageId.load()));
    return it == m_variants.end() ? nullptr : &it->second;
}

TProblemVariant* TChessProblem::GetMainVariant() {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting const away is sound because the object here is not const.
    return const_cast<TProblemVariant*>(std::as_const(*this).GetMainVariant());
}

uint16_t TChessProblem::CountMainVariantMatch(const TChessboard* shown,
                                              const std::vector<TAnnotatedMove>& foundMoves) const {
    const TProblemVariant* main = GetMainVariant();
    return main ? CountMatchingVariantMoves(shown, foundMoves, *main) : 0;
}

// The ply count is tested first as a cheap filter: with 5 plies left at the start and a main
// variant of 3 moves, only a position with 2 plies left can be its end. Then the moves are
// compared from the last one backwards along the parent links.
bool TChessProblem::IsAtMainVariantEnd() const {
    const TProblemVariant* main = GetMainVariant();
    const TChessboard* current = m_pCurrentPosition;
    if (!main || !current || !m_pStartPosition || current == m_pStartPosition) return false;
    if (main->m_moves.size() + current->m_shPliesLeft != m_pStartPosition->m_shPliesLeft) return false;
    const TChessboard* p = current;
    for (size_t i = main->m_moves.size(); i-- > 0;) {
        if (!p || !p->m_pParent) return false;
        if (!IsSameMove(p->m_move, main->m_moves[i].m_move)) return false;
        p = p->m_pParent;
    }
    return true;
}

// Starts with every variant and drops those that differ from the line, ply by ply. A variant that
// ends before the line does is not counted as leaving and stays in the remaining set. Only
// nextMoves is cleared here; entries already in the other two maps are kept.
void ClassifyVariantsAlongLine(const TChessProblem& problem, const TChessboard* shown, TVariantsByPosition& leaving,
                               TVariantsByPosition& following, TVariantsByMoveText& nextMoves) {
    std::vector<const TChessboard*> line; // positions after each ply, first ply first
    const TChessboard* root = shown;
    for (const TChessboard* p = shown; p && p->m_pParent; p = p->m_pParent) {
        line.push_back(p);
        root = p->m_pParent;
    }
    std::reverse(line.begin(), line.end());
    TVariantPtrSet remaining;
    for (const auto& [name, variant] : problem.m_variants) remaining.insert(&variant);

    bool walkedWhole = true;
    for (size_t e = 0; e < line.size(); ++e) {
        // The branching is filed under the position in which the differing move is made, so the
        // first ply belongs to the root.
        const TChessboard* before = e == 0 ? root : line[e - 1];
        const TChessMove& move = line[e]->m_move;
        TVariantPtrSet leavingHere;
        for (const TProblemVariant* v : remaining)
            if (v->m_moves.size() > e && !IsSameMove(v->m_moves[e].m_move, move)) leavingHere.insert(v);
        if (leavingHere.empty()) continue;
        // Stored before the erasing below, so this set still includes the variants that leave
        // here.
        following[before] = remaining;
        for (const TProblemVariant* v : leavingHere) {
            leaving[before].insert(v);
            remaining.erase(v);
        }
        if (remaining.empty()) {
            walkedWhole = e + 1 == line.size();
            break;
        }
    }
    nextMoves.clear();
    // Every variant left before the line's last move, so none can continue from the shown
    // position.
    if (!walkedWhole) return;
    const size_t length = line.size();
    for (const TProblemVariant* v : remaining)
        if (v->m_moves.size() > length) nextMoves[v->m_moves[length].m_sText].insert(v);
    // A branching point needs at least two different next moves.
    if (nextMoves.size() < 2) nextMoves.clear();
}

namespace {

// After any transform: the position's derived fields follow the new squares
// (a diagram the set-up refuses stays as it is; solving reports it later) and
// the solved-positions register starts over for the new diagram.
void FinishStartPositionChange(TChessProblem& problem) {
    TChessboard* start = problem.m_pStartPosition;
    try {
        start->SetUpFromSquares(true);
    } catch (...) {
    }
    problem.m_solvedRegister.SetProblemPosition(start, nullptr);
}

// Accepts an optional sign and one to nine digits; the limit keeps the result within a 32-bit
// long. The value is written only on success.
bool ParseWholeNumber(const std::wstring& text, long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    if (i >= text.size() || text.size() - i > 9) return false;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

std::wstring RotatedDescription(const std::wstring& description) {
    static const std::wstring kPrefix = L"Rotated ";
    if (description.compare(0, kPrefix.size(), kPrefix) == 0) {
        long angle = -1;
        const size_t degree = description.find(L'\u00B0', kPrefix.size());
        if (degree != std::wstring::npos &&
            !ParseWholeNumber(description.substr(kPrefix.size(), degree - kPrefix.size()), angle))
            angle = 1; // not a number: never a quarter-turn prefix
        // Only multiples of 90 continue an existing prefix: "Rotated 90°: X" becomes "Rotated
        // 180°: X", and 270 gives back "X". "Rotated 45°: X" is taken as ordinary text and gets a
        // new 90° prefix in front.
        if (angle != -1 && angle % 90 == 0) {
            const size_t colon = description.find(L": ");
            if (colon == std::wstring::npos) return description;
            const std::wstring rest = description.substr(colon + 2);
            if (angle == 270) return rest;
            return kPrefix + std::to_wstring(angle + 90) + L"\u00B0: " + rest;
        }
    }
    return kPrefix + L"90\u00B0: " + description;
}

void TChessProblem::ShiftPosition(int8_t step) {
    TChessboard* start = m_pStartPosition;
    if (!start) return;
    // A second, zeroed board keeps moved pieces from overwriting ones not yet read and leaves the
    // vacated squares empty.
    uint8_t shifted[64] = {};
    for (int square = 0; square < 64; ++square) {
        const int file = square & 7, rank = square >> 3;
        int toFile = file, toRank = rank;
        // Steps of 8 and -8 move by one rank, steps from -7 to 7 by that many files; other values
        // move nothing. With step 1, e2 (12) goes to f2 (13).
        if (step == 8 || step == -8)
            toRank += step / 8;
        else if (step >= -7 && step <= 7)
            toFile += step;
        // Pieces pushed over the edge are dropped, not wrapped to the other side, so shifting back
        // does not restore them.
        if (toFile < 0 || toFile > 7 || toRank < 0 || toRank > 7) continue;
        shifted[toRank * 8 + toFile] = start->m_aSquares[square];
    }
    std::memcpy(start->m_aSquares, shifted, 64);
    FinishStartPositionChange(*this);
}

void TChessProblem::RotatePosition() {
    TChessboard* start = m_pStartPosition;
    if (!start) return;
    uint8_t rotated[64];
    for (int square = 0; square < 64; ++square) {
        const int file = square & 7, rank = square >> 3;
        // A clockwise quarter turn: a1 (0) goes to a8 (56), and e2 (12, file 4, rank 1) to 3 * 8 +
        // 1 = 25, b4. Each target square is hit exactly once, so the buffer needs no initial
        // value.
        rotated[(7 - file) * 8 + rank] = start->m_aSquares[square];
    }
    std::memcpy(start->m_aSquares, rotated, 64);
    FinishStartPositionChange(*this);
    m_description = RotatedDescription(m_description);
}

void TChessProblem::SwapColours() {
    TChessboard* start = m_pStartPosition;
    if (!start) return;
    start->FlipBoardAndSwapColours();
    FinishStartPositionChange(*this);
    m_description = L"B&Wh.swapped: " + m_description;
}
