// Small list structures shared by the problem model, the solving threads and
// the window: move vectors that may refuse duplicates, defence candidates,
// sort-indication entries and the process-wide sets of running problems.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/chess_types.h"
#include "problem/move_notation.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "register/register_keys.h"

// A move vector with its unique byte: when set, a move equal (from, to,
// promotion kind) to one present is not added again.
struct TMoveVector {
    std::vector<TChessMove> m_moves;
    uint8_t m_bUnique = 0;
};

void AddMoveToMoveList(TMoveVector& list, const TChessMove& move);

// The list of found moves that the window shows.
struct TAnnotatedMoveVector {
    std::vector<TAnnotatedMove> m_moves;
    uint8_t m_bUnique = 0;
};

void AddFoundMoveUnique(TAnnotatedMoveVector& list, const TAnnotatedMove& move);

// A black reply kept by the Black-defence analysis; flag 0: not yet refuted.
// The ranking of the mated replies sets the flag when the search after the
// reply found one White move only and it is the move passed in (the threat);
// its sort puts the replies without the flag first.
struct TDefenceCandidate {
    TChessMove m_move{0, 0, 0, 0};
    std::string m_sText;
    uint8_t m_nFlag = 0;

    TDefenceCandidate() = default;
    TDefenceCandidate(const TAnnotatedMove& move, uint8_t flag);
};

// The ranking of the mated replies keeps its records under this name; their
// m_nFlag is its m_bOnlyThreat byte (one record type, one set of operations).
using TRankedReply = TDefenceCandidate;

void swap(TDefenceCandidate& a, TDefenceCandidate& b) noexcept;
TMoveWithByte MoveWithFlagOf(const TDefenceCandidate& candidate);
// Index of the first candidate equal in move (from, to, promotion kind) and
// flag; -1 when none is.
int FindDefenceCandidate(const std::vector<TDefenceCandidate>& candidates, const TChessMove& move,
                         uint8_t flag);
size_t CountUnrefutedCandidates(const std::vector<TDefenceCandidate>& candidates);

// The number of values other than 1, 3, 5 and 7.
size_t CountOtherThanOddUpToSeven(const std::set<uint16_t>& values);

// Appends a copy of the item to the vector of its move number and keeps the
// two summary bytes of the indications up to date.
void InsertSortIndication(TSortIndications& indications, const TSortIndication& item);

// The indications for a move number, or null when there is none.
const std::vector<TSortIndication>* FindMoveIndications(const TSortIndications& indications,
                                                        int16_t moveNumber);

// Puts "n. " in front of every White move text that does not begin with a
// digit 1..9, n counting from 1 for each text prefixed.
void NumberWhiteMoveTexts(std::vector<TVariantMove>& moves);

// A process-wide set of problem numbers shared by the window and the solver
// threads; every access holds the set's lock (re-entrant for its owner).
class TRunningProblemSet {
public:
    void Insert(int number);
    size_t Erase(int number);
    bool Contains(int number) const;
    size_t Count() const;
    bool IsEmpty() const;
    void Clear();

private:
    // Read under the shared side, changed under the exclusive side.
    mutable TReadWriteSpinLock m_lock;
    std::set<int> m_numbers;
};

// The problems being solved, and the set the window keeps beside it (the
// problems asked to stop).
extern TRunningProblemSet g_runningProblems;  // also g_mapRunningProblems
extern TRunningProblemSet g_stoppingProblems; // also g_mapStoppingProblems

size_t CountRunningProblems();
bool NoProblemRunning();
// Whether the number is in the set (an iterator would not outlive the lock).
bool FindRunningProblem(const TRunningProblemSet& set, int number);
size_t EraseRunningProblem(TRunningProblemSet& set, int number);

class TChessProblem;
// The problems of one file by number (as declared with the problem files).
using TProblemMap = std::map<int, std::shared_ptr<TChessProblem>>;

// The first other problem of the collection, in number order, whose start
// position has the same 64 squares as the given problem's: "12. #3 text";
// empty when there is none.
std::wstring DescribeSameStartPosition(const TProblemMap& collection, int number);
// The save command's name for it.
inline std::wstring FindSamePositionProblem(const TProblemMap& collection, int number) {
    return DescribeSameStartPosition(collection, number);
}

// Each problem by the placement field of its start position's FEN; the first
// problem of a placement keeps it.
std::unordered_map<std::string, TChessProblem*> BuildPositionIndex(const TProblemMap& collection);
