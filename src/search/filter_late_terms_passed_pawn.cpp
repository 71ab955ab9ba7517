// Black's dangerous passed pawn after White's move: whether it runs, whether
// a check covers its promotion square, whether White still stops it; the
// white king's distance to Black's other pawns and to the decisive pawn; and,
// in the locked minor-piece pattern, the white king's routes to loose pawns.
#include <algorithm>
#include <cstdlib>

#include "board/trial_moves.h"
#include "search/filter_late_terms.h"
#include "search/node_filter_predicates.h"

namespace {

// The attack tests take signed 8-bit coordinates, so F8 and R8 narrow a square number once here
// instead of at every call.
int8_t F8(int s) { return int8_t(FileOf(s)); }
int8_t R8(int s) { return int8_t(RankOf(s)); }

bool WhiteAttacks(const TChessboard& b, int s) { return b.IsSquareAttackedByWhite(F8(s), R8(s)); }
bool BlackAttacks(const TChessboard& b, int s) { return b.IsSquareAttackedByBlack(F8(s), R8(s)); }

int BlackOfficerCount(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
}

// Needs the board from before the move, since afterwards the target square holds the piece that
// moved.
bool IsCapture(const TChessboard& node, const TChessMove& move) {
    return !move.IsNull() && node.m_aSquares[move.m_nTo] != 0;
}

// The checker on c also attacks the stop square, over squares that are
// empty in the node once the pawn and the black king are lifted.
bool DoesCheckerCoverStopSquare(TChessboard& node, const TChessboard& after, uint8_t c, uint8_t stop, uint8_t pawn) {
    // The kind is read from the board after the move, where the checker stands on c. Masking with
    // 0x1F keeps the low five bits that the kinds are compared with.
    const uint8_t kind = after.m_aSquares[c] & 0x1F;
    const bool straight = (kind == PK_ROOK || kind == PK_QUEEN) && (RankOf(c) == RankOf(stop) || FileOf(c) == FileOf(stop));
    const bool diagonal = (kind == PK_BISHOP || kind == PK_QUEEN) && AreOnDiagonal(c, stop);
    if (kind == PK_KNIGHT) return IsKnightJump(c, stop);
    if (!straight && !diagonal) return false;
    if (c == stop) return true;
    // The king and the pawn can themselves stand on the checker's line. With a rook on e8 checking
    // a king on e5 and the pawn on e2, the line to e1 is open only with both lifted. The return
    // value is computed while both lifts are still in force.
    trial_moves::TLiftedSquare pawnLifted(node, pawn);
    trial_moves::TLiftedSquare kingLifted(node, node.BlackKingSquare());
    return node.IsLineBetweenEmpty(c, stop);
}

// A1: a check that covers the promotion square of the pawn on the 2nd rank.
void ScoreCheckCoveringPromotion(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const uint8_t p = f.nBlackPassedPawn, stop = uint8_t(p - 8);
    uint8_t c = after.m_nBlackChecker;
    // The value 64 stands for a check whose square must first be looked up, and such a check skips
    // the capture test. A recorded checker that Black can take ends the stage with the score
    // unchanged.
    if (c == 64) {
        c = after.GetCheckingSquare();
    } else if (c < 64 && CanBlackTakeChecker(after, c)) {
        return;
    }
    AddFine(m, -1);
    // No checker square recorded: nothing to read the cover from.
    if (c >= 64 || !DoesCheckerCoverStopSquare(node, after, c, stop, p)) return;
    // One weighted point equals four fine points, so with no black officers left the whole drop is
    // 1 + 8 + 8 = 17, and otherwise 1 + 8 = 9.
    AddWeighted(m, -2);
    if (BlackOfficerCount(after) == 0) AddWeighted(m, -2);
}

// A2: the run class of the pawn after the move.
void ScorePassedPawnRun(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const uint8_t p = f.nBlackPassedPawn;
    const int pf = FileOf(p), pr = RankOf(p);
    const uint8_t stop = uint8_t(p - 8);
    // When the pin rule forbids the straight push, the stage ends here and the captures are not
    // tried.
    if (!IsBlackPawnMoveLegal(after, p, stop)) return;
    // A capture counts as a run only if a white piece stands on the target, the pin rule allows
    // it, and the pawn can then go from the new file down to the first rank unopposed and
    // uncontrolled. The edge test must come first, because SquareOf needs a real file.
    auto captureRuns = [&](int side) {
        const int cf = pf + side;
        if (cf < 0 || cf > 7) return false;
        const uint8_t t = SquareOf(cf, pr - 1);
        return IsWhitePiece(after.m_aSquares[t]) && IsBlackPawnMoveLegal(after, p, t) &&
               after.CanBlackPawnRunUnopposed(int8_t(cf), int8_t(pr - 1)) &&
               !after.IsPawnPathControlledByWhite(int8_t(cf), 0, int8_t(cf), int8_t(pr - 1), p);
    };
    // The first matching class wins: a capture towards the lower file, then one towards the higher
    // file, then the plain push. Each is worth one more from the 2nd rank, so a push gives 3 there
    // and 2 from further back.
    int k = 0;
    if (captureRuns(-1))
        k = pr < 2 ? 4 : 3;
    else if (captureRuns(1))
        k = pr < 2 ? 3 : 2;
    else if (!after.m_aSquares[stop] &&
             !after.CanWhiteControlPawnPathWithout(int8_t(pf), 0, int8_t(pf), int8_t(pr - 1), p) &&
             after.CanBlackPawnRunUnopposed(int8_t(pf), int8_t(pr - 1)))
        k = pr < 2 ? 3 : 2;
    if (k == 0) return;
    const bool inCheck = after.m_nBlackChecker != kNoSquare;
    if (k >= 3 && !inCheck && p < 16) {
        if (m.pMove->PromotionKind() == PK_QUEEN && node.HasWhitePawnSafePush()) {
            // The node's look-ahead uses the child slot: the child is played again.
            if (int8_t(node.AnalyseBlackPromotionOnFile(int8_t(pf), pr)) >= 1) k += 3;
            TChessboard& child = trial_moves::ChildSlot(node);
            // Played from a copy, so the move in the list stays as it is. The tests below read the
            // child through `after` and need White's move on the board again.
            TChessMove replay = *m.pMove;
            child.MakeWhiteMove(replay);
        }
        AddFine(m, 2);
    }
    // In check Black has no time to save a pawn that is attacked, undefended and out of the king's
    // reach, so its run earns nothing.
    if (inCheck && !BlackAttacks(after, p) && WhiteAttacks(after, p) && !after.CanBlackReachSquareLegally(F8(p), R8(p)))
        return;
    // Example: a push from the 2nd rank has k = 3, raised to 6 by the look-ahead. It costs the
    // move 2 fine and 6 weighted points, 26 in all. From the 4th rank, k = 2 costs only 4.
    if (pr < 3)
        AddWeighted(m, k);
    else
        AddFine(m, 2 * k);
}

// A3: the stop square, the promotion square and Black's other pawns.
EMainLoopStage ScoreStopSquare(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const uint8_t p = f.nBlackPassedPawn;
    const int pf = FileOf(p), pr = RankOf(p);
    const uint8_t stop = uint8_t(p - 8);
    const bool inCheck = after.m_nBlackChecker != kNoSquare;
    // The white king now stands on or next to the stop square and Black does not guard it. The
    // bonus is withheld if a white piece stood diagonally in front of the pawn before the move,
    // where the pawn could capture past the king.
    if (f.bBlackPawnUnstoppable && KingDistance(after.WhiteKingSquare(), stop) <= 1 && !BlackAttacks(after, stop)) {
        bool beside = false;
        for (int side : {-1, 1})
            if (IsOnBoard(pf + side, pr - 1) && IsWhitePiece(node.m_aSquares[SquareOf(pf + side, pr - 1)])) beside = true;
        if (!beside) AddWeighted(m, -3);
    }
    // b is 1 when the pawn on the 2nd rank is held after the move. It stays 0 for a pawn further
    // back.
    int b = 0;
    if (p < 16) {
        uint8_t attackers[32];
        uint8_t listed;
        {
            // With the pawn off the board, a rook or queen behind it on the file also counts as
            // hitting the promotion square. The end of the block does not restore the pawn, so
            // PutPiece must run before the board is read again.
            TPieceRemoval lifted(&after, p);
            listed = after.ListUnpinnedWhiteAttackers(int8_t(pf), 0, attackers);
            after.PutPiece(p, lifted.m_nCode);
        }
        uint8_t a = 0; // plain squares only (flagged entries are no takers)
        for (uint8_t i = 0; i < listed && i < 32; ++i)
            if (attackers[i] < 64) attackers[a++] = attackers[i];
        if (after.m_aSquares[stop] || !IsBlackPawnMoveLegal(after, p, stop)) {
            // A lone king is no real taker if Black covers the promotion square once the pawn has
            // left its own.
            b = 1;
        } else if (a == 0 || (a == 1 && attackers[0] == after.WhiteKingSquare() &&
                              after.IsSquareAttackedByBlackWithSquareEmptied(int8_t(pf), 0, p))) {
            b = 0;
        } else if (after.DoesQueenBlockStalemate(int8_t(pf), int8_t(pr), attackers, a)) {
            b = 0;
            // The flag is set before the restart is asked for, so it can happen only once. On the
            // next pass the same case falls through and is scored with b = 0.
            if (!f.bRescored) {
                f.bRescored = true;
                return MLS_RESTART;
            }
        } else {
            b = 1;
        }
    }
    // q is the change the move makes: 1 when it newly holds the pawn, -1 when it lets it go, 0
    // when nothing changes.
    const int q = b - (f.bPassedPawnAdvanceBlocked ? 1 : 0);
    // Letting the pawn go is not punished when White can simply win it: no check, pawn attacked,
    // undefended and beyond the king's legal reach.
    if (q >= 0 || inCheck || BlackAttacks(after, p) || !WhiteAttacks(after, p) ||
        after.CanBlackReachSquareLegally(F8(p), R8(p))) {
        AddWeighted(m, -q);
        // With the extra term, newly holding the pawn is worth 4 + 6 = 10 points off the score,
        // and releasing it adds the same 10.
        if (BlackOfficerCount(after) == 0 && (f.nWhiteOfficers >= 2 || after.m_aPieceCounts[PC_WP] > 0))
            AddFine(m, -6 * q);
    }
    if (f.bPassedPawnAdvanceBlocked && !f.bPassedPawnAttacked) {
        // Any black pawn on a square after p, up to the end of the 3rd rank.
        bool pawnAbove = false;
        for (int s = p + 1; s < 24 && !pawnAbove; ++s) pawnAbove = IsBlackPawnKind(after.m_aSquares[s]);
        if (!pawnAbove && WhiteAttacks(after, p) && KingDistance(after.BlackKingSquare(), p) >= 3 &&
            !after.IsSquareAttackedByBlackExceptKing(F8(p), R8(p)) && !after.CanBlackReachSquareLegally(F8(p), R8(p)))
            AddWeighted(m, -2);
    }
    const uint8_t wk0 = node.WhiteKingSquare(), wk1 = after.WhiteKingSquare();
    // Files plus ranks, so a diagonal king step can change the distance by two. Moves that leave
    // the white king in place add nothing in the loop below.
    auto manhattan = [](int a, int c) { return std::abs(FileOf(a) - FileOf(c)) + std::abs(RankOf(a) - RankOf(c)); };
    for (int i = 0; i < f.otherBlackPawns.m_nCount; ++i) {
        const uint8_t o = f.otherBlackPawns.m_aSquares[i];
        const int d0 = manhattan(wk0, o), d1 = manhattan(wk1, o);
        bool guarded = false;
        // A guard would stand one rank higher, so pawns on the 7th rank are not tested. A pawn
        // that the pin rule keeps from capturing on o is no guard.
        if (o < 48 && after.m_aPieceCounts[PC_BP] > 0)
            for (int side : {-1, 1}) {
                const int gf = FileOf(o) + side;
                if (!IsOnBoard(gf, RankOf(o) + 1)) continue;
                const uint8_t g = SquareOf(gf, RankOf(o) + 1);
                if (IsBlackPawnKind(after.m_aSquares[g]) && IsBlackPawnMoveLegal(after, g, o)) guarded = true;
            }
        // Coming closer lowers the score, by half as much for a guarded pawn. Going from distance
        // 5 to 3 gives -2, or -1 if guarded; a gain of one is rounded to 0 when guarded.
        if (guarded)
            AddFine(m, -((d0 - d1) / 2));
        else
            AddFine(m, d1 - d0);
    }
    return MLS_GO_ON;
}

// The reference pawn of the far-pawn verdict: the passed pawn, else the
// lowest black pawn of the set in the position after the move.
uint8_t FindReferencePawn(const TNodeFilterFrame& f, const TChessboard& after) {
    if (f.nBlackPassedPawn < 64) return f.nBlackPassedPawn;
    uint8_t best = kNoSquare;
    for (int i = 0; i < f.classifiedBlackPawns.m_nCount; ++i) {
        const uint8_t s = f.classifiedBlackPawns.m_aSquares[i];
        // The set is older than the move, so each square is checked for a pawn that is still
        // there. On equal ranks the first one listed is kept.
        if (IsBlackPawnKind(after.m_aSquares[s]) && (best == kNoSquare || RankOf(s) < RankOf(best))) best = s;
    }
    return best;
}

// The longer side counts double: 3 files and 1 rank give 1 + 6 = 7.
int RaceDistance(uint8_t king, uint8_t target) {
    const int df = std::abs(FileOf(king) - FileOf(target)), dr = std::abs(RankOf(king) - RankOf(target));
    return std::min(df, dr) + 2 * std::max(df, dr);
}

// B: the black king's distance to its pawns changes with the move.
void ScoreFarPawnVerdict(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const TChessMove& move = *m.pMove;
    if (f.bRookAgainstPawnsPattern) {
        // r is the rank index of the leading white pawn after the move, or -1 without one. With r
        // = 5 and the black king on index 5, 3 < 4 ends the stage. Such positions also pass the
        // nearer-king test of ScoreCustomPrecalcProbe.
        int r = -1;
        if (move.m_nFrom == f.nLeadingWhitePawn)
            r = RankOf(move.m_nTo);
        else if (f.nLeadingWhitePawn < 64)
            r = RankOf(f.nLeadingWhitePawn);
        if (8 - r < after.m_nBlackKingRank - 1) return;
    }
    uint8_t route[64];
    // The far-pawn test can return before it writes a route. The preset makes
    // AreBlackPawnsFarAfterKingStep, which reads route[1], answer false instead of using an unset
    // square.
    route[0] = route[1] = kNoSquare;
    int v = after.AreBlackPawnsFarFromKingWithoutOfficer(f.classifiedBlackPawns, route) != 0 ? 1 : 0;
    // A king capture may end the far verdict only for the moment. It is kept unless the black king
    // can soon reach the square just left and either the kings are within two squares or no white
    // king step restores the verdict.
    if (v == 0 && f.bBlackPawnsFarFromKing && m.nPiece == WK && IsCapture(node, move)) {
        const bool kingComesBack =
            after.CanBlackKingReachSquareSoon(move.m_nFrom) &&
            (KingDistance(after.WhiteKingSquare(), after.BlackKingSquare()) < 3 ||
             !after.AreBlackPawnsFarAfterKingStep(f.classifiedBlackPawns, route));
        if (!kingComesBack) v = 1;
    }
    const int d = v - (f.bBlackPawnsFarFromKing ? 1 : 0);
    if (d == 0) return;
    const uint8_t t = FindReferencePawn(f, after);
    if (t >= 64) return;
    // Distances are taken from the position in which the pawns are not far: after the move when
    // the verdict is lost, before it when it is gained.
    const TChessboard& at = v == 0 ? after : node;
    const int dw = RaceDistance(at.WhiteKingSquare(), t), db = RaceDistance(at.BlackKingSquare(), t);
    // For a gained verdict (d = 1) and db = 7: dw = 9 gives -32, dw = 5 gives -20 and dw = 3 gives
    // -4. The rook-cut case is tested before the last two and gives only -1. A lost verdict flips
    // the signs.
    if (dw >= db)
        AddWeighted(m, -8 * d);
    else if (f.nRookCutFile != 0 && node.m_nWhiteKingRank < node.m_nBlackKingRank)
        AddFine(m, -d);
    else if (dw >= db - 3 || (IsCapture(node, move) && KingDistance(move.m_nTo, after.BlackKingSquare()) == 2))
        AddFine(m, -20 * d);
    else
        AddFine(m, -4 * d);
}

// C: the white king's routes to Black's loose pawns in the locked pattern.
void ScoreKingRoutes(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    TChessboard& after = *m.pChild;
    const uint8_t from = m.pMove->m_nFrom, to = m.pMove->m_nTo;
    const bool twoOrMore = f.looseBlackPawnsBlocked.m_nCount + f.looseBlackPawnsFree.m_nCount >= 2;
    int R = 0, Q = 0;
    // A capture gets a flat bonus and no route is measured, so R and Q stay 0.
    if (m.nCapturedPiece != 0) {
        AddWeighted(m, f.kingRouteTargets.Contains(to) && twoOrMore ? -1 : -6);
    } else {
        auto scoreList = [&](const TSquareList& list, bool blockedList) {
            bool anyEntry = false;
            for (int i = 0; i < list.m_nCount; ++i) {
                const uint8_t o = list.m_aSquares[i];
                if (o >= 64) continue; // an empty entry: no square to measure to
                const bool target = f.kingRouteTargets.Contains(o);
                const bool e = target && twoOrMore;
                int a = KingDistance(to, o);
                // At distance two the king needs a square next to both, so each closed one makes
                // the route count as longer: 2 with one closed counts as 3, which wipes out the
                // gain of a step from 3.
                if (a == 2) {
                    uint8_t closed = 0;
                    CountClosedCommonNeighbours(after, closed, F8(to), R8(to), F8(o), R8(o));
                    a += closed;
                }
                const int b = KingDistance(from, o);
                const uint8_t first = f.kingRouteFirstStep[o], detour = f.kingRouteDetourStep[o];
                if (first < 64) {
                    anyEntry = true;
                    // Landing on the planned first step earns the fixed bonus; any other step
                    // earns its change in distance. Both are halved when e holds. A pawn with a
                    // detour step too is scored again below.
                    const int s = to == first ? (e ? -2 : -4) : (e ? a - b : 2 * (a - b));
                    AddWeighted(m, s);
                    R += s;
                }
                if (detour < 64) {
                    anyEntry = true;
                    if (to == detour) {
                        const int s = (blockedList ? e : target) ? -1 : -2;
                        AddWeighted(m, s);
                        R += s;
                    } else if (e) {
                        AddFine(m, 2 * (a - b));
                        Q += 2 * (a - b);
                    } else {
                        AddWeighted(m, a - b);
                        R += a - b;
                    }
                }
            }
            return anyEntry;
        };
        // The blocked pawns are looked at only if no free pawn has a route step.
        if (!scoreList(f.looseBlackPawnsFree, false)) scoreList(f.looseBlackPawnsBlocked, true);
    }
    if (HasBlackOfficerAround(after.m_aSquares, F8(to), R8(to)) == 1 &&
        HasBlackOfficerAround(node.m_aSquares, F8(from), R8(from)) != 1) {
        AddWeighted(m, -1);
        // R and Q hold what the routes added, in weighted and fine points. If their total made the
        // score worse, it is taken out again, so a king that newly meets a black officer keeps
        // only the bonus. The accumulators wrap, so the subtraction is exact.
        if (Q + 4 * R >= 1) {
            AddWeighted(m, -R);
            AddFine(m, -Q);
        }
    }
}

} // namespace

