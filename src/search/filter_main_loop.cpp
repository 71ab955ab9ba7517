// The main scoring loop of the node move filter: every candidate is played on
// the node's ply-stack slot, scored by the stages in their order and the list
// sorted by the signed score byte; refused moves end up behind the count.
#include "search/filter_main_loop.h"

#include <algorithm>

#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "search/search_context.h"

namespace main_loop {

int8_t AssembleScoreByte(int8_t weighted, uint8_t fine, uint8_t offset, bool tablebaseRanks, uint8_t rank) {
    const int8_t f = int8_t(uint8_t(fine + offset));
    int x = int(f) + 4 * int(weighted);
    if (tablebaseRanks && rank != 0xFF) x += int(rank) - 5;
    if (x < -127) return -127;
    return int8_t(std::min(x, 125));
}

uint8_t CapKeptMoves(uint8_t kept, TSpecialHeuristics heuristics) {
    if (!(heuristics & SH_SKIPWORSTWHITEMOVES) || kept < 25) return kept;
    return uint8_t(std::max(25, 4 * int(kept) / 5));
}

bool IsStopForEveryThread(TChessProblem& problem) {
    if (problem.m_nRunState.load(std::memory_order_relaxed) != RS_STOP ||
        problem.m_nStopTargetId.load(std::memory_order_relaxed) != -1)
        return false;
    problem.LockRunState();
    const bool stop = problem.m_nRunState.load() > RS_HAND_OVER && problem.m_nStopTargetId.load() == -1;
    problem.UnlockRunState();
    return stop;
}

uint8_t PieceValue(uint8_t code) {
    return g_aPieceValue[code & 0x1F];
}

} // namespace main_loop

namespace {

using namespace main_loop;

// Refused moves must stay strictly above every kept move, also after the
// exit's decrement: a kept move never carries the refused mark.
void KeepBelowRefusedMark(TChessMove& move) {
    if (move.m_nScore > kRepetitionScore) move.m_nScore = kRepetitionScore;
}

} // namespace

int RunFilterMainLoop(TChessboard& node, TNodeFilterFrame& f) {
    const uint8_t count = f.nMoves;
    TChessMove* const moves = f.pMoves;
    if (count == 0 || !moves) return 0;
    // No context, no ply stack to play the moves on (a null read otherwise).
    if (!node.m_pContext) return count;
    ComputeMainLoopNodeFeatures(node, f);

    TChessboard* const child = &node.m_pContext->m_aBoardStack[node.m_shPliesLeft];
    bool restarted = false;
    f.nKeptMoves = count;
    for (int i = 0; i < count; ++i) {
        // A position outside a problem has no run state to read (a null read
        // otherwise); every search position has one.
        if (node.m_pProblem && IsStopForEveryThread(*node.m_pProblem)) return count;

        TMainLoopMove m;
        TChessMove& move = moves[i];
        m.pMove = &move;
        m.pChild = child;
        m.nIndex = uint8_t(i);
        m.nPiece = node.m_aSquares[move.m_nFrom & 63];
        m.nFromFile = uint8_t(FileOf(move.m_nFrom));
        m.nFromRank = uint8_t(RankOf(move.m_nFrom));
        m.nToFile = uint8_t(FileOf(move.m_nTo));
        m.nToRank = uint8_t(RankOf(move.m_nTo));

        *child = node;
        child->m_pParent = &node;
        if (!child->MakeWhiteMove(move)) {
            move.m_nScore = kRefusedScore;
            --f.nKeptMoves;
            continue;
        }
        if (ScoreDecisiveVerdicts(node, f, m)) {
            KeepBelowRefusedMark(move);
            continue;
        }

        EMainLoopStage stage = ScoreCaptureTerms(node, f, m);
        if (stage == MLS_GO_ON) stage = ScoreMaterialAndCommonTerms(node, f, m);
        if (stage == MLS_GO_ON) stage = ScoreBishopQueenKnightTerms(node, f, m);
        if (stage == MLS_GO_ON) stage = ScorePawnRookKingTerms(node, f, m);
        if (stage == MLS_GO_ON) stage = ScoreCommonTermsAfterPieceTerms(node, f, m);
        if (stage == MLS_GO_ON) stage = ScoreLateMainLoopTerms(node, f, m);
        if (stage == MLS_RESTART) {
            // One restart per call: every move is scored again from the first.
            if (!restarted) {
                restarted = true;
                f.nKeptMoves = count;
                i = -1;
                continue;
            }
            stage = MLS_ASSEMBLE;
        }
        if (stage != MLS_DONE) {
            const uint8_t rank = f.aTablebaseRanks[uint8_t(i)];
            move.m_nScore =
                AssembleScoreByte(m.nWeightedScore, m.nFineScore, f.nIndicationOffset, f.bTablebaseRanks, rank);
        }
        KeepBelowRefusedMark(move);
    }

    if (f.nIndicationOffset != 0 && !f.bIndicationDecided && !f.bTablebaseRanks) {
        // -128 stays: one lower wraps to the refused mark 127 and the kept move
        // would sort behind the count.
        for (int i = 0; i < count; ++i)
            if (moves[i].m_nScore != -128) --moves[i].m_nScore;
    }
    std::sort(moves, moves + count,
              [](const TChessMove& a, const TChessMove& b) { return CompareMovesBySignedScore(a, b) < 0; });
    f.nKeptMoves = CapKeptMoves(f.nKeptMoves, node.m_nSpecialHeuristics);
    return f.nKeptMoves;
}
