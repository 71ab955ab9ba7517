// Lone white queen against Black's runaway pawn and one minor piece, and the
// two-rook attack along the black king's edge.
#include <cstdlib>

#include "search/filter_late_terms.h"

#include "board/piece_scans.h"

namespace {

int8_t F8(int s) { return int8_t(FileOf(s)); }
int8_t R8(int s) { return int8_t(RankOf(s)); }

bool WhiteAttacks(const TChessboard& b, int s) { return b.IsSquareAttackedByWhite(F8(s), R8(s)); }
bool BlackPieceAttacks(const TChessboard& b, int s) { return b.IsSquareAttackedByBlackExceptKing(F8(s), R8(s)); }

// The runaway pawn on p: the queen's own moves for or against it.
void ScoreQueenAgainstRunawayPawn(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    const uint8_t s = f.nRunawayPawnStopSquare;
    if (s >= 56 || m.nPiece != WQ) return;
    const uint8_t p = uint8_t(s + 8);
    const uint8_t from = m.pMove->m_nFrom, to = m.pMove->m_nTo;
    TChessboard& after = *m.pChild;
    const uint8_t bk = after.BlackKingSquare();
    if (from == s) {
        if (to != p) AddWeighted(m, 1);
        return;
    }
    const bool kingHoldsPawn = KingDistance(bk, p) == 1 && !WhiteAttacks(after, p);
    if (to == p) {
        if (f.bRunawayPawnUndefended && !kingHoldsPawn && !BlackPieceAttacks(after, p)) AddWeighted(m, -5);
    } else if (!f.bRunawayPawnWinnable && f.bRunawayPawnUndefended && !kingHoldsPawn) {
        const bool check = after.m_nBlackChecker == to || after.m_nBlackChecker == 64;
        const bool kingTakes = KingDistance(bk, to) == 1 && !WhiteAttacks(after, to);
        if (check && AreAligned(to, p) && node.IsLineBetweenEmpty(to, p) &&
            !BlackPieceAttacks(after, p) && !BlackPieceAttacks(after, to) && !kingTakes &&
            !after.CanBlackSavePiece(F8(p), R8(p))) {
            AddWeighted(m, -4);
            if (f.otherBlackPawns.m_nCount >= 3) AddWeighted(m, -2);
        }
    }
    // Closing in on the stop square counts whether or not the pawn itself can be won.
    if (to == s) {
        AddWeighted(m, -3);
    } else if (to != p && AreAligned(to, s) && after.IsLineBetweenEmpty(to, s) &&
               !after.DoesQueenBlockStalemateFrom(F8(p), R8(p), to)) {
        AddWeighted(m, -2);
    }
}

// The undefended minor piece on `minor` counts as won after the move.
bool IsMinorPieceWon(TChessboard& after, uint8_t minor) {
    // Not the bare queen entry: an invalid table keeps a stale square there.
    const uint8_t q = WhiteQueenSquare(after), c = after.m_nBlackChecker,
                  bk = after.BlackKingSquare();
    if (q >= 64) return false;
    const bool byCheck = q == c && AreAligned(q, minor);
    const bool checkAndAttack = c != kNoSquare && WhiteAttacks(after, minor);
    const uint8_t kind = after.m_aSquares[q] & 0x1F;
    const bool byPin = (kind == PK_QUEEN || kind == PK_ROOK || kind == PK_BISHOP) && after.DoesPiecePinBlackPieceToKing(q);
    if (!byCheck && !checkAndAttack && !byPin) return false;
    if (c == kNoSquare || c == q) {
        if (KingDistance(bk, q) == 1 && !WhiteAttacks(after, q)) return false;
        uint8_t taker = kNoSquare;
        if (after.FindUnpinnedBlackAttackerExceptKing(F8(q), R8(q), &taker)) return false;
    } else if (KingDistance(bk, q) == 1 && !after.IsSquareAttackedByWhiteWithSquareEmptied(F8(q), R8(q), bk)) {
        return false;
    }
    return !after.CanBlackSavePiece(F8(minor), R8(minor));
}

} // namespace

void ScoreLoneQueenTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    ScoreQueenAgainstRunawayPawn(node, f, m);
    TChessboard& after = *m.pChild;
    const uint8_t minor = f.nBlackMinorSquare, to = m.pMove->m_nTo;
    const bool deep = node.m_shPliesLeft >= 17;
    if (minor >= 64) {
        if (!deep) return;
    } else if (f.bBlackMinorUndefended && to == minor) {
        // Taking the piece is its whole term.
        AddWeighted(m, -7);
    } else {
        if (f.bBlackMinorUndefended && IsMinorPieceWon(after, minor)) AddWeighted(m, -5);
        const bool bishop = node.m_aSquares[minor] == BB;
        if (bishop && KingDistance(after.WhiteKingSquare(), after.BlackKingSquare()) < 4 && node.m_shPliesLeft >= 19 &&
            after.DoesCheckDriveKingToEdge())
            AddFine(m, -2);
        if (!deep) return;
        if (f.nBishopZoneDistanceBefore >= 8 && to != minor && bishop && m.nBishopZoneDistanceAfter < 5 &&
            (!f.bKingWalkMode || m.nKingWalkAfter >= f.nKingWalkBefore))
            AddFine(m, 18);
    }
    // The black king's region after the move.
    if ((node.m_aSquares[to] & 0x1F) >= PK_BISHOP || f.nKingWalkBefore >= 32) return;
    if (m.nPiece == WP && KingDistance(to, after.BlackKingSquare()) >= 3) return;
    const int d = int(after.GetBlackKingRegionWidth()) - int(f.nRegionWidthBefore);
    if (f.bKingWalkMode || f.bWhiteCheckCapture || f.bQueenApproachMode ||
        (d < 0 && m.nBishopZoneDistanceAfter < f.nBishopZoneDistanceBefore))
        AddFine(m, d);
    else
        AddWeighted(m, d);
}

namespace {

// The first two rooks of the piece table share a line. An invalid table (three
// knights, two bishops on one colour) is not written at set-up, so its rook
// entries are stale squares and would give a wrong term: scan the board then.
int RooksShareLine(const TChessboard& b) {
    uint8_t r[2] = {kNoSquare, kNoSquare};
    if (b.m_bPieceSquaresValid) {
        r[0] = b.m_aWhitePieceSquares[WPS_ROOK1];
        r[1] = b.m_aWhitePieceSquares[WPS_ROOK2];
    } else {
        int n = 0;
        for (uint8_t s = 0; s < 64 && n < 2; ++s)
            if (b.m_aSquares[s] == WR) r[n++] = s;
    }
    return r[0] < 64 && r[1] < 64 && AreOnFileOrRank(r[0], r[1]) ? 1 : 0;
}

} // namespace

void ScoreRookPairTerm(TChessboard& node, TNodeFilterFrame&, TMainLoopMove& m) {
    if (!node.HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE) || m.nPiece != WR) return;
    if (node.m_aPieceCounts[PC_WR] != 2 || node.m_aPieceCounts[PC_WQ] != 0) return;
    const TChessboard& after = *m.pChild;
    const uint8_t a = node.IsMoreThanOneAlongBlackKingEdge(m.pMove->m_nFrom);
    const uint8_t b = after.IsMoreThanTwoAlongBlackKingEdge(m.pMove->m_nTo);
    if (a == 255 || b == 255) return;
    const int t = (RooksShareLine(after) - RooksShareLine(node)) + (int(b) - int(a));
    if (t > 0) AddWeighted(m, -4);
    if (t < 0) AddWeighted(m, 4);
}
