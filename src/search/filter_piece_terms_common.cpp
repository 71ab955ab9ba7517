// Terms of the main scoring loop that follow the piece terms for every
// moving piece: the one-colour walk, pawn sacrifices, the black bishop's
// colour, the set-up pawn file and the leading pawn.
#include "search/filter_piece_terms_shared.h"
#include "search/node_filter_predicates.h"
#include "search/search_context.h"

using namespace piece_terms;

namespace {

// Adjusts a move's score with a series of independent terms, run in turn by
// ScoreCommonTermsAfterPieceTerms, which returns MLS_GO_ON whatever they add. Each term leaves
// early when its material, flag or frame condition does not hold. They compare values stored in
// the frame for the node with the child board after the move, and negative amounts favour the
// move.
constexpr uint16_t kSearchFlagBishopColour = 0x10;
constexpr uint16_t kSearchFlagSetupPawnFile = 0x40;

// A black pawn on the file, on a rank from `rank` up to the 7th.
bool HasBlackPawnOnFileFromRank(const uint8_t* squares, int file, int rank) {
    // The two-file test asks for file + 1, which is 8 when its file is 7; that counts as no pawn.
    if (file < 0 || file > 7) return false;
    for (int r = std::max(rank, 0); r <= 6; ++r)
        if (IsBlackPawnKind(squares[SquareOf(file, r)])) return true;
    return false;
}

bool HasBlackPawnsOnBothFilesFromRank(const uint8_t* squares, int file, int rank) {
    return HasBlackPawnOnFileFromRank(squares, file, rank) && HasBlackPawnOnFileFromRank(squares, file + 1, rank);
}

void ScoreOneColourWalk(const TChessboard& node, const TNodeFilterFrame& f, TMainLoopMove& m) {
    if (!(node.m_nMoveRestriction & MR_MODE) || m.nPiece == WK || !f.bKingWalkMode || f.bOneColourTarget ||
        m.nCaptureValue != 0)
        return;
    AddKingWalkChange(f, m, DiffOrNone(m.nKingWalkAfter, f.nKingWalkBefore));
}

// Applies when Black can take the moved pawn, White keeps another pawn, and White has no officer
// or a single minor piece. A capture value of 1 gives -3.
void ScorePawnSacrifice(const TChessboard& node, const TNodeFilterFrame& f, TMainLoopMove& m) {
    if (m.nPiece != WP || m.nBlackImmediateCapture == 0 || f.bPromotionDecisive) return;
    const uint8_t* pc = node.m_aPieceCounts;
    if (pc[PC_WP] < 2) return;
    const int officers = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN];
    if (officers > 1 || (officers == 1 && pc[PC_WB] + pc[PC_WN] != 1)) return;
    if (m.pChild->DoesPawnSacrificeClearPromotion(ToSquare(m))) AddWeighted(m, -(m.nBlackImmediateCapture + 2));
}

void ScoreBlackBishopColour(const TChessboard& node, TMainLoopMove& m) {
    if (!(node.m_shSearchFlags & kSearchFlagBishopColour)) return;
    int bishop = -1;
    for (int s = 0; s < 64 && bishop < 0; ++s)
        if (node.m_aSquares[s] == BB) bishop = s;
    if (bishop < 0) return;
    const uint8_t to = ToSquare(m);
    if (SquareColour(to) != SquareColour(bishop)) {
        if (m.nPiece != WB) AddWeighted(m, -2);
        return;
    }
    AddWeighted(m, 1);
    // A pawn stopped on the bishop's colour by a piece in front gets 4 in all. The promotion test
    // must come first: on the last rank, to + 8 would lie beyond the board.
    if (m.nPiece == WP && m.pMove->PromotionKind() == 0 && node.m_aSquares[to + 8] != 0) AddWeighted(m, 3);
}

