// Per-piece terms of the main scoring loop: pawn and king moves (a rook
// move has no term of its own here).
#include "search/filter_piece_terms_shared.h"
#include "search/node_filter_predicates.h"

using namespace piece_terms;

namespace {

// Adds the pawn and king terms to a candidate move's two accumulators, a weighted one and a fine
// one; ScoreKingTargets sets one weighted point against four fine ones. Promotions and steps
// towards the black king add negative amounts. ScorePawnRookKingTerms picks the branch by the
// moving piece. A king move goes to the rook-pawn pattern alone, or to the check-escape term where
// it applies and then the target term. The code reads the frame values of the pre-loop pass, so
// that pass must have run for this node, and it looks at both the node's board and the child board
// after the move.
constexpr uint16_t kSearchFlagPawnRace = 0x10;
// With this bit set, the plain approach to the black king is booked as fine points instead of
// weighted ones.
constexpr uint16_t kSearchFlagFineKingWalk = 0x100;

// Ranks count from 0. A push that already earned the leader bonus, or one with a nonzero immediate
// black capture, leaves here without any pawn term.
void ScorePawnMove(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    const uint8_t from = FromSquare(m), to = ToSquare(m);
    if (from == f.nLeadingWhitePawn && m.bLeaderPushBonus) return;
    if (m.nBlackImmediateCapture != 0) return;
    // From rank 6 each pawn move promotes: -3 for any piece, -8 in sum for a queen, and -9 when
    // the reply test below also succeeds.
    if (m.nFromRank == 6) {
        AddWeighted(m, -3);
        if (m.pMove->PromotionKind() == PK_QUEEN) {
            AddWeighted(m, -5);
            // The reply test runs only with more plies left than this bound; the comparison stands
            // first, so shallower nodes skip the call.
            const int bound = node.m_nRootKind == 2 ? 13 : 5;
            if (node.m_shPliesLeft > bound &&
                child.DoAllBlackRepliesLoseQuickly(5, 0, uint8_t(node.BlackKingEdgeDistance())))
                AddWeighted(m, -1);
        }
        return;
    }
    // Too far to promote in the moves left: nothing to gain from the push.
    if ((node.m_shPliesLeft + 1) / 2 < 7 - m.nFromRank) return;
    // Asked on the child, where the pawn already stands on its new square.
    const bool unstoppable =
        child.IsUnstoppableWhitePawn(0, int8_t(m.nFromRank), int8_t(m.nToFile), int8_t(m.nToRank));
    const bool slow = (node.m_shSearchFlags & kSearchFlagPawnRace) != 0;
    if (unstoppable) {
        // n is the weighted part and s the fine part; s shrinks as the pawn advances, from 4 on
        // rank 2 to 0 on rank 6.
        int n = (slow || f.bBlackPawnRacesKnights) ? -2 : -5;
        int s = 6 - m.nToRank;
        const int p = 7 - m.nFromRank;
        // Black's king is measured to the promotion square against the pawn's distance before the
        // move. A push from rank 4 to rank 5 has p = 3 and s = 1; with the king 5 away the margin
        // is 2 and s becomes -1, with the king 4 away the margin is 1 and s becomes 0.
        const int k = KingDistance(node.BlackKingSquare(), SquareOf(m.nToFile, 7));
        if (p < k) {
            if (k - p == 1) {
                s -= 1;
                if (from == f.nLeadingWhitePawn && !node.HasFartherPassedPawnOnRank(from)) n -= 1;
            } else {
                s -= 2;
            }
        }
        if (!f.bBlackPawnRacesKnights && !node.HasPassedWhitePawnAbove(from) &&
            node.DoesPawnFaceWinnableBlackPawn(from, to))
            n -= 1;
        // Up to square 39, the end of rank 4, the whole bonus shrinks to fine points: n = -5 and s
        // = 2 give -18 / 4 = -4, since the division drops the fraction.
        if (f.bWhiteCheckCapture && to <= 39) {
            AddFine(m, (4 * n + s) / 4);
        } else {
            AddWeighted(m, n);
            AddFine(m, s);
        }
    } else {
        // A pawn that can be stopped still earns a little, and -2 needs at least rank 4 and the
        // race flag clear.
        AddWeighted(m, (slow || m.nToRank <= 3) ? -1 : -2);
    }
    // The single step from the start rank pays a small fine surcharge; comparing the files leaves
    // captures out.
    if (m.nFromRank == 1 && m.nToRank == 2 && m.nFromFile == m.nToFile) AddFine(m, unstoppable ? 2 : 1);
    if (f.bBlackPawnRace) {
        // White's king must be strictly nearer to the pawn's new square, or both kings must stand
        // next to it. Distances 2 and 3 earn the bonus, 2 and 2 do not.
        const int dw = KingDistance(to, node.WhiteKingSquare()), db = KingDistance(to, node.BlackKingSquare());
        if (dw < db || (dw == 1 && db == 1)) AddFine(m, -6);
    }
}

// The king keeps to the window of files the two rook pawns bound.
void ScoreRookPawnPatternKingMove(const TChessboard& node, const TNodeFilterFrame& f, TMainLoopMove& m) {
    // The pattern counts only while White's king is on a lower rank than Black's; otherwise the
    // move gets no king term at all.
    if (node.m_nWhiteKingRank >= node.m_nBlackKingRank) return;
    const uint8_t from = FromSquare(m), to = ToSquare(m);
    // Read from the node's board, where the target square still holds what the king would take.
    const bool capture = node.m_aSquares[to] != 0 && from != to;
    if (capture && (m.nToFile == f.rookPawnFiles[0] || m.nToFile == f.rookPawnFiles[1])) AddWeighted(m, -4);
    // The two files may come in either order.
    const int lo = std::min(f.rookPawnFiles[0], f.rookPawnFiles[1]);
    const int hi = std::max(f.rookPawnFiles[0], f.rookPawnFiles[1]);
    // Leaving the window costs 3, or 1 while Black's king stays more than two ranks above the
    // target. With that king on rank 6, a step to rank 3 costs 1 and a step to rank 4 costs 3.
    if (m.nToFile < lo || m.nToFile > hi) AddWeighted(m, node.m_nBlackKingRank > m.nToRank + 2 ? 1 : 3);
    else AddWeighted(m, -2);
    // This adds to the terms above: a capture on a bounding file, next to the black king's file,
    // comes to -4 - 2 - 2 = -8.
    if (std::abs(m.nToFile - node.m_nBlackKingFile) <= 1) AddWeighted(m, -2);
}

// Can the checking rook on `rook` use the corner to check the king on `king`
// again: its way there and on to the king is open, and Black holds the corner.
bool IsRecheckCornerUsable(TChessboard& child, int rook, int corner, int king) {
    // A corner equal to the king's square means rook and king already share a line, so there is no
    // corner to turn.
    if (corner == king || child.m_aSquares[corner] & BLACK) return false;
    if (!child.IsLineBetweenEmpty(uint8_t(rook), uint8_t(corner))) return false;
    if (!child.IsLineBetweenEmpty(uint8_t(corner), uint8_t(king))) return false;
    const int8_t cf = int8_t(FileOf(corner)), cr = int8_t(RankOf(corner));
    uint8_t white[32], black[32];
    const int a = child.ListWhiteAttackersWithXRays(cf, cr, white);
    const int b = child.ListBlackAttackersWithXRays(cf, cr, black);
    const bool kingAlone = a == 1 && (white[0] & 63) == king;
    // The rook itself counts among Black's attackers. If the king alone guards the corner, two
    // black attackers are enough, because the king may not take a defended rook; with two white
    // attackers Black needs four.
    if (a == 0 || a < b - 1 || (kingAlone && a < b)) return true;
    const uint8_t* pc = child.m_aPieceCounts;
    // One exception remains for a king that is the corner's sole guard and stands beside it, when
    // Black has no men but king and rooks.
    if (!kingAlone || (child.m_shStateFlags & STF_EDGE_DISTANCE) || KingDistance(king, corner) != 1 || pc[PC_BP] ||
        pc[PC_BQ] || pc[PC_BB] || pc[PC_BN])
        return false;
    // The king takes the rook there: does the black king then lose its last flight?
    const TChessboard saved = child;
    // Plays the rook to the corner and the king's capture there directly on the child, which is
    // the move's own board; the copy taken before must be put back.
    child.m_aSquares[king] = 0;
    child.m_aSquares[corner] = WK;
    child.m_nWhiteKingFile = cf;
    child.m_nWhiteKingRank = cr;
    child.m_aSquares[rook] = 0;
    // The squares were edited by hand, so the piece-square list no longer matches them.
    child.m_bPieceSquaresValid = 0;
    const bool usable = !child.HasFlightSquareFrom(child.m_nBlackKingFile, child.m_nBlackKingRank);
    child = saved;
    return usable;
}

// Called when a rook gives the check and Black has no queen, bishop or knight. Taking that rook,
// or answering with check to Black, settles the term before the corners are looked at.
void ScoreRookCheckEscape(const TChessboard& node, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    const int rook = node.m_nWhiteChecker, to = ToSquare(m);
    if (to == rook) {
        AddFine(m, -1);
        return;
    }
    if (child.m_nBlackChecker != 255) {
        AddWeighted(m, -1);
        return;
    }
    int usable = 0;
    // Rook and king are opposite corners of a rectangle, and the rook can check again from the
    // other two. A rook on file 0, rank 4 against a king going to file 3, rank 6 gives file 0,
    // rank 6 and file 3, rank 4. One usable corner leaves the score as it is.
    if (IsRecheckCornerUsable(child, rook, SquareOf(FileOf(rook), m.nToRank), to)) ++usable;
    if (IsRecheckCornerUsable(child, rook, SquareOf(m.nToFile, RankOf(rook)), to)) ++usable;
    if (usable == 0) AddFine(m, -3);
    else if (usable == 2) AddFine(m, 1);
}

// White's pieces and Black's heavy material call for the fine (V1) or the
// weighted (V2) walk.
bool PassesWalkMaterialTest(TChessboard& node) {
    const uint8_t* pc = node.m_aPieceCounts;
    const int o = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN];
    const int blackOfficers = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN];
    // One black officer is discounted unless Black has two heavy pieces: a rook and two knights
    // count 2, two rooks and a bishop count 3.
    const int b = blackOfficers - (pc[PC_BR] + pc[PC_BQ] < 2 ? 1 : 0);
    if (o == 1) return true;
    if (o == 2 && ((!pc[PC_WQ] && !pc[PC_WR]) || b >= 3)) return true;
    if (node.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && blackOfficers && node.CountBlackPawnsNearPromotion(true) >= 3)
        return true;
    // Counted at 3, 5 and 9 points, a rook with two minor pieces just reaches 11, while a rook
    // with one stops at 8.
    if (3 * (pc[PC_BB] + pc[PC_BN]) + 5 * pc[PC_BR] + 9 * pc[PC_BQ] < 11) return false;
    const int free = node.CountBlackFreePieceMaterial();
    // The white weights are three times 5, 9 and 3, so halving asks Black for one and a half times
    // White's officers: against two white rooks, 15 points.
    if (free < 11 || free < (15 * pc[PC_WR] + 27 * pc[PC_WQ] + 9 * (pc[PC_WB] + pc[PC_WN])) / 2) return false;
    const uint8_t king = node.BlackKingSquare();
    const uint8_t code = node.m_aSquares[king];
    // The king is lifted so that lines through its square are open while flights are counted, then
    // put back because this is the caller's board.
    node.m_aSquares[king] = 0;
    const int flights = node.CountBlackKingFlightSquares();
    node.m_aSquares[king] = code;
    return flights >= 3;
}

