// The single rules of the special-heuristic cut-off test. Each rule looks at
// the position after a black reply (White to move) and says what it decided;
// TestSpecialHeuristicsCutOff runs them in their fixed order, stops at the
// first that decides, and does the nesting count and the log record.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

enum class ECutOffVerdict : uint8_t {
    Pass,     // the rule does not fire: the next rule is consulted
    Refutes,  // the reply defeats White under the heuristic (result 1)
    Proven,   // the reply defeats White for certain (result 2)
    Harmless, // the reply is harmless for White: end the test with 0 at once
};

// State of one cut-off test call, shared by its rules.
struct TCutOffCall {
    TChessMove* m_pReply = nullptr; // the reply in the caller's list (marks go there), or null
    bool m_bDoubtful = false;       // doubtful mark: the call ends with 255 when no rule fires
    int32_t m_nRecorded = 0;        // what the log records when the rule fires; the rule may overwrite
                                    // the frame's default (e.g. a queen judged by the promoted-piece rule)
};

namespace cut_off_rule {

// Guarded rules, in the order the test consults them.
ECutOffVerdict ThreeMovesToMate(TChessboard& position, TCutOffCall& call);
ECutOffVerdict SaveQueenOrRook(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLetFigureUnblock(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLetPromotedQueenMove(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLetPromotedFigureMove(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeyLine(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeyDiagonal(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLetBlackQueenCheckTwice(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLoseAnyFigures(TChessboard& position, TCutOffCall& call);
ECutOffVerdict AreKingsNear(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeepKingNearCorner(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeepKingOnTheEdge(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeepKingWithinExtEdge(TChessboard& position, TCutOffCall& call);
ECutOffVerdict AssertBlackKingSurrounded(TChessboard& position, TCutOffCall& call);
ECutOffVerdict CaptureKnight(TChessboard& position, TCutOffCall& call);
ECutOffVerdict KeyWhiteFigure(TChessboard& position, TCutOffCall& call);
ECutOffVerdict ReductionOrTriangles(TChessboard& position, TCutOffCall& call);
ECutOffVerdict DontLeaveMainDiagonal(TChessboard& position, TCutOffCall& call);
ECutOffVerdict SeaSnake(TChessboard& position, TCutOffCall& call);
ECutOffVerdict SweepingWhiteRook(TChessboard& position, TCutOffCall& call);
ECutOffVerdict OneColorPlay(TChessboard& position, TCutOffCall& call);

// The closing rules (mate out of reach with little material). They set
// call.m_nRecorded to the negative number of the rule that fired.
ECutOffVerdict ClosingRules(TChessboard& position, TCutOffCall& call);

} // namespace cut_off_rule
