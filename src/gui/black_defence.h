// Black's best defence from a position reached on the board.
#pragma once

#include <cstdint>

class TChessboard;

void BlackDefenceThreadProc();

// True when the position repeats an earlier one of its parent chain that
// was reached by reversible moves only (same squares and Black castling
// code, same side to move, within the analysed plies).
bool FindRepeatedEarlierPosition(const TChessboard& position);

// ---- Mutual exclusion of the two analysis threads ----
// The Black-defence thread and the mate-search thread never run at the same
// time, and neither starts while a found move is being played on the board
// (g_nMoveAnimations) or the window paints (g_nPaintingNesting). The check
// and the increment of the kind's counter (g_nBlackDefenceThreads or
// g_nMateSearchThreads) happen under one mutex.
enum class TAnalysisKind : uint8_t { BlackDefence, MateSearch };

// Enters when no thread of the other kind, no move animation and no painting
// runs; returns false (and changes nothing) otherwise.
bool TryEnterAnalysis(TAnalysisKind kind);
// Spins (yielding the processor, never sleeping) until TryEnterAnalysis
// succeeds.
void EnterAnalysis(TAnalysisKind kind);
// Leaves: lowers the kind's counter.
void LeaveAnalysis(TAnalysisKind kind);

// Scope form: enters on construction (blocking), leaves on destruction.
class TAnalysisGuard {
public:
    explicit TAnalysisGuard(TAnalysisKind kind) : m_kind(kind) { EnterAnalysis(kind); }
    ~TAnalysisGuard() { LeaveAnalysis(m_kind); }
    TAnalysisGuard(const TAnalysisGuard&) = delete;
    TAnalysisGuard& operator=(const TAnalysisGuard&) = delete;

private:
    TAnalysisKind m_kind;
};

// ---- Replies ranked when every reply loses ----
#include <string>
#include <vector>

#include "board/chess_types.h"

struct TAnnotatedMove;

// The ranking of the mated replies keeps them as defence candidates: the
// move, its text and the flag, 1 when White's only mating move after it is
// the threat passed in.
#include "problem/move_lists.h"

// The reply to show among two or more ranked replies (may move one entry to
// the front; afterwards the answer is the first entry's reply).
TChessMove ChooseShownReply(TChessboard& position, std::vector<TDefenceCandidate>& ranked);

// Queen promotion instead of an equally ranked minor promotion of the same
// pawn move, when that one is acceptable (not a mere threat, unless the
// first is one too); answers the first entry after the exchange.
TChessMove PreferQueenPromotionDefence(std::vector<TDefenceCandidate>& ranked);

// The thread's answer handed to the report.
struct TBlackDefenceAnswer {
    std::vector<TChessMove> m_moves;         // J: the first is played
    std::vector<TAnnotatedMove>* m_pEquivalent = nullptr; // Q
    std::vector<TAnnotatedMove>* m_pData = nullptr;       // D
    uint8_t m_nSeparator = 255;
    uint8_t m_nResult = 254;   // r
    int16_t m_shDataValue = -1; // v
    TChessMove m_single{};     // S
    bool m_bSingle = false;
    bool m_bOnlyAvoidsShortMate = false;
    bool m_bDecided = false;
    bool m_bFromRegister = false;
    bool m_bStopped = false;
};

class TChessProblem;
// Status text, board and messages of a finished Black-defence analysis.
// True when it started the next analysis of a main-variant run.
bool ReportBlackDefence(TChessProblem& problem, uint32_t number, TChessboard& position,
                        const TBlackDefenceAnswer& answer);
// The status text of the answer (the language of LanguageId).
std::wstring FormatBlackDefenceText(TChessboard& position, const TBlackDefenceAnswer& answer);

// Whether White mates in two moves (or, with 1 ply left, in one); a position
// with more plies is tested on a copy cut down to 3 plies.
bool IsMateInTwoBounded(TChessboard& p);
