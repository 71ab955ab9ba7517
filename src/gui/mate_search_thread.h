// Mate search from a position reached on the board: the thread, its pre-pass
// on precalculated data and its register and search stages. No Qt here: the
// thread reaches the window only through WindowHost().
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "problem/move_lists.h"

class TChessboard;
class TChessProblem;

void MateSearchThreadProc();

// A copy that keeps the unique flag.
TMoveVector CopyMoveList(const TMoveVector& list);

// Ordered set of the ply counts the run tries, shortest first.
using TDepthLadder = std::set<uint16_t>;
// Move texts by the depth (plies) at which their moves were found.
using TDepthGroups = std::map<uint16_t, std::vector<std::wstring>>;
// Moves by from square, to square and promotion kind.
struct TFoundMoveLess {
    bool operator()(const TChessMove& a, const TChessMove& b) const {
        if (a.m_nFrom != b.m_nFrom) return a.m_nFrom < b.m_nFrom;
        if (a.m_nTo != b.m_nTo) return a.m_nTo < b.m_nTo;
        return (a.m_nPromotion & 0x1F) < (b.m_nPromotion & 0x1F);
    }
};
using TFoundMoveDepths = std::map<TChessMove, uint16_t, TFoundMoveLess>;

// ---- Depth ladder ----
// What the ladder depends on besides the plies left.
struct TLadderInputs {
    uint16_t m_nPliesLeft = 1;
    int16_t m_nKnownMate = -1;    // shortest mate the temporary register knows; < 1 none
    bool m_bSettingsApplied = false;
    bool m_bAllowThirteen = true; // the position allows the extra depth 13
};
TDepthLadder BuildDepthLadder(const TLadderInputs& inputs);

// ---- Pre-pass on precalculated data ----
enum class TRootFlagForm : uint8_t { Entry, Search };
// Two or more black officers and White's lone queen: with the queen lifted,
// the black pieces are walled in and White's are held by the pawns.
bool IsBlackBlockedWithQueenLifted(TChessboard& position);
// Sets or clears the consult-precalculated-data flag of the position.
void DecideRootPrecalculatedDataFlag(TChessboard& position, TRootFlagForm form);
// Tries to decide every White move of P from precalculated data and material
// rules; true when it did (the outputs are then the run's result).
bool RunMateSearchPrePass(TChessboard& P, uint16_t Q, uint16_t S, TMoveVector& foundMoves,
                          std::wstring& resultText, std::wstring& beyondText);
// White moves by key: 0 refuted, 1 mate at once, d the longest defence + 2.
using TPrePassTable = std::map<uint16_t, std::vector<TChessMove>>;
// The texts of a deciding pre-pass (texts of moves come from P).
void BuildPrePassTexts(const TPrePassTable& table, TChessboard& P, uint16_t Q, uint16_t S,
                       TMoveVector& foundMoves, std::wstring& resultText, std::wstring& beyondText);

// ---- Register and search stages ----
void RunMateSearchStages(TChessProblem& problem, TChessboard& P, const TChessboard* pRoot,
                         const TDepthLadder& ladder, uint8_t registerStage, uint8_t askHeuristics,
                         uint16_t searchFlags, uint8_t& found, TMoveVector& foundMoves,
                         std::wstring& resultText);
std::wstring FormatDepthGroupsText(const TDepthGroups& groups, bool omitDepthMarks);
void RemoveMoveTextFromDepthGroup(TDepthGroups& groups, const std::wstring& text, uint16_t depth);
std::wstring StripMoveTextSuffix(const std::wstring& text);
void SortFoundMovesByDepth(TMoveVector& foundMoves, const TFoundMoveDepths& depths);

// The moves on P in long notation with their marks; with `withQuality` the
// kind of each mate follows.
std::wstring FormatKeyMovesOn(const std::vector<TChessMove>& moves, TChessboard& P, bool withQuality);