EMainLoopStage ScorePassedPawnTerms(TChessboard& node, TNodeFilterFrame& f, TMainLoopMove& m) {
    // The locked pattern replaces all the other terms, and moves of pieces other than the king get
    // nothing from this stage.
    if (f.bLockedPosition == 1) {
        if (m.nPiece == WK) ScoreKingRoutes(node, f, m);
        return MLS_GO_ON;
    }
    const uint8_t p = f.nBlackPassedPawn;
    // A pawn on the first rank would have its stop square off the board.
    if (p >= 8 && p < 64) {
        const TChessboard& after = *m.pChild;
        // Checks take their own branch unless a pawn race is on. Otherwise a move that captures
        // the passed pawn skips the run and stop terms, which expect it still on p.
        if (after.m_nBlackChecker != kNoSquare && !f.bBlackPawnRace) {
            if (f.bBlackPawnUnstoppable && RankOf(p) == 1) ScoreCheckCoveringPromotion(node, f, m);
        } else if (m.pMove->m_nTo != p) {
            ScorePassedPawnRun(node, f, m);
            // A restart must leave before the far-pawn verdict, as the loop will score the move
            // again.
            if (ScoreStopSquare(node, f, m) == MLS_RESTART) return MLS_RESTART;
        }
    }
    ScoreFarPawnVerdict(node, f, m);
    return MLS_GO_ON;
}
