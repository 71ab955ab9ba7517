// Per-piece terms of the main scoring loop: bishop, queen and knight moves.
#include "heuristics/pin_safe_step.h"
#include "search/board_scans.h"
#include "search/filter_piece_terms_shared.h"
#include "search/search_context.h"

using namespace piece_terms;

namespace {

// On the knight's file or rank, three squares away from it.
bool IsThreeFromKnight(int square, int knight) {
    const int df = std::abs(FileOf(square) - FileOf(knight)), dr = std::abs(RankOf(square) - RankOf(knight));
    return (df == 0 && dr == 3) || (dr == 0 && df == 3);
}

int EdgeTerm(int square) { return (g_aEdgeDistance[FileOf(square)] + g_aEdgeDistance[RankOf(square)]) / 2 + 1; }

// A black pawn diagonally above the square takes on it without leaving a pin line.
bool CanBlackPawnTakeOn(const TChessboard& b, int square) {
    if (!b.m_aPieceCounts[PC_BP] || RankOf(square) >= 6) return false;
    for (int df = -1; df <= 1; df += 2) {
        const int pf = FileOf(square) + df, pr = RankOf(square) + 1;
        if (!IsOnBoard(pf, pr)) continue;
        const int pawn = SquareOf(pf, pr);
        if (IsBlackPawnKind(b.m_aSquares[pawn]) && pin_safe::IsStepSafe(b, pawn, -df, -1, false)) return true;
    }
    return false;
}

// Drive the bishop or queen toward the black knight that is to be captured.
void ScoreKnightHunt(TNodeFilterFrame& f, TMainLoopMove& m) {
    const int from = FromSquare(m), to = ToSquare(m), knight = f.nKnightSquare;
    if (to == knight) {
        AddWeighted(m, -2);
    } else if (IsThreeFromKnight(to, knight)) {
        AddFine(m, -EdgeTerm(to));
        if (m.nBlackImmediateCapture > m.nCaptureValue && !CanBlackPawnTakeOn(*m.pChild, to))
            AddWeighted(m, int(m.nCaptureValue) - int(m.nBlackImmediateCapture));
    }
    // Leaving a square three from the knight counts for the capture too.
    if (IsThreeFromKnight(from, knight)) AddFine(m, EdgeTerm(from));
}

void ScoreBishopOrQueenMove(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    const uint8_t from = FromSquare(m), to = ToSquare(m);
    if (node.HasSpecialHeuristic(SH_CAPTUREKNIGHT) && node.m_aPieceCounts[PC_BN] &&
        !node.m_pContext->m_bCaptureKnightOnly && node.BlackKingEdgeDistance() >= 2) {
        // The hunt replaces the other bishop and queen terms, also while no
        // knight square is known.
        if (f.nKnightSquare < 64) ScoreKnightHunt(f, m);
        return;
    }

    if (f.bBlackKingInCorner || f.nBlackKingEdgeState == 0) {
        const int kf = node.m_nBlackKingFile, kr = node.m_nBlackKingRank;
        if (std::abs(m.nFromFile - kf) == std::abs(m.nFromRank - kr)) {
            if (std::abs(m.nToFile - kf) == std::abs(m.nToRank - kr)) AddWeighted(m, 1);
            else AddWeighted(m, f.bBlackKingInCorner ? 5 : 3);
            return;
        }
    }

    const int y = std::max(CentreDistance(m.nToRank), CentreDistance(m.nToFile)) -
                  std::max(CentreDistance(m.nFromRank), CentreDistance(m.nFromFile));
    uint8_t& nodeCount = f.nodeSquareCache[from];
    if (nodeCount == 255) nodeCount = CountFreeDiagonalSquaresForWhite(node, from);
    int x = y - FloorHalf(int(CountFreeDiagonalSquaresForWhite(child, to)) - int(nodeCount));
    if (f.bLockedPosition == 1) x /= 2;
    if (m.nPiece == WQ) {
        AddFine(m, x / 2);
        return;
    }
    AddFine(m, x);
    // A bishop that gets out toward the black king or into the inner board.
    if (node.CanWhiteBishopApproachBlackKing(from) || node.HasBishopInnerStep(from)) return;
    if (!child.CanWhiteBishopApproachBlackKing(to) && !child.HasBishopInnerStep(to)) return;
    if (!child.CanBlackTakeOnSquare(int8_t(m.nToFile), int8_t(m.nToRank))) AddWeighted(m, -1);
}

void ScoreKnightMove(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    const TChessboard& child = *m.pChild;
    const uint8_t from = FromSquare(m), to = ToSquare(m);
    const int king = node.BlackKingSquare();
    const bool heavy = HasWhiteRookOrQueen(node);
    int a = KingDistance(king, from) - KingDistance(king, to);
    if (!(m.nCaptureValue != 0 && f.winnableBlackPawns.Contains(to))) a *= heavy ? 8 : 7;

    const bool noPawnLists = f.winnableBlackPawns.m_nCount == 0 && f.otherBlackPawns.m_nCount == 0;
    if (!child.m_aPieceCounts[PC_BR] && !child.m_aPieceCounts[PC_BQ] && (noPawnLists || heavy)) AddFine(m, -a);
    else AddFine(m, -Sign(a));
    if (heavy) return;

    if (f.nBlackPassedPawn != 255 || !noPawnLists) {
        const int rating = m.pChild->RateWhiteKnightAgainstPawns(to, f.nBlackPassedPawn, f.winnableBlackPawns,
                                                                  f.otherBlackPawns);
        AddFine(m, 3 * (int(f.knightRatings[from]) - rating));
    }
    if (f.bBlackPawnRacesKnights && f.nBlackPassedPawn < 64) {
        const int d = KingDistance(from, f.nBlackPassedPawn);
        if (d >= 4) AddWeighted(m, KingDistance(to, f.nBlackPassedPawn) - d);
    }
}

} // namespace

EMainLoopStage ScoreBishopQueenKnightTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    if (m.nPiece == WN) ScoreKnightMove(node, f, m);
    else if ((m.nPiece & 0xC4) == 0x44) ScoreBishopOrQueenMove(node, f, m);
    return MLS_GO_ON;
}
