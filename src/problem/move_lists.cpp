/*
 * Keeps the small collections around a problem: move lists that may refuse duplicates, defence
 * candidates, sort indications by move number, and locked sets of problem numbers. The list
 * functions work on what the caller passes in and take no lock. The two global sets at the end of
 * that group guard themselves, call by call. The last functions compare the start positions of a
 * whole collection, one by its squares and one by its FEN text.
 */
#include "problem/move_lists.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

void AddMoveToMoveList(TMoveVector& list, const TChessMove& move) {
    // With the unique flag set, a move already present is dropped silently and the caller is not
    // told. The scan is linear.
    if (list.m_bUnique) {
        for (const TChessMove& present : list.m_moves)
            if (IsSameMove(present, move)) return;
    }
    list.m_moves.push_back(move);
}

void AddFoundMoveUnique(TAnnotatedMoveVector& list, const TAnnotatedMove& move) {
    if (list.m_bUnique) {
        // Moves alone are compared, so the first annotation stays and a later one for the same
        // move is lost.
        for (const TAnnotatedMove& present : list.m_moves)
            if (IsSameMove(present.m_move, move.m_move)) return;
    }
    list.m_moves.push_back(move);
}

TDefenceCandidate::TDefenceCandidate(const TAnnotatedMove& move, uint8_t flag)
    : m_move(move.m_move), m_sText(move.m_sText), m_nFlag(flag) {}

void swap(TDefenceCandidate& a, TDefenceCandidate& b) noexcept {
    std::swap(a.m_move, b.m_move);
    // Swapping the strings exchanges their contents without copying, which fits the noexcept
    // promise.
    a.m_sText.swap(b.m_sText);
    std::swap(a.m_nFlag, b.m_nFlag);
}

TMoveWithByte MoveWithFlagOf(const TDefenceCandidate& candidate) {
    TMoveWithByte record;
    PackMoveWithByte(record, candidate.m_move, candidate.m_nFlag);
    return record;
}

int FindDefenceCandidate(const std::vector<TDefenceCandidate>& candidates, const TChessMove& move,
                         uint8_t flag) {
    // Flag and move must both match: the same move under another flag is a different entry. The
    // lowest index wins.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].m_nFlag == flag && IsSameMove(candidates[i].m_move, move)) return int(i);
    return -1;
}

size_t CountUnrefutedCandidates(const std::vector<TDefenceCandidate>& candidates) {
    return size_t(std::count_if(candidates.begin(), candidates.end(),
                                [](const TDefenceCandidate& c) { return c.m_nFlag == 0; }));
}

size_t CountOtherThanOddUpToSeven(const std::set<uint16_t>& values) {
    size_t count = 0;
    for (uint16_t value : values)
        if (value != 1 && value != 3 && value != 5 && value != 7) ++count;
    return count;
}

void InsertSortIndication(TSortIndications& indications, const TSortIndication& item) {
    // Both summary fields only ever grow with the items added here, and they are updated before
    // the item is stored.
    if (item.m_shMoveNumber == 0) indications.m_bHasUnnumbered = 1;
    if (!item.m_sPositionText.empty()) {
        size_t letters = size_t(std::count_if(item.m_sPositionText.begin(),
                                              item.m_sPositionText.end(), IsLetter));
        // The byte saturates: a longer text cannot wrap it back to a small count.
        uint8_t count = uint8_t(std::min<size_t>(letters, 255));
        if (count > indications.m_nMaxLetters) indications.m_nMaxLetters = count;
    }
    indications.m_mapByMove[item.m_shMoveNumber].push_back(item);
}

void TSortIndications::Add(const TSortIndication& item) { InsertSortIndication(*this, item); }

const std::vector<TSortIndication>* FindMoveIndications(const TSortIndications& indications,
                                                        int16_t moveNumber) {
    auto it = indications.m_mapByMove.find(moveNumber);
    // The pointer leads into the map, so a later insertion under the same number can invalidate
    // the vector's elements.
    return it == indications.m_mapByMove.end() ? nullptr : &it->second;
}

void NumberWhiteMoveTexts(std::vector<TVariantMove>& moves) {
    int number = 1;
    // White's moves are taken to stand at the even indexes. The texts "e2-e4", "e7-e5", "Ng1-f3"
    // become "1. e2-e4", "e7-e5", "2. Ng1-f3".
    for (size_t i = 0; i < moves.size(); i += 2) {
        std::string& text = moves[i].m_sText;
        if (!text.empty() && text[0] >= '1' && text[0] <= '9') continue;
        text.insert(0, std::to_string(number) + ". ");
        ++number;
    }
}

void TRunningProblemSet::Insert(int number) {
    // Changes take the lock exclusively, queries share it. Each call is atomic by itself; a
    // Contains followed by an Insert is not, and a count may be out of date once it is returned.
    TExclusiveLockGuard guard(m_lock);
    m_numbers.insert(number);
}

size_t TRunningProblemSet::Erase(int number) {
    TExclusiveLockGuard guard(m_lock);
    return m_numbers.erase(number);
}

bool TRunningProblemSet::Contains(int number) const {
    TSharedLockGuard guard(m_lock);
    return m_numbers.count(number) != 0;
}

size_t TRunningProblemSet::Count() const {
    TSharedLockGuard guard(m_lock);
    return m_numbers.size();
}

bool TRunningProblemSet::IsEmpty() const {
    TSharedLockGuard guard(m_lock);
    return m_numbers.empty();
}

void TRunningProblemSet::Clear() {
    TExclusiveLockGuard guard(m_lock);
    m_numbers.clear();
}

TRunningProblemSet g_runningProblems;
TRunningProblemSet g_stoppingProblems;

size_t CountRunningProblems() { return g_runningProblems.Count(); }

bool NoProblemRunning() { return g_runningProblems.IsEmpty(); }

bool FindRunningProblem(const TRunningProblemSet& set, int number) { return set.Contains(number); }

size_t EraseRunningProblem(TRunningProblemSet& set, int number) { return set.Erase(number); }

std::wstring DescribeSameStartPosition(const TProblemMap& collection, int number) {
    auto self = collection.find(number);
    if (self == collection.end() || !self->second || !self->second->m_pStartPosition) return {};
    const uint8_t* squares = self->second->m_pStartPosition->m_aSquares;
    for (const auto& [otherNumber, problem] : collection) {
        if (otherNumber == number || !problem || !problem->m_pStartPosition) continue;
        // Only the 64 squares are compared, so positions that differ in nothing but the side to
        // move count as the same.
        if (std::memcmp(problem->m_pStartPosition->m_aSquares, squares, 64) != 0) continue;
        // Plies are rounded up to full moves: 3 plies give (3 + 1) / 2 = 2, shown as "#2". The
        // first match in the map's order ends the search.
        return std::to_wstring(otherNumber) + L". #" + std::to_wstring((problem->m_shPlies + 1) / 2) +
               L" " + problem->GetDescription();
    }
    return {};
}

std::unordered_map<std::string, TChessProblem*> BuildPositionIndex(const TProblemMap& collection) {
    std::unordered_map<std::string, TChessProblem*> index;
    for (const auto& [number, problem] : collection) {
        if (!problem || !problem->m_pStartPosition) continue;
        // emplace keeps the first problem when two have the same text. The index holds plain
        // pointers and owns nothing, so it must not outlive the problems in the collection.
        index.emplace(ToFENString(*problem->m_pStartPosition, true), problem.get());
    }
    return index;
}