void ScoreSetupPawnFile(const TChessboard& node, TMainLoopMove& m) {
    if (!(node.m_shSearchFlags & kSearchFlagSetupPawnFile)) return;
    const int e = node.m_pContext->m_nPassedPawnsFile;
    if ((m.nToFile != e && m.nToFile != e + 1) || m.nToRank >= 7) return;
    const int r = m.nToRank == 6 ? 6 : m.nToRank + 1;
    if (!HasBlackPawnsOnBothFilesFromRank(node.m_aSquares, e, r)) return;
    if (m.nFromFile == e || m.nFromFile == e + 1) {
        // A piece already behind both pawns on these files gains nothing new. From rank 7 the
        // search range is empty, so coming down from there does count.
        const int rf = m.nFromRank == 7 ? 7 : m.nFromRank + 1;
        if (HasBlackPawnsOnBothFilesFromRank(node.m_aSquares, e, rf)) return;
    }
    AddFine(m, -22);
}

void ScoreLeadingPawnOnSeventh(const TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    const uint8_t leader = f.nLeadingWhitePawn, from = FromSquare(m), to = ToSquare(m);
    const int8_t pf = int8_t(f.nLeadingPawnFile), pr = 7;
    if (f.bPromotionSquareGuarded) {
        // The leader's square is treated as empty, so a rook behind the pawn also covers the
        // promotion square.
        const bool white = child.IsSquareAttackedByWhiteWithSquareEmptied(pf, pr, leader);
        if (white && !f.bPromotionSquareCovered) AddWeighted(m, -1);
        else if (!white && f.bPromotionSquareCovered) AddWeighted(m, 1);
        if (!f.bLeadingPawnAttacked && from != leader &&
            !child.IsSquareAttackedByBlackWithSquareEmptied(pf, pr, leader) &&
            (to == f.nPromotionSquareAttacker ||
             child.IsSquareAttackedByWhite(int8_t(m.nToFile), int8_t(m.nToRank))))
            AddWeighted(m, -2);
    }
    const bool blockerSteps = f.bLeadingPawnBlockedByOwn && from == leader + 8;
    if (!blockerSteps) return;
    const bool check = child.m_nBlackChecker != 255;
    // A positive balance counts as at least 5: a balance of 2 with check adds -6, and -7 in all
    // when the promotion square is unguarded.
    const int loss = m.nCaptureBalance >= 1 ? std::max(5, int(m.nCaptureBalance)) : 0;
    if (f.bPromotionSquareGuarded) {
        if (check) AddWeighted(m, -1 - loss);
    } else {
        AddWeighted(m, -1);
        if (check) AddWeighted(m, -1 - loss);
    }
}

void ScoreLoneWhitePawn(const TChessboard& node, const TNodeFilterFrame& f, TMainLoopMove& m) {
    if (node.m_aPieceCounts[PC_WP] != 1 || !f.bBlackKingFewNeighbours || !f.bLeadingPawnAttacked ||
        f.bLeadingPawnProtected || f.nLeadingWhitePawn >= 64)
        return;
    const TChessboard& child = *m.pChild;
    const bool own = FromSquare(m) == f.nLeadingWhitePawn;
    // The pawn is judged where it stands after the move. Stepping to a protected square that Black
    // does not attack earns both amounts, -7.
    const uint8_t s = own ? ToSquare(m) : f.nLeadingWhitePawn;
    const int8_t sf = int8_t(FileOf(s)), sr = int8_t(RankOf(s));
    if (child.IsSquareAttackedByWhite(sf, sr)) AddWeighted(m, -3);
    if (!child.IsSquareAttackedByBlack(sf, sr)) AddWeighted(m, own ? -4 : -1);
}

} // namespace

EMainLoopStage ScoreCommonTermsAfterPieceTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    ScoreOneColourWalk(node, f, m);
    ScorePawnSacrifice(node, f, m);
    ScoreBlackBishopColour(node, m);
    ScoreSetupPawnFile(node, m);
    // The callee takes leader + 8 as the promotion square, which holds only for a pawn on rank 6.
    if (f.nLeadingPawnRank == 6 && f.nLeadingWhitePawn < 64) ScoreLeadingPawnOnSeventh(f, m);
    ScoreLoneWhitePawn(node, f, m);
    return MLS_GO_ON;
}
