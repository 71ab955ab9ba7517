// The record of the per-move analysis of one White candidate: what Black's
// replies do against it within a short look-ahead. The caller prepares one
// record per move; the analysis fills the outputs.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/chess_types.h"

class TChessboard;

// Result codes of the analysis besides the plain survivor count.
enum : uint16_t {
    MA_UNPLAYABLE = 0xFFFF, // the move cannot be played
    MA_REPETITION = 127,    // the move repeats a position of the line
    MA_REFUTED = 96,        // + survivors before the refuting reply
    MA_CUT_OFF = 48,        // + survivors before the reply cut off
    MA_KNOWN_POSITION = 32, // the only survivor leads to a known position
};

struct TWhiteMoveAnalysis {
    // Inputs.
    TChessMove m_move; // from = to: White passes; also m_analysedMove
    // handed on to the white-move verdict; also m_bSkipSafeCheckTests
    uint8_t m_bNodeKingFlag;
    uint8_t m_nPromotingPawnSquare;  // white 7th-rank pawn that promotes safely, 0xFF none
    int16_t m_shKingControlScore;    // kept for the caller
    // Outputs.
    // position after the move (a stack slot); also m_pPositionAfterMove
    TChessboard* m_pChild;
    uint8_t m_bGivesCheck;
    uint8_t m_bMates;                // checks and Black has no legal reply
    uint8_t m_bIndirectCheck;        // double check, or not from the moved piece
    uint8_t m_bMaterialLoss;         // also m_bBlackWinsMaterial
    uint8_t m_bSacrificeAccepted;    // also m_bBlackCounterChance
    uint8_t m_bRefuted;
    uint8_t m_bCutOff;
    uint8_t m_bRepetition;
    uint8_t m_bAllRepliesAllowPromotion;
    uint8_t m_bForcingCheckLine;
    TChessMove m_survivingReply;
    uint8_t m_nReplies;
    uint8_t m_nPromotionReplies;
    uint8_t m_nSafePromotionReplies;
    uint8_t m_nPawnReplies;
    uint8_t m_nKingReplies;
    uint8_t m_nKingToEdgeReplies;
    uint8_t m_nCapturesOfMovedPiece;
    uint8_t m_nDistantCapturesOfMovedPiece;
    uint16_t m_shCutOffCount;
    uint8_t m_nGuardedPawnReplies;
    uint8_t m_nWatchedFigureEscapes;
    uint8_t m_nSweepingRookMates;
    uint8_t m_nSweepingRookTargets;
    uint8_t m_bPieceCheckReply;
    uint8_t m_bCheckReply;
    uint8_t m_bSafeCheckReply;
    uint8_t m_nStrongOfficerReplies;
    uint8_t m_bPawnBreakthrough;
    uint8_t m_bOnlyReplyUnblocks;
    TSquareList m_pawnChain;
    uint8_t m_nOfficerCaptureReplies;
    uint8_t m_nUnpinnedWhitePieces;
    uint8_t m_bPromotingPawnTaken;
    uint8_t m_bPromotingPawnStopped;
    uint8_t m_bCheckingQueenWon;
    int16_t m_shMinReplyControl;        // in/out: the caller sets 0x7FFF; the smallest control
                                        // score after a surviving reply (nothing reads it yet)
    int16_t m_shMinCaptureReplyControl; // in/out: the caller sets 0x7FFF; the smallest control
                                        // score after a surviving reply that takes the moved piece
    uint8_t m_bRegisterMate;
    // A request to keep the move and these bytes in the problem's zugzwang
    // move map, which the root filter forwards; no analysis step makes one.
    uint8_t m_bRecordRequest;
    std::array<uint8_t, 24> m_aRecordPart;
    // The answer positions of the move, which the root filter gathers to find
    // answers that several root moves share; no analysis step lists any.
    const std::array<uint8_t, 64>* m_pAnswerEntries;
    uint8_t m_nAnswerEntries;

    // Every field zero, the inputs set, both running minima at 0x7FFF. The
    // promoting-pawn square defaults to 0xFF, not zero: zero is a1, which the
    // reply analysis would read as a pawn square.
    void Prepare(const TChessMove& move, uint8_t promotingPawnSquare = kNoSquare, uint8_t nodeKingFlag = 0,
                 int16_t kingControlScore = 0) {
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        m_move = move;
        m_nPromotingPawnSquare = promotingPawnSquare;
        m_bNodeKingFlag = nodeKingFlag;
        m_shKingControlScore = kingControlScore;
        m_shMinReplyControl = 0x7FFF;
        m_shMinCaptureReplyControl = 0x7FFF;
    }
};
static_assert(std::is_trivially_copyable_v<TWhiteMoveAnalysis>);
// The node move filter's name for the same record.
using TMoveAnalysis = TWhiteMoveAnalysis;