// The order of the tests decides: a checker coded BR or higher wins over a passed pawn that can be
// hunted down, and that pawn wins over the rest. The test against 64 keeps the "no pawn" value 255
// out of the array index.
bool UsesFineWalk(TChessboard& node, const TNodeFilterFrame& f) {
    if (f.nWhiteCheckerPiece >= BR) return true;
    if (f.nBlackPassedPawn < 64 && f.blackPawnHuntResult[f.nBlackPassedPawn]) return false;
    if (f.bBlackKingFewNeighbours || f.bBlackPawnRace) return true;
    if (!PassesWalkMaterialTest(node)) return false;
    return f.otherBlackPawns.m_nCount != 0;
}

void ScoreKingTargets(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& child = *m.pChild;
    const uint8_t to = ToSquare(m);
    const int8_t tf = int8_t(m.nToFile), tr = int8_t(m.nToRank);

    if (f.bPawnEnding && f.looseBlackPawns.m_nCount) {
        // Each code packs two measures: the high four bits go to the weighted score and the low
        // four to the fine one. Moving from 0x35 to 0x23 gives -1 weighted and -2 fine.
        const int c = NearestListSquareCode(tf, tr, f.looseBlackPawns), c0 = f.nLooseBlackPawnKey;
        AddWeighted(m, (c >> 4) - (c0 >> 4));
        AddFine(m, (c & 15) - (c0 & 15));
        const bool lastStepIn = (c >> 4) < (c0 >> 4) && (c0 >> 4) == (f.nLooseBlackPawnKingKey >> 4) - 1;
        // Only the direction of change towards White's own pawns counts, one fine point at most,
        // and not on the last step in.
        if (!lastStepIn) AddFine(m, Sign(int(FarthestListSquareCode(tf, tr, f.looseWhitePawns)) - f.nLooseWhitePawnKey));
        return;
    }
    if (f.nBlackPassedPawn < 64 && f.bBlackPawnUnstoppable && !f.blackPawnHuntResult[f.nBlackPassedPawn]) return;
    if (f.bLockedPosition == 1 || f.bRookAgainstPawnsPattern) return;

    // Serves twice: as the whole term in king-walk mode, and further down as a check on the plain
    // distances.
    const int d = DiffOrNone(m.nKingWalkAfter, f.nKingWalkBefore);
    if (f.bKingWalkMode) {
        AddKingWalkChange(f, m, d);
        return;
    }

    const int bk = node.BlackKingSquare();
    int K = KingDistance(to, bk), M = ManhattanDistance(to, bk);
    if (m.nCaptureValue != 0 && !m.bCaptureRisk && m.nBlackImmediateCapture == 0) {
        uint8_t helper = 0;
        // The king gets credit for the capture only if no other unpinned white piece attacks the
        // square; when White is in check that question is skipped.
        if (node.m_nWhiteChecker != 255 || !node.FindUnpinnedWhiteAttackerExceptKing(tf, tr, &helper)) {
            int lowest = -1;
            for (int i = 0; i < f.classifiedBlackPawns.m_nCount; ++i) {
                const uint8_t s = f.classifiedBlackPawns.m_aSquares[i];
                if (IsBlackPawnKind(child.m_aSquares[s]) && (lowest < 0 || RankOf(s) < lowest)) lowest = RankOf(s);
            }
            const bool pawnBelow = m.nCaptureValue < 3 && f.classifiedBlackPawns.m_nCount && lowest < tr;
            if (!pawnBelow) {
                // The capture is scored as a diagonal step nearer to the black king, wherever the
                // king really goes.
                K = f.nKingsDistance - 1;
                M = f.nKingsManhattan - 2;
            }
        }
    }

    const int Kd = f.nKingsDistance, Km = f.nKingsManhattan;
    // Going from distances 4 and 7 to 3 and 5 gives 3 - 1 - 4 = -2. A step that improves only the
    // second by one gives 0, because the half is dropped.
    const int toward = K - (Km - M) / 2 - Kd;
    int w = 0, fine = 0;
    if (UsesFineWalk(node, f)) {
        fine = toward;
    } else {
        const uint8_t* pc = node.m_aPieceCounts;
        const int blackOfficers = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN];
        if (f.bPromotionDecisive || (blackOfficers >= 2 && pc[PC_WQ] && pc[PC_WP])) {
            w = toward;
        } else {
            // For the same step e is -1: the weighted form gives 5 - 2 - 7 = -4, the fine form -5
            // - 5 = -10.
            const int e = K - Kd;
            if (node.m_shSearchFlags & kSearchFlagFineKingWalk) fine = 5 * e + (5 * M - 5 * Km) / 2;
            else w = M + 2 * e - Km;
        }
    }
    // The walking distance knows the way round obstacles: trust it when the two disagree.
    if (node.m_shPliesLeft >= 17) {
        // A zero on either side is no disagreement and leaves the distance term standing.
        const int c = fine + 4 * w;
        if (c != 0 && d != 0 && Sign(c) != Sign(d)) {
            w = d;
            fine = 0;
        }
    }
    // Far from the horizon, a strong pull is dropped when three black pawns lie in the box and the
    // king's route is at least two steps longer than the straight distance. The limit is strict: w
    // = -2 alone gives -8 and stays, w = -3 gives -12.
    if (node.m_shPliesLeft >= 23 && fine + 4 * w < -8 && CountBlackPawnsInBox(child.m_aSquares, to) >= 3 &&
        child.GetWhiteKingRouteLength() >= KingDistance(child.WhiteKingSquare(), child.BlackKingSquare()) + 2) {
        w = 0;
        fine = 0;
    }
    AddWeighted(m, w);
    AddFine(m, fine);
    AddFine(m, Sign(int(f.nBlackPiecesNearWhiteKing) - int(CountBlackPiecesAround(node.m_aSquares, tf, tr))));
}

// Outside the rook-pawn pattern, the escape term and the target term add up on the same move.
void ScoreKingMove(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    if (f.bRookPawnPattern) {
        ScoreRookPawnPatternKingMove(node, f, m);
        return;
    }
    const uint8_t* pc = node.m_aPieceCounts;
    if (node.m_nWhiteChecker < 64 && f.nWhiteCheckerPiece == BR && !pc[PC_BQ] && !pc[PC_BB] && !pc[PC_BN])
        ScoreRookCheckEscape(node, m);
    ScoreKingTargets(node, f, m);
}

} // namespace

// Whatever the piece, the answer is MLS_GO_ON; these terms change scores and do not end the move's
// handling.
EMainLoopStage ScorePawnRookKingTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    if (m.nPiece == WP) ScorePawnMove(node, f, m);
    else if (m.nPiece == WK) ScoreKingMove(node, f, m);
    return MLS_GO_ON;
}
